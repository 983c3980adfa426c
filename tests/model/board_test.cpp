#include "board.h"

#include <gtest/gtest.h>

namespace zelvano {
namespace {

struct CellCase {
    int tag, index, row, column, box;
};

class CellNumbering : public testing::TestWithParam<CellCase> {};

TEST_P(CellNumbering, TagIndexRowColumnAndBoxAgree) {
    const CellCase c = GetParam();
    EXPECT_EQ(tagToIndex(c.tag), c.index);
    EXPECT_EQ(indexToTag(c.index), c.tag);
    EXPECT_EQ(rowOf(c.index), c.row);
    EXPECT_EQ(columnOf(c.index), c.column);
    EXPECT_EQ(indexAt(c.row, c.column), c.index);
    EXPECT_EQ(boxOf(c.index), c.box);
    EXPECT_EQ(firstNoteOf(c.index), 4 * c.index);
}

INSTANTIATE_TEST_SUITE_P(Corners, CellNumbering,
                         testing::Values(CellCase{1, 0, 0, 0, 0}, CellCase{9, 8, 0, 8, 2},
                                         CellCase{10, 9, 1, 0, 0}, CellCase{41, 40, 4, 4, 4},
                                         CellCase{81, 80, 8, 8, 8}, CellCase{31, 30, 3, 3, 4},
                                         CellCase{61, 60, 6, 6, 8}, CellCase{55, 54, 6, 0, 6}));

TEST(BoxNumbering, TopLeftCellOfEveryBox) {
    constexpr int top[] = {0, 0, 0, 3, 3, 3, 6, 6, 6};
    constexpr int left[] = {0, 3, 6, 0, 3, 6, 0, 3, 6};
    for (int box = 0; box < 9; ++box) {
        EXPECT_EQ(boxTopRow(box), top[box]) << "box " << box;
        EXPECT_EQ(boxLeftColumn(box), left[box]) << "box " << box;
        EXPECT_EQ(boxOf(indexAt(top[box], left[box])), box);
        // The opposite corner belongs to the same box.
        EXPECT_EQ(boxOf(indexAt(top[box] + 2, left[box] + 2)), box);
    }
}

TEST(CellNotes, LastCellOwnsTheLastFourSlots) {
    BoardState state;
    setNotesOf(state, tagToIndex(81), CellNotes{1, 2, 3, 4});
    EXPECT_EQ(state.notes[320], 1);
    EXPECT_EQ(state.notes[321], 2);
    EXPECT_EQ(state.notes[322], 3);
    EXPECT_EQ(state.notes[323], 4);
    EXPECT_EQ(state.notes[319], 0);
    EXPECT_EQ(notesOf(state, 80), (CellNotes{1, 2, 3, 4}));
    EXPECT_EQ(notesOf(state, 79), (CellNotes{}));
}

TEST(ClearGame, EmptiesBoardAndNotesButKeepsSelectionModeAndLevel) {
    BoardState state;
    state.board.fill(0x53);
    state.notes.fill(7);
    state.currentCell = 81;
    state.inputMode = 1;
    state.hintCount = 29;
    clearGame(state);
    EXPECT_EQ(state.board, Board{});
    EXPECT_EQ(state.notes, Notes{});
    EXPECT_EQ(state.currentCell, 81);
    EXPECT_EQ(state.inputMode, 1);
    EXPECT_EQ(state.hintCount, 29);
}

} // namespace
} // namespace zelvano
