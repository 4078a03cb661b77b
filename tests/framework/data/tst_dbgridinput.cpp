// Keys, mouse and marked rows of the data grid.
#include "MemGridFixture.h"

#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QLineEdit>
#include <QVBoxLayout>

using namespace qz;
using qz::test::MemGrid;

// QTest keeps its data columns by meta type, and keyActions has one of this enum. The macro
// specialises a Qt template, so it has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(qz::TDataSetState)

namespace {

// A query over a scratch table tM of rows Code "C0".."Cn", Qty 0.., shown
// in the given order.
struct CodeQuery {
    // The order of these members matters: they are destroyed in reverse, so the query goes before
    // its connection and the connection before the scratch database.
    test::ScratchDatabase scratch;
    TADOConnection conn;
    TQZADOQuery q;

    // The rows are inserted through the scratch database before the query opens, so the query sees
    // them at once. The order clause is pasted into the SQL as it is. Codes sort as text, so C10
    // would come before C2; ordering by Code matches the row numbers only up to ten rows.
    CodeQuery(const QString &engine, int rows, const QString &orderBy) : scratch(engine)
    {
        scratch.db().exec(QStringLiteral("CREATE TABLE tM (Code VARCHAR(6) PRIMARY KEY, Qty INTEGER)"));
        for (int i = 0; i < rows; ++i)
            scratch.db().exec(QStringLiteral("INSERT INTO tM VALUES (?, ?)"), {QStringLiteral("C%1").arg(i), i});
        conn.setParams(scratch.params());
        conn.Open();
        q.setConnection(&conn);
        q.SQL().setText(QStringLiteral("SELECT Code, Qty FROM tM ORDER BY ") + orderBy);
        q.Open();
    }
};

} // namespace

// A slot with a _data namesake runs once per row of it, the others once. Tests that expect a
// message box put a ScriptedMessages in place first, which records the requests and can answer
// them. Each test makes its own grid and data.
class TestDBGridInput : public QObject {
    Q_OBJECT
private slots:
    void keyActions_data();
    void keyActions();
    void colExitRefusals_data();
    void colExitRefusals();
    void markedRowsAreDeletedExactly_data();
    void markedRowsAreDeletedExactly();
    void marksFollowTheirRecords();
    void marksOnAQueryFollowTheirRows_data();
    void marksOnAQueryFollowTheirRows();
    void markedQueryRowsAreDeletedExactly_data();
    void markedQueryRowsAreDeletedExactly();
    void shiftArrowsExtendMarks();
    void clicks();
    void fieldErrorsKeepTheCell();
    void mistypedCellSaysItInChinese_data();
    void mistypedCellSaysItInChinese();
    void firstKeyInEmptyGridStaysThere();
    void memoTakesTypingOnlyThroughItsHandler();
    void hotKeyHint();
};

