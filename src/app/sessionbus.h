// The desktop session's message bus, as the program's libraries would find it. Where a session has
// none, the D-Bus library starts one through dbus-launch the first time anything in the process
// asks for it (Qt's accessibility bridge asks while the window is being built), and that bus
// outlives the game and leaves its address under ~/.dbus in the player's home.
#pragma once

namespace zelvano {

// Whether the session has a bus to be found without starting one: the address in the
// environment, or the user's own bus socket in the runtime folder, as the D-Bus library looks.
// Either argument may be null (its variable is not set).
bool sessionHasBus(const char* busAddress, const char* runtimeFolder);

// The address the session's bus is given where it has none: a transport no D-Bus library knows,
// so that every attempt to reach a bus fails at once instead of starting one.
inline constexpr char noBusAddress[] = "disabled:";

// Before anything in the process may ask for the bus: where the session has none, its address
// is set to noBusAddress. Where it has one, nothing changes, and assistive technology reaches the
// program through it as before.
void keepSessionBusFromStarting();

} // namespace zelvano
