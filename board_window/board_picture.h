// The board picture: geometry, colours and its off-screen composition.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include "automaton.h"

inline constexpr int CELL_PITCH = 11;   // left edge to left edge of neighbouring cells
inline constexpr int CELL_SQUARE = 10;  // side of a live cell's square
inline constexpr int PICTURE_SIZE = BOARD_SIZE * CELL_PITCH + 1;  // room for the last grid line
// Client-area position of the picture's top-left pixel.
inline constexpr QPoint PICTURE_ORIGIN{130, 10};
inline constexpr QRect PICTURE_RECT{PICTURE_ORIGIN.x(), PICTURE_ORIGIN.y(), PICTURE_SIZE, PICTURE_SIZE};

inline constexpr QRgb BACKGROUND_COLOUR = qRgb(128, 128, 128);
inline constexpr QRgb GRID_COLOUR = qRgb(217, 217, 217);
inline constexpr QRgb LIVE_CELL_COLOUR = qRgb(255, 255, 0);

// Background, 41 + 41 grid lines, then a square for every live cell; a square covers
// the grid pixels of its own top row and left column.
QImage composeBoardPicture(const Cells& cells);

// The cell index that a press at this client-area point toggles, or -1 outside the board.
// The hit area lies one pixel right of and below the picture: column j answers to
// client x = 131 + 11j to 141 + 11j.
int cellAtClientPoint(QPoint point);
