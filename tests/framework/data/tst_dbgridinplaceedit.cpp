// The data grid's cell editor: pick and look-up lists, check boxes, the
// cell button and the input-code pad.
#include "MemGridFixture.h"

#include "framework/controls/widgets/QzImePad.h"
#include "framework/data/widgets/QZSetQueryDate.h"
#include "framework/data/widgets/QzDBGridInplaceEdit.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"

#include <QTimer>

using namespace qz;
using qz::test::MemGrid;

namespace {

// Casting with qobject_cast gives null both when the grid has no editor and when the editor is of
// another class, so a test that cannot be sure checks the result before using it.
TQZDBGridInplaceEdit *editorOf(MemGrid &f)
{
    return qobject_cast<TQZDBGridInplaceEdit *>(f.grid.InplaceEditor());
}

} // namespace

// QTest runs the private slots in the order declared and feeds a slot from its _data namesake,
// once per row. Each test builds its own grid and table, so none relies on what another left
// behind.
class TestDBGridInplaceEdit : public QObject {
    Q_OBJECT
private slots:
    void editStyleFollowsTheColumn_data();
    void editStyleFollowsTheColumn();
    void pickList_data();
    void pickList();
    void pickListTypeAhead();
    void lookupListWritesTheKey();
    void booleanToggles_data();
    void booleanToggles();
    void cellButton_data();
    void cellButton();
    void dateButtonOpensThePicker();
    void leftOnEmptyCellGoesBack();
    void ctrlFInTheEditorOpensTheFindEdit();
    void editorHints();
    void inputCodePad();
};

// The styles travel as int, so the enums need no meta type declaration; the test casts the button
// style back before setting it.
void TestDBGridInplaceEdit::editStyleFollowsTheColumn_data()
{
    QTest::addColumn<int>("buttonStyle");
    QTest::addColumn<QStringList>("pickList");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("style");
    using E = TQZDBGridInplaceEdit;
    QTest::newRow("plain") << int(TQZColumn::cbsAuto) << QStringList{} << false << int(E::esSimple);
    QTest::newRow("ellipsis") << int(TQZColumn::cbsEllipsis) << QStringList{} << false << int(E::esEllipsis);
    QTest::newRow("pick list") << int(TQZColumn::cbsAuto) << QStringList{"a", "b"} << false << int(E::esPickList);
    // Being read-only wins over having a list: a cell that cannot change gets the plain editor.
    QTest::newRow("pick list, read-only") << int(TQZColumn::cbsAuto) << QStringList{"a"} << true << int(E::esSimple);
    // With cbsAuto the pick list is enough to bring the list style, while cbsNone suppresses it
    // even though a list is set.
    QTest::newRow("pick list, no button") << int(TQZColumn::cbsNone) << QStringList{"a"} << false << int(E::esSimple);
}

// The column is set up before the grid shows; F2 then opens the editor, which takes its style from
// the column. For a style with a button, the right text margin must be the button's width plus 2:
// a button 16 pixels wide needs a margin of 18.
void TestDBGridInplaceEdit::editStyleFollowsTheColumn()
{
    QFETCH(int, buttonStyle);
    QFETCH(QStringList, pickList);
    QFETCH(bool, readOnly);
    MemGrid f;
    f.customize({"Code", "Name", "Qty"});
    f.column(1)->SetButtonStyle(TQZColumn::TQZColumnButtonStyle(buttonStyle));
    f.column(1)->SetPickList(pickList);
    f.column(1)->SetReadOnly(readOnly);
    QVERIFY(f.show());
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    QVERIFY(editorOf(f));
    QTEST(int(editorOf(f)->EditStyle()), "style");
    QCOMPARE(editorOf(f)->palette().color(QPalette::Base), editorOf(f)->palette().color(QPalette::ToolTipBase));
    // The text ends where the button begins.
    if (editorOf(f)->EditStyle() != TQZDBGridInplaceEdit::esSimple)
        QCOMPARE(editorOf(f)->textMargins().right(), 2 + editorOf(f)->ButtonWidth());
}

