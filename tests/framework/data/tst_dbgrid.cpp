/*
 * Drives the data grid over generated rows, a memory table and a database query, and checks its
 * geometry, scrolling, editing and painting. Most tests build a Fixture, which links data set,
 * source and grid; a key, scroll code or data set call goes in at one end and its effect is read
 * at the other. Painting is checked by sampling a rendered image or through a draw handler that
 * records what it was given. Cells have data numbers and raw numbers, and the raw ones also count
 * the title row and the indicator column.
 */
#include "GridTestData.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzInplaceEdit.h"
#include "framework/data/QzADODB.h"
#include "platform/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace qz;
using qz::test::GridRows;

namespace {

// Makes the base class's scroll handling callable, so that a test can send an exact scroll code
// without working the scroll bar by mouse.
class TestDBGrid : public TQZDBGrid {
public:
    using TQZDBGrid::TQZDBGrid;
    using TQZCustomDBGrid::ModifyScrollBar;
    using TQZCustomDBGrid::ScrollCode;
};

// A data set that cannot number its records.
class UnnumberedRows : public GridRows {
public:
    using GridRows::GridRows;
    // Without record numbers the grid cannot map its scroll bar to records and falls back to a few
    // fixed positions.
    bool IsSequenced() const override { return false; }
};

// Key and focus handling needs an active window, so activation is awaited before the focus is set.
// A failing QVERIFY leaves only this helper, not the calling test.
void showFocused(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w->window());
    QVERIFY(QTest::qWaitForWindowActive(w->window()));
    w->setFocus();
}

// The image is as large as the viewport, so rectangles from CellRect serve directly as pixel
// coordinates. The magenta ground has a gray value of 127, so unpainted areas do not count as
// dark.
QImage render(TQZCustomGrid *grid)
{
    QImage img(grid->viewport()->size(), QImage::Format_RGB32);
    img.fill(Qt::magenta);
    grid->viewport()->render(&img);
    return img;
}

// Counts pixels with a gray value below 64, so black ink counts but pure red, with 87, does not.
// The rectangle must lie inside the image; an empty one gives 0.
int darkPixels(const QImage &img, const QRect &rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(img.pixel(x, y)) < 64)
                ++n;
    return n;
}

// A grid of 400 x 300 pixels over `rows` records of Code, Name, Qty, Done,
// in a 12-pixel font.
template <class Data = GridRows>
struct Fixture {
    // The order of these members matters: they are destroyed in reverse, so the grid goes before
    // the source and the source before the data.
    Data data;
    TDataSource source;
    TestDBGrid grid;

    explicit Fixture(int rows = 20)
    {
        data.FieldDefs().Add("Code", TFieldType::ftString, 6);
        data.FieldDefs().Add("Name", TFieldType::ftString, 10);
        data.FieldDefs().Add("Qty", TFieldType::ftInteger);
        data.FieldDefs().Add("Done", TFieldType::ftBoolean);
        // Values follow from the row number, so a test can tell a record by them: row 3 is C3,
        // name 3, 3, false.
        for (int i = 0; i < rows; ++i)
            data.rows << QVariantList{QStringLiteral("C%1").arg(i), QStringLiteral("name %1").arg(i), i, i % 2 == 0};
        data.Open();
        source.setDataSet(&data);
        QFont font = grid.font();
        // A font given in pixels keeps the row heights independent of the screen's resolution.
        font.setPixelSize(12);
        grid.setFont(font);
        grid.SetBorderStyle(TQZBorderStyle::None);
        grid.resize(400, 300);
        grid.SetDataSource(&source);
    }
    TQZColumn *column(int i) { return grid.Columns()->GetColumn(i); }
    // Takes data numbers, where row -1 is the title row. With indicator and titles on, cell(1, 2)
    // is raw column 2 in raw row 3.
    QRect cell(int dataCol, int dataRow) { return grid.CellRect(grid.DataToRawColumn(dataCol), grid.DataToRawRow(dataRow)); }
    // Replaces the columns made from the fields by explicit ones. A field without a caption in the
    // list is titled with its own name, so an empty list gives plain titles.
    void customize(const QStringList &fields, const QStringList &captions)
    {
        grid.Columns()->Clear();
        for (int i = 0; i < fields.size(); ++i) {
            TQZColumn *c = grid.Columns()->Add();
            c->SetFieldName(fields[i]);
            c->Title()->SetCaption(captions.value(i, fields[i]));
        }
    }
};

} // namespace

class TestDBGridWidget : public QObject {
    Q_OBJECT
private slots:
    void fixedColumns_data();
    void fixedColumns();
    void frozenColumnsStayWhileScrolling();
    void rowHeights_data();
    void rowHeights();
    void multiLevelTitles();
    void longTitleMakesTitleRowTaller();
    void rowsFollowTheDataSet();
    void emptyAndClosedDataSets();
    void verticalScrollBarShowsTheRecord();
    void verticalScrollBarOfUnnumberedData();
    void editingWritesTheField();
    void editorRefusesWhatTheFieldRefuses();
    void paintReadsOnlyVisibleRows();
    void linesInLineColour();
    void booleanFieldsAreCheckBoxes();
    void selectedBar();
    void cellTextStyle();
    void drawFieldCellFollowsAlignment_data();
    void drawFieldCellFollowsAlignment();
    void receiptModeIsFlat();
    void indicatorShowsTheRecordState();
    void sizingATitleSetsTheColumnWidth();
    void movingATitleMovesTheColumn();
    void tabWithoutTabStopsComesBack();
    void memoryTableInIndexOrder();
    void queryShownScrolledAndEdited_data();
    void queryShownScrolledAndEdited();
};

