/*
 * Drives a grid widget and its in-place cell editor with synthetic key, mouse, wheel and drop
 * events, then compares the current cell, selection, scroll position, painted pixels and editor
 * state. TestGrid keeps the cell texts and records the callbacks that reach it. makeGrid() fixes
 * the geometry on which the pixel coordinates in the tests depend, and showFocused() has to run
 * before events that need keyboard focus. keyMap and mouseMap are tables of one gesture per row,
 * run on a fresh grid each time; the remaining tests cover sequences, neighbouring controls and
 * errors.
 */
#include "framework/data/widgets/QzGrids.h"
#include "framework/data/widgets/QzInplaceEdit.h"
#include "platform/DataSetTypes.h"
#include "platform/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDialog>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace qz;

// Lets QTest use the modifiers as the type of a data column.
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)

namespace {

// A grid whose cells hold texts in a table; it records what reaches it.
class TestGrid : public TQZCustomGrid {
public:
    explicit TestGrid(QWidget *parent = nullptr) : TQZCustomGrid(parent) {}

    using TQZCustomGrid::AutoScrollActive;
    using TQZCustomGrid::AutoScrollTick;
    using TQZCustomGrid::CalcDrawInfo;
    using TQZCustomGrid::DeleteRow;
    using TQZCustomGrid::ModifyScrollBar;
    using TQZCustomGrid::ScrollCode;
    using TQZCustomGrid::SetColCount;
    using TQZCustomGrid::SetColWidths;
    using TQZCustomGrid::SetDefaultColWidth;
    using TQZCustomGrid::SetFixedCols;
    using TQZCustomGrid::SetFixedRows;
    using TQZCustomGrid::SetRowCount;
    using TQZCustomGrid::SetTabStops;

    // Keyed by (column, row). A cell without an entry has an empty text.
    QHash<QPoint, QString> texts;
    // Answer of CanEditModify(), asked anew on each call, so a test can change it while the editor
    // is open.
    bool modifiable = true;
    // Makes SetEditText() throw before it stores anything, so the cell keeps its previous text.
    bool refuseText = false;
    QList<int> keysDown; // keys that reached the grid's own key handling
    // From and to index of each ColumnMoved() call, in order; rowsMoved does the same for rows.
    QList<QPair<int, int>> moved;
    QList<QPair<int, int>> rowsMoved;

    // One edit mask shared by all cells; empty means none.
    QString mask;

    QString GetEditText(int c, int r) override { return texts.value(QPoint(c, r)); }
    QString GetEditMask(int, int) const override { return mask; }
    void SetEditText(int c, int r, const QString &v) override
    {
        if (refuseText)
            throw EDatabaseError(QStringLiteral("'%1' is not a valid value").arg(v));
        texts[QPoint(c, r)] = v;
    }
    bool CanEditModify() const override { return modifiable; }
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override
    {
        // Recorded before the base class runs, since it takes the key by reference and may change
        // it.
        keysDown << key;
        TQZCustomGrid::KeyDown(key, shift);
    }
    void ColumnMoved(int from, int to) override { moved << qMakePair(from, to); }
    void RowMoved(int from, int to) override { rowsMoved << qMakePair(from, to); }

protected:
    void DrawCell(QPainter &p, int c, int r, const QRect &rect, TSWGridDrawState) override
    {
        // Cells without a text draw nothing here, which leaves a plain background for the tests
        // that compare single pixels.
        const QString t = texts.value(QPoint(c, r));
        if (!t.isEmpty())
            p.drawText(rect, Qt::AlignCenter, t);
    }
};

// Shows the widget and gives it the keyboard focus. The wait comes before setFocus() because a
// widget has the focus only while its window is active; without it hasFocus() and the painting of
// the focused cell would depend on timing.
void showFocused(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w->window());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    w->setFocus();
}

// A grid of 10 columns of 50 pixels and 20 rows, one fixed of each, in a
// viewport of 300 x 200 pixels: five scrollable columns and five scrollable
// rows show fully.
std::unique_ptr<TestGrid> makeGrid(TSWGridOptions extra = {})
{
    auto grid = std::make_unique<TestGrid>();
    // Without border and scroll bars the viewport has the full 300 x 200 pixels and starts at the
    // widget's corner, so the coordinates in the tests can be worked out by hand.
    grid->SetBorderStyle(TQZBorderStyle::None);
    grid->SetScrollBars(TQZScrollStyle::None);
    grid->SetColCount(10);
    grid->SetRowCount(20);
    grid->SetDefaultColWidth(50);
    // The extra options are added to the grid's defaults, which include the lines and range
    // selection.
    grid->SetOptions(grid->Options() | extra);
    // With lines, columns are 51 pixels apart and rows 31. Behind the fixed ones remain 249 and
    // 169 pixels: room for four whole columns (204) and part of a fifth, and for five whole rows
    // (155).
    grid->resize(300, 200);
    return grid;
}

// Paints the viewport into an image, so pixels can be read without grabbing the screen. The
// magenta ground makes a spot the grid left unpainted differ from the colours the tests expect.
QImage render(QWidget *grid)
{
    auto *area = static_cast<QAbstractScrollArea *>(grid);
    QImage img(area->viewport()->size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    area->viewport()->render(&img);
    return img;
}

} // namespace

class TestGrids : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void geometryErrors_data();
    void geometryErrors();
    void countsLowerFixedCounts();
    void paintLinesInLineColour();
    void fixedCellsAreFlat();
    void noLinesWithWidthZero();
    void receiptModeAndFooterChangeNothing();
    void selectionPaintedInHighlight();
    void keyMap_data();
    void keyMap();
    void plusNeverReachesTheGrid();
    void typedCharacterOpensEditor();
    void enterTogglesEditor();
    void editorHandsNavigationToGrid();
    void editorKeepsDelete();
    void editorLeftAndRightAtTextEnds_data();
    void editorLeftAndRightAtTextEnds();
    void editorRefusesChangesWhenNotModifiable();
    void mouseSelectsAndExtends();
    void mouseMap_data();
    void mouseMap();
    void focusLossEndsMouseStates();
    void autoScrollStepsWhileDraggingBelow();
    void columnSizingByDraggingTitleLine();
    void columnMovingByDraggingTitle();
    void wheelMovesOneRow();
    void scrollBarRangeAndSteps();
    void dialogKeepsTabAndEnterUnlessAsked();
    void tabFromTheEditorLeavesTheGrid_data();
    void tabFromTheEditorLeavesTheGrid();
    void windowShortcutsAndGridKeys_data();
    void windowShortcutsAndGridKeys();
    void deleteRowAndMoveColumn();
    void errorOfAnActionIsReported();
    void editMaskToInputMask_data();
    void editMaskToInputMask();
    void editorTakesTheCellsMask();
};

void TestGrids::defaults()
{
    // Built directly and not by makeGrid(), whose setters would cover up several of these
    // defaults.
    TestGrid grid;
    QCOMPARE(grid.ColCount(), 5);
    QCOMPARE(grid.RowCount(), 5);
    QCOMPARE(grid.FixedCols(), 1);
    QCOMPARE(grid.FixedRows(), 1);
    QCOMPARE(grid.DefaultColWidth(), 64);
    QCOMPARE(grid.DefaultRowHeight(), 30);
    QCOMPARE(grid.RowHeights(3), 30);
    QCOMPARE(grid.LineColor(), QColor(Qt::black));
    QCOMPARE(grid.GridLineWidth(), 1);
    QCOMPARE(grid.Options(), goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect);
    QCOMPARE(grid.Color(), grid.palette().color(QPalette::Base));
    QCOMPARE(grid.FixedColor(), grid.palette().color(QPalette::Button));
    QVERIFY(grid.TabStop());
    QCOMPARE(grid.Col(), 1);
    QCOMPARE(grid.Row(), 1);
}

