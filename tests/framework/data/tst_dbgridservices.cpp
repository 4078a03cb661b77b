// The grid services: title-row menu, find edit, select all, column look-ups,
// the designed layout, the column dialog and the Word export.
#include "DocxTestReader.h"
#include "MemGridFixture.h"

#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/widgets/QZDBGDlg.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzGridWordExport.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace qz;
using qz::test::MemGrid;

namespace {

// Installs grid hooks for the length of one test and puts an empty set back on exit. QVERIFY and
// QCOMPARE leave a test by returning early, so the reset sits in the destructor; otherwise lambdas
// that capture a test's locals would stay installed for the next one. Declare it after the locals
// the hooks capture, so that it is destroyed before them.
struct HooksScope {
    explicit HooksScope(DBGridHooks hooks) { SetDBGridHooks(std::move(hooks)); }
    ~HooksScope() { SetDBGridHooks({}); }
};

// Turns each action into "text/tag" so that one list comparison checks texts, tags and order
// together. A separator has "-" for its text but keeps its tag, giving "-/10".
QStringList entries(const QMenu *menu)
{
    QStringList list;
    for (const QAction *a : menu->actions())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text()) + QLatin1Char('/') + a->data().toString();
    return list;
}

// Finds an entry by the tag in its data, not by its text. Separators are skipped because they
// carry tags too (7 and 10). Gives nullptr when the entry was not built, so callers either check
// for that or ask for entries that are in every menu.
QAction *entry(const QMenu *menu, int tag)
{
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->data().toInt() == tag)
            return a;
    return nullptr;
}

} // namespace

// Qt Test runs each slot once per row of the matching _data slot, or once if there is none. The
// tests build their own grids, but the grid hooks, the export folder and the document opener are
// set through free functions and outlive a test, so a test that sets the hooks or the folder puts
// them back.
class TestDBGridServices : public QObject {
    Q_OBJECT
private slots:
    void titleMenu_data();
    void titleMenu();
    void rightClickOnDataCellShowsNoGridMenu();
    void findEdit_data();
    void findEdit();
    void findEditOverALookUpColumn_data();
    void findEditOverALookUpColumn();
    void findEditRefuses_data();
    void findEditRefuses();
    void selectAllKeepsTheRecord();
    void findColumn_data();
    void findColumn();
    void restoreDesignedLayout();
    void columnDialog_data();
    void columnDialog();
    void columnDialogFromTheMenu();
    void exportToWord();
    void exportToWordWithoutWordProcessor();
    void exportFileName_data();
    void exportFileName();
};

void TestDBGridServices::titleMenu_data()
{
    QTest::addColumn<bool>("hooks");
    QTest::addColumn<bool>("saveHandler");
    QTest::addColumn<QStringList>("expected");
    // The six entries common to all rows. The rows differ only in what follows the first
    // separator.
    const QStringList head{"输入及显示控制/0", "数据转入转出/1", "数据定位/2", "全部选定/3", "清除所选/4", "-/10"};
    QTest::newRow("all built") << true << true
                               << head + QStringList{"保存设置/5", "恢复设置/6", "-/7", "数据输出/8", "数据图表/9"};
    // Entries whose service is not there are not shown.
    QTest::newRow("no export, no chart") << false << true << head + QStringList{"保存设置/5", "恢复设置/6"};
    // With neither hooks nor a save handler, entry 5 goes and entry 6 stays: restoring the layout
    // does not depend on OnSaveTitleClick. Separator 7 goes along with entries 8 and 9.
    QTest::newRow("no layout keeper") << false << false << head + QStringList{"恢复设置/6"};
}

