#include "banner.h"

#include "httpstub.h"
#include "modal.h"
#include "strip.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <vector>

inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << url.toDisplayString().toStdString();
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr int probeTimeoutMs = 30000;
constexpr int pageTimeoutMs = 15000;
const QString testScheme = QStringLiteral("zelvanotest");

} // namespace

// Whatever reaches the desktop's own URL handling, bypassing the banner's opener.
class DesktopRecorder : public QObject {
    Q_OBJECT
public:
    DesktopRecorder() {
        for (const QString& scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~DesktopRecorder() override {
        for (const QString& scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    DesktopRecorder(const DesktopRecorder&) = delete;
    DesktopRecorder& operator=(const DesktopRecorder&) = delete;

    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }

private:
    static QStringList schemes() {
        return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                testScheme};
    }
};

// Closes any modal box that comes up and counts it, so that a box fails a test instead of
// stopping it.
class ModalWatch : public QObject {
public:
    ModalWatch() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (modal::closeAny())
                ++seen;
        });
        timer_.start(20);
    }
    // For a test that looks at the boxes itself.
    void stop() { timer_.stop(); }
    int seen = 0;

private:
    QTimer timer_;
};

// Counts every box shown anywhere in the program.
class BoxesShown : public QObject {
public:
    BoxesShown() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched))
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

namespace {

struct BannerTest : StripTest {
    static bool waitForTitle(const QWidget* view, const QString& title,
                             int timeoutMs = pageTimeoutMs) {
        return QTest::qWaitFor([&] { return titleOf(view) == title; }, timeoutMs);
    }

    DesktopRecorder desktop;
    ModalWatch modals;
};

// Runs a script once the page has loaded, so that what it does comes after the first load.
QByteArray afterLoad(const QByteArray& script) {
    return "<script>window.onload = function () { setTimeout(function () {" + script +
           "}, 0); };</script>";
}

// A link over the whole page.
QByteArray clickablePage(const QByteArray& onClick) {
    return page(readyOnMouse, "<a id=\"go\" href=\"https://maker.example/offer\" onclick=\"" +
                                  onClick +
                                  "\" style=\"display:block;width:100vw;height:100vh;"
                                  "background:#0c0\">Offer</a>");
}

bool anyBoxVisible() {
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && qobject_cast<const QDialog*>(window))
            return true;
    return false;
}

// Opens the File menu by a click on the window's menu bar, as the player would. The click goes
// to the window, as the windowing system's would, so that a box modal over it takes the click.
bool menuOpensByClick(Strip& strip) {
    const QRect file = strip.menuBar->actionGeometry(strip.fileMenu->menuAction());
    QTest::mouseClick(strip.window.windowHandle(), Qt::LeftButton, {},
                      strip.menuBar->mapTo(&strip.window, file.center()));
    const bool opened = QTest::qWaitFor([&] { return strip.fileMenu->isVisible(); }, pageTimeoutMs);
    strip.fileMenu->hide();
    return opened;
}

TEST_F(BannerTest, AReachablePageIsShownInAViewInsideTheStripUnderTheDonationPanel) {
    EXPECT_EQ(strip.banner->view(), nullptr) << "nothing is made before load()";
    QSignalSpy probed(strip.banner, &Banner::probeFinished);
    QWidget* view = show();
    ASSERT_NE(view, nullptr);

    ASSERT_EQ(probed.size(), 1);
    EXPECT_TRUE(probed.front().front().toBool());
    EXPECT_EQ(view->objectName(), "WebBrowser1");
    EXPECT_EQ(view->parentWidget(), strip.panel1);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->geometry(), strip.panel1->contentsRect());
    const QObjectList order = strip.panel1->children();
    EXPECT_LT(order.indexOf(view), order.indexOf(strip.panel2)) << "the donation panel stays above";
    EXPECT_EQ(server.requestLines(),
              (std::vector<QByteArray>{"HEAD /dispbanner.php", "GET /dispbanner.php"}))
        << "one light check, then the view's one load";
    EXPECT_TRUE(strip.opened.empty());

    strip.panel1->setGeometry(0, 0, 800, 90);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return view->geometry() == strip.panel1->contentsRect(); }, 10000))
        << "the view did not follow the strip's size";
    EXPECT_EQ(view->geometry(), QRect(1, 1, 798, 88));
}

struct AnswerCase {
    const char* what;
    std::vector<std::pair<QByteArray, QByteArray>> answers; // request → status
    std::vector<QByteArray> asked;
};

