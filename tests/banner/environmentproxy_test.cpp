#include "hostcheck/environmentproxy.h"

#include <QMap>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct ProxyCase {
    const char* what;
    QMap<QByteArray, QByteArray> environment;
    const char* page;
    QNetworkProxy expected;
};

const QNetworkProxy direct(QNetworkProxy::NoProxy);

QNetworkProxy http(const char* host, quint16 port) {
    return QNetworkProxy(QNetworkProxy::HttpProxy, QString::fromLatin1(host), port);
}

TEST(EnvironmentProxy, FollowsTheUsualVariables) {
    const std::vector<ProxyCase> cases{
        {"none set", {}, "https://zelvano.example/", direct},
        {"http",
         {{"http_proxy", "http://proxy.example:3128"}},
         "http://zelvano.example/",
         http("proxy.example", 3128)},
        {"https falls back to http_proxy",
         {{"http_proxy", "http://proxy.example:3128"}},
         "https://zelvano.example/",
         http("proxy.example", 3128)},
        {"https_proxy first",
         {{"http_proxy", "http://plain.example:1"}, {"https_proxy", "secure.example:2"}},
         "https://zelvano.example/",
         http("secure.example", 2)},
        {"capitals",
         {{"HTTPS_PROXY", "http://proxy.example"}},
         "https://zelvano.example/",
         http("proxy.example", 8080)},
        {"socks",
         {{"https_proxy", "socks5h://socks.example"}},
         "https://zelvano.example/",
         QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("socks.example"), 1080)},
        {"no_proxy names the host",
         {{"https_proxy", "proxy.example:1"}, {"no_proxy", "other.example, zelvano.example"}},
         "https://zelvano.example/",
         direct},
        {"NO_PROXY names a parent domain",
         {{"https_proxy", "proxy.example:1"}, {"NO_PROXY", ".example"}},
         "https://www.zelvano.example/",
         direct},
        {"no_proxy with a star",
         {{"https_proxy", "proxy.example:1"}, {"no_proxy", "*.example"}},
         "https://zelvano.example/",
         direct},
        {"no_proxy of everything",
         {{"https_proxy", "proxy.example:1"}, {"no_proxy", "*"}},
         "https://zelvano.example/",
         direct},
        {"this machine", {{"http_proxy", "proxy.example:1"}}, "http://127.0.0.1:8080/", direct},
        {"this machine by name", {{"http_proxy", "proxy.example:1"}}, "http://localhost/", direct},
        {"this machine by IPv6", {{"http_proxy", "proxy.example:1"}}, "http://[::1]:8080/", direct},
        {"another machine by address",
         {{"http_proxy", "proxy.example:1"}},
         "http://128.0.0.1/",
         http("proxy.example", 1)},
        {"no_proxy of a look-alike",
         {{"https_proxy", "proxy.example:1"}, {"no_proxy", "velano.example"}},
         "https://zelvano.example/",
         http("proxy.example", 1)},
        {"user and password",
         {{"https_proxy", "http://player:s3cret@proxy.example:3128"}},
         "https://zelvano.example/",
         QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), 3128,
                       QStringLiteral("player"), QStringLiteral("s3cret"))},
        {"escaped user and password",
         {{"http_proxy", "http://pl%40yer:p%3Ass%40w0rd@proxy.example:3128"}},
         "http://zelvano.example/",
         QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), 3128,
                       QStringLiteral("pl@yer"), QStringLiteral("p:ss@w0rd"))},
        {"socks with a user",
         {{"https_proxy", "socks5://player:s3cret@socks.example:9050"}},
         "https://zelvano.example/",
         QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("socks.example"), 9050,
                       QStringLiteral("player"), QStringLiteral("s3cret"))},
    };
    for (const ProxyCase& proxy : cases) {
        SCOPED_TRACE(proxy.what);
        EnvironmentProxy factory(
            [&](const char* name) { return proxy.environment.value(QByteArray(name)); });
        const QList<QNetworkProxy> found =
            factory.queryProxy(QNetworkProxyQuery(QUrl(QString::fromLatin1(proxy.page))));
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.front().type(), proxy.expected.type());
        EXPECT_EQ(found.front().hostName(), proxy.expected.hostName());
        EXPECT_EQ(found.front().port(), proxy.expected.port());
        EXPECT_EQ(found.front().user(), proxy.expected.user());
        EXPECT_EQ(found.front().password(), proxy.expected.password());
    }
}

} // namespace
