#include "run_search.h"

#include <cstdio>

#include "genetic_search.h"
#include "rule_score.h"
#include "search_reports.h"

namespace {

// Everything the program holds, made once before the first run: the loop allocates nothing.
struct SearchProgram {
    RandomSource random;
    RuleMeasure measure{random};
    SearchState state;
    SearchReports reports;
};

}  // namespace

int runSearch() {
    static SearchProgram program;
    RandomSource& random = program.random;
    RuleMeasure& measure = program.measure;
    SearchState& state = program.state;
    SearchReports& reports = program.reports;

    if (openReportFiles(reports) == OpenOutcome::Failed) return 1;

    for (int run = 0; run < RUN_COUNT; ++run) {
        state.currentGeneration = 0;
        if (run == 0) writeLogHeader(reports);
        // This seeding decides only the initial genes: every score reseeds the generator
        // from the clock, and each generation's draws continue from the last member's score.
        random.seedRandomFromClock();
        seedPopulation(state, random);
        evaluatePopulation(state, measure);
        captureBest(state);
        while (state.currentGeneration < GENERATION_LIMIT) {
            state.currentGeneration += 1;
            rouletteSelect(state, random);
            pairForCrossover(state, random);
            mutateMembers(state, random);
            // Before the evaluation: the line shows the selected parents' scores.
            if (run == 0) writeGenerationLine(reports, state);
            evaluatePopulation(state, measure);
            preserveElite(state);
        }
        recordRun(reports, state, run);
        std::printf("%d-th run completed\n", run + 1);
    }

    writeSummary(reports);
    closeReportFiles(reports);
    return reportWriteFailures(reports, stderr) ? 0 : 1;
}