void TestDBGridWidget::fixedColumns_data()
{
    QTest::addColumn<bool>("indicator");
    QTest::addColumn<int>("frozen");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<int>("fixedCols");
    QTest::newRow("indicator only") << true << 0 << QList<int>{} << 1;
    QTest::newRow("two frozen") << true << 2 << QList<int>{} << 3;
    // The indicator, Code, the hidden Name and Qty make 4: two visible columns are frozen, and the
    // hidden one between them lies inside the fixed zone.
    QTest::newRow("a hidden one among the frozen does not count") << true << 2 << QList<int>{1} << 4;
    // The indicator, Code and Name make 3, and the hidden Qty that follows them is taken into the
    // zone as well.
    QTest::newRow("hidden right after the frozen zone") << true << 2 << QList<int>{2} << 4;
    QTest::newRow("no indicator") << false << 1 << QList<int>{} << 1;
    // One column is always left to scroll: the indicator and three of the four columns make 4.
    QTest::newRow("more frozen than columns") << true << 9 << QList<int>{} << 4;
    // The last column stays outside the fixed zone even when it is hidden, so this gives 4 and not
    // 5.
    QTest::newRow("every column hidden") << true << 0 << QList<int>{0, 1, 2, 3} << 4;
}

void TestDBGridWidget::fixedColumns()
{
    QFETCH(bool, indicator);
    QFETCH(int, frozen);
    QFETCH(QList<int>, hidden);
    Fixture<> f;
    if (!indicator)
        f.grid.SetOptions(f.grid.Options() & ~TQZDBGridOptions(dgIndicator));
    for (int i : hidden)
        f.column(i)->SetVisible(false);
    f.grid.SetFrozenCols(frozen);
    QTEST(f.grid.FixedCols(), "fixedCols");
    // Hidden columns still count here. They keep their raw number and are told apart by a width of
    // -1.
    QCOMPARE(f.grid.ColCount(), 4 + (indicator ? 1 : 0));
    QCOMPARE(f.grid.IndicatorOffset(), indicator ? 1 : 0);
    // The indicator column is 11 pixels, raised to the first column's 20.
    if (indicator)
        QCOMPARE(f.grid.ColWidths(0), 20);
    for (int i : hidden)
        QCOMPARE(f.grid.ColWidths(f.grid.DataToRawColumn(i)), -1);
    QCOMPARE(f.grid.VisibleColumns().size(), 4 - hidden.size());
}

void TestDBGridWidget::frozenColumnsStayWhileScrolling()
{
    Fixture<> f;
    // Narrower than the four columns together, so there is something to scroll.
    f.grid.resize(200, 300);
    f.grid.SetFrozenCols(2);
    showFocused(&f.grid);
    const QRect code = f.cell(0, 0);
    const QRect name = f.cell(1, 0);
    QVERIFY(!code.isEmpty() && !name.isEmpty());
    // Raw columns 0 to 2 are the indicator, Code and Name, and Qty is 3. Making 4 the left column
    // therefore pushes just Qty out of view.
    f.grid.SetLeftCol(4);
    QCOMPARE(f.grid.LeftCol(), 4);
    QCOMPARE(f.cell(0, 0), code);
    QCOMPARE(f.cell(1, 0), name);
    QVERIFY(f.cell(2, 0).isEmpty()); // scrolled out
    QCOMPARE(f.grid.CellRect(0, 1).width(), 20); // the indicator stays too
    // A frozen column can be made current.
    f.grid.SetSelectedIndex(1);
    QCOMPARE(f.grid.SelectedIndex(), 1);
    QCOMPARE(f.grid.SelectedField(), f.data.FieldByName("Name"));
}

void TestDBGridWidget::rowHeights_data()
{
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("pixels");
    QTest::newRow("a form's 20 with a small font") << 20 << 12;
    QTest::newRow("the default 30 stays") << 30 << 12;
    QTest::newRow("25 or less takes the font's height") << 24 << 30;
    QTest::newRow("below 20 is raised") << 18 << 10;
}

void TestDBGridWidget::rowHeights()
{
    QFETCH(int, given);
    QFETCH(int, pixels);
    Fixture<> f;
    QFont font = f.grid.font();
    font.setPixelSize(pixels);
    f.grid.setFont(font);
    f.grid.SetDefaultRowHeight(given);
    // The height the font asks for: its own height, 3 pixels and the grid line. A given height of
    // 25 or less is replaced by it, a larger one is kept, and the result is at least 20.
    const int k = QFontMetrics(font).height() + 3 + f.grid.GridLineWidth();
    const int expected = std::max(20, given <= 25 ? k : given);
    // Fonts measure differently from one machine to another. These two checks make sure that the
    // row really tests its case: 20 must win over the small font, and the large font must win over
    // 24.
    if (pixels == 12)
        QVERIFY2(k < 20, "the small font measures below 20");
    if (pixels == 30)
        QVERIFY2(k > 24, "the large font measures above the given height");
    QCOMPARE(f.grid.RowHeights(1), expected);
    QCOMPARE(f.grid.RowHeights(5), expected);
    // The title row has its own height from the title font.
    QCOMPARE(f.grid.RowHeights(0),
             std::max(f.grid.TitleTree().TitleHeight(), QFontMetrics(f.grid.TitleFont()).height() + 4));
    // Without titles the first row is a data row like the others, even after
    // a title of two levels made the title row taller.
    f.customize({"Code", "Name"}, {"组_编号", "组_名称"});
    // Makes sure the title row differs from a data row first; otherwise the check after switching
    // the titles off would prove nothing.
    QVERIFY(f.grid.RowHeights(0) != expected);
    f.grid.SetOptions(f.grid.Options() & ~TQZDBGridOptions(dgTitles));
    QCOMPARE(f.grid.RowHeights(0), expected);
    // With the titles gone, raw and data row numbers are the same.
    QCOMPARE(f.grid.RawToDataRow(0), 0);
}

