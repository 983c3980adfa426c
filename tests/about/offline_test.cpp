// Without a banner the web engine must stay out of the process altogether.
#include "banner.h"

#include "httpstub.h"

#include <QFile>
#include <QFrame>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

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
    QTcpServer nothing;
    ASSERT_TRUE(nothing.listen(QHostAddress::LocalHost));
    const quint16 port = nothing.serverPort();
    nothing.close();

    QFrame strip;
    QWidget donation(&strip);
    Banner banner(&strip, &donation, [](const QUrl&) {});
    strip.show();
    QSignalSpy probed(&banner, &Banner::probeFinished);
    banner.load(QUrl(QStringLiteral("http://127.0.0.1:%1/dispbanner.php").arg(port)));
    ASSERT_TRUE(probed.wait(30000)) << "the check never ended";
    EXPECT_FALSE(probed.front().front().toBool());
    EXPECT_EQ(banner.view(), nullptr);
    EXPECT_FALSE(engineMapped());
}

// The engine would end the whole process here; the banner must not even load it.
TEST(BannerAsRoot, WithTheEnginesSandboxOnLeavesTheStripEmptyWithoutStartingTheEngine) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, where the engine refuses to run with its sandbox on";
    const bool sandboxWasOff = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
    const QByteArray sandboxOff = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const bool hadFlags = qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    HttpStub server;
    ASSERT_TRUE(server.listening());
    QFrame strip;
    QWidget donation(&strip);
    Banner banner(&strip, &donation, [](const QUrl&) {});
    strip.show();
    QSignalSpy probed(&banner, &Banner::probeFinished);
    QSignalSpy unavailable(&banner, &Banner::viewUnavailable);
    banner.load(server.url("/dispbanner.php"));
    const bool gaveUp = QTest::qWaitFor([&] { return !unavailable.isEmpty(); }, 30000);
    if (sandboxWasOff)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandboxOff);
    if (hadFlags)
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    ASSERT_TRUE(gaveUp) << "the banner neither showed nor gave up on its view";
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
