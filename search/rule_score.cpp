#include "rule_score.h"

#include <cstdlib>

double RuleMeasure::scoreRule(const Genes& genes) {
    for (int i = 0; i < RULE_LENGTH; ++i) rule_[i] = static_cast<std::uint8_t>(genes[i]);
    randomFillBoard(board_, random_);
    for (int g = 0; g < SCORED_GENERATIONS; ++g) {
        changed_[g] = stepBoard(board_, rule_);
        live_[g] = countLiveCells(board_.cells);
    }
    // Two separate sums, each in generation order, each product rounded on its own:
    // the reports print the score to 9 decimals, so the order shows.
    double deviation = 0.0;
    double activity = 0.0;
    for (int g = 0; g < SCORED_GENERATIONS; ++g) {
        deviation += LIVE_DEVIATION_WEIGHT * static_cast<double>(std::abs(live_[g] - TARGET_LIVE_CELLS));
        activity += CHANGE_WEIGHT * static_cast<double>(changed_[g]);
    }
    return (SCORE_BASE - deviation) + activity;
}

void evaluatePopulation(SearchState& state, RuleMeasure& measure) {
    for (int k = 0; k < POPULATION_SIZE; ++k)
        state.members[k].fitness = measure.scoreRule(state.members[k].genes);
}
