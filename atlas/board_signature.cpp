#include "board_signature.h"

namespace {

struct PortableCount {
    static int count(std::uint64_t bits) { return __builtin_popcountll(bits); }
};

// The shifts 0, 1, -1, 2, -2, ..., 19, -19, 20: the nearest first.
struct NearestShifts {
    int values[BOARD_SIZE];
    constexpr NearestShifts() : values() {
        for (int i = 0; i < BOARD_SIZE; ++i) values[i] = i % 2 == 1 ? (i + 1) / 2 : -(i / 2);
    }
};
constexpr NearestShifts NEAREST{};

constexpr int onTorus(int value) { return (value % BOARD_SIZE + BOARD_SIZE) % BOARD_SIZE; }

}  // namespace

std::uint64_t boardSignaturePortable(const PackedBoard& board, int live) {
    return board_signature::signature<PortableCount>(board, live);
}

#if PACKED_HAS_AVX2_PATH
BoardSignature boardSignatureForThisMachine() {
    static const BoardSignature chosen = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("popcnt") ? &boardSignaturePopcnt : &boardSignaturePortable;
    }();
    return chosen;
}
#else
BoardSignature boardSignatureForThisMachine() { return &boardSignaturePortable; }
#endif

bool findBoardShift(const PackedBoard& earlier, const PackedBoard& later, BoardShift& shift) {
    std::uint64_t from[BOARD_SIZE];
    std::uint64_t to[BOARD_SIZE];
    board_signature::exactRows(earlier, from);
    board_signature::exactRows(later, to);
    int fromCount[BOARD_SIZE];
    int toCount[BOARD_SIZE];
    int anchor = -1;  // a row of earlier with a live cell, which fixes the columns
    for (int row = 0; row < BOARD_SIZE; ++row) {
        fromCount[row] = PortableCount::count(from[row]);
        toCount[row] = PortableCount::count(to[row]);
        if (anchor < 0 && fromCount[row] != 0) anchor = row;
    }
    if (anchor < 0) return false;  // an empty board only equals itself
    // The first (n, m) in the nearest order that moves every row: rows are compared by
    // their counts first, which rules out nearly every shift of the rows at once.
    for (const int down : NEAREST.values) {
        bool countsAgree = true;
        for (int row = 0; row < BOARD_SIZE && countsAgree; ++row)
            countsAgree = fromCount[row] == toCount[onTorus(row + down)];
        if (!countsAgree) continue;
        for (const int right : NEAREST.values) {
            if (down == 0 && right == 0) continue;
            const int columns = onTorus(right);
            bool same = true;
            for (int k = 0; k < BOARD_SIZE && same; ++k) {
                const int row = (anchor + k) % BOARD_SIZE;
                same = board_signature::rotateRow(from[row], columns) == to[onTorus(row + down)];
            }
            if (same) {
                shift = {down, right};
                return true;
            }
        }
    }
    return false;
}
