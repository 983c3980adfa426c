// A stand-in for a message bus at a unix socket, for the tests of what the program asks of the
// session's bus.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// What a listening socket does with a connection.
enum class BusBehaviour {
    Answers,    // reads the first line and replies as a bus does
    KeepsQuiet, // never takes the connection (a stopped bus daemon: the kernel queues it)
    Closes,     // takes it and closes it at once
};

// A unix socket at a path or an abstract name, listening, with a thread that serves one
// connection as told.
class StandInBus {
public:
    StandInBus(const std::string& name, bool abstract, BusBehaviour behaviour)
        : behaviour_(behaviour) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        socklen_t length = 0;
        if (abstract) {
            name.copy(address.sun_path + 1, name.size());
            length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        } else {
            name.copy(address.sun_path, sizeof address.sun_path - 1);
            length = sizeof address;
        }
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(bind(fd_, reinterpret_cast<const sockaddr*>(&address), length), 0) << name;
        EXPECT_EQ(listen(fd_, 4), 0);
        if (behaviour_ != BusBehaviour::KeepsQuiet)
            thread_ = std::thread([this] { serve(); });
    }
    ~StandInBus() {
        shutdown(fd_, SHUT_RDWR); // wakes a thread still waiting in accept()
        if (thread_.joinable())
            thread_.join();
        close(fd_);
    }
    StandInBus(const StandInBus&) = delete;
    StandInBus& operator=(const StandInBus&) = delete;

    // The first line a client sent, once a served connection has ended.
    std::string received() {
        if (thread_.joinable())
            thread_.join();
        return received_;
    }

private:
    void serve() {
        const int connection = accept(fd_, nullptr, nullptr);
        if (connection < 0)
            return;
        if (behaviour_ == BusBehaviour::Answers) {
            char buffer[256];
            while (received_.find("\r\n") == std::string::npos) {
                const ssize_t got = read(connection, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                received_.append(buffer, static_cast<std::size_t>(got));
            }
            constexpr char reply[] = "OK 0123456789abcdef0123456789abcdef\r\n";
            EXPECT_GT(write(connection, reply, sizeof reply - 1), 0);
        }
        close(connection);
    }

    BusBehaviour behaviour_;
    int fd_ = -1;
    std::thread thread_;
    std::string received_;
};
