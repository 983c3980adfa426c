// The web engine's first start in a process of its own, on a desktop of its own with an empty
// home: the game's window, its keyboard and the player's home are as they were before the banner.
#include "enginesetup.h"
#include "httpstub.h"
#include "modulefinder.h"
#include "privatedesktop.h"
#include "strip.h"
#include "webviewapi.h"
#include "windowmanagerfocus.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QSslCertificate>
#include <QSslKey>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int pageTimeoutMs = 15000;

// Everything the process printed through Qt since main began, warnings of the engine included.
std::mutex printedLock;
std::vector<std::string> printed;
QtMessageHandler passOn = nullptr;

void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        const std::lock_guard<std::mutex> lock(printedLock);
        printed.push_back(message.toStdString());
    }
    passOn(type, context, message);
}

std::vector<std::string> printedSoFar() {
    const std::lock_guard<std::mutex> lock(printedLock);
    return printed;
}

std::set<std::string> filesUnder(const std::string& folder) {
    std::set<std::string> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored))
        files.insert(std::filesystem::relative(entry.path(), folder).string());
    return files;
}

struct EngineStart : StripTest {
    void SetUp() override {
        StripTest::SetUp();
        if (IsSkipped())
            return;
        if (!PrivateDesktop::instance->unavailable().empty())
            GTEST_SKIP() << PrivateDesktop::instance->unavailable();
        strip.window.resize(551, 300);
        strip.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&strip.window)) << "the window never became active";
    }
};

// Whether the X server shows the page's colour (the stub's, #fc0) in the middle of the strip:
// the view's drawing has then reached the screen, and a window that the view had to make anew
// would have been made before it.
bool pageOnScreen(QWidget& window) {
    const QImage shot = window.screen()->grabWindow(window.winId(), 275, 60, 1, 1).toImage();
    return !shot.isNull() && shot.pixelColor(0, 0) == QColor(0xff, 0xcc, 0x00);
}

TEST_F(EngineStart, TheWindowKeepsItsNativeWindowAndTheEngineDoesNotWarn) {
    QWindow* native = strip.window.windowHandle();
    const WId id = strip.window.winId();
    ASSERT_NE(show(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageOnScreen(strip.window); }, pageTimeoutMs))
        << "the page never reached the screen";

    EXPECT_EQ(strip.window.windowHandle(), native);
    EXPECT_EQ(strip.window.winId(), id) << "the window was made again under the banner";
    for (const std::string& message : printedSoFar())
        EXPECT_EQ(message.find("AA_ShareOpenGLContexts"), std::string::npos) << message;
}

// A certificate for 127.0.0.1 made for this run alone, and its key; nothing where openssl failed.
std::optional<QSslConfiguration> throwawayTls() {
    QTemporaryDir folder;
    const QString certificate = folder.filePath(QStringLiteral("certificate.pem"));
    const QString key = folder.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate});
    if (!folder.isValid() || !openssl.waitForFinished(pageTimeoutMs) || openssl.exitCode() != 0)
        return std::nullopt;
    QFile certificateFile(certificate);
    QFile keyFile(key);
    if (!certificateFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
    tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    return tls;
}

// The engine's certificate store, which it opens at $HOME/.pki/nssdb on its first certificate
// check: no switch of the engine moves it or turns it off, only another HOME for the whole game.
bool isEnginesCertificateStore(const std::string& file) {
    return file == ".pki" || file == ".pki/nssdb" || file.rfind(".pki/nssdb/", 0) == 0;
}

// A page that keeps something in every store a page has: a database, local and session storage,
// the cache of responses, and a service worker that caches as it installs. The title tells how
// each store answered, once all of them have.
const QByteArray storingPage = R"(<script>
var answers = {}, stores = ['database', 'local', 'caches', 'worker'];
function answer(store, how) {
  answers[store] = how;
  if (Object.keys(answers).length == stores.length)
    document.title = 'stored ' + stores.map(function (s) { return s + ':' + answers[s]; }).join(' ');
}
var big = new Array(100001).join('x');
try {
  var opening = indexedDB.open('banner', 1);
  opening.onupgradeneeded = function () { opening.result.createObjectStore('kept'); };
  opening.onsuccess = function () {
    var writing = opening.result.transaction('kept', 'readwrite');
    writing.objectStore('kept').put(big, 'key');
    writing.oncomplete = function () { answer('database', 'ok'); };
    writing.onerror = function () { answer('database', 'refused'); };
  };
  opening.onerror = function () { answer('database', 'refused'); };
} catch (e) { answer('database', e.name); }
try {
  localStorage.setItem('key', big);
  sessionStorage.setItem('key', big);
  answer('local', 'ok');
} catch (e) { answer('local', e.name); }
if (window.caches)
  caches.open('kept').then(function (c) { return c.put('/kept', new Response(big)); }).then(
    function () { answer('caches', 'ok'); }, function (e) { answer('caches', e.name); });