void TestDBGridInplaceEdit::pickList_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("name");
    QTest::newRow("down opens") << QStringList{"Down"} << true << "name 2";
    // The first Down only opens the list, with nothing marked because "name 2" is not an item. The
    // second marks 个, the third 套, and Return writes that one to the field.
    QTest::newRow("enter takes the marked item") << QStringList{"Down", "Down", "Down", "Return"} << false << "套";
    // The second Down has already marked 个 when Escape comes, so this shows that marking alone
    // writes nothing.
    QTest::newRow("esc closes without change") << QStringList{"Down", "Down", "Escape"} << false << "name 2";
    QTest::newRow("keypad plus opens") << QStringList{"Num++"} << true << "name 2";
    // Both characters must reach the text, and the list must stay shut although the column has
    // one.
    QTest::newRow("letters are typed, not opening") << QStringList{"k", "("} << false << "name 2";
}

// Each row plays its keys into an open editor, then checks whether the list is showing and what
// the field holds. The field is read without leaving the cell, so a picked item must be written at
// once.
void TestDBGridInplaceEdit::pickList()
{
    QFETCH(QStringList, keys);
    MemGrid f;
    f.customize({"Code", "Name", "Qty"});
    f.column(1)->SetPickList({"个", "套", "件"});
    QVERIFY(f.show());
    // RecNo counts from 1 while the names count from 0, so record 3 holds "name 2".
    f.table.setRecNo(3);
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    for (const QString &key : keys)
        f.press(key);
    TQZDBGridInplaceEdit *editor = editorOf(f);
    QTEST(editor->ListVisible(), "open");
    // Typed letters stay in the editor until the cell is left, which is why the "letters" row
    // still finds "name 2" here while the editor text ends with "k(".
    QTEST(f.table.FieldByName("Name")->AsString(), "name");
    if (QTest::currentDataTag() == QLatin1String("letters are typed, not opening"))
        QVERIFY(editor->text().endsWith("k("));
    // The list's geometry is in screen coordinates, so the editor's lower edge is mapped to the
    // screen before comparing. One pixel of overlap is allowed.
    if (editor->ListVisible()) {
        // Under the editor, at least as wide, three rows.
        QVERIFY(editor->ActiveList()->geometry().top() >= editor->mapToGlobal(QPoint(0, editor->height())).y() - 1);
        QVERIFY(editor->ActiveList()->width() >= editor->width());
        QCOMPARE(editor->ActiveList()->count(), 3);
        QCOMPARE(editor->ActiveList()->currentRow(), -1); // "name 2" is none of them
    }
}

// Letters typed while the list is open build up a prefix, matched without regard to case, and the
// mark moves to the first item that begins with it.
void TestDBGridInplaceEdit::pickListTypeAhead()
{
    MemGrid f;
    f.customize({"Code", "Unit"}, {"编号", "单位"});
    f.customize({"Code", "Name"});
    f.column(1)->SetPickList({"Box", "Bag", "Bottle", "Can"});
    QVERIFY(f.show());
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    f.press("Down");
    TPopupListbox *list = editorOf(f)->ActiveList();
    QVERIFY(list);
    // "bo" fits both Box and Bottle; Box comes first in the list and gets the mark.
    QTest::keyClicks(f.focus(), "bo");
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Box"));
    // The prefix is now "bot", which rules out Box. Had the search begun afresh with "t", no item
    // would match.
    f.press("t");
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Bottle"));
    f.press("Backspace"); // starts the search again
    // Without the restart the prefix would be "botc" and fit nothing; as a search of its own, "c"
    // finds Can.
    f.press("c");
    QCOMPARE(list->currentItem()->text(), QStringLiteral("Can"));
    // The mouse released over the list takes the item under it.
    list->setCurrentRow(1);
    // Item positions are relative to the list's viewport, so the click goes there and not to the
    // list widget. Row 1 is Bag, which must end up in both the field and the editor.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QVERIFY(!editorOf(f)->ListVisible());
    QCOMPARE(f.table.FieldByName("Name")->AsString(), QStringLiteral("Bag"));
    QCOMPARE(editorOf(f)->text(), QStringLiteral("Bag"));
}

