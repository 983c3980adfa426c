// The real file dialogs of the game's Desktop: where they open, and what they leave behind in the
// toolkit. CTest runs these again on an X server under a window manager and Qt's GTK theme.
#include "Unit1.h"
#include "desktop.h"
#include "modal.h"

#include "aboutdlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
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

// Once the next modal box is up and on screen, closes it as a player would; gives up, closing
// whatever is open, after PollLimit tries.
void closeNextModal(const std::function<void(QWidget&)>& close, bool& seen) {
    auto* poll = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, close, &seen] {
        QWidget* box = QApplication::activeModalWidget();
        if (!(box && box->isVisible() && QApplication::activeWindow() == box) &&
            ++*tries < PollLimit)
            return;
        poll->stop();
        poll->deleteLater();
        if (!box)
            return;
        seen = true;
        close(*box);
        modal::closeAny();
    });
    poll->start(PollMs);
}

void clickButton(QWidget& box, QDialogButtonBox::StandardButton which) {
    auto* buttons = box.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* button = buttons->button(which);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// However a dialog or box is closed, the game window is the active one again afterwards, so that
// the keyboard and a screen reader are back with the game.
TEST(Dialogs, HandTheFocusBackToTheGameWindowHoweverTheyAreClosed) {
    TForm1 window{nullptr, TForm1::BannerUse::LeaveOut};
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QtDesktop desktop;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString game = folder.filePath(QStringLiteral("game.SDO"));
    QFile file(game);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << "the completions need a name to offer";
    file.close();
    auto typeNameAndReturn = [](const QString& path) {
        return [path](QWidget& dialog) {
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        };
    };
    // As a player types: the dialog offers the names that begin so, and Return takes the name.
    auto typeNameWhileCompletingAndReturn = [game](QWidget& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        QTest::keyClicks(name, game);
        ASSERT_NE(name->completer(), nullptr);
        QWidget* completions = name->completer()->popup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return completions->isVisible(); }))
            << "the dialog offers no completions";
        QTest::keyClick(completions, Qt::Key_Return);
    };
    auto key = [](Qt::Key which) {
        return [which](QWidget& box) { QTest::keyClick(&box, which); };
    };
    TAboutBox about(&window, [](const QUrl&) {});
    const struct {
        const char* name;
        std::function<void()> open;
        std::function<void(QWidget&)> close;
    } cases[] = {
        {"Save as, Return", [&] { desktop.saveFileName(&window); },
         typeNameAndReturn(folder.filePath(QStringLiteral("new.SDO")))},
        {"Load, Return", [&] { desktop.openFileName(&window); }, typeNameAndReturn(game)},
        {"Load, Return while the names that begin so are offered",
         [&] { desktop.openFileName(&window); }, typeNameWhileCompletingAndReturn},
        {"Load, Escape", [&] { desktop.openFileName(&window); }, key(Qt::Key_Escape)},
        {"message box, Return", [&] { desktop.showMessage(QStringLiteral("Good Job!")); },
         key(Qt::Key_Return)},
        {"error box, a click on OK", [&] { desktop.showError(&window, QStringLiteral("No.")); },
         [](QWidget& box) { clickButton(box, QDialogButtonBox::Ok); }},
        {"input box, a click on Cancel",
         [&] { desktop.askText(&window, QStringLiteral("User define"), QString(), QString()); },
         [](QWidget& box) { clickButton(box, QDialogButtonBox::Cancel); }},
        {"About box, Escape", [&] { desktop.runModal(about); }, key(Qt::Key_Escape)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        closeNextModal(c.close, seen);
        c.open();
        EXPECT_TRUE(seen) << "no dialog came up";
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }))
            << "the active window is "
            << (QApplication::activeWindow()
                    ? QApplication::activeWindow()->objectName().toStdString()
                    : std::string("none"));
    }
}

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
