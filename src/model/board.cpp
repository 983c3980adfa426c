#include "board.h"

#include <algorithm>

namespace zelvano {

CellNotes notesOf(const BoardState& state, int index) {
    CellNotes slots{};
    std::copy_n(state.notes.begin() + firstNoteOf(index), NoteSlots, slots.begin());
    return slots;
}

void setNotesOf(BoardState& state, int index, const CellNotes& slots) {
    std::copy(slots.begin(), slots.end(), state.notes.begin() + firstNoteOf(index));
}

void clearGame(BoardState& state) {
    state.board.fill(0);
    state.notes.fill(0);
}

} // namespace zelvano
