// The draws scaled to 0..1 and the operations that change genes: pairing with crossover,
// and mutation.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "genetic_search.h"
#include "member_testing.h"
#include "scripted_draws.h"

namespace {

constexpr int CHOSEN = 8191;  // the highest draw below the pairing probability
constexpr int NOT_CHOSEN = 8192;
constexpr int FLIPS = 655;  // the highest draw below the mutation probability
constexpr int KEEPS = 656;

SearchState numberedState() {
    SearchState state;
    for (int i = 0; i <= ELITE_SLOT; ++i) {
        state.members[i].genes = ownGenes(i);
        state.members[i].fitness = i + 0.5;
        state.members[i].relativeFitness = i + 0.25;
        state.members[i].cumulativeFitness = i + 0.125;
    }
    return state;
}

TEST(DrawUnit, ScalesTheEndsExactlyAndSplitsAfterDraws655And8191) {
    struct Case {
        int draw;
        double unit;
    } ends[] = {{0, 0.0}, {32767, 1.0}};
    for (const Case& c : ends) {
        ScriptedDraws random({c.draw});
        EXPECT_EQ(drawUnit(random), c.unit) << c.draw;
    }
    // u < 0.02 holds for draws 0 to 655, u < 0.25 for draws 0 to 8191.
    for (int draw = 0; draw <= 32767; ++draw) {
        ScriptedDraws random({draw, draw});
        ASSERT_EQ(drawUnit(random) < MUTATION_PROBABILITY, draw <= FLIPS) << draw;
        ASSERT_EQ(drawUnit(random) < PAIRING_PROBABILITY, draw <= CHOSEN) << draw;
    }
}

TEST(PairForCrossover, CrossesChosenMembersInPairsWithOneCutDrawEachRightAfterThePair) {
    struct Pair {
        int a, b, cutDraw, cut;
    };
    struct Case {
        const char* name;
        std::vector<Pair> pairs;
        std::vector<int> unpaired;  // chosen members left over, at most one
    } cases[] = {
        {"none chosen", {}, {}},
        {"one chosen", {}, {42}},
        {"three chosen", {{2, 7, 16, 17}}, {9}},
        {"cut point 1 from a draw of 17", {{0, 99, 17, 1}}, {}},
        {"cut point 1 from a draw of 0", {{1, 3, 0, 1}}, {}},
        {"several pairs", {{1, 3, 33, 17}, {10, 11, 32767, 9}, {50, 98, 5, 6}}, {99}},
    };
    for (const Case& c : cases) {
        std::set<int> chosen(c.unpaired.begin(), c.unpaired.end());
        for (const Pair& p : c.pairs) chosen.insert({p.a, p.b});
        std::vector<int> draws;
        std::size_t nextPair = 0;
        for (int i = 0; i < POPULATION_SIZE; ++i) {
            draws.push_back(chosen.count(i) ? CHOSEN : NOT_CHOSEN);
            if (nextPair < c.pairs.size() && c.pairs[nextPair].b == i)
                draws.push_back(c.pairs[nextPair++].cutDraw);
        }
        ScriptedDraws random(draws);
        SearchState state = numberedState();
        const SearchState before = state;

        pairForCrossover(state, random);

        EXPECT_EQ(random.used(), draws.size()) << c.name;
        SearchState expected = before;
        for (const Pair& p : c.pairs) {
            for (int g = 0; g < p.cut; ++g) {
                expected.members[p.a].genes[g] = p.b * 100 + g;
                expected.members[p.b].genes[g] = p.a * 100 + g;
            }
        }
        for (int i = 0; i <= ELITE_SLOT; ++i)
            EXPECT_EQ(state.members[i], expected.members[i]) << c.name << ", member " << i;
    }
}

TEST(MutateMembers, FlipsAGeneOnlyForADrawBelowTheProbabilityOneDrawPerGene) {
    const std::vector<std::pair<int, int>> flipped = {{0, 0}, {37, 5}, {37, 6}, {99, 17}};
    const std::vector<std::pair<int, int>> zeroDraws = {{37, 5}};
    std::vector<int> draws;
    for (int i = 0; i < POPULATION_SIZE; ++i)
        for (int g = 0; g < RULE_LENGTH; ++g) {
            const std::pair<int, int> at{i, g};
            int draw = (i + g) % 2 == 0 ? KEEPS : 32767;
            for (auto f : flipped)
                if (f == at) draw = FLIPS;
            for (auto z : zeroDraws)
                if (z == at) draw = 0;
            draws.push_back(draw);
        }
    ScriptedDraws random(draws);
    SearchState state;
    for (int i = 0; i <= ELITE_SLOT; ++i) {
        for (int g = 0; g < RULE_LENGTH; ++g) state.members[i].genes[g] = (i + g) % 2;
        state.members[i].fitness = i + 0.5;
        state.members[i].relativeFitness = i + 0.25;
        state.members[i].cumulativeFitness = i + 0.125;
    }
    SearchState expected = state;
    for (auto [i, g] : flipped) expected.members[i].genes[g] = 1 - expected.members[i].genes[g];

    mutateMembers(state, random);

    EXPECT_EQ(random.used(), static_cast<std::size_t>(POPULATION_SIZE * RULE_LENGTH));
    for (int i = 0; i <= ELITE_SLOT; ++i) EXPECT_EQ(state.members[i], expected.members[i]) << "member " << i;
}

}  // namespace
