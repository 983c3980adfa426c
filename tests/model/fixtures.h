// What the model tests share beyond the common grid notation and scripted chance: a check of a
// solved grid that does not lean on check.h.
#pragma once

#include "board.h"
#include "grids.h"
#include "scriptedrandom.h"

namespace zelvano::test {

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

} // namespace zelvano::test
