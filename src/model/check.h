// Checking the board: which cells repeat a digit of their row, column or box, and whether the
// puzzle is finished. Every cell's low nibble takes part, hidden solution digits included.
#pragma once

#include "board.h"

#include <bitset>

namespace zelvano {

struct CheckResult {
    std::bitset<CellCount> repeated; // by cell index: the cells to mark
    bool ok() const { return repeated.none(); }
};

CheckResult findRepeats(const Board& board);

// Every cell is a given or an answer. Hidden digits do not count.
bool isComplete(const Board& board);

} // namespace zelvano
