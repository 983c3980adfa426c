#include "error.h"
#include "fixtures.h"
#include "gamefile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvano {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<Byte>;

Bytes readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

Bytes asBytes(const GameBytes& bytes) { return Bytes(bytes.begin(), bytes.end()); }

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

// Everything a game can hold, including what only a hand-made file brings: hidden digits, both
// spare bits, both flags at once, digits above 9, notes above 9 and repeated notes.
SavedGame awkwardGame() {
    SavedGame game;
    game.board = test::boardFrom(test::asHidden(test::BankGrid0));
    for (int index = 0; index < CellCount; index += 3)
        game.board[index] |= GivenFlag;
    game.board[1] = AnswerFlag | 2;
    game.board[2] = 0x25;
    game.board[4] = 0x85;
    game.board[5] = 0xD3;
    game.board[7] = 0x1F;
    game.board[8] = 0xFF;
    game.board[10] = 0x00;
    game.board[80] = 0xA9;
    game.notes[0] = 9;
    game.notes[1] = 9;  // the same note twice
    game.notes[6] = 12; // a note above 9
    game.notes[4 * 40 + 2] = 5;
    game.notes[323] = 255; // the very last byte of the file
    return game;
}

// A board unlike the awkward game in every cell.
Board givenFours() {
    Board board{};
    board.fill(GivenFlag | 4);
    return board;
}

class GameFile : public testing::Test {
protected:
    // The old game that a failing save must leave alone, and its bytes as saved.
    Bytes saveAwkwardGame(const fs::path& path) const {
        const SavedGame old = awkwardGame();
        saveGame(path, old.board, old.notes);
        return readBytes(path);
    }

