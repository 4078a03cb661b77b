/*
 * Operates pickers, editors, list windows and batch price dialogs through their methods, data sets
 * and key presses, then checks the tables, the fields and the messages shown. The database tests
 * follow one path: a fixture for the engine, rows put in with SQL, ScriptedMessages in place
 * before a window opens, and the stored rows read back at the end. A picker that blocks until it
 * closes is handled by a callback set up before the opening call. initTestCase has to come first,
 * since it provides the application folder and registers the windows.
 */
#include "app/front/widgets/FrontWindows.h"
#include "app/front/widgets/LineMasterWindows.h"
#include "app/front/widgets/ServiceItemWindows.h"
#include "app/front/widgets/ServicePickers.h"
#include "app/front/widgets/WorkerWindows.h"
#include "app/stock/widgets/MaterialWindows.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "framework/data/QzADODB.h"
#include "platform/DataSetTypes.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "platform/Field.h"
#include "tests/app/front/FrontTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// QtTest runs initTestCase before the tests and takes the rows for a test from the slot of the
// same name ending in _data. A new database test therefore needs such a slot as well, or its
// QFETCH of engine finds no column.
class TestFrontWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pickerFillsTheRowInEdit_data() { addEngineRows(); }
    void pickerFillsTheRowInEdit();
    void pickerAppendsAndStaysOpen_data() { addEngineRows(); }
    void pickerAppendsAndStaysOpen();
    void packagePickerEscGivesNoCode_data() { addEngineRows(); }
    void packagePickerEscGivesNoCode();
    void staffEntrySavesTwiceThenCancels_data() { addEngineRows(); }
    void staffEntrySavesTwiceThenCancels();
    void newItemDialogRefusesEmptyCode_data() { addEngineRows(); }
    void newItemDialogRefusesEmptyCode();
    void packageEditorSavesAndLoadsTypedCode_data() { addEngineRows(); }
    void packageEditorSavesAndLoadsTypedCode();
    void setEditorRefusesLineWithoutCode_data() { addEngineRows(); }
    void setEditorRefusesLineWithoutCode();
    void listLineGridPostsNumberedLines_data() { addEngineRows(); }
    void listLineGridPostsNumberedLines();
    void staffPanelDuplicateIsAMessage_data() { addEngineRows(); }
    void staffPanelDuplicateIsAMessage();
    void importButton_data();
    void importButton();
    void categoryDeleteClearsFiledItems_data() { addEngineRows(); }
    void categoryDeleteClearsFiledItems();
    void batchPriceEnterInBasisBox_data();
    void batchPriceEnterInBasisBox();

private:
    // A member rather than a local of initTestCase, so that the folder is still held while the
    // later tests run.
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

// A bill's service lines: the text rule of TimeAmount records that it ran.
struct ServiceLines {
    TQzMemTable table;
    QStringList ruled;
    ServiceLines()
    {
        // The fields are text, amounts included, so a test has to parse an amount before comparing
        // it.
        for (const char *name : {"SItemCode", "SItemName", "TimePrice", "TimeAmount", "PayType"})
            table.FieldDefs().Add(QString::fromLatin1(name), TFieldType::ftString, 30);
        table.CreateTable();
        table.Open();
        // The handler stores the text itself after recording it. It holds a pointer to this
        // object, so a ServiceLines has to stay where it was built.
        table.FindField(QStringLiteral("TimeAmount"))->OnSetText = [this](TField *f, const QString &text) {
            ruled << text;
            f->setAsString(text);
        };
    }
    QString at(const char *field) const { return table.FindField(QString::fromLatin1(field))->AsString(); }
};

// The two items have different input codes, so a search for xc lists one of them and an empty
// search can list both.
void twoItems(Database &db)
{
    addItem(db, QStringLiteral("XC01"), QStringLiteral("洗车"), QString(), QStringLiteral("XC"), "10.30");
    addItem(db, QStringLiteral("DL01"), QStringLiteral("打蜡"), QString(), QStringLiteral("DL"), "5.20");
}

} // namespace

void TestFrontWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>(); // layout files, and the input-code dictionary
    // The dictionary comes from the folder named in QZ_BUILD_APP_DIR. If it cannot be opened,
    // setup fails here and QtTest does not go on to the tests. The input code check in
    // newItemDialogRefusesEmptyCode builds on this copy.
    QFile dict(QDir(qEnvironmentVariable("QZ_BUILD_APP_DIR")).filePath(QStringLiteral("Ime.DCT")));
    QVERIFY(dict.open(QIODevice::ReadOnly));
    m_appDir->write(QStringLiteral("Ime.DCT"), dict.readAll());
    RegisterFrontWindows();
    // The main menu's and the desktop's entries open these.
    for (const char *w : {"TFrmAServiceItem", "TFrmSortSet", "TFrmAMultiTypeBrow", "TFrmASItemQsBrow", "TFrmAWorker"})
        QVERIFY2(IsWindowClassRegistered(QString::fromLatin1(w)), w);
}

// The bill's service grid is editing a row: the picked item fills it;
// TimePrice takes the item's TimeAmount; the line's text rule runs.
void TestFrontWindows::pickerFillsTheRowInEdit()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    twoItems(f.db());
    ScriptedMessages msgs;
    ServiceLines lines;
    // Leaves a new row open for editing. The picker must fill this row instead of adding another,
    // which the record count of 1 and the kept PayType show afterwards.
    lines.table.Append();
    lines.table.FindField(QStringLiteral("PayType"))->setAsString(QStringLiteral("客付"));
    QStringList listed;
    // Has to be set up before SelectServiceItems, which comes back when the picker has closed.
    whenShown<TFrmaSelectSItem>([&](TFrmaSelectSItem *p) {
        // The count is stored and compared after the call, because a failing QCOMPARE inside the
        // lambda would return from the lambda alone and let the test run on.
        listed << QString::number(p->query()->RecordCount());
        QTest::keyClick(p->grid(), Qt::Key_Return); // adds and closes
    });
    // The lower-case xc has to match the input code XC, which leaves XC01 as the single row
    // listed.
    SelectServiceItems(&lines.table, QStringLiteral("xc"));
    QCOMPARE(listed, QStringList{QStringLiteral("1")});
    QCOMPARE(lines.table.RecordCount(), 1);
    QCOMPARE(lines.at("SItemCode"), QStringLiteral("XC01"));
    QCOMPARE(lines.at("PayType"), QStringLiteral("客付"));
    // Compared as Money, so the way the text is written does not matter. Text that does not parse
    // becomes a zero amount and fails against 10.30.
    QCOMPARE(Money::parse(lines.at("TimePrice")).value_or(Money()), m("10.30"));
    // One entry means the picker wrote TimeAmount once and by the path that runs the field's text
    // rule.
    QCOMPARE(lines.ruled.size(), 1);
}

// A double click and 加入单据 append a line each and keep the picker open.
void TestFrontWindows::pickerAppendsAndStaysOpen()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    twoItems(f.db());
    ScriptedMessages msgs;
    ServiceLines lines;
    bool stayed = false;
    whenShown<TFrmaSelectSItem>([&](TFrmaSelectSItem *p) {
        // No row is being edited this time, so both this call and F11 append a line, giving the
        // count of 2 below.
        p->AddCurrent(false);
        QTest::keyClick(p, Qt::Key_F11);
        // Read before Escape, which closes the picker and lets SelectServiceItems return.
        stayed = p->isVisible();
        QTest::keyClick(p, Qt::Key_Escape);
    });
    SelectServiceItems(&lines.table, QString());
    QVERIFY(stayed);
    QCOMPARE(lines.table.RecordCount(), 2);
}

// Runs the picker twice over one stored package: Escape must leave PickedMultiCode empty, and
// ChooseCurrent must set it to TC01 and end exec.
void TestFrontWindows::packagePickerEscGivesNoCode()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_MultiItem (MultiCode, MultiName) VALUES ('TC01', '套餐')"));
    ScriptedMessages msgs;
    {
        TFrmASelectMultiType picker;
        // exec blocks, so the key press is queued first. The zero timer fires once the dialog's
        // own event loop is running.
        QTimer::singleShot(0, [&] { QTest::keyClick(&picker, Qt::Key_Escape); });
        picker.exec();
        QCOMPARE(picker.PickedMultiCode, QString());
    }
    TFrmASelectMultiType picker;
    QTimer::singleShot(0, [&] { picker.ChooseCurrent(); });
    picker.exec();
    QCOMPARE(picker.PickedMultiCode, QStringLiteral("TC01"));
}

