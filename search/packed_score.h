// The simulation behind the fast rule score: the start board of a clock second in
// packed form, and one score's 500 generations on packed boards with the repeat check.
#pragma once

#include <cstdint>

#include "packed_board.h"
#include "rule_score.h"

// The two sums of one score's counts, in generation order; both paths form them here.
double sumScoreCounts(const int* changed, const int* live);

// What randomFillBoard makes of a seeding with `seed`: the board and its live count,
// and the generator state after its 1600 draws.
struct StartBoard {
    std::uint32_t seed = 0;
    std::uint32_t stateAfterFill = 0;
    int live = 0;
    PackedBoard board{};
};
void fillStartBoard(std::uint32_t seed, StartBoard& start);

// Scores one rule from a start board. Once the board equals the board of p generations
// before (p up to MAX_PERIOD), every later board repeats with period p and so do both
// counts of every step; the rest of the counts are copied, not simulated.
class PackedScorer {
public:
    static constexpr int MAX_PERIOD = 13;

    double score(const StartBoard& start, const PackedRule& rule);
    long generations() const { return generations_; }
    // The period found by the last score, 0 when its 500 boards held no repeat.
    int lastPeriod() const { return lastPeriod_; }

private:
    static constexpr int RING = 16;  // boards kept, a power of two above MAX_PERIOD

    PackedStep step_ = packedStepForThisMachine();
    PackedBoard ring_[RING];
    int changed_[SCORED_GENERATIONS];
    int live_[SCORED_GENERATIONS];
    // Board g's live count and the change of the step into it, in one word, so that the
    // repeat check looks at both with one comparison; signature_[0] is the start's.
    std::uint32_t signature_[SCORED_GENERATIONS + 1];
    long generations_ = 0;
    int lastPeriod_ = 0;
};