// Any answer of the banner's host but a redirect shows the page, whatever the browser makes of
// it. A host may refuse HEAD: then one GET, whose body the check does not read, asks again.
TEST_F(BannerTest, AnyAnswerButARedirectShowsThePage) {
    const QByteArray head = "HEAD /dispbanner.php";
    const QByteArray get = "GET /dispbanner.php";
    const std::vector<AnswerCase> cases{
        {"not found", {{"/dispbanner.php", "404 Not Found"}}, {head, get}},
        {"server error", {{"/dispbanner.php", "500 Internal Server Error"}}, {head, get}},
        {"HEAD not allowed", {{head, "405 Method Not Allowed"}}, {head, get, get}},
        {"HEAD not implemented", {{head, "501 Not Implemented"}}, {head, get, get}},
    };
    for (const AnswerCase& answer : cases) {
        SCOPED_TRACE(answer.what);
        HttpStub host;
        for (const auto& [request, status] : answer.answers)
            host.answer(request, {status, HttpStub::defaultBody(), {}});
        Strip fresh;
        QSignalSpy probed(fresh.banner, &Banner::probeFinished);
        fresh.banner->load(host.url("/dispbanner.php"));
        ASSERT_TRUE(probed.wait(probeTimeoutMs)) << "the check never ended";
        EXPECT_TRUE(probed.front().front().toBool()) << "the answer was not taken for a page";
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return fresh.banner->view() != nullptr; }, engineTimeoutMs))
            << "no view was made within " << engineTimeoutMs << " ms";
        EXPECT_TRUE(QTest::qWaitFor([&] { return host.requests() >= int(answer.asked.size()); },
                                    pageTimeoutMs))
            << "the view never asked for the page";
        EXPECT_EQ(host.requestLines(), answer.asked) << "at most two light checks, then one load";
    }
}

// Once it has tried, the page moves to another page of its own site: the strip shows that only
// after the browser has dealt with every attempt before it.
TEST_F(BannerTest, AScriptWithoutAClickOpensNothing) {
    serve(page(afterLoad("window.open('https://popup.example/');"
                         "window.open('mailto:someone@popup.example?subject=hi');"
                         "location.href = 'zelvanotest:launch';"
                         "setTimeout(function () { location.href = '/tried'; }, 0);"),
               "Banner"));
    server.answer("/tried", {"200 OK", page("<title>tried</title>", "Tried"), {}});
    QWidget* view = show();
    ASSERT_NE(view, nullptr);
    QSignalSpy shown(strip.banner, &Banner::pageShown);
    ASSERT_TRUE(shown.wait(pageTimeoutMs)) << "the page never moved on after its attempts";
    ASSERT_EQ(titleOf(view), "tried") << "the page's script did not run to its end";
    EXPECT_TRUE(strip.opened.empty());
    EXPECT_TRUE(desktop.opened.empty()) << "the engine handed an address to the desktop itself";
}

// After its attempts, and after the link's own move, the page asks for /done in a frame of its
// own: the browser deals with every attempt before it.
TEST_F(BannerTest, OneClickOpensExactlyOneWebAddressInTheUsersBrowser) {
    serve(clickablePage("window.open('https://popup.example/one');"
                        "window.open('https://popup.example/two');"
                        "location.href = 'zelvanotest:launch';"
                        "setTimeout(function () { var done = document.createElement('iframe');"
                        "  done.src = '/done'; document.body.appendChild(done); }, 0);"));
    QWidget* view = show();
    ASSERT_NE(view, nullptr);
    QWidget* input = readyForInput(view);

    QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.asked("/done"); }, pageTimeoutMs))
        << "the click's handler did not run to its end";
    ASSERT_EQ(strip.opened.size(), 1u);
    EXPECT_EQ(strip.opened.front().scheme(), "https");
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_EQ(view->property("url").toUrl(), server.url("/dispbanner.php"))
        << "the strip kept its page";
}

struct ScriptCase {
    const char* what;
    QByteArray script;
    QString title; // what the page's title says when the script has run to its end
};

// Each script ends by writing its title, which it never reaches while a box is up or a request
// waits for an answer.
TEST_F(BannerTest, ThePageGetsNoPermissionAndNoDialog) {
    const std::vector<ScriptCase> cases{
        {"permissions",
         "var answers = {};"
         "function answer(what, how) { answers[what] = how;"
         "  if (Object.keys(answers).length == 3)"
         "    document.title = ['geo', 'notify', 'clip'].map("
         "      function (k) { return k + ':' + answers[k]; }).join(' '); }"
         // Without a source of positions even a granted request fails, with another code.
         "navigator.geolocation.getCurrentPosition(function () { answer('geo', 'granted'); },"
         "  function (e) { answer('geo', e.code == e.PERMISSION_DENIED ? 'denied' : e.code); });"
         "Notification.requestPermission().then(function (p) { answer('notify', p); });"
         // An unfocused page is refused the clipboard anyway; its permission is what counts.
         "navigator.permissions.query({name: 'clipboard-read'}).then("
         "  function (p) { answer('clip', p.state); }, function (e) { answer('clip', e.name); });",
         "geo:denied notify:denied clip:denied"},
        {"dialogs",
         "for (var i = 0; i < 20; ++i) alert('Your game is lost');"
         "var sure = confirm('Sure?');"
         "var secret = prompt('Password', '');"
         "document.title = 'asked ' + sure + ' ' + secret;",
         "asked false null"},
    };
    for (const ScriptCase& script : cases) {
        SCOPED_TRACE(script.what);
        Strip fresh;
        serve(page("<script>" + script.script + "</script>", "Banner"));
        QWidget* view = showIn(fresh);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(waitForTitle(view, script.title))
            << "the script did not run to its end; title: " << titleOf(view).toStdString();
        EXPECT_TRUE(menuOpensByClick(fresh)) << "the menu did not open";
    }
    EXPECT_EQ(modals.seen, 0) << "a box came up over the game";
}

