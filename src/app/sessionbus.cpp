#include "sessionbus.h"

#include "busprobe.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace zelvano {

namespace {

constexpr char busAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
constexpr char runtimeFolderVariable[] = "XDG_RUNTIME_DIR";
// Where the D-Bus library reads the machine's id, in its order.
constexpr const char* machineIdFiles[] = {"/var/lib/dbus/machine-id", "/etc/machine-id"};
constexpr std::string_view recordAddressKey = "DBUS_SESSION_BUS_ADDRESS=";
constexpr std::string_view recordPidKey = "DBUS_SESSION_BUS_PID=";
// The program dbus-launch starts as the bus.
constexpr std::string_view busDaemonProgram = "dbus-daemon";
// How the kernel marks the program of a process whose file has since been replaced.
constexpr std::string_view replacedMark = " (deleted)";

bool isSet(const char* value) { return value && *value; }

// The socket a per-user bus listens on, which the D-Bus library takes only when it is the
// user's own.
std::string userBusSocket(const char* runtimeFolder) {
    if (!isSet(runtimeFolder))
        return {};
    struct stat status {};
    const std::string socket = std::string(runtimeFolder) + "/bus";
    if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode) ||
        status.st_uid != getuid())
        return {};
    return "unix:path=" + socket;
}

// The display as dbus-launch names its record of the bus it started there: its number alone,
// without host or screen (":0.0" and "localhost:0" are both "0").
std::string_view displayNumber(std::string_view display) {
    const auto colon = display.rfind(':');
    if (colon != std::string_view::npos)
        display.remove_prefix(colon + 1);
    return display.substr(0, display.find('.'));
}

// A record's value, without the quotes a shell would take off.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return value.substr(1, value.size() - 2);
    return value;
}

// Whether the process is the user's own bus daemon: a number reused by a process of another
// program, or of someone else, does not count.
bool isUsersBusDaemon(long pid) {
    if (pid <= 0)
        return false;
    const std::string process = "/proc/" + std::to_string(pid);
    struct stat status {};
    if (stat(process.c_str(), &status) != 0 || status.st_uid != getuid())
        return false;
    char target[PATH_MAX];
    const ssize_t length = readlink((process + "/exe").c_str(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target))
        return false;
    std::string_view program(target, static_cast<std::size_t>(length));
    if (program.size() > replacedMark.size() &&
        program.substr(program.size() - replacedMark.size()) == replacedMark)
        program.remove_suffix(replacedMark.size());
    return program.substr(program.rfind('/') + 1) == busDaemonProgram;
}

// The address in the record that dbus-launch keeps in the home of a bus it started for an X
// display, where the process the record names is still that bus.
std::string busStartedForDisplay(const char* home, const char* display,
                                 const std::string& machineId) {
    if (!isSet(home) || !isSet(display) || machineId.empty())
        return {};
    std::ifstream record(std::string(home) + "/.dbus/session-bus/" + machineId + '-' +
                         std::string(displayNumber(display)));
    std::string address;
    long pid = 0;
    for (std::string line; std::getline(record, line);) {
        const std::string_view text(line);
        if (text.substr(0, recordAddressKey.size()) == recordAddressKey)
            address = unquoted(text.substr(recordAddressKey.size()));
        else if (text.substr(0, recordPidKey.size()) == recordPidKey)
            pid = std::strtol(line.c_str() + recordPidKey.size(), nullptr, 10);
    }
    return isUsersBusDaemon(pid) ? address : std::string();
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

std::string sessionBusAddress(const BusSearch& search) {
    if (isSet(search.busAddress))
        return search.busAddress;
    if (std::string socket = userBusSocket(search.runtimeFolder); !socket.empty())
        return socket;
    return busStartedForDisplay(search.home, search.display, search.machineId);
}

SessionBus settleSessionBus(PlayerEnvironment& player) {
    BusSearch search{std::getenv(busAddressVariable),
                     std::getenv(runtimeFolderVariable),
                     std::getenv("HOME"),
                     std::getenv("DISPLAY"),
                     {}};
    std::string address = sessionBusAddress(search);
    if (address.empty()) {
        // Only a session without the usual bus reads the machine's id, to look for a started one.
        search.machineId = readMachineId();
        address = sessionBusAddress(search);
    }
    const BusAnswer answer =
        address.empty() ? BusAnswer::Refused : probeBus(address, busAnswerDeadline);
    if (answer == BusAnswer::Answered || answer == BusAnswer::Unknown)
        return SessionBus::Used;
    player.set(busAddressVariable, noBusAddress);
    return SessionBus::Hidden;
}

} // namespace zelvano