void TestGrids::geometryErrors_data()
{
    // The number selects the call in the switch of geometryErrors().
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("message");
    QTest::newRow("negative fixed columns") << 0 << "Grid index out of range";
    QTest::newRow("fixed columns = columns") << 1 << "Fixed column count must be less than column count";
    QTest::newRow("fixed rows = rows") << 2 << "Fixed row count must be less than row count";
    QTest::newRow("cell outside") << 3 << "Grid index out of range";
    QTest::newRow("width of a missing column") << 4 << "Grid index out of range";
    QTest::newRow("last row deleted") << 5 << "Too many rows or columns deleted";
}

void TestGrids::geometryErrors()
{
    QFETCH(int, action);
    TestGrid grid;
    try {
        switch (action) {
        case 0: grid.SetFixedCols(-1); break;
        case 1: grid.SetFixedCols(5); break;
        case 2: grid.SetFixedRows(5); break;
        // A default grid has five columns, so column 9 does not exist.
        case 3: grid.MoveCurrent(9, 1, true, true); break;
        case 4: grid.SetColWidths(5, 10); break;
        case 5:
            // Going down to one row also lowers the fixed rows to 0, so the error comes from
            // deleting the only row and not from the fixed count.
            grid.SetRowCount(1);
            grid.DeleteRow(0);
            break;
        }
        QFAIL("no error raised");
    } catch (const EInvalidGridOperation &e) {
        QTEST(e.message(), "message");
    }
}

void TestGrids::countsLowerFixedCounts()
{
    TestGrid grid;
    grid.SetFixedRows(2);
    // A count of 0 is raised to 1. Since the fixed rows must stay fewer than the rows, the 2 set
    // before drops to 0; the single column below does the same to the fixed columns.
    grid.SetRowCount(0);
    QCOMPARE(grid.RowCount(), 1);
    QCOMPARE(grid.FixedRows(), 0);
    grid.SetColCount(1);
    QCOMPARE(grid.FixedCols(), 0);
}

void TestGrids::paintLinesInLineColour()
{
    auto grid = makeGrid();
    grid->show();
    // Column 0 ends at 50, its line at x = 50; row 0 ends at 30.
    QImage img = render(grid.get());
    // The points lie on the line after column 0 (x = 50), under row 0 (y = 30), after column 1 (x
    // = 51 + 50 = 101) and under row 1 (y = 31 + 30 = 61), both in the title and in the data area.
    for (const QPoint &pt : {QPoint(50, 10), QPoint(10, 30), QPoint(101, 10), QPoint(50, 45), QPoint(101, 45),
                             QPoint(75, 61)})
        QCOMPARE(img.pixelColor(pt), QColor(Qt::black));
    grid->SetLineColor(Qt::green);
    img = render(grid.get());
    for (const QPoint &pt : {QPoint(50, 10), QPoint(10, 30), QPoint(101, 10), QPoint(50, 45), QPoint(101, 45)})
        QCOMPARE(img.pixelColor(pt), QColor(Qt::green));
    // Cells between the lines keep their colours.
    QCOMPARE(img.pixelColor(125, 76), grid->Color());
    QCOMPARE(img.pixelColor(25, 15), grid->FixedColor());
}

void TestGrids::fixedCellsAreFlat()
{
    auto grid = makeGrid();
    // A middle grey leaves room for lighter and darker edges, so a bevel would show up in the
    // comparison.
    grid->SetFixedColor(QColor(200, 200, 200));
    grid->show();
    const QImage img = render(grid.get());
    // The title cell of column 1 spans x 51..100, y 0..29: its edge pixels
    // are the fixed colour, not a light and dark bevel.
    for (const QPoint &pt : {QPoint(51, 0), QPoint(52, 1), QPoint(100, 29), QPoint(99, 28), QPoint(51, 29),
                             QPoint(100, 0)})
        QCOMPARE(img.pixelColor(pt), QColor(200, 200, 200));
}

void TestGrids::noLinesWithWidthZero()
{
    auto grid = makeGrid();
    grid->SetGridLineWidth(0);
    grid->show();
    const QImage img = render(grid.get());
    // Cells touch: column 1 starts at 50 and row 1 at 30.
    QCOMPARE(grid->CellRect(1, 1), QRect(50, 30, 50, 30));
    // Checks both sides of each seam: x = 49 is still the fixed column and x = 50 already column
    // 1, while y = 59 and 60 are the last pixel of row 1 and the first of row 2. None of the
    // points lies in the current cell (1,1), which is painted differently.
    QCOMPARE(img.pixelColor(50, 75), grid->Color());
    QCOMPARE(img.pixelColor(49, 75), grid->FixedColor());
    QCOMPARE(img.pixelColor(125, 59), grid->Color());
    QCOMPARE(img.pixelColor(125, 60), grid->Color());
}

void TestGrids::receiptModeAndFooterChangeNothing()
{
    auto grid = makeGrid();
    int footerCalls = 0;
    // The handler is set before the first rendering, so the two images differ by the option alone.
    grid->OnDrawFooter = [&](TQZCustomGrid *, int, int, QRect &, TSWGridDrawState) { ++footerCalls; };
    grid->show();
    const QImage before = render(grid.get());
    grid->SetOptions(grid->Options() | goReceiptMode);
    QCOMPARE(render(grid.get()), before);
    QCOMPARE(footerCalls, 0);
}

void TestGrids::selectionPaintedInHighlight()
{
    auto grid = makeGrid();
    showFocused(grid.get());
    // The corners are given as left, top, right, bottom. The pixels read below are the middles of
    // cells (1,1), (2,1) and (2,2).
    grid->SetSelection({1, 1, 2, 2});
    const QImage img = render(grid.get());
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    // The anchor cell (1,1) is selected; the current cell (2,2) is focused and
    // keeps the window colour without goDrawFocusSelected.
    QCOMPARE(img.pixelColor(75, 45), highlight);
    QCOMPARE(img.pixelColor(125, 45), highlight);
    QCOMPARE(img.pixelColor(125, 76), grid->Color());
    grid->SetOptions(grid->Options() | goDrawFocusSelected);
    QCOMPARE(render(grid.get()).pixelColor(125, 76), highlight);
}