// 保存增加 twice stores two workers and leaves a third, empty row; 取消退出
// drops only that one. A stored name is refused in the dialog.
void TestFrontWindows::staffEntrySavesTwiceThenCancels()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_MainWorker (MainWorker) VALUES ('张三')"));
    ScriptedMessages msgs;
    TFrmAWorkerEdit editor;
    editor.editNew();
    auto name = [&](const QString &n) { editor.dataSet()->FindField(QStringLiteral("MainWorker"))->setAsString(n); };
    name(QStringLiteral("李四"));
    QVERIFY(editor.SaveAddClick());
    // The blanks around the name must not reach the table; the final list expects the bare name.
    name(QStringLiteral(" 王五 "));
    QVERIFY(editor.SaveAddClick());
    name(QStringLiteral("张三"));
    // The refused row stays in the editor, and the steps below go on working with it.
    QVERIFY(!editor.SaveAddClick());
    // One message in total, so the two successful saves before it showed none.
    QCOMPARE(msgs.requests().size(), 1);
    QCOMPARE(msgs.requests().first().text, QStringLiteral("此员工已经存在,请重新更改!"));
    // The coefficients of the worker named like the chosen type.
    f.db().exec(QStringLiteral("INSERT INTO t_MainWorker (MainWorker, Xmtcxs, Cptcxs) VALUES ('技师', ?, ?)"),
                {m("0.30").toVariant(), m("0.15").toVariant()});
    // TypeChosen looks for a worker whose name equals the type and copies that worker's
    // coefficients, here 0.30 and 0.15, into the row being edited.
    editor.dataSet()->FindField(QStringLiteral("Workertype"))->setAsString(QStringLiteral("技师"));
    editor.TypeChosen();
    QCOMPARE(Money::fromVariant(editor.dataSet()->FindField(QStringLiteral("Xmtcxs"))->Value()), m("0.30"));
    QCOMPARE(Money::fromVariant(editor.dataSet()->FindField(QStringLiteral("Cptcxs"))->Value()), m("0.15"));
    editor.CancelExitClick();
    // This row was put in just to supply the coefficients. It is removed so that the list below
    // holds the stored name and the two saved ones.
    f.db().exec(QStringLiteral("DELETE FROM t_MainWorker WHERE MainWorker = '技师'"));
    QStringList names = columnOf(f.db(), QStringLiteral("SELECT MainWorker FROM t_MainWorker"));
    // Sorted here and not in SQL, because the engines may order Chinese text differently.
    // QStringList sorts by character code: U+5F20, U+674E, U+738B, which is the order expected
    // below.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")}));
}

// Covers the start values of a new item as well as the refusal: TimeType must be preset after
// editNew, again after 保存增加 has begun the next item, and when the dialog is simply shown.
void TestFrontWindows::newItemDialogRefusesEmptyCode()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    ScriptedMessages msgs;
    TFrmAServiceItemEdit editor;
    editor.editNew();
    QCOMPARE(editor.dataSet()->FindField(QStringLiteral("TimeType"))->AsString(), QStringLiteral("按工时"));
    QVERIFY(!editor.SaveExitClick());
    QCOMPARE(msgs.requests().size(), 1);
    QCOMPARE(msgs.requests().first().text, QStringLiteral("项目编号不能为空！"));
    // The dialog is still on the refused row, so filling in code and name is enough for the next
    // save to succeed.
    editor.dataSet()->FindField(QStringLiteral("SItemCode"))->setAsString(QStringLiteral("A01"));
    editor.dataSet()->FindField(QStringLiteral("SItemName"))->setAsString(QStringLiteral("洗车"));
    QVERIFY(editor.SaveAddClick());
    QCOMPARE(editor.dataSet()->FindField(QStringLiteral("TimeType"))->AsString(), QStringLiteral("按工时"));
    editor.CancelExitClick();
    QCOMPARE(columnOf(f.db(), QStringLiteral("SELECT SItemCode FROM tServiceItem")), QStringList{QStringLiteral("A01")});
    // Saved with the input codes of its name, which the picker searches.
    QCOMPARE(columnOf(f.db(), QStringLiteral("SELECT PY FROM tServiceItem")), QStringList{QStringLiteral("XC")});
    // Opened through the registry with nothing bound: the same start.
    TFrmAServiceItemEdit opened;
    opened.show();
    QVERIFY(opened.dataSet());
    QCOMPARE(opened.dataSet()->FindField(QStringLiteral("TimeType"))->AsString(), QStringLiteral("按工时"));
    opened.CancelExitClick();
}

