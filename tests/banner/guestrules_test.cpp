// The rules the banner's guest page lives by, on plain widgets with the toolkit's own events:
// no web engine, so they hold headless and under the sanitizers alike.
#include "bannersite.h"
#include "clickcounter.h"
#include "keyboardguard.h"
#include "memorywatch.h"
#include "navigationpace.h"
#include "viewchildren.h"
#include "webviewapi.h"
#include "windowmanagerfocus.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include <xcb/xcb.h>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace {

using namespace std::chrono_literals;
using zelvano::webview::BannerSite;
using zelvano::webview::ClickCounter;
using zelvano::webview::KeyboardGuard;
using zelvano::webview::MemoryWatch;
using zelvano::webview::NavigationPace;
using zelvano::webview::ViewChildren;
using zelvano::webview::WindowManagerFocus;

constexpr int eventTimeoutMs = 5000;

// A clock that moves only when the test moves it.
struct FakeClock {
    std::chrono::milliseconds now{1000000};
    zelvano::webview::Clock clock() {
        return [this] { return now; };
    }
};

// ----- The banner's site -----

struct SiteCase {
    const char* page;
    const char* url;
    bool mainFrame;
    bool admitted;
};

TEST(BannerSite, TheStripStaysOnItsSchemeHostAndPortWhileFramesMayShowOtherWebSites) {
    const std::vector<SiteCase> cases{
        {"https://zelvano.example/dispbanner.php", "https://zelvano.example/next.php", true, true},
        {"https://zelvano.example/dispbanner.php", "https://zelvano.example:443/next", true, true},
        {"https://zelvano.example/dispbanner.php", "https://zelvano.example:8443/next", true,
         false},
        {"https://zelvano.example/dispbanner.php", "http://zelvano.example/next", true, false},
        {"https://zelvano.example/dispbanner.php", "https://www.zelvano.example/", true, false},
        {"https://zelvano.example/dispbanner.php", "https://elsewhere.example/", true, false},
        {"http://127.0.0.1:8080/dispbanner.php", "http://127.0.0.1:8080/next", true, true},
        {"http://127.0.0.1:8080/dispbanner.php", "http://127.0.0.1:8081/next", true, false},
        {"http://127.0.0.1:8080/dispbanner.php", "http://127.0.0.1/next", true, false},
        {"http://127.0.0.1:8080/dispbanner.php", "http://localhost:8080/next", true, false},
        {"https://zelvano.example/dispbanner.php", "https://elsewhere.example:8443/ad", false,
         true},
        {"https://zelvano.example/dispbanner.php", "http://elsewhere.example/ad", false, true},
        {"https://zelvano.example/dispbanner.php", "file:///etc/passwd", false, false},
        {"https://zelvano.example/dispbanner.php", "qrc:/pictures/donate.png", false, false},
        {"https://zelvano.example/dispbanner.php", "data:text/html,hi", false, false},
        {"https://zelvano.example/dispbanner.php", "file:///etc/passwd", true, false},
    };
    for (const SiteCase& site : cases) {
        SCOPED_TRACE(std::string(site.page) + " -> " + site.url +
                     (site.mainFrame ? " (strip)" : " (frame)"));
        EXPECT_EQ(BannerSite(QUrl(site.page)).admits(QUrl(site.url), site.mainFrame),
                  site.admitted);
    }
}

// ----- The pace of the page's loads -----

struct Loads {
    int asked = 0;
    int admitted = 0;
};

// Asks for a load every `every` from now until `lasting` has passed.
Loads loadsAsked(NavigationPace& pace, FakeClock& time, std::chrono::milliseconds every,
                 std::chrono::milliseconds lasting) {
    Loads loads;
    for (const std::chrono::milliseconds end = time.now + lasting; time.now < end;
         time.now += every) {
        ++loads.asked;
        loads.admitted += pace.admit();
    }
    return loads;
}

struct PaceCase {
    const char* what;
    NavigationPace (*make)(zelvano::webview::Clock);
    int atOnce;
    std::chrono::milliseconds interval;
};

