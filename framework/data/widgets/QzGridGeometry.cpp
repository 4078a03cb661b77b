/*
 * Does the pixel arithmetic of the grid for one axis at a time, columns and rows alike. GridAxis
 * holds the cell sizes; CalcAxisDrawInfo lays them out from a first scrollable cell into an
 * AxisDrawInfo, which the hit tests, span and sizing functions then read. That snapshot points to
 * its axis, so it must not outlive it and must be computed again after a scroll or a size change.
 * The last functions convert between a first cell and a scroll bar thumb.
 */
#include "framework/data/widgets/QzGridGeometry.h"

#include <algorithm>

namespace qz {

GridAxis::GridAxis(int count, int fixed, int defaultSize)
    : m_count(count), m_fixed(fixed), m_default(defaultSize)
{
}

void GridAxis::setCount(int count)
{
    m_count = count;
    // Growth needs no entries, since extent() gives the default size past the end of the list.
    if (m_sizes.size() > count)
        m_sizes.resize(count);
}

void GridAxis::setDefaultSize(int size)
{
    m_default = size;
    m_sizes.clear();
}

bool GridAxis::setExtent(int index, int size)
{
    if (extent(index) == size)
        return false;
    // Cells between the old end and index get the default: with 2 entries, setting cell 5 makes 6,
    // of which 2 to 4 are default.
    if (index >= m_sizes.size())
        m_sizes.resize(index + 1, m_default);
    m_sizes[index] = size;
    return true;
}

void GridAxis::move(int from, int to)
{
    if (m_sizes.isEmpty() || from == to)
        return; // every cell has the default size
    // Both positions must exist in the list before QList::move.
    const qsizetype needed = std::max(from, to) + 1;
    if (m_sizes.size() < needed)
        m_sizes.resize(needed, m_default);
    m_sizes.move(from, to);
}

AxisDrawInfo CalcAxisDrawInfo(const GridAxis &axis, int firstCell, int lineWidth, int extent)
{
    AxisDrawInfo info;
    info.axis = &axis;
    info.effectiveLineWidth = lineWidth;
    for (int i = 0; i < axis.fixed(); ++i)
        info.fixedBoundary += CellRoom(axis.extent(i), lineWidth);
    info.fixedCellCount = axis.fixed();
    info.firstGridCell = firstCell;
    info.gridCellCount = axis.count();
    info.gridExtent = extent;
    info.gridBoundary = info.fixedBoundary;
    info.fullVisBoundary = info.fixedBoundary;
    info.lastFullVisibleCell = firstCell;
    for (int i = firstCell; i < axis.count(); ++i) {
        info.gridBoundary += CellRoom(axis.extent(i), lineWidth);
        if (info.gridBoundary > extent + lineWidth) {
            info.gridBoundary = extent;
            break;
        }
        info.lastFullVisibleCell = i;
        info.fullVisBoundary = info.gridBoundary;
    }
    return info;
}

int CalcAxisCoord(const AxisDrawInfo &info, int pos)
{
    int start = info.firstGridCell;
    int stop = info.gridCellCount - 1;
    int line = info.fixedBoundary;
    // Fixed cells are searched from 0, the others from the first one shown. A negative pos yields
    // cell 0 if there are fixed cells, otherwise -1.
    if (pos < info.fixedBoundary) {
        start = 0;
        stop = info.fixedCellCount - 1;
        line = 0;
    }
    for (int i = start; i <= stop; ++i) {
        line += info.room(i);
        if (pos < line)
            return i;
        if (line > info.gridExtent + info.effectiveLineWidth)
            break;
    }
    return -1;
}

int CalcMaxCell(const AxisDrawInfo &info, int last)
{
    int result = last;
    int line = info.gridExtent + info.effectiveLineWidth;
    for (int i = last; i >= info.fixedCellCount; --i) {
        const int extent = info.extent(i);
        if (extent <= 0)
            continue;
        line -= extent + info.effectiveLineWidth;
        if (line < info.fixedBoundary) {
            // When last is hidden and the nearest visible cell does not fit, that visible cell is
            // returned rather than the hidden one.
            if (result == last && info.extent(last) <= 0)
                result = i;
            break;
        }
        result = i;
    }
    return result;
}

namespace {

// Start of a cell on the screen: -1 for a scrollable cell scrolled out to the
// left or top, a value beyond the extent for one beyond the client.
int cellStart(const AxisDrawInfo &info, int index)
{
    int pos = 0;
    int from = 0;
    if (index >= info.fixedCellCount) {
        if (index < info.firstGridCell)
            return -1;
        pos = info.fixedBoundary;
        from = info.firstGridCell;
    }
    for (int i = from; i < index; ++i) {
        pos += info.room(i);
        // Stopping at the client's edge keeps the walk short however many cells follow.
        if (pos >= info.gridExtent)
            return info.gridExtent + 1;
    }
    return pos;
}

} // namespace

bool CellSpan(const AxisDrawInfo &info, int index, int &start, int &length)
{
    if (index < 0 || index >= info.gridCellCount)
        return false;
    const int pos = cellStart(info, index);
    const int extent = info.extent(index);
    if (pos < 0 || pos >= info.gridExtent || extent <= 0)
        return false;
    start = pos;
    // A cell of 20 starting at 90 in a client of 100 gets length 10.
    length = std::min(extent, info.gridExtent - pos);
    return true;
}

bool RangeSpan(const AxisDrawInfo &info, int first, int last, int &start, int &length)
{
    if (first > last || last < 0 || first >= info.gridCellCount)
        return false;
    first = std::max(first, 0);
    last = std::min(last, info.gridCellCount - 1);
    // A range starting among scrolled-out cells shows from the first scrollable cell on the
    // screen.
    if (first >= info.fixedCellCount && first < info.firstGridCell) {
        if (last < info.firstGridCell)
            return false;
        first = info.firstGridCell;
    }
    const int from = cellStart(info, first);
    if (from < 0 || from >= info.gridExtent)
        return false;
    int to = info.gridExtent;
    // If last lies beyond the client, the span runs to the client's edge. The else branch is
    // reached when the range starts in the fixed cells and ends among scrolled-out ones.
    if (last < info.fixedCellCount || last >= info.firstGridCell) {
        const int lastStart = cellStart(info, last);
        if (lastStart >= 0 && lastStart < info.gridExtent)
            to = std::min(info.gridExtent, lastStart + std::max(info.extent(last), 0));
    } else {
        to = info.fixedBoundary - info.effectiveLineWidth; // ends in the fixed cells
    }
    if (to <= from)
        return false;
    start = from;
    length = to - from;
    return true;
}

SizingHit CalcAxisSizing(const AxisDrawInfo &info, int pos)
{
    SizingHit hit;
    int line = info.fixedBoundary;
    int range = info.effectiveLineWidth;
    int back = 0;
    if (range < 7) {
        range = 7;
        back = (range - info.effectiveLineWidth) / 2;
    }
    for (int i = info.firstGridCell; i < info.gridCellCount; ++i) {
        if (info.extent(i) < 0)
            continue; // a hidden cell has no line of its own
        line += info.extent(i);
        if (line > info.gridBoundary)
            break;
        // With line width 1, back is 3 and range 7, so an edge at 50 is caught from 47 to 54.
        if (pos >= line - back && pos <= line - back + range) {
            hit = {true, i, line, line - pos};
            return hit;
        }
        line += info.effectiveLineWidth;
    }
    // The far edge of a cell cut off by the client is out of reach, so the client's own edge
    // stands in for it. The index can equal the cell count when the cells fill the client exactly.
    if (info.gridBoundary == info.gridExtent && pos >= info.gridExtent - back && pos <= info.gridExtent)
        hit = {true, info.lastFullVisibleCell + 1, info.gridExtent, info.gridExtent - pos};
    return hit;
}

namespace {
// a * b / d rounded to the nearest integer, as the platform's MulDiv.
qint64 mulDiv(qint64 a, qint64 b, qint64 d)
{
    const qint64 p = a * b;
    // Halves round away from zero: 5 / 2 gives 3 and -5 / 2 gives -3.
    return p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
}
} // namespace

int ScrollThumbOf(int first, int minFirst, int maxFirst)
{
    if (maxFirst <= minFirst)
        return 0;
    // For first 51 in a range of 1 to 101, 50 * 127 / 100 rounds to thumb 64; FirstOfScrollThumb
    // turns 64 back into 51. With more than 128 first cells, neighbours share a thumb position.
    return int(std::clamp<qint64>(mulDiv(first - minFirst, GridScrollMax, maxFirst - minFirst), 0, GridScrollMax));
}

int FirstOfScrollThumb(int thumb, int minFirst, int maxFirst)
{
    if (maxFirst <= minFirst)
        return minFirst;
    return minFirst + int(mulDiv(thumb, maxFirst - minFirst, GridScrollMax));
}

} // namespace qz
