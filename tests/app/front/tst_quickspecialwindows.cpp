/*
 * Drives the quick and special bill windows (editors, day lists, set picker, receipt dialog and
 * card count view) as a cashier would, and checks what ends up in the database. Apart from the
 * registration check, a test runs once per database engine row. It builds a fixture for that
 * engine, seeds rows by SQL or through the bill services, opens a window, then sends keys, clicks
 * or direct calls. ScriptedMessages supplies the answers to questions and collects the texts
 * shown, so an unexpected message fails a test. Answers and receipt dialog callbacks have to be
 * set up before the key that triggers them, because the dialog is handled while that key is being
 * processed.
 */
#include "app/customers/widgets/CardWindows.h"
#include "app/front/widgets/FrontWindows.h"
#include "app/front/widgets/ReceiptDialog.h"
#include "app/front/widgets/QuickSpecialWindows.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs the private slots in the order they are declared. The tests do not lean on that
// order: each one that needs data builds its own fixture and seeds its own rows.
class TestQuickSpecialWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registered();
    void specialKeys_data();
    void specialKeys();
    void quickKeys_data();
    void quickKeys();
    // Qt Test pairs a slot with the one of the same name plus _data and runs the latter first to
    // build the rows. Tests with no variants of their own need just the engine column, which they
    // fetch as "engine".
    void quickList_data() { addEngineRows(); }
    void quickList();
    void specialList_data() { addEngineRows(); }
    void specialList();
    void setPicker_data() { addEngineRows(); }
    void setPicker();
    void quickReceiptAfterSave_data();
    void quickReceiptAfterSave();
    void receiptOnlyWhileOwed_data();
    void receiptOnlyWhileOwed();
    void quickLowerPriceAfterReceipt_data() { addEngineRows(); }
    void quickLowerPriceAfterReceipt();
    void quickTypedPriceIsAskedFor_data() { addEngineRows(); }
    void quickTypedPriceIsAskedFor();
    void quickTypedPriceSurvivesTab_data() { addEngineRows(); }
    void quickTypedPriceSurvivesTab();
    void specialListReceipt_data() { addEngineRows(); }
    void specialListReceipt();
    void cardTimesView_data() { addEngineRows(); }
    void cardTimesView();
    void closedListSaysWhy_data();
    void closedListSaysWhy();

private:
    // Owned by the test object, so it outlives every fixture and window the tests create on their
    // stacks.
    std::unique_ptr<TempAppDir> m_appDir;
};

void TestQuickSpecialWindows::initTestCase()
{
    // Runs once before the first test. Registration has to happen here because registered() looks
    // the window classes up by name and does no registering itself.
    m_appDir = std::make_unique<TempAppDir>();
    RegisterFrontWindows();
}

void TestQuickSpecialWindows::registered()
{
    // The windows are looked up by these strings, so renaming a class without its registration
    // shows up here. The name is also passed as the failure text, because the loop would otherwise
    // not tell which one is missing.
    for (const char *w : {"TFrmDayInQs", "TFrmDayRctOther", "TFrmReceptionRctks", "TFrmRctOtherEdit", "TFrmASelectSItemks"})
        QVERIFY2(IsWindowClassRegistered(QString::fromLatin1(w)), w);
}

// An editor's keys, opened to edit and to view.
static void editorKeyRows()
{
    addEngineColumn();
    // The values streamed into a row must follow the order of the addColumn calls: engine (filled
    // by engineRow), viewOnly, stored. "stored" is the number of bills expected in the table
    // afterwards, 1 after a save and 0 for a window opened to view.
    QTest::addColumn<bool>("viewOnly");
    QTest::addColumn<int>("stored");
    for (const QString &e : engines()) {
        engineRow(e, "F3 saves and closes") << false << 1;
        engineRow(e, "opened to view: F3 does nothing") << true << 0;
    }
}

void TestQuickSpecialWindows::specialKeys_data()
{
    editorKeyRows();
}

