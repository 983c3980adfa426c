#include "check.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace zelvano {
namespace {

using test::asAnswers;
using test::asHidden;
using test::BankGrid0;
using test::boardFrom;

std::vector<int> marked(const CheckResult& result) {
    std::vector<int> cells;
    for (int index = 0; index < CellCount; ++index)
        if (result.repeated.test(index))
            cells.push_back(index);
    return cells;
}

struct RepeatCase {
    const char* name;
    Board board;
    std::vector<int> marked;
};

std::ostream& operator<<(std::ostream& out, const RepeatCase& c) { return out << c.name; }

Board with(Board board, std::initializer_list<std::pair<int, Byte>> cells) {
    for (const auto& [index, cell] : cells)
        board[index] = cell;
    return board;
}

class FindRepeats : public testing::TestWithParam<RepeatCase> {};

TEST_P(FindRepeats, MarksEveryMemberOfARepeatAndNothingElse) {
    const RepeatCase& c = GetParam();
    const CheckResult result = findRepeats(c.board);
    EXPECT_EQ(marked(result), c.marked);
    EXPECT_EQ(result.ok(), c.marked.empty());
}

// Each sparse board carries a few bystanders that share a row, column or box with the repeat
// but not its digit.
INSTANTIATE_TEST_SUITE_P(
    Boards, FindRepeats,
    testing::Values(
        RepeatCase{"EmptyBoard", Board{}, {}}, RepeatCase{"SolvedGrid", boardFrom(BankGrid0), {}},
        RepeatCase{"SolvedGridOfHiddenDigits", boardFrom(asHidden(BankGrid0)), {}},
        RepeatCase{"PairInARowAcrossBoxes",
                   boardFrom("..5.14.5."
                             "........."
                             "..3......"
                             "........."
                             ".......6."
                             "........."
                             "........."
                             "..9......"
                             "........."),
                   {2, 7}},
        RepeatCase{"PairInAColumn",
                   boardFrom("........."
                             "....9...."
                             "....1...."
                             "...2....."
                             "........."
                             "........."
                             "........."
                             "....9.3.."
                             "....8...."),
                   {13, 67}},
        RepeatCase{"PairInABoxOnDifferentRowsAndColumns",
                   boardFrom("........."
                             "........."
                             "........."
                             "...2.7..."
                             "....1...."
                             "...6.2..."
                             "........."
                             "........."
                             "........."),
                   {30, 50}},
        RepeatCase{"ThreeInARow",
                   boardFrom("........."
                             "........."
                             "........."
                             "........."
                             "........."
                             "........."
                             "........."
                             "........."
                             "4..1423.4"),
                   {72, 76, 80}},
        RepeatCase{"OneWrongCellInASolvedGrid",
                   // The top-left 7 turned into a 6: it clashes with the 6 beside it (row and
                   // box) and with the 6 at the foot of its column.
                   with(boardFrom(BankGrid0), {{0, GivenFlag | 6}}),
                   {0, 1, 72}},
        RepeatCase{"AnswerAgainstAHiddenDigit",
                   with(Board{}, {{0, 0x03}, {5, AnswerFlag | 3}, {4, 0x07}}),
                   {0, 5}},
        RepeatCase{"SpareBitsAreIgnored",
                   with(Board{}, {{9, 0x25}, {72, 0x85}, {18, 0xE6}, {27, 0x06}}),
                   {9, 18, 27, 72}},
        RepeatCase{"DigitsAboveNineTakePart",
                   with(Board{},
                        {{18, GivenFlag | 12}, {26, AnswerFlag | 12}, {8, 15}, {80, 15}, {40, 10}}),
                   {8, 18, 26, 80}},
        RepeatCase{"FlagsWithoutADigitNeverClash",
                   with(Board{}, {{0, GivenFlag},
                                  {1, AnswerFlag},
                                  {2, SpareLowBit},
                                  {3, SpareHighBit},
                                  {9, GivenFlag},
                                  {10, 0xF0}}),
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompleteCase {
    const char* name;
    Board board;
    bool complete;
};

TEST(IsComplete, CountsOnlyGivensAndAnswersAsFilled) {
    Board mixed = boardFrom(BankGrid0);
    for (int index = 0; index < CellCount; index += 2)
        mixed[index] = static_cast<Byte>(AnswerFlag | digitOf(mixed[index]));
    Board bothFlags = boardFrom(BankGrid0);
    for (Byte& cell : bothFlags)
        cell |= AnswerFlag;
    const CompleteCase cases[] = {
        {"EmptyBoard", Board{}, false},
        {"AllGivens", boardFrom(BankGrid0), true},
        {"AllAnswers", boardFrom(asAnswers(BankGrid0)), true},
        {"GivensAndAnswers", mixed, true},
        {"BothFlagsAtOnce", bothFlags, true},
        {"AllHiddenDigits", boardFrom(asHidden(BankGrid0)), false},
        {"OneHiddenDigitLeft", with(boardFrom(BankGrid0), {{80, 0x09}}), false},
        {"OneHiddenDigitFirst", with(boardFrom(BankGrid0), {{0, 0x07}}), false},
        {"HiddenDigitWithSpareBits", with(boardFrom(BankGrid0), {{40, 0xA7}}), false},
        {"OneEmptyCell", with(boardFrom(BankGrid0), {{40, 0}}), false},
        {"FlagWithoutADigit", with(boardFrom(BankGrid0), {{40, GivenFlag}, {41, AnswerFlag}}),
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isComplete(c.board), c.complete) << c.name;
}

// What a player sees from the two together: a full grid with a repeat is complete but not ok;
// a fresh puzzle is ok but not complete.
TEST(IsComplete, IndependentOfRepeats) {
    const Board clash = with(boardFrom(asAnswers(BankGrid0)), {{0, AnswerFlag | 6}});
    EXPECT_TRUE(isComplete(clash));
    EXPECT_FALSE(findRepeats(clash).ok());

    Board fresh = boardFrom(asHidden(BankGrid0));
    for (const int index : {3, 17, 40, 66, 80})
        fresh[index] |= GivenFlag;
    EXPECT_FALSE(isComplete(fresh));
    EXPECT_TRUE(findRepeats(fresh).ok());
}

} // namespace
} // namespace zelvano
