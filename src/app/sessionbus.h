// The desktop session's message bus, as the program's libraries would find it. Where a session has
// none, the D-Bus library starts one through dbus-launch the first time anything in the process
// asks for it (Qt's accessibility bridge asks while the window is being built), and that bus
// outlives the game and leaves its address under ~/.dbus in the player's home. Where a session's
// bus has stopped answering (a frozen session, a stuck desktop service), the library waits for it
// on the thread that asked, for as long as it takes: the window would never be drawn.
#pragma once

#include "playerenvironment.h"

#include <chrono>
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

// The address of the session's bus, found as the D-Bus library finds it and without starting
// one: the address in the environment, the user's own bus socket in the runtime folder, or the
// bus that dbus-launch started earlier for this X display (an X session without a per-user bus,
// where the first program to ask started one; a screen reader, say), which the library reaches
// through the display. dbus-launch keeps a record of that bus in the home, naming its process;
// it counts only while that process is the user's own bus daemon. Empty where the session has
// no bus.
std::string sessionBusAddress(const BusSearch& search);

// The address the session's bus is given where the program does not use it: a transport no
// D-Bus library knows, so that every attempt to reach a bus fails at once instead of starting
// one or waiting for one.
inline constexpr char noBusAddress[] = "disabled:";

// How long the session's bus has to answer at start. A bus that is running answers within a
// millisecond or so; this leaves room for a loaded machine.
inline constexpr std::chrono::milliseconds busAnswerDeadline{200};

enum class SessionBus {
    Used,   // it answered, and the program's libraries reach it as usual
    Hidden, // there is none, or it did not answer: the libraries are told there is none
};

// Before anything in the process may ask for the bus, while no other thread runs: the session's
// bus is asked whether it answers (never longer than busAnswerDeadline), and where there is none
// or it does not answer, its address is set to noBusAddress for this process; the player's own
// value stays in `player`, for the programs started later. A bus that does not answer in time is
// not used for the rest of the run, even once it answers: the toolkit's accessibility bridge
// looks for it once, as the window is built, before its first frame.
SessionBus settleSessionBus(PlayerEnvironment& player);

} // namespace zelvano
