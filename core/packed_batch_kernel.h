// The batched step written once over a vector of 64-bit words. Included by the portable
// and the AVX2 translation unit, each with its own word policy P:
//   P::V      vector of P::WORDS 64-bit words (2 or 4), a divisor of BATCH_WORDS
// As with packed_kernel.h, the AVX2 unit includes this header after switching its target
// on, and the header holds templates only.
#pragma once

#include <cstdint>

#include "packed_batch.h"
#include "packed_kernel.h"

namespace packed_batch_kernel {

template <class V>
[[gnu::always_inline]] inline V load(const std::uint64_t* words) {
    V v;
    __builtin_memcpy(&v, __builtin_assume_aligned(words, sizeof v), sizeof v);
    return v;
}

template <class V>
[[gnu::always_inline]] inline void store(std::uint64_t* words, V v) {
    __builtin_memcpy(__builtin_assume_aligned(words, sizeof v), &v, sizeof v);
}

// A vertical counter: every bit position counts the words added with that bit set.
// Words come in blocks of eight, reduced by carry-save adders (Harley and Seal) to one
// word of weight 8 that ripples into the high planes; at most 8 * 255 words in all.
template <class V>
struct Tally {
    V ones{}, twos{}, fours{};
    V high[BATCH_COUNT_PLANES - 3]{};  // weights 8, 16, ..., 1024
    V twosA, twosB, foursA, foursB;    // within a block

    [[gnu::always_inline]] static void carrySave(V& carry, V& sum, V a, V b) {
        const V u = sum ^ a;
        carry = (sum & a) | (u & b);
        sum = u ^ b;
    }

    // Pair i (0..3) of a block of eight words; the adders of a level run as soon as both
    // of their inputs are there, so that little waits in registers.
    template <int I>
    [[gnu::always_inline]] void addPair(V a, V b) {
        carrySave(I % 2 == 0 ? twosA : twosB, ones, a, b);
        if constexpr (I % 2 == 1) carrySave(I == 1 ? foursA : foursB, twos, twosA, twosB);
        if constexpr (I == 3) {
            V eights;
            carrySave(eights, fours, foursA, foursB);
            for (V& plane : high) {
                const V carry = plane & eights;
                plane ^= eights;
                eights = carry;
            }
        }
    }

    [[gnu::always_inline]] void storePlanes(std::uint64_t (&planes)[BATCH_COUNT_PLANES][BATCH_WORDS],
                                            int base) const {
        store(planes[0] + base, ones);
        store(planes[1] + base, twos);
        store(planes[2] + base, fours);
        for (int j = 0; j < BATCH_COUNT_PLANES - 3; ++j) store(planes[3 + j] + base, high[j]);
    }
};

// COMPARE: the boards of `to` are compared with `compare`; otherwise all count as differing.
template <class P, bool COMPARE>
[[gnu::always_inline]] inline void step(const PackedBatch& from, PackedBatch& to, const BatchRule& rule,
                                        const PackedBatch& compare, BatchCounts& counts) {
    using V = typename P::V;
    constexpr int K = P::WORDS;
    constexpr int BLOCK = 8;
    static_assert(BOARD_SIZE % BLOCK == 0);

    for (int base = 0; base < BATCH_WORDS; base += K) {
        // Per row, in one of four slots: the pair sum of each cell's left and right
        // neighbours (bits t0, t1) and the three-cell sum of the row, the cell included
        // (bits s0, s1), which is what the row adds to the rows above and below it.
        // Slot 3 keeps row 0 for row 39; the others turn.
        struct RowSums {
            V pair0[BOARD_SIZE], pair1[BOARD_SIZE], three0[BOARD_SIZE], three1[BOARD_SIZE];
        };
        RowSums slots[4];
        auto sums = [&](int row, RowSums& s) {
            const std::uint64_t(*cells)[BATCH_WORDS] = from.cells + row * BOARD_SIZE;
            for (int c = 0; c < BOARD_SIZE; ++c) {
                const V left = load<V>(cells[c == 0 ? BOARD_SIZE - 1 : c - 1] + base);
                const V right = load<V>(cells[c == BOARD_SIZE - 1 ? 0 : c + 1] + base);
                const V x = load<V>(cells[c] + base);
                s.pair0[c] = left ^ right;
                s.pair1[c] = left & right;
                s.three0[c] = s.pair0[c] ^ x;
                s.three1[c] = s.pair1[c] | (x & s.pair0[c]);
            }
        };

        V dead[9], flip[9];
        for (int m = 0; m < 9; ++m) {
            dead[m] = load<V>(rule.dead[m] + base);
            flip[m] = load<V>(rule.flip[m] + base);
        }

        Tally<V> live, changed;
        V differs = COMPARE ? V{} : ~V{};
        int above = 0, here = 3;
        sums(BOARD_SIZE - 1, slots[above]);
        sums(0, slots[here]);
        for (int r = 0; r < BOARD_SIZE; ++r) {
            int below = 3;
            if (r + 1 < BOARD_SIZE) {
                below = above != 0 && here != 0 ? 0 : above != 1 && here != 1 ? 1 : 2;
                sums(r + 1, slots[below]);
            }
            const RowSums& a = slots[above];
            const RowSums& b = slots[below];
            const RowSums& t = slots[here];
            const std::uint64_t(*cells)[BATCH_WORDS] = from.cells + r * BOARD_SIZE;
            std::uint64_t(*next)[BATCH_WORDS] = to.cells + r * BOARD_SIZE;
            const std::uint64_t(*other)[BATCH_WORDS] = compare.cells + r * BOARD_SIZE;
            // One cell's word of the next generation.
            auto nextCell = [&](int c, V x) {
                const V a0 = a.three0[c], a1 = a.three1[c];
                const V b0 = b.three0[c], b1 = b.three1[c];
                const V t0 = t.pair0[c], t1 = t.pair1[c];

                const auto [n0, n1, n2, n3] = packed_kernel::neighbourCount(a0, a1, b0, b1, t0, t1);

                // The normal form over the neighbour count, once with the coefficients
                // of a dead cell and once with their change for a live one.
                auto f = [&](int m) { return dead[m] ^ (x & flip[m]); };
                const V high = f(4) ^ (n0 & f(5)) ^ (n1 & (f(6) ^ (n0 & f(7))));
                const V cell = f(0) ^ (n0 & f(1)) ^ (n1 & (f(2) ^ (n0 & f(3)))) ^ (n2 & high) ^ (n3 & f(8));
                store(next[c] + base, cell);
                if constexpr (COMPARE) differs |= cell ^ load<V>(other[c] + base);
                return cell;
            };
            auto pair = [&]<int I>(int c) {
                const V x0 = load<V>(cells[c] + base);
                const V x1 = load<V>(cells[c + 1] + base);
                const V cell0 = nextCell(c, x0);
                const V cell1 = nextCell(c + 1, x1);
                live.template addPair<I>(cell0, cell1);
                changed.template addPair<I>(cell0 ^ x0, cell1 ^ x1);
            };
            for (int c0 = 0; c0 < BOARD_SIZE; c0 += BLOCK) {
                pair.template operator()<0>(c0);
                pair.template operator()<1>(c0 + 2);
                pair.template operator()<2>(c0 + 4);
                pair.template operator()<3>(c0 + 6);
            }
            above = here;
            here = below;
        }
        live.storePlanes(counts.live, base);
        changed.storePlanes(counts.changed, base);
        store(counts.differs + base, differs);
    }
}

}  // namespace packed_batch_kernel