// Options: "add" for dgAllowAdd, "ro" for a read-only grid, "multi" for
// dgMultiSelect, "noconfirm" without dgConfirmDelete, "noedit" without
// dgEditing, "notab1" for a second column that is no tab stop.
void TestDBGridInput::keyActions_data()
{
    QTest::addColumn<QString>("options");
    // Start positions and the expected column and row count from 0, over five columns and eight
    // records; RecNo counts from 1.
    QTest::addColumn<int>("startCol");
    QTest::addColumn<int>("startRecord");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("answer"); // to a delete question
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");    // the current view row
    QTest::addColumn<TDataSetState>("state");
    QTest::addColumn<int>("rows");   // view rows, a pending insert included
    QTest::addColumn<int>("marked");

    const auto browse = TDataSetState::dsBrowse;
    const auto insert = TDataSetState::dsInsert;
    const auto edit = TDataSetState::dsEdit;
    QTest::newRow("enter moves right") << "" << 0 << 0 << QStringList{"Return"} << 0 << 1 << 0 << browse << 8 << 0;
    // The second Return is pressed after the first has already moved the cell, and must move it on
    // again, from column 1 to 2.
    QTest::newRow("enter twice, editor open") << "" << 0 << 0 << QStringList{"Return", "Return"} << 0 << 2 << 0
                                              << browse << 8 << 0;
    // Column 4 is the last, so Return goes on to column 0 of the next row, from row 2 to 3. The
    // row below is the mirror image.
    QTest::newRow("enter wraps to next row") << "" << 4 << 2 << QStringList{"Return"} << 0 << 0 << 3 << browse << 8
                                             << 0;
    QTest::newRow("shift+enter wraps back") << "" << 0 << 2 << QStringList{"Shift+Return"} << 0 << 4 << 1 << browse
                                            << 8 << 0;
    // Column 1 is passed over because it is no tab stop, so a single Return gets from 0 to 2.
    QTest::newRow("enter skips no tab stop") << "notab1" << 0 << 0 << QStringList{"Return"} << 0 << 2 << 0 << browse
                                             << 8 << 0;
    QTest::newRow("tab like enter") << "" << 0 << 0 << QStringList{"Tab", "Tab"} << 0 << 2 << 0 << browse << 8 << 0;
    // The column goes 1, 2, 3 and back to 2, and the row from 3 to 2.
    QTest::newRow("arrows") << "" << 1 << 3 << QStringList{"Right", "Right", "Up", "Left"} << 0 << 2 << 2 << browse
                            << 8 << 0;
    QTest::newRow("home end") << "" << 2 << 3 << QStringList{"End"} << 0 << 4 << 3 << browse << 8 << 0;
    // Ctrl+End changes the row only: the column stays at 2, whereas a plain End goes to column 4
    // and keeps the row.
    QTest::newRow("ctrl+end ctrl+home") << "" << 2 << 3 << QStringList{"Ctrl+End"} << 0 << 2 << 7 << browse << 8
                                        << 0;
    QTest::newRow("ctrl+up first") << "" << 2 << 5 << QStringList{"Ctrl+Up"} << 0 << 2 << 0 << browse << 8 << 0;
    // Down on the last record returns to column 0 even when nothing may be appended. A read-only
    // grid, further below, keeps the column.
    QTest::newRow("down at end without add") << "" << 2 << 7 << QStringList{"Down"} << 0 << 0 << 7 << browse << 8
                                             << 0;
    // The pending record counts as a view row: it is row 8 below rows 0 to 7, which makes nine.
    QTest::newRow("down at end appends") << "add" << 2 << 7 << QStringList{"Down"} << 0 << 0 << 8 << insert << 9
                                         << 0;
    // Nothing was typed into the new row, so a second Down must neither post it nor add another.
    QTest::newRow("down again keeps one new row") << "add" << 2 << 7 << QStringList{"Down", "Down"} << 0 << 0 << 8
                                                  << insert << 9 << 0;
    // Leaving an untouched new row cancels it: eight rows again, the last one current, and the
    // dataset back in browse state.
    QTest::newRow("up drops untouched new row") << "add" << 2 << 7 << QStringList{"Down", "Up"} << 0 << 0 << 7
                                                << browse << 8 << 0;
    QTest::newRow("enter at end appends") << "add" << 4 << 7 << QStringList{"Return"} << 0 << 0 << 8 << insert << 9
                                          << 0;
    // Read-only outweighs dgAllowAdd, and the cell stays where it was, column included.
    QTest::newRow("read-only grid never appends") << "add ro" << 2 << 7 << QStringList{"Down"} << 0 << 2 << 7
                                                  << browse << 8 << 0;
    QTest::newRow("insert needs allow add") << "" << 1 << 3 << QStringList{"Insert"} << 0 << 1 << 3 << browse << 8
                                            << 0;
    // The new record takes view row 3 and pushes the old one down, so the row number stays the
    // same while the count rises to 9.
    QTest::newRow("insert") << "add" << 1 << 3 << QStringList{"Insert"} << 0 << 1 << 3 << insert << 9 << 0;
    QTest::newRow("esc cancels insert") << "add" << 1 << 3 << QStringList{"Insert", "Escape"} << 0 << 1 << 3
                                        << browse << 8 << 0;
    // One Escape gives the text back but leaves the dataset in edit state; only the second, in the
    // next row, cancels the edit itself.
    QTest::newRow("esc restores typed text, then cancels")
        << "" << 1 << 3 << QStringList{"X", "Escape"} << 0 << 1 << 3 << edit << 8 << 0;
    QTest::newRow("second esc cancels the edit") << "" << 1 << 3 << QStringList{"X", "Escape", "Escape"} << 0 << 1
                                                 << 3 << browse << 8 << 0;
    // Outside an editor the keypad plus marks the current record and does not move. Pressed again
    // it takes the mark away.
    QTest::newRow("keypad plus marks") << "" << 1 << 3 << QStringList{"Num++"} << 0 << 1 << 3 << browse << 8 << 1;
    QTest::newRow("keypad plus twice unmarks") << "" << 1 << 3 << QStringList{"Num++", "Num++"} << 0 << 1 << 3
                                               << browse << 8 << 0;
    QTest::newRow("ctrl+enter marks") << "" << 1 << 3 << QStringList{"Ctrl+Return"} << 0 << 1 << 3 << browse << 8
                                      << 1;
    // Seven rows remain and the current row is still 3, now showing the record that followed the
    // deleted one.
    QTest::newRow("delete after OK") << "" << 1 << 3 << QStringList{"Delete"} << int(MsgOk) << 1 << 3 << browse << 7
                                     << 0;
    QTest::newRow("delete cancelled") << "" << 1 << 3 << QStringList{"Delete"} << int(MsgCancel) << 1 << 3 << browse
                                      << 8 << 0;
    QTest::newRow("delete without prompt") << "noconfirm" << 1 << 3 << QStringList{"Delete"} << 0 << 1 << 3
                                           << browse << 7 << 0;
    // The answer would be OK, so it is the read-only flag and not the reply that keeps the eight
    // rows.
    QTest::newRow("delete on read-only grid") << "ro" << 1 << 3 << QStringList{"Delete"} << int(MsgOk) << 1 << 3
                                              << browse << 8 << 0;
    // With the editor open, Delete belongs to the text. The prompt would be answered with OK, so a
    // key that got through to the grid would show up as a missing row.
    QTest::newRow("delete in editor edits text") << "" << 1 << 3 << QStringList{"F2", "Delete"} << int(MsgOk) << 1
                                                 << 3 << edit << 8 << 0;
    // Without dgEditing the grid leaves Return to the window, so the cell must not move.
    QTest::newRow("enter is the window's without editing") << "noedit" << 0 << 0 << QStringList{"Return"} << 0 << 0
                                                           << 0 << browse << 8 << 0;
    // One page is enough to get from row 0 to the last of the eight.
    QTest::newRow("page down") << "" << 0 << 0 << QStringList{"PgDown"} << 0 << 0 << 7 << browse << 8 << 0;
}

