// Small helpers shared by the model tests: boards written as 81-character grids, a random
// source that plays back a script, and a check of a solved grid that does not lean on check.h.
#pragma once

#include "board.h"
#include "random.h"

#include <gtest/gtest.h>

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvano::test {

// Row by row, top row first. '.' or '0' is an empty cell; '1' to '9' and 'A' to 'F' (10 to 15,
// which only a hand-made file brings) are digits, each stored with `flag` added.
inline Board boardFrom(std::string_view grid, Byte flag = GivenFlag) {
    Board board{};
    if (grid.size() != CellCount) {
        ADD_FAILURE() << "a grid needs 81 characters, got " << grid.size();
        return board;
    }
    for (int index = 0; index < CellCount; ++index) {
        const char c = grid[index];
        int digit = -1;
        if (c == '.' || c == '0')
            digit = 0;
        else if (c >= '1' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) {
            ADD_FAILURE() << "unexpected character '" << c << "' at index " << index;
            continue;
        }
        board[index] = digit == 0 ? 0 : static_cast<Byte>(flag | digit);
    }
    return board;
}

// The digits of a board, flags dropped, in the form boardFrom reads ('.' for 0).
inline std::string digitsOf(const Board& board) {
    std::string grid;
    for (const Byte cell : board) {
        const int digit = digitOf(cell);
        grid += digit == 0   ? '.'
                : digit < 10 ? static_cast<char>('0' + digit)
                             : static_cast<char>('A' + digit - 10);
    }
    return grid;
}

// Each row, column and box holds 1 to 9 once.
inline bool isSolvedGrid(const Board& board) {
    for (int unit = 0; unit < GridSide; ++unit) {
        unsigned rowSeen = 0, columnSeen = 0, boxSeen = 0;
        for (int k = 0; k < GridSide; ++k) {
            rowSeen |= 1u << digitOf(board[indexAt(unit, k)]);
            columnSeen |= 1u << digitOf(board[indexAt(k, unit)]);
            boxSeen |=
                1u << digitOf(board[indexAt(boxTopRow(unit) + k / 3, boxLeftColumn(unit) + k % 3)]);
        }
        if (rowSeen != 0x3FE || columnSeen != 0x3FE || boxSeen != 0x3FE)
            return false;
    }
    return true;
}

// Plays back a fixed list of draws and records what was asked of it. Running dry fails the test
// and throws, so that a loop that keeps drawing cannot hang it.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom(std::initializer_list<int> draws) : draws_(draws) {}
    explicit ScriptedRandom(const std::vector<int>& draws) : draws_(draws.begin(), draws.end()) {}

    void reseed() override {
        ++reseeds;
        log += log.empty() ? "R" : " R";
    }

    int below(int bound) override {
        log += " " + std::to_string(bound);
        if (draws_.empty()) {
            ADD_FAILURE() << "the script ran out of draws (asked for one below " << bound << ")";
            throw std::logic_error("scripted draws exhausted");
        }
        const int value = draws_.front();
        draws_.pop_front();
        EXPECT_GE(value, 0);
        EXPECT_LT(value, bound) << "a scripted draw outside what was asked for";
        return value;
    }

    std::size_t left() const { return draws_.size(); }

    int reseeds = 0;
    // "R" for each reseed and the bound of each draw, in the order they came, e.g. "R 20".
    std::string log;

private:
    std::deque<int> draws_;
};

} // namespace zelvano::test
