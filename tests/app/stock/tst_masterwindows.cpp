/*
 * Drives the warehouse, supplier, category and material windows and their pickers as a user would,
 * and checks the stored rows, the messages and the state of the windows. A typical test opens a
 * ShellServicesFixture on one engine, grants rights, queues answers in ScriptedMessages and then
 * calls the window's own click methods. Modal windows block their caller, so a whenShown handler
 * has to be registered before the call that opens one. The tests share one temporary application
 * directory, where layout files and the input-code dictionary live; the rows they work on belong
 * to each test's own fixture.
 */
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/StockMasterWindows.h"
#include "app/stock/widgets/StorageWindows.h"
#include "app/stock/widgets/SelectStock.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "app/stock/widgets/MaterialWindows.h"
#include "app/shell/AppSession.h"
#include <QComboBox>
#include "app/stock/widgets/CategoryWindows.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "app/stock/widgets/SupplierWindows.h"
#include "app/shell/widgets/ADesktop.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "framework/data/QzMemTable.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Field.h"
#include "tests/app/shell/ShellWindowSupport.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// QtTest pairs each test slot with the slot of the same name plus _data. Where that slot only
// calls addEngineRows, the test runs once per engine and fetches nothing but the engine name.
class TestMasterWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensFromMenu_data();
    void opensFromMenu();
    void storageEditorRefusesATakenCode();
    void storageEditorRefusesATakenCode_data() { addEngineRows(); }
    void entryKeyTakenAtPost_data();
    void entryKeyTakenAtPost();
    // Borrows the rows of the other entry test. Their message column stays unread here, because
    // this entry is expected to save without a message.
    void entryShownUnboundEntersNew_data() { entryKeyTakenAtPost_data(); }
    void entryShownUnboundEntersNew();
    void storagePicker();
    void storagePicker_data() { addEngineRows(); }
    void storageList();
    void storageList_data() { addEngineRows(); }
    void supplierListAndCodeChange();
    void supplierListAndCodeChange_data() { addEngineRows(); }
    void supplierEntryCancelDropsTheRecord();
    void supplierEntryCancelDropsTheRecord_data() { addEngineRows(); }
    void partyPicker_data();
    void partyPicker();
    void desktopOpensSuppliers();
    void categoryDialog();
    void categoryDialog_data() { addEngineRows(); }
    void categoryHelp_data();
    void categoryHelp();
    void materialEntry();
    void materialEntry_data() { addEngineRows(); }
    void materialList();
    void materialList_data() { addEngineRows(); }
    void importButton_data();
    void importButton();
    void batchPriceDialog();
    void batchPriceDialog_data() { addEngineRows(); }
    void stockPickerCode();
    void stockPickerCode_data() { addEngineRows(); }
    void stockPickerIntoLines();
    void stockPickerIntoLines_data() { addEngineRows(); }
    void stockPickerHidesCostWithoutRight();
    void stockPickerAddsAMaterial();
    void stockPickerAddsAMaterial_data() { addEngineRows(); }
    void stockPickerStoragePlaces();
    void stockPickerStoragePlaces_data() { addEngineRows(); }

private:
    // Created in initTestCase and kept until the test object goes, so a file one window writes is
    // still there for the next. A test that adds files which change another's outcome has to
    // remove them, as categoryHelp does.
    std::unique_ptr<TempAppDir> m_appDir;
};

// Stands in for the desktop: records the files handed to it.
class OpenedFiles : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its slot name with a QUrl, so the string must match open below. The
    // destructor unregisters it, otherwise Qt would keep a pointer to a destroyed object.
    OpenedFiles() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedFiles() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList files;
public slots:
    // Keeps the bare file name, since the directory is a temporary one and the data rows can only
    // list names.
    void open(const QUrl &url) { files << QFileInfo(url.toLocalFile()).fileName(); }
};

namespace {

template <typename T> T *findButton(QWidget *w, const QString &text)
{
    for (T *b : w->findChildren<T *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Both texts are read as UTF-8, which the Chinese names need, and are bound as parameters. Remark
// is stored as an empty string instead of being left to the column's default.
void addStorage(Database &db, const char *no, const char *name)
{
    db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName, Remark) VALUES (?, ?, '')"),
            {QString::fromUtf8(no), QString::fromUtf8(name)});
}

// The warehouse or the supplier entry, with the table and key it enters.
struct MasterEntry {
    // Owned here through the base type. The tests declare the entry after the fixture, so the
    // dialog is destroyed while the database is still open.
    std::unique_ptr<RecordEntryDialog> dialog;
    QString table;
    QString key;
};

// Lets one test body cover both entries: it works through the base dialog and takes the table and
// key names from the result. With late set, the dialog is the LateKeyCheck variant, which the test
// of a code refused at the post uses; otherwise it is the plain one.
MasterEntry masterEntry(bool supplier, bool late)
{
    MasterEntry e;
    if (supplier) {
        e.dialog = late ? std::make_unique<LateKeyCheck<TFrmASupplierFileEdit>>() : std::make_unique<TFrmASupplierFileEdit>();
        e.table = QStringLiteral("t_Supplier");
        e.key = QStringLiteral("SCode");
    } else {
        e.dialog = late ? std::make_unique<LateKeyCheck<TFrmAStorageEdit>>() : std::make_unique<TFrmAStorageEdit>();
        e.table = QStringLiteral("tStorage");
        e.key = QStringLiteral("StorageNo");
    }
    return e;
}

} // namespace

void TestMasterWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>(); // layout files go here, and the input-code dictionary
    // The dictionary is copied from the directory named by QZ_BUILD_APP_DIR. If it can't be
    // opened, initTestCase fails and QtTest runs none of the tests. The ones that expect ZW as the
    // input code of 张王 depend on it.
    QFile dict(QDir(qEnvironmentVariable("QZ_BUILD_APP_DIR")).filePath(QStringLiteral("Ime.DCT")));
    QVERIFY(dict.open(QIODevice::ReadOnly));
    m_appDir->write(QStringLiteral("Ime.DCT"), dict.readAll());
    // A path where no library is expected, so that the results do not depend on one installed on
    // the machine.
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestMasterWindows::init()
{
    // init runs before every data row, not once per class, so this registration is repeated
    // throughout the run and has to bear that.
    RegisterStockMasterWindows();
}

// The modal column tells the test where to look for the window: the category dialog blocks and has
// to be caught while it is shown, the other three stay open as child forms of the main window.
void TestMasterWindows::opensFromMenu_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("windowTitle");
    QTest::addColumn<bool>("modal");
    QTest::newRow("仓库档案") << "仓库档案" << "仓库档案" << false;
    QTest::newRow("供应商档案") << "供应商档案" << "供应商档案" << false;
    QTest::newRow("材料分类") << "材料分类" << "材料分类" << true;
    QTest::newRow("材料档案") << "材料档案" << "材料档案" << false;
}

// Each window opens from its menu caption (offscreen).
void TestMasterWindows::opensFromMenu()
{
    QFETCH(QString, caption);
    QFETCH(QString, windowTitle);
    QFETCH(bool, modal);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.granted << QStringLiteral("主-") + caption;
    auto main = makeMain();
    ScriptedMessages msgs;
    QAction *action = main->actionOf(caption);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    QString seen;
    // trigger() does not return while a modal dialog is open, so the handler must be waiting
    // beforehand. It notes the title and rejects the dialog; without the reject the test would
    // hang.
    if (modal)
        whenShown<QDialog>([&](QDialog *d) {
            seen = d->windowTitle();
            d->reject();
        });
    action->trigger();
    if (!modal) {
        QCOMPARE(main->childForms().size(), 1);
        seen = main->childForms().first()->windowTitle();
    }
    // If the modal dialog never appeared, seen is still empty and the comparison fails here.
    QCOMPARE(seen, windowTitle);
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
}

// "001" exists: the editor says so and posts nothing.
void TestMasterWindows::storageEditorRefusesATakenCode()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addStorage(f.db(), "001", "总仓");
    ScriptedMessages msgs;
    TFrmAStorageEdit editor;
    editor.editNew();
    // The trailing blank is deliberate input: "001 " must count as the existing "001".
    editor.dataSet()->FindField(QStringLiteral("StorageNo"))->setAsString(QStringLiteral("001 "));
    QVERIFY(!editor.SaveExitClick());
    QCOMPARE(msgs.texts(), QStringList{"此仓库已经存在,请重新更改!"});
    // The refused record stays in its edit state, which is what lets the lines below correct the
    // same record without a second editNew.
    QVERIFY(isEditState(editor.dataSet()->State()));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tStorage")).toInt(), 1);

    // Blanks on both sides must be gone from the stored key, because the query below asks for
    // exactly '002'.
    editor.dataSet()->FindField(QStringLiteral("StorageNo"))->setAsString(QStringLiteral(" 002 "));
    editor.dataSet()->FindField(QStringLiteral("StorageName"))->setAsString(QStringLiteral("配件仓"));
    QVERIFY(editor.SaveExitClick());
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT StorageName FROM tStorage WHERE StorageNo = '002'")).toString(),
             QStringLiteral("配件仓"));
}

void TestMasterWindows::entryKeyTakenAtPost_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<QString>("message");
    // Two rows per engine, one for each entry. The expected message differs because each entry
    // words the refusal for its own kind of record.
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("warehouse")) << false << QStringLiteral("此仓库已经存在,请重新更改!");
        engineRow(e, QStringLiteral("supplier")) << true << QStringLiteral("此供应商号已经存在,请重新更改!");
    }
}

// A code the unique index refuses at the post shows the rule's message,
// not the driver's text; the record stays for correction.
void TestMasterWindows::entryKeyTakenAtPost()
{
    QFETCH(QString, engine);
    QFETCH(bool, supplier);
    QFETCH(QString, message);
    ShellServicesFixture f(engine);
    // Both tables get the code K1, so the same key collides whichever entry the row selects.
    addStorage(f.db(), "K1", "总仓");
    f.db().exec(QStringLiteral("INSERT INTO t_Supplier (SCode, SName) VALUES ('K1', '甲')"));
    MasterEntry entry = masterEntry(supplier, true);
    verifyKeyTakenAtPost(f.db(), *entry.dialog, entry.key, entry.table, message);
}

// Opened with nothing bound (as the window registry opens it), the entry
// prepares a new record on its own query, and 保存退出 stores it.
void TestMasterWindows::entryShownUnboundEntersNew()
{
    QFETCH(QString, engine);
    QFETCH(bool, supplier);
    ShellServicesFixture f(engine);
    ScriptedMessages msgs;
    MasterEntry entry = masterEntry(supplier, false);
    // show() is called without editNew, so the dialog itself has to supply the data set and start
    // the record. The check that follows also guards the dereference after it.
    entry.dialog->show();
    QVERIFY(entry.dialog->dataSet());
    entry.dialog->dataSet()->FindField(entry.key)->setAsString(QStringLiteral("N1"));
    QVERIFY(entry.dialog->SaveExitClick());
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    // A count of one together with the key N1 shows that a single record was stored, under the
    // code that was typed.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + entry.table).toInt(), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT %1 FROM %2").arg(entry.key, entry.table)).toString(), QStringLiteral("N1"));
}

