// The About box: the program's picture, name and version, and links to the maker.
#pragma once

#include "classiclook.h"
#include "urlopener.h"

#include <QDialog>

class QLabel;

// Made anew for each showing and shown modally; the caller destroys it when exec() returns,
// e.g. by keeping it on the stack.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(QWidget* owner, UrlOpener openUrl);

    void Label1Click(); // opens the web site
    void Label2Click(); // starts a mail to the maker

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* addLabel(QWidget* panel, const char* name, const QString& text, QPoint at,
                     int pixelSize);

    UrlOpener openUrl_;
    QLabel* label1_ = nullptr;
    QLabel* label2_ = nullptr;
    zelvano::classic::ClickWatch label1Clicks_;
    zelvano::classic::ClickWatch label2Clicks_;
};
