#include "busprobe.h"

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace zelvano {

namespace {

using Clock = std::chrono::steady_clock;

// One open socket, closed however the probe ends.
class Socket {
public:
    Socket() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (fd_ >= 0)
            close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A value of a D-Bus address with its %xx escapes undone; nullopt where an escape is broken.
std::optional<std::string> unescaped(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            text += value[i];
            continue;
        }
        if (i + 2 >= value.size())
            return std::nullopt;
        const int high = hexDigit(value[i + 1]);
        const int low = hexDigit(value[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        text += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return text;
}

// The value of key in an entry's "key=value,key=value" part.
std::optional<std::string> valueOf(std::string_view keys, std::string_view key) {
    while (!keys.empty()) {
        const std::size_t comma = keys.find(',');
        const std::string_view pair = keys.substr(0, comma);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && pair.substr(0, equals) == key)
            return unescaped(pair.substr(equals + 1));
        if (comma == std::string_view::npos)
            break;
        keys.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

struct UnixAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

// Where a unix entry's socket is, as the D-Bus library reads it: a path, or a name in the
// abstract namespace. nullopt where it names neither (or a name too long for a socket).
std::optional<UnixAddress> unixSocketOf(std::string_view keys) {
    UnixAddress socket;
    socket.address.sun_family = AF_UNIX;
    const std::size_t room = sizeof socket.address.sun_path;
    if (const auto path = valueOf(keys, "path")) {
        if (path->empty() || path->size() >= room)
            return std::nullopt;
        path->copy(socket.address.sun_path, path->size());
        socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path->size() + 1);
        return socket;
    }
    if (const auto name = valueOf(keys, "abstract")) {
        if (name->size() + 1 > room)
            return std::nullopt;
        name->copy(socket.address.sun_path + 1, name->size()); // the leading byte stays zero
        socket.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name->size());
        return socket;
    }
    return std::nullopt;
}

int millisecondsLeft(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// The first line of the handshake: a zero byte, then authentication as this user by the
// credentials the socket carries, named by the user's number written in hex digits.
std::string authenticationRequest() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string request(1, '\0');
    request += "AUTH EXTERNAL ";
    for (const char c : std::to_string(getuid())) {
        request += digits[static_cast<unsigned char>(c) >> 4];
        request += digits[static_cast<unsigned char>(c) & 0xf];
    }
    return request + "\r\n";
}

// Asks the bus behind a socket that took the connection, and waits for a reply until end.
BusAnswer askConnected(int fd, Clock::time_point end) {
    const std::string request = authenticationRequest();
    // A few bytes fit into any socket's buffer, stopped reader or not.
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        return BusAnswer::Refused;
    pollfd reply{fd, POLLIN, 0};
    for (;;) {
        const int ready = poll(&reply, 1, millisecondsLeft(end));
        if (ready > 0)
            break;
        if (ready == 0)
            return BusAnswer::Silent;
        if (errno != EINTR)
            return BusAnswer::Refused;
    }
    char byte = 0;
    return recv(fd, &byte, 1, 0) == 1 ? BusAnswer::Answered : BusAnswer::Refused;
}

// One unix entry: Refused where nothing takes the connection, so that the next entry is tried.
BusAnswer probeUnixEntry(const UnixAddress& target, Clock::time_point end) {
    const Socket socket;
    if (socket.fd() < 0)
        return BusAnswer::Refused;
    if (connect(socket.fd(), reinterpret_cast<const sockaddr*>(&target.address), target.length) !=
        0) {
        // A full queue of connections not taken: the D-Bus library would wait here.
        return errno == EAGAIN || errno == EINPROGRESS ? BusAnswer::Silent : BusAnswer::Refused;
    }
    return askConnected(socket.fd(), end);
}

} // namespace

BusAnswer probeBus(std::string_view address, std::chrono::milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    while (!address.empty()) {
        const std::size_t semicolon = address.find(';');
        const std::string_view entry = address.substr(0, semicolon);
        address.remove_prefix(semicolon == std::string_view::npos ? address.size() : semicolon + 1);
        if (entry.empty())
            continue;
        const std::size_t colon = entry.find(':');
        if (colon == std::string_view::npos || entry.substr(0, colon) != "unix")
            return BusAnswer::Unknown;
        // An entry that names no socket to connect to fails in the D-Bus library too.
        const auto target = unixSocketOf(entry.substr(colon + 1));
        if (!target)
            continue;
        const BusAnswer answer = probeUnixEntry(*target, end);
        if (answer != BusAnswer::Refused)
            return answer;
    }
    return BusAnswer::Refused;
}

} // namespace zelvano
