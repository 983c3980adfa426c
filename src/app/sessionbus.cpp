#include "sessionbus.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvano {

namespace {

constexpr char busAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char runtimeFolderVariable[] = "XDG_RUNTIME_DIR";
// Where the D-Bus library reads the machine's id, in its order.
constexpr const char* machineIdFiles[] = {"/var/lib/dbus/machine-id", "/etc/machine-id"};
constexpr std::string_view busPidKey = "DBUS_SESSION_BUS_PID=";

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

// The display as dbus-launch names its record of the bus it started there: its number alone,
// without host or screen (":0.0" and "localhost:0" are both "0").
std::string_view displayNumber(std::string_view display) {
    const auto colon = display.rfind(':');
    if (colon != std::string_view::npos)
        display.remove_prefix(colon + 1);
    return display.substr(0, display.find('.'));
}

// A process of the player's own: a number reused by someone else's process does not count.
bool processRuns(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) == 0; }

// The record that dbus-launch keeps in the home of a bus it started for an X display, naming
// that bus's process, which must still run.
bool hasBusStartedForDisplay(const char* home, const char* display, const std::string& machineId) {
    if (!isSet(home) || !isSet(display) || machineId.empty())
        return false;
    std::ifstream record(std::string(home) + "/.dbus/session-bus/" + machineId + '-' +
                         std::string(displayNumber(display)));
    for (std::string line; std::getline(record, line);)
        if (line.compare(0, busPidKey.size(), busPidKey) == 0)
            return processRuns(std::strtol(line.c_str() + busPidKey.size(), nullptr, 10));
    return false;
}

std::string readMachineId() {
    for (const char* file : machineIdFiles) {
        std::ifstream in(file);
        std::string id;
        if (in >> id)
            return id;
    }
    return {};
}

} // namespace

bool sessionHasBus(const BusSearch& search) {
    return isSet(search.busAddress) || hasUserBusSocket(search.runtimeFolder) ||
           hasBusStartedForDisplay(search.home, search.display, search.machineId);
}

void keepSessionBusFromStarting() {
    BusSearch search{std::getenv(busAddressVariable), std::getenv(runtimeFolderVariable),
                     std::getenv("HOME"), std::getenv("DISPLAY"), {}};
    if (sessionHasBus(search))
        return;
    // Only a session without the usual bus reads the machine's id, to look for a started one.
    search.machineId = readMachineId();
    if (!sessionHasBus(search))
        setenv(busAddressVariable, noBusAddress, 1);
}

} // namespace zelvano
