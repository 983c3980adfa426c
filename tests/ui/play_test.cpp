// Choosing cells with the mouse, answers, input mode and pencil notes.
#include "windowfixture.h"

#include "check.h"

#include <QMenu>

using namespace zelvano;

namespace {

// Drives the main window through mouse releases and menu items, then compares the game state with
// what the panels and note labels show. Board and note arrays count from 0 while the widgets carry
// tags from 1, so tag 20 is board[19]; slotsOf does that conversion for the four note slots of a
// cell. A popup item's name holds its digit first and then 1 for an answer or 2 for a note, so N52
// is note 5. Steps within a test build on one another, because the window keeps its state between
// them.
CellNotes slotsOf(const TForm1& form, int tag) { return notesOf(form.state(), tagToIndex(tag)); }

} // namespace

TEST_F(WindowTest, EveryButtonSelectsTheCellButOnlyTheRightOnesOpenAPopup) {
    const struct {
        Qt::MouseButton button;
        bool inputMode;
        const char* opens; // nullptr: no popup
    } cases[] = {
        {Qt::LeftButton, false, "popAnswer"}, {Qt::RightButton, false, "popNote"},
        {Qt::MiddleButton, false, nullptr},   {Qt::LeftButton, true, "popAnswer"},
        {Qt::RightButton, true, nullptr},     {Qt::MiddleButton, true, nullptr},
    };
    // Raised before each release, so the rows use cells 11 to 16 and a selection left by the
    // previous row cannot pass for a new one.
    int tag = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + (c.inputMode ? " input" : " play"));
        // Input1 is a toggle, so it is triggered only when the mode differs: once here, at the
        // fourth row.
        if (form.state().inInputMode() != c.inputMode)
            trigger("Input1");
        release(++tag, c.button, 17);
        EXPECT_EQ(form.state().currentCell, tag);
        for (const char* name : {"popAnswer", "popNote"}) {
            QMenu* menu = popup(name);
            // The null check has to come first, since a std::string cannot be built from nullptr.
            const bool expected = c.opens && std::string(c.opens) == name;
            EXPECT_EQ(menu->isVisible(), expected) << name;
            if (expected) { // just right of the cell, at the pointer's height
                EXPECT_EQ(menu->pos(), panel(tag)->mapToGlobal(QPoint(60, 17)));
            }
            // A popup left open would still be visible in the next row, which may expect none.
            menu->hide();
        }
    }
}

