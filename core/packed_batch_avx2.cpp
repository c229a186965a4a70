// The batched step with four words per vector, for processors with AVX2. As in
// packed_board_avx2.cpp, only the code below the target switch is compiled for AVX2,
// and it runs only after packedAvx2Available().
#include <cstdint>

#include "automaton.h"
#include "packed_batch.h"
#include "packed_board.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "packed_batch_kernel.h"

namespace {

struct Avx2BatchWords {
    using V = std::uint64_t __attribute__((vector_size(32)));
    static constexpr int WORDS = 4;
};

}  // namespace

void stepBatchAvx2(const PackedBatch& from, PackedBatch& to, const BatchRule& rule,
                   const PackedBatch* compare, BatchCounts& counts) {
    if (compare != nullptr)
        packed_batch_kernel::step<Avx2BatchWords, true>(from, to, rule, *compare, counts);
    else
        packed_batch_kernel::step<Avx2BatchWords, false>(from, to, rule, from, counts);
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