// The picker: its search on opening, a name fragment, a pick, and Esc
// that leaves the pick empty.
void TestMasterWindows::storagePicker()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    addStorage(f.db(), "W01", "总仓");
    addStorage(f.db(), "W02", "配件仓");
    {
        TFrmaSelectStorage picker;
        // The picker lives on the stack and is read after it closes. With the attribute left on,
        // Qt would delete it on closing, which is invalid for a stack object; the other stack
        // windows in these tests that close or may close switch it off for the same reason.
        picker.setAttribute(Qt::WA_DeleteOnClose, false);
        picker.show();
        QCOMPARE(picker.query()->RecordCount(), 2);
        QTest::keyClick(&picker, Qt::Key_Escape);
        QCOMPARE(picker.PickedStorageNo, QString());
    }
    TFrmaSelectStorage picker;
    picker.setAttribute(Qt::WA_DeleteOnClose, false);
    picker.show();
    // Of 总仓 and 配件仓 only the second contains the fragment, so the search on F12 narrows two rows
    // to one and the pick needs no positioning.
    picker.edtName()->setText(QStringLiteral("配件"));
    QTest::keyClick(&picker, Qt::Key_F12);
    QCOMPARE(picker.query()->RecordCount(), 1);
    picker.PickCurrent();
    QCOMPARE(picker.PickedStorageNo, QStringLiteral("W02"));
    QCOMPARE(picker.PickedStorageName, QStringLiteral("配件仓"));
    QVERIFY(!picker.isVisible());
}

// The list: rows on opening, a new warehouse through the editor, the code
// read-only in the edit tab, a delete after the question.
void TestMasterWindows::storageList()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // The right to modify is left out on purpose: the last step of the test relies on EditClick
    // being refused.
    f.granted << "仓库档案-增加" << "仓库档案-删除";
    addStorage(f.db(), "W01", "总仓");
    ScriptedMessages msgs;
    TFrmAStorage list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QVERIFY(list.edtStorageNo()->GetReadOnly());
    QCOMPARE(list.tabs()->tabText(0), QStringLiteral("仓库编辑"));

    // AddClick opens the editor and comes back after it has closed, so the typing and the save
    // have to happen in this handler.
    whenShown<TFrmAStorageEdit>([](TFrmAStorageEdit *editor) {
        editor->dataSet()->FindField(QStringLiteral("StorageNo"))->setAsString(QStringLiteral("W02"));
        editor->dataSet()->FindField(QStringLiteral("StorageName"))->setAsString(QStringLiteral("二号仓"));
        editor->SaveExitClick();
    });
    list.AddClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tStorage")).toInt(), 2);
    // The database and the list's own query are checked separately: the row must be stored and
    // must also show in the open list.
    QCOMPARE(list.QryMain()->RecordCount(), 2);

    // The answer is queued before the click because the question is asked inside DeleteClick.
    // Cancel leaves both warehouses, OK removes one, so the count goes 2, 2, 1.
    msgs.answer(MsgCancel);
    list.DeleteClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tStorage")).toInt(), 2);
    msgs.answer(MsgOk);
    list.DeleteClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tStorage")).toInt(), 1);
    // Comparing the whole list also proves that each click asked once and that adding the
    // warehouse showed no message.
    QCOMPARE(msgs.texts(), (QStringList{"是否要删除。", "是否要删除。"}));

    list.EditClick(); // no right: refused with the message
    QCOMPARE(msgs.texts().last(), QStringLiteral("对不起你没有 [修改] 的权限"));
}

// First checks what the list shows without and with the query right, then changes the supplier's
// code from A1 to N1 and follows it into the two tables that refer to it.
void TestMasterWindows::supplierListAndCodeChange()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Supplier (SCode, SName) VALUES ('A1', '甲厂')"));
    // These two heads refer to the supplier by its code. They give it the purchase records the
    // question speaks of, and both must carry the new code afterwards.
    f.db().exec(QStringLiteral("INSERT INTO t_InMst (BillNo, SCode) VALUES ('GJ1', 'A1')"));
    f.db().exec(QStringLiteral("INSERT INTO t_InTMst (BillNo, SCode) VALUES ('GT1', 'A1')"));
    ScriptedMessages msgs;
    {
        // Without 供应商档案-查询 the list opens empty, without a word.
        TFrmASupplierFile list;
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        list.show();
        QCOMPARE(list.QryMain()->RecordCount(), 0);
    }
    QVERIFY(msgs.texts().isEmpty());
    f.granted << "供应商档案-查询" << "供应商档案-更改编号";
    // A new window is needed after the grant, since the earlier one was opened without the right.
    TFrmASupplierFile list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(list.tabs()->tabText(0), QStringLiteral("供应商编辑"));

    msgs.answer(MsgOk);
    // Both replies are prepared before the click: OK for the question about existing records, then
    // the code for the input that follows. The blanks around N1 must not reach the tables.
    whenNewCodeAsked(QStringLiteral(" N1 "));
    list.ChangeCodeClick();
    QCOMPARE(msgs.texts(), QStringList{"此供应商已有购入记录，是否要继续修改。"});
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT SCode FROM t_Supplier")).toString(), QStringLiteral("N1"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT SCode FROM t_InMst")).toString(), QStringLiteral("N1"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT SCode FROM t_InTMst")).toString(), QStringLiteral("N1"));
    // The open list must show the new code too, not the row as it was first read.
    QCOMPARE(list.QryMain()->FindField(QStringLiteral("SCode"))->AsString(), QStringLiteral("N1"));
}