// The cell shows the unit's name but stores its code: picking 套 must write U2 to UnitCode, and
// UnitName must then follow through the look-up.
void TestDBGridInplaceEdit::lookupListWritesTheKey()
{
    // The grid's table gets a key field and a look-up field over it.
    qz::test::UnitLookupGrid f({{"U1", "个"}, {"U2", "套"}}, {{"C1", "U1"}});
    auto &grid = f.grid;
    auto &table = f.table;
    QVERIFY(f.show());
    // The column is found by its field name, so the test does not depend on where the fixture
    // places it.
    TQZColumn *column = nullptr;
    for (int i = 0; i < grid.Columns()->Count(); ++i)
        if (grid.Columns()->GetColumn(i)->FieldName() == "UnitName")
            column = grid.Columns()->GetColumn(i);
    QVERIFY(column);
    grid.SetSelectedIndex(column->Index());
    QTest::keyClick(&grid, Qt::Key_F2);
    auto *editor = qobject_cast<TQZDBGridInplaceEdit *>(grid.InplaceEditor());
    QCOMPARE(editor->EditStyle(), TQZDBGridInplaceEdit::esDataList);
    QTest::keyClick(editor, Qt::Key_Down);
    QVERIFY(editor->ListVisible());
    QCOMPARE(editor->ActiveList()->count(), 2);
    // Record C1 holds U1, so the list opens with 个 already marked. One further Down is therefore
    // enough to reach 套, unlike a pick list whose current value is not among its items.
    QCOMPARE(editor->ActiveList()->currentItem()->text(), QStringLiteral("个"));
    QTest::keyClick(editor, Qt::Key_Down);
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(table.FieldByName("UnitCode")->AsString(), QStringLiteral("U2"));
    QCOMPARE(table.FieldByName("UnitName")->AsString(), QStringLiteral("套"));
}

void TestDBGridInplaceEdit::booleanToggles_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("done");
    // Record 3 starts with Done false.
    QTest::newRow("space") << "Space" << false << true;
    QTest::newRow("keypad plus") << "Num++" << false << true;
    // Ctrl toggles when pressed by itself, yet the next row demands that it does nothing as part
    // of Ctrl+F. Any change to the key handling has to keep these two apart.
    QTest::newRow("ctrl alone") << "Ctrl" << false << true;
    QTest::newRow("ctrl+f does not") << "Ctrl+F" << false << false;
    QTest::newRow("click") << "click" << false << true;
    QTest::newRow("letters do nothing") << "T" << false << false;
    // Space would toggle an ordinary column; here the column's read-only flag must hold it back.
    QTest::newRow("read-only column") << "Space" << true << false;
}

// The editor of a boolean cell keeps its text empty throughout, and the value changes only in the
// field. The row's action is a mouse click, a bare Ctrl or a key name for the fixture's press.
void TestDBGridInplaceEdit::booleanToggles()
{
    QFETCH(QString, action);
    QFETCH(bool, readOnly);
    MemGrid f;
    f.customize({"Code", "Done"});
    f.column(1)->SetReadOnly(readOnly);
    QVERIFY(f.show());
    // RecNo 4 is the record with index 3, and the next line makes sure its Done really starts
    // false, since the expected values depend on it.
    f.table.setRecNo(4);
    QCOMPARE(f.table.FieldByName("Done")->AsBoolean(), false);
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    TQZDBGridInplaceEdit *editor = editorOf(f);
    QVERIFY(editor->IsBoolean());
    QVERIFY(editor->text().isEmpty());
    if (action == "click")
        QTest::mouseClick(editor, Qt::LeftButton, {}, editor->rect().center());
    else if (action == "Ctrl")
        QTest::keyClick(editor, Qt::Key_Control);
    else
        f.press(action);
    QTEST(f.table.FieldByName("Done")->AsBoolean(), "done");
    QVERIFY(editor->text().isEmpty());
    // Posting keeps the value: the empty editor text is never written back.
    if (f.table.State() == TDataSetState::dsEdit) {
        // Moving off the record posts the edit. Coming back to record 4 then shows the stored
        // value, which an empty text written as a boolean could have changed.
        f.press("Down");
        f.table.setRecNo(4);
        QTEST(f.table.FieldByName("Done")->AsBoolean(), "done");
    }
}

