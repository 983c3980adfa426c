// Without a banner the web engine must stay out of the process altogether.
#include "banner.h"

#include "httpstub.h"
#include "mappedlibraries.h"
#include "scopedenv.h"
#include "strip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include <unistd.h>

inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Long enough for the check's own 15 s limit on a host that never finishes its answer.
constexpr int checkTimeoutMs = 40000;

bool engineMapped() { return isMapped("libQt6WebEngine"); }

// A hostile host: it answers at once and then sends one more header line every few
// milliseconds, never ending its answer, so the connection is never quiet.
class EndlessHeaders : public QObject {
public:
    EndlessHeaders() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            socket->write("HTTP/1.0 200 OK\r\n");
            auto* drip = new QTimer(socket);
            connect(drip, &QTimer::timeout, socket,
                    [socket] { socket->write("X-Banner: and more\r\n"); });
            drip->start(5);
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/dispbanner.php").arg(server_.serverPort()));
    }

private:
    QTcpServer server_;
};

enum class Host {
    ClosedPort,     // nothing listens
    NoName,         // the address names no host, so no name server is ever asked
    Stub,           // the loopback server, with the answers below
    EndlessHeaders, // see above
};

struct NoPageCase {
    const char* what;
    Host host;
    std::vector<std::pair<QByteArray, QByteArray>> answers = {}; // request → status
    std::vector<QByteArray> asked = {};                          // what the stub was asked
};

TEST(BannerWithoutPage, LeavesTheStripEmptyAndNeverMapsTheWebEngine) {
    ASSERT_FALSE(engineMapped()) << "the test program itself must not link the engine";
    const std::vector<NoPageCase> cases{
        {"nothing listens", Host::ClosedPort},
        {"no host", Host::NoName},
        {"a redirect", Host::Stub, {{"/dispbanner.php", "302 Found"}}, {"HEAD /dispbanner.php"}},
        {"HEAD refused, then a redirect",
         Host::Stub,
         {{"HEAD /dispbanner.php", "405 Method Not Allowed"},
          {"GET /dispbanner.php", "301 Moved Permanently"}},
         {"HEAD /dispbanner.php", "GET /dispbanner.php"}},
        {"endless header lines", Host::EndlessHeaders},
    };
    for (const NoPageCase& noPage : cases) {
        SCOPED_TRACE(noPage.what);
        HttpStub stub;
        EndlessHeaders endless;
        for (const auto& [request, status] : noPage.answers)
            stub.answer(request, {status, {}, "Location: /elsewhere\r\n"});
        QUrl page;
        switch (noPage.host) {
        case Host::ClosedPort:
            page = closedLoopbackUrl(QStringLiteral("/dispbanner.php"));
            ASSERT_TRUE(page.isValid()) << "no free loopback port";
            break;
        case Host::NoName:
            page = QUrl(QStringLiteral("https:///dispbanner.php"));
            break;
        case Host::Stub:
            page = stub.url("/dispbanner.php");
            break;
        case Host::EndlessHeaders:
            page = endless.url();
            break;
        }

        Strip strip;
        Banner& banner = *strip.banner;
        QSignalSpy probed(&banner, &Banner::probeFinished);
        QSignalSpy shown(&banner, &Banner::pageShown);
        banner.load(page);
        ASSERT_TRUE(probed.wait(checkTimeoutMs)) << "the check never ended";
        EXPECT_FALSE(probed.front().front().toBool());
        EXPECT_EQ(banner.view(), nullptr);
        EXPECT_EQ(shown.size(), 0);
        EXPECT_EQ(strip.panel1->findChild<QWidget*>("WebBrowser1"), nullptr);
        EXPECT_EQ(stub.requestLines(), noPage.asked);
        EXPECT_FALSE(engineMapped());
    }
}

// The banner child's environment behind the loopback proxy: a home of its own, the headless
// platform, no proxy settings but http_proxy, and the given resolver preloaded.
QProcessEnvironment behindProxy(const HttpStub& proxy, const QString& home, const char* resolver) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"no_proxy", "NO_PROXY", "https_proxy", "HTTPS_PROXY", "HTTP_PROXY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("http_proxy"),
                       QStringLiteral("http://127.0.0.1:%1").arg(proxy.url("/").port()));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("LD_PRELOAD"), QString::fromLocal8Bit(resolver));
    // A sanitized child would otherwise refuse a preloaded library ahead of its runtime.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       QStringLiteral("detect_leaks=0:verify_asan_link_order=0"));
    return environment;
}

struct ChildRun {
    bool ended = false;
    QByteArray output;
    QByteArray errors;
};

// Runs the banner child on the page until its check has ended. The child's own requests need
// this loop: the proxy answers from it.
ChildRun runBannerChild(const QProcessEnvironment& environment, const QString& page) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(BANNER_CHILD), {page});
    ChildRun run;
    if (!child.waitForStarted()) {
        run.errors = child.errorString().toUtf8();
        return run;
    }
    run.ended =
        QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, checkTimeoutMs);
    if (!run.ended) {
        child.kill();
        child.waitForFinished();
    }
    run.output = child.readAllStandardOutput();
    run.errors = child.readAllStandardError();
    return run;
}

const QString namedPage = QStringLiteral("http://zelvano.test/dispbanner.php");
const QByteArray proxiedCheck = "HEAD http://zelvano.test/dispbanner.php";

