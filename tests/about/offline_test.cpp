// Without a banner the web engine must stay out of the process altogether.
#include "banner.h"

#include <QFile>
#include <QFrame>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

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
    ASSERT_TRUE(probed.wait(30000));
    EXPECT_FALSE(probed.front().front().toBool());
    EXPECT_EQ(banner.view(), nullptr);
    EXPECT_FALSE(engineMapped());
}

TEST(BannerWithoutHost, AnUnresolvableHostLeavesTheStripEmpty) {
    QFrame strip;
    Banner banner(&strip, nullptr, [](const QUrl&) {});
    QSignalSpy probed(&banner, &Banner::probeFinished);
    QSignalSpy shown(&banner, &Banner::pageShown);
    banner.load(QUrl(QStringLiteral("https://banner.invalid/dispbanner.php")));
    ASSERT_TRUE(probed.wait(30000));
    EXPECT_FALSE(probed.front().front().toBool());
    EXPECT_EQ(banner.view(), nullptr);
    EXPECT_EQ(shown.size(), 0);
    EXPECT_FALSE(engineMapped());
}

} // namespace