// The page: five at once, then one every 10 s. Frames, all together: ten at once, then one
// every 2 s.
TEST(NavigationPace, LetsAFewLoadsThroughAtOnceAndThenOneEveryInterval) {
    const std::vector<PaceCase> cases{
        {"the page", zelvano::webview::pagePace, 5, 10000ms},
        {"frames", zelvano::webview::framePace, 10, 2000ms},
    };
    for (const PaceCase& paced : cases) {
        SCOPED_TRACE(paced.what);
        FakeClock time;
        NavigationPace pace = paced.make(time.clock());
        for (int load = 1; load <= paced.atOnce; ++load)
            EXPECT_TRUE(pace.admit()) << "load " << load;
        EXPECT_FALSE(pace.admit()) << "one more at once";
        time.now += paced.interval - 1ms;
        EXPECT_FALSE(pace.admit()) << "before the interval";
        time.now += 1ms;
        EXPECT_TRUE(pace.admit()) << "after the interval";
        EXPECT_FALSE(pace.admit()) << "a second one after the interval";
    }
}

struct RotationCase {
    const char* what;
    int loadsAtStart; // the first load and its redirects
    std::chrono::milliseconds every;
};

// A banner that rotates by loading its next page keeps rotating for as long as the game runs
// (here a day), with a few redirects at its start.
TEST(NavigationPace, ABannerThatRotatesEveryTenSecondsOrSlowerIsNeverRefused) {
    const std::vector<RotationCase> cases{
        {"every 10 s", 1, 10s},
        {"every 10 s after two redirects", 3, 10s},
        {"every 10 s after four redirects", 5, 10s},
        {"every 11 s", 1, 11s},
        {"every minute", 1, 60s},
    };
    for (const RotationCase& rotation : cases) {
        SCOPED_TRACE(rotation.what);
        FakeClock time;
        NavigationPace pace = zelvano::webview::pagePace(time.clock());
        for (int load = 0; load < rotation.loadsAtStart; ++load)
            ASSERT_TRUE(pace.admit()) << "load " << load << " at the start";
        time.now += rotation.every;
        const Loads loads = loadsAsked(pace, time, rotation.every, 24h);
        EXPECT_EQ(loads.admitted, loads.asked) << loads.asked - loads.admitted << " refused";
    }
}

struct LoopCase {
    const char* what;
    std::chrono::milliseconds every;
    int admittedInTwoMinutes;
};

// However fast a loop asks, over two minutes it gets its first five loads and one every 10 s.
TEST(NavigationPace, ALoopFasterThanThatIsStoppedWithinAFewLoads) {
    const std::vector<LoopCase> cases{
        {"a reload every millisecond", 1ms, 16},
        {"a reload every 100 ms", 100ms, 16},
        {"a reload every second", 1s, 16},
        {"a reload every 5 s", 5s, 16},
    };
    for (const LoopCase& loop : cases) {
        SCOPED_TRACE(loop.what);
        FakeClock time;
        NavigationPace pace = zelvano::webview::pagePace(time.clock());
        EXPECT_EQ(loadsAsked(pace, time, loop.every, 2min).admitted, loop.admittedInTwoMinutes);
    }
    FakeClock time;
    NavigationPace pace = zelvano::webview::pagePace(time.clock());
    int admitted = 0;
    for (int redirect = 0; redirect < 1000; ++redirect)
        admitted += pace.admit();
    EXPECT_EQ(admitted, 5) << "a thousand redirects at once";
}

TEST(NavigationPace, AFrameThatReloadsWithoutEndIsBoundedWhileFiveRotatingFramesAreNot) {
    // A frame that reloads itself as fast as it can, about 17 times a second, for 25 s.
    FakeClock endless;
    NavigationPace frames = zelvano::webview::framePace(endless.clock());
    EXPECT_EQ(loadsAsked(frames, endless, 58ms, 25s).admitted, 22);
    // Five frames that rotate every 10 s, all at the same moment, for an hour.
    FakeClock rotating;
    NavigationPace five = zelvano::webview::framePace(rotating.clock());
    int refused = 0;
    for (int rotation = 0; rotation < 360; ++rotation, rotating.now += 10s)
        for (int frame = 0; frame < 5; ++frame)
            refused += !five.admit();
    EXPECT_EQ(refused, 0);
}

