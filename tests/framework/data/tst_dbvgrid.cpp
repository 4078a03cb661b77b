/*
 * Puts a grid that shows one record at a time, its fields as rows under a title and a value
 * column, through key, mouse, scroll-bar, painting and editor checks. Fixture and LookupFixture
 * join an in-memory table, a data source and the grid; a test sets options or row definitions,
 * sends events, then reads the result back from the table as well as the grid. A function ending
 * in _data builds the cases for the test of the same name. Two row numberings meet here: field
 * rows count from 0, while grid row 0 is the indicator, so field row 0 is grid row 1. Before a
 * test types into the in-place editor it sets dgAlwaysShowEditor, shows and focuses the grid,
 * selects a field row and presses F2.
 */
#include "framework/controls/widgets/QzImePad.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzGridImages.h"
#include "framework/data/widgets/QzDBGridInplaceEdit.h"
#include "framework/data/widgets/QzDBVGrid.h"
#include "platform/DataSource.h"
#include "platform/MessageService.h"

#include <QMenu>
#include <QtTest>

using namespace qz;

// Qt Test finds the private slots through the meta-object and runs them as tests, except those
// ending in _data. The class has no fields, so nothing is carried from one test to the next.
class TestDBVGrid : public QObject {
    Q_OBJECT
private slots:
    void keys_data();
    void keys();
    void titlesWidthUntilNextLayout();
    void oneEmptyRowWithoutVisibleFields();
    void indicatorRowHasNoHeight();
    void booleanRowSwallowsKeys();
    void cellsPainted();
    void marksDeletedByIdentity();
    void pickListDropsDown();
    void typedTextReachesField();
    void drawHooks_data();
    void drawHooks();
    void rowMoving_data();
    void rowMoving();
    void rowDraggedByItsTitle_data();
    void rowDraggedByItsTitle();
    void editorButton_data();
    void editorButton();
    void editorButtonClicks();
    void editorFollowsTheFieldRow_data();
    void editorFollowsTheFieldRow();
    void rowPopupMenu();
    void horizontalBarMovesRecords_data();
    void horizontalBarMovesRecords();
    void inputCodePad();
    void lookupListSetsTheKey();
    void inputMethodPerRow();
    void indicatorImages();
    void defaultRowsPassToFields();
};

namespace {

// The grid with its scroll-bar entry open to the tests.
class TestGrid : public TQZDBVGrid {
public:
    using TQZDBVGrid::TQZDBVGrid;
    using TQZCustomGrid::ScrollCode;
    using TQZCustomDBVGrid::ModifyScrollBar;
    using TQZCustomGrid::SetColWidths;
};

// Three records of Code, Name, Done.
struct Fixture {
    // The order matters: the field definitions must exist before CreateTable, and the table must
    // be open before records are appended. The grid is connected last, when the table already
    // stands on its first record.
    Fixture()
    {
        table.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
        table.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
        table.FieldDefs().Add(QStringLiteral("Done"), TFieldType::ftBoolean);
        table.CreateTable();
        table.Open();
        // Name is 名 plus the letter of Code, so a text such as 名axy can be traced to record 1 and
        // to the keys typed after it.
        for (const char *c : {"a", "b", "c"})
            table.AppendRecord({QString::fromLatin1(c), QStringLiteral("名") + QString::fromLatin1(c), false});
        // Code alone gets a label. Row titles therefore show both cases: 编号 from the label, Name
        // and Done from the field names.
        table.FieldByName(QStringLiteral("Code"))->setDisplayLabel(QStringLiteral("编号"));
        // Appending leaves the cursor on the last record; the tests count on starting at record 1.
        table.First();
        source.setDataSet(&table);
        grid.resize(300, 200);
        grid.SetDataSource(&source);
    }
    QString code() const { return table.FieldByName(QStringLiteral("Code"))->AsString(); }
    // Members are destroyed in reverse order: the grid goes first, then the source, then the
    // table, so none outlives what it is connected to.
    TQzMemTable table;
    TDataSource source;
    TestGrid grid;
};

// Rows Code and Name as row definitions.
void customise(TQZCustomDBVGrid &grid)
{
    // Once row definitions exist they replace the default rows made from the fields: Done is no
    // longer shown and the field row count drops from 3 to 2.
    grid.Columns()->AddColumn()->FieldName = QStringLiteral("Code");
    grid.Columns()->AddColumn()->FieldName = QStringLiteral("Name");
}

// A row Fruit looked up through Code in a table of names.
struct LookupFixture {
    LookupFixture()
    {
        // The table of names is opened and filled before the look-up field refers to it, so the
        // first record of t can be resolved at once.
        names.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 5);
        names.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 10);
        names.CreateTable();
        names.Open();
        names.AppendRecord({QStringLiteral("A"), QStringLiteral("苹果")});
        names.AppendRecord({QStringLiteral("B"), QStringLiteral("香蕉")});
        // These fields are created one by one because the look-up kind and its keys are set on the
        // field objects themselves, before the table opens.
        TField *code = TField::create(TFieldType::ftString, &t);
        code->setFieldName(QStringLiteral("Code"));
        code->setSize(5);
        code->setDataSet(&t);
        TField *look = TField::create(TFieldType::ftString, &t);
        look->setFieldName(QStringLiteral("Fruit"));
        look->setSize(10);
        // For the current record, Code in t is searched among the Code values of names and the
        // Name found there is shown: A gives 苹果, B gives 香蕉.
        look->setFieldKind(TFieldKind::fkLookup);
        look->setKeyFields(QStringLiteral("Code"));
        look->setLookupDataSet(&names);
        look->setLookupKeyFields(QStringLiteral("Code"));
        look->setLookupResultField(QStringLiteral("Name"));
        look->setDataSet(&t);
        t.Open();
        // Just the key is stored; Fruit is derived from it. With a single record there is no need
        // to move the cursor back.
        t.AppendRecord({QStringLiteral("A")});
        source.setDataSet(&t);
        grid.resize(300, 200);
        grid.SetDataSource(&source);
    }
    // Declared before t, hence destroyed after it, because the look-up field of t refers to this
    // table.
    TQzMemTable names;
    TQzMemTable t;
    TDataSource source;
    TQZDBVGrid grid;
};

