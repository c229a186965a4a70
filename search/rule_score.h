// The rule score that the search maximises: a candidate rule runs for 500 generations
// from a random board, paying for every cell by which the live count misses 30 and
// earning for every cell that changes.
#pragma once

#include <array>

#include "automaton.h"
#include "search_state.h"

inline constexpr int SCORED_GENERATIONS = 500;
inline constexpr int TARGET_LIVE_CELLS = 30;
inline constexpr double LIVE_DEVIATION_WEIGHT = 0.01;
inline constexpr double CHANGE_WEIGHT = 0.002;
inline constexpr double SCORE_BASE = 1600.0;

// Owns the one rule table and board of GA_CWM and the per-generation counts of one
// score. It draws from the program's RandomSource: every score reseeds it from the
// clock and leaves it exactly BOARD_CELLS draws after that seeding, which is where the
// search's next draws continue.
class RuleMeasure {
public:
    explicit RuleMeasure(RandomSource& random) : random_(random) {}

    double scoreRule(const Genes& genes);

private:
    RandomSource& random_;
    RuleTable rule_{};
    Board board_{};
    std::array<int, SCORED_GENERATIONS> changed_{};
    std::array<int, SCORED_GENERATIONS> live_{};
};

// Scores members 0 to 99 in index order into their fitness; the elite slot is not scored.
void evaluatePopulation(SearchState& state, RuleMeasure& measure);
