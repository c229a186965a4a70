// The shortcuts of the rule score against the literal path: equal scores bit for bit,
// the generator left in the same state, the clock read as often and in the same order.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "genetic_search.h"
#include "packed_score.h"
#include "rule_score.h"
#include "run_search.h"
#include "rule_testing.h"
#include "member_testing.h"

namespace {

// A clock that the test scripts: second k of `seconds` is read at read k; reads beyond
// the script repeat its last second.
std::vector<std::int64_t> seconds;
std::size_t reads = 0;
std::int64_t scriptedClock() {
    const std::int64_t second = seconds[reads < seconds.size() ? reads : seconds.size() - 1];
    ++reads;
    return second;
}
void scriptClock(std::vector<std::int64_t> script) {
    seconds = std::move(script);
    reads = 0;
}

// The genes of the rule whose flag i is bit i of bits.
Genes genesFromBits(std::uint32_t bits) { return genesOf(ruleFromBits(static_cast<int>(bits))); }

RuleTable ruleOf(const Genes& genes) {
    RuleTable rule{};
    copyGenesToRule(genes, rule);
    return rule;
}

double literalScore(const Genes& genes, std::int64_t second) {
    scriptClock({second});
    RandomSource random;
    random.setClock(scriptedClock);
    RuleScorer ruleScorer(random);
    return ruleScorer.scoreRuleLiteral(genes);
}

std::uint64_t bitsOf(double value) { return std::bit_cast<std::uint64_t>(value); }

TEST(PackedStart, IsTheBoardThatRandomFillBoardMakes) {
    for (std::int64_t second : {0LL, 1700000000LL, 4294967301LL}) {
        scriptClock({second});
        RandomSource random;
        random.setClock(scriptedClock);
        Board board{};
        randomFillBoard(board, random);

        StartBoard start;
        fillStartBoard(static_cast<std::uint32_t>(second), start);
        Cells cells{};
        unpackBoard(start.board, cells);
        EXPECT_EQ(cells, board.cells) << second;
        EXPECT_EQ(start.live, countLiveCells(board.cells)) << second;
        EXPECT_EQ(start.stateAfterFill, random.state()) << second;
    }
}

// Rules that end in a still life, in period 2, in a longer period, and in none within
// 500 generations, from three start boards, each scored against the literal path.
TEST(PackedScorer, EqualsTheLiteralScoreWhateverThePeriod) {
    constexpr int PER_CLASS = 3;
    const char* classNames[] = {"no repeat", "period 1", "period 2", "period 3 to 13"};
    for (std::int64_t second : {7LL, 1700000000LL, 1700000001LL}) {
        StartBoard start;
        fillStartBoard(static_cast<std::uint32_t>(second), start);
        PackedScorer scorer;
        int found[4] = {};
        std::uint32_t x = static_cast<std::uint32_t>(second);
        for (int tries = 0; tries < 5000; ++tries) {
            x = x * 1664525u + 1013904223u;
            const Genes genes = genesFromBits(x >> 7);
            const double fast = scorer.score(start, packRule(ruleOf(genes)));
            const int period = scorer.lastPeriod();
            const int kind = period == 0 ? 0 : period <= 2 ? period : 3;
            if (found[kind] == PER_CLASS) continue;
            ++found[kind];
            EXPECT_EQ(bitsOf(fast), bitsOf(literalScore(genes, second)))
                << classNames[kind] << " (" << period << "), rule " << formatRuleText(ruleOf(genes))
                << ", second " << second;
        }
        for (int kind = 0; kind < 4; ++kind) EXPECT_EQ(found[kind], PER_CLASS) << classNames[kind];
    }
}

TEST(PackedScorer, EqualsTheLiteralScoreForTheEdgeRules) {
    const std::uint32_t rules[] = {0, (1u << RULE_LENGTH) - 1, 1, 0x3FE00,
                                   (1u << 3) | (1u << 11) | (1u << 12)};
    StartBoard start;
    fillStartBoard(1700000000, start);
    PackedScorer scorer;
    for (std::uint32_t bits : rules) {
        const Genes genes = genesFromBits(bits);
        EXPECT_EQ(bitsOf(scorer.score(start, packRule(ruleOf(genes)))),
                  bitsOf(literalScore(genes, 1700000000)))
            << formatRuleText(ruleOf(genes));
    }
}

// Seconds that return, rules that return: every score equals the literal one of its
// second, the generator stands after that second's fill, and each score reads the
// clock once.
TEST(ScoreRuleShortcuts, KeepScoresPerRuleAndSecond) {
    const std::vector<std::int64_t> script = {100, 100, 100, 101, 101, 100, 102, 100, 101, 102, 102, 100};
    const Genes rules[] = {genesFromBits(0x1234), genesFromBits(0x2B01A), genesFromBits(0x00C08)};
    std::vector<double> expected;
    for (std::size_t i = 0; i < script.size(); ++i) expected.push_back(literalScore(rules[i % 3], script[i]));

    scriptClock(script);
    RandomSource random;
    random.setClock(scriptedClock);
    RuleScorer ruleScorer(random);
    for (std::size_t i = 0; i < script.size(); ++i) {
        random.setState(0xDEADBEEF);  // whatever the search drew in between
        EXPECT_EQ(bitsOf(ruleScorer.scoreRule(rules[i % 3])), bitsOf(expected[i])) << "score " << i;
        EXPECT_EQ(random.state(), stateAfterFill(script[i])) << "score " << i;
        EXPECT_EQ(reads, i + 1) << "score " << i;
    }
    EXPECT_LT(ruleScorer.statistics().simulations, static_cast<long>(script.size()));
}

// The start of a run of the search: the initial population and two generations, with
// the clock moving on and coming back within a population. The fast ruleScorer, on one
// and on two threads, must leave the search exactly where the literal one does.
std::vector<std::int64_t> searchClock(int generations) {
    std::vector<std::int64_t> script;
    const std::int64_t pattern[] = {500, 500, 501, 500, 502, 502, 501, 503};
    for (int i = 0; i <= (generations + 1) * POPULATION_SIZE; ++i) script.push_back(pattern[(i / 23) % 8]);
    return script;
}

using Evaluation = void (*)(SearchState&, RuleScorer&);

void literalEvaluation(SearchState& state, RuleScorer& ruleScorer) {
    for (int k = 0; k < POPULATION_SIZE; ++k)
        state.members[k].fitness = ruleScorer.scoreRuleLiteral(state.members[k].genes);
}

// The search state after each evaluation, and the generator state after it.
struct Snapshot {
    SearchState state;
    std::uint32_t random;
};

std::vector<Snapshot> searchStart(Evaluation evaluate, int workers, int generations) {
    scriptClock(searchClock(generations));
    RandomSource random;
    random.setClock(scriptedClock);
    RuleScorer ruleScorer(random, workers);
    auto state = std::make_unique<SearchState>();
    std::vector<Snapshot> snapshots;
    random.seedRandomFromClock();
    seedPopulation(*state, random);
    evaluate(*state, ruleScorer);
    snapshots.push_back({*state, random.state()});
    captureBest(*state);
    while (state->currentGeneration < generations) {
        state->currentGeneration += 1;
        rouletteSelect(*state, random);
        pairForCrossover(*state, random);
        mutateMembers(*state, random);
        evaluate(*state, ruleScorer);
        snapshots.push_back({*state, random.state()});
        preserveElite(*state);
    }
    return snapshots;
}

void expectSameSearch(const std::vector<Snapshot>& expected, const std::vector<Snapshot>& actual,
                      const char* name) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t e = 0; e < expected.size(); ++e) {
        for (int k = 0; k < POPULATION_SIZE; ++k) {
            ASSERT_EQ(actual[e].state.members[k].genes, expected[e].state.members[k].genes) << name;
            ASSERT_EQ(bitsOf(actual[e].state.members[k].fitness),
                      bitsOf(expected[e].state.members[k].fitness))
                << name << ": evaluation " << e << ", member " << k;
        }
        ASSERT_EQ(actual[e].random, expected[e].random) << name << ": evaluation " << e;
    }
}