// Returns false if the window is not exposed within Qt's default waiting time. Callers wrap the
// call in QVERIFY or test the result, since the mouse checks need a laid-out window.
bool showFocused(TQZCustomDBVGrid &grid)
{
    grid.show();
    if (!QTest::qWaitForWindowExposed(&grid))
        return false;
    grid.activateWindow();
    grid.setFocus();
    return true;
}

} // namespace

// The values streamed into a row must follow the order and types of the columns, which is why keys
// and modifiers are cast or held as int. Records are numbered from 1, fields from 0, and count is
// the number of records after the key.
void TestDBVGrid::keys_data()
{
    QTest::addColumn<bool>("emptyMode");
    QTest::addColumn<int>("startRecord");
    QTest::addColumn<int>("startField");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("inserting");
    const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
    // With the mode emptied, Left and Right do not change the record, and neither Insert nor
    // Ctrl+Delete alters the data. Page keys and Ctrl+Home or Ctrl+End still move between records,
    // and the vertical keys still move between fields.
    QTest::newRow("empty: Right stays") << true << 1 << 0 << int(Qt::Key_Right) << none << 1 << 0 << 3 << false;
    QTest::newRow("empty: Left stays") << true << 2 << 0 << int(Qt::Key_Left) << none << 2 << 0 << 3 << false;
    QTest::newRow("empty: Tab past the last field stays") << true << 1 << 2 << int(Qt::Key_Tab) << none << 1 << 2 << 3 << false;
    QTest::newRow("empty: Insert inserts nothing") << true << 1 << 0 << int(Qt::Key_Insert) << none << 1 << 0 << 3 << false;
    QTest::newRow("empty: Ctrl+Delete deletes nothing") << true << 1 << 0 << int(Qt::Key_Delete) << ctrl << 1 << 0 << 3 << false;
    QTest::newRow("empty: PgDn moves") << true << 1 << 0 << int(Qt::Key_PageDown) << none << 2 << 0 << 3 << false;
    QTest::newRow("empty: PgUp moves") << true << 2 << 0 << int(Qt::Key_PageUp) << none << 1 << 0 << 3 << false;
    QTest::newRow("empty: Ctrl+End") << true << 1 << 0 << int(Qt::Key_End) << ctrl << 3 << 0 << 3 << false;
    QTest::newRow("empty: Ctrl+Home") << true << 3 << 0 << int(Qt::Key_Home) << ctrl << 1 << 0 << 3 << false;
    QTest::newRow("empty: Down is the next field") << true << 1 << 0 << int(Qt::Key_Down) << none << 1 << 1 << 3 << false;
    // Starting from field 0 separates the two keys: Down goes to field 1, Ctrl+Down straight to
    // field 2.
    QTest::newRow("empty: Ctrl+Down the last field") << true << 1 << 0 << int(Qt::Key_Down) << ctrl << 1 << 2 << 3 << false;
    QTest::newRow("empty: End the last field") << true << 1 << 0 << int(Qt::Key_End) << none << 1 << 2 << 3 << false;
    QTest::newRow("default: Right moves") << false << 1 << 0 << int(Qt::Key_Right) << none << 2 << 0 << 3 << false;
    QTest::newRow("default: Left moves") << false << 2 << 0 << int(Qt::Key_Left) << none << 1 << 0 << 3 << false;
    // In the default mode Tab runs on from the last field of record 1 to the first field of record
    // 2, where the emptied mode keeps it in place.
    QTest::newRow("default: Tab past the last field") << false << 1 << 2 << int(Qt::Key_Tab) << none << 2 << 0 << 3 << false;
    QTest::newRow("default: Insert") << false << 1 << 0 << int(Qt::Key_Insert) << none << 1 << 0 << 3 << true;
    // After the delete, record b has moved up to number 1, so the record number is unchanged while
    // the count falls to 2.
    QTest::newRow("default: Ctrl+Delete") << false << 1 << 0 << int(Qt::Key_Delete) << ctrl << 1 << 0 << 2 << false;
    // The new record is not posted yet, so the count stays 3. The record column is not compared
    // while inserting.
    QTest::newRow("default: Right at the end appends") << false << 3 << 0 << int(Qt::Key_Right) << none << 3 << 0 << 3 << true;
}

// Each case starts from a fresh table, sets the record first and the field row second, sends one
// key to the grid itself and compares state, record, field row and count.
void TestDBVGrid::keys()
{
    QFETCH(bool, emptyMode);
    QFETCH(int, startRecord);
    QFETCH(int, startField);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, record);
    QFETCH(int, field);
    QFETCH(int, count);
    QFETCH(bool, inserting);
    ScriptedMessages messages;
    // The answer is given beforehand, so a question raised by the key is met with OK instead of
    // waiting for a user.
    messages.answer(MsgOk);
    Fixture f;
    if (emptyMode)
        f.grid.SetDBGridMode({});
    f.table.setRecNo(startRecord);
    f.grid.SetSelectedIndex(startField);
    QTest::keyClick(&f.grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Compared as a bool, so a failure says whether the table was inserting, in either direction.
    QCOMPARE(f.table.State() == TDataSetState::dsInsert, inserting);
    if (!inserting)
        QCOMPARE(f.table.RecNo(), record);
    QCOMPARE(f.grid.SelectedIndex(), field);
    QCOMPARE(f.table.RecordCount(), count);
}

// A title width set by hand acts at once on column 0, but with the indicator shown the next layout
// puts it back to 100. A caller who wants it to last must set it after the layout or switch the
// indicator off.
void TestDBVGrid::titlesWidthUntilNextLayout()
{
    Fixture f;
    f.grid.SetTitlesWidth(150);
    QCOMPARE(f.grid.ColWidths(0), 150);
    f.grid.LayoutChanged();
    QCOMPARE(f.grid.ColWidths(0), 100);
    // Without the indicator the width stays.
    f.grid.SetOptions(f.grid.Options() & ~TQZDBGridOptions(dgIndicator));
    f.grid.SetTitlesWidth(60);
    f.grid.LayoutChanged();
    QCOMPARE(f.grid.ColWidths(0), 60);
    QCOMPARE(f.grid.ColWidths(1), 120);
}