void TestDBGridWidget::multiLevelTitles()
{
    Fixture<> f;
    f.customize({"Code", "Name", "Qty"}, {"账套_编号", "账套_名称", "数量"});
    const TitleNode *root = f.grid.TitleTree().root();
    // The underscore splits a caption into levels. The two neighbours that share the first part
    // become one group, and the third title stands beside it.
    QCOMPARE(int(root->children.size()), 2);
    const TitleNode *group = root->children[0].get();
    QCOMPARE(group->caption, "账套");
    QCOMPARE(int(group->children.size()), 2);
    QCOMPARE(group->children[1]->caption, "名称");
    QCOMPARE(f.grid.RowHeights(0), f.grid.TitleTree().TitleHeight());

    // The group band covers the line between its two columns at the top of
    // the title row; lower down, the two columns' own bands are apart.
    f.grid.SetOptions(f.grid.Options() | dgReceiptMode);
    f.grid.show();
    const QImage img = render(&f.grid);
    // right() is the last pixel inside the cell, so the line between the two columns is one
    // further on.
    const int lineX = f.cell(0, -1).right() + 1;
    QCOMPARE(img.pixelColor(lineX, 3), f.grid.FixedColor());
    QCOMPARE(img.pixelColor(lineX, f.grid.RowHeights(0) - 3), f.grid.LineColor());
    // The same captions with a column between make two bands.
    Fixture<> g;
    // Only neighbouring columns share a group, so the first part appears twice here, on either
    // side of the third title.
    g.customize({"Code", "Qty", "Name"}, {"账套_编号", "数量", "账套_名称"});
    QCOMPARE(int(g.grid.TitleTree().root()->children.size()), 3);
}

void TestDBGridWidget::longTitleMakesTitleRowTaller()
{
    Fixture<> f;
    const int oneLine = f.grid.RowHeights(0);
    f.customize({"Code"}, {"很长很长很长很长很长的标题"});
    // Thirteen wide characters do not fit in 40 pixels, so the title needs more lines. The margin
    // of 10 pixels below rules out a mere rounding difference.
    f.column(0)->SetWidth(40);
    QVERIFY(f.grid.RowHeights(0) > oneLine + 10);
}

void TestDBGridWidget::rowsFollowTheDataSet()
{
    Fixture<> f;
    showFocused(&f.grid);
    // Twenty records and the title row. Raw row 1 is therefore the first record.
    QCOMPARE(f.grid.RowCount(), 21);
    QCOMPARE(f.grid.Row(), 1);
    f.data.Last();
    QCOMPARE(f.grid.Row(), 20);
    QVERIFY(!f.grid.CellRect(1, 20).isEmpty()); // scrolled into view
    f.data.First();
    QCOMPARE(f.grid.Row(), 1);
    QCOMPARE(f.grid.TopRow(), 1);
    // Keys and clicks move the data set.
    QTest::keyClick(&f.grid, Qt::Key_Down);
    // RecNo counts from 1, so one step down from the first record gives 2.
    QCOMPARE(f.data.RecNo(), 2);
    // Data row 4 is the fifth record, and data column 1 becomes the selected index.
    QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.cell(1, 4).center());
    QCOMPARE(f.data.RecNo(), 5);
    QCOMPARE(f.grid.SelectedIndex(), 1);
    // An appended record is a row of its own until it is cancelled.
    f.data.Append();
    QCOMPARE(f.grid.RowCount(), 22);
    QCOMPARE(f.grid.Row(), 21);
    f.data.Cancel();
    QCOMPARE(f.grid.RowCount(), 21);
}

void TestDBGridWidget::emptyAndClosedDataSets()
{
    Fixture<> f(0);
    QCOMPARE(f.grid.RowCount(), 2); // one empty row under the titles
    f.grid.show();
    render(&f.grid);
    f.data.Close();
    QCOMPARE(f.grid.ColCount(), 2); // the indicator and one empty column
    QCOMPARE(f.grid.RowCount(), 2);
    // The rows are changed while the data set is closed, so the grid learns of them only from the
    // opening.
    f.data.rows << QVariantList{"X", "x", 1, true};
    f.data.Open();
    // The indicator and the four fields are back. The row count stays 2, but the row under the
    // titles now holds a record.
    QCOMPARE(f.grid.ColCount(), 5);
    QCOMPARE(f.grid.RowCount(), 2);
}