// Lines typed by code take the item's values; the save numbers them; a
// typed code of another package loads that package.
void TestFrontWindows::packageEditorSavesAndLoadsTypedCode()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    twoItems(f.db());
    f.db().exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, ItemName, UnitCode, Qty, Price) "
                               "VALUES ('M1', 'W1', '01', '机油', '瓶', 3, ?)"),
                {m("5.10").toVariant()});
    ScriptedMessages msgs;
    TFrmAMultiTypeEdit editor;
    editor.show();
    // setText stands for typing by the user. The typed codes below go in the same way, and it is
    // this path that fetches the values belonging to a code.
    editor.head()->FindField(QStringLiteral("MultiCode"))->setText(QStringLiteral("TC01"));
    // The first code is typed in lower case. The table must hold XC01 afterwards, so the item's
    // own spelling replaces the typed one.
    for (const char *code : {"xc01", "DL01"}) {
        editor.lines(0)->Append();
        editor.lines(0)->FindField(QStringLiteral("SItemCode"))->setText(QString::fromLatin1(code));
        editor.lines(0)->Post();
    }
    editor.lines(1)->Append();
    editor.lines(1)->FindField(QStringLiteral("ItemCode"))->setText(QStringLiteral("M1"));
    editor.lines(1)->FindField(QStringLiteral("Qty"))->setText(QStringLiteral("2"));
    // The unit was not typed: it comes from the stock row of M1, and the grid's pick list must
    // offer the same unit.
    QCOMPARE(editor.lines(1)->FindField(QStringLiteral("UnitCode"))->AsString(), QStringLiteral("瓶"));
    QCOMPARE(editor.grid(1)->Columns()->GetColumn(2)->PickList(), QStringList{QStringLiteral("瓶")});
    QVERIFY(editor.SaveAddClick());
    QCOMPARE(columnOf(f.db(), QStringLiteral("SELECT SItemCode FROM t_MultiItemdlt ORDER BY ItemIndex")),
             (QStringList{QStringLiteral("XC01"), QStringLiteral("DL01")}));
    // The two line tables are numbered apart, so the material line gets 1 although the package
    // also has two service lines.
    QCOMPARE(columnOf(f.db(), QStringLiteral("SELECT ItemIndex FROM t_MultiItemdlt2")), QStringList{QStringLiteral("1")});

    // The new, empty package: typing TC01 loads the stored one.
    editor.head()->FindField(QStringLiteral("MultiCode"))->setText(QStringLiteral("tc01"));
    QCOMPARE(msgs.last().text, QStringLiteral("此套餐已存在!"));
    // The message is there as soon as the code is typed, but the lines may arrive later.
    // QTRY_COMPARE keeps the event loop running until both are loaded or the time is up.
    QTRY_COMPARE(editor.lines(0)->RecordCount(), 2);
    // OldCode holds the code as it was typed, in lower case, not as it is stored.
    QCOMPARE(editor.OldCode, QStringLiteral("tc01"));
    // The editor is a local variable, so it must not delete itself when it closes.
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
}