// A grid with nothing to show keeps one empty field row instead of none. Code that asks for the
// selected field must be ready for null here.
void TestDBVGrid::oneEmptyRowWithoutVisibleFields()
{
    Fixture f;
    // Hidden fields stay in the table's list; it is the layout call after the loop that drops them
    // from the rows.
    for (TField *fld : f.table.Fields())
        fld->setVisible(false);
    f.grid.LayoutChanged();
    QCOMPARE(f.grid.FieldRowCount(), 1);
    // The indicator row plus the one empty field row.
    QCOMPARE(f.grid.RowCount(), 2);
    QVERIFY(!f.grid.SelectedField());
    QVERIFY(f.grid.RowTitle(0).isEmpty());
    // Without a data set as well.
    TQZDBVGrid bare;
    QCOMPARE(bare.FieldRowCount(), 1);
}

// The indicator row still exists and counts as the fixed row, although nothing of it is seen. Grid
// row numbers therefore run one ahead of field row numbers throughout these tests.
void TestDBVGrid::indicatorRowHasNoHeight()
{
    Fixture f;
    QCOMPARE(f.grid.RowHeights(0), 0);
    QCOMPARE(f.grid.FixedRows(), 1);
    // Four rows are the indicator plus Code, Name and Done; the two columns are title and value.
    QCOMPARE(f.grid.RowCount(), 4);
    QCOMPARE(f.grid.ColCount(), 2);
    QCOMPARE(f.grid.RowTitle(0), QStringLiteral("编号"));
    QVERIFY(f.grid.RowHeights(1) >= 20);
    // The first field is the top visible row (below the hidden row's line).
    QCOMPARE(f.grid.CellRect(1, 1).top(), f.grid.GridLineWidth());
}

// On a boolean field row the editor keeps navigation keys, Escape and letters to itself. Space
// toggles the value and Enter is passed on to the grid.
void TestDBVGrid::booleanRowSwallowsKeys()
{
    Fixture f;
    f.grid.SetOptions(f.grid.Options() | dgAlwaysShowEditor);
    // Leaving the record from a shown editor needs dmNext.
    f.grid.SetDBGridMode(DefaultDBGridMode | dmNext);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setFocus();
    f.grid.SetSelectedIndex(2);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QWidget *editor = f.grid.InplaceEditor();
    QVERIFY(editor && editor->isVisible());
    // On other rows these keys would move the selection, drop a list or type text. Here field row,
    // record and value must all be as before.
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Tab, Qt::Key_Right, Qt::Key_Escape, Qt::Key_A})
        QTest::keyClick(editor, k);
    QCOMPARE(f.grid.SelectedIndex(), 2);
    QCOMPARE(f.table.RecNo(), 1);
    QCOMPARE(f.table.FieldByName(QStringLiteral("Done"))->AsBoolean(), false);
    // Toggling also puts the table into edit state, which is what lets the following Enter post
    // something.
    QTest::keyClick(editor, Qt::Key_Space);
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    QCOMPARE(f.table.FieldByName(QStringLiteral("Done"))->AsBoolean(), true);
    // Enter reaches the grid: past the last field to the next record, the
    // change posted.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.table.RecNo(), 2);
    // Back from record 2 to record 1, so the value is read from the posted record and not from a
    // pending edit.
    f.table.First();
    QCOMPARE(f.table.FieldByName(QStringLiteral("Done"))->AsBoolean(), true);
}