void TestDBGridServices::titleMenu()
{
    QFETCH(bool, hooks);
    QFETCH(bool, saveHandler);
    DBGridHooks h;
    QStringList called;
    if (hooks) {
        h.showTranOut = [&](TQZCustomDBGrid *) { called << "export"; };
        h.showGridChart = [&](TQZCustomDBGrid *) { called << "chart"; };
    }
    HooksScope scope(h);
    MemGrid f;
    // Set before the first right click: whether the handler is there decides if the menu has entry
    // 5.
    if (saveHandler)
        f.grid.OnSaveTitleClick = [&](QObject *) { called << "save"; };
    QVERIFY(f.show());
    // Right press and release on a title; the indicator's title cell too.
    f.click(f.title(1), Qt::RightButton);
    QMenu *menu = f.grid.Services()->Menu();
    QVERIFY(menu);
    QVERIFY(menu->isVisible());
    QTEST(entries(menu), "expected");
    menu->hide();
    f.click(f.grid.CellRect(0, 0).center(), Qt::RightButton);
    QVERIFY(menu->isVisible());
    menu->hide();
    // Right clicks in the title row must not move the cursor off the first record.
    QCOMPARE(f.table.RecNo(), 1);

    // Entries the row does not have are passed over. The loop runs in the order 5, 8, 9, so the
    // calls must be recorded as save, export, chart.
    for (int tag : {5, 8, 9})
        if (QAction *a = entry(menu, tag))
            a->trigger();
    QStringList expectedCalls;
    if (saveHandler)
        expectedCalls << "save";
    if (hooks)
        expectedCalls << "export" << "chart";
    QCOMPARE(called, expectedCalls);
    // The fixture holds eight records when no count is given, so selecting all gives 8 and
    // clearing gives 0.
    entry(menu, TQZDBGridServices::mtSelectAll)->trigger();
    QCOMPARE(f.grid.SelectedRows().Count(), 8);
    entry(menu, TQZDBGridServices::mtClearSelection)->trigger();
    QCOMPARE(f.grid.SelectedRows().Count(), 0);
    // The find entry must leave the keyboard in the edit, so the test looks at the focused widget
    // and not just at the edit being visible.
    entry(menu, TQZDBGridServices::mtFind)->trigger();
    QCOMPARE(f.focus()->objectName(), QStringLiteral("FindEdit"));
}

void TestDBGridServices::rightClickOnDataCellShowsNoGridMenu()
{
    MemGrid f;
    QVERIFY(f.show());
    f.click(f.cellCentre(2, 3), Qt::RightButton);
    // The menu pointer may be null here, as no title has been clicked yet. Either no menu or a
    // hidden one is right.
    QMenu *menu = f.grid.Services()->Menu();
    QVERIFY(!menu || !menu->isVisible());
    // The press moved the cursor there, for the window's own menu.
    QCOMPARE(f.table.RecNo(), 4);
    // A column's own menu shows on a right click in its cells.
    QMenu columnMenu;
    columnMenu.addAction("x");
    f.column(2)->SetPopupMenu(&columnMenu);
    f.click(f.cellCentre(2, 1), Qt::RightButton);
    QVERIFY(columnMenu.isVisible());
    // The grid passes itself to the column's menu in a dynamic property, so a handler of that menu
    // can tell which grid was clicked.
    QCOMPARE(columnMenu.property("PopupComponent").value<QObject *>(), &f.grid);
    columnMenu.hide();
}

// Each row starts on record 3, whose code is C2, because codes count from 0. "current" is the code
// after the typing and the extra keys, and "open" tells whether the edit is still shown. A row
// that expects C2 therefore checks that the cursor stayed or came back.
void TestDBGridServices::findEdit_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("then");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("open");
    QTest::newRow("prefix, either case") << 1 << "NAME 5" << QStringList{} << "C5" << true;
    QTest::newRow("a prefix finds the first") << 1 << "nA" << QStringList{} << "C0" << true;
    QTest::newRow("enter keeps the record") << 1 << "name 6" << QStringList{"Return"} << "C6" << false;
    QTest::newRow("esc goes back") << 1 << "name 6" << QStringList{"Escape"} << "C2" << false;
    QTest::newRow("no match stays") << 1 << "xyz" << QStringList{} << "C2" << true;
    // "name 4" moves the cursor to C4, then Down moves it one record on to C5 without closing the
    // edit.
    QTest::newRow("down moves the grid, edit stays") << 1 << "name 4" << QStringList{"Down"} << "C5" << true;
    QTest::newRow("numbers by their text") << 2 << "7" << QStringList{} << "C7" << true;
    QTest::newRow("letters refused in a number column") << 2 << "a" << QStringList{} << "C2" << true;
    // Home and Delete turn "name 6" into "ame 6", which no name starts with, so the cursor stays
    // on C6 and does not go back to C2. The key must act on the text and not delete a record of
    // the grid.
    QTest::newRow("delete edits the text") << 1 << "name 6" << QStringList{"Home", "Delete"} << "C6" << true;
}

