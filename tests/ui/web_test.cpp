// The About box and the donation button, seen from the main window.
#include "windowfixture.h"

#include "aboutdlg.h"
#include "banner.h"
#include "mappedlibraries.h"
#include "modal.h"
#include "scopedenv.h"
#include "weblinks.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

TEST_F(WindowTest, AboutShowsAFreshModalBoxEachTime) {
    std::vector<QDialog*> boxes;
    desktop->onModal = [&](QDialog& box) {
        EXPECT_NE(dynamic_cast<TAboutBox*>(&box), nullptr);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
        EXPECT_EQ(box.parentWidget(), &form);
        boxes.push_back(&box);
        // While it is up, its links go through the window's desktop.
        QTest::mouseClick(box.findChild<QLabel*>(QStringLiteral("Label2")), Qt::LeftButton);
    };
    trigger("About2");
    trigger("About2");
    EXPECT_EQ(desktop->modalRuns, 2);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(form.findChildren<TAboutBox*>().size(), 0); // each box is gone once closed
    EXPECT_EQ(desktop->openedUrls,
              (std::vector<QUrl>{zelvano::web::mailTo(), zelvano::web::mailTo()}));
}

TEST_F(WindowTest, OnlyALeftClickOnTheDonationButtonOpensTheDonationPage) {
    auto* picture = form.findChild<QLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixmap().size(), QSize(62, 31));
    const QPoint inside(30, 15);
    const struct {
        const char* gesture;
        Qt::MouseButton button;
        QPoint release;
        bool opens;
    } cases[] = {
        {"left click", Qt::LeftButton, inside, true},
        {"left click on the last pixel", Qt::LeftButton, {61, 30}, true},
        {"right click", Qt::RightButton, inside, false},
        {"middle click", Qt::MiddleButton, inside, false},
        {"left press, release to the right", Qt::LeftButton, {70, 15}, false},
        {"left press, release above", Qt::LeftButton, {30, -3}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gesture);
        desktop->openedUrls.clear();
        QTest::mousePress(picture, c.button, {}, inside);
        QTest::mouseRelease(picture, c.button, {}, c.release);
        EXPECT_EQ(desktop->openedUrls,
                  c.opens ? std::vector<QUrl>{zelvano::web::donationPage()} : std::vector<QUrl>{});
    }
    EXPECT_EQ(shownDigits(), 0); // nothing of the game changes
}

// The real modal run, not the scripted one: the box is the modal window while it is up, a fresh
// one each time, and gone once the player closes it.
TEST(AboutBoxShowing, IsModalFreshAndDestroyedWhenClosed) {
    TForm1 form{nullptr, TForm1::BannerUse::LeaveOut};
    form.show();
    std::vector<QPointer<QDialog>> seen;
    for (int showing = 0; showing < 2; ++showing) {
        QTimer::singleShot(0, &form, [&] {
            auto* box = modal::upOrCloseOthers<TAboutBox>();
            EXPECT_NE(box, nullptr) << "About ran no About box";
            if (!box)
                return;
            EXPECT_EQ(box->parent(), &form);
            EXPECT_TRUE(box->isVisible());
            seen.emplace_back(box);
            box->close();
        });
        form.findChild<QAction*>(QStringLiteral("About2"))->trigger();
    }
    ASSERT_EQ(seen.size(), 2u);
    for (const auto& box : seen)
        EXPECT_TRUE(box.isNull()) << "destroyed once closed";
    EXPECT_TRUE(form.findChildren<TAboutBox*>().isEmpty());
}

// The window's own tests never reach the network: their window has no banner at all. The
// program's window has one in its strip, which loads nothing before the window is shown.
TEST_F(WindowTest, TheTestWindowLeavesTheBannerOut) {
    EXPECT_EQ(form.findChild<Banner*>(), nullptr);
    EXPECT_EQ(form.findChild<QWidget*>(QStringLiteral("WebBrowser1")), nullptr);
}

namespace {

// A loopback port where nothing listens, so that a connection to it is refused at once; 0 if no
// free port could be found.
int closedLoopbackPort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

bool hostCheckLoaded() { return isMapped("zelvano_hostcheck"); }

// The global thread pool with one thread for one scope: tasks then run one after the other, in
// the order they were queued.
class OneThreadInThePool {
public:
    OneThreadInThePool() { QThreadPool::globalInstance()->setMaxThreadCount(1); }
    ~OneThreadInThePool() { QThreadPool::globalInstance()->setMaxThreadCount(threads_); }
    OneThreadInThePool(const OneThreadInThePool&) = delete;
    OneThreadInThePool& operator=(const OneThreadInThePool&) = delete;

    // Runs an empty task and returns once it has run: every task queued before it has ended.
    static bool drain() {
        std::atomic<bool> ran{false};
        QThreadPool::globalInstance()->start([&ran] { ran = true; });
        return QTest::qWaitFor([&] { return ran.load(); }, 30000);
    }

private:
    int threads_ = QThreadPool::globalInstance()->maxThreadCount();
};

} // namespace

// Nothing of the banner may leave the machine here: as root with the engine's sandbox on, it stops
// at its engine check and gives up on its view; elsewhere it goes on to its host check, whose
// proxy is a loopback port where nothing listens (a proxy is left the host's name: no name server
// is asked).
TEST(BannerInTheWindow, TheProgramsWindowStartsItsBannerInTheStripOnlyOnceShown) {
    ScopedEnvironment environment;
    environment.unset("QTWEBENGINE_DISABLE_SANDBOX");
    environment.unset("QTWEBENGINE_CHROMIUM_FLAGS");
    const int closedPort = closedLoopbackPort();
    ASSERT_GT(closedPort, 0) << "no free loopback port";
    for (const char* name : {"https_proxy", "http_proxy"})
        environment.set(name, "http://127.0.0.1:" + QByteArray::number(closedPort));
    for (const char* name : {"HTTPS_PROXY", "HTTP_PROXY", "no_proxy", "NO_PROXY"})
        environment.unset(name);
    ASSERT_FALSE(hostCheckLoaded()) << "an earlier test loaded the banner's host check";

    // The banner's first step, its engine check and the host check's loading, runs on the global
    // pool and hands its result to the event loop. Were it started with the window, it would
    // have ended before an empty task queued after it, and its result would be waiting.
    const OneThreadInThePool oneThread;
    TForm1 window;
    auto* banner = window.findChild<Banner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->parent(), window.findChild<QFrame*>(QStringLiteral("Panel1")));
    QSignalSpy gaveUp(banner, &Banner::viewUnavailable);
    QSignalSpy checked(banner, &Banner::probeFinished);
    QCoreApplication::processEvents(); // whatever the window left for the event loop
    ASSERT_TRUE(OneThreadInThePool::drain()) << "the pool never ran a task";
    QCoreApplication::processEvents();
    EXPECT_TRUE(gaveUp.isEmpty() && checked.isEmpty() && !hostCheckLoaded())
        << "the banner started before its window was on screen";

    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !gaveUp.isEmpty() || !checked.isEmpty(); }, 30000))
        << "the banner never started once its window was shown";
    EXPECT_EQ(banner->view(), nullptr);
}