void TestQuickSpecialWindows::specialKeys()
{
    QFETCH(QString, engine);
    QFETCH(bool, viewOnly);
    QFETCH(int, stored);
    ShellServicesFixture f(engine);
    // The session is global rather than part of the window, so the shop is set before the window
    // is built and reads it.
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    addItem(f.db(), "S2", "抛光", QString(), QString(), "45.10");
    ScriptedMessages messages;
    // The clock says 9 March while the work date below is 8 March. The expected number TW240309001
    // carries 240309, so the two dates differ on purpose to show that the number follows the
    // clock.
    FixedClock clock(QDate(2024, 3, 9));
    TFrmRctOtherEdit editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.setViewOnly(viewOnly);
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("特殊美容单"));
    SettlementBillModel *model = editor.model();
    QCOMPARE(model->head()->FieldByName("IsSettle")->AsInteger(), 0);
    // The fields are set on the model instead of typed, which leaves F3 as the only user action
    // under test. In the view-only row this gives the window unsaved data that it must not write.
    model->head()->FieldByName("VIN")->setText("粤A1");
    model->services()->Append();
    model->services()->FieldByName("SItemCode")->setText("S2");
    QTest::keyClick(&editor, Qt::Key_F3);
    // The other shortcuts are tried only in the view-only row, since in the other row F3 has
    // already saved and closed the window. The count of 0 below then covers all four keys.
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F4, Qt::Key_F9})
        if (viewOnly)
            QTest::keyClick(&editor, key);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherMst").toInt(), stored);
    // A successful F3 closes the editor, while a view-only one stays open, so visibility equals
    // viewOnly in both rows.
    QCOMPARE(editor.isVisible(), viewOnly);
    if (stored)
        QCOMPARE(columnOf(f.db(), "SELECT BillNo || '|' || VIN FROM t_RctOtherMst"), QStringList{"TW240309001|粤A1"});
}

void TestQuickSpecialWindows::quickKeys_data()
{
    editorKeyRows();
}

void TestQuickSpecialWindows::quickKeys()
{
    QFETCH(QString, engine);
    QFETCH(bool, viewOnly);
    QFETCH(int, stored);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    // A set of gifted uses only: nothing is owed, so no receipt follows.
    f.db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('洗车套')");
    // The set holds one S1 at 30.10, and card C1 still has three gifted uses of S1. One use covers
    // the whole set, which is why the total checked below is zero.
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('洗车套', 'S1', 30.10, 1)");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    TFrmReceptionRctks editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.setViewOnly(viewOnly);
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("快速美容结算单"));
    // Ticked before the card and the set are entered, so that the gifted use is already taken into
    // account when the set is chosen.
    editor.chkDec()->setChecked(true);
    editor.model()->head()->FieldByName("CardNo")->setText("C1");
    editor.model()->chooseSet(QStringLiteral("洗车套"));
    QCOMPARE(editor.model()->head()->FieldByName("TotalAmount")->AsCurrency(), Money());
    QTest::keyClick(&editor, Qt::Key_F3);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst WHERE BillNo = 'KX240309001'").toInt(), stored);
    // The pair reads STime/SYTime. Saving moves one use across, 3/0 to 2/1. The view-only row has
    // to leave 3/0, which shows that choosing the set changes the editor alone and the card is
    // booked by the save.
    QCOMPARE(columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'"),
             QStringList{stored ? QStringLiteral("2/1") : QStringLiteral("3/0")});
    QCOMPARE(editor.isVisible(), viewOnly);
}

// Only KX bills of the day; 删除 takes back the card use and points the
// bill booked.
void TestQuickSpecialWindows::quickList()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    for (const char *r : {"快速工单录入-查询", "快速工单录入-删除", "快速工单录入-修改"})
        f.granted << QString::fromUtf8(r);
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('洗车套', 'S1', 30.10, 1)");
    FixedClock clock(QDate(2024, 3, 9));
    // The service gets its date from this context and the list gets its day from the FixedClock
    // above. Both must be 9 March, or the saved bill would fall outside the day the list shows.
    SettlementBillService bills(f.db(), DocumentContext{kShop, [] { return QDate(2024, 3, 9); }},
                                BillSaveSettings{false, m("0.1")});
    QuickBillService quick(bills);
    SettlementBill b = newBill(QStringLiteral("C1"), "0");
    b.head.set("BillDate", QDateTime(QDate(2024, 3, 9), QTime(0, 0)));
    b.head.set("SItemQs", QStringLiteral("洗车套"));
    quick.save(b, true);
    // Same day and same shop as the quick bill, so the number prefix is all that can keep this row
    // out of the list.
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, INtime, ShopNo) VALUES ('WX240309001', ?, '01')",
                {QDateTime(QDate(2024, 3, 9), QTime(0, 0))});
    // The state is written directly, as this test is about how the list treats an approved bill
    // and not about approving one.
    f.db().exec("UPDATE t_ReceptionMst SET State = '已审核' WHERE BillNo = 'KX240309001'");
    ScriptedMessages messages;
    TFrmDayInQs list;
    list.show();
    QCOMPARE(list.windowTitle(), QStringLiteral("快速工单录入"));
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    QCOMPARE(list.current("BillNo"), QStringLiteral("KX240309001"));
    list.BtnEditClick();
    QCOMPARE(messages.texts(), QStringList{"已审核不得修改"});
    // Read before deleting to show that the save took one use (3/0 to 2/1) and that the refused 修改
    // left the card alone. The same query after the delete must give 3/0 again.
    QCOMPARE(columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'"),
             QStringList{"2/1"});
    messages.clear();
    // The queued answer confirms the delete question. Texts are cleared first so the next
    // comparison sees that question alone.
    messages.answer(MsgOk);
    list.BtnDeleteClick();
    QCOMPARE(messages.texts(), QStringList{"是否要删除。"});
    // Reads the whole table without a filter, so it shows two things at once: the KX bill is gone
    // and the WX bill was not touched.
    QCOMPARE(columnOf(f.db(), "SELECT BillNo FROM t_ReceptionMst"), QStringList{"WX240309001"});
    QCOMPARE(columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'"),
             QStringList{"3/0"});
    QCOMPARE(list.QryMain()->RecordCount(), 0);
}