void TestDBGridServices::findEdit()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QStringList, then);
    MemGrid f;
    ScriptedMessages messages;
    QVERIFY(f.show());
    // A record that is neither the first nor the expected result of a search, so that staying,
    // moving and going back can be told apart.
    f.table.setRecNo(3);
    f.grid.SetSelectedIndex(column);
    f.press("Ctrl+F");
    TFindEdit *edit = f.grid.Services()->FindEdit();
    QVERIFY(edit && edit->isVisible());
    QCOMPARE(f.focus(), edit);
    // Over the current column's title, as wide as it.
    const QRect title = f.grid.CellRect(f.grid.Col(), 0);
    QCOMPARE(edit->width(), title.width());
    // The edit's geometry is in the grid's coordinates while the cell rectangle is in the
    // viewport's, so the title's bottom edge is mapped before the comparison.
    QCOMPARE(edit->geometry().bottom(), f.grid.viewport()->mapTo(&f.grid, title.bottomLeft()).y());
    QTest::keyClicks(edit, typed);
    for (const QString &key : then)
        f.press(key);
    QTEST(f.code(), "current");
    QTEST(edit->isVisible(), "open");
    // While the edit is open it holds the focus; once Return or Escape has closed it, the focus
    // must be back on the grid.
    if (edit->isVisible())
        QCOMPARE(f.focus(), edit);
    else
        QCOMPARE(f.focus(), &f.grid);
    // None of the keys may add or delete a record, and a search that finds nothing, or a refused
    // letter, must not bring up a message.
    QCOMPARE(f.table.RecordCount(), 8);
    QVERIFY(messages.requests().isEmpty());
}

// The records are C1 with U1, C2 with U3, and C3 and C4 with U2. "BO" finds Box, key U2, and so
// C3, the first of the two records with it. "ba" finds bag, key U3, and so C2. "x" finds nothing
// although Box ends in it, since only the start of a value counts.
void TestDBGridServices::findEditOverALookUpColumn_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("current");
    QTest::newRow("first of the look-up values") << "BO" << "C3";
    QTest::newRow("another look-up value") << "ba" << "C2";
    QTest::newRow("no such value") << "x" << "C1";
}

// Over a look-up column the typed text finds a look-up value, then the
// first record that holds its key.
void TestDBGridServices::findEditOverALookUpColumn()
{
    QFETCH(QString, typed);
    qz::test::UnitLookupGrid f({{"U1", "Piece"}, {"U2", "Box"}, {"U3", "bag"}},
                               {{"C1", "U1"}, {"C2", "U3"}, {"C3", "U2"}, {"C4", "U2"}});
    auto &grid = f.grid;
    auto &table = f.table;
    QVERIFY(f.show());
    TQZColumn *column = FindColumnByFieldName(&grid, "unitname");
    QVERIFY(column);
    grid.SetSelectedIndex(column->Index());
    QTest::keyClick(&grid, Qt::Key_F, Qt::ControlModifier);
    TFindEdit *edit = grid.Services()->FindEdit();
    QVERIFY(edit && edit->isVisible());
    QTest::keyClicks(edit, typed);
    QTEST(table.FieldByName("Code")->AsString(), "current");
    // Escape goes back to the record the search began on, C1, whatever was found in between.
    QTest::keyClick(edit, Qt::Key_Escape);
    QCOMPARE(table.FieldByName("Code")->AsString(), QStringLiteral("C1"));
}

void TestDBGridServices::findEditRefuses_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("empty");
    QTest::newRow("date column") << 4 << false;
    QTest::newRow("no records") << 1 << true;
}

// Asks for the edit in both ways: the direct call must return false, and Ctrl+F must not show it
// either.
void TestDBGridServices::findEditRefuses()
{
    QFETCH(int, column);
    QFETCH(bool, empty);
    MemGrid f(empty ? 0 : 8);
    QVERIFY(f.show());
    f.grid.SetSelectedIndex(column);
    QVERIFY(!f.grid.Services()->ShowFindEdit());
    f.press("Ctrl+F");
    // The edit may never have been created, so a null pointer counts as refused too.
    QVERIFY(!f.grid.Services()->FindEdit() || !f.grid.Services()->FindEdit()->isVisible());
}