TEST_F(WindowTest, AReleaseOverTheNotesCountsForTheirCell) {
    QTest::mouseClick(noteLabel(41), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(form.state().currentCell, 41);
    EXPECT_TRUE(popup("popAnswer")->isVisible());
    popup("popAnswer")->hide();
}

TEST_F(WindowTest, AGivenRefusesAnswersAndKeepsItsNotes) {
    loadGame(boardFrom("5" + std::string(80, '.')));
    note(1, "N32");
    // Another digit, the empty item and a second digit are all refused alike.
    for (const char* choice : {"N51", "empty1", "N91"}) {
        answer(1, choice);
        EXPECT_EQ(form.state().board[0], GivenFlag | 5);
        EXPECT_EQ(panel(1)->text(), "5");
        EXPECT_EQ(noteLabel(1)->text(), "3 ");
        EXPECT_EQ(form.state().currentCell, 1); // a refusal keeps the selection
    }
}

TEST_F(WindowTest, AnAnswerOrEmptyWipesTheCellsNotes) {
    note(20, "N52");
    note(20, "N12");
    answer(20, "empty1");
    EXPECT_EQ(noteLabel(20)->text(), "");
    EXPECT_EQ(slotsOf(form, 20), CellNotes{});
    EXPECT_EQ(panel(20)->text(), "");

    note(20, "N42");
    answer(20, "N71");
    EXPECT_EQ(noteLabel(20)->text(), "");
    EXPECT_EQ(form.state().board[19], AnswerFlag | 7);
    EXPECT_EQ(panel(20)->text(), "7");
    EXPECT_EQ(panel(20)->digitColor(), design::AnswerGray);
    // An accepted answer ends the selection in play, unlike a refused one.
    EXPECT_EQ(form.state().currentCell, 0);
}

TEST_F(WindowTest, ARedAnswerAnsweredAnewTurnsGray) {
    // Cells 1 and 2 share a row, so two 4s there are a repeat and Check1 marks both.
    answer(1, "N41");
    answer(2, "N41");
    trigger("Check1");
    EXPECT_EQ(tagsColoured(design::RepeatRed), (std::vector<int>{1, 2}));
    answer(2, "N61");
    EXPECT_EQ(panel(2)->digitColor(), design::AnswerGray);
    // With 4 and 6 the repeat is gone, but a second check does not take the red off cell 1.
    trigger("Check1");
    EXPECT_EQ(panel(1)->digitColor(), design::RepeatRed); // a mark stays until Redraw
    trigger("Redraw1");
    EXPECT_EQ(panel(1)->digitColor(), design::AnswerGray);
}

TEST_F(WindowTest, InputModeTypesGivensOverAnythingAndLeavesNotesAlone) {
    trigger("Input1");
    EXPECT_EQ(form.windowTitle(), "Su Doku - INPUT MODE");
    EXPECT_TRUE(item("Input1")->isChecked());
    answer(5, "N31");
    EXPECT_EQ(form.state().board[4], GivenFlag | 3);
    EXPECT_EQ(panel(5)->text(), "3");
    EXPECT_EQ(panel(5)->digitColor(), design::GivenBlack);
    // Typing a given keeps the cell selected, where an answer in play would clear the selection.
    EXPECT_EQ(form.state().currentCell, 5);
    answer(5, "N81"); // a given is overwritten
    EXPECT_EQ(form.state().board[4], GivenFlag | 8);
    answer(5, "empty1");
    // Emptying in input mode removes the flag along with the digit, so the whole entry is 0.
    EXPECT_EQ(form.state().board[4], 0);
    EXPECT_EQ(panel(5)->text(), "");
    answer(6, "N21");

    trigger("Input1");
    EXPECT_EQ(form.windowTitle(), "Su Doku");
    EXPECT_FALSE(item("Input1")->isChecked());
    // Leaving input mode keeps the board; only entering it empties the cells.
    EXPECT_EQ(form.state().board[5], GivenFlag | 2);
    answer(6, "N91"); // what was typed in is now protected
    EXPECT_EQ(panel(6)->text(), "2");
    trigger("Redraw1");
    EXPECT_EQ(panel(6)->digitColor(), design::GivenBlack);
}

TEST_F(WindowTest, EnteringInputModeEmptiesTheBoardAndLoadOrNewKeepIt) {
    Notes notes{};
    notes[4] = 6; // cell tag 2, slot 0
    const Board answered = boardFrom(".C" + std::string(79, '.'));
    loadGame(answered, notes);
    trigger("Input1");
    EXPECT_EQ(shownDigits(), 0);
    EXPECT_EQ(noteLabel(2)->text(), "");
    EXPECT_EQ(form.state().board, Board{});
    EXPECT_EQ(form.state().notes, Notes{});

    // Loaded a second time because entering input mode has just wiped the first copy.
    loadGame(answered, notes);
    EXPECT_EQ(form.windowTitle(), "Su Doku - INPUT MODE");
    answer(2, "N41"); // an answer is overwritten by a given, its notes stay
    EXPECT_EQ(form.state().board[1], GivenFlag | 4);
    EXPECT_EQ(noteLabel(2)->text(), "6 ");
    trigger("New1");
    EXPECT_EQ(form.windowTitle(), "Su Doku - INPUT MODE");
    EXPECT_EQ(form.state().inputMode, 1);
    answer(1, "N11");
    EXPECT_EQ(form.state().board[0], GivenFlag | 1);
}

TEST_F(WindowTest, NotesToggleIntoTheLowestFreeSlotAndShowSorted) {
    const struct {
        const char* item;
        CellNotes notes;
        const char* text;
    } steps[] = {
        {"N52", {5, 0, 0, 0}, "5 "},       {"N32", {5, 3, 0, 0}, "3 5 "},
        {"N82", {5, 3, 8, 0}, "3 5 8 "},   {"N32", {5, 0, 8, 0}, "5 8 "},
        {"N12", {5, 1, 8, 0}, "1 5 8 "},   {"N22", {5, 1, 8, 2}, "1 2 5 8 "},
        {"N92", {5, 1, 8, 2}, "1 2 5 8 "}, {"N12", {5, 0, 8, 2}, "2 5 8 "},
        {"clearall1", {0, 0, 0, 0}, ""},
    };
    // All steps act on cell 33 in order. The second N32 zeroes slot 1 and leaves a hole, so N12
    // fills slot 1 and N22 then takes slot 3. N92 finds four notes and changes nothing. The label
    // sorts the digits and skips zeros, whatever their slots.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.item);
        note(33, step.item);
        EXPECT_EQ(slotsOf(form, 33), step.notes);
        EXPECT_EQ(noteLabel(33)->text(), step.text);
    }
}