// Every special bill of the day whatever its number; 修改 on an empty list
// does nothing, another shop's bill is refused, 取消审核 clears the state.
void TestQuickSpecialWindows::specialList()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    for (const char *r : {"特殊工单-查询", "特殊工单-修改", "特殊工单-取消审核"})
        f.granted << QString::fromUtf8(r);
    FixedClock clock(QDate(2024, 3, 9));
    ScriptedMessages messages;
    {
        // Opened while the table is still empty, in its own block so that this window is destroyed
        // before the rows are inserted and the real list is opened.
        TFrmDayRctOther empty;
        empty.show();
        QCOMPARE(empty.QryMain()->RecordCount(), 0);
        empty.BtnEditClick();
        QCOMPARE(messages.texts(), QStringList());
    }
    const QString head = QStringLiteral("INSERT INTO t_RctOtherMst (BillNo, INtime, TotalAmount, Received, DecAmount, "
                                        "State, ShopNo) VALUES (?, ?, 10.30, 5.10, 0, '已审核', ?)");
    // Three rows separate the filters: another shop's bill of the day, a bill of the day with a
    // foreign prefix, and a TW bill of the day before. The list must show the first two, so
    // neither shop nor prefix filters here, only the day.
    f.db().exec(head, {"TW240309001", QDateTime(QDate(2024, 3, 9), QTime(0, 0)), "02"});
    f.db().exec(head, {"XX240309001", QDateTime(QDate(2024, 3, 9), QTime(0, 0)), "01"});
    f.db().exec(head, {"TW240308001", QDateTime(QDate(2024, 3, 8), QTime(0, 0)), "01"});
    // MisInfo gets a different caption for each of two tables. The caption checked below can only
    // be right if the lookup goes by table as well as by field name.
    f.db().exec("INSERT INTO tDictDlt (TableName, FieldName, CFieldName) VALUES ('t_RctOtherMst', 'MisInfo', '送修原因')");
    f.db().exec("INSERT INTO tDictDlt (TableName, FieldName, CFieldName) VALUES ('t_ReceptionMst', 'MisInfo', '说明')");
    TFrmDayRctOther list;
    list.show();
    // Columns no one shows are hidden, named by the special bills' dictionary.
    TQZColumn *reason = FindColumnByFieldName(list.grid(), "MisInfo");
    QVERIFY(reason && !reason->Visible());
    QCOMPARE(reason->Title()->Caption(), QStringLiteral("送修原因"));
    QCOMPARE(list.windowTitle(), QStringLiteral("特殊工单"));
    QCOMPARE(list.billKind().headTable, QStringLiteral("t_RctOtherMst"));
    for (const char *hidden : {"收款", "派工", "历史查询"})
        QVERIFY2(list.button(QString::fromUtf8(hidden))->isHidden(), hidden);
    QVERIFY(!list.button(QStringLiteral("删除"))->isHidden());
    QCOMPARE(list.QryMain()->RecordCount(), 2);
    // Each listed bill owes 10.30 - 5.10 - 0 = 5.20, and two of them make 10.40. The bill of 8
    // March would push the sum to 15.60 if it were counted.
    QCOMPARE(Money::fromVariant(list.QryTotal()->FieldByName("挂账")->Value()), m("10.40"));
    // Walks to the row by its number because the order of the list is not part of what is tested.
    // The cursor stays there, so 取消审核 further down acts on the same bill that 修改 refused.
    list.QryMain()->First();
    while (list.current("BillNo") != "TW240309001")
        list.QryMain()->Next();
    list.BtnEditClick();
    QCOMPARE(messages.texts(), QStringList{"非本店数据,不能修改!"});
    list.BtnUnApproveClick();
    QVERIFY(f.db().scalar("SELECT State FROM t_RctOtherMst WHERE BillNo = 'TW240309001'").isNull());
    // Exactly one cleared state means the other two bills kept theirs, so 取消审核 is limited to the
    // current row.
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherMst WHERE State IS NULL").toInt(), 1);
}

