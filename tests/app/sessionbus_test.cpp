// Where the session has a message bus that answers, the program uses it, for assistive technology
// among others; where it has none, or one that does not answer, the program's libraries are told
// there is none, and start none and wait for none.
#include "scopedenv.h"
#include "sessionbus.h"
#include "standinbus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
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
        const char* found; // "SOCKET" for the runtime folder's socket
    } cases[] = {
        {"unix:path=/run/user/1000/bus", BusEntry::None, "unix:path=/run/user/1000/bus"},
        {"unix:path=/run/user/1000/bus", BusEntry::PlainFile, "unix:path=/run/user/1000/bus"},
        {"unix:path=/run/user/1000/bus", BusEntry::Socket, "unix:path=/run/user/1000/bus"},
        {nullptr, BusEntry::Socket, "SOCKET"},
        {"", BusEntry::Socket, "SOCKET"},
        {nullptr, BusEntry::None, ""},
        {"", BusEntry::None, ""},
        {nullptr, BusEntry::PlainFile, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.address ? c.address : "(unset)") << ", entry "
                                        << static_cast<int>(c.entry));
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::string runtime = runtimeFolder(folder, c.entry);
        const std::string expected =
            std::string(c.found) == "SOCKET" ? "unix:path=" + runtime + "/bus" : c.found;
        EXPECT_EQ(zelvano::sessionBusAddress({c.address, runtime.c_str()}), expected);
    }
    EXPECT_EQ(zelvano::sessionBusAddress({}), "");
}

// A process number that no process has: a child's, once the child has ended and been reaped.
pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// A bus daemon of the user's own, as dbus-launch would have started it, at an address of its own
// in a folder of the test's; it ends with the test.
class BusDaemon {
public:
    BusDaemon() {
        if (!folder_.isValid())
            return;
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"),
             QStringLiteral("--print-address"),
             QStringLiteral("--address=unix:path=") + folder_.filePath(QStringLiteral("bus"))});
        daemon_.start();
        if (daemon_.waitForStarted() && daemon_.waitForReadyRead(10000))
            address_ = daemon_.readLine().trimmed().toStdString();
    }
    ~BusDaemon() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    BusDaemon(const BusDaemon&) = delete;
    BusDaemon& operator=(const BusDaemon&) = delete;

    // Empty where no daemon could be started.
    const std::string& address() const { return address_; }
    pid_t pid() const { return static_cast<pid_t>(daemon_.processId()); }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    std::string address_;
};

// An X session without a per-user bus, where dbus-launch started one for the display earlier and
// keeps its record in the home, naming the bus daemon's process: that bus is found through the
// display, so it counts while that process is the user's bus daemon. A number that names any
// other process (the bus has gone, and the number went to another program) counts for nothing.
TEST(SessionBus, IsABusStartedForThisDisplayWhileItsDaemonRuns) {
    const BusDaemon bus;
    if (bus.address().empty())
        GTEST_SKIP() << "no dbus-daemon could be started here (scripts/setup installs dbus)";
    constexpr char machine[] = "0123456789abcdef0123456789abcdef";
    constexpr char recorded[] = "unix:abstract=/tmp/dbus-x,guid=0123456789abcdef0123456789abcdef";
    enum class Named { BusDaemon, OtherProgram, Ended };
    const struct {
        const char* display;
        const char* recordName; // under ~/.dbus/session-bus, or nullptr for no record
        Named process;
        bool quoted; // the address in the record between single quotes, as a shell would read it
        bool hasBus;
    } cases[] = {
        {":0", "0123456789abcdef0123456789abcdef-0", Named::BusDaemon, true, true},
        {":0", "0123456789abcdef0123456789abcdef-0", Named::BusDaemon, false, true},
        {":0.0", "0123456789abcdef0123456789abcdef-0", Named::BusDaemon, true, true},
        {"localhost:10.0", "0123456789abcdef0123456789abcdef-10", Named::BusDaemon, true, true},
        {":0", "0123456789abcdef0123456789abcdef-0", Named::OtherProgram, true, false},
        {":0", "0123456789abcdef0123456789abcdef-0", Named::Ended, true, false},
        {":1", "0123456789abcdef0123456789abcdef-0", Named::BusDaemon, true, false},
        {":0", "fedcba9876543210fedcba9876543210-0", Named::BusDaemon, true, false},
        {":0", nullptr, Named::BusDaemon, true, false},
        {nullptr, "0123456789abcdef0123456789abcdef-0", Named::BusDaemon, true, false},
    };
    const pid_t ended = endedProcess();
    for (const auto& c : cases) {
        const pid_t pid = c.process == Named::BusDaemon      ? bus.pid()
                          : c.process == Named::OtherProgram ? getpid()
                                                             : ended;
        SCOPED_TRACE(testing::Message() << (c.display ? c.display : "(no display)") << ", record "
                                        << (c.recordName ? c.recordName : "(none)") << ", pid "
                                        << pid << (c.quoted ? ", quoted" : ""));
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        if (c.recordName) {
            ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".dbus/session-bus")));
            QFile record(home.filePath(QStringLiteral(".dbus/session-bus/")) +
                         QString::fromLatin1(c.recordName));
            ASSERT_TRUE(record.open(QIODevice::WriteOnly));
            const QByteArray address =
                c.quoted ? QByteArray("'") + recorded + "'" : QByteArray(recorded);
            record.write("# This shell script was written by dbus-launch\n"
                         "DBUS_SESSION_BUS_ADDRESS=" +
                         address + "\nDBUS_SESSION_BUS_PID=" + QByteArray::number(pid) +
                         "\nDBUS_SESSION_BUS_WINDOWID=2097153\n");
        }
        const std::string homePath = home.path().toStdString();
        EXPECT_EQ(
            zelvano::sessionBusAddress({nullptr, nullptr, homePath.c_str(), c.display, machine}),
            c.hasBus ? recorded : "");
    }
}

