#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "rule_score.h"
#include "member_testing.h"

namespace {

// A clock that moves on by one second each time it is read.
std::int64_t tickingSecond = 0;
std::int64_t tickingClock() { return tickingSecond++; }

// The board that the fill gives for a clock second, counted on its own.
int startLiveCells(std::int64_t second) {
    RandomSource random;
    random.seedRandom(static_cast<std::uint32_t>(second));
    int live = 0;
    for (int i = 0; i < BOARD_CELLS; ++i) live += random.nextRandom() & 1;
    return live;
}

Genes genesWith(int first, int last) {
    Genes genes{};
    for (int i = first; i <= last; ++i) genes[i] = 1;
    return genes;
}

const Genes noFlags{};
const Genes allFlags = genesWith(0, 17);
const Genes survivalOnly = genesWith(9, 17);

// The closed forms: with all flags clear the start dies at once; with all set the board
// fills at once and stays full; with survival only it never changes.
double allClearScore(int l0) { return 1600.0 - 150.0 + 0.002 * l0; }
double allSetScore(int l0) { return 1600.0 - 500 * 15.7 + 0.002 * (1600 - l0); }
double survivalOnlyScore(int l0) { return 1600.0 - 5.0 * std::abs(l0 - 30); }

// 500 roundings of running sums that stay below 8192 in magnitude.
const double tolerance = 500 * 8192 * std::numeric_limits<double>::epsilon();

// What each generation counts under those rules: changed cells in generation 0 (none
// later), and the live cells of every generation.
struct Counts {
    int firstChanged;
    int live;
};
Counts allClearCounts(int l0) { return {l0, 0}; }
Counts allSetCounts(int l0) { return {1600 - l0, 1600}; }
Counts survivalOnlyCounts(int l0) { return {0, l0}; }

// The score of known counts: each product rounded on its own, each sum in generation order.
double sumInGenerationOrder(Counts counts) {
    double deviation = 0.0;
    double activity = 0.0;
    for (int g = 0; g < 500; ++g) {
        deviation += 0.01 * std::abs(counts.live - 30);
        activity += 0.002 * (g == 0 ? counts.firstChanged : 0);
    }
    return (1600.0 - deviation) + activity;
}

std::int64_t currentSecond = 0;
std::int64_t settableClock() { return currentSecond; }

TEST(ScoreRule, MatchesTheClosedFormsOfThreeRules) {
    struct Case {
        const char* name;
        const Genes* genes;
        double (*closedForm)(int l0);
        Counts (*counts)(int l0);
    } cases[] = {
        {"all flags clear", &noFlags, allClearScore, allClearCounts},
        {"all flags set", &allFlags, allSetScore, allSetCounts},
        {"only survival flags set", &survivalOnly, survivalOnlyScore, survivalOnlyCounts},
    };
    const std::int64_t seconds[] = {0, 1, 2, 1234567, 1700000000, 1700000001, 2000000000, 4294967301};

    for (std::int64_t second : seconds) {
        currentSecond = second;
        const int l0 = startLiveCells(second);
        for (const Case& c : cases) {
            RandomSource random;
            random.setClock(settableClock);
            RuleScorer ruleScorer(random);
            const double score = ruleScorer.scoreRule(*c.genes);
            EXPECT_NEAR(score, c.closedForm(l0), tolerance)
                << c.name << ", second " << second << ", L0 " << l0;
            EXPECT_EQ(score, sumInGenerationOrder(c.counts(l0)))
                << c.name << ", second " << second << ", L0 " << l0;
            EXPECT_EQ(random.state(), stateAfterFill(second)) << c.name;
        }
    }
}

TEST(ScoreRule, DependsOnlyOnTheGenesAndTheClockSecond) {
    RandomSource random;
    currentSecond = 1700000000;
    random.setClock(settableClock);
    RuleScorer ruleScorer(random);
    Genes life{};
    life[3] = life[11] = life[12] = 1;
    const double first = ruleScorer.scoreRule(life);
    random.setState(12345);
    ruleScorer.scoreRule(allFlags);
    ruleScorer.scoreRule(genesWith(2, 7));
    EXPECT_EQ(ruleScorer.scoreRule(life), first);

    RuleScorer otherMeasure(random);
    EXPECT_EQ(otherMeasure.scoreRule(life), first);
}

TEST(EvaluatePopulation, ScoresEachMemberInOrderFromItsOwnClockSecond) {
    constexpr std::int64_t firstSecond = 1700000000;
    tickingSecond = firstSecond;
    RandomSource random;
    random.setClock(tickingClock);
    RuleScorer ruleScorer(random);

    SearchState state;
    for (int k = 0; k < POPULATION_SIZE; ++k) state.members[k].genes = k % 2 == 0 ? survivalOnly : noFlags;
    state.members[ELITE_SLOT].genes = allFlags;
    state.members[ELITE_SLOT].fitness = -1.0;

    evaluatePopulation(state, ruleScorer);

    for (int k = 0; k < POPULATION_SIZE; ++k) {
        const int l0 = startLiveCells(firstSecond + k);
        const double expected = k % 2 == 0 ? survivalOnlyScore(l0) : allClearScore(l0);
        EXPECT_NEAR(state.members[k].fitness, expected, tolerance) << "member " << k;
        EXPECT_GE(state.members[k].fitness, 1600 - 500 * 15.7);
        EXPECT_LE(state.members[k].fitness, 1600 + 500 * 3.2);
    }
    EXPECT_EQ(state.members[ELITE_SLOT].fitness, -1.0);
    EXPECT_EQ(tickingSecond, firstSecond + POPULATION_SIZE) << "one clock reading per member";

    RandomSource reference;
    reference.setState(stateAfterFill(firstSecond + POPULATION_SIZE - 1));
    EXPECT_EQ(random.nextRandom(), reference.nextRandom()) << "the 1601st draw after member 99's seeding";
}

}  // namespace