void TestGrids::keyMap_data()
{
    // Each row names a start cell, one key press and the state expected after it. topRow and
    // leftCol are the first scrollable row and column in view, so a row also tells whether the key
    // scrolled.
    QTest::addColumn<TSWGridOptions>("options");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<int>("topRow");
    QTest::addColumn<QRect>("selection"); // left, top, right, bottom as x, y, width-1, height-1
    QTest::addColumn<bool>("editor");
    QTest::addColumn<int>("leftCol");

    const TSWGridOptions none = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    // The same options without range selection, where a shifted key moves the current cell and the
    // selection stays one cell.
    const TSWGridOptions lines = none & ~TSWGridOptions(goRangeSelect);
    const auto noMods = Qt::KeyboardModifiers(Qt::NoModifier);
    const auto ctrl = Qt::KeyboardModifiers(Qt::ControlModifier);
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    // Builds the rectangle from two corner cells, both included. keyMap() converts the grid's
    // selection the same way, so the two can be compared directly.
    auto sel = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };

    QTest::newRow("down") << none << QPoint(3, 3) << int(Qt::Key_Down) << noMods << QPoint(3, 4) << 1
                          << sel(3, 4, 3, 4) << false << 1;
    QTest::newRow("up stops below fixed") << none << QPoint(3, 1) << int(Qt::Key_Up) << noMods << QPoint(3, 1) << 1
                                          << sel(3, 1, 3, 1) << false << 1;
    QTest::newRow("right") << none << QPoint(3, 3) << int(Qt::Key_Right) << noMods << QPoint(4, 3) << 1
                           << sel(4, 3, 4, 3) << false << 1;
    QTest::newRow("left stops at first scrollable") << none << QPoint(1, 3) << int(Qt::Key_Left) << noMods
                                                    << QPoint(1, 3) << 1 << sel(1, 3, 1, 3) << false << 1;
    QTest::newRow("home") << none << QPoint(6, 3) << int(Qt::Key_Home) << noMods << QPoint(1, 3) << 1
                          << sel(1, 3, 1, 3) << false << 1;
    // Columns 6 to 9 end at 51 + 4 * 51 = 255. Starting at column 5 would need 305 of the 300
    // pixels, so the view has to begin at 6.
    QTest::newRow("end") << none << QPoint(2, 3) << int(Qt::Key_End) << noMods << QPoint(9, 3) << 1
                         << sel(9, 3, 9, 3) << false << 6;
    QTest::newRow("ctrl home") << none << QPoint(6, 8) << int(Qt::Key_Home) << ctrl << QPoint(1, 1) << 1
                               << sel(1, 1, 1, 1) << false << 1;
    // Five rows fit, so the last page starts at row 15 and shows 15 to 19.
    QTest::newRow("ctrl end scrolls to the last page") << none << QPoint(2, 3) << int(Qt::Key_End) << ctrl
                                                       << QPoint(9, 19) << 15 << sel(9, 19, 9, 19) << false << 6;
    // A page is the fully visible rows less one (rows 1 to 5 show).
    QTest::newRow("page down moves the view too") << none << QPoint(2, 2) << int(Qt::Key_PageDown) << noMods
                                                  << QPoint(2, 6) << 5 << sel(2, 6, 2, 6) << false << 1;
    // The cursor stops at row 5, the last one fully in view, and the view stays where it is; the
    // plain key moves both by four rows.
    QTest::newRow("ctrl page down: last visible row") << none << QPoint(2, 2) << int(Qt::Key_PageDown) << ctrl
                                                      << QPoint(2, 5) << 1 << sel(2, 5, 2, 5) << false << 1;
    QTest::newRow("ctrl down scrolls the view only") << none << QPoint(2, 2) << int(Qt::Key_Down) << ctrl
                                                     << QPoint(2, 2) << 2 << sel(2, 2, 2, 2) << false << 1;
    // The key moves the current cell to (2,3) and leaves the anchor at (2,2). A shift click in
    // mouseMap works the other way round: there the current cell stays and the opposite corner
    // moves.
    QTest::newRow("shift down extends") << none << QPoint(2, 2) << int(Qt::Key_Down) << shift << QPoint(2, 3) << 1
                                        << sel(2, 2, 2, 3) << false << 1;
    QTest::newRow("shift down without range select") << lines << QPoint(2, 2) << int(Qt::Key_Down)
                                                     << shift << QPoint(2, 3) << 1 << sel(2, 3, 2, 3) << false << 1;
    QTest::newRow("tab") << (none | goTabs) << QPoint(2, 2) << int(Qt::Key_Tab) << noMods << QPoint(3, 2) << 1
                         << sel(3, 2, 3, 2) << false << 1;
    // Behind the last column Tab goes on at the first scrollable column of the next row, and from
    // the last row back to the first.
    QTest::newRow("tab wraps to the next row") << (none | goTabs) << QPoint(9, 2) << int(Qt::Key_Tab) << noMods
                                               << QPoint(1, 3) << 1 << sel(1, 3, 1, 3) << false << 1;
    QTest::newRow("tab wraps from the last row to the first")
        << (none | goTabs) << QPoint(9, 19) << int(Qt::Key_Tab) << noMods << QPoint(1, 1) << 1
        << sel(1, 1, 1, 1) << false << 1;
    // Going back to column 9 scrolls sideways as well, so the view ends up starting at column 6.
    QTest::newRow("shift tab back to the previous row") << (none | goTabs) << QPoint(1, 3)
                                                        << int(Qt::Key_Backtab) << shift << QPoint(9, 2) << 1
                                                        << sel(9, 2, 9, 2) << false << 6;
    // keyMap() looks for the words "tab stop" in this name and then takes the tab stops of columns
    // 3 and 4 away. No other row may contain these words, and renaming this one changes its setup.
    QTest::newRow("tab skips columns without tab stop") << (none | goTabs) << QPoint(2, 2) << int(Qt::Key_Tab)
                                                        << noMods << QPoint(5, 2) << 1 << sel(5, 2, 5, 2) << false << 2;
    QTest::newRow("tab without goTabs stays") << none << QPoint(2, 2) << int(Qt::Key_Tab) << noMods << QPoint(2, 2)
                                              << 1 << sel(2, 2, 2, 2) << false << 1;
    QTest::newRow("f2 shows the editor") << (none | goEditing) << QPoint(2, 2) << int(Qt::Key_F2) << noMods
                                         << QPoint(2, 2) << 1 << sel(2, 2, 2, 2) << true << 1;
    // With row selection the selection spans all scrollable columns, 1 to 9, and Home and End run
    // through the rows instead of the columns.
    QTest::newRow("row select: home goes to the first row")
        << (none | goRowSelect) << QPoint(1, 8) << int(Qt::Key_Home) << noMods << QPoint(1, 1) << 1
        << sel(1, 1, 9, 1) << false << 1;
    // Right scrolls the view by a column here, while the current cell stays in column 1.
    QTest::newRow("row select: right scrolls") << (none | goRowSelect) << QPoint(1, 3) << int(Qt::Key_Right)
                                               << noMods << QPoint(1, 3) << 1 << sel(1, 3, 9, 3) << false << 2;
    // Three columns make a page across (columns 1 to 4 show fully), four rows down.
    QTest::newRow("ctrl right: a page of columns") << none << QPoint(2, 3) << int(Qt::Key_Right) << ctrl
                                                   << QPoint(5, 3) << 1 << sel(5, 3, 5, 3) << false << 4;
    // Focusing column 6 first scrolls the view to columns 3 to 6. Three columns back puts the
    // cursor on 3, and the view stops at 1, the first scrollable column.
    QTest::newRow("ctrl left: a page of columns back") << none << QPoint(6, 3) << int(Qt::Key_Left) << ctrl
                                                       << QPoint(3, 3) << 1 << sel(3, 3, 3, 3) << false << 1;
    // Row 12 is first brought into view with rows 8 to 12 showing. A page of four rows then takes
    // the cursor to 8 and the top row to 4.
    QTest::newRow("page up moves the view too") << none << QPoint(2, 12) << int(Qt::Key_PageUp) << noMods
                                                << QPoint(2, 8) << 4 << sel(2, 8, 2, 8) << false << 1;
    QTest::newRow("ctrl page up: first visible row") << none << QPoint(2, 12) << int(Qt::Key_PageUp) << ctrl
                                                     << QPoint(2, 8) << 8 << sel(2, 8, 2, 8) << false << 1;
    // The view goes from row 8 to row 7 and the cursor stays on 12, although that row no longer
    // shows fully.
    QTest::newRow("ctrl up scrolls the view only") << none << QPoint(2, 12) << int(Qt::Key_Up) << ctrl
                                                   << QPoint(2, 12) << 7 << sel(2, 12, 2, 12) << false << 1;
    QTest::newRow("shift tab wraps from the first row to the last")
        << (none | goTabs) << QPoint(1, 1) << int(Qt::Key_Backtab) << shift << QPoint(9, 19) << 15
        << sel(9, 19, 9, 19) << false << 6;
    QTest::newRow("alt tab is not the grid's") << (none | goTabs) << QPoint(2, 2) << int(Qt::Key_Tab)
                                               << Qt::KeyboardModifiers(Qt::AltModifier) << QPoint(2, 2) << 1
                                               << sel(2, 2, 2, 2) << false << 1;
    QTest::newRow("row select: end goes to the last row") << (none | goRowSelect) << QPoint(1, 3)
                                                          << int(Qt::Key_End) << noMods << QPoint(1, 19) << 15
                                                          << sel(1, 19, 9, 19) << false << 1;
    QTest::newRow("row select: ctrl left does nothing") << (none | goRowSelect) << QPoint(1, 3)
                                                        << int(Qt::Key_Left) << ctrl << QPoint(1, 3) << 1
                                                        << sel(1, 3, 9, 3) << false << 1;
    QTest::newRow("backspace opens the editor") << (none | goEditing) << QPoint(2, 2) << int(Qt::Key_Backspace)
                                                << noMods << QPoint(2, 2) << 1 << sel(2, 2, 2, 2) << true << 1;
    QTest::newRow("enter opens the editor") << (none | goEditing) << QPoint(2, 2) << int(Qt::Key_Return) << noMods
                                            << QPoint(2, 2) << 1 << sel(2, 2, 2, 2) << true << 1;
    // The editor is already open because of goAlwaysShowEditor, and Enter must not close it.
    QTest::newRow("enter with always-show editor does not toggle")
        << (none | goEditing | goAlwaysShowEditor) << QPoint(2, 2) << int(Qt::Key_Return) << noMods << QPoint(2, 2)
        << 1 << sel(2, 2, 2, 2) << true << 1;
}

