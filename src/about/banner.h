// The banner in the strip under the board. The web engine behind it is heavy, so it is started
// only after the window is on screen and only once the banner page is known to be there.
#pragma once

#include "aboutdlg.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class QFrame;
class QNetworkAccessManager;
class QNetworkReply;

class Banner : public QObject {
    Q_OBJECT
public:
    // strip: the main window's bottom panel `Panel1` (a QFrame with a 1-px raised bevel);
    // keepAbove: `Panel2`, the donation button's panel, which must stay above the browser.
    Banner(QFrame* strip, QWidget* keepAbove, UrlOpener openUrl);

    void load(const QUrl& page); // the main window calls this once, after it is on screen
    QWidget* view() const;       // the browser, or nullptr while none was made

signals:
    void pageShown();                       // the banner page finished loading in the view
    void probeFinished(bool pageAvailable); // the light request that load() sends has ended

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestPage(const QUrl& page);
    void onProbeFinished(QNetworkReply* reply, const QUrl& page);
    void showView(const QUrl& page);
    void fitView();

    QFrame* strip_;
    QPointer<QWidget> keepAbove_;
    UrlOpener openUrl_;
    QNetworkAccessManager* network_ = nullptr;
    int lookup_ = -1; // the host lookup under way, if any
    QPointer<QNetworkReply> probe_;
    QPointer<QWidget> view_;
};