// 取消退出 of the entry cancels its record: a later 保存 of the list
// cannot post what was typed.
void TestMasterWindows::supplierEntryCancelDropsTheRecord()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "供应商档案-查询" << "供应商档案-增加";
    ScriptedMessages msgs;
    TFrmASupplierFile list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    // The handler types a code and leaves by the cancel path, so AddClick returns with nothing
    // stored.
    whenShown<TFrmASupplierFileEdit>([](TFrmASupplierFileEdit *editor) {
        editor->dataSet()->FindField(QStringLiteral("SCode"))->setAsString(QStringLiteral("X1"));
        editor->CancelExitClick();
    });
    list.AddClick();
    // The decisive check: if the list's query were still inserting here, SaveClick would post X1
    // and the counts below would be 1 instead of 0.
    QVERIFY(!isEditState(list.QryMain()->State()));
    list.SaveClick();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Supplier")).toInt(), 0);
    QCOMPARE(list.QryMain()->RecordCount(), 0);
}

void TestMasterWindows::partyPicker_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("supplier");
    QTest::addColumn<bool>("editing");  // the head is being edited
    QTest::addColumn<QString>("typed");  // the code filter
    QTest::addColumn<QString>("expected"); // records|code|name|contact of the last record
    for (const QString &e : engines()) {
        // The head starts with one record and is not being edited, so the pick appends a second.
        // Its contact is 旧, the default of a new record, and not 王 from the supplier's row.
        engineRow(e, QStringLiteral("supplier appended")) << true << false << "" << "2|S1|甲厂|旧";
        // The head is already in its edit state, so the pick fills that record and the count stays
        // at 1.
        engineRow(e, QStringLiteral("supplier into the edited head")) << true << true << "" << "1|S1|甲厂|旧";
        // No supplier code matches 无, so there is no row to pick: the head keeps its one record
        // with code and name empty.
        engineRow(e, QStringLiteral("empty result leaves the head")) << true << false << "无" << "1|||旧";
        // The lower-case c must find C1, so this row also covers a filter that ignores case.
        engineRow(e, QStringLiteral("sales customer")) << false << false << "c" << "2|C1|张三|旧";
    }
}

// A pick writes code and name only, into the edited record or a new one.
void TestMasterWindows::partyPicker()
{
    QFETCH(QString, engine);
    QFETCH(bool, supplier);
    QFETCH(bool, editing);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Supplier (SCode, SName, Linkmen) VALUES ('S1', '甲厂', '王')"));
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode, CName, Linkmen) VALUES ('C1', '张三', '李')"));
    // One head with the supplier's and the customer's fields serves both kinds of picker. Linkmen
    // exists in the source tables as well, with other values, so a contact copied by mistake would
    // show in the comparison.
    TQzMemTable head;
    for (const char *name : {"SCode", "SName", "CCode", "CName", "Linkmen"})
        head.FieldDefs().Add(QString::fromLatin1(name), TFieldType::ftString, 30);
    head.CreateTable();
    head.Open();
    head.Append();
    head.FindField(QStringLiteral("Linkmen"))->setAsString(QStringLiteral("旧"));
    head.Post();
    // Assigned after the first record is posted, so it acts only on a record the pick appends. It
    // gives that record the contact which the pick must leave alone.
    head.OnNewRecord = [](TDataSet *ds) { ds->FindField(QStringLiteral("Linkmen"))->setAsString(QStringLiteral("旧")); };
    if (editing)
        head.Edit();

    TFrmaSelectParty picker(supplier ? PartyPickerKind::supplier() : PartyPickerKind::outClient());
    picker.setAttribute(Qt::WA_DeleteOnClose, false);
    // The picker writes through this pointer. head is declared before the picker and therefore
    // outlives it.
    picker.TargetDataSet = &head;
    picker.show();
    picker.edtCode()->setText(typed);
    picker.Search();
    picker.PickCurrent();
    // The picker closes in every row, including the one where the search found nothing.
    QVERIFY(!picker.isVisible());
    // Moves to the appended record if there is one; with a single record it stays on that one, so
    // the same comparison fits all rows.
    head.Last();
    const QString code = supplier ? QStringLiteral("SCode") : QStringLiteral("CCode");
    const QString name = supplier ? QStringLiteral("SName") : QStringLiteral("CName");
    QCOMPARE(QStringList({QString::number(head.RecordCount()), head.FindField(code)->AsString(),
                          head.FindField(name)->AsString(), head.FindField(QStringLiteral("Linkmen"))->AsString()})
                 .join(QLatin1Char('|')),
             expected);
    // A pick must also post what it wrote, whether it edited the current record or appended one.
    QVERIFY(!isEditState(head.State()));
    // The customer entry is the customer module's: 新增 waits for it.
    QCOMPARE(picker.BtnAdd()->isEnabled(), supplier);
}

