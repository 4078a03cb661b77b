/*
 * Drives the reception bill window and the service history window with simulated keys, clicks and
 * dataset edits, then checks the messages raised, what the windows show and the rows stored. A
 * test function builds its own database for the engine named in its data row, so no bill carries
 * over from one row to the next. Window tests put ScriptedMessages in place before acting, because
 * a question raised by a key press has to be answered while that key is still being handled. The
 * history SQL is also run on its own, without a window.
 */
#include "app/customers/widgets/CardPassword.h"
#include "app/front/ServiceHistory.h"
#include "app/front/widgets/FrontWindows.h"
#include "app/front/widgets/ReceptionWindows.h"
#include "app/shell/AppOptions.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/StorageWindows.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs the private slots in the order declared, initTestCase first. A slot ending in _data
// fills the table for the test of the same name, which then runs once per row.
class TestReceptionWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registered();
    // The engine rows are the whole table here: the test reads the "engine" column with QFETCH and
    // repeats itself on each database engine.
    void enterAndSaveExit_data() { addEngineRows(); }
    void enterAndSaveExit();
    void warehouseOnlyForMaterials_data();
    void warehouseOnlyForMaterials();
    void escAsksFirst_data() { addEngineRows(); }
    void escAsksFirst();
    void headDiscountIsSaved_data();
    void headDiscountIsSaved();
    void typedMaterialCostsAtWarehouse_data() { addEngineRows(); }
    void typedMaterialCostsAtWarehouse();
    void cardPasswordAsked_data();
    void cardPasswordAsked();
    void historyStatements_data() { addEngineRows(); }
    void historyStatements();
    void historyWindowRights_data() { addEngineRows(); }
    void historyWindowRights();

private:
    // Held by the test object rather than by a test function, so the directory outlives all the
    // windows the tests open.
    std::unique_ptr<TempAppDir> m_appDir;
};

void TestReceptionWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>(); // layout files
    // Must run before any test that finds a window by its class name, as registered() and
    // enterAndSaveExit() do.
    RegisterFrontWindows();
}

void TestReceptionWindows::registered()
{
    // The class name doubles as the failure text, so a failed check says which window is not
    // registered.
    for (const char *w : {"TFrmReceptionRct", "TFrmDayInWx"})
        QVERIFY2(IsWindowClassRegistered(QString::fromLatin1(w)), w);
}

// The caller's contract (the lists set WorkDate and OldBillNo); a bill
// entered through the window's rules and saved with F3 is stored and the
// window closes.
void TestReceptionWindows::enterAndSaveExit()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    addItem(f.db(), "S2", "抛光", QString(), QString(), "45.10");
    ScriptedMessages messages;
    // The clock stands one day after the WorkDate set below, which keeps the two sources apart:
    // BillDate must be 8 March, from WorkDate, while the number WX240309001 carries 9 March, from
    // the clock.
    FixedClock clock(QDate(2024, 3, 9));
    std::unique_ptr<QWidget> w(CreateRegisteredWindow(QStringLiteral("TFrmReceptionRct"), nullptr));
    auto *editor = qobject_cast<TFrmReceptionRct *>(w.get());
    QVERIFY(editor);
    // The unique_ptr owns the window, and isVisible() is read after F3 has closed it. A window
    // that deleted itself on close would leave that pointer dangling.
    editor->setAttribute(Qt::WA_DeleteOnClose, false);
    // Set by property name, as a caller holding only a QWidget from the registry would do it, and
    // before show(). The BillDate check below fails if the name does not reach the window.
    editor->setProperty("WorkDate", QDateTime(QDate(2024, 3, 8), QTime()));
    editor->setProperty("OldBillNo", QString());
    editor->show();
    SettlementBillModel *model = editor->model();
    QCOMPARE(model->head()->FieldByName("BillDate")->AsDateTime().date(), QDate(2024, 3, 8));
    model->head()->FieldByName("VIN")->setText("粤A1");
    // The warehouse comes from the picker its button opens (a picker read
    // after it closes must outlive its dialog loop).
    f.db().exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('W1', '总仓')"));
    // Armed before the click, since click() returns only after the picker's own loop has ended; a
    // handler set afterwards would come too late to close it.
    whenShown<TFrmaSelectStorage>([](TFrmaSelectStorage *d) {
        d->Search();
        d->PickCurrent();
    });
    // The button is found by its accessible name, so renaming that text breaks the lookup. QVERIFY
    // stops the test before a null pointer is clicked.
    QPushButton *pick = nullptr;
    for (QPushButton *b : editor->findChildren<QPushButton *>())
        if (b->accessibleName() == QStringLiteral("选择仓库"))
            pick = b;
    QVERIFY(pick);
    pick->click();
    QCOMPARE(editor->storageNoEdit()->text(), QStringLiteral("W1"));
    // The line is deliberately left without a Post() call: F3 has to store a line still being
    // edited, which the last check on t_ReceptionDlt proves.
    model->services()->Append();
    model->services()->FieldByName("SItemCode")->setText("S2");
    QTest::keyClick(editor, Qt::Key_F3);
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!editor->isVisible());
    // The engines print the same amount differently when cast to text, 45.1 against 45.1000. Since
    // the rows are joined with commas, a second bill would also fail this comparison.
    QCOMPARE(columnOf(f.db(), "SELECT BillNo || '|' || VIN || '|' || CAST(TotalAmount AS VARCHAR(30)) FROM t_ReceptionMst")
                 .join(','),
             f.db().dialect().isSQLite() ? QStringLiteral("WX240309001|粤A1|45.1") : QStringLiteral("WX240309001|粤A1|45.1000"));
    QCOMPARE(columnOf(f.db(), "SELECT SItemCode FROM t_ReceptionDlt"), QStringList{"S2"});
}

