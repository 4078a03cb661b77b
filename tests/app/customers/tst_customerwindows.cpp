/*
 * Opens the customer, vehicle, phone book, inspection and picker windows on seeded data, drives
 * them by clicks, keys and direct calls, and checks both what they show and what the tables hold
 * afterwards. A test first builds its ShellServicesFixture, grants rights written as
 * window-action, inserts rows and then creates the window. Steps for a dialog that opens during a
 * call are handed to whenShown or whenNewCodeAsked before that call. ScriptedMessages collects the
 * message texts and supplies the answers. The application directory is shared by all tests, so
 * init clears INC.ini between them.
 */
#include "app/customers/widgets/CustomerRegistration.h"
#include "app/customers/widgets/CustomerWindows.h"
#include "app/customers/widgets/InspectionWindows.h"
#include "app/customers/widgets/VehicleList.h"
#include "app/customers/widgets/VehicleWindows.h"
#include "app/shell/AppSession.h"
#include "db/Schema.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "tests/app/customers/CustomersTestSupport.h"
#include "tests/app/customers/CustomerWindowsTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs initTestCase once and init before every test row. The inline _data slots only add
// one row per engine; the tests that need further columns have their own.
class TestCustomerWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensFromMenu_data();
    void opensFromMenu();
    void clientEditorThroughRegistry();
    void clientEditorThroughRegistry_data() { addEngineRows(); }
    void clientListCodeChange();
    void clientListCodeChange_data() { addEngineRows(); }
    void phoneBook();
    void phoneBook_data() { addEngineRows(); }
    void clientPicker();
    void clientPicker_data() { addEngineRows(); }
    void vehicleEditorDefaults();
    void vehicleEditorDefaults_data() { addEngineRows(); }
    void vehiclePickerModes();
    void vehiclePickerModes_data() { addEngineRows(); }
    void modelPickerThroughRegistry();
    void modelPickerThroughRegistry_data() { addEngineRows(); }
    void pickerKeys_data();
    void pickerKeys();
    void vehicleListHistory();
    void vehicleListHistory_data() { addEngineRows(); }
    void vehicleHistoryReportFound();
    void vehicleHistoryReportFound_data() { addEngineRows(); }
    void inspectionList();
    void inspectionList_data() { addEngineRows(); }
    void auxiliaryRightIsListed();
    void keyTakenAtPost_data();
    void vehicleListPlateChange_data() { addEngineRows(); }
    void vehicleListPlateChange();
    void keyTakenAtPost();
    void importButton_data();
    void importButton();

private:
    // Created in initTestCase and kept as a member, because the files in it must last as long as
    // the tests run.
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

// A bill head as the callers hold it.
std::unique_ptr<TQzMemTable> headTable()
{
    auto t = std::make_unique<TQzMemTable>();
    for (const char *f : {"VIN", "CCode", "CName", "Model", "Remark", "BillNo"})
        t->FieldDefs().Add(QString::fromLatin1(f), TFieldType::ftString, 60);
    t->FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    t->CreateTable();
    t->Open();
    return t;
}

} // namespace

void TestCustomerWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>(); // layout files, INC.ini and the input-code dictionary
    // The dictionary comes from the build directory named by QZ_BUILD_APP_DIR. Input codes such as
    // the WW expected for 王五 depend on it. If it cannot be opened, the failed check here makes Qt
    // Test skip all tests.
    QFile dict(QDir(qEnvironmentVariable("QZ_BUILD_APP_DIR")).filePath(QStringLiteral("Ime.DCT")));
    QVERIFY(dict.open(QIODevice::ReadOnly));
    m_appDir->write(QStringLiteral("Ime.DCT"), dict.readAll());
    // With a path that does not exist, no query library is loaded by default.
    // vehicleHistoryReportFound sets another path and restores this one.
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
}

void TestCustomerWindows::init()
{
    // Registering before each row puts the window classes back whatever an earlier test did to the
    // registry.
    RegisterCustomerWindows();
    // Without this, the plate prefix written by vehicleEditorDefaults or the pane height saved by
    // vehicleListHistory would carry over into later tests.
    QFile::remove(AppFilePath(QStringLiteral("INC.ini")));
}

void TestCustomerWindows::opensFromMenu_data()
{
    QTest::addColumn<QString>("caption");
    QTest::newRow("客户档案") << "客户档案";
    QTest::newRow("电话本") << "电话本";
    QTest::newRow("车辆档案") << "车辆档案";
    QTest::newRow("车辆年季审") << "车辆年季审";
}

