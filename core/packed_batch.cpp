#include "packed_batch.h"

#include "packed_batch_kernel.h"

namespace {

// Two words per vector: SSE2 on x86-64, NEON on aarch64, through the generic vector
// operations that g++ and clang share.
struct PortableBatchWords {
    using V = std::uint64_t __attribute__((vector_size(16)));
    static constexpr int WORDS = 2;
};

}  // namespace

void setBatchRule(BatchRule& batchRule, int board, const PackedRule& rule) {
    const std::uint64_t bit = std::uint64_t{1} << (board % 64);
    const int word = board / 64;
    for (int m = 0; m < 9; ++m) {
        // Sources 0..3: clear, not the cell, the cell, set.
        const int source = rule.coefficientSource[m];
        const bool dead = source == 1 || source == 3;
        const bool live = source == 2 || source == 3;
        batchRule.dead[m][word] = (batchRule.dead[m][word] & ~bit) | (dead ? bit : 0);
        batchRule.flip[m][word] = (batchRule.flip[m][word] & ~bit) | (dead != live ? bit : 0);
    }
}

void putBatchBoard(PackedBatch& batch, int board, const PackedBoard& packed) {
    const int shift = board % 64;
    const int word = board / 64;
    const std::uint64_t bit = std::uint64_t{1} << shift;
    for (int row = 0; row < BOARD_SIZE; ++row) {
        const std::uint64_t bits = packedRowBits(packed, row);
        std::uint64_t(*cells)[BATCH_WORDS] = batch.cells + row * BOARD_SIZE;
        for (int column = 0; column < BOARD_SIZE; ++column)
            cells[column][word] = (cells[column][word] & ~bit) | (((bits >> column) & 1) << shift);
    }
}

void takeBatchBoard(const PackedBatch& batch, int board, Cells& cells) {
    for (int i = 0; i < BOARD_CELLS; ++i)
        cells[i] = static_cast<std::uint8_t>((batch.cells[i][board / 64] >> (board % 64)) & 1);
}

int batchCount(const std::uint64_t (&planes)[BATCH_COUNT_PLANES][BATCH_WORDS], int board) {
    int count = 0;
    for (int j = 0; j < BATCH_COUNT_PLANES; ++j)
        count |= static_cast<int>((planes[j][board / 64] >> (board % 64)) & 1) << j;
    return count;
}

void stepBatchPortable(const PackedBatch& from, PackedBatch& to, const BatchRule& rule,
                       const PackedBatch& compare, BatchCounts& counts) {
    packed_batch_kernel::step<PortableBatchWords>(from, to, rule, compare, counts);
}

#if PACKED_HAS_AVX2_PATH

BatchStep batchStepForThisMachine() {
    static const BatchStep chosen = packedAvx2Available() ? &stepBatchAvx2 : &stepBatchPortable;
    return chosen;
}

#else

BatchStep batchStepForThisMachine() { return &stepBatchPortable; }

#endif