// 保存退出 asks for 仓库编码 only where a line needs one: a stored bill of
// services only (a gifted use) is saved again as it was opened, without a
// warehouse, and books its use once; a material line still needs one.
void TestReceptionWindows::warehouseOnlyForMaterials_data()
{
    addEngineColumn();
    // "stored" saves a bill first and reopens it, "material" adds a material line, and "message"
    // is the one text expected from F3. An empty message means the save must succeed.
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("material");
    QTest::addColumn<QString>("message");
    for (const QString &e : engines()) {
        engineRow(e, "stored gifted use, services only") << true << false << "";
        engineRow(e, "new, services only") << false << false << "";
        engineRow(e, "new, a material line") << false << true << "仓库编码不能为空!!";
    }
}

void TestReceptionWindows::warehouseOnlyForMaterials()
{
    QFETCH(QString, engine);
    QFETCH(bool, stored);
    QFETCH(bool, material);
    QFETCH(QString, message);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    addItem(f.db(), "S2", "抛光", QString(), QString(), "45.10");
    f.db().exec("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Price, CostPrice) "
                "VALUES ('M1', '机油', '瓶', 15.10, 9.05)");
    FixedClock clock(QDate(2024, 3, 9));
    if (stored) {
        // The first save goes through the service, not the window, with its date fixed at 9 March.
        // As the first bill of that day it gets the number WX240309001, which the editor opens
        // below.
        SettlementBillService bills(f.db(), DocumentContext{kShop, [] { return QDate(2024, 3, 9); }},
                                    BillSaveSettings{});
        SettlementBill b = newBill(QStringLiteral("C1"), "0");
        b.services << serviceLine(QStringLiteral("S1"), QStringLiteral("赠送"), "0");
        bills.save(BillKind::standard(), b);
    }
    ScriptedMessages messages;
    TFrmReceptionRct editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 9), QTime()));
    editor.setOldBillNo(stored ? QStringLiteral("WX240309001") : QString());
    editor.show();
    // Guards the premise of the test: if the window filled in a warehouse by itself, the saves
    // without one would prove nothing.
    QCOMPARE(editor.storageNoEdit()->text(), QString());
    SettlementBillModel *model = editor.model();
    if (!stored) {
        model->head()->FieldByName("VIN")->setText("粤A1");
        model->services()->Append();
        model->services()->FieldByName("SItemCode")->setText("S2");
        model->services()->Post();
    }
    if (material) {
        model->materials()->Append();
        model->materials()->FieldByName("ItemCode")->setText("M1");
        model->materials()->FieldByName("Qty")->setText("1");
        model->materials()->Post();
    }
    QTest::keyClick(&editor, Qt::Key_F3);
    QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // A refused save leaves the window open and no bill stored. An accepted one closes it with
    // exactly one bill, so saving the stored bill again must update it and not add a second.
    QCOMPARE(editor.isVisible(), !message.isEmpty());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), message.isEmpty() ? 1 : 0);
    if (stored) // the gifted use taken once, as at the first save
        QCOMPARE(columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'"),
                 QStringList{"2/1"});
}