    void SetUp() override {
        static std::atomic<int> counter{0};
        std::string name = "zelvano-model-" + std::to_string(getpid()) + "-";
        name += testing::UnitTest::GetInstance()->current_test_info()->name();
        name += "-" + std::to_string(counter++);
        folder = fs::temp_directory_path() / name;
        fs::remove_all(folder);
        ASSERT_TRUE(fs::create_directories(folder)) << folder;
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // What lies in the folder, so that a stray temporary file shows.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

TEST(GameBytesLayout, BoardThenNotesCellByCellSlotBySlot) {
    Board board{};
    Notes notes{};
    board[0] = 0x11;
    board[80] = 0x49;
    notes[0] = 1;                // tag 1, slot 0
    notes[4 * (41 - 1) + 2] = 7; // tag 41, slot 2
    notes[4 * (81 - 1) + 3] = 8; // tag 81, slot 3
    const GameBytes bytes = encodeGame(board, notes);
    ASSERT_EQ(bytes.size(), 405u);
    Bytes expected(405, 0);
    expected[0] = 0x11;
    expected[80] = 0x49;
    expected[81] = 1;
    expected[81 + 4 * 40 + 2] = 7;
    expected[404] = 8;
    EXPECT_EQ(asBytes(bytes), expected);

    const SavedGame back = decodeGame(bytes);
    EXPECT_EQ(back.board, board);
    EXPECT_EQ(back.notes, notes);
}

TEST_F(GameFile, RoundTripKeepsEveryByte) {
    const SavedGame game = awkwardGame();
    const fs::path path = folder / "game.SDO";
    saveGame(path, game.board, game.notes);

    EXPECT_EQ(readBytes(path), asBytes(encodeGame(game.board, game.notes)));
    const SavedGame loaded = loadGame(path);
    EXPECT_EQ(loaded.board, game.board);
    EXPECT_EQ(loaded.notes, game.notes);
    EXPECT_EQ(entries(), std::vector<std::string>{"game.SDO"});
}

TEST_F(GameFile, EmptyGameIsFourHundredAndFiveZeros) {
    const fs::path path = folder / "empty.SDO";
    saveGame(path, Board{}, Notes{});
    EXPECT_EQ(readBytes(path), Bytes(405, 0));
    const SavedGame loaded = loadGame(path);
    EXPECT_EQ(loaded.board, Board{});
    EXPECT_EQ(loaded.notes, Notes{});
}

TEST_F(GameFile, SavingOntoAnExistingFileReplacesIt) {
    const fs::path path = folder / "game.SDO";
    writeBytes(path, Bytes(1000, 0xAA));
    const SavedGame game = awkwardGame();
    saveGame(path, game.board, game.notes);
    EXPECT_EQ(readBytes(path), asBytes(encodeGame(game.board, game.notes)));

    saveGame(path, Board{}, Notes{});
    EXPECT_EQ(readBytes(path), Bytes(405, 0));
    EXPECT_EQ(entries(), std::vector<std::string>{"game.SDO"});
}

// The temporary file beside the target must not make a long but legal name fail.
TEST_F(GameFile, LongestFileNamesSave) {
    const fs::path path = folder / (std::string(251, 'g') + ".SDO");
    const SavedGame game = awkwardGame();
    saveGame(path, game.board, game.notes);
    EXPECT_EQ(readBytes(path), asBytes(encodeGame(game.board, game.notes)));
    EXPECT_EQ(entries().size(), 1u);
}

TEST_F(GameFile, LongerFileLoadsItsFirst405Bytes) {
    const SavedGame game = awkwardGame();
    Bytes bytes = asBytes(encodeGame(game.board, game.notes));
    bytes.insert(bytes.end(), {0x01, 0x02, 0xFF});
    bytes.resize(2000, 0x77);
    const fs::path path = folder / "long.SDO";
    writeBytes(path, bytes);
    const SavedGame loaded = loadGame(path);
    EXPECT_EQ(loaded.board, game.board);
    EXPECT_EQ(loaded.notes, game.notes);
}

TEST_F(GameFile, ShortFileIsNotAGame) {
    for (const std::size_t size : {0u, 1u, 81u, 100u, 404u}) {
        const fs::path path = folder / ("short" + std::to_string(size) + ".SDO");
        writeBytes(path, Bytes(size, 0x13));
        EXPECT_EQ(messageOf([&] { loadGame(path); }),
                  "\"" + path.string() + "\" is not a game file: it holds " + std::to_string(size) +
                      " bytes, a game holds 405");
    }
}

TEST_F(GameFile, MissingFolderCannotBeCreatedOrOpened) {
    const fs::path path = folder / "no such folder" / "game.SDO";
    EXPECT_EQ(messageOf([&] { saveGame(path, Board{}, Notes{}); }),
              "Cannot create file \"" + path.string() + "\". No such file or directory");
    EXPECT_EQ(messageOf([&] { loadGame(path); }),
              "Cannot open file \"" + path.string() + "\". No such file or directory");
    EXPECT_TRUE(entries().empty());
}

TEST_F(GameFile, MissingFileCannotBeOpened) {
    const fs::path path = folder / "absent.SDO";
    EXPECT_EQ(messageOf([&] { loadGame(path); }),
              "Cannot open file \"" + path.string() + "\". No such file or directory");
}

TEST_F(GameFile, FolderGivenAsTheFile) {
    const fs::path path = folder / "games.SDO";
    fs::create_directory(path);
    EXPECT_EQ(messageOf([&] { saveGame(path, Board{}, Notes{}); }),
              "Cannot create file \"" + path.string() + "\". Is a directory");
    EXPECT_EQ(messageOf([&] { loadGame(path); }),
              "Cannot open file \"" + path.string() + "\". Is a directory");
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(fs::is_empty(path));
    EXPECT_EQ(entries(), std::vector<std::string>{"games.SDO"});
}

// A file under a path whose "folder" is a plain file.
TEST_F(GameFile, FileGivenAsTheFolder) {
    writeBytes(folder / "plain", Bytes(405, 0));
    const fs::path path = folder / "plain" / "game.SDO";
    EXPECT_EQ(messageOf([&] { saveGame(path, Board{}, Notes{}); }),
              "Cannot create file \"" + path.string() + "\". Not a directory");
    EXPECT_EQ(messageOf([&] { loadGame(path); }),
              "Cannot open file \"" + path.string() + "\". Not a directory");
}

// ---- Paths that are not ordinary files -------------------------------------------------------

std::string quoted(const fs::path& path) { return "\"" + path.string() + "\""; }

mode_t modeOf(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status.st_mode;
}

// A socket file at `path`; it stays there after its descriptor is closed.
void makeSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path) << path;
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    ASSERT_EQ(bound, 0) << path;
}

