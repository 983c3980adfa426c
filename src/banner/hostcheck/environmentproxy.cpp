/*
 * Turns the proxy that the environment names for a request's address into the list the network
 * library expects, asking the stored lookup again on each query.
 */
#include "environmentproxy.h"

#include <utility>

using zelvano::proxy::Kind;
using zelvano::proxy::NamedProxy;

EnvironmentProxy::EnvironmentProxy(zelvano::proxy::EnvironmentLookup lookup)
    : lookup_(std::move(lookup)) {}

QList<QNetworkProxy> EnvironmentProxy::queryProxy(const QNetworkProxyQuery& query) {
    const NamedProxy named = zelvano::proxy::namedProxyFor(query.url(), lookup_);
    switch (named.kind) {
    case Kind::Http:
        return {QNetworkProxy(QNetworkProxy::HttpProxy, named.host, named.port, named.user,
                              named.password)};
    case Kind::Socks5:
        return {QNetworkProxy(QNetworkProxy::Socks5Proxy, named.host, named.port, named.user,
                              named.password)};
    case Kind::Direct:
        break;
    }
    // Having no proxy is still an answer: the list holds one NoProxy entry and is not empty.
    return {QNetworkProxy::NoProxy};
}
