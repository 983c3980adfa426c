// The state of the one game in progress, and the numbering of its cells.
//
// Everything here is plain data: the program keeps exactly one BoardState, and the game's
// operations (puzzle.h, play.h, check.h, gamefile.h) work on its fields directly.
#pragma once

#include <array>
#include <cstdint>

namespace zelvano {

using Byte = std::uint8_t;

inline constexpr int CellCount = 81;
inline constexpr int GridSide = 9;
inline constexpr int NoteSlots = 4;
inline constexpr int NoteCount = CellCount * NoteSlots;

// The cell byte: a digit in the low nibble plus flags. Bits 0x20 and 0x80 are never set by the
// program itself; they only arrive from a game file and are kept as the rules below say.
inline constexpr Byte DigitMask = 0x0F;
inline constexpr Byte GivenFlag = 0x10;
inline constexpr Byte AnswerFlag = 0x40;
inline constexpr Byte SpareLowBit = 0x20;
inline constexpr Byte SpareHighBit = 0x80;
// A cell counts as filled when it is a given or an answer.
inline constexpr Byte FilledMask = GivenFlag | AnswerFlag;
// A loaded cell shows its digit when any of these bits is set.
inline constexpr Byte ShownOnLoadMask = GivenFlag | AnswerFlag | SpareHighBit;

using Board = std::array<Byte, CellCount>;
using Notes = std::array<Byte, NoteCount>;
using CellNotes = std::array<Byte, NoteSlots>;

enum class Mode : Byte { Play = 0, Input = 1 };

struct BoardState {
    Board board{};        // row-major cell bytes
    Notes notes{};        // four note slots per cell, cell by cell
    Byte currentCell = 0; // tag of the cell the last mouse release selected; 0 = none
    Byte inputMode = 0;   // 0 = play mode, 1 = input mode
    Byte hintCount = 0;   // givens revealed by the next new puzzle

    bool inInputMode() const { return inputMode != 0; }
};

// Cells are known by index (0..80, row-major) inside the model and by tag (index + 1) on screen.
constexpr int tagToIndex(int tag) { return tag - 1; }
constexpr int indexToTag(int index) { return index + 1; }
constexpr int rowOf(int index) { return index / GridSide; }
constexpr int columnOf(int index) { return index % GridSide; }
constexpr int indexAt(int row, int column) { return GridSide * row + column; }

// Bands are three rows, stacks three columns, boxes are numbered row-major from the top left.
constexpr int boxOf(int index) { return 3 * (rowOf(index) / 3) + columnOf(index) / 3; }
constexpr int boxTopRow(int box) { return 3 * (box / 3); }
constexpr int boxLeftColumn(int box) { return (3 * box) % GridSide; }

constexpr int firstNoteOf(int index) { return NoteSlots * index; }

constexpr int digitOf(Byte cell) { return cell & DigitMask; }
constexpr bool isGiven(Byte cell) { return (cell & GivenFlag) != 0; }
constexpr bool isAnswer(Byte cell) { return (cell & AnswerFlag) != 0; }
constexpr bool isFilled(Byte cell) { return (cell & FilledMask) != 0; }
constexpr bool showsDigitOnLoad(Byte cell) { return (cell & ShownOnLoadMask) != 0; }

CellNotes notesOf(const BoardState& state, int index);
void setNotesOf(BoardState& state, int index, const CellNotes& slots);

// Empties Board and Notes; the selection, the mode and the hint count stay.
void clearGame(BoardState& state);

} // namespace zelvano
