#include "board_history.h"

// A first form that keeps only the state in force; the run and the undo entries follow.
struct BoardHistory::State {
    Cells cells{};
    RuleTable rule{};
    int generation = 0;
    int startGeneration = 0;
    HistoryLimits limits;
};

BoardHistory::BoardHistory(const Cells& cells, const RuleTable& rule, int generation, HistoryLimits limits)
    : s_(std::make_unique<State>()) {
    s_->cells = cells;
    s_->rule = rule;
    s_->generation = generation;
    s_->startGeneration = generation;
    s_->limits = limits;
}

BoardHistory::~BoardHistory() = default;

void BoardHistory::recordChange(const std::string&, const Cells& cells, const RuleTable& rule,
                                int generation) {
    s_->cells = cells;
    s_->rule = rule;
    s_->generation = generation;
    s_->startGeneration = generation;
}

int BoardHistory::step(Board& board, const RuleTable& rule) {
    const int changed = stepBoard(board, rule);
    s_->cells = board.cells;
    ++s_->generation;
    return changed;
}

void BoardHistory::endRun() {}
bool BoardHistory::stepBack() { return false; }
bool BoardHistory::backToStart() { return false; }
bool BoardHistory::goToGeneration(int) { return false; }
bool BoardHistory::canUndo() const { return false; }
bool BoardHistory::canRedo() const { return false; }
std::string BoardHistory::undoLabel() const { return {}; }
std::string BoardHistory::redoLabel() const { return {}; }
bool BoardHistory::undo() { return false; }
bool BoardHistory::redo() { return false; }
long BoardHistory::droppedUndoEntries() const { return 0; }
const Cells& BoardHistory::cells() const { return s_->cells; }
const RuleTable& BoardHistory::rule() const { return s_->rule; }
int BoardHistory::generation() const { return s_->generation; }
bool BoardHistory::matches(const Cells& cells, const RuleTable& rule, int generation) const {
    return cells == s_->cells && rule == s_->rule && generation == s_->generation;
}
int BoardHistory::firstGeneration() const { return s_->generation; }
int BoardHistory::lastGeneration() const { return s_->generation; }
int BoardHistory::startGeneration() const { return s_->startGeneration; }
long BoardHistory::droppedGenerations() const { return 0; }
GenerationFigures BoardHistory::figures(int) const { return {}; }
std::string BoardHistory::figuresCsv() const { return "generation,live,births,deaths,changed\n"; }
ScoreSums BoardHistory::runScore() const { return {}; }
Recurrence BoardHistory::exactRecurrence() const { return {}; }
Recurrence BoardHistory::movingRecurrence() const { return {}; }
std::size_t BoardHistory::memoryBytes() const { return sizeof(State); }