// The filter is a bound LIKE with the typed text escaped; Pick takes the
// current row's set.
void TestQuickSpecialWindows::setPicker()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    for (const char *set : {"洗车套", "打蜡套", "全套_A"})
        f.db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES (?)", {QString::fromUtf8(set)});
    ScriptedMessages messages;
    TFrmASelectSItemks picker;
    picker.show();
    QCOMPARE(picker.query()->RecordCount(), 3);
    picker.filterEdit()->setText(QStringLiteral("蜡"));
    QCOMPARE(picker.query()->RecordCount(), 1);
    // As a raw LIKE wildcard "_" stands for one arbitrary character and would match all three
    // sets. Escaped, it matches only 全套_A, hence 1.
    picker.filterEdit()->setText(QStringLiteral("_"));
    QCOMPARE(picker.query()->RecordCount(), 1);
    // None of the sets contains a percent sign, so the escaped text finds 0 rows where a raw "%"
    // would find 3.
    picker.filterEdit()->setText(QStringLiteral("%"));
    QCOMPARE(picker.query()->RecordCount(), 0);
    picker.filterEdit()->setText(QStringLiteral("洗车"));
    picker.Pick();
    QCOMPARE(picker.PickedCode, QStringLiteral("洗车套"));
    QCOMPARE(messages.texts(), QStringList());
}

// What the receipt dialog showed when a window opened it; empty when none
// opened.
struct SeenReceipt {
    // These strings stay empty and viewMode stays false when no dialog opens, so a test can also
    // check that none was shown.
    QString billNo, due, card, payKind;
    bool viewMode = false;
};

// Answers the next receipt dialog: notes what it shows, pays `amount`
// (empty: the proposed amount) unless it only views, and closes it.
std::shared_ptr<SeenReceipt> payWhenShown(const QString &amount = QString())
{
    // Shared between the caller and the callback, because the callback runs after this function
    // has returned, or perhaps not at all. `amount` is captured by value for the same reason.
    auto seen = std::make_shared<SeenReceipt>();
    whenShown<TFrmReceivRecord>([seen, amount](TFrmReceivRecord *d) {
        seen->billNo = d->property("BillNo").toString();
        // Everything is read before the amount is changed or OK is pressed, so `due` is what the
        // dialog proposed and not what was paid.
        seen->due = d->amountEdit()->text();
        seen->card = d->cardEdit()->text();
        seen->payKind = d->payKind()->currentText();
        seen->viewMode = d->isViewMode();
        // A dialog that only views has nothing to book, so OkClick is skipped and it is just
        // closed.
        if (!seen->viewMode) {
            if (!amount.isEmpty())
                d->amountEdit()->setText(amount);
            d->OkClick();
        }
        d->accept();
    });
    return seen;
}

// A quick bill that leaves an amount owed hands over to the receipt dialog
// after 保存增加 and 保存退出 (and 保存审核): the new KX number, the owed
// amount and the card as 卡付; the card payment is booked on the bill.
void TestQuickSpecialWindows::quickReceiptAfterSave_data()
{
    addEngineColumn();
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("staysOpen");
    // The state expected in the stored bill. Only F4 approves; for F2 and F3 it is empty, which is
    // also what a NULL State gives when read as a string.
    QTest::addColumn<QString>("state");
    for (const QString &e : engines()) {
        engineRow(e, "保存增加 (F2)") << int(Qt::Key_F2) << true << QString();
        engineRow(e, "保存退出 (F3)") << int(Qt::Key_F3) << false << QString();
        engineRow(e, "保存审核 (F4)") << int(Qt::Key_F4) << false << QStringLiteral("已审核");
    }
}

void TestQuickSpecialWindows::quickReceiptAfterSave()
{
    QFETCH(QString, engine);
    QFETCH(int, key);
    QFETCH(bool, staysOpen);
    QFETCH(QString, state);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    // Needed for the F4 row, as 保存审核 is a right of its own. It is granted in the F2 and F3 rows
    // too, where the expected empty state shows that they do not approve.
    f.granted << QStringLiteral("快速美容结算单-保存审核");
    addBillFixture(f.db());
    // Card C1 gives 8 折: 25.10 + 20.00 → 36.08 owed.
    f.db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('打蜡套')");
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('打蜡套', 'S2', 25.10, 1)");
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('打蜡套', 'S3', 20.00, 2)");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    TFrmReceptionRctks editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.show();
    editor.model()->head()->FieldByName("CardNo")->setText("C1");
    editor.model()->chooseSet(QStringLiteral("打蜡套"));
    QCOMPARE(editor.model()->head()->FieldByName("TotalAmount")->AsCurrency(), m("36.08"));
    // Must be in place before the key is sent, since the receipt dialog opens as a result of the
    // save. With no amount given, the proposed 36.08 is paid.
    const auto seen = payWhenShown();
    QTest::keyClick(&editor, Qt::Key(key));
    // Lets events that the key left queued run before the results are read.
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(seen->billNo, QStringLiteral("KX240309001"));
    QCOMPARE(seen->due, QStringLiteral("36.08"));
    QCOMPARE(seen->card, QStringLiteral("C1"));
    QCOMPARE(seen->payKind, QStringLiteral("卡付"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst WHERE BillNo = 'KX240309001'")),
             m("36.08"));
    // The payment comes off the card balance: 500.00 - 36.08 = 463.92.
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("463.92"));
    QCOMPARE(columnOf(f.db(), "SELECT BillNo || '|' || acctype FROM t_ReceptionDlt3"), QStringList{"KX240309001|卡付"});
    QCOMPARE(f.db().scalar("SELECT State FROM t_ReceptionMst WHERE BillNo = 'KX240309001'").toString(), state);
    // F2 keeps the editor open and starts the next bill, so its number goes back to the
    // placeholder for a new one. F3 and F4 close it.
    QCOMPARE(editor.isVisible(), staysOpen);
    if (staysOpen)
        QCOMPARE(editor.model()->head()->FieldByName("BillNo")->AsString(), QStringLiteral("新单"));
}