// One body plays all the rows of the table above: options first, then the start cell, then the
// keys, and last the state of grid and dataset. The start cell is set after showing, so that
// showing cannot move it.
void TestDBGridInput::keyActions()
{
    QFETCH(QString, options);
    QFETCH(int, startCol);
    QFETCH(int, startRecord);
    QFETCH(QStringList, keys);
    QFETCH(int, answer);

    MemGrid f;
    ScriptedMessages messages;
    // An answer of 0 in a row stands for "no question expected" and falls back to OK, so a delete
    // that did ask would go through and change the row count.
    messages.setResponder([answer](const MessageRequest &) { return answer ? answer : int(MsgOk); });
    TQZDBGridOptions o = f.grid.Options();
    // Options are looked up as substrings, so one string can carry several, as "add ro" does. A
    // new word must not contain an existing one.
    if (options.contains("add"))
        o |= dgAllowAdd;
    if (options.contains("multi"))
        o |= dgMultiSelect;
    // The flag is turned into the set type before it is inverted, so the mask clears this one
    // option and leaves the others.
    if (options.contains("noedit"))
        o &= ~TQZDBGridOptions(dgEditing);
    if (options.contains("noconfirm"))
        o &= ~TQZDBGridOptions(dgConfirmDelete);
    f.grid.SetOptions(o);
    f.grid.SetReadOnly(options.contains("ro"));
    if (options.contains("notab1"))
        f.column(1)->SetTabStop(false);
    QVERIFY(f.show());
    // The start record counts from 0 and RecNo from 1: record 7 in a row means RecNo 8, the last.
    f.table.setRecNo(startRecord + 1);
    f.grid.SetSelectedIndex(startCol);

    for (const QString &key : keys)
        f.press(key);

    QTEST(f.dataCol(), "col");
    QTEST(f.table.viewCurrentRow(), "row");
    QTEST(f.table.State(), "state");
    QTEST(f.table.viewRowCount(), "rows");
    QTEST(f.grid.SelectedRows().Count(), "marked");
    // Whatever the keys did, the grid's own row has to point at the dataset's current record;
    // DataToRawRow converts between the two ways of counting.
    QCOMPARE(f.grid.Row(), f.grid.DataToRawRow(f.table.viewCurrentRow()));
    // These further checks hang on the row's name. Renaming the row in the data function without
    // changing it here would skip them silently.
    if (QTest::currentDataTag() == QLatin1String("delete after OK")) {
        QCOMPARE(messages.requests().size(), 1);
        QCOMPARE(messages.last().caption, QStringLiteral("询问"));
        QCOMPARE(messages.last().text, QStringLiteral("您是否确定删除?"));
        QVERIFY(!f.codes().contains("C3"));
    }
    // Again tied to the row's name: after the first Escape the editor is closed and the field
    // holds its old text, although the dataset is still in edit state.
    if (QTest::currentDataTag() == QLatin1String("esc restores typed text, then cancels")) {
        QVERIFY(!f.editorShowing());
        QCOMPARE(f.table.FieldByName("Name")->AsString(), QStringLiteral("name 3"));
    }
}