// Selecting everything must not leave the cursor elsewhere. The table is large and the cursor
// starts in its middle, so a stop at the first or last record would show up.
void TestDBGridServices::selectAllKeepsTheRecord()
{
    MemGrid f(500);
    QVERIFY(f.show());
    f.table.setRecNo(250);
    f.grid.Services()->SelectAll();
    QCOMPARE(f.grid.SelectedRows().Count(), 500);
    QCOMPARE(f.table.RecNo(), 250);
    // Checks a record other than the one the cursor stood on during the selection: the last one
    // must be selected as well.
    f.table.Last();
    QVERIFY(f.grid.SelectedRows().CurrentRowSelected());
    // Nothing on an empty table.
    MemGrid empty(0);
    empty.grid.Services()->SelectAll();
    QCOMPARE(empty.grid.SelectedRows().Count(), 0);
}

// Each row fills either byField or byCaption, and an empty byField makes the test search by
// caption. "found" is an index into the four columns the test adds.
void TestDBGridServices::findColumn_data()
{
    QTest::addColumn<QString>("byField");
    QTest::addColumn<QString>("byCaption");
    QTest::addColumn<int>("found"); // -1: none
    QTest::newRow("field, other case") << "billno" << "" << 1;
    QTest::newRow("caption, other case") << "" << "amount" << 2;
    // Columns 0 and 3 both have this caption; the lower index wins.
    QTest::newRow("first of equal captions") << "" << "名称" << 0;
    QTest::newRow("none") << "Nothing" << "" << -1;
    // Full-width letters are other characters than the ASCII ones in "Amount", so they must not
    // match.
    QTest::newRow("only A-Z fold") << "" << "ＡＭＯＵＮＴ" << -1;
}

void TestDBGridServices::findColumn()
{
    QFETCH(QString, byField);
    QFETCH(QString, byCaption);
    QFETCH(int, found);
    // No data set is attached: the look-ups need only the column list.
    TQZDBGrid grid;
    // The first pair is spelled out so that the element type of the list can be deduced; the
    // braced ones after it convert to that type.
    for (const auto &[field, caption] : {std::pair{"Name", "名称"}, {"BillNo", "单号"}, {"Amount", "Amount"},
                                         {"Name2", "名称"}}) {
        TQZColumn *c = grid.Columns()->Add();
        c->SetFieldName(QString::fromUtf8(field));
        c->Title()->SetCaption(QString::fromUtf8(caption));
    }
    TQZColumn *column = byField.isEmpty() ? FindColumnByCaption(&grid, byCaption) : FindColumnByFieldName(&grid, byField);
    QCOMPARE(column, found < 0 ? nullptr : grid.Columns()->GetColumn(found));
}

// "恢复设置" gives back the columns as the window built them, after a
// layout file changed them.
void TestDBGridServices::restoreDesignedLayout()
{
    QTemporaryDir dir;
    // The order matters: the columns are built, then the file is loaded, and only then is the grid
    // shown. The restored state must be the one before the load, so it cannot be taken when the
    // grid first appears.
    MemGrid f;
    f.customize({"Code", "Name", "Qty"}, {"编号", "名称", "数量"});
    // Part of the designed layout, as it is set before the load; the restore must bring the width
    // back too.
    f.column(1)->SetWidth(120);
    // A layout saved earlier: Qty first, Name hidden.
    {
        MemGrid other;
        other.customize({"Qty", "Name", "Code"}, {"数量", "名称", "编号"});
        other.column(1)->SetVisible(false);
        other.grid.Columns()->SaveToFile(dir.filePath("layout.dbg"));
    }
    f.grid.Columns()->LoadFromFile(dir.filePath("layout.dbg"));
    // Makes sure that the file really changed the columns. Without this the restore could pass by
    // doing nothing.
    QCOMPARE(f.column(0)->FieldName(), QStringLiteral("Qty"));
    QVERIFY(f.show());
    f.click(f.title(0), Qt::RightButton);
    entry(f.grid.Services()->Menu(), TQZDBGridServices::mtRestoreLayout)->trigger();
    QStringList fields;
    // A hidden column gets a suffix, so the comparison below checks order and visibility at once:
    // Name was hidden by the file and must be shown again.
    for (int i = 0; i < f.grid.Columns()->Count(); ++i)
        fields << f.column(i)->FieldName() + (f.column(i)->Visible() ? "" : " hidden");
    QCOMPARE(fields, (QStringList{"Code", "Name", "Qty"}));
    QCOMPARE(f.column(1)->Width(), 120);
    QCOMPARE(f.column(1)->Title()->Caption(), QStringLiteral("名称"));
}

