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

inline constexpr std::uint64_t mixed(std::uint64_t value) {
    value *= 0x9E3779B97F4A7C15ull;
    return value ^ (value >> 29);
}

// A sum over the rows of what stays when the board moves: each row's live count, what
// it shares with the row below, and the next row's count, so that the order of the rows
// counts but not where the sequence starts; and the overlaps of the rows' exclusive or
// with itself moved one and two columns, which sees how rows lie side by side.
template <class P>
[[gnu::always_inline]] inline std::uint64_t signature(const PackedBoard& board) {
    std::uint64_t rows[BOARD_SIZE];
    exactRows(board, rows);
    std::uint64_t folded = 0;
    std::uint64_t sum = 0;
    int first = P::count(rows[0]);
    int count = first;
    for (int row = 0; row < BOARD_SIZE; ++row) {
        const std::uint64_t below = rows[row + 1 < BOARD_SIZE ? row + 1 : 0];
        const int belowCount = row + 1 < BOARD_SIZE ? P::count(below) : first;
        const int shared = P::count(rows[row] & below);
        sum += mixed(static_cast<std::uint64_t>(count) | static_cast<std::uint64_t>(shared) << 8 |
                     static_cast<std::uint64_t>(belowCount) << 16);
        folded ^= rows[row];
        count = belowCount;
    }
    const std::uint64_t columns = static_cast<std::uint64_t>(P::count(folded)) |
                                  static_cast<std::uint64_t>(P::count(folded & rotateRow(folded, 1))) << 8 |
                                  static_cast<std::uint64_t>(P::count(folded & rotateRow(folded, 2))) << 16 |
                                  std::uint64_t{1} << 24;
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
