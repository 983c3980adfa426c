// What the game file tests share beyond the file layer's fixture: the game's own error as the
// player reads it, and a game that holds everything a game file can.
#pragma once

#include "error.h"
#include "files_fixture.h"
#include "fixtures.h"
#include "gamefile.h"

namespace zelvano::test {

inline Bytes asBytes(const GameBytes& bytes) { return Bytes(bytes.begin(), bytes.end()); }

// What a load or save threw, as the player reads it. Anything but the game's own error is not
// caught, and fails the test.
inline std::string gameMessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "(nothing thrown)";
}

// Everything a game can hold, including what only a hand-made file brings: hidden digits, both
// spare bits, both flags at once, digits above 9, notes above 9 and repeated notes.
inline SavedGame awkwardGame() {
    SavedGame game;
    game.board = boardFrom(asHidden(BankGrid0));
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

// A folder of the test's own for its games.
class GameFile : public FilesTest {};

} // namespace zelvano::test