void TestMasterWindows::desktopOpensSuppliers()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    f.granted << "主-供应商档案";
    auto main = makeMain();
    ScriptedMessages msgs;
    TFrmADesktop *desk = main->ShowDesktop();
    desk->ButtonClick(QStringLiteral("供应商档案"));
    bool found = false;
    // The supplier window is looked for by its type among all child forms, so the test does not
    // depend on how many others the main window has open.
    for (QWidget *w : main->childForms())
        found = found || qobject_cast<TFrmASupplierFile *>(w);
    QVERIFY(found);
}

// The category dialog: adding needs a parent, adds under it (the entry's
// texts), picks the root as nothing, picks a grid row as itself, deletes a
// subtree after the question.
void TestMasterWindows::categoryDialog()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    ScriptedMessages msgs;
    TFrmSortSetpj dialog;
    dialog.show();
    QCOMPARE(dialog.tree()->topLevelItemCount(), 1);
    // Without a current item there is no parent. AddClick must stop at the message; no handler is
    // waiting here, so an entry dialog that opened anyway would block the test.
    dialog.tree()->setCurrentItem(nullptr);
    dialog.AddClick();
    QCOMPARE(msgs.texts(), QStringList{"请选择左边父类别名称!"});

    // Adds one category through the dialogs. The parent has to be current before AddClick, and the
    // handler has to be registered by then to fill in the entry and confirm it.
    const auto addUnder = [&](QTreeWidgetItem *parent, const QString &code, const QString &name) {
        dialog.tree()->setCurrentItem(parent);
        whenShown<TFrmSortSetEditpj>([code, name](TFrmSortSetEditpj *entry) {
            entry->edtCode()->setText(code);
            entry->edtName()->setText(name);
            entry->OkClick();
        });
        dialog.AddClick();
    };
    addUnder(dialog.tree()->rootItem(), QStringLiteral("A"), QStringLiteral("油品"));
    // A key is the parent's key plus two digits: the root is 00, its first child 0001 and the
    // first child of that 000101. The test finds the new items by these keys.
    QTreeWidgetItem *first = dialog.tree()->itemOfKey(QStringLiteral("0001"));
    QVERIFY(first);
    QCOMPARE(first->text(0), QStringLiteral("A 油品"));
    // first is used as the parent here and again further down, so the tree has to keep its
    // existing items when it adds one.
    addUnder(first, QStringLiteral("A1"), QStringLiteral("机油"));
    QVERIFY(dialog.tree()->itemOfKey(QStringLiteral("000101")));
    QCOMPARE(dialog.children()->RecordCount(), 1); // the grid lists the parent's children

    // Picking the root means no category: the code comes back empty, while the key is still 00.
    dialog.tree()->setCurrentItem(dialog.tree()->rootItem());
    dialog.PickFromTree();
    QCOMPARE(dialog.PickedSortCode, QString());
    QCOMPARE(dialog.PickedSortKey, QStringLiteral("00"));

    // With A selected, the grid holds its only child A1. The expected values are those of the
    // child, which tells a pick from the grid apart from one in the tree.
    dialog.tree()->setCurrentItem(first);
    dialog.PickFromGrid();
    QCOMPARE((QStringList{dialog.PickedSortCode, dialog.PickedSortName, dialog.PickedSortKey}),
             (QStringList{"A1", "机油", "000101"}));

    msgs.answer(MsgOk);
    dialog.tree()->setCurrentItem(first);
    dialog.DeleteClick();
    QCOMPARE(msgs.texts().last(), QStringLiteral("请不要随意删除,否则会影响正常运行,是否确定删除此类及其所有子类？"));
    // Only A was selected, but zero rows means that its child A1 went with it. The tree is then
    // checked for the child's key as well.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tMaterialSort")).toInt(), 0);
    QVERIFY(!dialog.tree()->itemOfKey(QStringLiteral("000101")));
}

void TestMasterWindows::categoryHelp_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("opened");
    // The rows show the order of choice: no file opens nothing, the program's help is used when it
    // is alone, and the categories' own file wins when both exist. opened lists what a single
    // request for help hands over.
    QTest::newRow("no help file") << QStringList{} << QStringList{};
    QTest::newRow("the program's help") << QStringList{"Qelmrhelp.chm"} << QStringList{"Qelmrhelp.chm"};
    QTest::newRow("the categories' help file") << QStringList{"Qelmrhelp.chm", "Peltosoft.chm"}
                                               << QStringList{"Peltosoft.chm"};
}

// F1 and 帮助 open the categories' help file as 系统帮助 opens help: with
// the desktop's action for the file.
void TestMasterWindows::categoryHelp()
{
    QFETCH(QStringList, present);
    QFETCH(QStringList, opened);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    for (const QString &name : present)
        m_appDir->write(name, QByteArrayLiteral("ITSF"));
    // Must exist before the key press, otherwise the files would go to the real desktop.
    OpenedFiles desktop;
    TFrmSortSetpj dialog;
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_F1);
    dialog.BtnHelp()->click();
    // The files are removed before the comparison: a failing QCOMPARE returns at once, and files
    // left behind would change what the next row finds.
    for (const QString &name : present)
        QFile::remove(m_appDir->file(name));
    // The list is doubled because help was asked for twice, by F1 and by the button. For the row
    // without files, empty plus empty is still empty.
    QCOMPARE(desktop.files, opened + opened);
}