// A stored quick bill paid but for a written-off remainder: 保存增加 still
// shows its receipts (nothing due), 保存退出 asks for none.
void TestQuickSpecialWindows::receiptOnlyWhileOwed_data()
{
    addEngineColumn();
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shown");
    for (const QString &e : engines()) {
        engineRow(e, "保存增加 (F2)") << int(Qt::Key_F2) << true;
        engineRow(e, "保存退出 (F3)") << int(Qt::Key_F3) << false;
    }
}

void TestQuickSpecialWindows::receiptOnlyWhileOwed()
{
    QFETCH(QString, engine);
    QFETCH(int, key);
    QFETCH(bool, shown);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('打蜡套', 'S2', 10.30, 1)");
    FixedClock clock(QDate(2024, 3, 9));
    SettlementBillService bills(f.db(), DocumentContext{kShop, [] { return QDate(2024, 3, 9); }}, BillSaveSettings{});
    QuickBillService quick(bills);
    SettlementBill b = newBill(QString(), "0");
    b.head.set("SItemQs", QStringLiteral("打蜡套"));
    quick.save(b, false);
    f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype) VALUES ('KX240309001', 5.10, '现金')");
    // The set costs 10.30, and 5.10 received plus 5.20 written off covers it exactly. Nothing is
    // owed although the money received is below the total, which is the case the two keys treat
    // differently.
    f.db().exec("UPDATE t_ReceptionMst SET Received = 5.10, DecAmount = 5.20");
    ScriptedMessages messages;
    TFrmReceptionRctks editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.setOldBillNo(QStringLiteral("KX240309001"));
    editor.show();
    const auto seen = payWhenShown();
    QTest::keyClick(&editor, Qt::Key(key));
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    // For F3 no dialog opens, so the callback never fills `seen` and both its number and viewMode
    // keep their defaults.
    QCOMPARE(seen->billNo, shown ? QStringLiteral("KX240309001") : QString());
    QCOMPARE(seen->viewMode, shown);
    // The amount received and the single receipt row must be as seeded, as showing the receipts
    // may not book anything.
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst")), m("5.10"));
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionDlt3").toInt(), 1);
}

