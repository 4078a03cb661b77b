/*
 * Checks the pixel arithmetic of a grid along one axis, with no widget involved. A GridAxis holds
 * the cell sizes; CalcAxisDrawInfo combines it with the first scrolled cell, the line width and
 * the client extent into an AxisDrawInfo. That result is then the input for hit testing, cell and
 * range spans, the start of the last page and the sizing zones. In the tables a cell takes its
 * size plus one line, and a size of -1 hides it. The thumb functions are separate and work on cell
 * numbers alone.
 */
#include "framework/data/widgets/QzGridGeometry.h"

#include <QTest>

using namespace qz;

namespace {

// An axis from a list of sizes (the first `fixed` of them fixed).
GridAxis axisOf(const QList<int> &sizes, int fixed, int defaultSize = 10)
{
    // Arguments are the cell count, the number of fixed cells and the default size. The loop then
    // sets the listed sizes, where -1 makes a hidden cell.
    GridAxis axis(int(sizes.size()), fixed, defaultSize);
    for (int i = 0; i < sizes.size(); ++i)
        axis.setExtent(i, sizes.at(i));
    return axis;
}

} // namespace

class TestGridGeometry : public QObject {
    Q_OBJECT
private slots:
    void axisSizesOnlyStoredWhenChanged();
    void drawInfo_data();
    void drawInfo();
    void coordOfPoint_data();
    void coordOfPoint();
    void maxCell_data();
    void maxCell();
    void spans_data();
    void spans();
    void sizingHotZone_data();
    void sizingHotZone();
    void scrollThumb_data();
    void scrollThumb();
    void millionRowsCostOnlyTheVisibleOnes();
};