// Opens the writing end of a named pipe when the test is still busy a second later, and again
// until it is done, so that a load stuck waiting on the pipe fails the test instead of hanging.
class PipeRescue {
public:
    explicit PipeRescue(const fs::path& pipe)
        : thread_([this, pipe] {
              std::unique_lock lock(mutex_);
              std::chrono::milliseconds wait = std::chrono::seconds(1);
              while (!done_changed_.wait_for(lock, wait, [this] { return done_; })) {
                  rescued_ = true;
                  const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0)
                      ::close(fd);
                  wait = std::chrono::milliseconds(100);
              }
          }) {}
    ~PipeRescue() { finish(); }
    PipeRescue(const PipeRescue&) = delete;
    PipeRescue& operator=(const PipeRescue&) = delete;

    // True when the test had to be freed.
    bool finish() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_changed_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return rescued_;
    }

private:
    std::mutex mutex_;
    std::condition_variable done_changed_;
    bool done_ = false;
    bool rescued_ = false;
    std::thread thread_;
};

TEST_F(GameFile, OnlyOrdinaryFilesLoadAndNothingWaits) {
    const fs::path pipe = folder / "pipe.SDO";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const fs::path socket = folder / "socket.SDO";
    makeSocket(socket);
    const struct {
        fs::path path;
        std::string why;
    } cases[] = {
        {pipe, "it is a named pipe"},
        {socket, "it is a socket"},
        {"/dev/null", "it is a character device"},
        {"/dev/zero", "it is a character device"},
        {"/proc/self/status", "it holds 0 bytes, a game holds 405"}, // its size says 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        PipeRescue rescue(pipe);
        const std::string message = messageOf([&] { loadGame(c.path); });
        EXPECT_FALSE(rescue.finish()) << "the load waited on the named pipe";
        EXPECT_EQ(message, quoted(c.path) + " is not a game file: " + c.why);
    }
}

TEST_F(GameFile, SavingThroughALinkReplacesTheFileItNames) {
    fs::create_directory(folder / "sub");
    writeBytes(folder / "real.SDO", Bytes(405, 0x11));
    writeBytes(folder / "sub" / "deep.SDO", Bytes(405, 0x22));
    fs::create_symlink("real.SDO", folder / "link.SDO");
    fs::create_symlink(folder / "link.SDO", folder / "chain.SDO"); // a link to a link
    fs::create_symlink("sub/deep.SDO", folder / "deep.SDO");
    fs::create_symlink("new.SDO", folder / "dangling.SDO");
    // A relative link counts from the folder it lies in, not from the first link's.
    fs::create_symlink("../link.SDO", folder / "sub" / "up.SDO");
    const struct {
        const char* link;
        const char* file;
    } cases[] = {{"link.SDO", "real.SDO"},
                 {"chain.SDO", "real.SDO"},
                 {"deep.SDO", "sub/deep.SDO"},
                 {"sub/up.SDO", "real.SDO"},
                 {"dangling.SDO", "new.SDO"}};
    Byte digit = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const fs::path link = folder / c.link;
        const fs::path pointsTo = fs::read_symlink(link);
        Board board{};
        board[0] = GivenFlag | digit++;
        saveGame(link, board, Notes{});
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), pointsTo);
        EXPECT_EQ(readBytes(folder / c.file), asBytes(encodeGame(board, Notes{})));
    }
    EXPECT_EQ(entries(), (std::vector<std::string>{"chain.SDO", "dangling.SDO", "deep.SDO",
                                                   "link.SDO", "new.SDO", "real.SDO", "sub"}));
}