// Each list opens from its menu caption; without 查询 it lists nothing and
// says nothing.
void TestCustomerWindows::opensFromMenu()
{
    QFETCH(QString, caption);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    // Only the menu right is granted, for example 主-客户档案. That is enough to enable the menu action
    // and open the window, but not to read rows.
    f.granted << QStringLiteral("主-") + caption;
    // The stored customer and vehicle give the zero count below its meaning: those lists are empty
    // for want of the right, not because the tables are.
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode) VALUES ('C1')"));
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN) VALUES ('粤A1')"));
    auto main = makeMain();
    ScriptedMessages msgs;
    QAction *action = main->actionOf(caption);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    action->trigger();
    QCOMPARE(main->childForms().size(), 1);
    QWidget *w = main->childForms().first();
    QCOMPARE(w->windowTitle(), caption);
    const auto queries = w->findChildren<TQZADOQuery *>();
    QVERIFY(!queries.isEmpty());
    QCOMPARE(queries.first()->RecordCount(), 0);
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
}

// The sales-customer picker's 新增 opens the editor by class with nothing
// bound: it prepares its own record, refuses an empty and a taken code, and
// stores a new one with the input codes of its name.
void TestCustomerWindows::clientEditorThroughRegistry()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode) VALUES ('C1')"));
    ScriptedMessages msgs;
    QStringList seen;
    // The steps are handed over before the dialog exists, since ShowRegisteredDialog further down
    // is what opens it. The outcome of the last save is carried out of the lambda in seen.
    whenShown<TFrmAClientFileEdit>([&seen](TFrmAClientFileEdit *editor) {
        QVERIFY(editor->dataSet());
        QVERIFY(isEditState(editor->dataSet()->State()));
        editor->SaveExitClick(); // empty
        // c1 collides with the stored C1, so the duplicate check has to ignore case. After a
        // refusal the same record stays open and can be corrected.
        editor->dataSet()->FindField(QStringLiteral("CCode"))->setAsString(QStringLiteral("c1"));
        editor->SaveExitClick(); // taken
        // The customer is later looked up as O'2, so the surrounding blanks must be trimmed before
        // storing, and the quote must be stored as it is.
        editor->dataSet()->FindField(QStringLiteral("CCode"))->setAsString(QStringLiteral(" O'2 "));
        editor->dataSet()->FindField(QStringLiteral("CName"))->setAsString(QStringLiteral("王五"));
        seen << (editor->SaveExitClick() ? QStringLiteral("saved") : QStringLiteral("refused"));
    });
    QVERIFY(ShowRegisteredDialog(QStringLiteral("TFrmAClientFileEdit"), nullptr));
    QCOMPARE(seen, QStringList{"saved"});
    // Three saves give exactly two messages, in this order: one for the empty code, one for the
    // taken code and none for the save that succeeds.
    QCOMPARE(msgs.texts(), (QStringList{"客户号不能为空！", "此客户号已经存在,请重新更改!"}));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT CName FROM t_Client WHERE CCode = ?"), {QStringLiteral("O'2")}).toString(),
             QStringLiteral("王五"));
    // The pickers find the customer by the pinyin of its name.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT PY FROM t_Client WHERE CCode = ?"), {QStringLiteral("O'2")}).toString(),
             QStringLiteral("WW"));
}

// 更改 on the list: the question when vehicles carry the code, the new code
// in the customer, its vehicle and its card.
void TestCustomerWindows::clientListCodeChange()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "客户档案-查询" << "客户档案-更改编号";
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode, CName) VALUES ('C1', '张三')"));
    // The vehicle is what triggers the question before the change. Together with the card it also
    // shows that the new code reaches the dependent tables.
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode) VALUES ('粤A1', 'C1')"));
    f.db().exec(QStringLiteral("INSERT INTO t_Card (CardNo, CCode) VALUES ('K1', 'C1')"));
    ScriptedMessages msgs;
    TFrmAClientFile list;
    // The list lives on the stack. With delete-on-close set, closing it would delete an object
    // that was not allocated with new.
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(list.tabs()->tabText(0), QStringLiteral("客户编辑"));
    // Both the answer and the new code are queued before the click, because the click runs through
    // the question and the input dialog before it returns.
    msgs.answer(MsgOk);
    whenNewCodeAsked(QStringLiteral("N1"));
    list.SpeedButton1Click();
    QCOMPARE(msgs.texts(), QStringList{"此客户已经车辆记录，是否要继续修改。"});
    // The three tables are compared as one string, so a failure shows at a glance which of them
    // kept the old code.
    QCOMPARE(sortedColumn(f.db(), QStringLiteral("SELECT CCode FROM t_Client")) + QLatin1Char('|') +
                 sortedColumn(f.db(), QStringLiteral("SELECT CCode FROM tVehicle")) + QLatin1Char('|') +
                 sortedColumn(f.db(), QStringLiteral("SELECT CCode FROM t_Card")),
             QStringLiteral("N1|N1|N1"));
    // The open list must show the new code too, without the window being opened again.
    QCOMPARE(list.QryMain()->FindField(QStringLiteral("CCode"))->AsString(), QStringLiteral("N1"));
}

