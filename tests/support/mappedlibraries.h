// What this process has mapped: the tests that must not load a library, or must load it only
// later, ask here.
#pragma once

#include <QFile>
#include <QString>

// Whether a library or module whose file name holds `name` is mapped into this process.
inline bool isMapped(const char* name) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}
