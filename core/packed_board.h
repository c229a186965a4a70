// The packed engine of the rule score: a board of 0/1 cells as 40 bits per row, one
// row per 64-bit lane, stepped for all cells at once with bitwise operations.
// It gives exactly the cells and counts of stepBoard and countLiveCells for boards
// whose cells are 0 or 1 (every board that randomFillBoard makes). The byte board
// and stepBoard stay the reference for anything else (cells holding other bytes).
#pragma once

#include <cstdint>

#include "automaton.h"

// Lane layout. Rows are grouped so that a vector of four lanes holds rows
// j, j + 10, j + 20, j + 30: the rows above and below a vector are then the
// neighbouring vector, and only the wrap from row 39 to row 0 needs a lane rotation.
// Within a lane, bit i holds column i mod 40: bits 0..39 are the row and bits
// 40..63 repeat columns 0..23, so that a shift by one bit brings in the wrapped
// neighbour column without a mask (the lanes are kept in this form after every step).
inline constexpr int PACKED_ROW_GROUPS = BOARD_SIZE / 4;
inline constexpr std::uint64_t PACKED_ROW_MASK = (std::uint64_t{1} << BOARD_SIZE) - 1;

inline constexpr int packedLane(int row) {
    return 4 * (row % PACKED_ROW_GROUPS) + row / PACKED_ROW_GROUPS;
}

struct PackedBoard {
    alignas(32) std::uint64_t lanes[BOARD_SIZE];
};

inline bool operator==(const PackedBoard& a, const PackedBoard& b) {
    std::uint64_t difference = 0;
    for (int i = 0; i < BOARD_SIZE; ++i) difference |= a.lanes[i] ^ b.lanes[i];
    return difference == 0;
}

// A rule table in the form the step evaluates. With n the neighbour count in bits
// n0..n3, the next value of a cell is the algebraic normal form
//   c0 ^ n0 c1 ^ n1 c2 ^ n0 n1 c3 ^ n2 c4 ^ n0 n2 c5 ^ n1 n2 c6 ^ n0 n1 n2 c7 ^ n3 c8
// (a count of 8 has n0 = n1 = n2 = 0, so c8 turns the n = 0 value into the n = 8 one).
// Each coefficient depends on the cell itself; it is one of 0, not-cell, cell, all
// ones, and coefficientSource holds which (0..3 in that order).
struct PackedRule {
    std::uint8_t coefficientSource[9];
};

struct StepCounts {
    int changed;
    int live;
};

PackedRule packRule(const RuleTable& rule);

// Row bits (bit c = column c) in the lane form above.
inline constexpr std::uint64_t packedRowLane(std::uint64_t rowBits) {
    rowBits &= PACKED_ROW_MASK;
    return rowBits | (rowBits << BOARD_SIZE);
}
inline std::uint64_t packedRowBits(const PackedBoard& board, int row) {
    return board.lanes[packedLane(row)] & PACKED_ROW_MASK;
}

// Nonzero cells become live.
void packBoard(const Cells& cells, PackedBoard& packed);
void unpackBoard(const PackedBoard& packed, Cells& cells);
int countPackedLive(const PackedBoard& board);

// One generation from `from` into `to` (which must not be `from`). Both paths give
// the same bits; the AVX2 one may only be called when packedAvx2Available().
StepCounts stepPackedPortable(const PackedBoard& from, PackedBoard& to, const PackedRule& rule);
StepCounts stepPackedAvx2(const PackedBoard& from, PackedBoard& to, const PackedRule& rule);
bool packedAvx2Available();

using PackedStep = StepCounts (*)(const PackedBoard&, PackedBoard&, const PackedRule&);
// The fastest path this processor runs, chosen once.
PackedStep packedStepForThisMachine();