// Esc only asks: Cancel keeps the window open, OK closes it, and neither way is a bill written.
void TestReceptionWindows::escAsksFirst()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    ScriptedMessages messages;
    TFrmReceptionRct editor;
    editor.show();
    // Each answer is queued before its key press, because the question is asked and answered
    // inside keyClick().
    messages.answer(MsgCancel);
    QTest::keyClick(&editor, Qt::Key_Escape);
    QCOMPARE(messages.texts(), QStringList{"是否取消退出。"});
    QVERIFY(editor.isVisible());
    messages.answer(MsgOk);
    QTest::keyClick(&editor, Qt::Key_Escape);
    QVERIFY(!editor.isVisible());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), 0);
}

// The head's 折扣 typed into the window: leaving the edit discounts the
// labour and the materials and the total follows; the save stores what the
// screen shows, also when the save key is pressed in the discount edit.
void TestReceptionWindows::headDiscountIsSaved_data()
{
    addEngineColumn();
    // "special" picks the window variant, which stores its head in another table. "saveInEdit"
    // presses F3 while the cursor is still in the last discount edit, before any focus change
    // could have applied it.
    QTest::addColumn<bool>("special");
    QTest::addColumn<bool>("saveInEdit");
    for (const QString &e : engines()) {
        engineRow(e, "settlement bill, edits left") << false << false;
        engineRow(e, "settlement bill, F3 in the 折扣 edit") << false << true;
        engineRow(e, "special bill, edits left") << true << false;
        engineRow(e, "special bill, F3 in the 折扣 edit") << true << true;
    }
}

void TestReceptionWindows::headDiscountIsSaved()
{
    QFETCH(QString, engine);
    QFETCH(bool, special);
    QFETCH(bool, saveInEdit);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    appOptions().WorkDiscountOnTotal = true;
    appOptions().MaterialDiscountOnTotal = true;
    addBillFixture(f.db());
    addItem(f.db(), "S2", "抛光", QString(), QString(), "100");
    f.db().exec("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Price, CostPrice) VALUES ('M1', '机油', '瓶', 50, 9)");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    TFrmReceptionRct editor(nullptr, special ? ReceptionVariant::special() : ReceptionVariant{});
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    editor.show();
    editor.activateWindow();
    // Edits gain and lose focus properly only in an active window, and the discounts depend on an
    // edit being left.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.storageNoEdit()->setText("W1");
    SettlementBillModel *model = editor.model();
    model->services()->Append();
    model->services()->FieldByName("SItemCode")->setText("S2");
    model->services()->Post();
    model->materials()->Append();
    model->materials()->FieldByName("ItemCode")->setText("M1");
    model->materials()->FieldByName("Qty")->setText("2");
    model->materials()->Post();
    // Reads the text of the edits rather than the dataset fields, so it checks what the user sees.
    // The amounts before and after discount come in pairs, services first, then materials, then
    // the total.
    const auto shown = [&] {
        QStringList out;
        for (const char *field : {"STimesAmount", "TimesAmount", "SPartsAmount", "PartsAmount", "TotalAmount"})
            out << editor.headEdit(QString::fromLatin1(field))->text();
        return out.join('/');
    };
    QCOMPARE(shown(), QStringLiteral("100.00/100.00/100.00/100.00/200.00"));
    // Moving the focus to the next edit is also what leaves the previous one: typing into CZhe
    // applies the discount typed into XZhe.
    const auto type = [&](const char *field, const char *text) {
        TQZDBEDIT *edit = editor.headEdit(QString::fromLatin1(field));
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
    type("XZhe", "8");
    type("CZhe", "9");
    if (saveInEdit) {
        QTest::keyClick(editor.headEdit("CZhe"), Qt::Key_F3);
    } else {
        editor.headEdit("ReBillNo")->setFocus();
        QTRY_VERIFY(editor.headEdit("ReBillNo")->hasFocus());
        // A discount counts in tenths: 100.00 of services at 8 gives 80.00, and materials of 2 x
        // 50 = 100.00 at 9 give 90.00, so the total is 170.00. The amounts before discount stay at
        // 100.00.
        QCOMPARE(shown(), QStringLiteral("100.00/80.00/100.00/90.00/170.00"));
        QTest::keyClick(editor.headEdit("ReBillNo"), Qt::Key_F3);
    }
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!editor.isVisible());
    const QString head = special ? QStringLiteral("t_RctOtherMst") : QStringLiteral("t_ReceptionMst");
    SqlQuery q(f.db(), QStringLiteral("SELECT XZhe, CZhe, TimesAmount, PartsAmount, TotalAmount FROM %1").arg(head));
    q.exec();
    QVERIFY(q.next());
    QStringList saved;
    // Formatting with two decimals evens out how the engines return numbers, so one expected
    // string serves them all, whichever way the save was started.
    for (int i = 0; i < 5; ++i)
        saved << Money::fromVariant(q.value(i)).toFixed(2);
    QCOMPARE(saved.join('/'), QStringLiteral("8.00/9.00/80.00/90.00/170.00"));
}

