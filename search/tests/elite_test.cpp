// The start of a run (seedPopulation) and the elite slot (captureBest, preserveElite).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "genetic_search.h"
#include "member_testing.h"
#include "scripted_draws.h"

namespace {

SearchState stateWithFitness(double common, std::vector<std::pair<int, double>> exceptions) {
    SearchState state;
    for (int i = 0; i <= ELITE_SLOT; ++i) {
        state.members[i].genes = ownGenes(i);
        state.members[i].fitness = common;
        state.members[i].relativeFitness = 0.5 + i;
        state.members[i].cumulativeFitness = 0.25 + i;
    }
    for (auto [index, fitness] : exceptions) state.members[index].fitness = fitness;
    return state;
}

TEST(SeedPopulation, DrawsTheLowestBitOfEveryGeneOfAll101RecordsAndClearsTheDoubles) {
    std::vector<int> draws;
    for (int i = 0; i < (POPULATION_SIZE + 1) * RULE_LENGTH; ++i) draws.push_back((i * 7919) % 32768);
    ScriptedDraws random(draws);
    SearchState state = stateWithFitness(3.5, {});

    seedPopulation(state, random);

    EXPECT_EQ(random.used(), draws.size());
    for (int r = 0; r <= ELITE_SLOT; ++r) {
        const Chromosome& member = state.members[r];
        for (int g = 0; g < RULE_LENGTH; ++g) ASSERT_EQ(member.genes[g], draws[r * RULE_LENGTH + g] % 2) << r;
        EXPECT_EQ(member.fitness, 0.0);
        EXPECT_EQ(member.relativeFitness, 0.0);
        EXPECT_EQ(member.cumulativeFitness, 0.0);
    }
}

TEST(CaptureBest, TakesTheLowestNumberedBestAboveZero) {
    struct Case {
        const char* name;
        double common;
        std::vector<std::pair<int, double>> exceptions;
        int expectedMember;
        double expectedFitness;
    } cases[] = {
        {"all equal", 5.0, {}, 0, 5.0},
        {"tie between 3 and 7", 1.0, {{3, 9.0}, {7, 9.0}, {99, 8.0}}, 3, 9.0},
        {"best at 99", -2.0, {{99, 0.5}}, 99, 0.5},
        {"no member above 0.0", -7.25, {{4, 0.0}, {60, -0.5}}, 0, 0.0},
    };
    for (const Case& c : cases) {
        SearchState state = stateWithFitness(c.common, c.exceptions);
        Chromosome& elite = state.members[ELITE_SLOT];
        elite.fitness = 0.0;
        elite.relativeFitness = 0.0;
        elite.cumulativeFitness = 0.0;
        const SearchState before = state;

        captureBest(state);

        EXPECT_EQ(elite.genes, ownGenes(c.expectedMember)) << c.name;
        EXPECT_EQ(elite.fitness, c.expectedFitness) << c.name;
        EXPECT_EQ(elite.relativeFitness, 0.0) << c.name;
        EXPECT_EQ(elite.cumulativeFitness, 0.0) << c.name;
        for (int i = 0; i < POPULATION_SIZE; ++i) EXPECT_EQ(state.members[i], before.members[i]) << c.name;
    }
}

TEST(PreserveElite, EliteTakesTheBestOrReplacesTheWorst) {
    constexpr int none = -1;
    struct Case {
        const char* name;
        double common;
        std::vector<std::pair<int, double>> exceptions;
        double eliteFitness;
        int eliteTakes;     // member whose genes and fitness the elite slot takes, or none
        int worstReplaced;  // member that takes the elite's genes and fitness, or none
    } cases[] = {
        {"all equal, below the elite", 1.0, {}, 2.0, none, 98},
        {"all equal, above the elite", 3.0, {}, 2.0, 99, none},
        {"best equals the elite", 1.0, {{40, 2.0}}, 2.0, 40, none},
        {"best shared by 10 and 60", 1.0, {{10, 9.0}, {60, 9.0}}, 0.0, 60, none},
        {"best at member 0 only", 1.0, {{0, 9.0}}, 0.0, 0, none},
        {"worst shared by 10 and 60", 1.0, {{10, -9.0}, {60, -9.0}}, 5.0, none, 60},
        {"worst at 99 only", 1.0, {{99, -9.0}}, 5.0, none, 99},
        {"worst shared by 10 and 99", 1.0, {{10, -9.0}, {99, -9.0}}, 5.0, none, 99},
        {"worst at 98 only", 1.0, {{98, -9.0}}, 5.0, none, 98},
        {"worst shared by 98 and 99", 1.0, {{98, -9.0}, {99, -9.0}}, 5.0, none, 98},
        {"worst at member 0 only", 1.0, {{0, -9.0}}, 5.0, none, 0},
    };
    for (const Case& c : cases) {
        SearchState state = stateWithFitness(c.common, c.exceptions);
        Chromosome& elite = state.members[ELITE_SLOT];
        elite.fitness = c.eliteFitness;
        elite.relativeFitness = 0.0;
        elite.cumulativeFitness = 0.0;
        const SearchState before = state;

        preserveElite(state);

        Chromosome expectedElite = before.members[ELITE_SLOT];
        if (c.eliteTakes != none) {
            expectedElite.genes = before.members[c.eliteTakes].genes;
            expectedElite.fitness = before.members[c.eliteTakes].fitness;
        }
        EXPECT_EQ(elite, expectedElite) << c.name;
        for (int i = 0; i < POPULATION_SIZE; ++i) {
            Chromosome expected = before.members[i];
            if (i == c.worstReplaced) {
                expected.genes = before.members[ELITE_SLOT].genes;
                expected.fitness = before.members[ELITE_SLOT].fitness;
            }
            EXPECT_EQ(state.members[i], expected) << c.name << ", member " << i;
        }
    }
}

}  // namespace