// ----- The player's clicks -----

TEST(ClickCounter, EachClickOfTheLeftOrMiddleButtonLetsThePageLeaveOnceWithinFiveSeconds) {
    FakeClock time;
    QWidget input;
    QWidget elsewhere;
    ClickCounter clicks(nullptr, time.clock());
    clicks.watch(&input);
    EXPECT_FALSE(clicks.take()) << "before any click";

    QTest::mouseClick(&input, Qt::LeftButton);
    EXPECT_TRUE(clicks.take());
    EXPECT_FALSE(clicks.take()) << "one click, taken twice";

    QTest::mouseClick(&input, Qt::MiddleButton);
    EXPECT_TRUE(clicks.take()) << "the middle button";
    QTest::mouseClick(&input, Qt::RightButton);
    EXPECT_FALSE(clicks.take()) << "the right button";
    QTest::mouseRelease(&input, Qt::LeftButton);
    EXPECT_FALSE(clicks.take()) << "a release without a press";
    QTest::mouseClick(&elsewhere, Qt::LeftButton);
    EXPECT_FALSE(clicks.take()) << "a click on another widget";

    QTest::mouseClick(&input, Qt::LeftButton);
    time.now += 5000ms;
    EXPECT_TRUE(clicks.take()) << "five seconds after the click";
    QTest::mouseClick(&input, Qt::LeftButton);
    time.now += 5001ms;
    EXPECT_FALSE(clicks.take()) << "saved up for later";
}

// ----- The memory ceiling -----

TEST(MemoryWatch, CallsOutOnceWhenTheMemoryPassesTheCeilingAndStopsReading) {
    std::vector<std::int64_t> readings{100, 200, 300, 301, 302};
    std::size_t read = 0;
    int outgrown = 0;
    MemoryWatch watch(
        300, [&] { return readings[std::min(read++, readings.size() - 1)]; }, [&] { ++outgrown; },
        nullptr);
    // A second watch that never calls out, reading at the same pace and started after the first:
    // by its third reading after the call, a watch that went on reading has read again.
    std::size_t witnessReads = 0;
    MemoryWatch witness(
        std::numeric_limits<std::int64_t>::max(),
        [&] {
            ++witnessReads;
            return std::int64_t{0};
        },
        [] {}, nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] { return outgrown > 0; }, eventTimeoutMs))
        << "no call after " << read << " readings";
    EXPECT_EQ(read, 4u) << "called out at the first reading over the ceiling, 301";
    const std::size_t witnessAtCall = witnessReads;
    ASSERT_TRUE(QTest::qWaitFor([&] { return witnessReads >= witnessAtCall + 3; }, eventTimeoutMs));
    EXPECT_EQ(outgrown, 1);
    EXPECT_EQ(read, 4u) << "read on after the call";
}

TEST(MemoryWatch, TheCeilingIsOneGibibyteUnlessATestLowersIt) {
    EXPECT_EQ(zelvano::webview::defaultMemoryCeiling, std::int64_t{1073741824});
    EXPECT_EQ(zelvano::webview::ViewRequest().memoryCeiling, std::int64_t{1073741824});
}

TEST(MemoryWatch, ReadsTheProgramsWholeProcessTree) {
    EXPECT_GT(zelvano::webview::memoryOfThisProgram(), 0);
}

// ----- The keyboard -----

// A widget that keeps the name of every key it hears.
class Listener : public QWidget {
public:
    using QWidget::QWidget;
    QStringList heard;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        heard << QKeySequence(event->key()).toString();
        event->accept();
    }
};

// The time of the last mouse press that reached a window.
class PressTime : public QObject {
public:
    std::uint32_t last = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            last = static_cast<std::uint32_t>(static_cast<QMouseEvent*>(event)->timestamp());
        return QObject::eventFilter(watched, event);
    }
};

// The game's window as far as the keyboard goes: a board that takes no focus, and the banner's
// view with the widget that takes the page's input inside it, as the engine makes it.
struct GameWindow {
    Listener window;
    QWidget* board = new QWidget(&window);
    QWidget* view = new QWidget(&window);
    Listener* input = new Listener(view);
    KeyboardGuard* guard = new KeyboardGuard(view);
    PressTime pressed;

