#include "fixtures.h"
#include "global.h"
#include "puzzle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zelvano {
namespace {

using test::digitsOf;
using test::isSolvedGrid;
using test::ScriptedRandom;

Board bankGrid(int entry) {
    Board board{};
    ScriptedRandom random{entry};
    loadBankGrid(board, random);
    return board;
}

int givenCount(const Board& board) {
    return static_cast<int>(std::count_if(board.begin(), board.end(), isGiven));
}

// A few of the stored grids, written out digit by digit.
struct KnownGrid {
    int entry;
    std::string_view digits;
};
constexpr KnownGrid KnownGrids[] = {
    {0, test::BankGrid0},
    {1, "149836752576241938238579164724368591683915427951427386362794815415683279897152643"},
    {7, "489351627576428139312769584893276451764513892251894376635947218948132765127685943"},
    {14, "261739854359148726748562319983657241176324985425891673814976532632485197597213468"},
    {19, "473168529129354876856927143298641735317582964645739281964875312731296458582413697"},
};

TEST(SolutionBank, StoredGridsDecodeDigitByDigit) {
    for (const auto& known : KnownGrids)
        EXPECT_EQ(digitsOf(bankGrid(known.entry)), known.digits) << "entry " << known.entry;
}

TEST(SolutionBank, EveryEntryIsADistinctSolvedGridOfHiddenDigits) {
    std::vector<std::string> seen;
    for (int entry = 0; entry < BankSize; ++entry) {
        ScriptedRandom random{entry};
        Board board;
        board.fill(0xFF); // whatever stood there must go, flags and spare bits included
        loadBankGrid(board, random);
        EXPECT_TRUE(isSolvedGrid(board)) << "entry " << entry << ": " << digitsOf(board);
        EXPECT_TRUE(std::all_of(board.begin(), board.end(),
                                [](Byte cell) { return cell >= 1 && cell <= 9; }))
            << "entry " << entry << " carries flags";
        EXPECT_EQ(random.log(), "R 20");
        seen.push_back(digitsOf(board));
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    // The packed table ends each grid with an unused nibble.
    for (int entry = 0; entry < BankSize; ++entry)
        EXPECT_EQ(SolutionBank[entry * GridBytes + GridBytes - 1] & 0x0F, 0) << "entry " << entry;
}

// Every combination of the six offsets: each band's rows and each stack's columns end as
// ABC, BAC or CBA for offsets 0, 1, 2, and nothing leaves its band or stack.
TEST(ShuffleGrid, EveryCombinationOfOffsetsPermutesWithinBandsAndStacks) {
    constexpr std::array<std::array<int, 3>, 3> OrderFor = {{{0, 1, 2}, {1, 0, 2}, {2, 1, 0}}};
    const Board original = bankGrid(4);
    for (int code = 0; code < 729; ++code) {
        std::array<int, 6> offsets{};
        for (int k = 0, rest = code; k < 6; ++k, rest /= 3)
            offsets[k] = rest % 3;
        ScriptedRandom random{offsets[0], offsets[1], offsets[2],
                              offsets[3], offsets[4], offsets[5]};
        Board board = original;
        shuffleGrid(board, random);

        Board expected{};
        for (int row = 0; row < 9; ++row)
            for (int column = 0; column < 9; ++column) {
                const int fromRow = 3 * (row / 3) + OrderFor[offsets[row / 3]][row % 3];
                const int fromColumn =
                    3 * (column / 3) + OrderFor[offsets[3 + column / 3]][column % 3];
                expected[indexAt(row, column)] = original[indexAt(fromRow, fromColumn)];
            }
        ASSERT_EQ(digitsOf(board), digitsOf(expected))
            << "bands " << offsets[0] << offsets[1] << offsets[2] << ", stacks " << offsets[3]
            << offsets[4] << offsets[5];
        ASSERT_TRUE(isSolvedGrid(board));
        ASSERT_EQ(random.log(), "R 3 3 3 3 3 3");
    }
}

TEST(ShuffleGrid, MovesWholeCellBytesFlagsIncluded) {
    Board board = bankGrid(0);
    board[indexAt(0, 0)] |= GivenFlag | SpareLowBit;
    board[indexAt(8, 8)] |= AnswerFlag | SpareHighBit;
    ScriptedRandom random{2, 0, 2, 2, 0, 0};
    shuffleGrid(board, random);
    // Row 0 went to row 2 and then column 0 to column 2; row 8 went to row 6.
    EXPECT_EQ(board[indexAt(2, 2)], GivenFlag | SpareLowBit | 7);
    EXPECT_EQ(board[indexAt(6, 8)], AnswerFlag | SpareHighBit | 9);
}

TEST(RevealHints, SkipsTheTopLeftCellAndRepeatsAndConsumesEveryDraw) {
    const Board solution = bankGrid(2);
    Board board = solution;
    ScriptedRandom random{0, 5, 5, 0, 80, 5, 80, 7, 12};
    revealHints(board, 3, random);

    EXPECT_EQ(random.log(), "R 81 81 81 81 81 81 81 81");
    EXPECT_EQ(random.left(), 1u) << "drawing stops once the third cell is chosen";
    for (int index = 0; index < CellCount; ++index) {
        const bool chosen = index == 5 || index == 80 || index == 7;
        EXPECT_EQ(board[index], solution[index] | (chosen ? GivenFlag : 0)) << "index " << index;
    }
}

TEST(RevealHints, EightyCellsIsEverythingButTheTopLeft) {
    std::vector<int> draws{0};
    for (int index = 80; index >= 1; --index)
        draws.insert(draws.end(), {index, 0});
    ScriptedRandom random(draws);
    Board board = bankGrid(9);
    revealHints(board, 80, random);
    EXPECT_EQ(board[0], bankGrid(9)[0]);
    EXPECT_EQ(givenCount(board), 80);
    EXPECT_EQ(random.left(), 1u);
}

TEST(RevealHints, NoHintsDrawsNothing) {
    ScriptedRandom random{};
    Board board = bankGrid(3);
    revealHints(board, 0, random);
    EXPECT_EQ(board, bankGrid(3));
    EXPECT_EQ(random.log().find(' '), std::string::npos) << random.log();
}

// With the real generator: the count is exact, the top-left cell is never among them, and the
// digits underneath are untouched. Repeated so that index 0 is drawn many times over.
TEST(RevealHints, ClockRandomRevealsExactlyTheCountAskedFor) {
    ClockRandom random;
    const Board solution = bankGrid(11);
    for (const int count : {20, 29, 35, 45, 60, 74}) {
        for (int round = 0; round < 20; ++round) {
            Board board = solution;
            revealHints(board, count, random);
            ASSERT_EQ(givenCount(board), count);
            ASSERT_FALSE(isGiven(board[0]));
            ASSERT_EQ(digitsOf(board), digitsOf(solution));
            ASSERT_TRUE(std::all_of(board.begin(), board.end(), [](Byte cell) {
                return (cell & ~(GivenFlag | DigitMask)) == 0;
            }));
        }
    }
}

TEST(NewGame, ClearsNotesAndKeepsSelectionModeAndLevel) {
    BoardState state;
    state.board.fill(0xC5);
    state.notes.fill(3);
    state.currentCell = 41;
    state.inputMode = 1;
    state.hintCount = 20;

    // Grid 3, band 1 with offset 2 (rows 3 and 5 trade places), then twenty cells 1..20 with a
    // top-left draw and a repeat among them.
    std::vector<int> draws{3, 0, 2, 0, 0, 0, 0};
    for (int index = 1; index <= 20; ++index) {
        draws.push_back(index);
        if (index == 10)
            draws.insert(draws.end(), {0, 4});
    }
    ScriptedRandom random(draws);
    newGame(state, random);

    std::string expectedLog = "R 20 R 3 3 3 3 3 3 R";
    for (int draw = 0; draw < 22; ++draw)
        expectedLog += " 81";
    EXPECT_EQ(random.log(), expectedLog);
    EXPECT_EQ(random.left(), 0u);
    EXPECT_EQ(random.reseeds(), 3);

    const Board grid3 = bankGrid(3);
    for (int index = 0; index < CellCount; ++index) {
        const int row = rowOf(index);
        const int fromRow = row == 3 ? 5 : row == 5 ? 3 : row;
        const Byte digit = grid3[indexAt(fromRow, columnOf(index))];
        const Byte flag = index >= 1 && index <= 20 ? GivenFlag : 0;
        EXPECT_EQ(state.board[index], digit | flag) << "index " << index;
    }
    EXPECT_EQ(state.notes, Notes{});
    EXPECT_EQ(state.currentCell, 41);
    EXPECT_EQ(state.inputMode, 1);
    EXPECT_EQ(state.hintCount, 20);
}

TEST(NewGame, ClockRandomGivesAValidPuzzleAtEveryLevel) {
    ClockRandom random;
    for (const Byte hints : {PracticeHints, Level1Hints, Level2Hints, Level3Hints, Byte{20}}) {
        for (int round = 0; round < 10; ++round) {
            BoardState state;
            state.hintCount = hints;
            newGame(state, random);
            ASSERT_TRUE(isSolvedGrid(state.board));
            ASSERT_EQ(givenCount(state.board), hints);
            ASSERT_FALSE(isGiven(state.board[0]));
        }
    }
}

// Every solved grid that New can deal, by its digits: bank entry and shuffle offsets, the
// offsets as a base-3 number with band 0 as its lowest digit and stack 2 as its highest.
struct Dealt {
    int entry;
    int offsets;
};

std::unordered_map<std::string, Dealt> everyDealableGrid() {
    std::unordered_map<std::string, Dealt> grids;
    for (int entry = 0; entry < BankSize; ++entry)
        for (int code = 0; code < 729; ++code) {
            std::vector<int> draws{entry};
            for (int k = 0, rest = code; k < 6; ++k, rest /= 3)
                draws.push_back(rest % 3);
            ScriptedRandom random(draws);
            Board board{};
            loadBankGrid(board, random);
            shuffleGrid(board, random);
            grids.emplace(digitsOf(board), Dealt{entry, code});
        }
    return grids;
}

// New with the real generator, many times over: every bank entry, every order of every band and
// stack and every cell but the top-left one must turn up, and no game may repeat the one
// before it. This is what a generator stuck on one seed, or one whose draws never reach their
// top value, gets wrong.
//
// Chance of a false failure with a sound generator, each game independent, over Games = 1000:
//   a bank entry never dealt:             20 * (19/20)^1000              ~ 1e-21
//   an offset of a band or stack never:   18 * (2/3)^1000                ~ 1e-175
//   a cell never a given (45 of 80 are):  80 * (35/80)^1000              ~ 1e-357
//   a game equal to the one before it:    999 / (20 * 729 * C(80, 45))   ~ 1e-24
// together far below one in a billion.
TEST(NewGame, ClockRandomReachesEveryEntryOrderAndCell) {
    constexpr int Games = 1000;
    const auto dealable = everyDealableGrid();
    ASSERT_EQ(dealable.size(), 20u * 729u) << "two deals give the same grid; the test cannot tell";

    ClockRandom random;
    BoardState state;
    state.hintCount = Level1Hints;
    std::bitset<BankSize> entriesSeen;
    std::array<std::bitset<3>, 6> offsetsSeen{};
    std::bitset<CellCount> givensSeen;
    Board previous{};
    for (int game = 0; game < Games; ++game) {
        newGame(state, random);
        ASSERT_NE(state.board, previous) << "game " << game << " repeats the one before";
        previous = state.board;
        const auto dealt = dealable.find(digitsOf(state.board));
        ASSERT_NE(dealt, dealable.end()) << "not a dealable grid: " << digitsOf(state.board);
        entriesSeen.set(dealt->second.entry);
        for (int k = 0, rest = dealt->second.offsets; k < 6; ++k, rest /= 3)
            offsetsSeen[k].set(rest % 3);
        for (int index = 0; index < CellCount; ++index)
            if (isGiven(state.board[index]))
                givensSeen.set(index);
    }
    EXPECT_TRUE(entriesSeen.all()) << "bank entries seen: " << entriesSeen;
    for (int k = 0; k < 6; ++k)
        EXPECT_TRUE(offsetsSeen[k].all())
            << (k < 3 ? "band " : "stack ") << k % 3 << " offsets seen: " << offsetsSeen[k];
    EXPECT_FALSE(givensSeen.test(0));
    givensSeen.set(0);
    EXPECT_TRUE(givensSeen.all()) << "cells ever given: " << givensSeen;
}

} // namespace
} // namespace zelvano