// Settled in the process's own environment, with the player's values kept for programs started
// later. Each test makes its player's environment, as the program does first thing, once the
// session it is started in is arranged.
class SettledSession : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(empty.isValid());
        session.set("XDG_RUNTIME_DIR", empty.path().toLocal8Bit());
        session.set("HOME", empty.path().toLocal8Bit()); // no record of a started bus either
        session.unset("DISPLAY");
    }

    QTemporaryDir empty;
    ScopedEnvironment session;
};

TEST_F(SettledSession, WithoutABusTheLibrariesAreToldThereIsNone) {
    session.unset("DBUS_SESSION_BUS_ADDRESS");
    zelvano::PlayerEnvironment player;
    EXPECT_EQ(zelvano::settleSessionBus(player), zelvano::SessionBus::Hidden);
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), zelvano::noBusAddress);
    const zelvano::PlayerEnvironment::Values expected{{"DBUS_SESSION_BUS_ADDRESS", std::nullopt}};
    EXPECT_EQ(player.changedSinceStart(), expected);
}

TEST_F(SettledSession, ABusThatAnswersIsUsedAsItIs) {
    const std::string address = "unix:path=" + empty.filePath(QStringLiteral("bus")).toStdString();
    const StandInBus bus(empty.filePath(QStringLiteral("bus")).toStdString(), false,
                         BusBehaviour::Answers);
    session.set("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(address));
    zelvano::PlayerEnvironment player;
    EXPECT_EQ(zelvano::settleSessionBus(player), zelvano::SessionBus::Used);
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray::fromStdString(address));
    EXPECT_TRUE(player.changedSinceStart().empty());
}

// A stopped bus daemon still takes connections, and the D-Bus library would wait on it for good.
TEST_F(SettledSession, ABusThatTakesTheConnectionButNeverAnswersIsHidden) {
    const std::string socket = empty.filePath(QStringLiteral("bus")).toStdString();
    const StandInBus bus(socket, false, BusBehaviour::KeepsQuiet);
    for (const bool inEnvironment : {true, false}) {
        SCOPED_TRACE(inEnvironment ? "named in the environment" : "the runtime folder's");
        ScopedEnvironment address;
        if (inEnvironment)
            address.set("DBUS_SESSION_BUS_ADDRESS",
                        QByteArray::fromStdString("unix:path=" + socket));
        else
            address.unset("DBUS_SESSION_BUS_ADDRESS");
        zelvano::PlayerEnvironment fresh;
        EXPECT_EQ(zelvano::settleSessionBus(fresh), zelvano::SessionBus::Hidden);
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), zelvano::noBusAddress);
        const zelvano::PlayerEnvironment::Values expected{
            {"DBUS_SESSION_BUS_ADDRESS",
             inEnvironment ? std::optional<std::string>("unix:path=" + socket) : std::nullopt}};
        EXPECT_EQ(fresh.changedSinceStart(), expected);
    }
}

} // namespace