// One line with a code and one with a name alone: the line without a code must stop the save as a
// whole, so not even the head is stored.
void TestFrontWindows::setEditorRefusesLineWithoutCode()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    twoItems(f.db());
    ScriptedMessages msgs;
    TFrmASItemQsEdit editor;
    editor.show();
    editor.head()->FindField(QStringLiteral("SItemqsCode"))->setText(QStringLiteral("洗车"));
    editor.lines(0)->Append();
    editor.lines(0)->FindField(QStringLiteral("SItemCode"))->setText(QStringLiteral("XC01"));
    editor.lines(0)->Append();
    // The test does not post this line, so the save is called with a row still being edited.
    editor.lines(0)->FindField(QStringLiteral("SItemName"))->setText(QStringLiteral("无编号"));
    QVERIFY(!editor.SaveExitClick());
    QCOMPARE(msgs.last().text, QStringLiteral("项目编码不能为空!"));
    QCOMPARE(columnOf(f.db(), QStringLiteral("SELECT COUNT(*) FROM t_SItemqs")), QStringList{QStringLiteral("0")});
}

// A line added in the list's line grid is written under the current set
// with the next ItemIndex; a line without its item code is refused.
void TestFrontWindows::listLineGridPostsNumberedLines()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('洗车')"));
    f.db().exec(QStringLiteral("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, ItemIndex) VALUES ('洗车', 'XC01', 1)"));
    ScriptedMessages msgs;
    TFrmASItemQsBrow list;
    list.show();
    TQZADOQuery *lines = list.lineQuery(0);
    // The line query already shows the one stored line of the set the list stands on.
    QCOMPARE(lines->RecordCount(), 1);
    lines->Append();
    lines->FindField(QStringLiteral("SItemName"))->setAsString(QStringLiteral("无编号"));
    bool refused = false;
    // The refusal shows its message and then leaves Post with EAbort. The row stays in edit, which
    // is why setting the code and posting again works without another Append.
    try {
        lines->Post();
    } catch (const EAbort &) {
        refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(msgs.last().text, QStringLiteral("项目编码不能为空!"));
    lines->FindField(QStringLiteral("SItemCode"))->setAsString(QStringLiteral("DL01"));
    lines->Post();
    QCOMPARE(columnOf(f.db(), QStringLiteral("SELECT SItemCode FROM t_SItemqsDlt WHERE SItemqsCode = ? ORDER BY ItemIndex"),
                      {QStringLiteral("洗车")}),
             (QStringList{QStringLiteral("XC01"), QStringLiteral("DL01")}));
    // The stored line has index 1, so the added one must get 2. The refused attempt used up no
    // number.
    QCOMPARE(columnOf(f.db(), QStringLiteral("SELECT MAX(ItemIndex) FROM t_SItemqsDlt")), QStringList{QStringLiteral("2")});
}

// Renaming a worker in the edit panel to a stored name: the table's key
// refuses it and the user gets the message; nothing changes.
void TestFrontWindows::staffPanelDuplicateIsAMessage()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_MainWorker (MainWorker) VALUES ('张三')"));
    f.db().exec(QStringLiteral("INSERT INTO t_MainWorker (MainWorker) VALUES ('李四')"));
    ScriptedMessages msgs;
    TFrmAWorker list;
    list.show();
    TQZADOQuery *q = list.QryMain();
    QCOMPARE(q->RecordCount(), 2);
    q->First();
    q->Edit();
    // The first worker gets the other one's name, whichever the list shows first, so the test does
    // not depend on the row order. The trailing blank has to be cut before the write: kept, the
    // name would differ from the stored one and might pass the key.
    q->FindField(QStringLiteral("MainWorker"))->setAsString(q->FindField(QStringLiteral("MainWorker"))->AsString() == QStringLiteral("张三")
                                                               ? QStringLiteral("李四 ")
                                                               : QStringLiteral("张三 "));
    list.SaveClick();
    QCOMPARE(msgs.last().text, QStringLiteral("此员工已经存在,请重新更改!"));
    // The refused name is still in the row being edited and is dropped here, before the list goes
    // away.
    q->Cancel();
    QStringList names = columnOf(f.db(), QStringLiteral("SELECT MainWorker FROM t_MainWorker"));
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
}

void TestFrontWindows::importButton_data()
{
    addImportButtonRows({{QStringLiteral("美容项目"), QStringLiteral("增加")}});
}

void TestFrontWindows::importButton()
{
    verifyImportButton({{QStringLiteral("美容项目"), importListOf<TFrmAServiceItem>(&TFrmAServiceItem::BtnImport)}});
}

