// The banner in the strip under the board. The network and the web engine behind it are heavy,
// and the engine runs someone else's page, so both are loaded only after the window is on
// screen: the host check first, from a module of its own and only once the system's resolver
// knows the banner page's host or a proxy is there to look it up, and the engine only once that
// host has answered, and only where it can run without taking the game down with it.
#pragma once

#include "hostcheck/hostcheckapi.h"
#include "urlopener.h"
#include "webview/webviewapi.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

class QFrame;

class Banner : public QObject {
    Q_OBJECT
public:
    // strip: the main window's bottom panel `Panel1` (a QFrame with a 1-px raised bevel);
    // keepAbove: `Panel2`, the donation button's panel, which must stay above the browser.
    Banner(QFrame* strip, QWidget* keepAbove, UrlOpener openUrl);

    // The main window calls this once, after it is on screen. It returns at once: whether the
    // engine may run here, the page's host, and the modules are found on a worker thread.
    void load(const QUrl& page);
    // The memory the program's whole process tree may take while a page is shown (tests lower it).
    void setMemoryCeiling(std::int64_t bytes) { memoryCeiling_ = bytes; }
    QWidget* view() const; // the browser, or nullptr while none is shown

signals:
    void pageShown(); // the banner page finished loading in the view
    // The host check has ended: the page's host answered with something a view can show, or
    // it did not answer, redirected elsewhere, or its module is missing.
    void probeFinished(bool pageAvailable);
    // No browser can show the page (the engine may not start here, its module is missing, or
    // its renderer died): the strip stays empty.
    void viewUnavailable();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkHost(zelvano::hostcheck::CheckHost check, const QUrl& page);
    void startView(const QUrl& page);
    void showView(zelvano::webview::MakeView make, const QUrl& page);
    void placeView(QWidget* view);
    void dropView();
    void fitView();

    QFrame* strip_;
    QPointer<QWidget> keepAbove_;
    UrlOpener openUrl_;
    QPointer<QWidget> view_;
    std::int64_t memoryCeiling_ = zelvano::webview::defaultMemoryCeiling;
};