void TestGrids::keyMap()
{
    QFETCH(TSWGridOptions, options);
    QFETCH(QPoint, start);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, mods);
    auto grid = makeGrid();
    grid->SetOptions(options);
    // The setup depends on the row's name; see the row about skipped columns in keyMap_data().
    if (QByteArray(QTest::currentDataTag()).contains("tab stop")) {
        grid->SetTabStops(3, false);
        grid->SetTabStops(4, false);
    }
    showFocused(grid.get());
    // Moves the anchor along, so the test starts from a one-cell selection. It may scroll too,
    // which the expected top row and left column take into account.
    grid->FocusCell(start.x(), start.y(), true);
    QTest::keyClick(grid.get(), Qt::Key(key), mods);
    QTEST(QPoint(grid->Col(), grid->Row()), "cell");
    QTEST(grid->TopRow(), "topRow");
    const TGridRect s = grid->Selection();
    QTEST(QRect(QPoint(s.Left, s.Top), QPoint(s.Right, s.Bottom)), "selection");
    // InplaceEditor() may be null as long as no editor was needed, hence the test before
    // isVisible().
    QTEST(grid->InplaceEditor() && grid->InplaceEditor()->isVisible(), "editor");
    QTEST(grid->LeftCol(), "leftCol");
}

void TestGrids::plusNeverReachesTheGrid()
{
    auto grid = makeGrid(goEditing);
    QList<QChar> pressed;
    // Collects what arrives as a character. Both the main and the keypad plus must be dropped
    // before this stage, and editing is enabled to show that neither opens the editor.
    grid->OnKeyPress = [&](QObject *, QChar &ch) { pressed << ch; };
    showFocused(grid.get());
    QTest::keyClick(grid.get(), Qt::Key_Plus, Qt::NoModifier);
    QTest::keyClick(grid.get(), Qt::Key_Plus, Qt::KeypadModifier);
    QVERIFY(pressed.isEmpty());
    QVERIFY(!grid->EditorMode());
    QVERIFY(!grid->InplaceEditor() || !grid->InplaceEditor()->isVisible());
    // The key itself still reaches the key-down handling (the data grid
    // marks rows with the keypad plus key).
    QVERIFY(grid->keysDown.contains(Qt::Key_Plus));
}

void TestGrids::typedCharacterOpensEditor()
{
    auto grid = makeGrid(goEditing);
    // The old text shows that typing replaces the content: the editor must hold "a" and not
    // "olda".
    grid->texts[QPoint(1, 1)] = "old";
    showFocused(grid.get());
    QTest::keyClick(grid.get(), Qt::Key_A, Qt::NoModifier);
    QVERIFY(grid->InplaceEditor());
    QVERIFY(grid->InplaceEditor()->isVisible());
    QCOMPARE(grid->InplaceEditor()->text(), "a");
    QCOMPARE(grid->InplaceEditor()->geometry(), grid->CellRect(1, 1));
    QVERIFY(grid->InplaceEditor()->hasFocus());
    // "+" typed in the editor is dropped too.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Plus);
    QCOMPARE(grid->InplaceEditor()->text(), "a");
    // Moving on writes the text into the cell.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Down);
    QCOMPARE(grid->texts.value(QPoint(1, 1)), "a");
    QCOMPARE(grid->Row(), 2);
}

void TestGrids::enterTogglesEditor()
{
    auto grid = makeGrid(goEditing);
    grid->texts[QPoint(1, 1)] = "abc";
    showFocused(grid.get());
    QTest::keyClick(grid.get(), Qt::Key_Return);
    QVERIFY(grid->InplaceEditor()->isVisible());
    QCOMPARE(grid->InplaceEditor()->text(), "abc");
    // The second Enter goes to the editor, which now has the focus. It closes the editor and must
    // hand the focus back to the grid.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    QVERIFY(!grid->InplaceEditor()->isVisible());
    QVERIFY(!grid->EditorMode());
    QVERIFY(grid->hasFocus());
}

void TestGrids::editorHandsNavigationToGrid()
{
    auto grid = makeGrid(goEditing | goTabs);
    showFocused(grid.get());
    // The order matters: from (1,1) the keys lead to (1,2), (1,6), (2,6) and (2,5). Up could not
    // come first, because in row 1 it has nowhere to go. The editor is opened again for each key.
    for (int key : {int(Qt::Key_Down), int(Qt::Key_PageDown), int(Qt::Key_Tab), int(Qt::Key_Up)}) {
        QTest::keyClick(grid.get(), Qt::Key_F2);
        TQZInplaceEdit *edit = grid->InplaceEditor();
        QVERIFY(edit->isVisible());
        const QPoint before(grid->Col(), grid->Row());
        QTest::keyClick(edit, Qt::Key(key));
        QVERIFY2(QPoint(grid->Col(), grid->Row()) != before, qPrintable(QString::number(key, 16)));
    }
}

void TestGrids::editorKeepsDelete()
{
    auto grid = makeGrid(goEditing);
    grid->texts[QPoint(1, 1)] = "abcd";
    showFocused(grid.get());
    QTest::keyClick(grid.get(), Qt::Key_F2);
    TQZInplaceEdit *edit = grid->InplaceEditor();
    // With the caret behind "a", the first key removes "b" and the second "c". A plain line edit
    // would delete to the end of the word on Ctrl+Delete and leave just "a".
    edit->setCursorPosition(1);
    grid->keysDown.clear();
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(edit->text(), "acd"); // like Delete, one character
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), "ad");
    QVERIFY(!grid->keysDown.contains(Qt::Key_Delete));
    QVERIFY(edit->isVisible());
}

void TestGrids::editorLeftAndRightAtTextEnds_data()
{
    // The test starts in column 3 of a four-character text. caret is ignored when selectAll is
    // set, and a caretAfter of -1 means that the caret is not compared.
    QTest::addColumn<bool>("alwaysShow");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("caretAfter");
    QTest::newRow("caret in the middle moves") << true << false << 2 << int(Qt::Key_Left) << 3 << 1;
    QTest::newRow("all selected: previous cell") << true << true << 0 << int(Qt::Key_Left) << 2 << -1;
    QTest::newRow("caret at start: previous cell") << true << false << 0 << int(Qt::Key_Left) << 2 << -1;
    QTest::newRow("caret at end: next cell") << true << false << 4 << int(Qt::Key_Right) << 4 << -1;
    // Without goAlwaysShowEditor, Left never leaves the cell here, even with the whole text
    // selected.
    QTest::newRow("without always-show the editor keeps it") << false << true << 0 << int(Qt::Key_Left) << 3 << -1;
}

