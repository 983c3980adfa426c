// The proxy for a request, as the environment names it (namedproxy.h), for the network library.
#pragma once

#include "namedproxy.h"

#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>

class EnvironmentProxy : public QNetworkProxyFactory {
public:
    explicit EnvironmentProxy(
        zelvano::proxy::EnvironmentLookup lookup = zelvano::proxy::environmentVariable);

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

private:
    zelvano::proxy::EnvironmentLookup lookup_;
};