// A material typed into the bill's grid costs at the bill's warehouse (its
// stock row), the warehouse picked by a double-click on 仓库编码.
void TestReceptionWindows::typedMaterialCostsAtWarehouse()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    f.db().exec("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Price, CostPrice) VALUES ('M1', '机油', '瓶', 15, 9)");
    f.db().exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('W1', '总仓')"));
    ScriptedMessages messages;
    TFrmReceptionRct editor;
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    editor.show();
    editor.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    whenShown<TFrmaSelectStorage>([](TFrmaSelectStorage *d) {
        d->Search();
        d->PickCurrent();
    });
    QTest::mouseDClick(editor.storageNoEdit(), Qt::LeftButton);
    QCOMPARE(editor.storageNoEdit()->text(), QStringLiteral("W1"));
    QCOMPARE(editor.storageNameEdit()->text(), QStringLiteral("总仓"));
    // F6: the material grid's first column, where the code is typed.
    editor.activateWindow();
    // The picker took the activation away, so the editor must be active again before setFocus()
    // and F6 can work.
    QVERIFY(QTest::qWaitForWindowActive(&editor));
    editor.storageNoEdit()->setFocus();
    QTRY_VERIFY(editor.storageNoEdit()->hasFocus());
    QTest::keyClick(editor.storageNoEdit(), Qt::Key_F6);
    QTRY_VERIFY(editor.materialGrid()->hasFocus());
    // Keys go to whatever holds the focus, asked anew for each call, because typing in a grid can
    // open a cell editor that takes the focus from the grid.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("M1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    TDataSet *lines = editor.model()->materials();
    QCOMPARE(lines->FieldByName("ItemCode")->AsString(), QStringLiteral("M1"));
    // M1 was inserted with a cost of 9, so 12.34 shows that the line did not fall back on the
    // material's own cost.
    QCOMPARE(lines->FieldByName("CostPrice")->AsCurrency(), m("12.34"));
    QCOMPARE(messages.texts(), QStringList());
}

// A card with a password is taken only once the password dialog confirmed it.
void TestReceptionWindows::cardPasswordAsked_data()
{
    addEngineColumn();
    // An empty "typed" means the dialog is dismissed. "card" is what the CardNo field must hold
    // afterwards, empty when the card was not confirmed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("card");
    for (const QString &e : engines()) {
        engineRow(e, "right password") << "pw1" << "C1";
        engineRow(e, "dialog closed") << "" << "";
    }
}

void TestReceptionWindows::cardPasswordAsked()
{
    QFETCH(QString, engine);
    QFETCH(QString, typed);
    QFETCH(QString, card);
    ShellServicesFixture f(engine);
    addBillFixture(f.db());
    f.db().exec("UPDATE t_Card SET PassWord = 'pw1' WHERE CardNo = 'C1'");
    ScriptedMessages messages;
    TFrmReceptionRct editor;
    editor.show();
    // The handler runs later, from the dialog's event loop, so it holds its own copy of the typed
    // text.
    whenShown<TFrmReaderpw>([typed](TFrmReaderpw *d) {
        if (typed.isEmpty()) {
            d->reject();
            return;
        }
        d->EdtPassword()->setText(typed);
        d->BtnOkClick();
    });
    // Setting the field is what brings up the dialog, and the next line already relies on its
    // outcome: a dismissed dialog must leave no card number behind.
    editor.model()->head()->FieldByName("CardNo")->setText("C1");
    QCOMPARE(editor.model()->head()->FieldByName("CardNo")->AsString(), card);
}

