// The real file dialogs of the game's Desktop: what they leave behind in the toolkit.
#include "desktop.h"

#include <QApplication>
#include <QFileDialog>
#include <QPixmapCache>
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
};

// Waits for the next file dialog to be shown, draws it once (so its icons are painted, as on a
// screen), notes the pixmap cache's limit and cancels it. Gives up, closing whatever modal box
// is open, after PollLimit tries.
void cancelNextFileDialog(Seen& seen) {
    auto* poll = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, &seen] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog && ++*tries < PollLimit)
            return;
        if (dialog) {
            dialog->grab();
            seen.dialog = true;
            seen.cacheLimit = QPixmapCache::cacheLimit();
        }
        if (modal)
            modal->close();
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