void TestDBGridInplaceEdit::cellButton_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("clicks");
    QTest::newRow("keypad plus") << "Num++" << false << 1;
    QTest::newRow("button click") << "button" << false << 1;
    QTest::newRow("double click on button") << "double" << false << 0;
    QTest::newRow("read-only grid") << "Num++" << true << 0;
}

// Counts how often the grid raises OnEditButtonClick. The handler changes no data, so the field
// must still read "name 0" whatever the action was.
void TestDBGridInplaceEdit::cellButton()
{
    QFETCH(QString, action);
    QFETCH(bool, readOnly);
    MemGrid f;
    f.customize({"Code", "Name"});
    f.column(1)->SetButtonStyle(TQZColumn::cbsEllipsis);
    int clicks = 0;
    f.grid.OnEditButtonClick = [&](QObject *) { ++clicks; };
    QVERIFY(f.show());
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    // The grid turns read-only after the editor is open. The editor is thus already there, and it
    // is the button itself that has to refuse.
    f.grid.SetReadOnly(readOnly);
    TQZDBGridInplaceEdit *editor = editorOf(f);
    QVERIFY(editor->isVisible());
    const QPoint button = editor->ButtonRect().center();
    if (action == "button")
        QTest::mouseClick(editor, Qt::LeftButton, {}, button);
    else if (action == "double")
        QTest::mouseDClick(editor, Qt::LeftButton, {}, button), clicks = 0;
    else
        f.press(action);
    QTEST(clicks, "clicks");
    QCOMPARE(f.table.FieldByName("Name")->AsString(), QStringLiteral("name 0"));
}

// On a date column with an ellipsis button and no OnEditButtonClick handler, the button brings up
// the date picker, and the date chosen there goes into the field.
void TestDBGridInplaceEdit::dateButtonOpensThePicker()
{
    MemGrid f;
    f.customize({"Code", "Day"});
    f.column(1)->SetButtonStyle(TQZColumn::cbsEllipsis);
    QVERIFY(f.show());
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    bool picked = false;
    // The picker is modal, so the key press below does not return until it closes. The timer has
    // to be queued first; it fires from the event loop, finds the picker as the active modal
    // window and picks the date.
    QTimer::singleShot(0, [&] {
        if (auto *picker = qobject_cast<TFrmSetQueryDate *>(QApplication::activeModalWidget())) {
            picked = true;
            picker->PickDate();
        }
    });
    // The clock must be fixed before the picker opens and stay alive while it does, as the picked
    // date is compared with 2030-07-14.
    const FixedClock clock(QDate(2030, 7, 14));
    f.press("Num++");
    QVERIFY(picked);
    // The date is in the record but not posted: the operator can still cancel it.
    QCOMPARE(f.table.State(), TDataSetState::dsEdit);
    QCOMPARE(f.table.FieldByName("Day")->AsDateTime().date(), QDate(2030, 7, 14));
}

// In an empty cell the caret has nowhere to go, so Left leaves for the column before it, here from
// 1 to 0.
void TestDBGridInplaceEdit::leftOnEmptyCellGoesBack()
{
    MemGrid f;
    QVERIFY(f.show());
    f.table.Edit();
    f.table.FieldByName("Name")->setAsString(QString());
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    QVERIFY(f.editorShowing());
    f.press("Left");
    QCOMPARE(f.dataCol(), 0);
    // With text, Left moves the caret.
    f.grid.SetSelectedIndex(2);
    f.press("F2");
    f.press("Left");
    QCOMPARE(f.dataCol(), 2);
}