void TestGrids::editorLeftAndRightAtTextEnds()
{
    QFETCH(bool, alwaysShow);
    QFETCH(bool, selectAll);
    QFETCH(int, caret);
    QFETCH(int, key);
    auto grid = makeGrid(alwaysShow ? TSWGridOptions(goEditing | goAlwaysShowEditor) : TSWGridOptions(goEditing));
    grid->texts[QPoint(3, 2)] = "abcd";
    showFocused(grid.get());
    grid->FocusCell(3, 2, true);
    // Opens the editor explicitly, which the rows without goAlwaysShowEditor need.
    grid->ShowEditor();
    TQZInplaceEdit *edit = grid->InplaceEditor();
    QVERIFY(edit->isVisible());
    if (selectAll)
        edit->selectAll();
    else
        edit->setCursorPosition(caret);
    QTest::keyClick(edit, Qt::Key(key));
    QTEST(grid->Col(), "col");
    QFETCH(int, caretAfter);
    if (caretAfter >= 0)
        QCOMPARE(edit->cursorPosition(), caretAfter);
}

void TestGrids::editorRefusesChangesWhenNotModifiable()
{
    auto grid = makeGrid(goEditing);
    grid->texts[QPoint(1, 1)] = "abc";
    showFocused(grid.get());
    QTest::keyClick(grid.get(), Qt::Key_F2);
    // Switched off after the editor has opened, so the refusal has to come from a check made at
    // each change and not from the opening.
    grid->modifiable = false;
    TQZInplaceEdit *edit = grid->InplaceEditor();
    edit->setCursorPosition(1);
    QTest::keyClick(edit, Qt::Key_X);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(edit->text(), "abc");
    // Pasting and dropping text change nothing either.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    // Shift+Insert is the second key combination for pasting and must be refused like Ctrl+V.
    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    QMimeData mime;
    mime.setText(QStringLiteral("dropped"));
    // The drop is sent straight to the editor, without the drag events that come before it in real
    // use.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(edit, &drop);
    QCOMPARE(edit->text(), "abc");
    // Once the cell may change, the same paste goes in.
    grid->modifiable = true;
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(edit->text().contains("pasted"));
}

void TestGrids::mouseSelectsAndExtends()
{
    auto grid = makeGrid();
    // Counts OnClick calls. The later check asks for at least two, one for each of the first two
    // clicks.
    int clicks = 0;
    grid->OnClick = [&](QObject *) { ++clicks; };
    showFocused(grid.get());
    QWidget *vp = grid->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(125, 76)); // cell (2,2)
    QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(2, 2));
    // Pressing the button starts auto-scrolling, so it must have stopped again once the click is
    // over.
    QVERIFY(!grid->AutoScrollActive());
    QTest::mouseClick(vp, Qt::LeftButton, Qt::ShiftModifier, QPoint(175, 107)); // cell (3,3)
    const TGridRect s = grid->Selection();
    QCOMPARE(s, (TGridRect{2, 2, 3, 3}));
    QVERIFY(clicks >= 2);
    // A click in the fixed area does not move the current cell.
    QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(QPoint(grid->Col(), grid->Row()), QPoint(2, 2));

    // With goEditing a click on the current cell opens the editor.
    auto editing = makeGrid(goEditing);
    showFocused(editing.get());
    // (75,45) lies in cell (1,1), which is current from the start, so a single click is enough to
    // open the editor.
    QTest::mouseClick(editing->viewport(), Qt::LeftButton, {}, QPoint(75, 45));
    QVERIFY(editing->InplaceEditor() && editing->InplaceEditor()->isVisible());
}

// Geometry of makeGrid(): column c (c >= 1) spans x 51c .. 51c + 49 with its
// line at 51c + 50; row r (r >= 1) spans y 31r .. 31r + 29 with its line at
// 31r + 30. Column 0 and row 0 are fixed.
void TestGrids::mouseMap_data()
{
    QTest::addColumn<TSWGridOptions>("options");
    QTest::addColumn<Qt::KeyboardModifiers>("mods");
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release"); // the mouse is dragged there with the button held
    QTest::addColumn<bool>("doubleClick");
    // Over a line that can be sized the shape has to change on hovering alone, before a button
    // goes down.
    QTest::addColumn<int>("cursor");      // shape over the press point before pressing
    // Compared for presses and drags; the double-click rows do not look at it.
    QTest::addColumn<int>("stateWhileHeld");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QRect>("selection");
    QTest::addColumn<bool>("editor");
    QTest::addColumn<QString>("effect");  // widths, heights, moves and double-clicks seen

    const TSWGridOptions none = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    // Range selection removed, so a shift click has to act like a plain one.
    const TSWGridOptions lines = none & ~TSWGridOptions(goRangeSelect);
    const auto noMods = Qt::KeyboardModifiers(Qt::NoModifier);
    const auto shift = Qt::KeyboardModifiers(Qt::ShiftModifier);
    const int arrow = Qt::ArrowCursor;
    const int normal = int(TGridState::Normal);
    const int selecting = int(TGridState::Selecting);
    auto sel = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r, b)); };
    // The middles of cells (2,2), (3,3) and (1,1): cell (2,2), for example, covers x 102 to 151
    // and y 62 to 91.
    const QPoint c22(125, 76), c33(175, 107), c11(75, 45);

    QTest::newRow("click selects a cell") << none << noMods << c22 << c22 << false << arrow << selecting
                                          << QPoint(2, 2) << sel(2, 2, 2, 2) << false << "";
    // The current cell stays at (1,1) and the opposite corner goes to the clicked cell.
    QTest::newRow("shift click moves the other corner") << none << shift << c33 << c33 << false << arrow
                                                        << selecting << QPoint(1, 1) << sel(1, 1, 3, 3) << false
                                                        << "";
    QTest::newRow("shift click without range select moves") << lines << shift << c33 << c33 << false << arrow
                                                            << selecting << QPoint(3, 3) << sel(3, 3, 3, 3)
                                                            << false << "";
    QTest::newRow("drag extends the selection") << none << noMods << c22 << c33 << false << arrow << selecting
                                                << QPoint(2, 2) << sel(2, 2, 3, 3) << false << "";
    // With goEditing a press moves the current cell but does not enter the Selecting state.
    QTest::newRow("editing: click moves the current cell") << (none | goEditing) << noMods << c22 << c22 << false
                                                           << arrow << normal << QPoint(2, 2) << sel(2, 2, 2, 2)
                                                           << false << "";
    QTest::newRow("editing: click on the current cell opens the editor")
        << (none | goEditing) << noMods << c11 << c11 << false << arrow << normal << QPoint(1, 1)
        << sel(1, 1, 1, 1) << true << "";
    QTest::newRow("double click") << none << noMods << c22 << c22 << true << arrow << normal << QPoint(2, 2)
                                  << sel(2, 2, 2, 2) << false << "double";
    QTest::newRow("press on a fixed cell does nothing") << none << noMods << QPoint(75, 10) << QPoint(75, 10)
                                                        << false << arrow << normal << QPoint(1, 1)
                                                        << sel(1, 1, 1, 1) << false << "";
    // The line lies at 101; dragging it 30 pixels to the right widens column 1 from 50 to 80.
    QTest::newRow("column sizing on a title line") << (none | goColSizing) << noMods << QPoint(101, 10)
                                                   << QPoint(131, 10) << false << int(Qt::SplitHCursor)
                                                   << int(TGridState::ColSizing) << QPoint(1, 1)
                                                   << sel(1, 1, 1, 1) << false << "col 1 = 80";
    // The press is 3 pixels short of the line, and this distance is kept during the drag. Released
    // at 128, the column must still get 80 pixels, not 128 - 51 = 77.
    QTest::newRow("column line hot zone starts 3 pixels before it")
        << (none | goColSizing) << noMods << QPoint(98, 10) << QPoint(128, 10) << false << int(Qt::SplitHCursor)
        << int(TGridState::ColSizing) << QPoint(1, 1) << sel(1, 1, 1, 1) << false << "col 1 = 80";
    // In a data row the line's pixel belongs to the cell before it, so this press selects cell
    // (1,2).
    QTest::newRow("column lines size only in the fixed rows")
        << (none | goColSizing) << noMods << QPoint(101, 76) << QPoint(101, 76) << false << arrow << selecting
        << QPoint(1, 2) << sel(1, 2, 1, 2) << false << "";
    QTest::newRow("no column sizing without the option") << none << noMods << QPoint(101, 10) << QPoint(131, 10)
                                                         << false << arrow << normal << QPoint(1, 1)
                                                         << sel(1, 1, 1, 1) << false << "";
    // Row 1 has its line at y = 61; moving it down by 20 pixels makes the row 50 high.
    QTest::newRow("row sizing on a fixed column's line") << (none | goRowSizing) << noMods << QPoint(10, 61)
                                                         << QPoint(10, 81) << false << int(Qt::SplitVCursor)
                                                         << int(TGridState::RowSizing) << QPoint(1, 1)
                                                         << sel(1, 1, 1, 1) << false << "row 1 = 50";
    // x = 170 lies in column 3, which covers 153 to 202, so column 1 moves to position 3.
    QTest::newRow("column moving by its title") << (none | goColMoving) << noMods << QPoint(75, 10)
                                                << QPoint(170, 10) << false << arrow
                                                << int(TGridState::ColMoving) << QPoint(3, 1) << sel(3, 1, 3, 1)
                                                << false << "col 1 > 3"; // the current cell goes with its column
    QTest::newRow("row moving by its fixed cell") << (none | goRowMoving) << noMods << QPoint(10, 45)
                                                  << QPoint(10, 110) << false << arrow
                                                  << int(TGridState::RowMoving) << QPoint(1, 3) << sel(1, 3, 1, 3)
                                                  << false << "row 1 > 3";
}

