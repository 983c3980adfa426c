#include "board.h"

#include <gtest/gtest.h>

using namespace zelvano;

TEST(Board, TagsMapToRowsColumnsAndBoxes) {
    EXPECT_EQ(tagToIndex(41), 40);
}
