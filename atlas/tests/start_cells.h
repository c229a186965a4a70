// The start board of a clock second, as randomFillBoard makes it, for the atlas's tests.
#pragma once

#include <cstdint>

#include "automaton.h"

inline Cells startCellsOfSecond(std::uint32_t second) {
    RandomSource random;
    random.seedRandom(second);
    Board board;
    drawBoardCells(board, random);
    return board.cells;
}