// Each list item is its own column: equal captions are told apart.
void TestDBGridServices::columnDialog_data()
{
    // Item numbers are column indices from 0 to 3. The last two lists give the state of all four
    // columns after OK, not just of the changed ones.
    QTest::addColumn<QList<int>>("uncheck"); // LbxColumns items to uncheck
    QTest::addColumn<QList<int>>("tabStops"); // LbxTabStop items to check
    QTest::addColumn<QList<bool>>("visible");
    QTest::addColumn<QList<bool>>("tabStop");
    // Column 1 starts without a tab stop, yet all four have one afterwards, because no item in the
    // tab-stop list was checked.
    QTest::newRow("OK without changes") << QList<int>{} << QList<int>{} << QList<bool>{true, true, false, true}
                                        << QList<bool>{true, true, true, true};
    // Columns 1 and 3 share a caption; unchecking item 3 must hide column 3 and leave column 1
    // shown.
    QTest::newRow("hide one of equal captions") << QList<int>{3} << QList<int>{}
                                                << QList<bool>{true, true, false, false}
                                                << QList<bool>{true, true, true, true};
    // Once some items are checked, only those columns remain tab stops: 0 and 3 here, while 1 and
    // 2 lose theirs.
    QTest::newRow("tab stops chosen") << QList<int>{} << QList<int>{0, 3} << QList<bool>{true, true, false, true}
                                      << QList<bool>{true, false, false, true};
}

// Drives the dialog without running it modally. OK only records that the choice is to be applied,
// which ApplyChosen reports; the test then calls ApplyToGrid itself to change the columns.
void TestDBGridServices::columnDialog()
{
    QFETCH(QList<int>, uncheck);
    QFETCH(QList<int>, tabStops);
    MemGrid f;
    f.customize({"Code", "Name", "Qty", "Done"}, {"编号", "名称", "数量", "名称"});
    f.column(2)->SetVisible(false);
    f.column(1)->SetTabStop(false); // no tab-stop item checked: every column is one again
    TFrmDBGridDlg dialog;
    dialog.SetGrid(&f.grid, 0);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("数据编辑框参数设定"));
    QCOMPARE(dialog.LbxColumns()->count(), 4);
    QList<bool> checked;
    // The check marks must mirror the columns' visibility on opening; only the hidden column 2 is
    // unchecked.
    for (int i = 0; i < 4; ++i)
        checked << dialog.LbxColumns()->GetChecked(i);
    QCOMPARE(checked, (QList<bool>{true, true, false, true}));
    QVERIFY(!dialog.LbxTabStop()->GetChecked(0));
    for (int i : uncheck)
        dialog.LbxColumns()->SetChecked(i, false);
    for (int i : tabStops)
        dialog.LbxTabStop()->SetChecked(i, true);
    dialog.BtnOK()->click();
    QVERIFY(dialog.ApplyChosen());
    dialog.ApplyToGrid();
    QList<bool> visible, tabStop;
    for (int i = 0; i < 4; ++i) {
        visible << f.column(i)->Visible();
        tabStop << f.column(i)->TabStop();
    }
    QTEST(visible, "visible");
    QTEST(tabStop, "tabStop");
    // The grid's own tab stops follow (the shown, editable columns).
    QCOMPARE(f.grid.TabStops(f.grid.DataToRawColumn(0)), tabStop[0]);
}

void TestDBGridServices::columnDialogFromTheMenu()
{
    MemGrid f;
    f.customize({"Code", "Name"});
    QVERIFY(f.show());
    f.click(f.title(0), Qt::RightButton);
    bool shown = false;
    // Set up before the entry is triggered, since the trigger does not return until the modal
    // dialog closes. The timer fires inside the dialog's own event loop and works it from there.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TFrmDBGridDlg *>(QApplication::activeModalWidget());
        // Without the dialog, "shown" stays false and the check after the trigger reports it.
        if (!dialog)
            return;
        shown = true;
        // Picked by position, so a change to the order of this menu needs a change here. With all
        // checks cleared and item 1 checked again, only column 1 is left visible.
        dialog->PMColumn()->actions().at(3)->trigger(); // 清除所选列表
        dialog->LbxColumns()->SetChecked(1, true);
        dialog->BtnOK()->click();
    });
    entry(f.grid.Services()->Menu(), TQZDBGridServices::mtColumns)->trigger();
    QVERIFY(shown);
    QVERIFY(!f.column(0)->Visible());
    QVERIFY(f.column(1)->Visible());
    QCOMPARE(f.grid.VisibleColumns().size(), 1);
}

