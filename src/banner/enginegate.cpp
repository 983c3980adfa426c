#include "enginegate.h"

#include <QtGlobal>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>

namespace {

constexpr char sandboxVariable[] = "QTWEBENGINE_DISABLE_SANDBOX";
constexpr char engineFlagsVariable[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr QLatin1String noSandboxFlag("--no-sandbox");

// The child of the namespace probe: it only has to have been made.
int leaveAtOnce(void*) { _exit(0); }

// Asks the kernel for a child in a user namespace of its own, the way the engine's sandbox does.
bool canMakeUserNamespace() {
    // Without CLONE_VM the child runs on its own copy of this memory, so a local stack will do.
    alignas(16) char childStack[16 * 1024];
    const pid_t child = clone(leaveAtOnce, std::end(childStack), CLONE_NEWUSER | SIGCHLD, nullptr);
    if (child < 0)
        return false;
    int status = 0;
    pid_t waited = 0;
    do
        waited = waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    return waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

ProcessIds ProcessIds::current() {
    ProcessIds ids;
    getresuid(&ids.users[0], &ids.users[1], &ids.users[2]);
    getresgid(&ids.groups[0], &ids.groups[1], &ids.groups[2]);
    return ids;
}

bool countsAsRoot(const ProcessIds& ids) {
    const auto allEqual = [](const auto& three) {
        return std::all_of(std::begin(three), std::end(three),
                           [&](auto id) { return id == three[0]; });
    };
    return ids.users[0] == 0 || !allEqual(ids.users) || !allEqual(ids.groups);
}

EngineEnvironment EngineEnvironment::current() {
    EngineEnvironment environment;
    environment.runsAsRoot = countsAsRoot(ProcessIds::current());
    environment.sandboxVariableSet = qEnvironmentVariableIsSet(sandboxVariable);
    environment.flags =
        qEnvironmentVariable(engineFlagsVariable).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    environment.userNamespacesWork = canMakeUserNamespace();
    return environment;
}

bool webEngineCanStart(const EngineEnvironment& environment) {
    const bool sandboxOff =
        environment.sandboxVariableSet || environment.flags.contains(noSandboxFlag);
    return sandboxOff || (!environment.runsAsRoot && environment.userNamespacesWork);
}