// Leaving a cell that OnColExit refuses: the text under "提示", the cell kept.
void TestDBGridInput::colExitRefusals_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("withEditor");
    QTest::addColumn<QString>("error");
    for (const char *key : {"Tab", "Return", "Shift+Tab", "Left", "Right"})
        QTest::newRow(key) << QString::fromLatin1(key) << false << QStringLiteral("数量不能为空");
    // Up and Down appear only with the editor open, where leaving the row also means leaving the
    // cell that is being edited.
    for (const char *key : {"Up", "Down", "Return", "Tab"})
        QTest::newRow(qPrintable(QStringLiteral("%1 in editor").arg(QLatin1String(key))))
            << QString::fromLatin1(key) << true << QStringLiteral("数量不能为空");
    // The numbers are column and row, both from 0. The start cell is column 2 in row 2, so this
    // click changes the column alone and the next one the row alone.
    QTest::newRow("click other column") << "click 3 2" << false << QStringLiteral("数量不能为空");
    QTest::newRow("click other row, editor open") << "click 2 5" << true << QStringLiteral("数量不能为空");
    // An empty error text still refuses the exit but shows no message.
    QTest::newRow("silent refusal") << "Tab" << false << QString();
}

void TestDBGridInput::colExitRefusals()
{
    QFETCH(QString, action);
    QFETCH(bool, withEditor);
    QFETCH(QString, error);

    MemGrid f;
    ScriptedMessages messages;
    QVERIFY(f.show());
    f.table.setRecNo(3);
    f.grid.SetSelectedIndex(2);
    int asked = 0;
    // The handler always refuses and counts its calls. A single action must ask exactly once, even
    // when it moves the focus as well as the cell, or the operator would see the message twice.
    f.grid.OnColExit = [&](QObject *, bool &canExit, QString &err) {
        ++asked;
        canExit = false;
        err = error;
    };
    if (withEditor) {
        f.press("F2");
        QVERIFY(f.editorShowing());
    }
    if (action.startsWith("click")) {
        const QStringList at = action.split(' ');
        f.click(f.cellCentre(at[1].toInt(), at[2].toInt()));
    } else {
        f.press(action);
    }
    QCOMPARE(asked, 1);
    QCOMPARE(f.dataCol(), 2);
    // Both column and record are checked, since a click or an arrow could slip past the refusal in
    // either direction.
    QCOMPARE(f.table.RecNo(), 3);
    if (error.isEmpty()) {
        QVERIFY(messages.requests().isEmpty());
    } else {
        QCOMPARE(messages.requests().size(), 1);
        QCOMPARE(messages.last().caption, QStringLiteral("提示"));
        QCOMPARE(messages.last().text, error);
    }
    // Once the handler lets go, the same action moves on.
    f.grid.OnColExit = {};
    if (!action.startsWith("click") && action != "Left" && action != "Shift+Tab" && action != "Up") {
        f.press(action);
        QVERIFY(f.dataCol() != 2 || f.table.RecNo() != 3);
    }
}