void TestGridGeometry::axisSizesOnlyStoredWhenChanged()
{
    GridAxis axis(1000, 1, 30);
    // Setting the size a cell already has by default reports no change and stores nothing.
    QVERIFY(!axis.setExtent(5, 30));
    QVERIFY(!axis.hasSizes());
    QVERIFY(axis.setExtent(5, 40));
    QVERIFY(axis.hasSizes());
    axis.setCount(1'000'000); // no array for the rows past the last changed one
    QCOMPARE(axis.extent(999'999), 30);
    // Shrinking to three cells drops the 40 of cell 5, so growing back to 1000 must not bring it
    // back.
    axis.setCount(3);
    QCOMPARE(axis.extent(2), 30);
    axis.setCount(1000);
    QCOMPARE(axis.extent(5), 30); // cut off with the rows it belonged to
    QVERIFY(axis.setExtent(5, 40));
    QCOMPARE(axis.extent(5), 40);
    QCOMPARE(axis.extent(6), 30);
    // The size travels with the moved cell; cells 0 to 4 shift up by one, so index 5 now holds the
    // former cell 4.
    axis.move(5, 0);
    QCOMPARE(axis.extent(0), 40);
    QCOMPARE(axis.extent(5), 30);
    axis.setDefaultSize(25); // discards the per-cell sizes
    QVERIFY(!axis.hasSizes());
    QCOMPARE(axis.extent(0), 25);
}

void TestGridGeometry::drawInfo_data()
{
    // A boundary is the position just after a cell's line. gridBoundary is where drawing ends, and
    // fullVisBoundary is the end of the last cell that shows completely. In the first row cell 3
    // would end at 114, past the extent of 100, so drawing stops at 100 while the last full cell
    // is 2, ending at 83.
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("fixed");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<int>("extent");
    QTest::addColumn<int>("fixedBoundary");
    QTest::addColumn<int>("gridBoundary");
    QTest::addColumn<int>("lastFull");
    QTest::addColumn<int>("fullVisBoundary");

    // 20 + 1 fixed, then 30 + 1 each: 21, 52, 83, 114...
    QTest::newRow("partial last cell") << QList<int>{20, 30, 30, 30, 30} << 1 << 1 << 1 << 100 << 21 << 100 << 2
                                       << 83;
    QTest::newRow("all fit") << QList<int>{20, 30, 30} << 1 << 1 << 1 << 200 << 21 << 83 << 2 << 83;
    // Cell 2 occupies 52 to 81 and so fits in 82 pixels. Its line at 82 does not, yet the
    // boundaries still count it and reach 83.
    QTest::newRow("exact fit counts the last line") << QList<int>{20, 30, 30} << 1 << 1 << 1 << 82 << 21 << 83 << 2
                                                    << 83;
    // Cells 1 and 2 are scrolled away, so cell 3 follows the fixed part at 21 and cell 4 ends at
    // 83.
    QTest::newRow("scrolled") << QList<int>{20, 30, 30, 30, 30} << 1 << 3 << 1 << 100 << 21 << 83 << 4 << 83;
    QTest::newRow("no lines") << QList<int>{20, 30, 30, 30} << 1 << 1 << 0 << 80 << 20 << 80 << 2 << 80;
    QTest::newRow("hidden cell takes no room") << QList<int>{20, -1, 30, 30} << 1 << 1 << 1 << 200 << 21 << 83 << 3
                                               << 83;
    // With a one-pixel line, -1 + 1 happens to cancel out. Widths 0 and 3 show that a hidden cell
    // is really skipped: adding it would move the following cells by -1 or by +2 pixels.
    QTest::newRow("hidden cell without lines takes no room")
        << QList<int>{20, -1, 30, 30} << 1 << 1 << 0 << 200 << 20 << 80 << 3 << 80;
    QTest::newRow("hidden cell between wide lines takes no room")
        << QList<int>{20, -1, 30, 30} << 1 << 1 << 3 << 200 << 23 << 89 << 3 << 89;
    QTest::newRow("wide lines") << QList<int>{20, 30, 30} << 1 << 1 << 3 << 200 << 23 << 89 << 2 << 89;
    QTest::newRow("two fixed") << QList<int>{11, 20, 30, 30} << 2 << 2 << 1 << 200 << 33 << 95 << 3 << 95;
}

void TestGridGeometry::drawInfo()
{
    QFETCH(QList<int>, sizes);
    QFETCH(int, fixed);
    QFETCH(int, first);
    QFETCH(int, lineWidth);
    QFETCH(int, extent);
    const GridAxis axis = axisOf(sizes, fixed);
    const AxisDrawInfo info = CalcAxisDrawInfo(axis, first, lineWidth, extent);
    QTEST(info.fixedBoundary, "fixedBoundary");
    QTEST(info.gridBoundary, "gridBoundary");
    QTEST(info.lastFullVisibleCell, "lastFull");
    QTEST(info.fullVisBoundary, "fullVisBoundary");
}

void TestGridGeometry::coordOfPoint_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("cell");
    // Sizes 20 | 30 30 30 30 30, line 1, extent 120.
    QTest::newRow("fixed cell") << 1 << 0 << 0;
    // A line belongs to the cell before it.
    QTest::newRow("fixed cell's line") << 1 << 20 << 0;
    QTest::newRow("first scrollable") << 1 << 21 << 1;
    QTest::newRow("second scrollable") << 1 << 52 << 2;
    QTest::newRow("after scrolling") << 3 << 21 << 3;
    // Cell 4 starts at 114 and is cut off at 120, but still counts as hit.
    QTest::newRow("partially shown cell") << 1 << 119 << 4;
    // With cell 4 first, the last cell ends at 83, and the empty space behind it is no cell.
    QTest::newRow("past the last cell") << 4 << 119 << -1;
    QTest::newRow("beyond the client") << 1 << 500 << -1;
}

void TestGridGeometry::coordOfPoint()
{
    QFETCH(int, first);
    QFETCH(int, pos);
    const GridAxis axis = axisOf({20, 30, 30, 30, 30, 30}, 1);
    QTEST(CalcAxisCoord(CalcAxisDrawInfo(axis, first, 1, 120), pos), "cell");
}

void TestGridGeometry::maxCell_data()
{
    // The expected value is the smallest first cell with which the last one still shows fully,
    // which is as far as the view needs to scroll.
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<int>("extent");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("first");
    // 21 fixed, 31 per row: three rows fit in 114 pixels.
    QTest::newRow("last page") << QList<int>{20, 30, 30, 30, 30, 30, 30} << 114 << 6 << 4;
    // Rows 4 to 6 need 21 + 3 * 31 = 114 pixels, or 113 without the last line. At 112 one row must
    // go, so the page starts at 5.
    QTest::newRow("short of a row") << QList<int>{20, 30, 30, 30, 30, 30, 30} << 112 << 6 << 5;
    QTest::newRow("last line may fall outside") << QList<int>{20, 30, 30, 30, 30, 30, 30} << 113 << 6 << 4;
    QTest::newRow("everything fits") << QList<int>{20, 30, 30} << 500 << 2 << 1;
    // Cells 5 and 3 use up 21 + 2 * 31 = 83 pixels. The hidden cell 4 costs nothing, and the
    // hidden cell 2 is not taken as the first.
    QTest::newRow("hidden cells skipped") << QList<int>{20, 30, -1, 30, -1, 30} << 83 << 5 << 3;
}

void TestGridGeometry::maxCell()
{
    QFETCH(QList<int>, sizes);
    QFETCH(int, extent);
    QFETCH(int, last);
    const GridAxis axis = axisOf(sizes, 1);
    QTEST(CalcMaxCell(CalcAxisDrawInfo(axis, 1, 1, extent), last), "first");
}

void TestGridGeometry::spans_data()
{
    // A span leaves out the line after its last cell but includes the lines between its cells:
    // cells 0 to 2 give 20 + 1 + 30 + 1 + 30 = 82.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("shows");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    // Sizes 20 | 30 30 -1 30 30 30, line 1, extent 120.
    QTest::newRow("fixed cell") << 1 << 0 << 0 << true << 0 << 20;
    QTest::newRow("first scrollable") << 1 << 1 << 1 << true << 21 << 30;
    QTest::newRow("after a hidden cell") << 1 << 4 << 4 << true << 83 << 30;
    QTest::newRow("hidden cell") << 1 << 3 << 3 << false << 0 << 0;
    // Cell 5 starts at 114, so 6 of its 30 pixels remain before the extent of 120.
    QTest::newRow("clipped at the client") << 1 << 5 << 5 << true << 114 << 6;
    QTest::newRow("beyond the client") << 1 << 6 << 6 << false << 0 << 0;
    QTest::newRow("scrolled out") << 3 << 1 << 1 << false << 0 << 0;
    QTest::newRow("range over fixed and scrollable") << 1 << 0 << 2 << true << 0 << 82;
    QTest::newRow("range starting scrolled out") << 2 << 1 << 2 << true << 21 << 30;
    QTest::newRow("range running past the client") << 1 << 1 << 6 << true << 21 << 99;
}

void TestGridGeometry::spans()
{
    QFETCH(int, first);
    QFETCH(int, from);
    QFETCH(int, to);
    const GridAxis axis = axisOf({20, 30, 30, -1, 30, 30, 30}, 1);
    const AxisDrawInfo info = CalcAxisDrawInfo(axis, first, 1, 120);
    // Without lines the cell after the hidden one starts right after the
    // one before it, not a pixel back over it.
    int noLineStart = 0, noLineLength = 0;
    QVERIFY(CellSpan(CalcAxisDrawInfo(axis, 1, 0, 120), 4, noLineStart, noLineLength));
    QCOMPARE(noLineStart, 80);
    int start = 0, length = 0;
    // Rows with equal ends check CellSpan and the others RangeSpan. When nothing shows, start and
    // length are not compared.
    const bool shows = from == to ? CellSpan(info, from, start, length) : RangeSpan(info, from, to, start, length);
    QTEST(shows, "shows");
    if (shows) {
        QTEST(start, "start");
        QTEST(length, "length");
    }
}

void TestGridGeometry::sizingHotZone_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<bool>("hit");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("offset");
    // Sizes 20 | 30 30 30, line 1, extent 200: column 1 ends at 51; the zone
    // of a one-pixel line reaches 3 pixels before it and 4 after.
    QTest::newRow("on the line") << 51 << true << 1 << 0;
    // The offset is the line's position minus the mouse position: 51 - 48 = 3 before it and 51 -
    // 55 = -4 after it.
    QTest::newRow("three before") << 48 << true << 1 << 3;
    QTest::newRow("four before is outside") << 47 << false << -1 << 0;
    QTest::newRow("four after") << 55 << true << 1 << -4;
    QTest::newRow("five after is outside") << 56 << false << -1 << 0;
    QTest::newRow("second line") << 82 << true << 2 << 0;
}