// The view opens a colour input's picker itself, as a box modal over the game's window.
TEST_F(BannerTest, AColourInputLeavesNoPickerOverTheGame) {
    modals.stop(); // a picker that stays up must fail the test, not be closed for it
    BoxesShown boxes;
    serve(page(readyOnMouse + "<script>document.addEventListener('mousedown', function () {"
                              "  document.title = 'pressed'; });</script>",
               "<input type=\"color\" style=\"display:block;width:100vw;height:100vh\">"));
    QWidget* view = show();
    ASSERT_NE(view, nullptr);
    QWidget* input = readyForInput(view);

    // The page may miss a click that comes right after its first mouse moves.
    const bool pressed = QTest::qWaitFor(
        [&] {
            QTest::mouseClick(input, Qt::LeftButton, {}, input->rect().center());
            return waitForTitle(view, QStringLiteral("pressed"), 500);
        },
        pageTimeoutMs);
    ASSERT_TRUE(pressed) << "the page never saw the click";
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.count > 0; }, pageTimeoutMs))
        << "the click asked for no picker";
    EXPECT_TRUE(QTest::qWaitFor([] { return !anyBoxVisible(); }, pageTimeoutMs))
        << "the picker stayed over the game";
    EXPECT_TRUE(menuOpensByClick(strip)) << "the menu did not open";
}

TEST_F(BannerTest, LocalContentStaysOutOfReach) {
    serve(page("", "<img src=\"qrc:/pictures/donate.png\""
                   " onload=\"document.title = 'qrc:read'\""
                   " onerror=\"document.title = 'qrc:refused'\">"));
    QWidget* view = show();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(waitForTitle(view, "qrc:refused"))
        << "the program's own pictures: " << titleOf(view).toStdString();
}

struct LeaveCase {
    const char* what;
    QByteArray head;
    QByteArray body;
    QByteArray via = {}; // a path of the banner's own site that the move passes through
};

TEST_F(BannerTest, TheStripNeverLeavesTheBannersSite) {
    const QByteArray elsewhere = server.url("/elsewhere", "localhost").toEncoded();
    HttpStub otherPort; // the banner's host, on another port
    const QByteArray otherPortElsewhere = otherPort.url("/elsewhere").toEncoded();
    const std::vector<LeaveCase> cases{
        {"script", afterLoad("location.href = '" + elsewhere + "';"), ""},
        {"another port", afterLoad("location.href = '" + otherPortElsewhere + "';"), ""},
        {"refresh", "<meta http-equiv=\"refresh\" content=\"0;url=" + elsewhere + "\">", ""},
        {"form", afterLoad("document.forms[0].submit();"),
         "<form method=\"post\" action=\"" + elsewhere +
             "\"><input name=\"a\" value=\"1\"></form>"},
        {"redirect", afterLoad("location.href = '/hop';"), "", "/hop"},
    };
    server.answer("/hop", {"302 Found", "", "Location: " + elsewhere + "\r\n"});
    for (const LeaveCase& leave : cases) {
        SCOPED_TRACE(leave.what);
        serve(page("<title>banner</title>" + leave.head, leave.body));
        Strip fresh;
        QWidget* view = showIn(fresh);
        ASSERT_NE(view, nullptr);
        // The move's end can only come once the browser has decided on it.
        QSignalSpy moved(view, SIGNAL(loadFinished(bool)));
        ASSERT_TRUE(moved.wait(pageTimeoutMs)) << "the page's move never ended";
        EXPECT_FALSE(moved.front().front().toBool()) << "the move was not refused";
        if (!leave.via.isEmpty()) {
            EXPECT_TRUE(server.asked(leave.via)) << "the move never started";
        }
        EXPECT_FALSE(server.asked("/elsewhere"));
        EXPECT_FALSE(otherPort.asked("/elsewhere")) << "the strip went to another port";
        EXPECT_EQ(view->property("url").toUrl(), server.url("/dispbanner.php"));
        EXPECT_EQ(titleOf(view), "banner") << "the strip left the banner's page";
    }
}

TEST_F(BannerTest, ARendererThatDiesLeavesTheStripEmpty) {
    QWidget* view = show();
    ASSERT_NE(view, nullptr);
    const qint64 renderer = rendererOf(view);
    ASSERT_GT(renderer, 0);

    QSignalSpy unavailable(strip.banner, &Banner::viewUnavailable);
    ::kill(static_cast<pid_t>(renderer), SIGKILL);
    ASSERT_TRUE(unavailable.wait(pageTimeoutMs)) << "the banner did not notice its renderer die";
    EXPECT_EQ(strip.banner->view(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return strip.panel1->findChild<QWidget*>("WebBrowser1") == nullptr; }, pageTimeoutMs))
        << "the dead view stayed in the strip";
}

} // namespace

#include "banner_test.moc"