void TestDBGridWidget::verticalScrollBarShowsTheRecord()
{
    Fixture<> f(50);
    showFocused(&f.grid);
    QScrollBar *bar = f.grid.verticalScrollBar();
    // With numbered records the bar's range is the record numbers themselves, 1 to 50, and its
    // value is RecNo.
    QCOMPARE(bar->minimum(), 1);
    QCOMPARE(bar->maximum(), 50);
    QCOMPARE(bar->value(), 1);
    f.data.Last();
    QCOMPARE(bar->value(), 50);
    // The position counts only for this code; the other calls below pass 0.
    f.grid.ModifyScrollBar(Qt::Vertical, TestDBGrid::ScrollCode::ThumbPosition, 10);
    QCOMPARE(f.data.RecNo(), 10);
    QCOMPARE(bar->value(), 10);
    const int page = f.grid.VisibleRowCount();
    f.grid.ModifyScrollBar(Qt::Vertical, TestDBGrid::ScrollCode::PageDown, 0);
    // A page is the number of visible rows, counted from the current record 10 and not from the
    // top row.
    QCOMPARE(f.data.RecNo(), 10 + page);
    f.grid.ModifyScrollBar(Qt::Vertical, TestDBGrid::ScrollCode::Top, 0);
    QCOMPARE(f.data.RecNo(), 1);
    // A line down goes to the record just below the last one shown.
    const int lastShown = f.grid.RawToDataRow(f.grid.TopRow() + page - 1);
    f.grid.ModifyScrollBar(Qt::Vertical, TestDBGrid::ScrollCode::LineDown, 0);
    QCOMPARE(f.data.viewCurrentRow(), lastShown + 1);
    // Raw row 0 holds the titles, so the top row was 1, and scrolling by one line makes it 2.
    QCOMPARE(f.grid.TopRow(), 2);
}

void TestDBGridWidget::verticalScrollBarOfUnnumberedData()
{
    Fixture<UnnumberedRows> f(30);
    showFocused(&f.grid);
    QScrollBar *bar = f.grid.verticalScrollBar();
    QCOMPARE(bar->minimum(), 0);
    // The range no longer depends on the 30 records. The value is 0 at the start, 2 somewhere in
    // the middle and 4 at the end.
    QCOMPARE(bar->maximum(), 4);
    QCOMPARE(bar->value(), 0);
    f.data.MoveBy(5);
    QCOMPARE(bar->value(), 2);
    f.data.Last();
    f.data.Next(); // past the end
    QCOMPARE(bar->value(), 4);
}

void TestDBGridWidget::editingWritesTheField()
{
    Fixture<> f;
    showFocused(&f.grid);
    f.grid.SetSelectedIndex(1);
    QTest::keyClick(&f.grid, Qt::Key_Z);
    TQZInplaceEdit *edit = f.grid.InplaceEditor();
    QVERIFY(edit && edit->isVisible());
    // The typed character opens the editor and replaces the old text, so this is not "name 0z".
    QCOMPARE(edit->text(), "z");
    QCOMPARE(edit->maxLength(), 10); // the field's size
    QCOMPARE(f.data.State(), TDataSetState::dsEdit);
    // Leaving the cell downwards posts the record and moves on, which the three checks below see
    // as the stored value, the record number and the state.
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(f.data.rows[0][1].toString(), "z");
    QCOMPARE(f.data.RecNo(), 2);
    QCOMPARE(f.data.State(), TDataSetState::dsBrowse);
    // Moving to another column writes the text into the column it was typed in.
    QTest::keyClick(&f.grid, Qt::Key_Y);
    // The column changes while the editor still holds "y". The text must land in Name, where it
    // was typed, and Code must keep "C1".
    f.grid.SetSelectedIndex(0);
    f.data.Post();
    QCOMPARE(f.data.rows[1][1].toString(), "y");
    QCOMPARE(f.data.rows[1][0].toString(), "C1");
}

void TestDBGridWidget::editorRefusesWhatTheFieldRefuses()
{
    Fixture<> f;
    showFocused(&f.grid);
    f.grid.SetSelectedIndex(2); // Qty, an integer
    QTest::keyClick(&f.grid, Qt::Key_F2);
    TQZInplaceEdit *edit = f.grid.InplaceEditor();
    // With the whole text selected an accepted key would replace it. The unchanged "0" shows that
    // the letter was refused.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Q);
    QCOMPARE(edit->text(), "0");
    f.grid.HideEditor();
    f.grid.SetReadOnly(true);
    f.grid.SetSelectedIndex(1);
    QTest::keyClick(&f.grid, Qt::Key_Q);
    // On a read-only grid the key must not even put the data set into edit state.
    QCOMPARE(f.data.State(), TDataSetState::dsBrowse);
    QCOMPARE(f.data.rows[0][1].toString(), "name 0");
}