else
  answer('caches', 'none');
if (navigator.serviceWorker)
  navigator.serviceWorker.register('/worker.js').then(function () {
    return navigator.serviceWorker.ready;
  }).then(function () { answer('worker', 'ok'); }, function (e) { answer('worker', e.name); });
else
  answer('worker', 'none');
</script>)";

const QByteArray storingWorker = R"(
self.addEventListener('install', function (event) {
  event.waitUntil(caches.open('worker').then(function (c) {
    return c.put('/worker-kept', new Response(new Array(100001).join('y')));
  }));
});)";

// Hands the page to the web view module as the banner does once the page's host has answered,
// and waits until the view has shown it.
QWidget* showInView(Strip& strip, const QUrl& page) {
    const auto make = findModuleFunction<zelvano::webview::MakeView>(
        Module::WebView, zelvano::webview::makeViewSymbol);
    EXPECT_NE(make, nullptr) << "the web view module was not found";
    if (!make)
        return nullptr;
    struct Shown {
        QPointer<QWidget> view;
        bool loaded = false;
    };
    const auto shown = std::make_shared<Shown>();
    zelvano::webview::ViewRequest request;
    request.parent = strip.panel1;
    request.page = page;
    request.openExternally = [](const QUrl&) {};
    request.rendererEnded = [] {};
    request.loadFinished = [shown](bool ok) { shown->loaded = shown->loaded || ok; };
    request.viewMade = [shown, &strip](QWidget* view) {
        shown->view = view;
        view->setGeometry(strip.panel1->contentsRect());
        view->show();
    };
    make(request);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown->loaded; }, StripTest::engineTimeoutMs))
        << "the page was not shown within " << StripTest::engineTimeoutMs << " ms";
    return shown->loaded ? shown->view.data() : nullptr;
}

// The home was empty when the process began, and whatever test ran first has started the engine.
// The page comes over HTTPS, as the real banner's does: the engine opens its certificate store
// on its first certificate check. (The test's own certificate would not pass the banner's host
// check, so the page goes to the view as the banner hands it on once its host has answered.) It
// keeps something in every store a page has, none of which may leave anything in the home.
TEST_F(EngineStart, TheBannerWritesNothingIntoThePlayersHome) {
    const std::optional<QSslConfiguration> tls = throwawayTls();
    ASSERT_TRUE(tls) << "openssl made no certificate (scripts/setup installs it)";
    server.useTls(*tls);
    serve(page(storingPage, "Banner"));
    server.answer("/worker.js", {"200 OK", storingWorker, {}, "text/javascript"});
    QWidget* view = showInView(strip, server.url("/dispbanner.php"));
    ASSERT_NE(view, nullptr);
    // Every store has answered once the title says so: whatever the engine keeps of them on disk
    // is where it will stay by then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return titleOf(view).startsWith("stored"); }, pageTimeoutMs))
        << "the page's stores never answered: " << titleOf(view).toStdString();
    EXPECT_EQ(titleOf(view).toStdString(), "stored database:ok local:ok caches:ok worker:ok")
        << "a store the page could not use leaves this test nothing to check";

    std::string added;
    for (const std::string& file : filesUnder(PrivateDesktop::instance->home()))
        if (!isEnginesCertificateStore(file))
            added += file + ' ';
    EXPECT_TRUE(added.empty()) << "new in the home: " << added;
}

