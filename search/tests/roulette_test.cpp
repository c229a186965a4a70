#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "genetic_search.h"
#include "scripted_draws.h"

namespace {

Genes ownGenes(int i) {
    Genes genes{};
    for (int g = 0; g < RULE_LENGTH; ++g) genes[g] = i * 100 + g;
    return genes;
}

// A draw, the member it must select and the shares that member's copy carries. The
// fitness values are sums of powers of two, so every share is exact.
struct Pick {
    int draw;
    int member;
    double relative;
    double cumulative;
};

// A share that a draw hits exactly: the unit value of the draw 16384, just above one half.
const double drawnShare = 16384 * (1.0 / 32767.0);

struct Case {
    const char* name;
    std::vector<std::pair<int, double>> fitness;  // members not listed hold 0.0
    std::vector<Pick> picks;                      // positions take them in turn
};

const Case cases[] = {
    {"positive wheel with empty intervals",
     {{0, 0.5}, {50, 0.25}, {99, 0.25}},
     {{0, 0, 0.5, 0.5},
      {16383, 0, 0.5, 0.5},          // 0.49998
      {16384, 50, 0.25, 0.75},       // 0.50002: members 1 to 49 hold empty intervals
      {24575, 50, 0.25, 0.75},       // 0.74998
      {24576, 99, 0.25, 1.0},        // 0.75001
      {32766, 99, 0.25, 1.0},
      {32767, 99, 0.25, 1.0}}},      // exactly 1.0, the top of the wheel: no interval
    {"negative total turns the shares around",
     {{0, -1.0}, {1, -3.0}},
     {{0, 0, 0.25, 0.25},
      {8191, 0, 0.25, 0.25},         // 0.24998
      {8192, 1, 0.75, 1.0},          // 0.25001
      {16384, 1, 0.75, 1.0},
      {32767, 99, -0.0, 1.0}}},      // 1.0 lies in no interval
    {"falling cumulative sequence: the highest match wins",
     {{0, 1.0}, {1, 2.0}, {2, -1.0}, {3, 2.0}},
     {{13107, 1, 0.5, 0.75},         // 0.40000 lies in member 1's interval only
      {19660, 3, 0.5, 1.0},          // 0.59999 lies in the intervals of 1 and 3
      {24575, 3, 0.5, 1.0},
      {24576, 3, 0.5, 1.0},          // 0.75001: member 1's interval has ended
      {32767, 99, 0.0, 1.0}}},
    {"a draw exactly at the lower end of an interval",
     {{0, drawnShare}, {1, 1.0 - drawnShare}},  // the total is exactly 1.0
     {{16384, 1, 1.0 - drawnShare, 1.0},
      {16383, 0, drawnShare, drawnShare},
      {32767, 99, 0.0, 1.0}}},
};

TEST(RouletteSelect, CopiesTheWholeRecordOfTheMemberWhoseIntervalHoldsTheDraw) {
    for (const Case& c : cases) {
        SearchState state;
        for (int i = 0; i <= ELITE_SLOT; ++i) {
            state.members[i].genes = ownGenes(i);
            state.members[i].relativeFitness = -7.0;
            state.members[i].cumulativeFitness = -7.0;
        }
        state.members[ELITE_SLOT].fitness = 123.0;
        state.members[ELITE_SLOT].relativeFitness = 0.0;
        state.members[ELITE_SLOT].cumulativeFitness = 0.0;
        for (auto [index, fitness] : c.fitness) state.members[index].fitness = fitness;
        const Chromosome elite = state.members[ELITE_SLOT];

        std::vector<int> draws;
        for (int s = 0; s < POPULATION_SIZE; ++s) draws.push_back(c.picks[s % c.picks.size()].draw);
        ScriptedDraws random(draws);
        const SearchState before = state;

        rouletteSelect(state, random);

        EXPECT_EQ(random.used(), draws.size()) << c.name;
        for (int s = 0; s < POPULATION_SIZE; ++s) {
            const Pick& pick = c.picks[s % c.picks.size()];
            Chromosome expected = before.members[pick.member];
            expected.relativeFitness = pick.relative;
            expected.cumulativeFitness = pick.cumulative;
            EXPECT_EQ(state.members[s], expected) << c.name << ", position " << s << ", draw " << pick.draw;
            EXPECT_EQ(state.matingPool[s], state.members[s]) << c.name << ", position " << s;
        }
        EXPECT_EQ(state.members[ELITE_SLOT], elite) << c.name;
    }
}

}  // namespace
