// Without a banner the web engine must stay out of the process altogether.
#include "banner.h"

#include "httpstub.h"
#include "scopedenv.h"

#include <QFile>
#include <QFrame>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

bool engineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libQt6WebEngine");
}

TEST(BannerWithoutHost, NeverMapsTheWebEngine) {
    ASSERT_FALSE(engineMapped()) << "the test program itself must not link the engine";
    const QUrl page = closedLoopbackUrl(QStringLiteral("/dispbanner.php"));
    ASSERT_TRUE(page.isValid()) << "no free loopback port";

    QFrame strip;
    QWidget donation(&strip);
    Banner banner(&strip, &donation, [](const QUrl&) {});
    strip.show();
    QSignalSpy probed(&banner, &Banner::probeFinished);
    banner.load(page);
    ASSERT_TRUE(probed.wait(30000)) << "the check never ended";
    EXPECT_FALSE(probed.front().front().toBool());
    EXPECT_EQ(banner.view(), nullptr);
    EXPECT_FALSE(engineMapped());
}

// A hostile host: it answers at once and then sends one more header line every few
// milliseconds, never ending its answer, so the connection is never quiet.
TEST(BannerWithEndlessHeaders, GivesUpOnTheCheckAndNeverStartsTheEngine) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        socket->write("HTTP/1.0 200 OK\r\n");
        auto* drip = new QTimer(socket);
        QObject::connect(drip, &QTimer::timeout, socket,
                         [socket] { socket->write("X-Banner: and more\r\n"); });
        drip->start(5);
    });
    QFrame strip;
    Banner banner(&strip, nullptr, [](const QUrl&) {});
    QSignalSpy probed(&banner, &Banner::probeFinished);
    banner.load(
        QUrl(QStringLiteral("http://127.0.0.1:%1/dispbanner.php").arg(server.serverPort())));
    ASSERT_TRUE(probed.wait(40000)) << "the check was still open after 40 s";
    EXPECT_FALSE(probed.front().front().toBool());
    EXPECT_EQ(banner.view(), nullptr);
    EXPECT_FALSE(engineMapped());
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
    QFrame strip;
    QWidget donation(&strip);
    Banner banner(&strip, &donation, [](const QUrl&) {});
    strip.show();
    QSignalSpy probed(&banner, &Banner::probeFinished);
    QSignalSpy unavailable(&banner, &Banner::viewUnavailable);
    banner.load(server.url("/dispbanner.php"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !unavailable.isEmpty(); }, 30000))
        << "the banner neither showed nor gave up on its view";
    EXPECT_EQ(probed.size(), 0);
    EXPECT_EQ(server.requests(), 0) << "nothing to check for where no view could show the page";
    EXPECT_EQ(banner.view(), nullptr);
    EXPECT_EQ(strip.findChild<QWidget*>("WebBrowser1"), nullptr);
    EXPECT_FALSE(engineMapped());
}

// A page address without a host fails its lookup at once, without asking any name server.
TEST(BannerWithoutHost, AHostThatCannotBeLookedUpLeavesTheStripEmpty) {
    QFrame strip;
    Banner banner(&strip, nullptr, [](const QUrl&) {});
    QSignalSpy probed(&banner, &Banner::probeFinished);
    QSignalSpy shown(&banner, &Banner::pageShown);
    banner.load(QUrl(QStringLiteral("https:///dispbanner.php")));
    ASSERT_TRUE(probed.wait(30000)) << "the host lookup never ended";
    EXPECT_FALSE(probed.front().front().toBool());
    EXPECT_EQ(banner.view(), nullptr);
    EXPECT_EQ(shown.size(), 0);
    EXPECT_FALSE(engineMapped());
}

} // namespace