// Checks the painted pixels rather than the calls that lead to them: background colours, presence
// of text, and empty space beside it.
void TestDBVGrid::cellsPainted()
{
    Fixture f;
    f.grid.SetFixedColor(QColor(0xC0, 0xC0, 0xC0));
    f.grid.SetColor(Qt::white);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // Grabbing the viewport, not the whole grid, makes the image share its origin with CellRect,
    // so cell rectangles can be used as pixel positions.
    const QImage img = f.grid.viewport()->grab().toImage();
    // Grid row 2 is the Name row, which is not the current one, so a highlight cannot disturb the
    // colours measured.
    const QRect title = f.grid.CellRect(0, 2);
    const QRect value = f.grid.CellRect(1, 2);
    QVERIFY(title.isValid() && value.isValid());
    // Counts pixels with a grey value below 100. The fixed colour has 192 and white 255, so
    // neither background is counted.
    auto darkPixels = [&](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(img.pixel(x, y)) < 100;
        return n;
    };
    // Title: the fixed colour with its caption in the upper left; value: the
    // window colour with the field's text.
    QCOMPARE(img.pixelColor(title.right() - 4, title.center().y()), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(img.pixelColor(value.right() - 4, value.center().y()), QColor(Qt::white));
    // The limit of 5 only asks for some ink, so the check does not depend on the font's exact
    // shapes.
    QVERIFY(darkPixels(QRect(title.left(), title.top(), 40, title.height())) > 5);
    QVERIFY(darkPixels(QRect(value.left(), value.top(), 40, value.height())) > 5);
    // A strip starting 60 pixels in, past the end of the two-character value, must hold no ink.
    // Two pixels are left off at top and bottom to keep the cell's lines out.
    QCOMPARE(darkPixels(QRect(value.left() + 60, value.top() + 2, 50, value.height() - 4)), 0);
}

// Marks must stand for records, not for record numbers. Marked are c (number 3) and a (number 1);
// once a is deleted, c has number 2 and number 3 no longer exists, so deleting by number would
// miss c.
void TestDBVGrid::marksDeletedByIdentity()
{
    ScriptedMessages messages;
    messages.answer(MsgOk);
    Fixture f;
    f.grid.SetOptions(f.grid.Options() | dgMultiSelect);
    // Marked from the last record to the first, so the order of marking differs from the order of
    // the records.
    f.table.Last();
    f.grid.ToggleMark();
    f.table.First();
    f.grid.ToggleMark();
    QCOMPARE(f.grid.SelectedCount(), 2);
    QTest::keyClick(&f.grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(messages.last().text, QStringLiteral("Delete all selected records?"));
    QCOMPARE(f.table.RecordCount(), 1);
    // The one record left must be b, the unmarked one; the count alone would not show which was
    // deleted.
    f.table.First();
    QCOMPARE(f.code(), QStringLiteral("b"));
}

// A row with a pick list gives the Down key a second meaning: it opens the list first, and only
// then moves inside it.
void TestDBVGrid::pickListDropsDown()
{
    Fixture f;
    TVColumn *code = f.grid.Columns()->AddColumn();
    code->FieldName = QStringLiteral("Code");
    // The current value a is not among the items, so the list opens without a match.
    code->PickList = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
    f.grid.Columns()->AddColumn()->FieldName = QStringLiteral("Name");
    QCOMPARE(f.grid.FieldRowCount(), 2);
    f.grid.SetOptions(f.grid.Options() | dgAlwaysShowEditor);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setFocus();
    f.grid.SetSelectedIndex(0);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    auto *editor = qobject_cast<TDBVGridInplaceEdit *>(f.grid.InplaceEditor());
    QVERIFY(editor && editor->isVisible());
    QCOMPARE(editor->HotKeyHint(), QStringLiteral(" [↓键]:弹出下拉框 "));
    // Down drops the list instead of leaving the row; keys then move in it.
    QTest::keyClick(editor, Qt::Key_Down);
    QVERIFY(editor->ListVisible());
    QCOMPARE(editor->PickList()->count(), 3);
    QCOMPARE(f.grid.SelectedIndex(), 0);
    QTest::keyClick(editor, Qt::Key_Down);
    // A single Down after opening reaches index 1, which is 乙, the item that Return then writes.
    QCOMPARE(editor->PickList()->currentRow(), 1);
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!editor->ListVisible());
    QCOMPARE(f.code(), QStringLiteral("乙"));
    // Return here accepts the item and must not also carry the grid to another record.
    QCOMPARE(f.table.RecNo(), 1);
}

// Follows typed text from the editor into the field, through the Enter key.
void TestDBVGrid::typedTextReachesField()
{
    Fixture f;
    f.grid.SetOptions(f.grid.Options() | dgAlwaysShowEditor);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    f.grid.setFocus();
    f.grid.SetSelectedIndex(1);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QWidget *editor = f.grid.InplaceEditor();
    QVERIFY(editor && editor->isVisible());
    // Puts the cursor behind the text and clears a selection, since typing over selected text
    // would replace it: 名a plus xy has to give 名axy.
    static_cast<QLineEdit *>(editor)->end(false);
    QTest::keyClicks(editor, QStringLiteral("xy"));
    // Enter writes the text (the edit it starts reloads the editor first).
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(f.table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("名axy"));
    // The same Enter also moves on, from field row 1 to field row 2.
    QCOMPARE(f.grid.SelectedIndex(), 2);
}

void TestDBVGrid::drawHooks_data()
{
    QTest::addColumn<bool>("customised");
    QTest::newRow("default rows") << false;
    QTest::newRow("row definitions") << true;
}

// Two hooks let the owner of the grid paint cells. This checks which rows call them, and that the
// grid adds no text of its own once default drawing is off.
void TestDBVGrid::drawHooks()
{
    QFETCH(bool, customised);
    Fixture f;
    if (customised)
        customise(f.grid);
    // Names are collected with a dash for null. A cell may be painted several times, so the checks
    // ask whether a name is contained and not how often.
    QStringList dataCells, columnCells;
    f.grid.OnDrawDataCell = [&](QObject *, QPainter &, const QRect &, TField *field, TSWGridDrawState) {
        dataCells << (field ? field->FieldName() : QStringLiteral("-"));
    };
    // Default rows have no definition, so the column arrives as null and is noted as a dash.
    f.grid.OnDrawColumnCell = [&](QObject *, QPainter &, const QRect &, int dataCol, TVColumn *column,
                                  TSWGridDrawState) {
        // The only data column is the value column, hence index 0. A failed comparison leaves just
        // this lambda, but the test is still marked as failed.
        QCOMPARE(dataCol, 0);
        columnCells << (column ? column->FieldName : QStringLiteral("-"));
    };
    f.grid.SetColor(Qt::white);
    f.grid.SetDefaultDrawing(false);
    f.grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.grid));
    // Grabbing forces a paint, so the hooks have run by the time the lists are checked.
    const QImage img = f.grid.viewport()->grab().toImage();
    // The data-cell hook is for default rows only; the column hook for every row.
    if (customised) {
        QVERIFY(dataCells.isEmpty());
        QVERIFY(columnCells.contains(QStringLiteral("Name")));
    } else {
        QVERIFY(dataCells.contains(QStringLiteral("Code")) && dataCells.contains(QStringLiteral("Done")));
        QVERIFY(columnCells.contains(QStringLiteral("-")));
    }
    // Without default drawing the value cell is filled but has no text
    // (the second row: the current cell may be highlighted).
    const QRect value = f.grid.CellRect(1, 2);
    // One pixel is left out on every side for the cell's lines; inside, anything at or below grey
    // 200 counts as ink.
    for (int y = value.top() + 1; y < value.bottom(); ++y)
        for (int x = value.left() + 1; x < value.right(); ++x)
            QVERIFY2(qGray(img.pixel(x, y)) > 200, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
}

void TestDBVGrid::rowMoving_data()
{
    QTest::addColumn<bool>("customised");
    QTest::addColumn<QStringList>("titles");
    // Default rows follow the fields: the field moves. Row definitions move themselves.
    QTest::newRow("default rows") << false << QStringList{"Name", "Done", "编号"};
    QTest::newRow("row definitions") << true << QStringList{"Name", "编号"};
}

// MoveRow works in grid rows, while OnColumnMoved reports field rows. With default rows MoveRow(1,
// 3) reports 0 to 2; with two row definitions MoveRow(1, 2) reports 0 to 1.
void TestDBVGrid::rowMoving()
{
    QFETCH(bool, customised);
    QFETCH(QStringList, titles);
    Fixture f;
    if (customised)
        customise(f.grid);
    QList<QPair<int, int>> moves;
    f.grid.OnColumnMoved = [&](QObject *, int from, int to) { moves << qMakePair(from, to); };
    const int last = f.grid.FieldRowCount() - 1;
    f.grid.MoveRow(1, last + 1); // the first field row dropped on the last (row 0 is the indicator)
    // Comparing the whole list also proves that a move is reported once.
    QCOMPARE(moves, (QList<QPair<int, int>>{{0, last}}));
    QStringList shown;
    for (int i = 0; i < f.grid.FieldRowCount(); ++i)
        shown << f.grid.RowTitle(i);
    QCOMPARE(shown, titles);
    if (customised) {
        // Moving a definition changes the display order alone: Code is now the second row but
        // still the first field of the table.
        QCOMPARE(f.grid.Columns()->Column(1)->FieldName, QStringLiteral("Code"));
        QCOMPARE(f.table.Fields().first()->FieldName(), QStringLiteral("Code"));
    } else {
        // Without definitions the rows mirror the fields, so the move has to reorder the table's
        // own field list.
        QCOMPARE(f.table.Fields().last()->FieldName(), QStringLiteral("Code"));
    }
}

