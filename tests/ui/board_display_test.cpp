// What the cells show: new puzzles, red marks of a check, and Redraw.
#include "windowfixture.h"

#include "check.h"
#include "scriptedrandom.h"

using namespace zelvano;
using design::AnswerGray;
using design::GivenBlack;
using design::RepeatRed;

namespace {

// Bank grid 0 as givens, with some cells changed.
std::string solvedWith(std::initializer_list<std::pair<int, char>> changes) {
    std::string cells(BankGrid0);
    for (const auto& [index, c] : changes)
        cells[index] = c;
    return cells;
}

} // namespace

TEST_F(WindowTest, NewRevealsTheDrawnCellsOfTheDrawnGrid) {
    // Bank grid 0, every band and stack left as it is, then cells 0 (skipped), 80, 1 and 80
    // again (skipped) ... up to the 29 givens of Level 3.
    std::vector<int> draws = {0, 0, 0, 0, 0, 0, 0, 0, 80, 1, 80};
    for (int index = 2; index <= 28; ++index)
        draws.push_back(index);
    auto scripted = std::make_unique<test::ScriptedRandom>(draws);
    const test::ScriptedRandom& random = *scripted;
    form.setRandomSource(std::move(scripted));
    trigger("Level31");
    trigger("New1");
    ASSERT_TRUE(desktop->errors.isEmpty()) << desktop->errors.join('\n').toStdString();
    EXPECT_EQ(random.left(), 0u);
    for (int index = 0; index < CellCount; ++index) {
        const bool given = index == 80 || (index >= 1 && index <= 28);
        EXPECT_EQ(panel(indexToTag(index))->text(), given ? QString(QChar(BankGrid0[index])) : "")
            << "cell " << index;
        EXPECT_EQ(digitOf(form.state().board[index]), BankGrid0[index] - '0');
    }
}

TEST_F(WindowTest, NewShowsTheLevelsGivensInBlackAndNeverTheTopLeftCell) {
    const struct {
        const char* level;
        int givens;
    } levels[] = {{"est11", 74}, {"est21", 45}, {"Level21", 35}, {"Level31", 29}};
    for (const auto& level : levels) {
        SCOPED_TRACE(level.level);
        trigger(level.level);
        trigger("New1");
        EXPECT_EQ(shownDigits(), level.givens);
        EXPECT_TRUE(panel(1)->text().isEmpty());
        for (int tag = 1; tag <= CellCount; ++tag) {
            const Byte cell = form.state().board[tagToIndex(tag)];
            EXPECT_EQ(panel(tag)->digitColor(), GivenBlack);
            EXPECT_EQ(panel(tag)->text(), isGiven(cell) ? QString::number(digitOf(cell)) : "");
        }
        EXPECT_TRUE(findRepeats(form.state().board).ok());
    }
}

