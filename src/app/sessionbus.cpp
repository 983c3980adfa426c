#include "sessionbus.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace zelvano {

namespace {

constexpr char busAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char runtimeFolderVariable[] = "XDG_RUNTIME_DIR";

bool isSet(const char* value) { return value && *value; }

// The socket a per-user bus listens on, which the D-Bus library takes only when it is the
// user's own.
bool hasUserBusSocket(const char* runtimeFolder) {
    if (!isSet(runtimeFolder))
        return false;
    struct stat status {};
    const std::string socket = std::string(runtimeFolder) + "/bus";
    return stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
           status.st_uid == getuid();
}

} // namespace

bool sessionHasBus(const char* busAddress, const char* runtimeFolder) {
    return isSet(busAddress) || hasUserBusSocket(runtimeFolder);
}

void keepSessionBusFromStarting() {
    if (!sessionHasBus(std::getenv(busAddressVariable), std::getenv(runtimeFolderVariable)))
        setenv(busAddressVariable, noBusAddress, 1);
}

} // namespace zelvano