void TestDBVGrid::rowDraggedByItsTitle_data()
{
    // The resizable column stands for dgColumnResize, the option that also permits dragging rows.
    QTest::addColumn<bool>("customised");
    QTest::addColumn<bool>("resizable");
    QTest::addColumn<QStringList>("titles");
    // The first row's title dragged onto the last row's.
    QTest::newRow("default rows") << false << true << QStringList{"Name", "Done", "编号"};
    QTest::newRow("row definitions") << true << true << QStringList{"Name", "编号"};
    QTest::newRow("without dgColumnResize nothing moves") << false << false << QStringList{"编号", "Name", "Done"};
}

// Does with the mouse what rowMoving does by a direct call, and expects the same order and the
// same single report.
void TestDBVGrid::rowDraggedByItsTitle()
{
    QFETCH(bool, customised);
    QFETCH(bool, resizable);
    QFETCH(QStringList, titles);
    Fixture f;
    if (customised)
        customise(f.grid);
    if (!resizable)
        f.grid.SetOptions(f.grid.Options() & ~TQZDBGridOptions(dgColumnResize));
    QList<QPair<int, int>> moves;
    f.grid.OnColumnMoved = [&](QObject *, int from, int to) { moves << qMakePair(from, to); };
    QVERIFY(showFocused(f.grid));
    QWidget *vp = f.grid.viewport();
    const int last = f.grid.FieldRowCount() - 1;
    QTest::mousePress(vp, Qt::LeftButton, {}, f.grid.CellRect(0, 1).center());
    // The state changes on the press already, before the mouse has moved. Without the option the
    // press leaves the grid in its normal state.
    QCOMPARE(f.grid.GridState(), resizable ? TGridState::RowMoving : TGridState::Normal);
    const QPoint to = f.grid.CellRect(0, last + 1).center();
    // Built by hand so the event says the left button is held during the move; the button argument
    // is NoButton because a move is not itself a press.
    QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &move);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
    // The release must end the drag, or later mouse events would still be taken as part of it.
    QCOMPARE(f.grid.GridState(), TGridState::Normal);
    const QList<QPair<int, int>> expected = resizable ? QList<QPair<int, int>>{{0, last}} : QList<QPair<int, int>>();
    QCOMPARE(moves, expected);
    QStringList shown;
    for (int i = 0; i < f.grid.FieldRowCount(); ++i)
        shown << f.grid.RowTitle(i);
    QCOMPARE(shown, titles);
}

namespace {

// The editor shown on field row `index` of a focused grid.
TDBVGridInplaceEdit *editorOn(TQZCustomDBVGrid &grid, int index)
{
    // The option is set before the grid is shown and before F2 opens the editor on the chosen row.
    grid.SetOptions(grid.Options() | dgAlwaysShowEditor);
    if (!showFocused(grid))
        return nullptr;
    grid.SetSelectedIndex(index);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *editor = qobject_cast<TDBVGridInplaceEdit *>(grid.InplaceEditor());
    // Null stands for an editor of another type or one that is hidden, as well as for a window
    // that never appeared. Callers check it before use.
    return editor && editor->isVisible() ? editor : nullptr;
}

// Both edges are included, because bottom() and right() of a QRect are the last pixels inside it.
// An empty rectangle gives 0; r has to lie within the image.
int darkPixels(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += qGray(img.pixel(x, y)) < 100;
    return n;
}

} // namespace

void TestDBVGrid::editorButton_data()
{
    // The row text is taken apart by the test: its beginning chooses the fixture and the list, its
    // ending an exception such as none or closed. arrowActive matters for the two list styles
    // only.
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("arrowActive");
    QTest::newRow("plain") << "plain" << int(TDBVGridInplaceEdit::esSimple) << false;
    QTest::newRow("ellipsis") << "ellipsis" << int(TDBVGridInplaceEdit::esEllipsis) << false;
    QTest::newRow("pick list") << "pick" << int(TDBVGridInplaceEdit::esPickList) << true;
    // The button style wins over the list: with cbsNone the row is edited as plain text although
    // it has items.
    QTest::newRow("pick list, no button") << "pick none" << int(TDBVGridInplaceEdit::esSimple) << false;
    QTest::newRow("look-up list") << "lookup" << int(TDBVGridInplaceEdit::esDataList) << true;
    // Closing the table of names keeps the list style and the button; what changes is that the
    // arrow is drawn greyed.
    QTest::newRow("look-up list, its table closed") << "lookup closed" << int(TDBVGridInplaceEdit::esDataList)
                                                    << false;
}