// A GNOME session without a message bus, where the system's proxy lookup would ask the desktop's
// settings service and so start a bus of its own (through dbus-launch) that outlives the game,
// leaving files in the player's home. The check still honours the proxy set in the environment.
// The host has a name: the network library never looks for a proxy for a loopback address.
TEST(BannerInASessionWithoutAMessageBus, UsesTheEnvironmentsProxyAndStartsNoBus) {
    HttpStub proxy;
    ASSERT_TRUE(proxy.listening());
    // A redirect, so that the child never goes on to start the web engine.
    proxy.answer(proxiedCheck, {"302 Found", {}, {}});
    QTemporaryDir home;
    QTemporaryDir tools;
    ASSERT_TRUE(home.isValid() && tools.isValid());
    // Stands in for the bus's launcher: whoever runs it wanted a bus.
    const QString launched = tools.filePath(QStringLiteral("dbus-launch-ran"));
    QFile launcher(tools.filePath(QStringLiteral("dbus-launch")));
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.write("#!/bin/sh\necho \"$*\" >>'" + launched.toLocal8Bit() + "'\nexit 1\n");
    launcher.close();
    launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = behindProxy(proxy, home.path(), LOOPBACK_RESOLVER);
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("PATH"), tools.path() + QStringLiteral(":/usr/bin:/bin"));
    // Only the bus's launcher would use the display, and it is a stand-in.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":0"));
    environment.insert(QStringLiteral("DESKTOP_SESSION"), QStringLiteral("gnome"));
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    const ChildRun run = runBannerChild(environment, namedPage);
    ASSERT_TRUE(run.ended) << "the check had not ended after " << checkTimeoutMs << " ms "
                           << run.errors.toStdString();
    EXPECT_EQ(run.output, "down\nhost check loaded\n") << run.errors.toStdString();
    EXPECT_EQ(proxy.requestLines(), std::vector<QByteArray>{proxiedCheck})
        << "the check did not go through the proxy in http_proxy";
    EXPECT_FALSE(QFile::exists(launched)) << "something asked for a message bus";
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{})
        << "the check left files in the player's home";
}

// Where only the proxy can look host names up, the check leaves the name to the proxy.
TEST(BannerBehindAProxy, AsksTheProxyForAHostThatOnlyTheProxyCanName) {
    HttpStub proxy;
    ASSERT_TRUE(proxy.listening());
    proxy.answer(proxiedCheck, {"302 Found", {}, {}}); // as above: no web engine in the child
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ChildRun run =
        runBannerChild(behindProxy(proxy, home.path(), NUMERIC_RESOLVER), namedPage);
    ASSERT_TRUE(run.ended) << "the check had not ended after " << checkTimeoutMs << " ms "
                           << run.errors.toStdString();
    EXPECT_EQ(run.output, "down\nhost check loaded\n") << run.errors.toStdString();
    EXPECT_EQ(proxy.requestLines(), std::vector<QByteArray>{proxiedCheck})
        << "the check looked the name up itself instead of asking the proxy";
}

// A proxy that is not for the page leaves its host to the system's resolver, asked before the
// check's module is loaded: a host that the resolver cannot name leaves the module unloaded and
// the proxy unasked.
TEST(BannerBehindAProxy, LooksUpAHostThatTheProxyIsNotForBeforeLoadingTheCheck) {
    const struct {
        const char* what;
        const char* proxyVariable; // the variable that names the loopback proxy
        const char* noProxy;       // no_proxy, or nullptr
    } cases[] = {
        {"no_proxy names the host", "http_proxy", "zelvano.test"},
        {"the proxy is for https pages alone", "https_proxy", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpStub proxy;
        ASSERT_TRUE(proxy.listening());
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        QProcessEnvironment environment = behindProxy(proxy, home.path(), NUMERIC_RESOLVER);
        const QString proxyAddress = environment.value(QStringLiteral("http_proxy"));
        environment.remove(QStringLiteral("http_proxy"));
        environment.insert(QString::fromLatin1(c.proxyVariable), proxyAddress);
        if (c.noProxy)
            environment.insert(QStringLiteral("no_proxy"), QString::fromLatin1(c.noProxy));
        const ChildRun run = runBannerChild(environment, namedPage);
        ASSERT_TRUE(run.ended) << "the check had not ended after " << checkTimeoutMs << " ms "
                               << run.errors.toStdString();
        EXPECT_EQ(run.output, "down\nno host check\n") << run.errors.toStdString();
        EXPECT_EQ(proxy.requestLines(), std::vector<QByteArray>{});
    }
}

// The engine would end the whole process here; the banner must not even load it.
TEST(BannerAsRoot, WithTheEnginesSandboxOnLeavesTheStripEmptyWithoutStartingTheEngine) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, where the engine refuses to run with its sandbox on";
    ScopedEnvironment sandboxOn;
    sandboxOn.unset("QTWEBENGINE_DISABLE_SANDBOX");
    sandboxOn.unset("QTWEBENGINE_CHROMIUM_FLAGS");
    HttpStub server;
    ASSERT_TRUE(server.listening());
    Strip strip;
    Banner& banner = *strip.banner;
    QSignalSpy probed(&banner, &Banner::probeFinished);
    QSignalSpy unavailable(&banner, &Banner::viewUnavailable);
    banner.load(server.url("/dispbanner.php"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unavailable.isEmpty(); }, 30000))
        << "the banner neither showed nor gave up on its view";
    EXPECT_EQ(probed.size(), 0);
    EXPECT_EQ(server.requests(), 0) << "nothing to check for where no view could show the page";
    EXPECT_EQ(banner.view(), nullptr);
    EXPECT_EQ(strip.panel1->findChild<QWidget*>("WebBrowser1"), nullptr);
    EXPECT_FALSE(engineMapped());
}

} // namespace