// The entry without a caller's data set writes tMaterial with the input
// codes of the name; a taken code is refused.
void TestMasterWindows::materialEntry()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES ('M1', '机油')"));
    ScriptedMessages msgs;
    TFrmAMaterialEdit editor;
    editor.editRecord(nullptr, 1);
    // M1 exists, and m1 must be refused as the same code: the check ignores case.
    editor.dataSet()->FindField(QStringLiteral("ItemCode"))->setAsString(QStringLiteral("m1"));
    QVERIFY(!editor.SaveExitClick());
    QCOMPARE(msgs.texts(), QStringList{"此材料编号已经存在请重新录入!"});
    // The same record is corrected step by step, since a refused save leaves the editor usable. An
    // empty code gets a message of its own.
    editor.dataSet()->FindField(QStringLiteral("ItemCode"))->setAsString(QStringLiteral(""));
    QVERIFY(!editor.SaveExitClick());
    QCOMPARE(msgs.texts().last(), QStringLiteral("此材料编号不能为空!"));
    // The blanks must be trimmed before storing: the queries below look for exactly 'X9'.
    editor.dataSet()->FindField(QStringLiteral("ItemCode"))->setAsString(QStringLiteral(" X9 "));
    editor.dataSet()->FindField(QStringLiteral("ItemName"))->setAsString(QStringLiteral("张王"));
    editor.dataSet()->FindField(QStringLiteral("Price"))->setAsString(QStringLiteral("10.30"));
    QVERIFY(editor.SaveExitClick());
    // The editor was given only the name. ZW is derived from 张王 with the dictionary copied in
    // initTestCase.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT PY FROM tMaterial WHERE ItemCode = 'X9'")).toString(), QStringLiteral("ZW"));
    // Compared as Money, so that 10.3 and 10.30 are equal however the driver returns the column.
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Price FROM tMaterial WHERE ItemCode = 'X9'"))),
             m("10.30"));
    // Saving a material must not create a stock row.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Stock")).toInt(), 0);
}

// The list: a new material in the selected category, the delete question
// for a material in use, and the code change over the stock rows.
void TestMasterWindows::materialList()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "材料档案-查询" << "材料档案-新增材料" << "材料档案-删除" << "材料档案-更改材料编号";
    f.db().exec(QStringLiteral("INSERT INTO tMaterialSort (sKey, SortCode, SortName, ParentKey) VALUES ('0001', 'A', '油品', '00')"));
    // The materials differ in SortKey, so selecting category 0001 has something to filter out: two
    // rows at first, then only M1.
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, SortKey) VALUES ('M1', '机油', '0001'), ('M2', '滤芯', '0002')"));
    // Together with the next two inserts this puts M1 into use in a purchase, a return and the
    // stock. The delete and the code change both ask because of such use, and the change has to
    // reach all three tables.
    f.db().exec(QStringLiteral("INSERT INTO t_Indlt (BillNo, ItemIndex, ItemCode) VALUES ('GJ1', 1, 'M1')"));
    f.db().exec(QStringLiteral("INSERT INTO t_InTdlt (BillNo, ItemIndex, ItemCode) VALUES ('GT1', 1, 'M1')"));
    f.db().exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo) VALUES ('M1', 'W1', 'S1')"));
    ScriptedMessages msgs;
    TFrmAMaterial list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 2);

    QTreeWidgetItem *oils = list.tree()->itemOfKey(QStringLiteral("0001"));
    QVERIFY(oils);
    list.tree()->setCurrentItem(oils);
    // Making an item current from code is not a click, so the handler is called directly to filter
    // the list.
    list.TreeClick(oils);
    QCOMPARE(list.QryMain()->RecordCount(), 1);

    whenShown<TFrmAMaterialEdit>([](TFrmAMaterialEdit *editor) {
        editor->dataSet()->FindField(QStringLiteral("ItemCode"))->setAsString(QStringLiteral("M3"));
        editor->dataSet()->FindField(QStringLiteral("ItemName"))->setAsString(QStringLiteral("机油滤"));
        editor->SaveExitClick();
    });
    list.AddClick();
    // The handler typed only code and name. Key and name of the category must come from the tree
    // selection made above.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT SortKey FROM tMaterial WHERE ItemCode = 'M3'")).toString(),
             QStringLiteral("0001"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT SortName FROM tMaterial WHERE ItemCode = 'M3'")).toString(),
             QStringLiteral("油品"));

    // Delete and code change act on the current record, and adding M3 may have moved it, so M1 is
    // located again first.
    QVERIFY(list.QryMain()->Locate(QStringLiteral("ItemCode"), QStringLiteral("M1"), {}));
    msgs.answer(MsgCancel);
    list.DeleteClick();
    QCOMPARE(msgs.texts().last(), QStringLiteral("配件正在使用，是否删除？"));
    // Still three after Cancel: M1, M2 and the new M3.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tMaterial")).toInt(), 3);

    msgs.answer(MsgOk);
    // The question about use is answered with OK, and only then does the input for the new code
    // appear, so both have to be prepared.
    whenNewCodeAsked(QStringLiteral("N1"));
    list.ChangeCodeClick();
    QCOMPARE(msgs.texts().last(), QStringLiteral("此编号已经使用，是否要继续修改。"));
    // M1 had exactly one row in each of these tables, so one row of N1 in each shows that none was
    // missed.
    for (const char *table : {"tMaterial", "t_Stock", "t_Indlt", "t_InTdlt"})
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ItemCode = 'N1'").arg(QLatin1String(table))).toInt(), 1);
}