// Checks the editor's button for each kind of row: its place, the room it takes from the text, its
// raised edge and the sign drawn on it. Plain rows end early, because they have no button to look
// at.
void TestDBVGrid::editorButton()
{
    QFETCH(QString, row);
    QFETCH(int, style);
    QFETCH(bool, arrowActive);
    // Both fixtures are built for every case; the row text decides whose grid is used.
    Fixture f;
    LookupFixture l;
    TQZDBVGrid *grid = &f.grid;
    if (row.startsWith(QLatin1String("lookup"))) {
        grid = &l.grid;
        if (row.endsWith(QLatin1String("closed")))
            l.names.Close();
    } else {
        customise(f.grid);
        TVColumn *name = f.grid.Columns()->Column(1);
        if (row == QLatin1String("ellipsis"))
            name->ButtonStyle = TQZColumn::cbsEllipsis;
        if (row.startsWith(QLatin1String("pick")))
            name->PickList = {QStringLiteral("甲"), QStringLiteral("乙")};
        if (row.endsWith(QLatin1String("none")))
            name->ButtonStyle = TQZColumn::cbsNone;
    }
    // Field row 1 is Name in the defined rows and Fruit in the look-up grid.
    TDBVGridInplaceEdit *editor = editorOn(*grid, 1);
    QVERIFY(editor);
    QCOMPARE(int(editor->EditStyle()), style);
    const QRect button = editor->ButtonRect();
    if (style == TDBVGridInplaceEdit::esSimple) {
        QVERIFY(button.isEmpty());
        // With no button the text keeps a right margin of 2, the base to which the button's width
        // is added further down.
        QCOMPARE(editor->textMargins().right(), 2);
        return;
    }
    QCOMPARE(button.right(), editor->width() - 1);
    QCOMPARE(button.height(), editor->height());
    // The typed text stops at the button.
    QCOMPARE(editor->textMargins().right(), 2 + button.width());
    const QImage img = editor->grab().toImage();
    // The face is the button without its one-pixel edge, so the dark edge line is not counted as
    // part of the sign.
    const QRect face = button.adjusted(1, 1, -1, -1);
    // A raised edge: light at the top left, dark at the bottom right.
    QCOMPARE(img.pixel(button.topLeft()), editor->palette().color(QPalette::Light).rgb());
    QCOMPARE(img.pixel(button.bottomRight()), editor->palette().color(QPalette::Dark).rgb());
    if (style == TDBVGridInplaceEdit::esEllipsis) {
        // Three black dots, a dot's width apart, and nothing else dark.
        const int dot = std::max(1, button.width() / 8);
        const int x = face.center().x() - dot / 2, y = face.center().y() - dot / 2;
        for (int i : {-2, 0, 2})
            QCOMPARE(img.pixelColor(x + i * dot, y), QColor(Qt::black));
        QVERIFY(img.pixelColor(x + dot, y) != QColor(Qt::black));
        // For dots of 2 pixels that is 12 dark pixels; one more would mean something else was
        // drawn on the face.
        QCOMPARE(darkPixels(img, face), 3 * dot * dot);
        return;
    }
    // The combo arrow: dark when there is a list to show, greyed without.
    int darkest = 255;
    for (int y = face.top(); y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x)
            darkest = std::min(darkest, qGray(img.pixel(x, y)));
    QVERIFY2(arrowActive ? darkest < 110 : darkest >= 110, qPrintable(QString::number(darkest)));
    // Even a greyed arrow has to stand out from the button's colour; otherwise an empty face would
    // pass as greyed.
    QVERIFY(darkest < qGray(editor->palette().color(QPalette::Button).rgb()));
}

// Follows the button through press, hold, drag and release, first on an ellipsis row, then on a
// list row, with one counter showing that only the ellipsis reports a click.
void TestDBVGrid::editorButtonClicks()
{
    Fixture f;
    customise(f.grid);
    f.grid.Columns()->Column(0)->PickList = {QStringLiteral("甲"), QStringLiteral("乙")};
    f.grid.Columns()->Column(1)->ButtonStyle = TQZColumn::cbsEllipsis;
    int clicks = 0;
    f.grid.OnEditButtonClick = [&](QObject *) { ++clicks; };
    TDBVGridInplaceEdit *editor = editorOn(f.grid, 1);
    QVERIFY(editor);
    const QRect button = editor->ButtonRect();
    // The button's picture before the press, kept for comparison with the held one.
    const QImage idle = editor->grab().toImage().copy(button);
    // Held: sunken; released over the button: its action, once.
    QTest::mousePress(editor, Qt::LeftButton, {}, button.center());
    QVERIFY(editor->ButtonPressed());
    const QImage held = editor->grab().toImage();
    QCOMPARE(held.pixel(button.topLeft()), editor->palette().color(QPalette::Dark).rgb());
    QVERIFY(held.copy(button) != idle);
    // The action belongs to the release, so nothing may be counted while the button is still held.
    QCOMPARE(clicks, 0);
    QTest::mouseRelease(editor, Qt::LeftButton, {}, button.center());
    QVERIFY(!editor->ButtonPressed());
    QCOMPARE(clicks, 1);
    // Pressed, dragged off and released elsewhere: nothing.
    QTest::mousePress(editor, Qt::LeftButton, {}, button.center());
    // Five pixels from the left edge is inside the text, at the button's height, so the pointer
    // has left the button sideways.
    const QPoint off(5, button.center().y());
    QMouseEvent move(QEvent::MouseMove, off, editor->mapToGlobal(off), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(editor, &move);
    // Leaving the button lifts it at once, without waiting for the release.
    QVERIFY(!editor->ButtonPressed());
    QTest::mouseRelease(editor, Qt::LeftButton, {}, off);
    QCOMPARE(clicks, 1);
    // A click in the text does not press the button.
    QTest::mouseClick(editor, Qt::LeftButton, {}, off);
    QCOMPARE(clicks, 1);
    // The list row: a press on the arrow drops the list, a second closes it.
    QTest::keyClick(editor, Qt::Key_Up);
    QCOMPARE(f.grid.SelectedIndex(), 0);
    // The same editor object moves to the row above and takes on that row's style, so its button
    // now opens a list.
    QCOMPARE(editor->EditStyle(), TDBVGridInplaceEdit::esPickList);
    QTest::mousePress(editor, Qt::LeftButton, {}, editor->ButtonRect().center());
    QVERIFY(editor->ListVisible());
    QTest::mouseRelease(editor, Qt::LeftButton, {}, editor->ButtonRect().center());
    // The list opens on the press. The release belonging to it must not be taken as the second
    // click that closes the list.
    QVERIFY(editor->ListVisible());
    QTest::mouseClick(editor, Qt::LeftButton, {}, editor->ButtonRect().center());
    QVERIFY(!editor->ListVisible());
    QCOMPARE(clicks, 1);
    // A list left open closes with the editor.
    QTest::mousePress(editor, Qt::LeftButton, {}, editor->ButtonRect().center());
    QVERIFY(editor->ListVisible());
    // Hiding the editor has to clear both the list and the pressed state, for the press just sent
    // was never released.
    editor->hide();
    QVERIFY(!editor->PickList()->isVisible());
    QVERIFY(!editor->ButtonPressed());
}

void TestDBVGrid::editorFollowsTheFieldRow_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // From field row 1 each of these keys leads to field row 0: one row up, the first row, and the
    // previous field.
    QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << int(Qt::ControlModifier);
    QTest::newRow("Shift+Tab") << int(Qt::Key_Tab) << int(Qt::ShiftModifier);
}