// A quick bill of 88 paid 50 cash, its 折后价 typed down to 40: 保存退出 is
// refused with what was received and the new total, and offers the bill's
// receipts; the receipt lowered there to 40, the same edit saves.
void TestQuickSpecialWindows::quickLowerPriceAfterReceipt()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    f.db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('全套')");
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('全套', 'S2', 88, 1)");
    FixedClock clock(QDate(2024, 3, 9));
    SettlementBillService bills(f.db(), DocumentContext{kShop, [] { return QDate(2024, 3, 9); }}, BillSaveSettings{});
    QuickBillService quick(bills);
    SettlementBill b = newBill(QString(), "0");
    b.head.set("SItemQs", QStringLiteral("全套"));
    QCOMPARE(quick.save(b, false).billNo, QStringLiteral("KX240309001"));
    ReceiptService(f.db(), kShop)
        .record(BillKind::quick(), ReceiptEntry{"KX240309001", "50", "现金", QString(), QDate(2024, 3, 9), QString(), QString()},
                m("50"), false);
    // Reads the stored total and received amount as one string, such as 88.0000/50.0000 after the
    // first receipt. It queries the database each time, so it can be compared with what the open
    // editor shows.
    const auto head = [&] {
        SqlQuery q(f.db(), "SELECT TotalAmount, Received FROM t_ReceptionMst");
        // Asks the driver for full precision values instead of doubles, which keeps the money
        // exact. It is set before exec() because it does not affect a query that is already
        // active.
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec();
        return q.next() ? Money::fromVariant(q.value(0)).toString() + '/' + Money::fromVariant(q.value(1)).toString()
                        : QString();
    };
    ScriptedMessages messages;
    // Answers the question that ends the refusal, whether to open the bill's receipts now. Without
    // a yes the receipt dialog would not appear and the callback below would not run.
    messages.answer(MsgYes);
    TFrmReceptionRctks editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.setOldBillNo(QStringLiteral("KX240309001"));
    editor.show();
    editor.model()->head()->FieldByName("TimesAmount")->setText("40");
    auto viewed = std::make_shared<bool>(false);
    // The dialog opens in view mode, yet its receipt rows can still be changed. The callback
    // lowers the 50 to 40 and posts it, then leaves with reject(): the posted row is what counts,
    // not how the dialog is closed.
    whenShown<TFrmReceivRecord>([viewed](TFrmReceivRecord *d) {
        *viewed = d->isViewMode();
        d->rows()->First();
        d->rows()->Edit();
        d->rows()->FieldByName("Amount")->setAsCurrency(m("40"));
        d->rows()->Post();
        d->reject();
    });
    QTest::keyClick(&editor, Qt::Key_F3);
    QCoreApplication::processEvents();
    // The figures follow from the edit: 50.00 received against a new total of 40.00 is 10.00 too
    // much.
    QCOMPARE(messages.texts(), QStringList{"本单已收款50.00,修改后总计为40.00,多收10.00,不能保存!请先在本单的收款记录中"
                                           "改小或删除收款,退还多收的金额(卡付的差额退回会员卡),再保存。\n"
                                           "是否现在打开本单的收款记录?"});
    QVERIFY(*viewed);
    // The refused save keeps the editor open with the typed 40, so the cashier can press F3 again
    // without typing it anew.
    QVERIFY(editor.isVisible());
    QCOMPARE(editor.model()->head()->FieldByName("TotalAmount")->AsCurrency(), m("40"));
    // In the database the receipt is already down to 40 while the total is still 88, because the
    // bill itself has not been saved yet.
    QCOMPARE(head(), QStringLiteral("88.0000/40.0000"));
    messages.clear();
    // Received 40 no longer exceeds the total of 40, so the save goes through. Nothing is left
    // owed either, and the editor closes without a message.
    QTest::keyClick(&editor, Qt::Key_F3);
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!editor.isVisible());
    QCOMPARE(head(), QStringLiteral("40.0000/40.0000"));
}

// 折后价 typed last is the quick bill's total: saved, asked for by the
// receipt that follows 保存退出, and the card's points count it.
void TestQuickSpecialWindows::quickTypedPriceIsAskedFor()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    // Set before the bill is saved, as that is when the points are worked out: 30 x 0.1 = 3. The
    // price computed from the set would give 3.608 instead.
    appOptions().PointsRate = m("0.1");
    addBillFixture(f.db());
    f.db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('打蜡套')");
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('打蜡套', 'S2', 25.10, 1)");
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('打蜡套', 'S3', 20.00, 2)");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    TFrmReceptionRctks editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.show();
    editor.model()->head()->FieldByName("CardNo")->setText("C1");
    editor.model()->chooseSet(QStringLiteral("打蜡套"));
    // Comes after the card and the set, which price the bill at (25.10 + 20.00) x 0.8 = 36.08. The
    // typed 30 replaces that price and has to be the last change.
    editor.model()->head()->FieldByName("TimesAmount")->setText("30");
    const auto seen = payWhenShown();
    QTest::keyClick(&editor, Qt::Key_F3);
    QCoreApplication::processEvents();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(seen->due, QStringLiteral("30.00"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst")), m("30"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT TotalAmount FROM t_ReceptionMst")), m("30"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT AddVal FROM t_Card WHERE CardNo = 'C1'")), m("3"));
}