// Three marked rows, not next to each other, are the three deleted, on a
// plain table and on one shown in another order.
void TestDBGridInput::markedRowsAreDeletedExactly_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("indexed");
    QTest::newRow("delete") << "Delete" << false;
    QTest::newRow("ctrl+delete") << "Ctrl+Delete" << false;
    QTest::newRow("delete, other order") << "Delete" << true;
    QTest::newRow("ctrl+delete, other order") << "Ctrl+Delete" << true;
}

// The codes are read in view order before marking, so a clicked row can be turned into the code it
// shows. In the descending order rows 6, 1 and 4 are C2, C7 and C4; in the plain order they are
// C6, C1 and C4.
void TestDBGridInput::markedRowsAreDeletedExactly()
{
    QFETCH(QString, key);
    QFETCH(bool, indexed);

    MemGrid f(9);
    ScriptedMessages messages;
    messages.setResponder([](const MessageRequest &) { return int(MsgOk); });
    if (indexed) {
        // Qty descending: C8 shows first.
        f.table.IndexDefs().Add(QStringLiteral("ByQty"), QStringLiteral("Qty"), TIndexOptions(TIndexOption::ixDescending));
        f.table.setIndexName(QStringLiteral("ByQty"));
    }
    QVERIFY(f.show());
    QStringList expected = f.codes();
    QStringList marked;
    // The rows are marked out of order on purpose, so the deletion cannot rely on marks arriving
    // from top to bottom.
    for (int row : {6, 1, 4}) {
        f.click(f.indicator(row));
        marked << expected.at(row);
    }
    QCOMPARE(f.grid.SelectedRows().Count(), 3);
    // The current record, row 2, is not marked and has to survive: marks take precedence over the
    // record the cursor is on.
    f.table.setRecNo(3);
    f.press(key);
    // Three records go after a single question, not one question each.
    QCOMPARE(messages.requests().size(), 1);
    for (const QString &code : marked)
        expected.removeOne(code);
    QCOMPARE(f.codes(), expected);
    QCOMPARE(f.grid.SelectedRows().Count(), 0);
}

// A mark stays on its record when records are inserted or deleted before it.
void TestDBGridInput::marksFollowTheirRecords()
{
    MemGrid f;
    QVERIFY(f.show());
    f.click(f.indicator(5)); // C5
    f.table.First();
    f.table.Insert();
    f.table.FieldByName("Code")->setAsString("N1");
    f.table.Post();
    // With N1 inserted in front, the first records are N1, C0 and C1, so this removes C1, which
    // also lies before the marked C5.
    f.table.setRecNo(3);
    f.table.Delete();
    QCOMPARE(f.grid.SelectedRows().Count(), 1);
    f.table.First();
    QStringList markedCodes;
    // The whole table is walked, so the test would also notice a mark that turned up on a second
    // record.
    for (; !f.table.Eof(); f.table.Next())
        if (f.grid.SelectedRows().CurrentRowSelected())
            markedCodes << f.code();
    QCOMPARE(markedCodes, QStringList{"C5"});
    // A deleted mark is forgotten, and its record's identity is not handed on.
    QVERIFY(f.table.Locate("Code", "C5"));
    f.table.Delete();
    QCOMPARE(f.grid.SelectedRows().Count(), 0);
    // The appended record becomes the current one. If it were given the identity of the deleted
    // C5, an old mark could come back to life on it.
    f.table.AppendRecord({"N2", "new", 99, false, QVariant()});
    QVERIFY(!f.grid.SelectedRows().CurrentRowSelected());
}

void TestDBGridInput::marksOnAQueryFollowTheirRows_data()
{
    test::addEngineRows();
}

// On a query grid too, a mark names its row, not the row's position.
void TestDBGridInput::marksOnAQueryFollowTheirRows()
{
    // C4 starts as the fifth row. After C1 is deleted it is the fourth, and a mark kept by
    // position would now name C5.
    QFETCH(QString, engine);
    CodeQuery f(engine, 6, QStringLiteral("Code"));
    TQZADOQuery &q = f.q;
    TDataSource source;
    source.setDataSet(&q);
    TQZDBGrid grid;
    grid.SetDataSource(&source);
    QVERIFY(q.Locate(QStringLiteral("Code"), QStringLiteral("C4")));
    // The mark is set directly through the selection, so the grid need not be shown and no key or
    // mouse handling is involved.
    grid.SelectedRows().SetCurrentRowSelected(true);
    QVERIFY(q.Locate(QStringLiteral("Code"), QStringLiteral("C1")));
    q.Delete();
    QStringList marked;
    for (q.First(); !q.Eof(); q.Next())
        if (grid.SelectedRows().CurrentRowSelected())
            marked << q.FieldByName("Code")->AsString();
    QCOMPARE(marked, QStringList{"C4"});
}