// 电话本: the customers' names and telephone numbers by name, read only;
// 查询 narrows them through the customer page of the find dialog and 打印
// hands them to the report dialog as the list's master data set.
void TestCustomerWindows::phoneBook()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "主-电话本" << "电话本-查询";
    // C1 is named B车行 and C2 A美容, so order by name is the reverse of order by code and of
    // insertion. The first row must be A美容.
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode, CName, Linkmen, Tel, HTel) VALUES ('C1', 'B车行', '王五', "
                               "'020-1', '139')"));
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode, CName, Linkmen, Tel, HTel) VALUES ('C2', 'A美容', '李四', "
                               "'020-2', '138')"));
    auto main = makeMain();
    main->show();
    ScriptedMessages msgs;
    QAction *action = main->actionOf(QStringLiteral("电话本"));
    QVERIFY(action && action->isEnabled());
    action->trigger();
    auto *book = qobject_cast<TFrmAClient *>(main->childForms().value(0));
    // value(0) gives null when no window was opened, and the cast gives null for another class;
    // either way the check stops the test before the pointer is used.
    QVERIFY(book);
    QCOMPARE(book->objectName(), QStringLiteral("FrmAClient"));
    TQZDBGrid *grid = book->DBGrid1();
    QStringList titles;
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        titles << grid->Columns()->GetColumn(i)->Title()->Caption();
    QCOMPARE(titles, (QStringList{"客户名称", "联系人", "电话", "手机"}));
    QVERIFY(grid->ReadOnly());
    TQZADOQuery *rows = book->QryMain();
    QCOMPARE(rows->RecordCount(), 2);
    rows->First();
    QCOMPARE(rows->FieldByName(QStringLiteral("CName"))->AsString() + QLatin1Char('|') +
                 rows->FieldByName(QStringLiteral("Tel"))->AsString(),
             QStringLiteral("A美容|020-2"));
    // Only 查询 and 打印 besides 退出: nothing is entered, changed or deleted.
    QStringList buttons;
    // isVisibleTo reports whether a button would show within the window, so buttons that exist but
    // are hidden are left out of the list.
    for (QToolButton *b : book->findChildren<QToolButton *>())
        if (b->isVisibleTo(book))
            buttons << b->text();
    for (const char *none : {"增加", "修改", "删除", "保存", "导入数据"})
        QVERIFY2(!buttons.contains(QString::fromUtf8(none)), none);
    QVERIFY(buttons.contains(QStringLiteral("查询")) && buttons.contains(QStringLiteral("打印")));
    // A double click on a row opens nothing.
    QTest::mouseDClick(grid, Qt::LeftButton, {}, QPoint(40, grid->DefaultRowHeight() + 5));
    QVERIFY2(msgs.texts().isEmpty(), qPrintable(msgs.texts().join(QLatin1Char('|'))));
    QCOMPARE(rows->State(), TDataSetState::dsBrowse);

    // Armed before QueryClick, which opens the find dialog. The filter B车行 leaves one of the two
    // customers, the one with mobile number 139.
    whenShown<TFrmFind>([](TFrmFind *d) {
        d->valueEdit(QStringLiteral("客户名称"))->setText(QStringLiteral("B车行"));
        d->BtnOkClick();
    });
    book->QueryClick();
    QCOMPARE(rows->RecordCount(), 1);
    QCOMPARE(rows->FieldByName(QStringLiteral("HTel"))->AsString(), QStringLiteral("139"));

    QString printedClass;
    TDataSet *printed = nullptr;
    // Replaces the report dialog by a function that only notes what it was given: the report class
    // and the first data set of the list.
    SetReportDialog([&](const QString &cls, QWidget *, const QString &, const QList<TDataSet *> &sets) {
        printedClass = cls;
        printed = sets.value(0);
    });
    // The function above holds references to local variables. It has to be removed on every way
    // out, including a failed check, or a later print would write to variables that are gone.
    auto reset = qScopeGuard([] { SetReportDialog({}); });
    book->PrintClick();
    QCOMPARE(printedClass, QStringLiteral("电话本"));
    // The pointers are compared, not the contents: printing receives the list's own query, already
    // narrowed by the find dialog.
    QCOMPARE(printed, static_cast<TDataSet *>(rows));
}