void TestGrids::mouseMap()
{
    QFETCH(TSWGridOptions, options);
    QFETCH(Qt::KeyboardModifiers, mods);
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(bool, doubleClick);
    auto grid = makeGrid();
    grid->SetOptions(options);
    int doubles = 0;
    grid->OnDblClick = [&](QObject *) { ++doubles; };
    showFocused(grid.get());
    QWidget *vp = grid->viewport();
    // Sends the move with the held button inside the event, since a drag is recognised by it. With
    // no button it serves as a hover.
    auto moveTo = [&](const QPoint &pt, Qt::MouseButtons held) {
        QMouseEvent move(QEvent::MouseMove, pt, vp->mapToGlobal(pt), Qt::NoButton, held, mods);
        QApplication::sendEvent(vp, &move);
    };
    // Hovering comes first because the cursor shape is set by mouse movement.
    moveTo(press, Qt::NoButton);
    QTEST(int(vp->cursor().shape()), "cursor");
    if (doubleClick) {
        // As the platform delivers it: a click, then a second press that is the double-click.
        QTest::mouseClick(vp, Qt::LeftButton, mods, press);
        QMouseEvent second(QEvent::MouseButtonDblClick, press, vp->mapToGlobal(press), Qt::LeftButton,
                           Qt::LeftButton, mods);
        QApplication::sendEvent(vp, &second);
        QTest::mouseRelease(vp, Qt::LeftButton, mods, press);
    } else {
        QTest::mousePress(vp, Qt::LeftButton, mods, press);
        QTEST(int(grid->GridState()), "stateWhileHeld");
        if (release != press)
            moveTo(release, Qt::LeftButton);
        QTest::mouseRelease(vp, Qt::LeftButton, mods, release);
    }
    // Whatever the gesture was, letting go must end its state and stop the auto-scroll timer.
    QCOMPARE(grid->GridState(), TGridState::Normal);
    QVERIFY(!grid->AutoScrollActive());
    QTEST(QPoint(grid->Col(), grid->Row()), "cell");
    const TGridRect s = grid->Selection();
    QTEST(QRect(QPoint(s.Left, s.Top), QPoint(s.Right, s.Bottom)), "selection");
    QTEST(grid->InplaceEditor() && grid->InplaceEditor()->isVisible(), "editor");
    // Gathers all differences from makeGrid()'s sizes and all recorded moves. An effect the row
    // does not name therefore fails the test too, and an empty text means that nothing else
    // changed.
    QStringList effects;
    if (doubles > 0)
        effects << "double";
    for (int c = 0; c < grid->ColCount(); ++c)
        if (grid->ColWidths(c) != 50)
            effects << QStringLiteral("col %1 = %2").arg(c).arg(grid->ColWidths(c));
    for (int r = 0; r < grid->RowCount(); ++r)
        if (grid->RowHeights(r) != 30)
            effects << QStringLiteral("row %1 = %2").arg(r).arg(grid->RowHeights(r));
    for (const auto &m : grid->moved)
        effects << QStringLiteral("col %1 > %2").arg(m.first).arg(m.second);
    for (const auto &m : grid->rowsMoved)
        effects << QStringLiteral("row %1 > %2").arg(m.first).arg(m.second);
    QTEST(effects.join(QStringLiteral(", ")), "effect");
}

void TestGrids::focusLossEndsMouseStates()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // This grid sits in a layout with default column widths and its own border, so makeGrid()'s
    // coordinates do not apply and positions are taken from CellRect().
    auto *grid = new TestGrid;
    grid->SetColCount(10);
    grid->SetRowCount(20);
    grid->SetOptions(grid->Options() | goColSizing);
    auto *other = new QPushButton("other");
    layout->addWidget(grid);
    layout->addWidget(other);
    window.resize(400, 300);
    window.show();
    showFocused(grid);
    QWidget *vp = grid->viewport();
    // Selecting, with the auto-scroll timer running.
    QTest::mousePress(vp, Qt::LeftButton, {}, grid->CellRect(2, 2).center());
    QCOMPARE(grid->GridState(), TGridState::Selecting);
    QVERIFY(grid->AutoScrollActive());
    // The focus goes away while the button is still held and no release reaches the grid, so the
    // loss of focus itself has to end the state.
    other->setFocus();
    QCOMPARE(grid->GridState(), TGridState::Normal);
    QVERIFY(!grid->AutoScrollActive());
    // Sizing ends when the grid is hidden.
    grid->setFocus();
    const QRect title = grid->CellRect(1, 0);
    // right() is the cell's last pixel, so one more is the line after column 1, where sizing
    // starts.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(title.right() + 1, title.center().y()));
    QCOMPARE(grid->GridState(), TGridState::ColSizing);
    grid->hide();
    QCOMPARE(grid->GridState(), TGridState::Normal);
}

void TestGrids::autoScrollStepsWhileDraggingBelow()
{
    auto grid = makeGrid();
    showFocused(grid.get());
    QWidget *vp = grid->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(75, 170)); // row 5, the last fully shown
    QVERIFY(grid->AutoScrollActive());
    // y = 250 is below the viewport's 200 pixels, which is what makes a tick scroll.
    QMouseEvent move(QEvent::MouseMove, QPointF(75, 250), vp->mapToGlobal(QPointF(75, 250)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    const int topRow = grid->TopRow();
    // The ticks are called by hand, so the result does not depend on the timer's pace. Each
    // extends the selection by one row: 5 to 6, then 6 to 7.
    grid->AutoScrollTick();
    grid->AutoScrollTick();
    // One row per tick: the selection's far corner moves down, the view follows.
    QCOMPARE(grid->Selection().Top, 5);
    QCOMPARE(grid->Selection().Bottom, 7);
    QCOMPARE(grid->TopRow(), topRow + 2);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(75, 250));
    QVERIFY(!grid->AutoScrollActive());
    QCOMPARE(grid->GridState(), TGridState::Normal);
}