// One editor object serves successive rows, so on a change of row it must reload its text and its
// target field together. Otherwise 名a would be written into Code.
void TestDBVGrid::editorFollowsTheFieldRow()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fixture f;
    TDBVGridInplaceEdit *editor = editorOn(f.grid, 1);
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("名a"));
    // The editor stays shown while the field row changes; it must show
    // and write the new row's field, never carry the old row's text there.
    QTest::keyClick(editor, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.grid.SelectedIndex(), 0);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("a"));
    editor->end(false);
    QTest::keyClicks(editor, QStringLiteral("x"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Both fields are read: the new text went to Code, and Name, the row left behind, is
    // unchanged.
    QCOMPARE(f.code(), QStringLiteral("ax"));
    QCOMPARE(f.table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("名a"));
}

// The menu belongs to a row definition. Definition 1 is Name, which is drawn at grid row 2.
void TestDBVGrid::rowPopupMenu()
{
    Fixture f;
    customise(f.grid);
    QMenu menu;
    menu.addAction(QStringLiteral("复制"));
    f.grid.Columns()->Column(1)->PopupMenu = &menu;
    QVERIFY(showFocused(f.grid));
    // A right click on a row without a menu opens nothing; on the Name row its menu.
    QTest::mouseClick(f.grid.viewport(), Qt::RightButton, {}, f.grid.CellRect(1, 1).center());
    QVERIFY(!menu.isVisible());
    QTest::mouseClick(f.grid.viewport(), Qt::RightButton, {}, f.grid.CellRect(1, 2).center());
    // Waits with the event loop running, since the menu need not be visible as soon as the click
    // returns.
    QTRY_VERIFY(menu.isVisible());
    // The right click also selects the row, so a menu action finds the clicked field as the
    // current one.
    QCOMPARE(f.grid.SelectedIndex(), 1);
    menu.hide();
}

void TestDBVGrid::horizontalBarMovesRecords_data()
{
    // pos is read for the thumb codes; the other codes pass 0. A thumb position is a record number
    // counted from 1.
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("recNo");
    using SC = TestGrid::ScrollCode;
    // From the second record.
    QTest::newRow("line up") << int(SC::LineUp) << 0 << 1;
    QTest::newRow("line down") << int(SC::LineDown) << 0 << 3;
    QTest::newRow("page up") << int(SC::PageUp) << 0 << 1;
    QTest::newRow("page down") << int(SC::PageDown) << 0 << 3;
    QTest::newRow("thumb to record 3") << int(SC::ThumbPosition) << 3 << 3;
    // Position 9 with three records is ignored: the grid stays on record 2 and does not go to the
    // last one.
    QTest::newRow("thumb beyond the records") << int(SC::ThumbPosition) << 9 << 2;
    QTest::newRow("top") << int(SC::Top) << 0 << 1;
    QTest::newRow("bottom") << int(SC::Bottom) << 0 << 3;
}

// The horizontal bar runs through records, because the rows are taken up by fields. Starting at
// the middle record leaves room for a move either way.
void TestDBVGrid::horizontalBarMovesRecords()
{
    QFETCH(int, code);
    QFETCH(int, pos);
    QFETCH(int, recNo);
    Fixture f;
    f.table.Next();
    f.grid.SetSelectedIndex(1);
    f.grid.ModifyScrollBar(Qt::Horizontal, TestGrid::ScrollCode(code), pos);
    QCOMPARE(f.table.RecNo(), recNo);
    // The field row stays.
    QCOMPARE(f.grid.SelectedIndex(), 1);
}

// On a row with IMEControl, typing opens a pad of candidates. One hook fills the pad for the typed
// text, the other turns a chosen candidate into the code that is stored in the field.
void TestDBVGrid::inputCodePad()
{
    Fixture f;
    customise(f.grid);
    f.grid.Columns()->Column(1)->IMEControl = true;
    QString typed;
    // The hook receives the whole text of the editor, not the last key: after l and m it is lm.
    f.grid.OnCellTextChange = [&](QObject *, const QString &text, TQzIMEPad *&pad) {
        typed = text;
        pad->Items() << QStringLiteral("螺丝") << QStringLiteral("螺母");
    };
    f.grid.OnCellImeCode = [](QObject *, int index, QString &code) {
        // Candidates are counted from 1, so index 2 is 螺母 with the code LM, and index 1 is 螺丝 with
        // LS.
        code = index == 2 ? QStringLiteral("LM") : QStringLiteral("LS");
    };
    f.grid.SetOptions(f.grid.Options() | dgAlwaysShowEditor);
    QVERIFY(showFocused(f.grid));
    f.grid.SetSelectedIndex(1);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(f.grid.InplaceEditor());
    QVERIFY(editor && editor->isVisible());
    editor->clear();
    QTest::keyClicks(editor, QStringLiteral("lm"));
    TQzIMEPad *pad = f.grid.ImePad();
    QCOMPARE(typed, QStringLiteral("lm"));
    QVERIFY(pad->isVisible());
    QCOMPARE(pad->width(), 200);
    QCOMPARE(pad->EditControl(), editor);
    // A click in the pad takes the candidate's code into the field.
    emit pad->picked(2);
    QCOMPARE(f.table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("LM"));
    QCOMPARE(editor->text(), QStringLiteral("LM"));
    // Taking a candidate empties the pad, so old entries do not mix with those for the next text.
    QVERIFY(pad->Items().isEmpty());
    // Enter takes the highlighted candidate (the first), then moves on.
    QTest::keyClicks(editor, QStringLiteral("x"));
    // Typing after a choice opens the pad again with the first candidate highlighted.
    QVERIFY(pad->isVisible() && pad->ItemIndex() == 1);
    QTest::keyClick(editor, Qt::Key_Return);
    // The candidate's code replaces the whole text, so neither the earlier LM nor the typed x
    // remains.
    QCOMPARE(f.table.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("LS"));
    QVERIFY(!pad->isVisible());
    // A row without IMEControl gets no pad.
    f.grid.SetSelectedIndex(0);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QTest::keyClicks(f.grid.InplaceEditor(), QStringLiteral("q"));
    QVERIFY(!pad->isVisible());
}

// The look-up row shows a name but stores a key. Choosing in its list writes Code, and Fruit
// follows from that.
void TestDBVGrid::lookupListSetsTheKey()
{
    LookupFixture f;
    TQzMemTable &t = f.t;
    TQZDBVGrid &grid = f.grid;
    QVERIFY(grid.RowHasLookupList(1));
    QVERIFY(grid.RowHasButton(1));
    // Code is the key field but has no list of its own.
    QVERIFY(!grid.RowHasLookupList(0));
    grid.SetOptions(grid.Options() | dgAlwaysShowEditor);
    QVERIFY(showFocused(grid));
    grid.SetSelectedIndex(1);
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *editor = qobject_cast<TDBVGridInplaceEdit *>(grid.InplaceEditor());
    QVERIFY(editor && editor->isVisible());
    // Down drops the look-up list with the current key marked; choosing
    // sets the key field.
    QTest::keyClick(editor, Qt::Key_Down);
    QVERIFY(editor->ListVisible() && editor->ListIsLookup());
    QCOMPARE(editor->PickList()->count(), 2);
    // The current key A is the first record of names, hence index 0; one Down then marks B.
    QCOMPARE(editor->PickList()->currentRow(), 0);
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!editor->ListVisible());
    QCOMPARE(t.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("B"));
    QCOMPARE(t.FieldByName(QStringLiteral("Fruit"))->AsString(), QStringLiteral("香蕉"));
    // A read-only grid drops no look-up list.
    grid.SetReadOnly(true);
    QVERIFY(!grid.RowHasLookupList(1));
}

