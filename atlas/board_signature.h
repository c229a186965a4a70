// What the atlas asks of a board beyond the step: a signature that stays the same when
// the board is moved on the torus, so that boards equal up to a shift meet in one place,
// and the shift that turns one board into another. Written once over a popcount policy
// P (P::count(x): the set bits of x) and compiled once per processor target. Whatever
// counts bits stays in templates over P: an ordinary inline function here is compiled
// once per target and the linker may pick either copy, so those below count nothing.
#pragma once

#include <cstdint>

#include "packed_board.h"

namespace board_signature {

// The rows of a board in row order, each its exact row field: column c at bit
// (c - 12) mod 40. A fixed rotation of every row, which no comparison here can see.
template <class Rows>
[[gnu::always_inline]] inline void exactRows(const PackedBoard& board, Rows& rows) {
    for (int row = 0; row < BOARD_SIZE; ++row)
        rows[row] = (board.lanes[packedLane(row)] >> PACKED_ROW_FIELD_SHIFT) & PACKED_ROW_MASK;
}

// The row moved right by `columns` (0 to 39) on the torus.
inline constexpr std::uint64_t rotateRow(std::uint64_t row, int columns) {
    return columns == 0 ? row : ((row << columns) | (row >> (BOARD_SIZE - columns))) & PACKED_ROW_MASK;
}

// A code for each pair of live counts of two rows, one above the other (0 to 40 each):
// the steps of a splitmix sequence, far apart for every pair. Worked out by the compiler.
inline constexpr int ROW_COUNTS = BOARD_SIZE + 1;
struct PairCodes {
    std::uint64_t codes[ROW_COUNTS * ROW_COUNTS];
    constexpr PairCodes() : codes() {
        std::uint64_t state = 0;
        for (std::uint64_t& code : codes) {
            state += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = state;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            code = z ^ (z >> 31);
        }
    }
};
inline constexpr PairCodes PAIR_CODES{};

inline constexpr std::uint64_t mixed(std::uint64_t value) {
    value *= 0x9E3779B97F4A7C15ull;
    return value ^ (value >> 29);
}

// The lane of the row below each lane's row: lane 4j + k holds row j + 10k (packedLane).
struct LanesBelow {
    int lanes[BOARD_SIZE];
    constexpr LanesBelow() : lanes() {
        for (int row = 0; row < BOARD_SIZE; ++row)
            lanes[packedLane(row)] = packedLane((row + 1) % BOARD_SIZE);
    }
};
inline constexpr LanesBelow LANES_BELOW{};

// The live counts of the rows in their cyclic order, as codes of each row and the row
// below it, summed so that where the cycle starts does not count; and, for how the rows
// lie side by side, the exclusive or of all rows, which a shift only rotates: its count
// and its overlaps with itself rotated one and two columns.
template <class P>
[[gnu::always_inline]] inline std::uint64_t signature(const PackedBoard& board) {
    int counts[BOARD_SIZE];  // by lane
    std::uint64_t folded = 0;
#pragma GCC unroll 40
    for (int lane = 0; lane < BOARD_SIZE; ++lane) {
        counts[lane] = P::count(board.lanes[lane] & PACKED_ROW_FIELD);
        folded ^= board.lanes[lane];
    }
    std::uint64_t sum = 0;
#pragma GCC unroll 40
    for (int lane = 0; lane < BOARD_SIZE; ++lane)
        sum += PAIR_CODES.codes[counts[lane] * ROW_COUNTS + counts[LANES_BELOW.lanes[lane]]];
    folded = (folded >> PACKED_ROW_FIELD_SHIFT) & PACKED_ROW_MASK;
    const std::uint64_t columns = static_cast<std::uint64_t>(P::count(folded)) |
                                  static_cast<std::uint64_t>(P::count(folded & rotateRow(folded, 1))) << 8 |
                                  static_cast<std::uint64_t>(P::count(folded & rotateRow(folded, 2))) << 16;
    return sum + mixed(columns);
}

}  // namespace board_signature

using BoardSignature = std::uint64_t (*)(const PackedBoard&);
// The signature by the fastest path this processor runs, chosen once. Both paths give
// the same value.
BoardSignature boardSignatureForThisMachine();
std::uint64_t boardSignaturePortable(const PackedBoard& board);
#if PACKED_HAS_AVX2_PATH
// Only where the processor has the POPCNT instruction.
std::uint64_t boardSignaturePopcnt(const PackedBoard& board);
#endif

// Rows down and columns right, each from -19 to 20.
struct BoardShift {
    int down = 0;
    int right = 0;
};

// Whether `later` is `earlier` moved on the torus by a shift other than none: each cell
// (r, c) of earlier is cell (r + down, c + right) of later. Of several such shifts (a board
// that repeats along the torus), the nearest: least |down|, then least |right|, the
// positive before the negative.
bool findBoardShift(const PackedBoard& earlier, const PackedBoard& later, BoardShift& shift);
