#include <gtest/gtest.h>

#include "board_history.h"
#include "board_testing.h"

namespace {

TEST(BoardHistory, StepsAsStepBoard) {
    RuleTable rule;
    setDefaultRule(rule);
    const Cells blinker = cellsOf({{5, 4}, {5, 5}, {5, 6}});
    BoardHistory history(blinker, rule, 0);
    Board board;
    board.cells = blinker;
    EXPECT_EQ(history.step(board, rule), 4);
    EXPECT_EQ(board.cells, cellsOf({{4, 5}, {5, 5}, {6, 5}}));
    EXPECT_EQ(history.generation(), 1);
}

}  // namespace
