#include "board_picture.h"

#include <QPainter>

QImage composeBoardPicture(const Cells& cells) {
    QImage picture(PICTURE_SIZE, PICTURE_SIZE, QImage::Format_RGB32);
    QPainter painter(&picture);
    picture.fill(BACKGROUND_COLOUR);
    painter.setPen(QPen(QColor(GRID_COLOUR), 0));  // cosmetic: one pixel, both end points drawn
    const int last = PICTURE_SIZE - 1;
    for (int at = 0; at <= last; at += CELL_PITCH) painter.drawLine(0, at, last, at);
    for (int at = 0; at <= last; at += CELL_PITCH) painter.drawLine(at, 0, at, last);
    for (int row = 0; row < BOARD_SIZE; ++row)
        for (int column = 0; column < BOARD_SIZE; ++column)
            if (cells[cellIndex(row, column)] != 0)
                painter.fillRect(column * CELL_PITCH, row * CELL_PITCH, CELL_SQUARE, CELL_SQUARE,
                                 QColor(LIVE_CELL_COLOUR));
    return picture;
}

int cellAtClientPoint(QPoint point) {
    const int px = point.x() - PICTURE_ORIGIN.x();
    const int py = point.y() - PICTURE_ORIGIN.y();
    const int last = PICTURE_SIZE - 1;
    if (px < 1 || px > last || py < 1 || py > last) return -1;
    return cellIndex((py - 1) / CELL_PITCH, (px - 1) / CELL_PITCH);
}
