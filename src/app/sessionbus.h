// The desktop session's message bus, as the program's libraries would find it. Where a session has
// none, the D-Bus library starts one through dbus-launch the first time anything in the process
// asks for it (Qt's accessibility bridge asks while the window is being built), and that bus
// outlives the game and leaves its address under ~/.dbus in the player's home.
#pragma once

#include <string>

namespace zelvano {

// Where the D-Bus library looks for the session's bus. Any pointer may be null (its variable is
// not set); the machine id may be empty (none could be read).
struct BusSearch {
    const char* busAddress = nullptr;    // DBUS_SESSION_BUS_ADDRESS
    const char* runtimeFolder = nullptr; // XDG_RUNTIME_DIR
    const char* home = nullptr;          // HOME
    const char* display = nullptr;       // DISPLAY
    std::string machineId = {};
};

// Whether the session has a bus to be found without starting one: the address in the
// environment, the user's own bus socket in the runtime folder, or a bus that dbus-launch started
// earlier for this X display and that still runs (an X session without a per-user bus, where the
// first program to ask started one; a screen reader, say). The D-Bus library finds the last
// through the display and starts nothing.
bool sessionHasBus(const BusSearch& search);

// The address the session's bus is given where it has none: a transport no D-Bus library knows,
// so that every attempt to reach a bus fails at once instead of starting one.
inline constexpr char noBusAddress[] = "disabled:";

// Before anything in the process may ask for the bus: where the session has none, its address
// is set to noBusAddress. Where it has one, nothing changes, and assistive technology reaches the
// program through it as before.
void keepSessionBusFromStarting();

} // namespace zelvano
