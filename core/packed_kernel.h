// The packed step written once over a vector of 64-bit lanes. Included by the
// portable and the AVX2 translation unit, each with its own lane policy P:
//   P::V           vector of P::LANES 64-bit lanes (2 or 4)
//   P::aboveWrap   the row-above vector of the first vectors (rows 0, ...), from the last
//   P::belowWrap   the row-below vector of the last vectors (rows 39, ...), from the first
//   P::Counter     add(v) sums the set bits of v; total() returns the sum
// The AVX2 unit includes this header only after switching its target on, so that the
// whole step is compiled for AVX2 there. Keep this header to templates: an ordinary
// inline function here would be compiled once per target and the linker could pick
// the AVX2 copy for the portable path.
#pragma once

#include <cstdint>

#include "packed_board.h"

namespace packed_kernel {

// The constant coefficient sources of a PackedRule: all clear and all set.
extern const std::uint64_t ZERO_LANES[BOARD_SIZE];
extern const std::uint64_t ONE_LANES[BOARD_SIZE];

template <class P>
[[gnu::always_inline]] inline typename P::V loadLanes(const std::uint64_t* lanes) {
    typename P::V v;
    __builtin_memcpy(&v, __builtin_assume_aligned(lanes, sizeof v), sizeof v);
    return v;
}

template <class P>
[[gnu::always_inline]] inline void storeLanes(std::uint64_t* lanes, typename P::V v) {
    __builtin_memcpy(__builtin_assume_aligned(lanes, sizeof v), &v, sizeof v);
}

// The neighbour count n = a + b + t of two-bit sums (the rows above and below, and the
// pair beside), at most 8, in bits n0..n3 (n3 only for 8).
template <class V>
struct NeighbourCount {
    V n0, n1, n2, n3;
};

template <class V>
[[gnu::always_inline]] inline NeighbourCount<V> neighbourCount(V a0, V a1, V b0, V b1, V t0, V t1) {
    const V u = a0 ^ b0;
    const V k0 = (a0 & b0) | (u & t0);
    const V v = a1 ^ b1;
    const V w = t1 ^ k0;
    const V x1 = a1 & b1;
    const V x2 = t1 & k0;
    return {u ^ t0, v ^ w, (x1 ^ x2) | (v & w), x1 & x2};
}

// REBUILD: the result lanes are rebuilt from their row field (drift 0); otherwise the
// drift grows by one.
template <class P, bool REBUILD>
[[gnu::always_inline]] inline StepCounts step(const PackedBoard& from, PackedBoard& to,
                                              const PackedRule& rule) {
    using V = typename P::V;
    constexpr int K = P::LANES;
    constexpr int N = BOARD_SIZE / K;  // vectors per board
    constexpr int G = 4 / K;           // vectors per group of four rows j, j+10, j+20, j+30

    alignas(32) std::uint64_t notCell[BOARD_SIZE];
    const std::uint64_t* const sources[4] = {ZERO_LANES, notCell, from.lanes, ONE_LANES};
    const std::uint64_t* c[9];
    for (int m = 0; m < 9; ++m) c[m] = sources[rule.coefficientSource[m]];

    // Per vector: the pair sum of the left and right neighbours (bits t0, t1) and the
    // three-cell sum of the row, the cell included (bits s0, s1), which is what the
    // rows above and below contribute. Each vector's sums are formed just before the
    // vector above it needs them, apart from the first and last group for the wrap.
    V pair0[N], pair1[N], three0[N], three1[N];
    auto sums = [&](int r) {
        const V x = loadLanes<P>(from.lanes + K * r);
        storeLanes<P>(notCell + K * r, ~x);
        const V left = x << 1;  // bit i now holds column i - 1
        const V right = x >> 1;
        pair0[r] = left ^ right;
        pair1[r] = left & right;
        three0[r] = pair0[r] ^ x;
        three1[r] = pair1[r] | (x & pair0[r]);
    };
    for (int r = 0; r < G; ++r) {
        sums(r);
        sums(r + G);
        sums(N - G + r);
    }

    typename P::Counter live;
    typename P::Counter changed;
#pragma GCC unroll 20
    for (int r = 0; r < N; ++r) {
        if (r + 2 * G < N - G) sums(r + 2 * G);
        const V a0 = r >= G ? three0[r - G] : P::aboveWrap(three0, r);
        const V a1 = r >= G ? three1[r - G] : P::aboveWrap(three1, r);
        const V b0 = r < N - G ? three0[r + G] : P::belowWrap(three0, r);
        const V b1 = r < N - G ? three1[r + G] : P::belowWrap(three1, r);
        const V t0 = pair0[r];
        const V t1 = pair1[r];

        const auto [n0, n1, n2, n3] = neighbourCount(a0, a1, b0, b1, t0, t1);

        auto coefficient = [&](int m) { return loadLanes<P>(c[m] + K * r); };
        const V high =
            coefficient(4) ^ (n0 & coefficient(5)) ^ (n1 & (coefficient(6) ^ (n0 & coefficient(7))));
        const V next = coefficient(0) ^ (n0 & coefficient(1)) ^
                       (n1 & (coefficient(2) ^ (n0 & coefficient(3)))) ^ (n2 & high) ^ (n3 & coefficient(8));

        const V x = loadLanes<P>(from.lanes + K * r);
        const V row = next & PACKED_ROW_FIELD;
        live.add(row);
        changed.add((next ^ x) & PACKED_ROW_FIELD);
        // The row field's columns 0..11 (bits 40..51) repeat below it, 12..23 above it.
        storeLanes<P>(to.lanes + K * r, REBUILD ? row | (row >> BOARD_SIZE) | (row << BOARD_SIZE) : next);
    }
    to.drift = REBUILD ? 0 : from.drift + 1;
    return {changed.total(), live.total()};
}

}  // namespace packed_kernel