// SelectClient's window: a filter, a pick into a browsing head (appended,
// unposted), the eight fields only.
void TestCustomerWindows::clientPicker()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // This customer has a remark and the head has a Remark field, so the empty remark at the end
    // shows that the pick leaves it out.
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode, CName, Remark) VALUES ('C1', '张三', '备注')"));
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode, CName) VALUES ('B2', '李四')"));
    auto head = headTable();
    whenShown<TFrmaSelectClient>([](TFrmaSelectClient *picker) {
        QCOMPARE(picker->QryTemp()->RecordCount(), 2);
        picker->EdtName()->setText(QStringLiteral("张"));
        // F12 is sent to the picker itself and makes it read again with the name typed in the box.
        // The count is compared at once, without waiting.
        QTest::keyClick(picker, Qt::Key_F12);
        QCOMPARE(picker->QryTemp()->RecordCount(), 1);
        // Pick takes the current record, which after the filter can only be 张三. Closing is a
        // separate step, and the head keeps its pending insert afterwards.
        picker->Pick();
        picker->BtnCloseClick();
    });
    SelectClient(head.get());
    QCOMPARE(head->State(), TDataSetState::dsInsert);
    QCOMPARE(head->FindField(QStringLiteral("CCode"))->AsString(), QStringLiteral("C1"));
    QCOMPARE(head->FindField(QStringLiteral("CName"))->AsString(), QStringLiteral("张三"));
    QCOMPARE(head->FindField(QStringLiteral("Remark"))->AsString(), QString());
}

// A new vehicle starts with the plate prefix of INC.ini and 公里; a blank
// plate is refused.
void TestCustomerWindows::vehicleEditorDefaults()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // The prefix must be in INC.ini before editNew, which fills it into the fresh record.
    WriteIniValue(AppFilePath(QStringLiteral("INC.ini")), QStringLiteral("联系公司"), QStringLiteral("车牌前导"),
                  QStringLiteral("粤B"));
    ScriptedMessages msgs;
    TFrmAVehicleEdit editor;
    editor.editNew();
    QCOMPARE(editor.dataSet()->FindField(QStringLiteral("VIN"))->AsString(), QStringLiteral("粤B"));
    QCOMPARE(editor.dataSet()->FindField(QStringLiteral("MileageUnit"))->AsString(), QStringLiteral("公里"));
    // Two blanks count as an empty plate. The refused save leaves the record in place, so the next
    // assignment corrects the same one.
    editor.dataSet()->FindField(QStringLiteral("VIN"))->setAsString(QStringLiteral("  "));
    QVERIFY(!editor.SaveAddClick());
    QCOMPARE(msgs.texts(), QStringList{"车号不能为空！"});
    editor.dataSet()->FindField(QStringLiteral("VIN"))->setAsString(QStringLiteral("粤B123"));
    QVERIFY(editor.SaveAddClick());
    // SaveAddClick stores the record and starts the next one, so the field already shows the
    // prefix 粤B again instead of 粤B123.
    QCOMPARE(editor.dataSet()->FindField(QStringLiteral("VIN"))->AsString(), QStringLiteral("粤B")); // the next one
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT MileageUnit FROM tVehicle WHERE VIN = ?"), {QStringLiteral("粤B123")})
                 .toString(),
             QStringLiteral("公里"));
}

// SelectVehicle: mode 1 presets the plate box, mode 2 the customer code;
// the pick copies all but ID and REMARK.
void TestCustomerWindows::vehiclePickerModes()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode, CName, Model, Remark) VALUES ('粤A1', 'C1', '张', '宝马', '车备注')"));
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode) VALUES ('粤B2', 'D2')"));
    auto head = headTable();
    // The head is already being inserted, with a remark and an ID of its own. The pick has to
    // write into this pending record and leave those two values as they are.
    head->Append();
    head->FindField(QStringLiteral("Remark"))->setAsString(QStringLiteral("单备注"));
    head->FindField(QStringLiteral("ID"))->setValue(9);
    // The starting value -1 cannot be a record count, so the first comparison fails if the picker
    // is never shown.
    int listed = -1;
    whenShown<TFrmaSelectVehicle>([&listed](TFrmaSelectVehicle *picker) {
        listed = picker->QryTemp()->RecordCount();
        picker->Pick();
        picker->BtnCloseClick();
    });
    // a1 is only a part of the plate 粤A1 and in the other case, and it still narrows the two
    // vehicles to one.
    SelectVehicle(head.get(), QStringLiteral("a1"), 1);
    QCOMPARE(listed, 1);
    QCOMPARE(head->FindField(QStringLiteral("VIN"))->AsString(), QStringLiteral("粤A1"));
    QCOMPARE(head->FindField(QStringLiteral("Model"))->AsString(), QStringLiteral("宝马"));
    QCOMPARE(head->FindField(QStringLiteral("Remark"))->AsString(), QStringLiteral("单备注"));
    QCOMPARE(head->FindField(QStringLiteral("ID"))->AsInteger(), 9);

    whenShown<TFrmaSelectVehicle>([&listed](TFrmaSelectVehicle *picker) {
        listed = picker->QryTemp()->RecordCount();
        // In mode 2 the text must appear in the customer code box. D is part of D2 only, so one
        // vehicle is listed; nothing is picked this time.
        QCOMPARE(picker->EdtCode()->text(), QStringLiteral("D"));
        picker->BtnCloseClick();
    });
    SelectVehicle(head.get(), QStringLiteral("D"), 2);
    QCOMPARE(listed, 1);
}