void TestDBGridWidget::paintReadsOnlyVisibleRows()
{
    Fixture<> f(0);
    f.data.Close();
    // The values come from a function of row and column, so 100000 records cost little, and
    // rowReads tells how many rows the grid asked for.
    f.data.generate(100000, [](int row, int col) -> QVariant {
        switch (col) {
        case 0: return QStringLiteral("C%1").arg(row);
        case 1: return QStringLiteral("row %1").arg(row);
        case 2: return row;
        default: return row % 3 == 0;
        }
    });
    f.data.Open();
    f.grid.show();
    QCOMPARE(f.grid.RowCount(), 100001);
    // One more for a row that is only partly visible at the bottom.
    const int shown = f.grid.VisibleRowCount() + 1;
    // Reset right before painting, so that reads made while opening and laying out do not count.
    f.data.rowReads = 0;
    render(&f.grid);
    QVERIFY2(f.data.rowReads <= shown, qPrintable(QString::number(f.data.rowReads)));
    f.data.Last();
    // The same bound must hold at the far end: moving there may read what it needs, but painting
    // must not walk through the rows before it.
    f.data.rowReads = 0;
    const QImage img = render(&f.grid);
    QVERIFY2(f.data.rowReads <= shown, qPrintable(QString::number(f.data.rowReads)));
    QVERIFY(darkPixels(img, f.cell(1, 99999)) > 0); // the last row's text shows
}

void TestDBGridWidget::linesInLineColour()
{
    Fixture<> f;
    f.grid.show();
    const QRect a = f.cell(1, 2);
    QImage img = render(&f.grid);
    // Black is the line colour before one is set. The pixels just outside the cell, to the right
    // and below, belong to the lines.
    QCOMPARE(img.pixelColor(a.right() + 1, a.center().y()), QColor(Qt::black));
    QCOMPARE(img.pixelColor(a.center().x(), a.bottom() + 1), QColor(Qt::black));
    f.grid.SetLineColor(Qt::green);
    img = render(&f.grid);
    QCOMPARE(img.pixelColor(a.right() + 1, a.center().y()), QColor(Qt::green));
    QCOMPARE(img.pixelColor(a.center().x(), a.bottom() + 1), QColor(Qt::green));
    // The title row's lines too.
    const QRect t = f.cell(1, -1);
    QCOMPARE(img.pixelColor(t.right() + 1, t.center().y()), QColor(Qt::green));
}

void TestDBGridWidget::booleanFieldsAreCheckBoxes()
{
    Fixture<> f;
    f.grid.show();
    const QImage img = render(&f.grid);
    // Record 0 is done (true), record 1 is not. The tick crosses the box's
    // middle a little left of centre; the frame is on the box's edge.
    for (int row : {2, 3}) {
        // Done is true for even rows, so record 2 has the tick and record 3 an empty box.
        const QRect cell = f.cell(3, row);
        // A box of 13 pixels in the middle of the cell. In a cell 40 pixels wide it starts (40 -
        // 13) / 2 = 13 pixels from the left.
        const QRect box(cell.x() + (cell.width() - 13) / 2, cell.y() + (cell.height() - 13) / 2, 13, 13);
        const QColor tick = img.pixelColor(box.left() + 4, box.top() + 7);
        if (row % 2 == 0)
            QVERIFY(qGray(tick.rgb()) < 64);
        else
            QCOMPARE(tick, f.grid.palette().color(QPalette::Base));
        QVERIFY(qGray(img.pixel(box.left(), box.center().y())) < 64);
        QVERIFY(qGray(img.pixel(box.right(), box.top())) < 64);
        // Only the box is drawn: no "True" or "False" beside it.
        QCOMPARE(darkPixels(img, QRect(cell.left() + 1, cell.top() + 1, box.left() - cell.left() - 2, cell.height() - 2)), 0);
    }
}

void TestDBGridWidget::selectedBar()
{
    Fixture<> f;
    f.grid.SetOptions(f.grid.Options() | dgSelectedBar);
    f.grid.show();
    f.grid.SelectedRows().Select(f.data.viewBookmark(2), true);
    const QRgb light = ColorToQColor(cl3DLight, f.grid.palette()).rgb();
    // If the two colours were equal in this palette, the comparisons below could not tell a marked
    // row from a plain one.
    QVERIFY(light != f.grid.Color().rgb());
    const QImage img = render(&f.grid);
    const QRect marked = f.cell(1, 2);
    const QRect plain = f.cell(1, 3);
    // Sampled near the right edge, away from the left-aligned text, so that the background is
    // read.
    QCOMPARE(img.pixel(marked.right() - 2, marked.center().y()), light);
    QCOMPARE(img.pixel(plain.right() - 2, plain.center().y()), f.grid.Color().rgb());
    // The indicator shows the marked row.
    QVERIFY(darkPixels(img, f.grid.CellRect(0, f.grid.DataToRawRow(2)).adjusted(2, 2, -2, -2)) > 0);
}

void TestDBGridWidget::drawFieldCellFollowsAlignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QString>("side"); // where the text's ink is: left, right, centre, none
    QTest::newRow("left") << int(TAlignment::taLeftJustify) << false << "left";
    QTest::newRow("right") << int(TAlignment::taRightJustify) << false << "right";
    QTest::newRow("centre") << int(TAlignment::taCenter) << false << "centre";
    QTest::newRow("left, read right to left") << int(TAlignment::taLeftJustify) << true << "right";
    QTest::newRow("right, read right to left") << int(TAlignment::taRightJustify) << true << "left";
    // An alignment of -1 stands for a null field, for which nothing may be drawn.
    QTest::newRow("no field") << -1 << false << "none";
}

