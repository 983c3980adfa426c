// The proxy that the usual environment variables name for an address, and no other: the
// desktop's own proxy settings are never read, since their lookup (libproxy) may ask the
// desktop's settings service, which in a session without a message bus starts one that outlives
// the game. Needs nothing beyond QtCore, so that the program asks it before it has loaded the
// network library, and the host check's module then takes the very same answer.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>

namespace zelvano::proxy {

enum class Kind { Direct, Http, Socks5 };

struct NamedProxy {
    Kind kind = Kind::Direct;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
};

// Reads one environment variable; tests hand in their own.
using EnvironmentLookup = std::function<QByteArray(const char* name)>;
QByteArray environmentVariable(const char* name);

// <scheme>_proxy (https_proxy for an https address, http_proxy for both), each first in small
// letters, then in capitals; no_proxy lists the hosts, domains (".example.org", "*.example.org")
// or "*" that are reached directly, as this machine itself always is. A proxy of a kind the
// network library cannot speak counts as none.
NamedProxy namedProxyFor(const QUrl& address,
                         const EnvironmentLookup& lookup = environmentVariable);

} // namespace zelvano::proxy