TEST_F(WindowTest, AFullCellDropsTheNoteAndTheSelection) {
    for (const char* digit : {"N12", "N22", "N32", "N42"})
        note(7, digit);
    release(7, Qt::RightButton);
    trigger("N52");
    EXPECT_EQ(form.state().currentCell, 0);
    EXPECT_EQ(slotsOf(form, 7), (CellNotes{1, 2, 3, 4}));
    EXPECT_EQ(noteLabel(7)->text(), "1 2 3 4 ");
    popup("popNote")->hide();
}

TEST_F(WindowTest, NotesFromAFileAreEditedSlotBySlot) {
    // Slot s of tag t is notes[(t - 1) * 4 + s], so tag 3 starts at 8 and tag 4 at 12.
    Notes notes{};
    notes[8] = 0, notes[9] = 0, notes[10] = 7, notes[11] = 0;   // tag 3: 0 0 7 0
    notes[12] = 4, notes[13] = 9, notes[14] = 4, notes[15] = 0; // tag 4: a repeated 4
    loadGame(Board{}, notes);
    EXPECT_EQ(noteLabel(4)->text(), "4 4 9 ");
    note(3, "N42");
    EXPECT_EQ(slotsOf(form, 3), (CellNotes{4, 0, 7, 0}));
    // 7 is already in slot 2, so choosing it again removes it and leaves the 4 in slot 0 where it
    // was.
    note(3, "N72");
    EXPECT_EQ(slotsOf(form, 3), (CellNotes{4, 0, 0, 0}));
    note(4, "N42"); // only the lower of the two goes
    EXPECT_EQ(slotsOf(form, 4), (CellNotes{0, 9, 4, 0}));
    EXPECT_EQ(noteLabel(4)->text(), "4 9 ");
}

TEST_F(WindowTest, AGivenTakesNotesLikeAnyCell) {
    loadGame(boardFrom("...6" + std::string(77, '.')));
    note(4, "N12");
    note(4, "N22");
    // The second N12 takes the 1 away again, leaving only the 2.
    note(4, "N12");
    EXPECT_EQ(noteLabel(4)->text(), "2 ");
    EXPECT_EQ(panel(4)->text(), "6");
}

// A whole game through the real widgets: every hidden cell answered with its solution digit.
TEST_F(WindowTest, APuzzleSolvedThroughThePopupEarnsPraise) {
    trigger("New1");
    // A copy taken before any answer, as the answers below change the state's board. Hidden cells
    // already hold their solution digit here, without counting as given.
    const Board solution = form.state().board;
    int answered = 0;
    for (int index = 0; index < CellCount; ++index) {
        if (isGiven(solution[index]))
            continue;
        // Digit 7 gives "N71", the answer item for 7.
        const std::string name =
            std::string("N").append(std::to_string(digitOf(solution[index]))).append("1");
        answer(indexToTag(index), name.c_str());
        ++answered;
    }
    // A new game shows 45 givens, which leaves 81 - 45 = 36 cells to answer.
    EXPECT_EQ(answered, CellCount - 45);
    EXPECT_EQ(shownDigits(), CellCount);
    trigger("Check1");
    EXPECT_EQ(desktop->messages, QStringList{"Good Job!"});
    EXPECT_TRUE(tagsColoured(design::RepeatRed).empty());
}