    GameWindow() {
        window.setGeometry(100, 100, 551, 300);
        board->setGeometry(0, 0, 551, 180);
        view->setGeometry(0, 180, 551, 120);
        input->setGeometry(view->rect());
        view->setFocusProxy(input);
        KeyboardGuard::watch(input);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        handle()->installEventFilter(&pressed);
    }

    QWindow* handle() { return window.windowHandle(); }

    void click(QWidget* on) {
        QTest::mouseClick(handle(), Qt::LeftButton, {}, on->mapTo(&window, on->rect().center()));
    }

    void type(const QString& keys) {
        for (const QChar key : keys)
            QTest::keyClick(handle(), key.toLatin1());
    }

    // What each side heard from now on.
    void forget() {
        window.heard.clear();
        input->heard.clear();
    }
};

TEST(KeyboardGuard, ThePageHearsKeysOnlyAfterAClickIntoIt) {
    GameWindow game;
    game.type("ab");
    QTest::keyClick(game.handle(), Qt::Key_Tab);
    EXPECT_EQ(game.input->heard, QStringList());
    EXPECT_EQ(game.window.heard, (QStringList{"A", "B", "Tab"}));
    EXPECT_FALSE(game.input->hasFocus()) << "the Tab key gave the page the keyboard";

    game.forget();
    game.click(game.input);
    game.type("cd");
    EXPECT_EQ(game.input->heard, (QStringList{"C", "D"}));
    EXPECT_EQ(game.window.heard, QStringList());
}

TEST(KeyboardGuard, ThePageNeverTakesTheKeyboardOnItsOwn) {
    GameWindow game;
    game.input->setFocus(Qt::OtherFocusReason);
    game.type("a");
    EXPECT_EQ(game.input->heard, QStringList());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !game.input->hasFocus(); }, eventTimeoutMs))
        << "the page kept the focus it took";
    game.type("b");
    EXPECT_EQ(game.input->heard, QStringList());
    EXPECT_EQ(game.window.heard, QStringList{"B"});
}

struct TurnCase {
    const char* what;
    std::function<void(GameWindow&)> turn;
    QStringList pageHears = {}; // of the turn itself: a modifier pressed before the Tab key
    QStringList gameHears = {}; // before the key typed after the turn, "X"
};

// Types a key into the window as soon as it is active again, before the event loop turns: keys
// that the player types as the window comes back reach the program with its activation.
class TypeOnActivation : public QObject {
public:
    explicit TypeOnActivation(GameWindow& game) : game_(game) {
        game_.window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && !typed_) {
            typed_ = true;
            game_.type("x");
        }
        return QObject::eventFilter(watched, event);
    }

private:
    GameWindow& game_;
    bool typed_ = false;
};

TEST(KeyboardGuard, TurningToAnythingElseHandsTheKeysBackToTheGame) {
    const std::vector<TurnCase> cases{
        {"a click on the board", [](GameWindow& game) { game.click(game.board); }},
        {"Tab", [](GameWindow& game) { QTest::keyClick(game.handle(), Qt::Key_Tab); }},
        {"Shift+Tab",
         [](GameWindow& game) {
             QTest::keyClick(game.handle(), Qt::Key_Backtab, Qt::ShiftModifier);
         },
         {"Shift"}},
        {"the window manager's word (the title bar, say)",
         [](GameWindow& game) { game.guard->windowManagerHandedOver(game.pressed.last + 1000); }},
        {"the window manager's word, for no event of its own",
         [](GameWindow& game) { game.guard->windowManagerHandedOver(0); }},
        {"another window, and back",
         [](GameWindow& game) {
             QWidget other;
             other.setGeometry(700, 100, 100, 100);
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
             TypeOnActivation typing(game);
             game.window.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&game.window));
         },
         {},
         {"X"}},
    };
    for (const TurnCase& turn : cases) {
        SCOPED_TRACE(turn.what);
        GameWindow game;
        game.click(game.input);
        game.type("p");
        ASSERT_EQ(game.input->heard, QStringList{"P"}) << "the click gave the page no keys";

        game.forget();
        turn.turn(game);
        game.type("x");
        EXPECT_EQ(game.input->heard, turn.pageHears);
        QStringList expected = turn.gameHears;
        expected << "X";
        EXPECT_EQ(game.window.heard, expected);
        EXPECT_FALSE(game.input->hasFocus());
    }
}