// The stock windows open the model picker by class and read PickedModel;
// typing narrows the list after a pause.
void TestCustomerWindows::modelPickerThroughRegistry()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO t_Model (Model, PY) VALUES ('宝马X5', 'BMX5')"));
    f.db().exec(QStringLiteral("INSERT INTO t_Model (Model, PY) VALUES ('帕萨特', 'PST')"));
    // Creates the window from its class name alone, as callers do that do not include its header.
    // The cast then confirms that the registry gave the right class.
    QWidget *w = CreateRegisteredWindow(QStringLiteral("TFrmaSelectModel"), nullptr);
    auto *picker = qobject_cast<TFrmaSelectModel *>(w);
    QVERIFY(picker);
    picker->show();
    QCOMPARE(picker->QryTemp()->RecordCount(), 2);
    picker->EdtCode()->setText(QStringLiteral("bm"));
    // Typing filters only after a pause, so the count is polled until it changes or the time
    // allowed by QTRY_COMPARE runs out.
    QTRY_COMPARE(picker->QryTemp()->RecordCount(), 1);
    picker->Pick();
    // The result is read as a dynamic property by name, so a caller needs no knowledge of the
    // class; renaming the property breaks such callers silently.
    QCOMPARE(picker->property("PickedModel").toString(), QStringLiteral("宝马X5"));
    // The window was created without a parent, so the test has to delete it.
    delete picker;

    // Closing without a pick must give an empty name, which a caller can tell apart from a chosen
    // model.
    whenShown<TFrmaSelectModel>([](TFrmaSelectModel *p) { p->BtnCloseClick(); });
    QCOMPARE(SelectModelName(), QString());
}

// The vehicle and the model picker: F12 reads again with the typed text; Esc
// is 关闭 (the picker closes as accepted, keeping its layout).
void TestCustomerWindows::pickerKeys_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("picker");
    // Each engine is crossed with both pickers, and the row name joins the two so that a failure
    // names the exact case.
    for (const QString &engine : engines())
        for (const char *picker : {"vehicle", "model"})
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(picker))) << engine << picker;
}

void TestCustomerWindows::pickerKeys()
{
    QFETCH(QString, engine);
    QFETCH(QString, picker);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode) VALUES ('粤A1', 'C1'), ('粤B2', 'C2')"));
    f.db().exec(QStringLiteral("INSERT INTO t_Model (Model, PY) VALUES ('宝马X5', 'BMX5'), ('帕萨特', 'PST')"));
    // A QPointer becomes null when the picker is destroyed, so the cleanup below never deletes it
    // twice, whether or not closing removes it.
    QPointer<TGridPicker> d;
    QLineEdit *text = nullptr;
    // Wraps the record count of either picker, so the key steps that follow are written once for
    // both classes.
    std::function<int()> listed;
    if (picker == QLatin1String("vehicle")) {
        auto *p = new TFrmaSelectVehicle;
        text = p->edtVin();
        listed = [p] { return p->QryTemp()->RecordCount(); };
        d = p;
    } else {
        auto *p = new TFrmaSelectModel;
        text = p->EdtCode();
        listed = [p] { return p->QryTemp()->RecordCount(); };
        d = p;
    }
    // Closed or not, the picker goes with the test.
    const auto cleanup = qScopeGuard([&d] { delete d.data(); });
    int result = -1;
    connect(d.data(), &QDialog::finished, this, [&result](int r) { result = r; });
    d->show();
    // Keyboard focus belongs to the active window. Without this wait, setFocus and the key events
    // could come before the window is ready for them.
    QVERIFY(QTest::qWaitForWindowActive(d.data()));
    text->setFocus();
    QTRY_VERIFY(text->hasFocus());
    QTest::keyClick(text, Qt::Key_F12);
    QCOMPARE(listed(), 2);
    text->setText(picker == QLatin1String("vehicle") ? QStringLiteral("A1") : QStringLiteral("bm"));
    // F12 reads immediately, without the pause that typing in the model picker has, so the count
    // is compared directly. A1 fits only 粤A1, and bm only the code BMX5.
    QTest::keyClick(text, Qt::Key_F12);
    QCOMPARE(listed(), 1);
    QTest::keyClick(text, Qt::Key_Escape);
    // QDialog itself answers Esc with Rejected, so Accepted proves that the picker handles the key
    // on its own. The initial -1 would show that finished was not emitted.
    QCOMPARE(result, int(QDialog::Accepted));
}