void TestMasterWindows::batchPriceDialog()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = QStringLiteral("S1");
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES ('M1', '机油')"));
    // The same material with the same cost and price in two shops. Only the shop number can
    // explain a different result, and the current shop is S1.
    f.db().exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, CostPrice, Price) VALUES "
                               "('M1', 'W1', 'S1', 5.1, 1), ('M1', 'W1', 'S2', 5.1, 1)"));
    ScriptedMessages msgs;
    TFrmChangeBatchpj dialog;
    // This condition is true for every row, so it is not what keeps the other shop's price from
    // changing.
    dialog.Condition = QueryCondition{QStringLiteral("1"), {}};
    dialog.show();
    dialog.basisBox()->setCurrentIndex(1); // 成本价
    // The text begins with a valid number, but the x makes it invalid as a whole. The dialog must
    // stay open so that the factor can be corrected.
    dialog.edtFactor()->setText(QStringLiteral("1.3x"));
    dialog.OkClick();
    QCOMPARE(msgs.texts(), QStringList{"请输入调价系数！"});
    QVERIFY(dialog.isVisible());
    dialog.edtFactor()->setText(QStringLiteral("1.3"));
    dialog.OkClick();
    QVERIFY(!dialog.isVisible());
    // The new price is the cost times the factor, 5.1 * 1.3 = 6.63. Based on the old price of 1 it
    // would have been 1.3.
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Price FROM t_Stock WHERE ShopNo = 'S1'"))), m("6.63"));
    // The row of S2 keeps its price of 1.
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Price FROM t_Stock WHERE ShopNo = 'S2'"))), m("1"));
}

namespace {

// Materials and stock for the picker tests. M1 has 5.1 in W1 and 5.2 in W2 of the current shop S1,
// and 100 in another shop that must not be counted. M2 has no stock row at all and must still be
// listed.
void stockFixture(ShellServicesFixture &f)
{
    appSession().currentShopNo = QStringLiteral("S1");
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, PY, Price, CostPrice) VALUES "
                               "('M1', '机油', 'JY', 10.3, 5.1), ('M2', '滤芯', 'LX', 3, 1)"));
    f.db().exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, Qty) VALUES "
                               "('M1', 'W1', 'S1', 5.1), ('M1', 'W2', 'S1', 5.2), ('M1', 'W1', 'S2', 100)"));
}

} // namespace

// SelectStockItemCode: Esc gives "", a pick the row's code.
void TestMasterWindows::stockPickerCode()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    stockFixture(f);
    ScriptedMessages msgs;
    bool addHidden = false;
    whenShown<TFrmaSelectStock>([&](TFrmaSelectStock *p) {
        // This call only returns a code and has no document lines to append to, so the button for
        // adding to a bill must be hidden. The result is kept in a flag and checked after the call
        // has returned.
        addHidden = !p->BtnAddToBill()->isVisible();
        QTest::keyClick(p, Qt::Key_Escape);
    });
    QCOMPARE(SelectStockItemCode(), QString());
    QVERIFY(addHidden);
    // Each call opens a picker of its own, so a new handler is needed for the second one.
    whenShown<TFrmaSelectStock>([](TFrmaSelectStock *p) {
        // The last row is M2, which shows that a material without stock can be picked.
        p->query()->Last();
        p->PickCurrent(true);
    });
    QCOMPARE(SelectStockItemCode(), QStringLiteral("M2"));
}

// SelectStockItems: the caller's text searched once on opening, the
// warehouse's quantity, two picks appending two lines (Qty kept).
void TestMasterWindows::stockPickerIntoLines()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    stockFixture(f);
    ScriptedMessages msgs;
    TQzMemTable lines;
    for (const char *name : {"ItemCode", "ItemName", "Price"})
        lines.FieldDefs().Add(QString::fromLatin1(name), TFieldType::ftString, 30);
    lines.FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    lines.CreateTable();
    lines.Open();
    // The quantity a new line starts with. The pick must leave it at 1 and not copy the stock
    // quantity of 5.2.
    lines.OnNewRecord = [](TDataSet *ds) { ds->FindField(QStringLiteral("Qty"))->setValue(1); };
    QStringList seen;
    whenShown<TFrmaSelectStock>([&](TFrmaSelectStock *p) {
        // One record, because jy matches only the input code JY of M1. The quantity 5.20 is that
        // of W2 in S1 alone, without the 5.1 in W1 or the 100 in shop S2.
        seen << QString::number(p->query()->RecordCount())
             << Money::fromVariant(p->query()->FindField(QStringLiteral("Qty"))->Value()).toFixed(2);
        p->PickCurrent(false);    // a double click
        QTest::keyClick(p, Qt::Key_F11); // 加入单据
        // Neither pick may close the picker; it stays open for more until Esc.
        QVERIFY(p->isVisible());
        QTest::keyClick(p, Qt::Key_Escape);
    });
    SelectStockItems(&lines, QStringLiteral("jy"), QStringLiteral("W2"));
    QCOMPARE(seen, (QStringList{"1", "5.20"}));
    // Picking the same material twice gives two lines; they are not merged into one.
    QCOMPARE(lines.RecordCount(), 2);
    lines.First();
    QCOMPARE(lines.FindField(QStringLiteral("ItemCode"))->AsString(), QStringLiteral("M1"));
    QCOMPARE(lines.FindField(QStringLiteral("Qty"))->AsString(), QStringLiteral("1"));
}