void TestGrids::columnSizingByDraggingTitleLine()
{
    auto grid = makeGrid(goColSizing);
    showFocused(grid.get());
    QWidget *vp = grid->viewport();
    // The line after column 1 lies at x = 101.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(101, 10));
    QCOMPARE(grid->GridState(), TGridState::ColSizing);
    QMouseEvent move(QEvent::MouseMove, QPointF(131, 10), vp->mapToGlobal(QPointF(131, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(131, 10));
    QCOMPARE(grid->ColWidths(1), 80);
    // The neighbour is only shifted; its own width stays. The line after column 1 is now at 51 +
    // 80 = 131, which is where the next press goes, this time in a data row.
    QCOMPARE(grid->ColWidths(2), 50);
    // Data rows are no sizing zone.
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(131, 45));
    QCOMPARE(grid->GridState(), TGridState::Selecting);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(131, 45));
}

void TestGrids::columnMovingByDraggingTitle()
{
    auto grid = makeGrid(goColMoving);
    // Marks column 2 by its width. After column 1 has moved to position 3, the marked column must
    // be found at position 1. The wider column also puts the start of column 3 at 163, so 170
    // still hits it.
    grid->SetColWidths(2, 60);
    showFocused(grid.get());
    QWidget *vp = grid->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(75, 10)); // title of column 1
    QCOMPARE(grid->GridState(), TGridState::ColMoving);
    QMouseEvent move(QEvent::MouseMove, QPointF(170, 10), vp->mapToGlobal(QPointF(170, 10)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(170, 10));
    QCOMPARE(grid->moved, (QList<QPair<int, int>>{{1, 3}}));
    // Widths travel with their columns.
    QCOMPARE(grid->ColWidths(1), 60);
}

void TestGrids::wheelMovesOneRow()
{
    auto grid = makeGrid();
    showFocused(grid.get());
    QWidget *vp = grid->viewport();
    // One wheel notch is 120 units; a negative delta turns towards the user and goes down.
    auto wheel = [&](int delta) {
        QWheelEvent e(QPointF(75, 45), vp->mapToGlobal(QPointF(75, 45)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(vp, &e);
    };
    wheel(-120);
    QCOMPARE(grid->Row(), 2);
    // From row 2 the first turn reaches row 1, and the second must stop there and not enter the
    // fixed row.
    wheel(120);
    wheel(120);
    QCOMPARE(grid->Row(), 1);
}

void TestGrids::scrollBarRangeAndSteps()
{
    auto grid = makeGrid();
    grid->SetScrollBars(TQZScrollStyle::Both);
    showFocused(grid.get());
    QScrollBar *vbar = grid->verticalScrollBar();
    QCOMPARE(vbar->minimum(), 0);
    // The bar runs from 0 to 127 however many rows there are; the grid converts between this scale
    // and row numbers.
    QCOMPARE(vbar->maximum(), 127);
    QCOMPARE(vbar->value(), 0);
    // Asked from the grid, because scroll bars that take up room leave fewer rows than makeGrid()
    // normally shows.
    const int page = grid->VisibleRowCount();
    grid->ModifyScrollBar(Qt::Vertical, TestGrid::ScrollCode::PageDown, 0);
    // A page is one row less than what is visible, so the former last full row becomes the top
    // one.
    QCOMPARE(grid->TopRow(), 1 + page - 1);
    grid->ModifyScrollBar(Qt::Vertical, TestGrid::ScrollCode::Bottom, 0);
    QCOMPARE(grid->TopRow(), grid->MaxTopLeft().Y);
    QCOMPARE(vbar->value(), 127);
    grid->ModifyScrollBar(Qt::Vertical, TestGrid::ScrollCode::ThumbPosition, 64);
    // Uses the same conversion that the geometry test checks, so this line verifies that the grid
    // applies it and not the formula itself.
    QCOMPARE(grid->TopRow(), FirstOfScrollThumb(64, 1, grid->MaxTopLeft().Y));
    grid->ModifyScrollBar(Qt::Vertical, TestGrid::ScrollCode::Top, 0);
    QCOMPARE(grid->TopRow(), 1);
    // Clicking the bar's arrow scrolls one row.
    vbar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(grid->TopRow(), 2);
    // Dragging the thumb moves the view when it is let go, or at once with
    // goThumbTracking.
    const int top = grid->TopRow();
    grid->ModifyScrollBar(Qt::Vertical, TestGrid::ScrollCode::ThumbTrack, 127);
    // Without goThumbTracking the tracking message must leave the view alone, even with the thumb
    // at the very end.
    QCOMPARE(grid->TopRow(), top);
    grid->SetOptions(grid->Options() | goThumbTracking);
    grid->ModifyScrollBar(Qt::Vertical, TestGrid::ScrollCode::ThumbTrack, 127);
    QCOMPARE(grid->TopRow(), grid->MaxTopLeft().Y);
    // The horizontal bar has the same range.
    QCOMPARE(grid->horizontalScrollBar()->maximum(), 127);
    grid->ModifyScrollBar(Qt::Horizontal, TestGrid::ScrollCode::Bottom, 0);
    QCOMPARE(grid->LeftCol(), grid->MaxTopLeft().X);
    QCOMPARE(grid->horizontalScrollBar()->value(), 127);
}

void TestGrids::dialogKeepsTabAndEnterUnlessAsked()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *grid = new TestGrid;
    grid->SetColCount(4);
    auto *ok = new QPushButton("OK");
    // The default button is what a dialog triggers on Enter when the focused control leaves the
    // key alone.
    ok->setDefault(true);
    layout->addWidget(grid);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.resize(400, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    grid->setFocus();

    // Without goTabs, Tab moves to the next control.
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(!grid->hasFocus());
    grid->setFocus();
    // With goTabs the same key stays in the grid and goes one column on, from 1 to 2.
    grid->SetOptions(grid->Options() | goTabs);
    QTest::keyClick(grid, Qt::Key_Tab);
    QVERIFY(grid->hasFocus());
    QCOMPARE(grid->Col(), 2);

    // With goEditing the grid keeps Enter; without it the dialog's default
    // button takes it.
    grid->SetOptions(grid->Options() | goEditing);
    QTest::keyClick(grid, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // Closes the editor opened by Enter and returns the focus to the grid; otherwise the next
    // Enter would not test the grid without goEditing.
    grid->HideEditor();
    grid->setFocus();
    grid->SetOptions(grid->Options() & ~TSWGridOptions(goEditing));
    QTest::keyClick(grid, Qt::Key_Return);
    // Accepted can only come from the click on OK, which proves that Enter got through to the
    // dialog.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestGrids::tabFromTheEditorLeavesTheGrid_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("tab: the control after the grid") << false;
    QTest::newRow("shift tab: the control before the grid") << true;
}

void TestGrids::tabFromTheEditorLeavesTheGrid()
{
    // Without goTabs, Tab in the cell editor moves on through the window's
    // controls as it does from the grid itself.
    QFETCH(bool, backwards);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // The controls are added in the order before, grid, after, which is also their Tab order.
    auto *before = new QPushButton("before");
    auto *grid = new TestGrid;
    auto *after = new QPushButton("after");
    layout->addWidget(before);
    layout->addWidget(grid);
    layout->addWidget(after);
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->SetOptions(grid->Options() | goEditing);
    grid->texts[QPoint(1, 1)] = "abc";
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F2);
    QVERIFY(grid->InplaceEditor()->hasFocus());
    // F2 places the caret behind the text, so the typed letter is appended and gives "abcx".
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_X);
    if (backwards)
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    else
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), backwards ? before : after);
    QVERIFY(!grid->InplaceEditor()->isVisible());
    QCOMPARE(grid->texts.value(QPoint(1, 1)), "abcx"); // what was typed is kept
}

