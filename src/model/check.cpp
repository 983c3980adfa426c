#include "check.h"

#include <algorithm>
#include <array>

namespace zelvano {

namespace {

using Unit = std::array<int, GridSide>; // the cell indices of one row, column or box

Unit rowCells(int row) {
    Unit cells{};
    for (int column = 0; column < GridSide; ++column)
        cells[column] = indexAt(row, column);
    return cells;
}

Unit columnCells(int column) {
    Unit cells{};
    for (int row = 0; row < GridSide; ++row)
        cells[row] = indexAt(row, column);
    return cells;
}

Unit boxCells(int box) {
    Unit cells{};
    for (int k = 0; k < GridSide; ++k)
        cells[k] = indexAt(boxTopRow(box) + k / 3, boxLeftColumn(box) + k % 3);
    return cells;
}

// Marks every member of a repeated non-zero digit, not only the later ones.
void markRepeats(const Board& board, const Unit& unit, CheckResult& result) {
    for (const int a : unit) {
        const int digit = digitOf(board[a]);
        if (digit == 0)
            continue;
        const bool repeats = std::any_of(
            unit.begin(), unit.end(), [&](int b) { return b != a && digitOf(board[b]) == digit; });
        if (repeats)
            result.repeated.set(a);
    }
}

} // namespace

CheckResult findRepeats(const Board& board) {
    CheckResult result;
    for (int k = 0; k < GridSide; ++k) {
        markRepeats(board, rowCells(k), result);
        markRepeats(board, columnCells(k), result);
        markRepeats(board, boxCells(k), result);
    }
    return result;
}

bool isComplete(const Board& board) { return std::all_of(board.begin(), board.end(), isFilled); }

} // namespace zelvano