// Without 库存管理-成本价 the purchase price is hidden even when the layout
// file that loads shows it.
void TestMasterWindows::stockPickerHidesCostWithoutRight()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    stockFixture(f);
    ScriptedMessages msgs;
    // Finds the column by its field name, because a layout may move it. A column that is missing
    // counts as hidden.
    const auto costVisible = [](TFrmaSelectStock &p) {
        for (int i = 0; i < p.dbgStock()->Columns()->Count(); ++i)
            if (p.dbgStock()->Columns()->GetColumn(i)->FieldName() == QLatin1String("CostPrice"))
                return p.dbgStock()->Columns()->GetColumn(i)->Visible();
        return false;
    };
    f.granted << "库存管理-成本价";
    {
        TFrmaSelectStock picker;
        picker.setAttribute(Qt::WA_DeleteOnClose, false);
        picker.show();
        QVERIFY(costVisible(picker));
        picker.CloseClick(); // writes the "c.dbg" layout with the column shown
    }
    // Without this file the second half would prove nothing: the new picker would have no stored
    // layout that shows the column.
    QVERIFY(QFile::exists(m_appDir->file(QStringLiteral("选择材料dbgStockc.dbg"))));
    // The right is removed from its table, so the next picker opens without it while the layout
    // file is still in place.
    f.db().exec(QStringLiteral("DELETE FROM t_UserDB WHERE Rights = '库存管理-成本价'"));
    TFrmaSelectStock picker;
    picker.setAttribute(Qt::WA_DeleteOnClose, false);
    picker.show();
    QVERIFY(!costVisible(picker));
}

// 新增 adds a material through the entry (to tMaterial, with input codes),
// and the picker finds it by its input code.
void TestMasterWindows::stockPickerAddsAMaterial()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    stockFixture(f);
    // The picker's add right is a different one from 材料档案-新增材料, which the material list uses.
    f.granted << "材料档案-新增配件";
    ScriptedMessages msgs;
    TFrmaSelectStock picker;
    picker.setAttribute(Qt::WA_DeleteOnClose, false);
    picker.show();
    whenShown<TFrmAMaterialEdit>([](TFrmAMaterialEdit *editor) {
        editor->dataSet()->FindField(QStringLiteral("ItemCode"))->setAsString(QStringLiteral("X9"));
        editor->dataSet()->FindField(QStringLiteral("ItemName"))->setAsString(QStringLiteral("张王"));
        editor->SaveExitClick();
    });
    picker.AddClick();
    // M1, M2 and the new X9: the picker has to read its rows again after the entry closes.
    QCOMPARE(picker.query()->RecordCount(), 3);
    // The search must find ZW although it is typed in lower case. The code itself was derived from
    // 张王 when the entry was saved.
    picker.edtText()->setText(QStringLiteral("zw"));
    picker.Search();
    QCOMPARE(picker.query()->RecordCount(), 1);
    QCOMPARE(picker.query()->FindField(QStringLiteral("ItemCode"))->AsString(), QStringLiteral("X9"));
    QVERIFY(msgs.texts().isEmpty());
}

// A double click on the storage-place edit lists the storage places the
// materials use (each once, none empty; not the car models), and the
// chosen one fills the edit.
void TestMasterWindows::stockPickerStoragePlaces()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    stockFixture(f);
    // M3 and M5 share B-02, which may be listed only once. M6 has no place and must be left out,
    // as must the fixture's own materials. The models are filled in so that reading the wrong
    // column would be noticed.
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model, Location) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("M3"), QStringLiteral("刹车片"), QStringLiteral("雅阁"), QStringLiteral("B-02")});
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model, Location) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("M4"), QStringLiteral("雨刮"), QStringLiteral("凯美瑞"), QStringLiteral("A-01")});
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model, Location) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("M5"), QStringLiteral("灯泡"), QStringLiteral("雅阁"), QStringLiteral("B-02")});
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model, Location) VALUES (?, ?, ?, ?)"),
                {QStringLiteral("M6"), QStringLiteral("火花塞"), QStringLiteral("雅阁"), QString()});
    ScriptedMessages msgs;
    TFrmaSelectStock picker;
    picker.setAttribute(Qt::WA_DeleteOnClose, false);
    picker.show();
    QStringList listed;
    whenShown<TFrmAselect>([&](TFrmAselect *list) {
        for (int r = 0; r < list->rowCount(); ++r)
            listed << list->grid()->model()->index(r, 0).data().toString();
        // Rows count from zero, so row 1 is B-02.
        list->selectRow(1);
        QTest::keyClick(list->grid(), Qt::Key_Return);
    });
    QTest::mouseDClick(picker.edtLocation(), Qt::LeftButton);
    // A-01 comes first although B-02 was stored before it: the list is sorted.
    QCOMPARE(listed, (QStringList{"A-01", "B-02"}));
    QCOMPARE(picker.edtLocation()->text(), QStringLiteral("B-02"));
    QVERIFY(msgs.texts().isEmpty());
}

void TestMasterWindows::importButton_data()
{
    // Each pair is a window's caption and the name of the right its import needs. The captions
    // must match those in importButton, where they lead to the window under test.
    addImportButtonRows({{QStringLiteral("材料档案"), QStringLiteral("新增材料")},
                         {QStringLiteral("供应商档案"), QStringLiteral("增加")}});
}

void TestMasterWindows::importButton()
{
    verifyImportButton({{QStringLiteral("材料档案"), importListOf<TFrmAMaterial>(&TFrmAMaterial::BtnImport)},
                        {QStringLiteral("供应商档案"), importListOf<TFrmASupplierFile>(&TFrmASupplierFile::BtnImport)}});
}

// The tests create widgets, which need the QApplication this macro sets up.
QTEST_MAIN(TestMasterWindows)
#include "tst_masterwindows.moc"
