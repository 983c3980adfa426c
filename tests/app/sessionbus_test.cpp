// Where the session has a message bus the program uses it, for assistive technology among
// others; where it has none, the program's libraries are told so, and start none.
#include "scopedenv.h"
#include "sessionbus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A runtime folder as the session would make it: empty, or with the user's bus socket, or with
// something else under the socket's name.
enum class BusEntry { None, Socket, PlainFile };

std::string runtimeFolder(const QTemporaryDir& folder, BusEntry entry) {
    const std::string bus = folder.filePath(QStringLiteral("bus")).toStdString();
    if (entry == BusEntry::PlainFile) {
        if (FILE* file = std::fopen(bus.c_str(), "w"))
            std::fclose(file);
    } else if (entry == BusEntry::Socket) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        bus.copy(address.sun_path, sizeof address.sun_path - 1);
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(listener); // the socket file stays
    }
    return folder.path().toStdString();
}

TEST(SessionBus, IsTheAddressInTheEnvironmentOrTheUsersOwnSocket) {
    const struct {
        const char* address;
        BusEntry entry;
        bool hasBus;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", BusEntry::None, true},
        {"unix:path=/run/user/1000/bus", BusEntry::PlainFile, true},
        {nullptr, BusEntry::Socket, true},
        {"", BusEntry::Socket, true},
        {nullptr, BusEntry::None, false},
        {"", BusEntry::None, false},
        {nullptr, BusEntry::PlainFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.address ? c.address : "(unset)") << ", entry "
                                        << static_cast<int>(c.entry));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string runtime = runtimeFolder(folder, c.entry);
        EXPECT_EQ(zelvano::sessionHasBus({c.address, runtime.c_str()}), c.hasBus);
    }
    EXPECT_FALSE(zelvano::sessionHasBus({}));
}

// A process number that no process has: a child's, once the child has ended and been reaped.
pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// An X session without a per-user bus, where dbus-launch started one for the display earlier and
// keeps its record in the home: that bus is found through the display, so it counts while it runs.
TEST(SessionBus, IsABusStartedForThisDisplayWhileItRuns) {
    constexpr char machine[] = "0123456789abcdef0123456789abcdef";
    const struct {
        const char* display;
        const char* recordName; // under ~/.dbus/session-bus, or nullptr for no record
        pid_t busProcess;
        bool hasBus;
    } cases[] = {
        {":0", "0123456789abcdef0123456789abcdef-0", getpid(), true},
        {":0.0", "0123456789abcdef0123456789abcdef-0", getpid(), true},
        {"localhost:10.0", "0123456789abcdef0123456789abcdef-10", getpid(), true},
        {":0", "0123456789abcdef0123456789abcdef-0", endedProcess(), false},
        {":1", "0123456789abcdef0123456789abcdef-0", getpid(), false},
        {":0", "fedcba9876543210fedcba9876543210-0", getpid(), false},
        {":0", nullptr, getpid(), false},
        {nullptr, "0123456789abcdef0123456789abcdef-0", getpid(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.display ? c.display : "(no display)") << ", record "
                                        << (c.recordName ? c.recordName : "(none)") << ", pid "
                                        << c.busProcess);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        if (c.recordName) {
            ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".dbus/session-bus")));
            QFile record(home.filePath(QStringLiteral(".dbus/session-bus/")) +
                         QString::fromLatin1(c.recordName));
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
            record.write("# This shell script was written by dbus-launch\n"
                         "DBUS_SESSION_BUS_ADDRESS='unix:abstract=/tmp/dbus-x'\n"
                         "DBUS_SESSION_BUS_PID=" +
                         QByteArray::number(c.busProcess) +
                         "\n"
                         "DBUS_SESSION_BUS_WINDOWID=2097153\n");
        }
        const std::string homePath = home.path().toStdString();
        EXPECT_EQ(zelvano::sessionHasBus({nullptr, nullptr, homePath.c_str(), c.display, machine}),
                  c.hasBus);
    }
}

TEST(SessionBus, WithoutOneTheLibrariesAreToldThereIsNoneAndWithOneNothingChanges) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    {
        ScopedEnvironment session;
        session.unset("DBUS_SESSION_BUS_ADDRESS");
        session.set("XDG_RUNTIME_DIR", empty.path().toLocal8Bit());
        session.set("HOME", empty.path().toLocal8Bit()); // no record of a started bus either
        zelvano::keepSessionBusFromStarting();
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), zelvano::noBusAddress);
    }
    {
        ScopedEnvironment session;
        session.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
        zelvano::keepSessionBusFromStarting();
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/run/user/1000/bus");
    }
}

} // namespace