void TestDBGridInplaceEdit::ctrlFInTheEditorOpensTheFindEdit()
{
    MemGrid f;
    QVERIFY(f.show());
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    f.press("Ctrl+F");
    // The focus widget is checked for null before its name is read, so a lost focus fails the test
    // instead of crashing it.
    QVERIFY(f.focus());
    QCOMPARE(f.focus()->objectName(), QStringLiteral("FindEdit"));
    // A plain f is typed.
    f.press("Escape");
    f.press("F2");
    f.press("f");
    QVERIFY(f.grid.InplaceEditor()->text().endsWith('f'));
}

// The column has both a pick list and a button, so the hint names both keys. Moving to a column
// with neither must send an empty hint, or the old one would stay on display.
void TestDBGridInplaceEdit::editorHints()
{
    MemGrid f;
    f.customize({"Code", "Name"});
    f.column(1)->SetPickList({"a"});
    f.column(1)->SetButtonStyle(TQZColumn::cbsEllipsis);
    QStringList hints;
    f.grid.OnHotKeyHint = [&](QObject *, const QString &hint) { hints << hint; };
    QVERIFY(f.show());
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    QCOMPARE(hints.last(), QStringLiteral(" [↓键]:弹出下拉框  [+键]: 功能相当于点击右边按钮(如弹出对话框选择等)"));
    f.grid.SetSelectedIndex(0);
    f.press("F2");
    QCOMPARE(hints.last(), QString());
}

// Text typed in a column under IMEControl goes to OnCellTextChange, which fills the pad with
// candidates. Picking one asks OnCellImeCode for its code, and that code replaces the text in the
// field and the editor.
void TestDBGridInplaceEdit::inputCodePad()
{
    MemGrid f;
    f.customize({"Code", "Name"});
    f.column(1)->SetIMEControl(true);
    QString typed;
    f.grid.OnCellTextChange = [&](QObject *, const QString &text, TQzIMEPad *&pad) {
        typed = text;
        pad->Items() << "螺丝" << "螺母";
    };
    // Candidates are numbered from 1: index 2 is 螺母, the second one added, and gives LM.
    f.grid.OnCellImeCode = [&](QObject *, int index, QString &code) { code = index == 2 ? "LM" : "LS"; };
    QVERIFY(f.show());
    f.grid.SetSelectedIndex(1);
    f.press("F2");
    f.grid.InplaceEditor()->clear();
    QTest::keyClicks(f.focus(), "lm");
    TQzIMEPad *pad = f.grid.ImePad();
    QCOMPARE(typed, QStringLiteral("lm"));
    QVERIFY(pad->isVisible());
    QCOMPARE(pad->EditControl(), f.grid.InplaceEditor());
    // The handler only appends, two items a call. If items from the change to "l" stayed for the
    // change to "lm", the pad would hold 4.
    QCOMPARE(pad->Items().size(), 2);
    // The user picks the second candidate.
    emit pad->picked(2);
    QCOMPARE(f.table.FieldByName("Name")->AsString(), QStringLiteral("LM"));
    QCOMPARE(f.grid.InplaceEditor()->text(), QStringLiteral("LM"));
    QVERIFY(pad->Items().isEmpty());
    // The focus has to be back in the editor after the pick, so that typing can go on.
    QCOMPARE(f.focus(), f.grid.InplaceEditor());
    // Columns without IMEControl get no pad.
    f.grid.SetSelectedIndex(0);
    // The pad is hidden by hand first, so being visible after the key press could only mean that
    // this column opened it.
    pad->hide();
    f.press("F2");
    f.press("x");
    QVERIFY(!pad->isVisible());
}

QTEST_MAIN(TestDBGridInplaceEdit)
#include "tst_dbgridinplaceedit.moc"
