#pragma once

#include <QPainter>

// A 1-pixel line from (x1, y1) up to, not including, (x2, y2); horizontal or vertical. The
// bevels of the thumbnail cells and of the header bar are drawn with it.
inline void PixelLine(QPainter& dc, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    const int ex = x2 == x1 ? x2 : (x2 > x1 ? x2 - 1 : x2 + 1);
    const int ey = y2 == y1 ? y2 : (y2 > y1 ? y2 - 1 : y2 + 1);
    dc.drawLine(x1, y1, ex, ey);
}
