#include "play.h"

#include <algorithm>
#include <array>

namespace zelvano {

namespace {

// An answer keeps only bit 0x20 of what the cell held; bit 0x80 and any old flag go.
constexpr Byte KeptByAnswer = SpareLowBit;

Byte answeredByte(Byte old, int digit) {
    return static_cast<Byte>((old & KeptByAnswer) | (digit == 0 ? 0 : AnswerFlag | digit));
}

Byte givenByte(int digit) { return static_cast<Byte>(digit == 0 ? 0 : GivenFlag | digit); }

} // namespace

bool hasSelectedCell(const BoardState& state) {
    return state.currentCell >= 1 && state.currentCell <= CellCount;
}

EntryResult enterDigit(BoardState& state, int digit) {
    if (!hasSelectedCell(state))
        return EntryResult::Refused;
    const int index = tagToIndex(state.currentCell);
    Byte& cell = state.board[index];
    if (state.inInputMode()) {
        cell = givenByte(digit);
        return EntryResult::GivenStored;
    }
    if (isGiven(cell))
        return EntryResult::Refused;
    setNotesOf(state, index, CellNotes{});
    cell = answeredByte(cell, digit);
    state.currentCell = 0;
    return EntryResult::AnswerStored;
}

NoteResult toggleNote(BoardState& state, int digit) {
    if (!hasSelectedCell(state))
        return NoteResult::NoCell;
    const int index = tagToIndex(state.currentCell);
    CellNotes slots = notesOf(state, index);
    NoteResult result;
    if (digit == 0) {
        slots.fill(0);
        result = NoteResult::Cleared;
    } else if (auto held = std::find(slots.begin(), slots.end(), digit); held != slots.end()) {
        *held = 0;
        result = NoteResult::Removed;
    } else if (auto free = std::find(slots.begin(), slots.end(), 0); free != slots.end()) {
        *free = static_cast<Byte>(digit);
        result = NoteResult::Added;
    } else {
        state.currentCell = 0;
        return NoteResult::Full;
    }
    setNotesOf(state, index, slots);
    return result;
}

std::string noteText(const CellNotes& slots) {
    // Sorted as text, so that a value above 9 from a hand-made file sorts as "12" < "3".
    std::array<std::string, NoteSlots> texts;
    std::transform(slots.begin(), slots.end(), texts.begin(),
                   [](Byte note) { return std::to_string(note); });
    std::sort(texts.begin(), texts.end());
    std::string text;
    for (const auto& note : texts)
        if (note != "0")
            text += note + ' ';
    return text;
}

} // namespace zelvano
