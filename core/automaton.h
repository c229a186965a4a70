// The automaton core shared by GA_CWM, ATLAS_CWM and CWM: rule table, 40 x 40 torus
// board, generation step, counts, board operations and the program's random generator.
// Nothing here allocates, throws or knows about files, consoles or windows.
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int BOARD_SIZE = 40;
inline constexpr int BOARD_CELLS = BOARD_SIZE * BOARD_SIZE;
inline constexpr int RULE_LENGTH = 18;
// Flag n (0..8) is birth with n live neighbours, flag SURVIVAL_OFFSET + n survival.
inline constexpr int SURVIVAL_OFFSET = 9;

// 18 one-byte flags; any nonzero byte counts as set.
using RuleTable = std::array<std::uint8_t, RULE_LENGTH>;

// 1600 one-byte cells, row-major (index = row * 40 + column); nonzero is live.
using Cells = std::array<std::uint8_t, BOARD_CELLS>;

// The board together with its work boards. The work boards carry nothing from one
// operation to the next; they exist so that no operation needs storage of its own.
struct Board {
    Cells cells{};
    Cells nextBoard{};
    Cells scratchBoard{};
};

inline constexpr int cellIndex(int row, int column) { return row * BOARD_SIZE + column; }

// Linear congruential generator with 15-bit results. Each program owns exactly one,
// and every draw of the program comes from it in program order.
class RandomSource {
public:
    // Whole seconds of the calendar clock since 1970-01-01 UTC. Replaceable so that
    // tests can decide which second a seeding sees.
    using ClockSeconds = std::int64_t (*)();

    static std::int64_t calendarSeconds();

    void seedRandom(std::uint32_t seed) { state_ = seed; }
    // Seeds with the low 32 bits of the clock; the clock is read exactly once.
    void seedRandomFromClock() { seedRandom(static_cast<std::uint32_t>(clock_())); }
    int nextRandom() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

    std::uint32_t state() const { return state_; }
    void setState(std::uint32_t state) { state_ = state; }

    ClockSeconds clock() const { return clock_; }
    void setClock(ClockSeconds clock) { clock_ = clock; }

private:
    std::uint32_t state_ = 1;
    ClockSeconds clock_ = &RandomSource::calendarSeconds;
};

void clearBoard(Board& board);
// Seeds from the clock, then one draw per cell in row-major order (its lowest bit).
void randomFillBoard(Board& board, RandomSource& random);
// The fill of randomFillBoard without its seeding: one draw per cell from the generator as
// it stands, and both work boards cleared.
void drawBoardCells(Board& board, RandomSource& random);
int countNeighbours(const Cells& cells, int row, int column);
// One synchronous generation; returns the number of cells whose byte changed.
int stepBoard(Board& board, const RuleTable& rule);
// Counts cells holding exactly 1.
int countLiveCells(const Cells& cells);

void shiftBoardLeft(Board& board);
void shiftBoardRight(Board& board);
void shiftBoardUp(Board& board);
void shiftBoardDown(Board& board);

void setRuleFlag(RuleTable& rule, bool survival, int n, std::uint8_t value);
// B3/S23: flags 3, 11 and 12.
void setDefaultRule(RuleTable& rule);
// 18 characters, "1" for a set flag, flag 0 first.
std::string formatRuleText(const RuleTable& rule);