// 折后价 typed through its edit, then Tab through 折扣 without changing it:
// the typed price is saved and asked for, and stays when the bill is opened
// again, passed through 折扣 and saved again. A discount really changed
// prices the bill again.
void TestQuickSpecialWindows::quickTypedPriceSurvivesTab()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    f.db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('全车套')");
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('全车套', 'S2', 100.30, 1)");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    // Waits until the focus has really arrived, as keys sent earlier could go to another widget.
    // The check macros return from the enclosing function without a value, so lambdas that use
    // them must return void.
    const auto focusAndWait = [](QWidget *w) {
        w->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(w->hasFocus());
    };
    // Enters 折扣 and leaves it by Tab without typing. Leaving the edit must not count as a changed
    // discount, or the bill would be priced again and the typed price lost.
    const auto tabThroughDiscount = [&](TFrmReceptionRctks &editor) {
        focusAndWait(editor.headEdit("XZhe"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(!editor.headEdit("XZhe")->hasFocus());
    };
    const auto stored = [&] {
        return Money::fromVariant(f.db().scalar("SELECT TotalAmount FROM t_ReceptionMst WHERE BillNo = 'KX240309001'"))
            .toFixed(2);
    };
    {
        // Each block has its own editor, destroyed at the end of the block, so the next one has to
        // load the bill from the database.
        TFrmReceptionRctks editor;
        editor.setWorkDate(QDateTime(QDate(2024, 3, 9), QTime()));
        editor.show();
        editor.activateWindow();
        // A widget only has the keyboard focus while its window is active, so the focus checks
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.model()->chooseSet(QStringLiteral("全车套"));
        TQZDBEDIT *price = editor.headEdit("TimesAmount");
        focusAndWait(price);
        // Selecting the old text makes the typed digits replace it; otherwise 88 would be inserted
        // next to the computed 100.30.
        price->selectAll();
        QTest::keyClicks(price, "88");
        tabThroughDiscount(editor);
        QCOMPARE(editor.model()->head()->FieldByName("TotalAmount")->AsCurrency().toFixed(2), QStringLiteral("88.00"));
        // Pays 50 of 88.00, which leaves 38.00 and raises the question of writing it off. The part
        // payment gives the second block a bill with a typed price and an amount still owed.
        const auto seen = payWhenShown(QStringLiteral("50"));
        messages.answer(MsgNo); // 38.00 stays owed
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3); // where the cashier is
        QCoreApplication::processEvents();
        QCOMPARE(seen->due, QStringLiteral("88.00"));
    }
    QCOMPARE(stored(), QStringLiteral("88.00"));
    {
        TFrmReceptionRctks editor;
        editor.setWorkDate(QDateTime(QDate(2024, 3, 9), QTime()));
        editor.setOldBillNo(QStringLiteral("KX240309001"));
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        tabThroughDiscount(editor);
        const auto seen = payWhenShown();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3); // where the cashier is
        QCoreApplication::processEvents();
        // 88.00 - 50.00 = 38.00. Had passing through 折扣 priced the bill again at 100.30, the
        // receipt would ask for 50.30.
        QCOMPARE(seen->due, QStringLiteral("38.00"));
    }
    QCOMPARE(stored(), QStringLiteral("88.00"));
    {
        // 9 折 typed into 折扣: 100.30 x 0.9.
        TFrmReceptionRctks editor;
        editor.setOldBillNo(QStringLiteral("KX240309001"));
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        TQZDBEDIT *discount = editor.headEdit("XZhe");
        focusAndWait(discount);
        discount->selectAll();
        QTest::keyClicks(discount, "9");
        QTest::keyClick(discount, Qt::Key_Tab);
        // The discount applies to the set's own price, 100.30 x 0.9 = 90.27, and not to the typed
        // price, which would give 79.20.
        QCOMPARE(editor.model()->head()->FieldByName("TotalAmount")->AsCurrency().toFixed(2), QStringLiteral("90.27"));
        editor.reject();
    }
}