void TestDBGridInput::markedQueryRowsAreDeletedExactly_data()
{
    test::addEngineColumn();
    QTest::addColumn<bool>("firstToLast");
    for (const QString &e : test::engines()) {
        QTest::newRow(qPrintable(e + " delete")) << e << false;
        QTest::newRow(qPrintable(e + " ctrl+delete")) << e << true;
    }
}

// Three marked rows of a query shown in another order than the table's are
// the three rows gone from the table, whichever end the deleting starts at.
void TestDBGridInput::markedQueryRowsAreDeletedExactly()
{
    QFETCH(QString, engine);
    QFETCH(bool, firstToLast);
    CodeQuery f(engine, 9, QStringLiteral("Qty DESC"));
    TQZADOQuery &q = f.q;
    TDataSource source;
    source.setDataSet(&q);
    TQZDBGrid grid;
    grid.SetDataSource(&source);
    ScriptedMessages messages;
    messages.setResponder([](const MessageRequest &) { return int(MsgOk); });
    for (const char *code : {"C2", "C7", "C4"}) {
        QVERIFY(q.Locate(QStringLiteral("Code"), QString::fromLatin1(code)));
        grid.SelectedRows().SetCurrentRowSelected(true);
    }
    // C5 is current but unmarked, and has to be among the rows left at the end.
    QVERIFY(q.Locate(QStringLiteral("Code"), QStringLiteral("C5")));
    grid.DeleteRecords(firstToLast);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(grid.SelectedRows().Count(), 0);
    QStringList left;
    // The remaining rows are read from the table with a separate statement, since the dataset
    // could drop rows from its view that are still stored.
    SqlQuery rows(f.scratch.db(), QStringLiteral("SELECT Code FROM tM ORDER BY Code"));
    rows.exec();
    while (rows.next())
        left << rows.value(0).toString();
    QCOMPARE(left, (QStringList{"C0", "C1", "C3", "C5", "C6", "C8"}));
    QCOMPARE(q.RecordCount(), 6);
}

// From record 3, two steps down mark records 3, 4 and 5: the starting record counts too. Going
// back up takes one mark away and leaves two.
void TestDBGridInput::shiftArrowsExtendMarks()
{
    MemGrid f;
    f.grid.SetOptions(f.grid.Options() | dgMultiSelect);
    QVERIFY(f.show());
    f.table.setRecNo(3);
    f.press("Shift+Down");
    f.press("Shift+Down");
    QCOMPARE(f.grid.SelectedRows().Count(), 3);
    f.press("Shift+Up");
    QCOMPARE(f.grid.SelectedRows().Count(), 2);
    QVERIFY(!f.grid.SelectedRows().Contains(f.table.GetBookmark()) || f.table.RecNo() == 4);
    // A plain move clears them under dgMultiSelect.
    f.press("Down");
    QCOMPARE(f.grid.SelectedRows().Count(), 0);
}