// 删除 in 项目分类 (the category dialog both category tables share) goes
// through the service categories' own delete: the items filed under the
// deleted subtree lose their category, the others keep theirs.
void TestFrontWindows::categoryDeleteClearsFiledItems()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    ScriptedMessages msgs;
    // The parent key is the key without its last two digits, so 000101 lies under 0001. For 0001
    // and 0002 that gives 00, which has no row of its own.
    for (const char *key : {"0001", "000101", "0002"})
        f.db().exec(QStringLiteral("INSERT INTO tServiceSort (sKey, SortCode, SortName, ParentKey) VALUES (?,?,?,?)"),
                    {QString::fromLatin1(key), QStringLiteral("C"), QStringLiteral("类"), QString::fromLatin1(key).left(qstrlen(key) - 2)});
    // Filed under the child 000101, not under 0001 itself, so its category is cleared only if the
    // delete reaches the whole subtree.
    addItem(f.db(), QStringLiteral("XC01"), QStringLiteral("洗车"), QStringLiteral("000101"));
    addItem(f.db(), QStringLiteral("DL01"), QStringLiteral("打蜡"), QStringLiteral("0002"));
    TFrmSortSet dialog;
    dialog.show();
    dialog.tree()->setCurrentItem(dialog.tree()->itemOfKey(QStringLiteral("0001")));
    // The answer has to be waiting before DeleteClick, which asks for confirmation.
    msgs.answer(MsgOk);
    dialog.DeleteClick();
    QCOMPARE(columnOf(f.db(), QStringLiteral("SELECT sKey FROM tServiceSort")), QStringList{QStringLiteral("0002")});
    // A cleared category is NULL, and joining NULL to text would make the whole value NULL.
    // COALESCE turns it into a dash, so XC01 shows as XC01/-.
    QCOMPARE(columnOf(f.db(), QStringLiteral("SELECT SItemCode || '/' || COALESCE(Sortkey, '-') FROM tServiceItem "
                                             "ORDER BY SItemCode")),
             (QStringList{QStringLiteral("DL01/0002"), QStringLiteral("XC01/-")}));
}

// Both batch price changes: Enter in a basis box goes on to the next box and
// leaves the dialog open; 取消 closes it.
void TestFrontWindows::batchPriceEnterInBasisBox_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("service items") << "FrmChangeBatch";
    QTest::newRow("materials") << "FrmChangeBatchpj";
}

void TestFrontWindows::batchPriceEnterInBasisBox()
{
    QFETCH(QString, dialog);
    // Owns the dialog through its base class. The basis box is fetched first, while the pointer
    // still has the concrete type that offers it.
    std::unique_ptr<TFrmABase> d;
    QComboBox *basis = nullptr;
    if (dialog == QLatin1String("FrmChangeBatch")) {
        auto *items = new TFrmChangeBatch;
        basis = items->sourceBox(0);
        d.reset(items);
    } else {
        auto *materials = new TFrmChangeBatchpj;
        basis = materials->basisBox();
        d.reset(materials);
    }
    QCOMPARE(d->objectName(), dialog);
    QCOMPARE(d->windowTitle(), QStringLiteral("批量调价"));
    d->show();
    // A widget gets the keyboard focus only in an active window, so the focus checks below would
    // fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    basis->setFocus();
    QTRY_VERIFY(basis->hasFocus());
    // In a plain QDialog, Enter can press the default button and close the dialog. Here the dialog
    // must stay open and the focus must leave the box.
    QTest::keyClick(basis, Qt::Key_Return);
    QVERIFY(d->isVisible());
    QVERIFY(!basis->hasFocus());
    QPushButton *cancel = nullptr;
    // The button is found by its caption, as the test has no accessor for it. If the caption
    // changes, the check after the loop fails before a null pointer is used.
    for (QPushButton *b : d->findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("取消"))
            cancel = b;
    QVERIFY(cancel);
    cancel->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), int(QDialog::Rejected));
}

// Windows need a QApplication, so this is QTEST_MAIN and not the guiless form.
QTEST_MAIN(TestFrontWindows)
#include "tst_frontwindows.moc"
