// What the banner's tests share: the strip the banner lives in, pages for the view, and the way
// a test tells whether the web engine can run in this build at all.
#pragma once

#include "banner.h"
#include "httpstub.h"

#include <QByteArray>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The main window's bottom strip as far as the banner cares: a raised 1-px panel with the
// donation button's panel inside it, in a window with a menu bar for the player.
struct Strip {
    QWidget window;
    QFrame* panel1 = new QFrame(&window);
    QWidget* panel2 = new QWidget(panel1);
    QMenuBar* menuBar = new QMenuBar(&window);
    QMenu* fileMenu = menuBar->addMenu(QStringLiteral("File"));
    std::vector<QUrl> opened;
    Banner* banner = nullptr;

    Strip() {
        window.resize(551, 140);
        fileMenu->addAction(QStringLiteral("New"));
        menuBar->setGeometry(0, 120, 551, 20);
        panel1->setObjectName("Panel1");
        panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel1->setLineWidth(1);
        panel1->setGeometry(0, 0, 551, 120);
        panel2->setObjectName("Panel2");
        panel2->setGeometry(8, 8, 62, 31);
        banner = new Banner(panel1, panel2, [this](const QUrl& url) { opened.push_back(url); });
        window.show();
    }
};

inline bool engineUnavailable(std::string& why) {
#ifdef ZELVANO_SANITIZED
    why = "Qt WebEngine's own Chromium code (libQt6WebEngineCore) aborts under AddressSanitizer "
          "with a new-delete-type-mismatch of its own; the banner's request logic is still tested";
    return true;
#else
    (void)why;
    return false;
#endif
}

inline QByteArray page(const QByteArray& head, const QByteArray& body) {
    return "<!doctype html><html><head>" + head + "</head><body style=\"margin:0\">" + body +
           "</body></html>";
}

inline QString titleOf(const QWidget* view) { return view->property("title").toString(); }

// The process that runs the view's page; 0 where the view has no page or the page no process.
inline qint64 rendererOf(const QWidget* view) {
    for (const QObject* child : view->children())
        if (child->inherits("QWebEnginePage"))
            return child->property("renderProcessPid").toLongLong();
    return 0;
}

// Sets the title once the renderer takes the mouse.
inline const QByteArray readyOnMouse =
    "<script>document.addEventListener('mousemove', function () {"
    "  if (document.title == '') document.title = 'ready'; });</script>";

// Moves the mouse over the view until the page has seen it: from then on it takes clicks.
inline QWidget* readyForInput(QWidget* view) {
    constexpr int readyTimeoutMs = 15000;
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    int moves = 0;
    const bool ready = QTest::qWaitFor(
        [&] {
            // A move to where the mouse already is would be no move at all.
            QTest::mouseMove(input, input->rect().center() + QPoint(++moves % 2, 0));
            return QTest::qWaitFor([&] { return titleOf(view) == "ready"; }, 200);
        },
        readyTimeoutMs);
    EXPECT_TRUE(ready) << "the page never saw the mouse";
    return input;
}

// A strip whose banner page comes from a loopback server; skipped where the engine cannot run.
struct StripTest : testing::Test {
    static constexpr int engineTimeoutMs = 30000;

    void SetUp() override {
        std::string why;
        if (engineUnavailable(why))
            GTEST_SKIP() << why;
    }

    // The banner page the loopback server answers with.
    void serve(const QByteArray& body) { server.answer("/dispbanner.php", {"200 OK", body, {}}); }

    // Loads the stub's banner page into the strip (or another) and waits until it is shown.
    QWidget* show() { return showIn(strip); }
    QWidget* showIn(Strip& into) {
        EXPECT_TRUE(server.listening()) << "the loopback server did not start";
        QSignalSpy shown(into.banner, &Banner::pageShown);
        into.banner->load(server.url("/dispbanner.php"));
        EXPECT_TRUE(shown.wait(engineTimeoutMs))
            << "the banner page was not shown within " << engineTimeoutMs << " ms";
        return into.banner->view();
    }

    // Loads a page that may never finish loading in peace, and waits until a view shows it.
    QWidget* start() {
        EXPECT_TRUE(server.listening()) << "the loopback server did not start";
        strip.banner->load(server.url("/dispbanner.php"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return strip.banner->view() != nullptr; }, engineTimeoutMs))
            << "no view was made within " << engineTimeoutMs << " ms";
        return strip.banner->view();
    }

    HttpStub server;
    Strip strip;
};