// A handler that styles a row draws the cell's text as the grid would.
void TestDBGridWidget::drawFieldCellFollowsAlignment()
{
    QFETCH(int, alignment);
    QFETCH(bool, rightToLeft);
    QFETCH(QString, side);
    Fixture<> f;
    f.grid.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    TField *field = alignment < 0 ? nullptr : f.data.FieldByName("Code");
    if (field)
        field->setAlignment(TAlignment(alignment));
    // The image is read in three thirds of 100 pixels. The current record's Code is "C0", short
    // enough to fit into one of them.
    QImage img(300, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The block ends the painter before the image is read.
        QPainter p(&img);
        p.setPen(Qt::black);
        p.setFont(f.grid.font());
        f.grid.DrawFieldCell(p, img.rect(), field, TSWGridDrawState());
    }
    const int left = darkPixels(img, QRect(0, 0, 100, 20));
    const int middle = darkPixels(img, QRect(100, 0, 100, 20));
    const int right = darkPixels(img, QRect(200, 0, 100, 20));
    // A side is named only when the other two thirds are empty. Ink in more than one third gives
    // "spread", which matches no expected value.
    const QString seen = left + middle + right == 0 ? QStringLiteral("none")
                         : left > 0 && middle == 0 && right == 0 ? QStringLiteral("left")
                         : right > 0 && middle == 0 && left == 0 ? QStringLiteral("right")
                         : middle > 0 && left == 0 && right == 0 ? QStringLiteral("centre")
                                                                 : QStringLiteral("spread");
    QCOMPARE(seen, side);
}

void TestDBGridWidget::cellTextStyle()
{
    Fixture<> f;
    // The handler changes nothing but the colour. The bold font and the light background checked
    // below are what the grid adds for a cell coloured in this way.
    f.grid.OnGetCellTextStyle = [](QObject *, const QString &field, QString &text, QColor &color) {
        if (field == "Name" && text == "name 3")
            color = Qt::red;
    };
    struct Seen {
        bool bold = false;
        QColor pen, brush;
    };
    QHash<int, Seen> seen;
    f.grid.OnDrawColumnCell = [&](QObject *, QPainter &p, const QRect &, int dataCol, TQZColumn *column,
                                  TSWGridDrawState) {
        // Qty equals the record's number, so it serves as the key: seen[3] is the cell with "name
        // 3". While a row is painted, the fields give that row's values.
        if (dataCol == 1)
            seen[column->GetField()->DataSet()->FieldByName("Qty")->AsInteger()] = {p.font().bold(), p.pen().color(),
                                                                                    p.brush().color()};
    };
    f.grid.show();
    QImage img = render(&f.grid);
    const QColor light = ColorToQColor(cl3DLight, f.grid.palette());
    QVERIFY(seen.value(3).bold);
    QCOMPARE(seen.value(3).pen, QColor(Qt::red));
    QCOMPARE(seen.value(3).brush.rgb(), light.rgb());
    QVERIFY(!seen.value(4).bold);
    // Red text shows.
    const QRect red = f.cell(1, 3);
    bool anyRed = false;
    for (int x = red.left(); x < red.right() && !anyRed; ++x)
        for (int y = red.top(); y < red.bottom() && !anyRed; ++y)
            anyRed = img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).green() < 80;
    QVERIFY(anyRed);
    // In a frozen column the same cell is black on the grid's colour, still bold.
    f.grid.SetFrozenCols(2);
    // Without this, entries of the first painting could pass for results of the second.
    seen.clear();
    render(&f.grid);
    QVERIFY(seen.value(3).bold);
    QCOMPARE(seen.value(3).pen, QColor(Qt::black));
    QCOMPARE(seen.value(3).brush, f.grid.Color());
}

void TestDBGridWidget::receiptModeIsFlat()
{
    Fixture<> f;
    f.customize({"Code", "Name"}, {"组_编号", "组_名称"});
    // Set to a known gray so that the flat look can be told from the palette's light edge colour.
    f.grid.SetFixedColor(QColor(200, 200, 200));
    f.grid.SetLineColor(Qt::green);
    f.grid.show();
    const QRect title = f.cell(0, -1);
    const QRect indicator = f.grid.CellRect(0, 2);
    const QColor light = f.grid.palette().color(QPalette::Light);
    QImage img = render(&f.grid);
    QCOMPARE(img.pixelColor(title.left(), title.bottom() - 2), light);      // raised leaf band
    QCOMPARE(img.pixelColor(indicator.left(), indicator.center().y()), light); // button face
    // The line under the group band. With a title bottom of 39 and a leaf height of 20 it is 39 +
    // 1 - 20 - 1 = 19: the leaf band takes 20 to 39, and the line lies just above it.
    const int groupBottom = title.bottom() + 1 - f.grid.TitleTree().LeafOf(0)->height - 1;
    // Outside receipt mode this line is black although the line colour is green; in receipt mode
    // it follows the line colour.
    QCOMPARE(img.pixelColor(title.center().x(), groupBottom), QColor(Qt::black));

    f.grid.SetOptions(f.grid.Options() | dgReceiptMode);
    img = render(&f.grid);
    QCOMPARE(img.pixelColor(title.left(), title.bottom() - 2), QColor(200, 200, 200));
    QCOMPARE(img.pixelColor(indicator.left(), indicator.center().y()), QColor(200, 200, 200));
    QCOMPARE(img.pixelColor(title.center().x(), groupBottom), QColor(Qt::green));
}