TEST(EvaluatePopulationShortcuts, LeaveTheSearchWhereTheLiteralScoreLeavesIt) {
    const std::vector<Snapshot> literal = searchStart(literalEvaluation, 1, 2);
    const std::size_t literalReads = reads;
    for (int workers : {1, 3}) {
        expectSameSearch(literal, searchStart(evaluatePopulation, workers, 2),
                         workers == 1 ? "one worker" : "three workers");
        EXPECT_EQ(reads, literalReads) << workers << " workers";
    }
}

// A whole run on the fast path: sharing the simulations among workers changes nothing.
TEST(EvaluatePopulationShortcuts, GiveTheSameRunForAnyNumberOfWorkers) {
    const std::vector<Snapshot> one = searchStart(evaluatePopulation, 1, GENERATION_LIMIT);
    expectSameSearch(one, searchStart(evaluatePopulation, 2, GENERATION_LIMIT), "two workers");
    expectSameSearch(one, searchStart(evaluatePopulation, MAX_SCORE_WORKERS, GENERATION_LIMIT),
                     "most workers");
}

// As many keys as a whole GA_CWM can score, many sharing one second and one rule: each
// keeps its own score, and a key never stored is not found.
TEST(ScoreMemo, KeepsEveryScoreOfAWholeProgram) {
    auto memo = std::make_unique<ScoreMemo>();
    auto keyOf = [](int i) {
        return std::uint64_t{1} << 63 | static_cast<std::uint64_t>(1700000000 + i / 1000) << RULE_LENGTH |
               static_cast<std::uint64_t>(i % 1000);
    };
    for (int i = 0; i < ScoreMemo::CAPACITY; ++i) {
        ASSERT_EQ(memo->find(keyOf(i)), nullptr) << i;
        memo->insert(keyOf(i), i * 0.5);
    }
    for (int i = 0; i < ScoreMemo::CAPACITY; ++i) {
        const double* kept = memo->find(keyOf(i));
        ASSERT_NE(kept, nullptr) << i;
        EXPECT_EQ(*kept, i * 0.5) << i;
    }
    EXPECT_EQ(memo->find(keyOf(ScoreMemo::CAPACITY)), nullptr);
}

// Three runs that begin in one clock second replay each other: once run 1 is scored,
// runs 2 and 3 find every score in the memo and simulate nothing.
TEST(ScoreMemo, AnswersRunsTwoAndThreeFromRunOne) {
    RandomSource random;
    random.setClock([]() -> std::int64_t { return 1700000000; });
    RuleScorer ruleScorer(random, 1);
    auto state = std::make_unique<SearchState>();
    long afterRunOne = 0;
    for (int run = 0; run < RUN_COUNT; ++run) {
        state->currentGeneration = 0;
        runOneSearch(*state, random, ruleScorer, [] {});
        if (run == 0) afterRunOne = ruleScorer.statistics().simulations;
    }
    EXPECT_EQ(ruleScorer.statistics().scores, RUN_COUNT * (GENERATION_LIMIT + 1) * POPULATION_SIZE);
    EXPECT_EQ(ruleScorer.statistics().simulations, afterRunOne);
}

}  // namespace
