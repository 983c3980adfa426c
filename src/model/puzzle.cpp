#include "puzzle.h"

#include "global.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace zelvano {

namespace {

Byte bankDigit(int grid, int index) {
    const Byte packed = SolutionBank[grid * GridBytes + index / 2];
    return index % 2 == 0 ? packed >> 4 : packed & DigitMask;
}

void swapRows(Board& board, int a, int b) {
    for (int column = 0; column < GridSide; ++column)
        std::swap(board[indexAt(a, column)], board[indexAt(b, column)]);
}

void swapColumns(Board& board, int a, int b) {
    for (int row = 0; row < GridSide; ++row)
        std::swap(board[indexAt(row, a)], board[indexAt(row, b)]);
}

} // namespace

void loadBankGrid(Board& board, RandomSource& random) {
    random.reseed();
    const int grid = random.below(BankSize);
    for (int index = 0; index < CellCount; ++index)
        board[index] = bankDigit(grid, index);
}

void shuffleGrid(Board& board, RandomSource& random) {
    random.reseed();
    // Only the first line of a group trades places, so a band ends as ABC, BAC or CBA.
    for (int band = 0; band < 3; ++band)
        if (const int offset = random.below(3); offset != 0)
            swapRows(board, 3 * band, 3 * band + offset);
    for (int stack = 0; stack < 3; ++stack)
        if (const int offset = random.below(3); offset != 0)
            swapColumns(board, 3 * stack, 3 * stack + offset);
}

void revealHints(Board& board, int count, RandomSource& random) {
    random.reseed();
    // Only 80 cells are candidates; asking for more would never finish.
    count = std::clamp(count, 0, CellCount - 1);
    std::vector<int> chosen;
    chosen.reserve(count);
    while (static_cast<int>(chosen.size()) < count) {
        const int index = random.below(CellCount);
        // The top-left cell is never a candidate.
        if (index == 0 || std::find(chosen.begin(), chosen.end(), index) != chosen.end())
            continue;
        chosen.push_back(index);
    }
    for (const int index : chosen)
        board[index] |= GivenFlag;
}

void newGame(BoardState& state, RandomSource& random) {
    clearGame(state);
    loadBankGrid(state.board, random);
    shuffleGrid(state.board, random);
    revealHints(state.board, state.hintCount, random);
}

} // namespace zelvano