// The history tabs of the current plate, the bill editor reached by class
// only when registered, and the lower pane's height kept on close.
void TestCustomerWindows::vehicleListHistory()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "车辆档案-查询" << "工单录入-修改";
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN) VALUES ('粤A1')"));
    const QString head = QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, VIN, BillDate, TotalAmount) VALUES (?,?,?,?)");
    // WX2 is newer than WX1, so it must head the history. WX3 is the newest of all but belongs to
    // another plate and must not appear.
    f.db().exec(head, {QStringLiteral("WX1"), QStringLiteral("粤A1"), QDateTime(QDate(2024, 1, 2), QTime()), QStringLiteral("10.30")});
    f.db().exec(head, {QStringLiteral("WX2"), QStringLiteral("粤A1"), QDateTime(QDate(2024, 3, 2), QTime()), QStringLiteral("5.10")});
    f.db().exec(head, {QStringLiteral("WX3"), QStringLiteral("粤B2"), QDateTime(QDate(2024, 3, 3), QTime()), QStringLiteral("5.20")});
    ScriptedMessages msgs;
    {
        // The inner block ends the life of the list before INC.ini is read, because the pane
        // height is written when the window goes away.
        TFrmAVehicle list;
        list.setAttribute(Qt::WA_DeleteOnClose, false);
        list.resize(800, 600);
        list.show();
        QCOMPARE(list.QryMain()->RecordCount(), 1);
        QCOMPARE(list.tabs()->tabText(1), QStringLiteral("美容历史"));
        QCOMPARE(list.tabs()->tabText(2), QStringLiteral("美容历史明细"));
        // 辅助 lists the three history reports; 导入数据 offers the same menu on a right click.
        QToolButton *aux = nullptr;
        QToolButton *import = nullptr;
        // The buttons are found by their captions, so a changed caption leaves a null pointer and
        // fails the check after the loop.
        for (QToolButton *b : list.findChildren<QToolButton *>()) {
            if (b->text() == QStringLiteral("辅助"))
                aux = b;
            else if (b->text() == QStringLiteral("导入数据"))
                import = b;
        }
        QVERIFY(aux && aux->menu() && import);
        QStringList captions;
        QStringList reports;
        for (QAction *a : aux->menu()->actions()) {
            captions << a->text();
            reports << a->data().toString();
        }
        QCOMPARE(captions, (QStringList{QStringLiteral("美容历史工单别"), QStringLiteral("美容历史项目别"),
                                        QStringLiteral("美容历史材料别")}));
        // The items run the reports a new set ships, not names no set has.
        QCOMPARE(reports, captions);
        QCOMPARE(import->contextMenuPolicy(), Qt::CustomContextMenu);
        // The signal is emitted directly instead of simulating a right click; the policy checked
        // just before is what makes Qt send it for a real one.
        emit import->customContextMenuRequested(QPoint(1, 1));
        QTRY_VERIFY(aux->menu()->isVisible());
        // An open popup menu grabs mouse and keyboard, so it is closed before the test goes on
        // with the tabs.
        aux->menu()->hide();
        list.tabs()->setCurrentIndex(1);
        QCOMPARE(list.QryHisMst()->RecordCount(), 2);
        QCOMPARE(list.QryHisMst()->FindField(QStringLiteral("BillNo"))->AsString(), QStringLiteral("WX2"));

        // The bill editor is taken out of the registry to test the first double click, which then
        // has no class to open and must stay silent.
        UnregisterWindowClass(QStringLiteral("TFrmReceptionRct"));
        list.dbgHisMstDblClick(); // nothing while the bill editor is not there
        QString opened;
        RegisterWindowClass(QStringLiteral("TFrmReceptionRct"), [&opened](QWidget *owner) -> QWidget * {
            auto *d = new QDialog(owner);
            // The zero timer fires once an event loop runs, after the caller has set the
            // properties. It notes them and rejects the dialog, so that the double click can
            // return.
            QTimer::singleShot(0, d, [d, &opened] {
                opened = d->property("OldBillNo").toString() + QLatin1Char('|') +
                         d->property("WorkDate").toDateTime().date().toString(Qt::ISODate);
                d->reject();
            });
            return d;
        });
        list.dbgHisMstDblClick();
        // The factory refers to the local variable opened, so it must leave the registry before
        // that variable goes out of scope.
        UnregisterWindowClass(QStringLiteral("TFrmReceptionRct"));
        // The editor receives the number of the current bill, WX2, but the work date is today's,
        // not the 2024-03-02 of the bill.
        QCOMPARE(opened, QStringLiteral("WX2|") + Clock::today().toString(Qt::ISODate));
        list.splitter()->setSizes({300, 250});
        list.hide();
    }
    QVERIFY(msgs.texts().isEmpty());
    bool ok = false;
    ReadIniValue(AppFilePath(QStringLiteral("INC.ini")), QStringLiteral("配置参数"), QStringLiteral("车辆档案高度"), QString())
        .toString()
        .toInt(&ok);
    // Only the presence of a whole number is checked. The splitter may adjust the requested 300
    // and 250 to the space it has, so the exact height is not fixed here.
    QVERIFY(ok);
}

