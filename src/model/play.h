// What the player does to a cell: answers and givens from the answer popup, and pencil notes.
// Both act on the selected cell (BoardState::currentCell, a tag from 1 to 81).
#pragma once

#include "board.h"

#include <string>

namespace zelvano {

enum class EntryResult {
    Refused,      // play mode on a given, or no cell selected: nothing changed
    AnswerStored, // play mode: the digit (or nothing) is an answer, the cell's notes are gone
    GivenStored,  // input mode: the cell byte was replaced by a given (or emptied)
};

// A cell is selected when currentCell holds a tag from 1 to 81.
bool hasSelectedCell(const BoardState& state);

// `digit` 0 empties the cell, 1 to 9 enters that digit.
EntryResult enterDigit(BoardState& state, int digit);

enum class NoteResult {
    Cleared, // "Clear": all four slots emptied
    Removed, // the digit was in a slot and is gone
    Added,   // the digit went into the lowest empty slot
    Full,    // no room: nothing changed, and the selection is dropped
    NoCell,  // no cell selected: nothing changed
};

// `digit` 0 clears the cell's notes, 1 to 9 toggles that note.
NoteResult toggleNote(BoardState& state, int digit);

// The text of a note label: the non-zero slots sorted as text, each followed by a blank.
std::string noteText(const CellNotes& slots);

} // namespace zelvano
