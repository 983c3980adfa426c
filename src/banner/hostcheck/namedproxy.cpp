/*
 * Picks the proxy for an address from variables read through the caller's lookup. namedProxyFor
 * finds a value first, then lets this machine and the no_proxy list overrule it, and only then
 * parses it. A default NamedProxy, whose kind is Direct, stands for having none, whether the value
 * is blank, the host is exempt or the text cannot be used. Nothing is kept between calls.
 */
#include "namedproxy.h"

#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace zelvano::proxy {

namespace {

constexpr quint16 defaultHttpProxyPort = 8080;
constexpr quint16 defaultSocksProxyPort = 1080;
constexpr int loopbackNetwork = 127; // 127.0.0.0/8

QByteArray variable(const EnvironmentLookup& lookup, const char* lower, const char* upper) {
    const QByteArray value = lookup(lower);
    // A variable set to nothing counts as unset, so the capitals are still tried.
    return value.isEmpty() ? lookup(upper) : value;
}

// This machine itself, which the network library never reaches through a proxy. Addresses are
// read by the system's own reader: the network library's is not loaded when the program asks.
bool isThisMachine(const QString& host) {
    if (host == QLatin1String("localhost") || host.startsWith(QLatin1String("localhost.")))
        return true;
    const QByteArray address = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, address.constData(), &v4) == 1)
        return ntohl(v4.s_addr) >> 24 == loopbackNetwork;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.constData(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) ||
               (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == loopbackNetwork);
    return false;
}

bool reachedDirectly(const QString& host, const EnvironmentLookup& lookup) {
    const QString name = host.toLower();
    if (isThisMachine(name))
        return true;
    const QString list = QString::fromLocal8Bit(variable(lookup, "no_proxy", "NO_PROXY")).toLower();
    for (QString entry : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        if (entry == QLatin1String("*"))
            return true;
        if (entry.startsWith(QLatin1String("*.")))
            entry.remove(0, 1);
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (!entry.isEmpty() && (name == entry || name.endsWith(QLatin1Char('.') + entry)))
            return true;
    }
    return false;
}

// "proxy.example:3128" is taken as "http://proxy.example:3128".
NamedProxy proxyFrom(const QByteArray& text) {
    const QString written = QString::fromLocal8Bit(text).trimmed();
    // Without a scheme in front, QUrl would read "proxy.example" as the scheme and find no host.
    const QUrl url(written.contains(QLatin1String("://")) ? written
                                                          : QLatin1String("http://") + written);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    const auto named = [&url](Kind kind, quint16 defaultPort) {
        return NamedProxy{kind, url.host(), static_cast<quint16>(url.port(defaultPort)),
                          url.userName(), url.password()};
    };
    if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
        return named(Kind::Socks5, defaultSocksProxyPort);
    if (scheme == QLatin1String("http"))
        return named(Kind::Http, defaultHttpProxyPort);
    return {};
}

} // namespace

QByteArray environmentVariable(const char* name) { return qgetenv(name); }

NamedProxy namedProxyFor(const QUrl& address, const EnvironmentLookup& lookup) {
    QByteArray proxy;
    if (address.scheme().toLower() == QLatin1String("https"))
        proxy = variable(lookup, "https_proxy", "HTTPS_PROXY");
    if (proxy.isEmpty())
        proxy = variable(lookup, "http_proxy", "HTTP_PROXY");
    if (proxy.trimmed().isEmpty() || reachedDirectly(address.host(), lookup))
        return {};
    return proxyFrom(proxy);
}

} // namespace zelvano::proxy