// Each item of 辅助 asks the report library for a report the account set
// files under 报表中心, with the current plate as its condition.
void TestCustomerWindows::vehicleHistoryReportFound()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    schema::addShippedReports(f.db()); // what every new account set holds
    f.granted << "车辆档案-查询";
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN) VALUES ('粤A1')"));
    // The process number in the file name keeps test runs at the same time from overwriting each
    // other's record.
    const QString record =
        QDir::temp().filePath(QStringLiteral("qz-vehicle-query-%1.txt").arg(QCoreApplication::applicationPid()));
    // Names the file in which the recording library writes each request, and is set before the
    // library is put in place. Both settings are process-wide, hence the guard that undoes them.
    qputenv("QZ_RECORDED_QUERY", record.toLocal8Bit());
    SetQueryLibraryPath(QString::fromUtf8(QZ_RECORDING_QUERY_LIBRARY));
    const auto restore = qScopeGuard([] {
        SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
        qunsetenv("QZ_RECORDED_QUERY");
    });
    // Collects the stored reports as FormName/ReportName, the same form in which each request is
    // looked up below. Trimming removes any padding around the two names.
    QStringList filed;
    SqlQuery q(f.db(), QStringLiteral("SELECT FormName, ReportName FROM tQueryReport"));
    q.exec();
    while (q.next())
        filed << q.value(0).toString().trimmed() + QLatin1Char('/') + q.value(1).toString().trimmed();
    ScriptedMessages msgs;
    TFrmAVehicle list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    QToolButton *aux = nullptr;
    for (QToolButton *b : list.findChildren<QToolButton *>())
        if (b->text() == QStringLiteral("辅助"))
            aux = b;
    QVERIFY(aux && aux->menu());
    QCOMPARE(aux->menu()->actions().size(), 3);
    for (QAction *item : aux->menu()->actions()) {
        // Removing the file before each item makes sure that the text read afterwards was written
        // by this item and not by the one before.
        QFile::remove(record);
        item->trigger();
        QFile out(record);
        QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(item->text()));
        const QStringList asked = QString::fromUtf8(out.readAll()).split(QLatin1Char('\n'));
        // A request has three lines: the form name, the report name and the plate. The first two
        // must be filed together as one report, and the third must be the list's current vehicle.
        QCOMPARE(asked.size(), 3);
        QVERIFY2(filed.contains(asked.at(0) + QLatin1Char('/') + asked.at(1)), qPrintable(asked.join(QLatin1Char('/'))));
        QCOMPARE(asked.at(2), QStringLiteral("粤A1"));
    }
    QFile::remove(record);
    QCOMPARE(msgs.texts(), QStringList());
}

// 增加 through the editor: a missing next date writes nothing; 保存 stores
// the row and the vehicle's date; 辅助 refuses a code that is no customer.
void TestCustomerWindows::inspectionList()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "车辆年季审-查询" << "车辆年季审-增加";
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode, CName, Model) VALUES ('粤A1', 'C1', '张', '宝马')"));
    ScriptedMessages msgs;
    TFrmACheck list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    QCOMPARE(list.dtpDate()->date(), Clock::today());
    whenShown<TFrmACheckEdit>([](TFrmACheckEdit *editor) {
        TDataSet *ds = editor->dsCheck()->DataSet();
        ds->FindField(QStringLiteral("CheckType"))->setAsString(QStringLiteral("年审"));
        ds->FindField(QStringLiteral("VIN"))->setAsString(QStringLiteral("粤A1"));
        // Type and plate are set but the next date is not, so the save is refused with the one
        // message expected below, and the record stays open for the rest of the steps.
        QVERIFY(!editor->BtnAddClick()); // no next date
        // Leaving the plate box is called by hand here, since no real focus change happens. It
        // looks up the vehicle and fills in the customer name 张.
        editor->EdtVinExit();
        QCOMPARE(ds->FindField(QStringLiteral("CName"))->AsString(), QStringLiteral("张"));
        ds->FindField(QStringLiteral("CheckDate"))->setValue(QDateTime(QDate(2025, 6, 30), QTime()));
        QVERIFY(editor->SpeedButton1Click());
    });
    list.BtnAddClick();
    QCOMPARE(msgs.texts(), QStringList{"类型和下次审日期不能为空!"});
    // The list shows the new row after the editor closes, without a separate query.
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    // For the type 年审 the next date is also written to the vehicle, in YCheckDate.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT YCheckDate FROM tVehicle")).toDate(), QDate(2025, 6, 30));
    // Exactly one inspection is stored: the refused attempt left nothing behind, and the
    // successful save wrote its row once.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_CheckVehicle")).toInt(), 1);
}