// A row's own input mode comes before the grid's. The mode is read off the editor's input method
// attribute, which has to be set anew whenever the shared editor changes row.
void TestDBVGrid::inputMethodPerRow()
{
    Fixture f;
    customise(f.grid);
    f.grid.Columns()->Column(0)->ImeMode = TQZColumn::imDisable;
    f.grid.SetOptions(f.grid.Options() | dgAlwaysShowEditor);
    QVERIFY(showFocused(f.grid));
    f.grid.SetSelectedIndex(0);
    QTest::keyClick(&f.grid, Qt::Key_F2);
    QWidget *editor = f.grid.InplaceEditor();
    QVERIFY(editor && editor->isVisible());
    QVERIFY(!editor->testAttribute(Qt::WA_InputMethodEnabled));
    // The Name row names no mode: the grid's (imDontCare) enables it.
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(f.grid.SelectedIndex(), 1);
    QVERIFY(editor->testAttribute(Qt::WA_InputMethodEnabled));
    // Changing the grid's mode acts on the editor already shown, because the Name row has no mode
    // of its own to override it.
    f.grid.SetImeMode(TQZColumn::imClose);
    QVERIFY(!editor->testAttribute(Qt::WA_InputMethodEnabled));
}

// The indicator's picture follows the state of the table and the mark on the record. Edit and
// insert states take precedence over a mark.
void TestDBVGrid::indicatorImages()
{
    Fixture f;
    f.grid.SetOptions(f.grid.Options() | dgMultiSelect);
    QCOMPARE(f.grid.IndicatorImageName(), QStringLiteral("DBVGARROW"));
    f.grid.ToggleMark();
    QCOMPARE(f.grid.IndicatorImageName(), QStringLiteral("DBVMULTIARROW"));
    // The record is still marked here, yet the edit picture is shown.
    f.table.Edit();
    QCOMPARE(f.grid.IndicatorImageName(), QStringLiteral("DBVEDIT"));
    // The edit is dropped before Append, which would otherwise post it first.
    f.table.Cancel();
    f.table.Append();
    QCOMPARE(f.grid.IndicatorImageName(), QStringLiteral("DBVINSERT"));
    f.table.Cancel();
    f.table.Close();
    // A closed table gives an empty name, meaning no picture.
    QCOMPARE(f.grid.IndicatorImageName(), QString());
    for (const char *name : {"DBVGARROW", "DBVEDIT", "DBVINSERT", "DBVMULTIDOT", "DBVMULTIARROW"}) {
        const QImage image = LoadGridBitmap(QString::fromLatin1(name));
        QVERIFY2(!image.isNull(), name);
        QVERIFY2(image.hasAlphaChannel(), name);
    }
    // The arrow points down at its record column: wide at the top, a point below.
    const QImage arrow = LoadGridBitmap(QStringLiteral("DBVGARROW"));
    // Counts the pixels in line y that are not fully transparent, which gives the arrow's width
    // there.
    auto ink = [&](int y) {
        int n = 0;
        for (int x = 0; x < arrow.width(); ++x)
            n += qAlpha(arrow.pixel(x, y)) > 0;
        return n;
    };
    QVERIFY(ink(2) > ink(6));
}

// A default row keeps no settings apart from the field: alignment, caption and read-only state set
// on it are written to the field and read back from there.
void TestDBVGrid::defaultRowsPassToFields()
{
    Fixture f;
    TField *name = f.table.FieldByName(QStringLiteral("Name"));
    TPassthroughColumn *row = f.grid.DefaultRow(1);
    QVERIFY(row && row->Field() == name);
    row->SetAlignment(TAlignment::taRightJustify);
    QCOMPARE(name->Alignment(), TAlignment::taRightJustify);
    f.grid.DefaultRow(1)->SetCaption(QStringLiteral("名称"));
    QCOMPARE(name->DisplayLabel(), QStringLiteral("名称"));
    QCOMPARE(f.grid.RowTitle(1), QStringLiteral("名称"));
    f.grid.DefaultRow(0)->SetReadOnly(true);
    QVERIFY(f.table.FieldByName(QStringLiteral("Code"))->ReadOnly());
    // The value column sized: every row takes the width, each field the
    // width in average characters.
    f.grid.SetColWidths(1, 200);
    // Taken from the grid's own font, because the field width is counted in characters of that
    // font.
    const int average = QFontMetrics(f.grid.font()).averageCharWidth();
    // Three pixels come off and half a character is added, so the division rounds to the nearest.
    // With an average of 8 this is (200 + 4 - 3) / 8 = 25 characters.
    QCOMPARE(name->DisplayWidth(), (200 + average / 2 - 3) / average);
    // Done was not touched directly, yet it has the width too: the value column is shared by the
    // rows.
    QCOMPARE(f.grid.DefaultRow(2)->Width, 200);
    QCOMPARE(f.grid.ColWidths(1), 200);
    // Row definitions: no default rows; the definitions take the width.
    customise(f.grid);
    // Default rows are gone once definitions exist, so callers of DefaultRow have to check for
    // null.
    QVERIFY(!f.grid.DefaultRow(0));
    f.grid.SetColWidths(1, 150);
    QCOMPARE(f.grid.Columns()->Column(0)->Width, 150);
}

// Provides main with the QApplication that widgets need. The moc output is included below because
// the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(TestDBVGrid)
#include "tst_dbvgrid.moc"
