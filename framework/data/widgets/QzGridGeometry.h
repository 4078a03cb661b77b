#pragma once

#include <QList>

namespace qz {

// One axis of the grid (the columns or the rows): how many cells, how many of
// them are fixed, and the size of each. Sizes are kept in an array only up to
// the last cell whose size differs from the default, so a grid with a million
// rows of the default height (and a title row of its own) costs nothing per
// row. A size of -1 hides the cell: with a line width of 1 it takes no room.
class GridAxis {
public:
    GridAxis(int count, int fixed, int defaultSize);

    int count() const { return m_count; }
    int fixed() const { return m_fixed; }
    int defaultSize() const { return m_default; }
    int extent(int index) const { return index < m_sizes.size() ? m_sizes.at(index) : m_default; }
    bool hasSizes() const { return !m_sizes.isEmpty(); }

    // Counts are checked by the grid; the axis only keeps its arrays in step.
    void setCount(int count);
    void setFixed(int fixed) { m_fixed = fixed; }
    // Discards per-cell sizes: every cell takes the new default.
    void setDefaultSize(int size);
    // Returns whether the size changed.
    bool setExtent(int index, int size);
    // Moves the size of cell `from` to `to`, shifting those between.
    void move(int from, int to);

private:
    int m_count;
    int m_fixed;
    int m_default;
    QList<int> m_sizes;
};

// Pixels a cell of `extent` takes with its line of `lineWidth`: none for a
// hidden cell (a negative extent).
constexpr int CellRoom(int extent, int lineWidth) { return extent < 0 ? 0 : extent + lineWidth; }

// Where one axis lies on the screen for a given first scrollable cell and a
// given client extent. Positions are in pixels from the client's left or top.
struct AxisDrawInfo {
    const GridAxis *axis = nullptr;
    int effectiveLineWidth = 0; // the line width, or 0 when the axis draws no lines
    int fixedBoundary = 0;      // far edge of the fixed cells (lines included)
    int gridBoundary = 0;       // far edge of the last cell shown (or the extent)
    int gridExtent = 0;         // client width or height
    int lastFullVisibleCell = 0;
    int fullVisBoundary = 0;    // far edge of the last fully visible cell
    int fixedCellCount = 0;
    int firstGridCell = 0;      // first scrollable cell shown (LeftCol / TopRow)
    int gridCellCount = 0;

    int extent(int index) const { return axis->extent(index); }
    // Pixels a cell takes with its line; a hidden cell takes none, whatever
    // the line width.
    int room(int index) const { return CellRoom(axis->extent(index), effectiveLineWidth); }
};

struct GridDrawInfo {
    AxisDrawInfo horz;
    AxisDrawInfo vert;
};

// Lays one axis out from `firstCell` on, in a client `extent` pixels long.
AxisDrawInfo CalcAxisDrawInfo(const GridAxis &axis, int firstCell, int lineWidth, int extent);

// The cell at `pos`, or -1 when no cell lies there.
int CalcAxisCoord(const AxisDrawInfo &info, int pos);

// The smallest first scrollable cell that still shows `last` fully at the far
// end of the client (the first cell of the last page when `last` is the last
// cell).
int CalcMaxCell(const AxisDrawInfo &info, int last);

// Start of cell `index` on the screen and its length; false when the cell is
// not on the screen (scrolled out, hidden, or beyond the client).
bool CellSpan(const AxisDrawInfo &info, int index, int &start, int &length);

// The span from cell `first` to cell `last` as it shows on the screen,
// clipped to the client; false when nothing of it shows.
bool RangeSpan(const AxisDrawInfo &info, int first, int last, int &start, int &length);

// A sizing line under `pos`: the cell whose far edge it is, the line's
// position and the offset of `pos` from it. The hot zone reaches
// (7 - line width) / 2 pixels before the line and is at least 7 pixels wide.
struct SizingHit {
    bool hit = false;
    int index = -1;
    int sizingPos = 0;
    int sizingOfs = 0;
};
SizingHit CalcAxisSizing(const AxisDrawInfo &info, int pos);

// The scroll bars have the fixed range 0..127; these map the first scrollable
// cell to the thumb and back.
constexpr int GridScrollMax = 127;
int ScrollThumbOf(int first, int minFirst, int maxFirst);
int FirstOfScrollThumb(int thumb, int minFirst, int maxFirst);

} // namespace qz