void TestGrids::windowShortcutsAndGridKeys_data()
{
    // Tells for each key whether a window shortcut on the same key wins or the grid, or its open
    // editor, keeps the key for itself.
    QTest::addColumn<TSWGridOptions>("options");
    QTest::addColumn<bool>("inEditor");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("windowTakesIt");
    const TSWGridOptions none = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    QTest::newRow("arrows stay with the grid") << none << false << int(Qt::Key_Down) << false;
    QTest::newRow("enter goes to the window") << none << false << int(Qt::Key_Return) << true;
    QTest::newRow("enter stays with an editing grid") << (none | goEditing) << false << int(Qt::Key_Return) << false;
    QTest::newRow("tab goes to the window") << none << false << int(Qt::Key_Tab) << true;
    QTest::newRow("tab stays with goTabs") << (none | goTabs) << false << int(Qt::Key_Tab) << false;
    // Row selection switches goTabs off in effect, so Tab belongs to the window again.
    QTest::newRow("tab goes to the window with row select")
        << (none | goTabs | goRowSelect) << false << int(Qt::Key_Tab) << true;
    QTest::newRow("letters go to the window") << none << false << int(Qt::Key_A) << true;
    QTest::newRow("letters stay with an editing grid") << (none | goEditing) << false << int(Qt::Key_A) << false;
    // F2 opens the editor when nothing else wants it, but a window shortcut on F2 goes first, even
    // with goEditing.
    QTest::newRow("f2 is the window's") << (none | goEditing) << false << int(Qt::Key_F2) << true;
    QTest::newRow("editor: up stays") << (none | goEditing) << true << int(Qt::Key_Up) << false;
    QTest::newRow("editor: enter stays") << (none | goEditing) << true << int(Qt::Key_Return) << false;
    QTest::newRow("editor: tab stays with goTabs") << (none | goEditing | goTabs) << true << int(Qt::Key_Tab)
                                                  << false;
    QTest::newRow("editor: tab goes to the window") << (none | goEditing) << true << int(Qt::Key_Tab) << true;
    QTest::newRow("editor: letters stay") << (none | goEditing) << true << int(Qt::Key_A) << false;
    QTest::newRow("editor: escape goes to the window") << (none | goEditing) << true << int(Qt::Key_Escape)
                                                       << true;
}

void TestGrids::windowShortcutsAndGridKeys()
{
    QFETCH(TSWGridOptions, options);
    QFETCH(bool, inEditor);
    QFETCH(int, key);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new TestGrid;
    layout->addWidget(grid);
    auto *action = new QAction(&window);
    // The shortcut is the bare key without modifiers. Qt first offers such a key to the focused
    // widget, which can claim it; otherwise the action fires.
    action->setShortcut(QKeySequence(key));
    window.addAction(action);
    int triggered = 0;
    connect(action, &QAction::triggered, this, [&] { ++triggered; });
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    grid->SetOptions(options);
    grid->setFocus();
    // Keys go to the widget that has the focus: the grid, or the cell editor once it is open.
    QWidget *target = grid;
    if (inEditor) {
        grid->ShowEditor();
        QVERIFY(grid->InplaceEditor() && grid->InplaceEditor()->isVisible());
        target = grid->InplaceEditor();
        QCOMPARE(QApplication::focusWidget(), target);
    }
    QTest::keyClick(target, Qt::Key(key));
    // The action must fire exactly once when the window takes the key; a second firing would fail
    // as well.
    QTEST(triggered == 1, "windowTakesIt");
}

void TestGrids::deleteRowAndMoveColumn()
{
    auto grid = makeGrid();
    grid->SetColWidths(3, 70);
    grid->FocusCell(3, 4, true);
    grid->MoveColumn(3, 6);
    QCOMPARE(grid->ColWidths(6), 70);
    QCOMPARE(grid->Col(), 6); // the current cell goes with its column
    // Taking column 1 out and putting it back at 6 shifts columns 2 to 6 one to the left, so the
    // current cell goes from 6 to 5.
    grid->MoveColumn(1, 6);
    QCOMPARE(grid->Col(), 5);
    // The deleted row lies above the current one, so the row number drops from 4 to 3 and the cell
    // stays on the same content.
    grid->DeleteRow(2);
    QCOMPARE(grid->RowCount(), 19);
    QCOMPARE(grid->Row(), 3);
}

void TestGrids::errorOfAnActionIsReported()
{
    // Has to exist before the failure, so the message the grid shows is recorded here and can be
    // compared.
    ScriptedMessages messages;
    auto grid = makeGrid(goEditing);
    showFocused(grid.get());
    QTest::keyClick(grid.get(), Qt::Key_X);
    // Set once the editor holds "x", so the refusal hits the write that moving down causes. The
    // exception must end up as one error message and not escape from the key handler.
    grid->refuseText = true;
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Down); // writing "x" fails
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(messages.last().text, "'x' is not a valid value");
    QCOMPARE(messages.last().kind, MsgKind::Error);
}

void TestGrids::editMaskToInputMask_data()
{
    // An edit mask has up to three parts separated by semicolons: the pattern, a flag for storing
    // the literals, and the blank character. The input mask keeps the pattern and the blank, with
    // "_" when none is given.
    QTest::addColumn<QString>("editMask");
    QTest::addColumn<QString>("inputMask");
    QTest::newRow("none") << "" << "";
    // The leading "!" and the middle part disappear. A required digit is 0 in the edit mask but 9
    // in Qt's, and the slashes stay as separators.
    QTest::newRow("date: digits that must be typed") << "!0000/00/00;1;_" << "9999/99/99;_";
    // The reverse case: 9, an optional digit, becomes Qt's 0. The blank character is a space here
    // and must survive at the end.
    QTest::newRow("digits that may be typed") << "999;0; " << "000; ";
    QTest::newRow("letters, letters or digits, anything") << "LlAaCc" << "AaNnXx;_";
    // "<>" ends the case conversion, which Qt writes as "!".
    QTest::newRow("case") << ">LL<ll<>cc" << ">AA<aa!xx;_";
    // An already escaped 0 stays escaped. N, D, X and x are plain text in the edit mask but have a
    // meaning in Qt's, so they get a backslash.
    QTest::newRow("literals Qt would read as mask letters") << "\\0N-D-Xx" << "\\0\\N-\\D-\\X\\x;_";
    // Inside the pattern an underscore stands for a literal space; as the last part it is the
    // blank character.
    QTest::newRow("a space") << "00_00" << "99 99;_";
}

void TestGrids::editMaskToInputMask()
{
    QFETCH(QString, editMask);
    QTEST(EditMaskToInputMask(editMask), "inputMask");
}

void TestGrids::editorTakesTheCellsMask()
{
    auto grid = makeGrid(goEditing);
    // Set before the editor opens, because the mask is read from the cell and converted by
    // EditMaskToInputMask().
    grid->mask = QStringLiteral("!0000-00-00;1;_");
    showFocused(grid.get());
    QTest::keyClick(grid.get(), Qt::Key_2); // opens the editor with the digit typed
    TQZInplaceEdit *edit = grid->InplaceEditor();
    QCOMPARE(edit->inputMask(), "9999-99-99;_");
    QTest::keyClicks(edit, "024x0105");
    QCOMPARE(edit->text(), "2024-01-05"); // the letter is refused, the separators are given
    // F2 puts the caret after the last character shown.
    grid->texts[QPoint(1, 2)] = QString();
    // Leaves the masked cell for the empty one below; the same editor object is used again there,
    // so edit stays valid.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    // An empty masked cell still displays its blanks and separators, ten characters in all, so the
    // caret belongs at 10 and not at 0.
    QCOMPARE(edit->cursorPosition(), edit->displayText().size());
}

// Widgets need a full QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestGrids)
#include "tst_grids.moc"
