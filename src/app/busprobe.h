// Whether a message bus answers, asked without the D-Bus library and without waiting longer than
// a deadline. A bus daemon that has stopped (a frozen session, a stuck desktop service) still
// accepts connections, and the D-Bus library then waits for its first answer for as long as it
// takes, on whichever thread asked; the program asks here first.
#pragma once

#include <chrono>
#include <string_view>

namespace zelvano {

enum class BusAnswer {
    Answered, // the bus replied to the first line of its handshake
    Silent,   // it took the connection, or would not yet, and said nothing by the deadline
    Refused,  // nothing took the connection, or the bus closed it at once
    Unknown,  // the address names a transport that is not asked here
};

// Connects to the address as the D-Bus library does (its entries in order, the first that takes
// the connection; a unix socket by path or abstract name) and asks to authenticate as this user:
// any reply counts. Reads nothing of the environment, so it may run beside a thread that changes
// it.
BusAnswer probeBus(std::string_view address, std::chrono::milliseconds deadline);

} // namespace zelvano
