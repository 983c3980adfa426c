// Whether the web engine may be started in this process at all. The engine ends the whole
// process when its sandbox cannot be built, so the banner asks here before it fetches anything.
#pragma once

#include <QStringList>

#include <sys/types.h>

// The process's real, effective and saved user and group ids.
struct ProcessIds {
    uid_t users[3] = {};
    gid_t groups[3] = {};

    static ProcessIds current();
};

// The engine's sandbox treats root, and a process whose ids differ (one started set-user-id or
// set-group-id), alike: it refuses to run there.
bool countsAsRoot(const ProcessIds& ids);

// What decides whether the web engine may be started in this process at all.
struct EngineEnvironment {
    bool runsAsRoot = false;
    bool sandboxVariableSet = false; // QTWEBENGINE_DISABLE_SANDBOX, whatever its value
    QStringList flags;               // the engine's own flags (QTWEBENGINE_CHROMIUM_FLAGS)
    // The sandbox is built from a user namespace; containers and hardened kernels may forbid
    // making one.
    bool userNamespacesWork = false;

    // Makes a child process to try a user namespace and waits for it: call it off the window's
    // thread.
    static EngineEnvironment current();
};

// The engine is started only where its sandbox can be built (not as root, and where a user
// namespace can be made), or where the person running the program has turned the sandbox off.
bool webEngineCanStart(const EngineEnvironment& environment);