// Which cells repeat is the model's rule, tested there; these show that each marked cell, hidden
// digits included, turns red on the board and nothing else does.
TEST_F(WindowTest, CheckTurnsTheRepeatsTheModelFindsRed) {
    const struct {
        const char* what;
        std::string cells;
        std::vector<int> red;
    } cases[] = {
        {"answer against a hidden digit", "e...E...." + std::string(72, '.'), {1, 5}},
        // An 8 in the top-left corner now meets the 8s of row 0, column 0 and box 0.
        {"repeat on a full board", solvedWith({{0, '8'}}), {1, 7, 21, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadGame(boardFrom(c.cells));
        trigger("Check1");
        EXPECT_EQ(tagsColoured(RepeatRed), c.red);
        EXPECT_TRUE(desktop->messages.isEmpty());
    }
}

TEST_F(WindowTest, ASolvedBoardEarnsPraiseAndKeepsItsColours) {
    std::string cells(BankGrid0);
    for (int index = 0; index < CellCount; index += 2)
        cells[index] = static_cast<char>('A' + (cells[index] - '1')); // half of it answered
    loadGame(boardFrom(cells));
    trigger("Check1");
    EXPECT_EQ(desktop->messages, QStringList{"Good Job!"});
    EXPECT_EQ(tagsColoured(RepeatRed).size(), 0u);
    EXPECT_EQ(tagsColoured(AnswerGray).size(), 41u);
    trigger("Check1");
    EXPECT_EQ(desktop->messages.size(), 2);
}

TEST_F(WindowTest, NothingHappensOnAnEmptyOrUnfinishedBoard) {
    trigger("Check1");
    EXPECT_TRUE(tagsColoured(RepeatRed).empty());
    trigger("New1");
    trigger("Check1");
    EXPECT_TRUE(tagsColoured(RepeatRed).empty());
    EXPECT_TRUE(desktop->messages.isEmpty());
}

TEST_F(WindowTest, RedrawTakesRedOffGivensAndAnswersOnly) {
    // A given 5 and an answer 5 in row 0, a hidden 3 against an answer 3 in column 8.
    loadGame(boardFrom("5...E...c"
                       "........C" +
                       std::string(63, '.')));
    trigger("Check1");
    EXPECT_EQ(tagsColoured(RepeatRed), (std::vector<int>{1, 5, 9, 18}));
    trigger("Redraw1");
    EXPECT_EQ(panel(1)->digitColor(), GivenBlack);
    EXPECT_EQ(panel(5)->digitColor(), AnswerGray);
    EXPECT_EQ(panel(18)->digitColor(), AnswerGray);
    EXPECT_EQ(panel(9)->digitColor(), RepeatRed); // hidden, so nobody sees it
    EXPECT_TRUE(panel(9)->text().isEmpty());
    trigger("New1");
    EXPECT_TRUE(tagsColoured(RepeatRed).empty());
}

// A screen reader reviewing the board reads each cell's name: what the cell shows, in words.
TEST_F(WindowTest, CellsAreNamedForWhatTheyShowAndDescribedByTheirPlace) {
    loadGame(boardFrom("7B....c" + std::string(74, '.')));
    EXPECT_EQ(panel(1)->accessibleName(), QStringLiteral("7"));
    EXPECT_EQ(panel(2)->accessibleName(), QStringLiteral("answer 2"));
    EXPECT_EQ(panel(3)->accessibleName(), QStringLiteral("empty"));
    EXPECT_EQ(panel(7)->accessibleName(), QStringLiteral("empty"))
        << "a hidden digit shows nothing";
    EXPECT_EQ(panel(1)->accessibleDescription(), QStringLiteral("Row 1, column 1"));
    EXPECT_EQ(panel(81)->accessibleDescription(), QStringLiteral("Row 9, column 9"));
    note(3, "N52");
    note(3, "N32");
    EXPECT_EQ(panel(3)->accessibleName(), QStringLiteral("notes 3 5"));
    answer(3, "N91");
    EXPECT_EQ(panel(3)->accessibleName(), QStringLiteral("answer 9"));
    note(1, "N42");
    EXPECT_EQ(panel(1)->accessibleName(), QStringLiteral("7, notes 4"));
}

// What the red of a check shows is said too, and goes with the red.
TEST_F(WindowTest, CellsThatACheckTurnsRedSaySoUntilRedraw) {
    // A given 5 and an answer 5 in row 1, a hidden 3 against an answer 3 in column 9.
    loadGame(boardFrom("5...E...c"
                       "........C" +
                       std::string(63, '.')));
    trigger("Check1");
    EXPECT_EQ(panel(1)->accessibleName(), QStringLiteral("5, repeated"));
    EXPECT_EQ(panel(5)->accessibleName(), QStringLiteral("answer 5, repeated"));
    EXPECT_EQ(panel(18)->accessibleName(), QStringLiteral("answer 3, repeated"));
    EXPECT_EQ(panel(9)->accessibleName(), QStringLiteral("empty")) << "its red shows nothing";
    trigger("Redraw1");
    EXPECT_EQ(panel(1)->accessibleName(), QStringLiteral("5"));
    EXPECT_EQ(panel(5)->accessibleName(), QStringLiteral("answer 5"));
}
