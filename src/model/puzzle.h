// Making a new puzzle: a solved grid from the bank, shuffled within its bands and stacks, with
// some of its cells revealed as givens. The other cells keep their solution digit, hidden.
#pragma once

#include "board.h"
#include "random.h"

namespace zelvano {

// Fills the board with one bank grid, every cell a hidden digit. One draw.
void loadBankGrid(Board& board, RandomSource& random);

// Swaps the first row of each band with itself or one of the two below it, then the first
// column of each stack likewise. Exactly six draws; the grid stays a valid solution.
void shuffleGrid(Board& board, RandomSource& random);

// Marks `count` distinct cells as givens, never the top-left one. Draws until it has them.
void revealHints(Board& board, int count, RandomSource& random);

// A whole new game: clears Board and Notes, then the three steps above with the state's
// hint count. The selection and the mode stay as they were.
void newGame(BoardState& state, RandomSource& random);

} // namespace zelvano