// 辅助 of the inspection list asks a right the fixed list lacks: it comes
// after that list.
void TestCustomerWindows::auxiliaryRightIsListed()
{
    const QStringList fixed = schema::fixedRightsCatalogue();
    const QStringList all = schema::rightsCatalogue();
    // The four leading blanks belong to the catalogue entry; without them the text would not be
    // found in either list.
    QVERIFY(!fixed.contains(QStringLiteral("    车辆年季审-辅助")));
    // Cutting off as many entries as the fixed list has leaves only what follows it, so an entry
    // placed inside the fixed part would not satisfy this.
    QVERIFY(all.mid(fixed.size()).contains(QStringLiteral("    车辆年季审-辅助")));
}

void TestCustomerWindows::keyTakenAtPost_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("vehicle");
    QTest::addColumn<QString>("message");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("customer")) << false << QStringLiteral("此客户号已经存在,请重新更改!");
        engineRow(e, QStringLiteral("vehicle")) << true << QStringLiteral("此车号已经存在,请重新更改!");
    }
}

// A key the unique index refuses at the post shows the editor's duplicate
// message, not the driver's text; the record stays for correction.
void TestCustomerWindows::keyTakenAtPost()
{
    QFETCH(QString, engine);
    QFETCH(bool, vehicle);
    QFETCH(QString, message);
    ShellServicesFixture f(engine);
    // K1 is stored both as a customer code and as a plate, so the same value collides in whichever
    // table the row tests.
    f.db().exec(QStringLiteral("INSERT INTO t_Client (CCode) VALUES ('K1')"));
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN) VALUES ('K1')"));
    // Held through the common base class, so both editors go through one check that needs only the
    // key field, the table and the message.
    std::unique_ptr<RecordEntryDialog> editor;
    if (vehicle)
        editor = std::make_unique<LateKeyCheck<TFrmAVehicleEdit>>();
    else
        editor = std::make_unique<LateKeyCheck<TFrmAClientFileEdit>>();
    verifyKeyTakenAtPost(f.db(), *editor, vehicle ? QStringLiteral("VIN") : QStringLiteral("CCode"),
                         vehicle ? QStringLiteral("tVehicle") : QStringLiteral("t_Client"), message);
}

// 更改 on the vehicle list: the question when bills carry the plate, the
// new plate on the vehicle and its bills, the inspection kept.
void TestCustomerWindows::vehicleListPlateChange()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << "车辆档案-查询" << "车辆档案-更改编号";
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN) VALUES ('粤A1')"));
    f.db().exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, VIN) VALUES ('WX1', '粤A1')"));
    // The inspection carries the same plate as the bill, so the result can show that the change
    // reaches one and not the other.
    f.db().exec(QStringLiteral("INSERT INTO t_CheckVehicle (VIN, CheckType) VALUES ('粤A1', '年审')"));
    ScriptedMessages msgs;
    TFrmAVehicle list;
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.show();
    msgs.answer(MsgOk);
    // The new plate contains a quote, which has to survive the updates of both the vehicle and its
    // bills.
    whenNewCodeAsked(QStringLiteral("粤C'3"));
    list.SpeedButton1Click();
    QCOMPARE(msgs.texts(), QStringList{"此车号已有维修记录，是否要继续修改。"});
    // The parts are vehicle, bill and inspection in that order: the first two take the new plate
    // and the last keeps 粤A1.
    QCOMPARE(sortedColumn(f.db(), QStringLiteral("SELECT VIN FROM tVehicle")) + QLatin1Char('|') +
                 sortedColumn(f.db(), QStringLiteral("SELECT VIN FROM t_ReceptionMst")) + QLatin1Char('|') +
                 sortedColumn(f.db(), QStringLiteral("SELECT VIN FROM t_CheckVehicle")),
             QStringLiteral("粤C'3|粤C'3|粤A1"));
    QCOMPARE(list.QryMain()->FindField(QStringLiteral("VIN"))->AsString(), QStringLiteral("粤C'3"));
}

void TestCustomerWindows::importButton_data()
{
    // Pairs each list with its 增加 right. The captions here and in importButton name the same two
    // lists and have to be changed together.
    addImportButtonRows({{QStringLiteral("客户档案"), QStringLiteral("增加")},
                         {QStringLiteral("车辆档案"), QStringLiteral("增加")}});
}

void TestCustomerWindows::importButton()
{
    verifyImportButton({{QStringLiteral("客户档案"), importListOf<TFrmAClientFile>(&TFrmAClientFile::BtnOther)},
                        {QStringLiteral("车辆档案"), importListOf<TFrmAVehicle>(&TFrmAVehicle::BtnOther)}});
}

// These tests show real widgets, so they need the QApplication that QTEST_MAIN creates, unlike the
// query tests with their guiless main.
QTEST_MAIN(TestCustomerWindows)
#include "tst_customerwindows.moc"
