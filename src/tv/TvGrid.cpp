/*
 * Derives a column count and an equal tile width from the page width, and decides from the scroll
 * position whether to load more.
 */
#include "tv/TvGrid.h"

#include <algorithm>
#include <cmath>

int TvGrid::columns(qreal width)
{
    // A width of 400 gives floor(368 / 120) = 3 columns, and tileWidth then makes each (368 - 32)
    // / 3 = 112 wide.
    return std::max(1, int(std::floor((width - 2 * sidePadding) / nominalTile)));
}

qreal TvGrid::tileWidth(qreal width)
{
    const int n = columns(width);
    return std::max<qreal>(0, (width - 2 * sidePadding - (n - 1) * spacing) / n);
}

bool TvGrid::nearEnd(qreal offset, qreal viewHeight, qreal contentHeight)
{
    const qreal maxExtent = std::max<qreal>(0, contentHeight - viewHeight);
    return offset + loadAhead >= maxExtent;
}