void TestDBGridWidget::indicatorShowsTheRecordState()
{
    Fixture<> f;
    f.grid.SetOptions(f.grid.Options() | dgReceiptMode); // no bevel: only the image is dark
    f.grid.show();
    // Raw row 1 is the current record, and raw row 3 is one that must show no image.
    const QRect current = f.grid.CellRect(0, 1);
    const QRect other = f.grid.CellRect(0, 3);
    QImage img = render(&f.grid);
    // The cell's picture is kept for comparison, so the test asks only that the states look
    // different, not how they look.
    const QImage browse = img.copy(current);
    QVERIFY(darkPixels(img, current) > 0);
    QCOMPARE(darkPixels(img, other), 0);
    f.data.Edit();
    img = render(&f.grid);
    const QImage editing = img.copy(current);
    QVERIFY(darkPixels(img, current) > 0);
    QVERIFY(editing != browse);
    // Ends the edit first, so that the next picture shows an inserted record and nothing of the
    // edited one.
    f.data.Cancel();
    f.data.Insert();
    img = render(&f.grid);
    // The inserted record need not be in raw row 1, so the grid is asked for its current row.
    QVERIFY(img.copy(f.grid.CellRect(0, f.grid.Row())) != browse);
    QVERIFY(img.copy(f.grid.CellRect(0, f.grid.Row())) != editing);
}

void TestDBGridWidget::sizingATitleSetsTheColumnWidth()
{
    Fixture<> f;
    f.customize({"Code", "Name"}, {});
    showFocused(&f.grid);
    QWidget *vp = f.grid.viewport();
    const QRect title = f.cell(0, -1);
    // The first pixel past the title is the line between two columns. A press there starts sizing,
    // while a press inside the title starts moving.
    const QPoint line(title.right() + 1, title.center().y());
    QTest::mousePress(vp, Qt::LeftButton, {}, line);
    QCOMPARE(f.grid.GridState(), TGridState::ColSizing);
    const QPoint to = line + QPoint(25, 0);
    // Built by hand so that the event carries the left button as held down, which is what makes
    // the move a drag.
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    // The dragged distance goes to the column object as well as to the grid's own raw column 1.
    QCOMPARE(f.column(0)->GetWidth(), title.width() + 25);
    QCOMPARE(f.grid.ColWidths(1), title.width() + 25);
}

void TestDBGridWidget::movingATitleMovesTheColumn()
{
    Fixture<> f;
    f.customize({"Code", "Name", "Qty"}, {});
    QList<QPair<int, int>> moves;
    f.grid.OnColumnMoved = [&](QObject *, int from, int to) { moves << qMakePair(from, to); };
    showFocused(&f.grid);
    QWidget *vp = f.grid.viewport();
    // Pressed in the middle of the title, away from the line that would start sizing.
    QTest::mousePress(vp, Qt::LeftButton, {}, f.cell(0, -1).center());
    QCOMPARE(f.grid.GridState(), TGridState::ColMoving);
    const QPoint to = f.cell(2, -1).center();
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    // The handler gets data column numbers, without the indicator, and is called once for the
    // whole drag.
    QCOMPARE(moves, (QList<QPair<int, int>>{{0, 2}}));
    // Code went from place 0 to place 2, and the columns between moved one to the left.
    QCOMPARE(f.column(0)->FieldName(), "Name");
    QCOMPARE(f.column(2)->FieldName(), "Code");
}

void TestDBGridWidget::tabWithoutTabStopsComesBack()
{
    // A read-only grid has no tab stops; from a frozen column the search for
    // the next one must end (it never meets its starting column again).
    Fixture<> f;
    f.grid.SetFrozenCols(1);
    f.grid.SetReadOnly(true);
    showFocused(&f.grid);
    f.grid.SetSelectedIndex(0);
    // Raw column 0 is the indicator, so 1 is the frozen Code column.
    QCOMPARE(f.grid.Col(), 1);
    QTest::keyClick(&f.grid, Qt::Key_Tab);
    QVERIFY(f.grid.hasFocus());
}

void TestDBGridWidget::memoryTableInIndexOrder()
{
    TQzMemTable table;
    table.FieldDefs().Add("Code", TFieldType::ftString, 6);
    table.FieldDefs().Add("Name", TFieldType::ftString, 10);
    table.IndexDefs().Add(QStringLiteral("ByCode"), QStringLiteral("Code"));
    table.CreateTable();
    table.Open();
    // Appended out of order on purpose, so that only the index can produce A, B, C.
    for (const char *code : {"C", "A", "B"}) {
        table.Append();
        table.FieldByName("Code")->setAsString(QLatin1String(code));
        table.FieldByName("Name")->setAsString(QStringLiteral("name ") + QLatin1String(code));
        table.Post();
    }
    table.setIndexName(QStringLiteral("ByCode"));
    TDataSource source;
    source.setDataSet(&table);
    TestDBGrid grid;
    grid.resize(400, 300);
    grid.SetDataSource(&source);
    QStringList shown;
    grid.OnDrawColumnCell = [&](QObject *, QPainter &, const QRect &, int dataCol, TQZColumn *column,
                                TSWGridDrawState) {
        // Cells are recorded as they are painted, so for one column the list gives the rows from
        // top to bottom.
        if (dataCol == 0)
            shown << column->GetField()->AsString();
    };
    showFocused(&grid);
    // Showing the window may already have painted, so the list starts anew for the one rendering
    // that is checked.
    shown.clear();
    render(&grid);
    QCOMPARE(shown, (QStringList{"A", "B", "C"}));
    // Edited through the grid, the record takes its new place in the order.
    QCOMPARE(grid.Row(), grid.DataToRawRow(1)); // B, appended last, is current
    table.First();
    QCOMPARE(grid.Row(), grid.DataToRawRow(0));
    grid.SetSelectedIndex(0);
    QTest::keyClick(&grid, Qt::Key_D);
    // Moving down posts the record. The changed code then moves it from first to last place in the
    // index order.
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Down);
    // Leaving the row must change the record in place and not add one.
    QCOMPARE(table.RecordCount(), 3);
    QVERIFY(table.Locate(QStringLiteral("Code"), QStringLiteral("d")));
    // Shows that the row found under the new code is the old record A and not another one.
    QCOMPARE(table.FieldByName("Name")->AsString(), "name A");
    QCOMPARE(grid.Row(), grid.DataToRawRow(table.viewCurrentRow()));
    shown.clear();
    render(&grid);
    QCOMPARE(shown, (QStringList{"B", "C", "d"}));
}