// The page is drawn in software: asking the desktop for GL would load a GL driver (some tens of
// MiB) into the game for nothing.
TEST_F(EngineStart, LoadsNoGlDriver) {
    ASSERT_NE(show(), nullptr);
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    std::set<std::string> drivers;
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("/dri/") || line.contains("libGLX_mesa") || line.contains("libEGL_mesa"))
            drivers.insert(line.mid(line.indexOf('/')).toStdString());
    std::string named;
    for (const std::string& driver : drivers)
        named += driver + ' ';
    EXPECT_TRUE(drivers.empty()) << "GL drivers mapped: " << named;
    // Kept out for the program's own start only: programs it starts later have GL as usual.
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
}

// Counts the keys that reach any of the program's windows.
class KeysArrived : public QObject {
public:
    KeysArrived() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// The page's title: every key it heard, then how many presses of the mouse it saw.
const QByteArray keyListener =
    "<script>var heard = '', presses = 0;"
    "function tell() { document.title = 'keys:' + heard + ' presses:' + presses; }"
    "window.addEventListener('keydown', function (e) { heard += e.key; tell(); });"
    "window.addEventListener('mousedown', function () { ++presses; tell(); });</script>";

QString heardBy(const QWidget* view) {
    return titleOf(view).section(QLatin1Char(' '), 0, 0).mid(5);
}

int pressesSeenBy(const QWidget* view) {
    return titleOf(view).section(QStringLiteral(" presses:"), 1).toInt();
}

TEST_F(EngineStart, ThePageHearsTheKeyboardOnlyAfterAClickIntoItUntilTheGameIsUsedAgain) {
    const QPoint board(275, 220); // below the strip, where the board would be
    serve(page(readyOnMouse + keyListener,
               "<div style=\"width:100vw;height:100vh;background:#fc0\"></div>"));
    QWidget* view = show();
    ASSERT_NE(view, nullptr);
    QWidget* input = readyForInput(view);
    QWindow* window = strip.window.windowHandle();

    // Real key presses of the X server, to whichever window has its keyboard: the game's window,
    // once the window manager has handed it over. They reach the program in its own time, so each
    // one is waited for before the test goes on.
    const auto xdotool = [](const QStringList& arguments) {
        QProcess run;
        run.start(QStringLiteral("xdotool"), arguments);
        return run.waitForFinished(pageTimeoutMs) ? run.readAllStandardOutput().trimmed()
                                                  : QByteArray();
    };
    const QByteArray gameWindow = QByteArray::number(strip.window.winId());
    KeysArrived arrived;
    // presses: how many key presses the command makes, modifiers included.
    const auto send = [&](const QStringList& command, int presses) {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return xdotool({QStringLiteral("getwindowfocus")}) == gameWindow; },
            pageTimeoutMs))
            << "the game's window never had the keyboard";
        arrived.count = 0;
        xdotool(command);
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.count >= presses; }, pageTimeoutMs))
            << arrived.count << " of " << presses << " keys arrived";
    };
    const auto type = [&](const QString& keys) {
        send({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), keys},
             static_cast<int>(keys.size()));
    };
    const auto press = [&](const QString& keys, int presses) {
        send({QStringLiteral("key"), keys}, presses);
    };
    const auto click = [&](const QPoint& at) { QTest::mouseClick(window, Qt::LeftButton, {}, at); };
    // The page may miss a click that comes right after the mouse first reached it.
    const auto clickIntoPage = [&] {
        const QPoint page = input->mapTo(&strip.window, input->rect().center());
        const int before = pressesSeenBy(view);
        const bool seen = QTest::qWaitFor(
            [&] {
                click(page);
                return QTest::qWaitFor([&] { return pressesSeenBy(view) > before; }, 500);
            },
            pageTimeoutMs);
        ASSERT_TRUE(seen) << "the page never saw the click";
    };
    // Keys reach the page in order, so what it heard before the last key shows in its title.
    const auto heardOnly = [&](const QString& keys) {
        const bool heard = QTest::qWaitFor([&] { return heardBy(view) == keys; }, pageTimeoutMs);
        EXPECT_TRUE(heard) << "expected the page to hear " << keys.toStdString() << ", it heard "
                           << heardBy(view).toStdString();
        return heard;
    };

    type(QStringLiteral("\tsecret")); // at start, the Tab key included
    clickIntoPage();
    type(QStringLiteral("1"));
    ASSERT_TRUE(heardOnly(QStringLiteral("1"))) << "typed at start";

    click(board);
    type(QStringLiteral("board"));
    clickIntoPage();
    type(QStringLiteral("2"));
    ASSERT_TRUE(heardOnly(QStringLiteral("12"))) << "typed after a click on the game";

    QDialog box(&strip.window);
    box.setModal(true);
    // The window manager hands the keyboard to a box that a click opened; the test asks for it.
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; },
                               pageTimeoutMs);
    };
    box.show();
    ASSERT_TRUE(activate(box)) << "the box never had the keyboard";
    box.close();
    ASSERT_TRUE(activate(strip.window)) << "the window never had the keyboard again";
    type(QStringLiteral("dialog"));
    clickIntoPage();
    type(QStringLiteral("3"));
    ASSERT_TRUE(heardOnly(QStringLiteral("123"))) << "typed after a dialog";

    const QRect file = strip.menuBar->actionGeometry(strip.fileMenu->menuAction());
    click(strip.menuBar->mapTo(&strip.window, file.center()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip.fileMenu->isVisible(); }, pageTimeoutMs));
    strip.fileMenu->hide();
    type(QStringLiteral("menu"));
    clickIntoPage();
    type(QStringLiteral("4"));
    ASSERT_TRUE(heardOnly(QStringLiteral("1234"))) << "typed after the menu";

    // The Tab key moves on from the page: neither it nor the keys after it reach the page. (The
    // page hears the Shift key of Shift+Tab, pressed while it still had the keyboard.)
    press(QStringLiteral("Tab"), 1);
    type(QStringLiteral("tab"));
    clickIntoPage();
    type(QStringLiteral("5"));
    ASSERT_TRUE(heardOnly(QStringLiteral("12345"))) << "typed after Tab";
    press(QStringLiteral("shift+Tab"), 2);
    type(QStringLiteral("backtab"));
    clickIntoPage();
    type(QStringLiteral("6"));
    ASSERT_TRUE(heardOnly(QStringLiteral("12345Shift6"))) << "typed after Shift+Tab";

    // A real click on the window's title bar goes to the window manager, which hands the window
    // the keyboard again; the window stays active and the program sees no click.
    const auto atoms = zelvano::webview::WindowManagerFocus::ofThisDisplay();
    ASSERT_TRUE(atoms) << "no X11 display";
    int handed = 0;
    const zelvano::webview::WindowManagerFocus windowManager(*atoms,
                                                             [&](std::uint32_t) { ++handed; });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return strip.window.frameGeometry().top() < strip.window.geometry().top(); },
        pageTimeoutMs))
        << "the window has no title bar";
    const QPoint titleBar(strip.window.geometry().center().x(),
                          (strip.window.frameGeometry().top() + strip.window.geometry().top()) / 2);
    xdotool({QStringLiteral("mousemove"), QString::number(titleBar.x()),
             QString::number(titleBar.y()), QStringLiteral("click"), QStringLiteral("1")});
    // The window manager answers the click in its own time; keys typed before its answer came
    // would be the player's before the turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed > 0; }, pageTimeoutMs))
        << "the window manager never answered the click on the title bar";
    type(QStringLiteral("title"));
    clickIntoPage();
    type(QStringLiteral("7"));
    EXPECT_TRUE(heardOnly(QStringLiteral("12345Shift67")))
        << "typed after a click on the title bar";
}

} // namespace

int main(int argc, char* argv[]) {
    passOn = qInstallMessageHandler(record);
    testing::InitGoogleTest(&argc, argv);
    // Where the engine cannot run the tests skip, and no desktop is needed.
    std::string why;
    std::optional<PrivateDesktop> desktop;
    if (!engineUnavailable(why))
        desktop.emplace();
    zelvano::webview::EngineGround engineGround(argv[0]);
    // One more engine switch for the test: its HTTPS page has a certificate of its own.
    char ignoreCertificateErrors[] = "--ignore-certificate-errors";
    std::vector<char*> arguments(engineGround.arguments(),
                                 engineGround.arguments() + engineGround.argumentCount());
    arguments.push_back(ignoreCertificateErrors);
    int argumentCount = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QApplication app(argumentCount, arguments.data());
    engineGround.settleGraphics();
    return RUN_ALL_TESTS();
}
