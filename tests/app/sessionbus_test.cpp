// Where the session has a message bus the program uses it, for assistive technology among
// others; where it has none, the program's libraries are told so, and start none.
#include "scopedenv.h"
#include "sessionbus.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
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
        EXPECT_EQ(zelvano::sessionHasBus(c.address, runtime.c_str()), c.hasBus);
    }
    EXPECT_FALSE(zelvano::sessionHasBus(nullptr, nullptr));
}

TEST(SessionBus, WithoutOneTheLibrariesAreToldThereIsNoneAndWithOneNothingChanges) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    {
        ScopedEnvironment session;
        session.unset("DBUS_SESSION_BUS_ADDRESS");
        session.set("XDG_RUNTIME_DIR", empty.path().toLocal8Bit());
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