void TestDBGridWidget::queryShownScrolledAndEdited_data()
{
    test::addEngineRows();
}

// A query is shown, scrolled and edited like any data set; a row the
// database refuses is reported and stays in the grid as typed.
void TestDBGridWidget::queryShownScrolledAndEdited()
{
    QFETCH(QString, engine);
    test::ScratchDatabase scratch(engine);
    scratch.db().exec(QStringLiteral("CREATE TABLE tG (Code VARCHAR(6) PRIMARY KEY, Name VARCHAR(20), Qty INTEGER)"));
    // Codes are padded to two digits, C00 to C49, so that their order as text is also their order
    // as numbers.
    for (int i = 0; i < 50; ++i)
        scratch.db().exec(QStringLiteral("INSERT INTO tG VALUES (?, ?, ?)"),
                          {QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("name %1").arg(i), i});
    TADOConnection conn;
    conn.setParams(scratch.params());
    conn.Open();
    TQZADOQuery q;
    q.setConnection(&conn);
    q.SQL().setText(QStringLiteral("SELECT Code, Name, Qty FROM tG ORDER BY Code"));
    q.Open();
    TDataSource source;
    source.setDataSet(&q);
    TestDBGrid grid;
    grid.resize(400, 300);
    grid.SetDataSource(&source);
    QStringList shown;
    grid.OnDrawColumnCell = [&](QObject *, QPainter &, const QRect &, int dataCol, TQZColumn *column,
                                TSWGridDrawState) {
        if (dataCol == 0)
            shown << column->GetField()->AsString();
    };
    showFocused(&grid);
    shown.clear();
    render(&grid);
    // Makes sure that enough rows were painted before the fifth is looked at.
    QVERIFY(shown.size() >= 5);
    QCOMPARE(shown.first(), "C00");
    QCOMPARE(shown.at(4), "C04");

    // Scrolled to the end, the last rows show and the last record is current.
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End moves the data set itself to its last record and does not merely scroll the view.
    QCOMPARE(q.FieldByName("Code")->AsString(), "C49");
    QCOMPARE(grid.Row(), grid.DataToRawRow(49));
    shown.clear();
    render(&grid);
    // C49 painted and C00 not: the view has moved along with the record.
    QVERIFY(shown.contains("C49"));
    QVERIFY(!shown.contains("C00"));

    // Typed into a cell and left downwards: the database holds the value.
    QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(q.FieldByName("Code")->AsString(), "C00");
    grid.SetSelectedIndex(1);
    // The first key opens the editor and the following ones continue in it, so the whole word
    // replaces the old name.
    QTest::keyClicks(&grid, "new");
    QVERIFY(grid.InplaceEditor() && grid.InplaceEditor()->isVisible());
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Down);
    // Read through the scratch database and not through the query, so this sees what was written
    // and not what the grid still holds.
    QCOMPARE(scratch.db().scalar(QStringLiteral("SELECT Name FROM tG WHERE Code = ?"), {QStringLiteral("C00")}),
             QVariant(QStringLiteral("new")));
    QCOMPARE(q.FieldByName("Code")->AsString(), "C01");

    // A code the table already holds: the refusal is shown, the row keeps
    // what was typed, and the database is unchanged.
    ScriptedMessages messages;
    // The current record is C01. Typing C02 into its key column clashes with the primary key of
    // the next record.
    grid.SetSelectedIndex(0);
    QTest::keyClicks(&grid, "C02");
    QTest::keyClick(grid.InplaceEditor(), Qt::Key_Down);
    QCOMPARE(messages.requests().size(), 1);
    // The failed post keeps the edit state and the typed text, and the grid does not move on to
    // the next row.
    QCOMPARE(q.State(), TDataSetState::dsEdit);
    QCOMPARE(q.FieldByName("Code")->AsString(), "C02");
    QCOMPARE(grid.Row(), grid.DataToRawRow(1));
    // C01 is still there under its old code, and the total of 50 shows that no row was added or
    // lost.
    QCOMPARE(scratch.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tG WHERE Code = ?"), {QStringLiteral("C01")})
                 .toInt(),
             1);
    QCOMPARE(scratch.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tG")).toInt(), 50);
}

QTEST_MAIN(TestDBGridWidget)
#include "tst_dbgrid.moc"
