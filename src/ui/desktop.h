// Everything that waits on the player or leaves the program: modal boxes, file dialogs, the
// input box, and handing an address to the desktop. Tests put a scripted stand-in here.
#pragma once

#include "playerenvironment.h"

#include <QString>

class QDialog;
class QProcessEnvironment;
class QUrl;
class QWidget;

class Desktop {
public:
    virtual ~Desktop() = default;

    // A full path, or an empty string when the player cancels.
    virtual QString saveFileName(QWidget* parent) = 0;
    virtual QString openFileName(QWidget* parent) = 0;
    // The edited text after OK; `defaultText` after Cancel or closing the box.
    virtual QString askText(QWidget* parent, const QString& caption, const QString& prompt,
                            const QString& defaultText) = 0;
    virtual void showMessage(const QString& text) = 0;
    // Shows the text as given; see withClosingStop.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    virtual void runModal(QDialog& dialog) = 0;
    virtual void openUrl(const QUrl& url) = 0;
};

// The real thing: Qt's dialogs and message boxes, and the desktop's default handlers. Programs
// it starts get the environment as the player started the game with it: whatever the program or
// its libraries set in theirs since then stays with them.
class QtDesktop final : public Desktop {
public:
    explicit QtDesktop(zelvano::PlayerEnvironment player = {});
    QString saveFileName(QWidget* parent) override;
    QString openFileName(QWidget* parent) override;
    QString askText(QWidget* parent, const QString& caption, const QString& prompt,
                    const QString& defaultText) override;
    void showMessage(const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    void runModal(QDialog& dialog) override;
    void openUrl(const QUrl& url) override;

private:
    zelvano::PlayerEnvironment player_;
};

// The program that opens an address for the player, found as Qt's own opener finds it, on the
// environment's PATH: the desktop's opener (xdg-open), then for a web address the browser the
// environment names (DEFAULT_BROWSER, else BROWSER), then the usual browsers. Empty where there
// is none.
QString addressOpener(const QUrl& url, const QProcessEnvironment& environment);

// Keeps Qt's word for the active window in step with the window system's focus. Qt takes no window
// for active when the focus comes back to a window from a popup of a box that has just closed (a
// file dialog accepted with Return while it offered the names that begin so): the window has the
// keyboard, but neither it nor a screen reader is told, and the reader loses the game.
void keepActiveWithFocus(QWidget& window);

// The title of every box the program shows.
inline const QString ApplicationTitle = QStringLiteral("Zelvano");

// An error's text as its box shows it: with a closing full stop, unless it is empty or already
// ends in a full stop or anything that sorts before one (a blank, a bracket, ...).
QString withClosingStop(const QString& message);