// Checks the history SQL tab by tab, with bills placed right at the edges of the date range.
void TestReceptionWindows::historyStatements()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    // One month back from 31 March would be 31 February, so the date falls to the last day of that
    // month, the 29th in 2024.
    QCOMPARE(ServiceHistory::defaultFrom(QDate(2024, 3, 31)), QDate(2024, 2, 29));
    const QString head = QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, VIN, CCode, BillDate, TotalAmount, Received, "
                                        "DecAmount) VALUES (?,?,?,?,?,?,?)");
    // WX1 lies on the first day of the range, WX2 in the last minute of its last day, WX3 at
    // midnight just after it, and WX4 belongs to another vehicle of the same customer.
    db.exec(head, {"WX1", "粤A1", "K1", QDateTime(QDate(2024, 2, 29), QTime(18, 30)), m("10.30").toVariant(),
                   m("5.10").toVariant(), m("0.10").toVariant()});
    db.exec(head, {"WX2", "粤A1", "K1", QDateTime(QDate(2024, 3, 31), QTime(23, 59)), m("1").toVariant(), QVariant(), QVariant()});
    db.exec(head, {"WX3", "粤A1", "K2", QDateTime(QDate(2024, 4, 1), QTime(0, 0)), m("1").toVariant(), QVariant(), QVariant()});
    db.exec(head, {"WX4", "粤A2", "K1", QDateTime(QDate(2024, 3, 1), QTime(0, 0)), m("1").toVariant(), QVariant(), QVariant()});
    db.exec("INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemCode) VALUES ('WX2', 1, 'S1')");
    db.exec("INSERT INTO t_ReceptionDlt2 (BillNo, ItemIndex, ItemCode) VALUES ('WX3', 1, 'M1')");
    // Wraps the statement as a subquery to read a single column. Vehicle and customer are passed
    // in lower case though stored in upper case, so the match must ignore case.
    const auto run = [&](ServiceHistory::Tab tab, const QString &column) {
        const BoundStatement st = ServiceHistory::statement(tab, "粤a1", "k1", QDate(2024, 2, 29), QDate(2024, 3, 31),
                                                            db.dialect());
        return columnOf(db, QStringLiteral("SELECT %1 FROM (%2) x").arg(column, st.sql), st.values).join(',');
    };
    // Both end days count in full: WX2 at 23:59 on 31 March is in, WX3 at 00:00 on 1 April is out.
    QCOMPARE(run(ServiceHistory::Bills, "BillNo"), QStringLiteral("WX1,WX2"));
    // By customer K1 the other vehicle's WX4 joins in, and the order follows the date, not the
    // number: 29 February, 1 March, 31 March.
    QCOMPARE(run(ServiceHistory::CustomerBills, "BillNo"), QStringLiteral("WX1,WX4,WX2"));
    QCOMPARE(run(ServiceHistory::ServiceLines, "SItemCode"), QStringLiteral("S1"));
    // The only material line belongs to WX3, which is outside the range, so the result is empty.
    QCOMPARE(run(ServiceHistory::MaterialLines, "ItemCode"), QString());
    // A range of a single day still finds WX1 at 18:30. Its open amount is 10.30 - 5.10 - 0.10 =
    // 5.10, so the deduction counts as well as the payment.
    const BoundStatement bills = ServiceHistory::statement(ServiceHistory::Bills, "粤A1", "", QDate(2024, 2, 29),
                                                           QDate(2024, 2, 29), db.dialect());
    SqlQuery q(db, QStringLiteral("SELECT NoReceiv FROM (%1) x").arg(bills.sql));
    q.exec(bills.values);
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)), m("5.10"));
}

void TestReceptionWindows::historyWindowRights()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // Only this one right is granted, which lets the window open on its first tab and leaves the
    // service-lines tab without its own.
    f.granted << "报表中心-美容历史工单别";
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, VIN, BillDate) VALUES ('WX1', '粤A1', ?)",
                {QDateTime(QDate(2024, 3, 30), QTime(0, 0))});
    FixedClock clock(QDate(2024, 3, 31));
    ScriptedMessages messages;
    TFrmDayInWx history;
    history.setVehicle("粤A1", "K1");
    history.show();
    QCOMPARE(history.fromEdit()->date(), QDate(2024, 2, 29));
    QCOMPARE(history.toEdit()->date(), QDate(2024, 3, 31));
    // Showing the window has already run the query, with no search pressed; the bill of 30 March
    // lies within the default month.
    QVERIFY(history.query()->Active());
    QCOMPARE(history.query()->RecordCount(), 1);
    QCOMPARE(messages.texts(), QStringList());
    // The service-lines tab without its right: refused, nothing runs.
    history.query()->Close();
    history.tabs()->setCurrentIndex(ServiceHistory::ServiceLines);
    QCOMPARE(messages.requests().size(), 1);
    QVERIFY(!history.query()->Active());
}

// Supplies main() with the QApplication that widgets need. The moc output is included below
// because a Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestReceptionWindows)
#include "tst_receptionwindows.moc"
