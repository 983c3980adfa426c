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

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif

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

class GameFile : public testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        std::string name = "zelvano-model-";
#ifndef _WIN32
        name += std::to_string(getpid()) + "-";
#endif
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

#ifndef _WIN32
// Caps the size of any file this process writes, with the signal that would end it ignored,
// and puts both back however the test ends.
class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &oldAction_);
        rlimit capped = old_;
        capped.rlim_cur = bytes;
        applied_ = setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() {
        setrlimit(RLIMIT_FSIZE, &old_);
        sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;
    bool applied() const { return applied_; }

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
    bool applied_ = false;
};

TEST_F(GameFile, FailedWriteLeavesTheOldFileAndNoTemporary) {
    const fs::path path = folder / "game.SDO";
    const SavedGame old = awkwardGame();
    saveGame(path, old.board, old.notes);
    const Bytes before = readBytes(path);

    Board other{};
    other.fill(GivenFlag | 4);
    for (const rlim_t cap : {rlim_t{0}, rlim_t{100}, rlim_t{404}}) {
        std::string message;
        {
            FileSizeCap limit(cap);
            ASSERT_TRUE(limit.applied());
            message = messageOf([&] { saveGame(path, other, Notes{}); });
        }
        EXPECT_EQ(message, "Cannot write file \"" + path.string() + "\". File too large")
            << "capped at " << cap;
        EXPECT_EQ(readBytes(path), before) << "capped at " << cap;
        EXPECT_EQ(entries(), std::vector<std::string>{"game.SDO"}) << "capped at " << cap;
    }

    // With the cap gone the same save goes through.
    saveGame(path, other, Notes{});
    EXPECT_EQ(loadGame(path).board, other);
}

TEST_F(GameFile, FailedWriteOfANewFileLeavesNothing) {
    const fs::path path = folder / "new.SDO";
    std::string message;
    {
        FileSizeCap limit(200);
        ASSERT_TRUE(limit.applied());
        message = messageOf([&] { saveGame(path, Board{}, Notes{}); });
    }
    EXPECT_EQ(message, "Cannot write file \"" + path.string() + "\". File too large");
    EXPECT_TRUE(entries().empty());
}
#endif

} // namespace
} // namespace zelvano