// F4 on the special list takes a receipt although its button is hidden;
// the receipts book on the special bill, so the list's 挂账 follows.
void TestQuickSpecialWindows::specialListReceipt()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    for (const char *r : {"特殊工单-查询", "特殊工单-收款"})
        f.granted << QString::fromUtf8(r);
    // The bill has no card, so the receipt is expected to propose 现金, where a bill with a card
    // proposes 卡付.
    f.db().exec("INSERT INTO t_RctOtherMst (BillNo, INtime, TotalAmount, Received, DecAmount, ShopNo) "
                "VALUES ('TW240309001', ?, 10.30, 0, 0, '01')",
                {QDateTime(QDate(2024, 3, 9), QTime(0, 0))});
    FixedClock clock(QDate(2024, 3, 9));
    ScriptedMessages messages;
    messages.answer(MsgNo); // 5.20 left owed, not written off
    TFrmDayRctOther list;
    list.show();
    auto seen = payWhenShown(QStringLiteral("5.10"));
    QTest::keyClick(&list, Qt::Key_F4);
    QCoreApplication::processEvents();
    QCOMPARE(seen->billNo, QStringLiteral("TW240309001"));
    QCOMPARE(seen->due, QStringLiteral("10.30"));
    QCOMPARE(seen->payKind, QStringLiteral("现金"));
    // Exactly one question, about the rest: 10.30 - 5.10 = 5.20. Only its beginning is compared,
    // so later wording may change.
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY(messages.texts().first().startsWith("剩余的5.20是否不收了"));
    // The total is read from the open list without reloading it here, so the list must have
    // refreshed itself after the receipt. The next check makes sure the cursor is still on the
    // same bill.
    QCOMPARE(Money::fromVariant(list.QryTotal()->FieldByName("挂账")->Value()), m("5.20"));
    QCOMPARE(list.current("BillNo"), QStringLiteral("TW240309001"));
    // A new callback is registered for each dialog. This one pays the proposed 5.20, which settles
    // the bill: 5.10 + 5.20 = 10.30.
    seen = payWhenShown();
    QTest::keyClick(&list, Qt::Key_F4);
    QCoreApplication::processEvents();
    QCOMPARE(seen->due, QStringLiteral("5.20"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_RctOtherMst")), m("10.30"));
    QCOMPARE(Money::fromVariant(list.QryTotal()->FieldByName("挂账")->Value()), Money());
    // Receipts of special bills go into the same detail table as those of quick bills, one row per
    // payment, so two rows are expected.
    QCOMPARE(columnOf(f.db(), "SELECT CAST(Amount AS VARCHAR(20)) FROM t_ReceptionDlt3 ORDER BY ID").size(), 2);
    // A paid bill only shows its receipts.
    seen = payWhenShown();
    QTest::keyClick(&list, Qt::Key_F4);
    QCoreApplication::processEvents();
    QVERIFY(seen->viewMode);
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionDlt3").toInt(), 2);
}

// 查询卡余次 shows the gifted counts of the card in 会员卡号, the grid only
// and read-only: its keys save nothing.
void TestQuickSpecialWindows::cardTimesView()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    TFrmReceptionRctks editor;
    editor.show();
    editor.model()->head()->FieldByName("CardNo")->setText("C1");
    QStringList shown;
    bool readOnly = false, headHidden = false;
    // Captures the locals by reference, unlike payWhenShown. The dialog has to be finished before
    // this function returns, which the click and processEvents() below see to.
    whenShown<TFrmACardTimeEdit>([&](TFrmACardTimeEdit *d) {
        for (d->lines()->First(); !d->lines()->Eof(); d->lines()->Next())
            shown << d->lines()->FieldByName("SItemCode")->AsString() + "/" + d->lines()->FieldByName("STime")->AsString();
        readOnly = d->grid()->ReadOnly();
        headHidden = d->BtnSaveExit()->isHidden();
        // The grid is read-only for the user, but the data set behind it can be edited from code.
        // Changing STime to 9 gives the save keys something to write, so an unchanged table proves
        // that they do nothing.
        d->lines()->First();
        d->lines()->Edit();
        d->lines()->FieldByName("STime")->setAsString("9");
        for (Qt::Key key : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4})
            QTest::keyClick(d, key);
        d->reject();
    });
    editor.button(QStringLiteral("cardTimes"))->click();
    QCoreApplication::processEvents();
    // Sorted because the order of the rows is not under test. S0/0 shows that an item with no uses
    // left is listed as well.
    shown.sort();
    QCOMPARE(shown, QStringList({"S0/0", "S1/3"}));
    QVERIFY(readOnly);
    QVERIFY(headHidden);
    QCOMPARE(columnOf(f.db(), "SELECT SItemCode || '/' || CAST(STime AS VARCHAR(9)) FROM t_CardTime WHERE CardNo = 'C1' "
                              "ORDER BY SItemCode"),
             QStringList({"S0/0", "S1/3"}));
    QCOMPARE(messages.texts(), QStringList());
}

void TestQuickSpecialWindows::closedListSaysWhy_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("button");
    // One row for each engine and button. The button text also names the right the test grants, so
    // the strings must match the list's captions exactly.
    for (const QString &e : engines())
        for (const char *b : {"修改", "收款", "删除", "取消审核", "派工"})
            engineRow(e, b) << QString::fromUtf8(b);
}

// A list whose rows could not be read again is closed: its buttons say so
// instead of doing nothing.
void TestQuickSpecialWindows::closedListSaysWhy()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    // Grants viewing and the button's own right, so that the closed list is what stops the action
    // and not a missing permission.
    f.granted << QStringLiteral("快速工单录入-查询") << QStringLiteral("快速工单录入-") + button;
    FixedClock clock(QDate(2024, 3, 9));
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, INtime, ShopNo) VALUES ('KX240309001', ?, '01')",
                {QDateTime(QDate(2024, 3, 9), QTime(0, 0))});
    ScriptedMessages messages;
    TFrmDayInQs list;
    list.show();
    // Confirms that the list did open with its row, so the message below can only come from the
    // Close() that follows.
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    // Closing the query by hand puts the list in the state it is in after a failed refresh,
    // without having to make the database fail.
    list.QryMain()->Close();
    list.button(button)->click();
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("列表没有打开,请重新查询!")});
}

// Supplies main() with a QApplication, which widgets require. The moc output is included after it
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestQuickSpecialWindows)
#include "tst_quickspecialwindows.moc"