void TestGridGeometry::sizingHotZone()
{
    QFETCH(int, pos);
    const GridAxis axis = axisOf({20, 30, 30, 30}, 1);
    const SizingHit hit = CalcAxisSizing(CalcAxisDrawInfo(axis, 1, 1, 200), pos);
    QTEST(hit.hit, "hit");
    if (hit.hit) {
        QTEST(hit.index, "index");
        QTEST(hit.sizingOfs, "offset");
    }
}

void TestGridGeometry::scrollThumb_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("minFirst");
    QTest::addColumn<int>("maxFirst");
    QTest::addColumn<int>("thumb");
    QTest::newRow("top") << 1 << 1 << 101 << 0;
    QTest::newRow("bottom") << 101 << 1 << 101 << 127;
    // 50 of 100 steps on a scale of 127 is 63.5, rounded up to 64.
    QTest::newRow("middle") << 51 << 1 << 101 << 64;
    // An empty range must give 0 and not divide by its length of zero.
    QTest::newRow("nothing to scroll") << 1 << 1 << 1 << 0;
    QTest::newRow("a million rows") << 500001 << 1 << 1000001 << 64;
}

void TestGridGeometry::scrollThumb()
{
    QFETCH(int, first);
    QFETCH(int, minFirst);
    QFETCH(int, maxFirst);
    QFETCH(int, thumb);
    QCOMPARE(ScrollThumbOf(first, minFirst, maxFirst), thumb);
    // Back from the thumb lands on the first cell of that position.
    if (maxFirst > minFirst) {
        QCOMPARE(FirstOfScrollThumb(0, minFirst, maxFirst), minFirst);
        QCOMPARE(FirstOfScrollThumb(GridScrollMax, minFirst, maxFirst), maxFirst);
        // One thumb position stands for (maxFirst - minFirst) / GridScrollMax cells, so the way
        // back may miss by that many, plus one for rounding.
        QVERIFY(qAbs(FirstOfScrollThumb(thumb, minFirst, maxFirst) - first) <= (maxFirst - minFirst) / GridScrollMax + 1);
    }
}

void TestGridGeometry::millionRowsCostOnlyTheVisibleOnes()
{
    // The layout of a screen near the end of a million rows must not walk the
    // rows before it: each call stops at the client's edge.
    GridAxis rows(1'000'001, 1, 30);
    const AxisDrawInfo info = CalcAxisDrawInfo(rows, 999'990, 1, 310);
    // The fixed row takes 31 of the 310 pixels, and the other 279 hold exactly nine rows, 999,990
    // to 999,998. The last page likewise starts nine rows from the end, at 999,992.
    QCOMPARE(info.lastFullVisibleCell, 999'998);
    QCOMPARE(CalcMaxCell(info, 1'000'000), 999'992);
    QCOMPARE(CalcAxisCoord(info, 40), 999'990);
    int start = 0, length = 0;
    QVERIFY(!CellSpan(info, 5, start, length));
}

QTEST_APPLESS_MAIN(TestGridGeometry)
#include "tst_gridgeometry.moc"
