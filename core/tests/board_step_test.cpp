#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "automaton.h"
#include "rule_testing.h"

namespace {

std::set<std::pair<int, int>> liveCells(const Board& board) {
    std::set<std::pair<int, int>> live;
    for (int r = 0; r < BOARD_SIZE; ++r)
        for (int c = 0; c < BOARD_SIZE; ++c)
            if (board.cells[cellIndex(r, c)] != 0) live.insert({r, c});
    return live;
}

TEST(CountNeighbours, CornerCellTouchesExactlyItsEightTorusNeighbours) {
    Board board{};
    board.cells[cellIndex(0, 0)] = 1;
    const std::set<std::pair<int, int>> expected = {{39, 39}, {39, 0}, {39, 1}, {0, 39},
                                                    {0, 1},   {1, 39}, {1, 0},  {1, 1}};
    for (int r = 0; r < BOARD_SIZE; ++r)
        for (int c = 0; c < BOARD_SIZE; ++c)
            EXPECT_EQ(countNeighbours(board.cells, r, c), expected.count({r, c}) ? 1 : 0)
                << "row " << r << " column " << c;
}

TEST(CountNeighbours, AnyNonzeroByteIsLiveAndTheCellItselfNeverCounts) {
    Board board{};
    board.cells.fill(255);
    board.cells[cellIndex(20, 20)] = 2;
    EXPECT_EQ(countNeighbours(board.cells, 20, 20), 8);
    board.cells[cellIndex(19, 19)] = 0;
    EXPECT_EQ(countNeighbours(board.cells, 20, 20), 7);
}

TEST(StepBoard, BlinkerWrapsAroundTheLeftAndRightEdges) {
    Board board{};
    const RuleTable rule = defaultRule();
    for (int c : {39, 0, 1}) board.cells[cellIndex(5, c)] = 1;

    EXPECT_EQ(stepBoard(board, rule), 4);
    EXPECT_EQ(liveCells(board), (std::set<std::pair<int, int>>{{4, 0}, {5, 0}, {6, 0}}));
    EXPECT_EQ(stepBoard(board, rule), 4);
    EXPECT_EQ(liveCells(board), (std::set<std::pair<int, int>>{{5, 39}, {5, 0}, {5, 1}}));
}

TEST(StepBoard, UniformBoardsUnderEdgeRules) {
    struct Case {
        const char* name;
        RuleTable rule;
        std::uint8_t start;
        std::uint8_t after;
        int changed;
    } cases[] = {
        {"only flag 0, all dead: every cell is born", ruleWithFlags({0}), 0, 1, 1600},
        {"only flag 0, all live: nothing survives", ruleWithFlags({0}), 1, 0, 1600},
        {"default rule, all live: eight neighbours kill", defaultRule(), 1, 0, 1600},
        {"all flags clear, all live", RuleTable{}, 1, 0, 1600},
        {"all flags clear, all dead", RuleTable{}, 0, 0, 0},
        {"survival with 8 only, all live", ruleWithFlags({17}), 1, 1, 0},
    };
    for (const Case& c : cases) {
        Board board{};
        board.cells.fill(c.start);
        EXPECT_EQ(stepBoard(board, c.rule), c.changed) << c.name;
        EXPECT_TRUE(std::all_of(board.cells.begin(), board.cells.end(), [&](std::uint8_t v) {
            return v == c.after;
        })) << c.name;
    }
}

TEST(StepBoard, OnlyFlagZeroAlternatesEveryCellEachStep) {
    Board board{};
    const RuleTable rule = ruleWithFlags({0});
    EXPECT_EQ(stepBoard(board, rule), 1600);
    EXPECT_EQ(countLiveCells(board.cells), 1600);
    EXPECT_EQ(stepBoard(board, rule), 1600);
    EXPECT_EQ(countLiveCells(board.cells), 0);
}

TEST(StepBoard, AllFlagsClearKillsEveryLiveCellAndCountsThem) {
    Board board{};
    for (int i = 0; i < BOARD_CELLS; i += 7) board.cells[i] = 1;
    const int live = countLiveCells(board.cells);
    EXPECT_EQ(stepBoard(board, RuleTable{}), live);
    EXPECT_EQ(countLiveCells(board.cells), 0);
}

TEST(StepBoard, CellsHoldingOtherBytesAreLiveButNotCountedAndBecomeZeroOrOne) {
    // A lone 2 in a block of four 1s: it has three live neighbours and survives
    // under B3/S23, and becoming 1 counts as a change.
    Board board{};
    board.cells[cellIndex(10, 10)] = 2;
    board.cells[cellIndex(10, 11)] = 1;
    board.cells[cellIndex(11, 10)] = 1;
    board.cells[cellIndex(11, 11)] = 255;
    EXPECT_EQ(countLiveCells(board.cells), 2);

    EXPECT_EQ(stepBoard(board, defaultRule()), 2);
    EXPECT_EQ(liveCells(board), (std::set<std::pair<int, int>>{{10, 10}, {10, 11}, {11, 10}, {11, 11}}));
    EXPECT_EQ(countLiveCells(board.cells), 4);
}

TEST(StepBoard, CellHoldingTwoDiesAndCountsAsChangedWithoutSurvivalFlag) {
    Board board{};
    board.cells[cellIndex(3, 3)] = 2;
    EXPECT_EQ(stepBoard(board, RuleTable{}), 1);
    EXPECT_EQ(board.cells[cellIndex(3, 3)], 0);
}

}  // namespace
