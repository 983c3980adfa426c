// The game file's format, its loads and saves, and the messages the player reads when they
// fail. How a file is read and replaced safely is the file layer's, tested in tests/files.
#include "gamefile_fixture.h"

#include <algorithm>

#include <sys/stat.h>

namespace zelvano {
namespace {

using namespace test;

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

TEST_F(GameFile, LongerFileLoadsItsFirst405Bytes) {
    const SavedGame game = awkwardGame();
    const GameBytes gameBytes = encodeGame(game.board, game.notes);
    Bytes bytes(2000, 0x77);
    std::copy(gameBytes.begin(), gameBytes.end(), bytes.begin());
    bytes[405] = 0x01;
    bytes[406] = 0x02;
    bytes[407] = 0xFF;
    const fs::path path = folder / "long.SDO";
    writeBytes(path, bytes);
    const SavedGame loaded = loadGame(path);
    EXPECT_EQ(loaded.board, game.board);
    EXPECT_EQ(loaded.notes, game.notes);
}

TEST_F(GameFile, ShortFileIsNotAGame) {
    for (const std::size_t size : {0u, 1u, 81u, 100u, 404u}) {
        const fs::path path =
            folder / std::string("short").append(std::to_string(size)).append(".SDO");
        writeBytes(path, Bytes(size, 0x13));
        EXPECT_EQ(gameMessageOf([&] { loadGame(path); }),
                  std::string("\"")
                      .append(path.string())
                      .append("\" is not a game file: it holds ")
                      .append(std::to_string(size))
                      .append(" bytes, a game holds 405"));
    }
}

TEST_F(GameFile, PathsThatLeadToNoFileCannotBeCreatedOrOpened) {
    writeBytes(folder / "plain", Bytes(405, 0));
    fs::create_directory(folder / "games.SDO");
    const struct {
        const char* path;
        const char* saveReason; // none: a save there makes the file
        const char* loadReason;
    } cases[] = {
        {"no such folder/game.SDO", "No such file or directory", "No such file or directory"},
        {"absent.SDO", nullptr, "No such file or directory"},
        {"games.SDO", "Is a directory", "Is a directory"},        // a folder given as the file
        {"plain/game.SDO", "Not a directory", "Not a directory"}, // a file given as the folder
    };
    const std::vector<std::string> before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path path = folder / c.path;
        if (c.saveReason) {
            EXPECT_EQ(gameMessageOf([&] { saveGame(path, Board{}, Notes{}); }),
                      "Cannot create file " + quoted(path) + ". " + c.saveReason);
        }
        EXPECT_EQ(gameMessageOf([&] { loadGame(path); }),
                  "Cannot open file " + quoted(path) + ". " + c.loadReason);
        EXPECT_EQ(snapshot(), before);
    }
}

// ---- Paths that are not ordinary files -------------------------------------------------------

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
        const std::string message = gameMessageOf([&] { loadGame(c.path); });
        EXPECT_FALSE(rescue.finish()) << "the load waited on the named pipe";
        EXPECT_EQ(message, quoted(c.path) + " is not a game file: " + c.why);
    }
}

} // namespace
} // namespace zelvano
