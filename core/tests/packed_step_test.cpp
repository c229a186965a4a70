#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "automaton.h"
#include "packed_board.h"
#include "packed_board_testing.h"
#include "rule_testing.h"

namespace {

constexpr int ALL_RULES = 1 << RULE_LENGTH;

std::string firstDifference(const Cells& expected, const Cells& actual) {
    for (int i = 0; i < BOARD_CELLS; ++i)
        if (expected[i] != actual[i])
            return "row " + std::to_string(i / BOARD_SIZE) + " column " + std::to_string(i % BOARD_SIZE);
    return "";
}

// Steps the byte board and the packed board side by side and checks the cells and
// both counts of every generation; false at the first difference.
bool matchesByteStep(Board board, const RuleTable& rule, int generations, PackedStep step,
                     std::string& where) {
    const PackedRule packedRule = packRule(rule);
    PackedBoard packed[2];
    packBoard(board.cells, packed[0]);
    Cells unpacked{};
    for (int g = 0; g < generations; ++g) {
        const int changed = stepBoard(board, rule);
        const int live = countLiveCells(board.cells);
        const StepCounts counts = step(packed[g % 2], packed[(g + 1) % 2], packedRule);
        unpackBoard(packed[(g + 1) % 2], unpacked);
        if (counts.changed != changed || counts.live != live || unpacked != board.cells) {
            where = "rule " + formatRuleText(rule) + " generation " + std::to_string(g) + ": changed " +
                    std::to_string(counts.changed) + " for " + std::to_string(changed) + ", live " +
                    std::to_string(counts.live) + " for " + std::to_string(live) + ", cells " +
                    firstDifference(board.cells, unpacked);
            return false;
        }
    }
    return true;
}

TEST(PackedBoard, PackAndUnpackKeepEveryCell) {
    const Board board = randomBoard(7);
    PackedBoard packed;
    packBoard(board.cells, packed);
    Cells back{};
    unpackBoard(packed, back);
    EXPECT_EQ(back, board.cells);
    EXPECT_EQ(countPackedSetCells(packed), countLiveCells(board.cells));
}

TEST(PackedBoard, EveryRowHasItsOwnLane) {
    bool used[BOARD_SIZE] = {};
    for (int row = 0; row < BOARD_SIZE; ++row) {
        const int lane = packedLane(row);
        ASSERT_GE(lane, 0);
        ASSERT_LT(lane, BOARD_SIZE);
        EXPECT_FALSE(used[lane]) << "row " << row;
        used[lane] = true;
    }
}

TEST(PackedStep, StartBoardsReadEveryFlag) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u}) EXPECT_TRUE(coversEveryCase(boardWithEveryCase(seed)));
}

// Every rule, two generations from a start that reads all 18 flags. The rules are
// split into shards so that CTest can run them side by side.
constexpr int SHARDS = 8;
class PackedStepAllRules : public testing::TestWithParam<int> {};

TEST_P(PackedStepAllRules, PortableMatchesByteStep) {
    const Board starts[] = {boardWithEveryCase(1), boardWithEveryCase(2), boardWithEveryCase(3),
                            boardWithEveryCase(4)};
    const int first = GetParam() * (ALL_RULES / SHARDS);
    for (int bits = first; bits < first + ALL_RULES / SHARDS; ++bits) {
        std::string where;
        ASSERT_TRUE(matchesByteStep(starts[bits % 4], ruleFromBits(bits), 2, &stepPackedPortable, where))
            << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, PackedStepAllRules, testing::Range(0, SHARDS));

TEST(PackedStep, EdgeRulesOver500Generations) {
    struct Case {
        const char* name;
        RuleTable rule;
    } cases[] = {
        {"all flags clear", RuleTable{}},
        {"all flags set", ruleFromBits(ALL_RULES - 1)},
        {"only flag 0", ruleWithFlags({0})},
        {"only survival", ruleWithFlags({9, 10, 11, 12, 13, 14, 15, 16, 17})},
        {"B3/S23", ruleWithFlags({3, 11, 12})},
        {"birth with 0 and 8, survival with 8", ruleWithFlags({0, 8, 17})},
    };
    const PackedStep paths[] = {&stepPackedPortable, packedStepForThisMachine()};
    for (const Case& c : cases)
        for (PackedStep path : paths)
            for (std::uint32_t seed : {5u, 6u}) {
                std::string where;
                EXPECT_TRUE(matchesByteStep(randomBoard(seed), c.rule, 500, path, where))
                    << c.name << ": " << where;
            }
}

TEST(PackedStep, SampledRulesOver500Generations) {
    RandomSource random;
    random.seedRandom(11);
    for (int i = 0; i < 40; ++i) {
        const int bits = (random.nextRandom() << 3) ^ random.nextRandom();
        std::string where;
        EXPECT_TRUE(matchesByteStep(randomBoard(100 + i), ruleFromBits(bits & (ALL_RULES - 1)), 500,
                                    packedStepForThisMachine(), where))
            << where;
    }
}

// Both paths write the same lanes, the repeated columns included.
TEST(PackedStep, Avx2MatchesPortableForEveryRule) {
#if !PACKED_HAS_AVX2_PATH
    EXPECT_FALSE(packedAvx2Available());
    EXPECT_EQ(packedStepForThisMachine(), &stepPackedPortable);
    GTEST_SKIP() << "no AVX2 path on this processor family";
#else
    if (!packedAvx2Available()) GTEST_SKIP() << "this processor has no AVX2";
    PackedBoard start;
    packBoard(boardWithEveryCase(9).cells, start);
    for (int bits = 0; bits < ALL_RULES; ++bits) {
        const PackedRule rule = packRule(ruleFromBits(bits));
        PackedBoard portable[2] = {start, start};
        PackedBoard avx2[2] = {start, start};
        for (int g = 0; g < 4; ++g) {
            const StepCounts p = stepPackedPortable(portable[g % 2], portable[(g + 1) % 2], rule);
            const StepCounts a = stepPackedAvx2(avx2[g % 2], avx2[(g + 1) % 2], rule);
            ASSERT_EQ(a.changed, p.changed) << "rule bits " << bits << " generation " << g;
            ASSERT_EQ(a.live, p.live) << "rule bits " << bits << " generation " << g;
            ASSERT_TRUE(avx2[(g + 1) % 2] == portable[(g + 1) % 2])
                << "rule bits " << bits << " generation " << g;
        }
    }
#endif
}

}  // namespace