// The steps build on one another in a single grid: the record, the marks and the column order left
// by one part are the starting point of the next.
void TestDBGridInput::clicks()
{
    MemGrid f;
    QVERIFY(f.show());
    QList<TQZColumn *> titleClicks;
    QList<TQZColumn *> cellClicks;
    f.grid.OnTitleClick = [&](TQZColumn *c) { titleClicks << c; };
    f.grid.OnCellClick = [&](TQZColumn *c) { cellClicks << c; };

    // A data cell: record and column move there; a second press opens the editor.
    f.click(f.cellCentre(2, 4));
    QCOMPARE(f.table.RecNo(), 5);
    QCOMPARE(f.dataCol(), 2);
    QVERIFY(!f.editorShowing());
    QCOMPARE(cellClicks, QList<TQZColumn *>{f.column(2)});
    // The cell is current from the click before, which is what makes this one open the editor.
    f.click(f.cellCentre(2, 4));
    QVERIFY(f.editorShowing());

    // The indicator toggles the row's mark and moves nothing.
    f.click(f.indicator(1));
    // Row 1 is marked and unmarked again, so only row 2 keeps its mark. The record stays at 5,
    // where the cell click put it.
    f.click(f.indicator(1));
    f.click(f.indicator(2));
    QCOMPARE(f.grid.SelectedRows().Count(), 1);
    QCOMPARE(f.table.RecNo(), 5);

    // A title raises TitleClick with its column, with column sizing and
    // moving on or off; moving a column is no click.
    f.click(f.title(3));
    QCOMPARE(titleClicks, QList<TQZColumn *>{f.column(3)});
    TQZColumn *moved = f.column(1);
    // Press, move and release are sent one by one to make a drag. It takes the column from
    // position 1 to 3, and the number of title clicks must stay at 1.
    QTest::mousePress(f.grid.viewport(), Qt::LeftButton, {}, f.title(1));
    QTest::mouseMove(f.grid.viewport(), f.title(3));
    QTest::mouseRelease(f.grid.viewport(), Qt::LeftButton, {}, f.title(3));
    QCOMPARE(f.column(3), moved);
    QCOMPARE(titleClicks.size(), 1);
    // Column resizing is switched off to show that a title click does not depend on it.
    f.grid.SetOptions(f.grid.Options() & ~TQZDBGridOptions(dgColumnResize));
    f.click(f.title(2));
    QCOMPARE(titleClicks.size(), 2);
    QCOMPARE(titleClicks.last(), f.column(2));

    // Multi-select: a plain click marks this row alone, Ctrl+click adds.
    f.grid.SetOptions(f.grid.Options() | dgMultiSelect);
    // This plain click must also drop the mark left on row 2 by the indicator; otherwise the count
    // after the Ctrl+click would be 3 and not 2.
    f.click(f.cellCentre(1, 0));
    f.click(f.cellCentre(1, 3), Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(f.grid.SelectedRows().Count(), 2);
    f.click(f.cellCentre(1, 6));
    QCOMPARE(f.grid.SelectedRows().Count(), 1);
    QVERIFY(f.grid.SelectedRows().CurrentRowSelected());
}

// A value the field refuses stops the move: the message, the cell kept.
// The first key typed into an empty grid starts its first record; the cell
// editor keeps the focus (it used to go on to the window's next control).
void TestDBGridInput::firstKeyInEmptyGridStaysThere()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // A control before the grid: the window's focus chain wraps to it.
    auto *before = new QLineEdit(&window);
    MemGrid f(0); // goes before the window: the grid is the fixture's
    f.customize({"Code", "Name"});
    f.grid.setParent(&window);
    layout->addWidget(before);
    layout->addWidget(&f.grid);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    f.grid.setFocus();
    // Focus may arrive only after some events have been handled, so it is waited for rather than
    // read once.
    QTRY_VERIFY(f.grid.hasFocus());
    // The first key has to create the record and open the editor, and the second must still land
    // in that editor. The keys are pressed without Shift, which is why the field ends up with
    // "ab".
    for (const char *key : {"A", "B"})
        f.press(QString::fromLatin1(key));
    QVERIFY(f.editorShowing());
    QCOMPARE(f.focus(), f.grid.InplaceEditor());
    f.press("Return");
    QCOMPARE(f.table.FieldByName("Code")->AsString(), QStringLiteral("ab"));
}

void TestDBGridInput::fieldErrorsKeepTheCell()
{
    MemGrid f;
    ScriptedMessages messages;
    // The validator throws for any quantity over 100, so the 500 typed below is refused when the
    // editor's text is written to the field.
    f.table.FieldByName("Qty")->OnValidate = [](TField *field) {
        if (field->AsInteger() > 100)
            throw EDatabaseError(QStringLiteral("数量太大"));
    };
    QVERIFY(f.show());
    f.grid.SetSelectedIndex(2);
    f.press("F2");
    // The old text is selected so that the typed digits replace it and do not add to it.
    f.grid.InplaceEditor()->selectAll();
    QTest::keyClicks(f.focus(), "500");
    f.press("Tab");
    QCOMPARE(f.dataCol(), 2);
    QCOMPARE(messages.texts(), QStringList{"数量太大"});
    // The refused text is still in the editor, so moving to another record has to fail just as
    // moving to another column did.
    f.press("Down");
    QCOMPARE(f.table.RecNo(), 1);
}