void TestDBGridServices::exportToWord()
{
    QTemporaryDir dir;
    SetWordExportFolder(dir.path());
    QStringList opened;
    // Takes the place of the word processor: it records the file, and returning true reports that
    // the document was opened.
    SetWordDocumentOpener([&](const QString &file) {
        opened << file;
        return true;
    });
    MemGrid f(3);
    f.customize({"Code", "Name", "Done", "Qty"}, {"编号", "名称", "完成", "数量"});
    // A hidden column must not reach the document, so the table there has three columns and no 数量.
    f.column(3)->SetVisible(false);
    f.table.setRecNo(2);
    QVERIFY(ExportGridToWord(&f.grid, "标题一", "标题二", &f.grid));
    QCOMPARE(f.table.RecNo(), 2); // the user's record again
    QCOMPARE(opened.size(), 1);
    QFile file(opened.first());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QMap<QString, QByteArray> zip = qz::test::unzip(file.readAll());
    QVERIFY(zip.contains("word/document.xml"));
    // The first title comes before the table and the second after it, behind an empty paragraph.
    // The table starts with a row of captions, and the boolean column is written as 是 or 否.
    QCOMPARE(qz::test::readBody(zip.value("word/document.xml")),
             (QStringList{"P:标题一", "T:编号|名称|完成", "T:C0|name 0|是", "T:C1|name 1|否", "T:C2|name 2|是", "P:",
                          "P:标题二"}));
    // A second export writes a second document; the first stays.
    QVERIFY(ExportGridToWord(&f.grid, QString(), QString(), &f.grid));
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened[0] != opened[1]);
    QVERIFY(QFile::exists(opened[0]));
    SetWordExportFolder(QString());
}

void TestDBGridServices::exportToWordWithoutWordProcessor()
{
    QTemporaryDir dir;
    SetWordExportFolder(dir.path());
    // Returning false reports that nothing could open the document; the export must then return
    // false and tell the user.
    SetWordDocumentOpener([](const QString &) { return false; });
    ScriptedMessages messages;
    MemGrid f(2);
    QVERIFY(!ExportGridToWord(&f.grid, QString(), QString(), &f.grid));
    QCOMPARE(messages.texts(), QStringList{"WORD没有正确安装！"});
    // A folder that cannot be written: the reason, nothing opened.
    messages.clear();
    // On Linux no folder can be created under /proc, not even by root, so the failure does not
    // depend on the rights the test runs with.
    SetWordExportFolder("/proc/no-such-folder");
    QVERIFY(!ExportGridToWord(&f.grid, QString(), QString(), &f.grid));
    // Exactly one message since the clear: after a failed save, the one about the word processor
    // must not follow.
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(messages.last().text.contains("未能保存"));
    SetWordExportFolder(QString());
}

void TestDBGridServices::exportFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("gridName");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");
    // A slash would split the name into a folder and a file, so it is replaced by an underscore.
    QTest::newRow("the window's caption") << "报表/日报" << "DBGrid1" << "docx" << "报表_日报-20261213-101530";
    QTest::newRow("no caption: the grid's name") << "" << "DBGrid1" << "xlsx" << "DBGrid1-20261213-101530";
    QTest::newRow("neither") << "" << "" << "xlsx" << "数据输出-20261213-101530";
}

// Two exports in the same second must not write over each other.
void TestDBGridServices::exportFileName()
{
    QFETCH(QString, title);
    QFETCH(QString, gridName);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    SetWordExportFolder(dir.path());
    // Stops the clock for both calls below, so the time part is 101530 each time and the two names
    // are bound to clash.
    const FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30)));
    MemGrid f(1);
    f.grid.setWindowTitle(title);
    f.grid.setObjectName(gridName);
    const QString first = NewExportFileName(&f.grid, extension);
    QCOMPARE(QFileInfo(first).dir().path(), QDir(dir.path()).path());
    QCOMPARE(QFileInfo(first).fileName(), expected + "." + extension);
    // Creating the file is what takes the name. The next call must find it on disk and put "-2"
    // before the extension.
    QFile taken(first);
    QVERIFY(taken.open(QIODevice::WriteOnly));
    taken.close();
    QCOMPARE(QFileInfo(NewExportFileName(&f.grid, extension)).fileName(), expected + "-2." + extension);
    SetWordExportFolder(QString());
}

// Grids, menus and dialogs are widgets and need the QApplication that QTEST_MAIN sets up. The moc
// file is included because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestDBGridServices)
#include "tst_dbgridservices.moc"