TEST_F(GameFile, LinkLoopIsAnError) {
    fs::create_symlink("b.SDO", folder / "a.SDO");
    fs::create_symlink("a.SDO", folder / "b.SDO");
    const fs::path path = folder / "a.SDO";
    EXPECT_EQ(messageOf([&] { saveGame(path, Board{}, Notes{}); }),
              "Cannot create file " + quoted(path) + ". Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(folder / "a.SDO"));
    EXPECT_TRUE(fs::is_symlink(folder / "b.SDO"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.SDO", "b.SDO"}));
}

// Someone else's link in a folder anyone may add to, as /tmp, could steer a save onto any file
// the player may write; the system refuses to follow such a link, and so does a save.
TEST_F(GameFile, LinkPlantedInASharedFolderIsNotFollowed) {
    const fs::path shared = folder / "shared";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const fs::path file = folder / "game.SDO";
    const fs::path link = shared / "game.SDO";
    fs::create_symlink(file, link);
    struct Case {
        uid_t linkOwner;
        bool followed;
    };
    std::vector<Case> cases{{::geteuid(), true}}; // the saver's own link, in their own folder
    // Only root may give a link away.
    if (::geteuid() == 0)
        cases.push_back({1234, false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkOwner);
        writeBytes(file, Bytes(405, 0x11));
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        const std::string message = messageOf([&] { saveGame(link, Board{}, Notes{}); });
        EXPECT_EQ(message, c.followed
                               ? "(nothing thrown)"
                               : "Cannot create file " + quoted(link) + ". Permission denied");
        EXPECT_EQ(readBytes(file), Bytes(405, c.followed ? 0 : 0x11));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(std::distance(fs::directory_iterator(shared), {}), 1);
    }
}

TEST_F(GameFile, SpecialFilesAreNotReplaced) {
    struct Case {
        std::string name;
        std::string reason;
    };
    std::vector<Case> cases{{"pipe.SDO", "Is a named pipe"}, {"socket.SDO", "Is a socket"}};
    ASSERT_EQ(::mkfifo((folder / "pipe.SDO").c_str(), 0666), 0);
    makeSocket(folder / "socket.SDO");
    // Only root may make a device node; a copy of the null device, never the real one.
    if (::mknod((folder / "null.SDO").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        cases.push_back({"null.SDO", "Is a character device"});
    const std::vector<std::string> before = entries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / c.name;
        const mode_t mode = modeOf(path);
        EXPECT_EQ(messageOf([&] { saveGame(path, Board{}, Notes{}); }),
                  "Cannot create file " + quoted(path) + ". " + c.reason);
        EXPECT_EQ(modeOf(path), mode);
    }
    EXPECT_EQ(entries(), before);
}

TEST_F(GameFile, ReplacedFileKeepsItsModeOwnerAndGroup) {
    // Root may give the file to anyone; anyone else saves over their own files.
    const bool root = ::geteuid() == 0;
    const uid_t owner = root ? 1234 : ::geteuid();
    const gid_t group = root ? 5678 : ::getegid();
    const fs::path path = folder / "game.SDO";
    for (const mode_t mode : {0600, 0640, 0604, 0666}) {
        SCOPED_TRACE(mode);
        writeBytes(path, Bytes(405, 0x11));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
        saveGame(path, Board{}, Notes{});
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(status.st_uid, owner);
        EXPECT_EQ(status.st_gid, group);
        EXPECT_EQ(readBytes(path), Bytes(405, 0));
    }
}

TEST_F(GameFile, ReadOnlyFileIsRefusedAndKept) {
    const fs::path path = folder / "game.SDO";
    for (const mode_t mode : {0444, 0400, 0550}) {
        SCOPED_TRACE(mode);
        fs::remove(path);
        writeBytes(path, Bytes(405, 0x11));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        EXPECT_EQ(messageOf([&] { saveGame(path, Board{}, Notes{}); }),
                  "Cannot create file " + quoted(path) + ". Permission denied");
        EXPECT_EQ(readBytes(path), Bytes(405, 0x11));
        EXPECT_EQ(modeOf(path) & 07777, mode);
        EXPECT_EQ(entries(), std::vector<std::string>{"game.SDO"});
    }
}

// ---- Saves in a process of their own ---------------------------------------------------------

struct ChildEnd {
    bool exited = false;
    int signal = 0;
    std::string said;
};

constexpr unsigned ChildTimeLimitSeconds = 30;

// Runs `work` in a child process, which says what it returns through a pipe; how it ended.
ChildEnd inChild(const std::function<std::string()>& work) {
    int ends[2];
    if (::pipe(ends) != 0)
        return {false, 0, "no pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        // A save that waits on something forever ends by this signal, which the test reports.
        ::alarm(ChildTimeLimitSeconds);
        const std::string said = work();
        const bool told =
            ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        ::_exit(told ? 0 : 1);
    }
    ::close(ends[1]);
    ChildEnd end;
    char buffer[512];
    ssize_t got = 0;
    while (pid > 0 && (got = ::read(ends[0], buffer, sizeof buffer)) > 0)
        end.said.append(buffer, static_cast<std::size_t>(got));
    ::close(ends[0]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return {false, 0, "no child"};
    end.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return end;
}

void capFileSize(rlim_t bytes) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(GameFile, SizeLimitEndsAsAWriteErrorAndKeepsTheOldFile) {
    const fs::path path = folder / "game.SDO";
    const Bytes before = saveAwkwardGame(path);
    const Board other = givenFours();
    const struct {
        const char* name;
        rlim_t cap;
    } cases[] = {{"game.SDO", 0}, {"game.SDO", 100}, {"game.SDO", 404}, {"new.SDO", 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        const fs::path target = folder / c.name;
        const ChildEnd end = inChild([&] {
            ignoreFileSizeSignal();
            capFileSize(c.cap);
            return messageOf([&] { saveGame(target, other, Notes{}); });
        });
        EXPECT_TRUE(end.exited) << "ended by signal " << end.signal;
        EXPECT_EQ(end.said, "Cannot write file " + quoted(target) + ". File too large");
        EXPECT_EQ(readBytes(path), before);
        EXPECT_EQ(entries(), std::vector<std::string>{"game.SDO"});
    }
    saveGame(path, other, Notes{}); // with no cap the same save goes through
    EXPECT_EQ(loadGame(path).board, other);
}

// Root may do anything in any folder, so a save that depends on the folder's rights runs in a
// child process as nobody in particular; what the save threw.
ChildEnd saveAsNobody(const fs::path& path) {
    return inChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return std::string("cannot give up root");
        return messageOf([&] { saveGame(path, Board{}, Notes{}); });
    });
}

TEST_F(GameFile, FolderClosedToNewFilesKeepsTheGame) {
    const fs::path closed = folder / "closed";
    fs::create_directory(closed);
    const fs::path path = closed / "game.SDO";
    writeBytes(path, Bytes(405, 0x11));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);
    const ChildEnd end = saveAsNobody(path);
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "Cannot create file " + quoted(path) + ". Permission denied");
    EXPECT_EQ(readBytes(path), Bytes(405, 0x11));
    EXPECT_EQ(std::distance(fs::directory_iterator(closed), {}), 1);
    ::chmod(closed.c_str(), 0755);
}

// A drop folder: new files may go in, but nobody may list what is there.
TEST_F(GameFile, FolderThatCannotBeListedTakesASave) {
    const fs::path drop = folder / "drop";
    fs::create_directory(drop);
    ASSERT_EQ(::chmod(drop.c_str(), 0333), 0);
    const fs::path path = drop / "game.SDO";
    const ChildEnd end = saveAsNobody(path);
    ::chmod(drop.c_str(), 0755);
    EXPECT_TRUE(end.exited) << end.said;
    EXPECT_EQ(end.said, "(nothing thrown)");
    EXPECT_EQ(readBytes(path), Bytes(405, 0));
    EXPECT_EQ(std::distance(fs::directory_iterator(drop), {}), 1);
}

TEST_F(GameFile, LeftoversOfAKilledSaveGoAtTheNextSave) {
    const fs::path path = folder / "game.SDO";
    const Bytes before = saveAwkwardGame(path);
    const Board other = givenFours();

    // The size limit's own signal kills the save halfway through its writing.
    const ChildEnd end = inChild([&] {
        capFileSize(100);
        saveGame(path, other, Notes{});
        return std::string("saved");
    });
    ASSERT_EQ(end.signal, SIGXFSZ) << end.said;
    EXPECT_EQ(readBytes(path), before);
    const std::vector<std::string> afterKill = entries();
    ASSERT_EQ(afterKill.size(), 2u) << "the killed save left nothing to clear up";
    const fs::path leftover = folder / (afterKill[0] == "game.SDO" ? afterKill[1] : afterKill[0]);

    // Held the way a save in progress holds its own, it stays.
    const int held = ::open(leftover.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    saveGame(path, other, Notes{});
    EXPECT_EQ(entries(), afterKill);
    ::close(held);

    // The player's own files that only look like a leftover stay.
    for (const char* name : {".zelvano-notes.tmp", ".zelvano-12-x.tmp", ".zelvano--.tmp"})
        writeBytes(folder / name, Bytes(405, 0x11));
    saveGame(path, other, Notes{});
    EXPECT_EQ(entries(), (std::vector<std::string>{".zelvano--.tmp", ".zelvano-12-x.tmp",
                                                   ".zelvano-notes.tmp", "game.SDO"}));
    EXPECT_EQ(loadGame(path).board, other);
}

} // namespace
} // namespace zelvano