// Window managers tell of a click into the window before or after the program sees it (openbox
// before): either way, the click into the page is not a turn away from it.
TEST(KeyboardGuard, TheWindowManagersWordForTheClickIntoThePageLeavesThePageTheKeys) {
    GameWindow game;
    game.click(game.input);
    game.guard->windowManagerHandedOver(game.pressed.last);
    game.type("p");
    EXPECT_EQ(game.input->heard, QStringList{"P"});
    EXPECT_EQ(game.window.heard, QStringList());
}

// The window manager hands the program the keyboard with a client message of its protocols.
TEST(WindowManagerFocus, HearsTheWindowManagersTakeFocusMessageAndNothingElse) {
    const WindowManagerFocus::Atoms atoms{301, 302};
    int handed = 0;
    std::uint32_t handedAt = 0;
    WindowManagerFocus focus(atoms, [&](std::uint32_t time) {
        ++handed;
        handedAt = time;
    });
    const auto clientMessage = [](std::uint32_t type, std::uint32_t first) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = 4194310;
        message.type = type;
        message.data.data32[0] = first;
        message.data.data32[1] = 123456789; // the time of the click that moved it
        return message;
    };
    const auto deliver = [&](auto event, const char* kind = "xcb_generic_event_t") {
        const bool taken = focus.nativeEventFilter(kind, &event, nullptr);
        EXPECT_FALSE(taken) << "the toolkit must still see it";
    };

    deliver(clientMessage(301, 302));
    EXPECT_EQ(handed, 1) << "WM_TAKE_FOCUS";
    EXPECT_EQ(handedAt, 123456789u);
    xcb_client_message_event_t sent = clientMessage(301, 302);
    sent.response_type |= 0x80; // sent by another client, as window managers send it
    deliver(sent);
    EXPECT_EQ(handed, 2) << "WM_TAKE_FOCUS, sent";

    deliver(clientMessage(301, 303)); // WM_DELETE_WINDOW, say
    deliver(clientMessage(304, 302));
    deliver(clientMessage(301, 302), "windows_generic_MSG");
    xcb_focus_in_event_t focusIn{};
    focusIn.response_type = XCB_FOCUS_IN;
    deliver(focusIn);
    EXPECT_EQ(handed, 2) << "other messages and events";
}

// ----- The widgets put into the view -----

// The engine puts the widget that takes the page's input into the view, and the view its own
// boxes, each still being made when it is added: a box is turned down, and only the widgets that
// stay are handed on to be watched, once each.
TEST(ViewChildren, EveryBoxPutIntoTheViewIsTurnedDownAndEveryOtherWidgetHandedOnOnce) {
    QWidget view;
    std::vector<QWidget*> handed;
    new ViewChildren(&view, [&](QWidget* input) { handed.push_back(input); });
    int turnedDown = 0;

    new QObject(&view);        // not a widget
    delete new QWidget(&view); // gone before anything could be told of it
    auto* box = new QDialog(&view);
    QObject::connect(box, &QDialog::rejected, [&] { ++turnedDown; });
    box->setModal(true);
    box->show();
    auto* input = new QWidget(&view);
    // Children are told of in the order they came, the input last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.empty(); }, eventTimeoutMs))
        << "the input was never handed on";
    EXPECT_EQ(handed, std::vector<QWidget*>{input});
    EXPECT_EQ(turnedDown, 1);
    EXPECT_FALSE(box->isVisible()) << "the box stays over the game";

    // The engine makes a new input with each renderer.
    handed.clear();
    auto* next = new QWidget(&view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !handed.empty(); }, eventTimeoutMs))
        << "the next input was never handed on";
    EXPECT_EQ(handed, std::vector<QWidget*>{next});
}

} // namespace
