// The real file dialogs of the game's Desktop: where they open, and what they leave behind in the
// toolkit. CTest runs these again on an X server under a window manager and Qt's GTK theme.
#include "Unit1.h"
#include "desktop.h"
#include "modal.h"

#include <QApplication>
#include <QFileDialog>
#include <QPixmapCache>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int PollMs = 10;
constexpr int PollLimit = 1000; // ten seconds

// What the dialog saw while it was on screen.
struct Seen {
    bool dialog = false;
    int cacheLimit = -1;
    bool shown = false; // as a window of its own, not left to stand in for another
    QRect frame;
};

// Waits for the next file dialog to be shown, draws it once (so its icons are painted, as on a
// screen), notes the pixmap cache's limit and cancels it. Gives up, closing whatever modal box
// is open, after PollLimit tries.
void cancelNextFileDialog(Seen& seen) {
    auto* poll = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, &seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < PollLimit)
            return;
        if (dialog) {
            dialog->grab();
            seen.dialog = true;
            seen.cacheLimit = QPixmapCache::cacheLimit();
            seen.shown = dialog->isVisible() && QTest::qWaitForWindowExposed(dialog);
            seen.frame = dialog->frameGeometry();
        }
        modal::closeAny();
        poll->deleteLater();
    });
    poll->start(PollMs);
}

} // namespace

// Every file dialog builds its icons afresh, and Qt caches their pixmaps under keys no later
// dialog can find; over a long game they would pile up. So the cache takes nothing while a
// dialog is open, and gets its limit back, whatever it was, once the dialog is gone.
TEST(FileDialogs, CacheNoPixmapsWhileOpenAndGiveTheCacheItsLimitBack) {
    QWidget window;
    QtDesktop desktop;
    const int limitBefore = QPixmapCache::cacheLimit();
    const struct {
        const char* name;
        std::function<QString()> open;
        int limit;
    } cases[] = {
        {"Save as", [&] { return desktop.saveFileName(&window); }, 4321},
        {"Load", [&] { return desktop.openFileName(&window); }, 2 * 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPixmapCache::setCacheLimit(c.limit);
        Seen seen;
        cancelNextFileDialog(seen);
        EXPECT_TRUE(c.open().isEmpty());
        ASSERT_TRUE(seen.dialog) << "no file dialog was shown";
        EXPECT_EQ(seen.cacheLimit, 0);
        EXPECT_EQ(QPixmapCache::cacheLimit(), c.limit);
    }
    QPixmapCache::setCacheLimit(limitBefore);
}

// Over the game window, wherever that is, under every platform theme: the dialog's middle lies
// inside the window's frame.
TEST(FileDialogs, OpenOverTheGameWindow) {
    TForm1 window{nullptr, TForm1::BannerUse::LeaveOut};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Away from the screen's top-left corner and its middle.
    window.move(window.screen()->availableGeometry().topLeft() + QPoint(60, 40));
    QtDesktop desktop;
    const struct {
        const char* name;
        std::function<QString()> open;
    } cases[] = {
        {"Save as", [&] { return desktop.saveFileName(&window); }},
        {"Load", [&] { return desktop.openFileName(&window); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen;
        cancelNextFileDialog(seen);
        c.open();
        ASSERT_TRUE(seen.dialog) << "no file dialog was shown";
        EXPECT_TRUE(seen.shown) << "the file dialog is not a window of the game's";
        const QRect game = window.frameGeometry();
        EXPECT_TRUE(game.contains(seen.frame.center()))
            << "dialog at " << seen.frame.x() << "," << seen.frame.y() << " " << seen.frame.width()
            << "x" << seen.frame.height() << ", game window at " << game.x() << "," << game.y()
            << " " << game.width() << "x" << game.height();
    }
}