// Text a field cannot take, typed into its cell: the operator reads why in
// the program's words, never the platform's English.
void TestDBGridInput::mistypedCellSaysItInChinese_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    // The type is passed as int to fit its column, and the strings are decoded as UTF-8 because
    // the expected messages are Chinese.
    const auto row = [](const char *name, TFieldType type, const char *typed, const char *said) {
        QTest::newRow(name) << int(type) << QString::fromUtf8(typed) << QString::fromUtf8(said);
    };
    row("date", TFieldType::ftDate, "2012.4526-12-15", "'2012.4526-12-15' 您输入的日期不合法");
    row("date and time", TFieldType::ftDateTime, "2012.4526-12-15", "'2012.4526-12-15' 您输入的日期不合法");
    row("time", TFieldType::ftTime, "25:61", "'25:61' 您输入的时间不合法");
    row("number", TFieldType::ftFloat, "1.2.3", "'1.2.3' 您输入的数字不合法");
    row("integer", TFieldType::ftInteger, "1-2", "'1-2' 您输入的整数不合法");
    // 99999 is a proper integer, so it passes the conversion and fails on the range of 16 bits
    // instead; its message therefore names the field and the limits.
    row("integer out of range", TFieldType::ftSmallint, "99999", "99999 超出字段'Value'允许的范围(-32768 到 32767)");
    row("money", TFieldType::ftBCD, "1.2.3", "Value: “1.2.3”不是有效的数值");
}

// The table has a single nullable field of the type under test. The messages quote the typed text
// in full, so every character must have got into the editor, and the check comes when Return
// writes it.
void TestDBGridInput::mistypedCellSaysItInChinese()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    TQzMemTable table;
    table.FieldDefs().Add(QStringLiteral("Value"), TFieldType(type));
    table.CreateTable();
    table.Open();
    table.AppendRecord({QVariant()});
    TDataSource source;
    source.setDataSet(&table);
    // The fixture is used for its grid and key helpers only; its own empty table is swapped for
    // the one above.
    MemGrid f(0);
    f.grid.SetDataSource(&source);
    ScriptedMessages messages;
    QVERIFY(f.show());
    f.press("F2");
    QVERIFY(f.editorShowing());
    f.grid.InplaceEditor()->selectAll();
    QTest::keyClicks(f.focus(), typed);
    f.press("Return");
    QCOMPARE(messages.texts(), QStringList{said});
    // A refused text must leave nothing behind: the field is still null, not zero or a partly read
    // value.
    QVERIFY(table.FieldByName(QStringLiteral("Value"))->IsNull());
}

// Without an OnSetText handler on the memo field, a typed letter must not even start an edit. With
// one, the same kind of key puts the dataset into edit state.
void TestDBGridInput::memoTakesTypingOnlyThroughItsHandler()
{
    TQzMemTable table;
    table.FieldDefs().Add("Note", TFieldType::ftMemo);
    table.CreateTable();
    table.Open();
    table.AppendRecord({"old"});
    TDataSource source;
    source.setDataSet(&table);
    qz::test::DriveGrid grid;
    grid.resize(300, 200);
    grid.SetDataSource(&source);
    grid.show();
    QApplication::setActiveWindow(&grid);
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    QTest::keyClicks(&grid, "x");
    QCOMPARE(table.State(), TDataSetState::dsBrowse);
    table.FieldByName("Note")->OnSetText = [](TField *field, const QString &text) { field->setAsString(text); };
    // Any editor left over from the first key is closed, so the second one starts from the grid
    // again.
    grid.HideEditor();
    QTest::keyClick(&grid, Qt::Key_Y);
    QCOMPARE(table.State(), TDataSetState::dsEdit);
}

// The handler is set before the grid shows, because the hint for the first cell is expected by the
// time showing is done.
void TestDBGridInput::hotKeyHint()
{
    MemGrid f;
    QStringList hints;
    f.grid.OnHotKeyHint = [&](QObject *, const QString &hint) { hints << hint; };
    QVERIFY(f.show());
    QVERIFY(!hints.isEmpty());
    QCOMPARE(hints.last(), QStringLiteral(" [+键]: 选择当前记录  [CTRL键] + [F键]: 查找当前列 "));
}

QTEST_MAIN(TestDBGridInput)
#include "tst_dbgridinput.moc"
