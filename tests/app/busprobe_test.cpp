// Asking a message bus whether it answers, without the D-Bus library and never for longer than a
// deadline: against sockets that answer, keep silent, refuse or close, in every form of address
// the D-Bus library connects to.
#include "busprobe.h"
#include "standinbus.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using zelvano::BusAnswer;
using zelvano::probeBus;

constexpr std::chrono::milliseconds deadline{200};

std::string uniqueAbstractName() {
    static std::atomic<int> count{0};
    return "zelvano-probe-test-" + std::to_string(getpid()) + "-" + std::to_string(++count);
}

TEST(BusProbe, TellsABusThatAnswersFromOneThatKeepsQuietOrIsNotThere) {
    const struct {
        const char* what;
        std::optional<BusBehaviour> behaviour; // nullopt: nothing at the address
        BusAnswer answer;
    } cases[] = {
        {"a running bus", BusBehaviour::Answers, BusAnswer::Answered},
        {"a stopped bus", BusBehaviour::KeepsQuiet, BusAnswer::Silent},
        {"a bus that hangs up", BusBehaviour::Closes, BusAnswer::Refused},
        {"no bus", std::nullopt, BusAnswer::Refused},
    };
    for (const bool abstract : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (abstract ? ", abstract" : ", path"));
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const std::string name = abstract
                                         ? uniqueAbstractName()
                                         : folder.filePath(QStringLiteral("bus")).toStdString();
            std::optional<StandInBus> listener;
            if (c.behaviour)
                listener.emplace(name, abstract, *c.behaviour);
            const std::string address = (abstract ? "unix:abstract=" : "unix:path=") + name;
            EXPECT_EQ(probeBus(address, deadline), c.answer) << address;
        }
    }
}

TEST(BusProbe, AsksToAuthenticateAsThisUserByTheSocketsCredentials) {
    const std::string name = uniqueAbstractName();
    StandInBus bus(name, true, BusBehaviour::Answers);
    ASSERT_EQ(probeBus("unix:abstract=" + name, deadline), BusAnswer::Answered);
    // The user's number in decimal, each character as two hex digits: 0 is "30", 1000 "31303030".
    std::string hexUid;
    for (const char c : std::to_string(getuid())) {
        constexpr char digits[] = "0123456789abcdef";
        hexUid += digits[static_cast<unsigned char>(c) >> 4];
        hexUid += digits[static_cast<unsigned char>(c) & 0xf];
    }
    EXPECT_EQ(bus.received(), std::string(1, '\0') + "AUTH EXTERNAL " + hexUid + "\r\n");
}

// The D-Bus library takes an address's entries in order and keeps the first that takes the
// connection; a transport not asked here leaves the answer unknown, so that nothing is decided on
// a guess.
TEST(BusProbe, TakesTheEntriesOfAnAddressInTurnAsTheLibraryDoes) {
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zelvano probe XXXXXX"));
    ASSERT_TRUE(folder.isValid());
    const std::string gone = folder.filePath(QStringLiteral("gone")).toStdString();
    // In each address, BUS stands for the path of a bus that answers, written as an address
    // writes it: the folder's blank as %20.
    const struct {
        std::string address;
        BusAnswer answer;
    } cases[] = {
        {"unix:path=BUS", BusAnswer::Answered},
        {"unix:path=BUS,guid=0123456789abcdef0123456789abcdef", BusAnswer::Answered},
        {"unix:path=" + gone + ";unix:path=BUS", BusAnswer::Answered},
        {"unix:tmpdir=/tmp;unix:path=BUS", BusAnswer::Answered},
        {"unix:path=BUS;tcp:host=localhost,port=1", BusAnswer::Answered},
        {"tcp:host=localhost,port=1;unix:path=BUS", BusAnswer::Unknown},
        {"unix:path=" + gone + ";tcp:host=localhost,port=1", BusAnswer::Unknown},
        {"autolaunch:", BusAnswer::Unknown},
        {"disabled:", BusAnswer::Unknown},
        {"unix:path=" + gone, BusAnswer::Refused},
        {"unix:path=%zz", BusAnswer::Refused},
        {"unix:path=", BusAnswer::Refused},
        {"", BusAnswer::Refused},
    };
    int count = 0;
    for (const auto& c : cases) {
        // A fresh bus for each case: each serves one connection.
        const std::string path =
            folder.filePath(QStringLiteral("bus %1").arg(++count)).toStdString();
        std::string escaped;
        for (const char ch : path)
            escaped += ch == ' ' ? std::string("%20") : std::string(1, ch);
        std::string address = c.address;
        if (const std::size_t at = address.find("BUS"); at != std::string::npos)
            address.replace(at, 3, escaped);
        SCOPED_TRACE(address);
        StandInBus answering(path, false, BusBehaviour::Answers);
        EXPECT_EQ(probeBus(address, deadline), c.answer);
    }
}

} // namespace
