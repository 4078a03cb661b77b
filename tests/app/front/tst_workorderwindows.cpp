#include "app/front/ReceiptService.h"
#include "app/front/SettlementBillService.h"
#include "app/front/widgets/FrontWindows.h"
#include "app/front/widgets/DispatchWindows.h"
#include "app/front/widgets/ReceiptDialog.h"
#include "app/front/widgets/WorkOrderList.h"
#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/WindowRegistry.h"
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
#include <QComboBox>
#include <QDateEdit>
#include <QInputDialog>
#include <QLineEdit>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestWorkOrderWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registered();
    void dayListNeedsItsRight_data() { addEngineRows(); }
    void dayListNeedsItsRight();
    void receiptWithWriteOff_data() { addEngineRows(); }
    void receiptWithWriteOff();
    void cardReceiptAboveOwed_data();
    void cardReceiptAboveOwed();
    void paidBillOnlyShowsReceipts_data() { addEngineRows(); }
    void paidBillOnlyShowsReceipts();
    void receiptsCorrectedInTheGrid_data();
    void receiptsCorrectedInTheGrid();
    void receiptRaisedInTheGridBoundByTheBill_data();
    void receiptRaisedInTheGridBoundByTheBill();
    void receiptOnAStaleDue_data();
    void receiptOnAStaleDue();
    void listButtons_data() { addEngineRows(); }
    void listButtons();
    void dispatchPrintsFieldsAndWorkers_data() { addEngineRows(); }
    void dispatchPrintsFieldsAndWorkers();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

void TestWorkOrderWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    RegisterFrontWindows();
}

void TestWorkOrderWindows::registered()
{
    for (const char *w : {"TFrmDayIn", "TFrmReceivRecord", "TFrmEditRptControl", "TFrmRptControl"})
        QVERIFY2(IsWindowClassRegistered(QString::fromLatin1(w)), w);
}

void TestWorkOrderWindows::dayListNeedsItsRight()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    const QString head = QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, INtime, TotalAmount) VALUES (?, ?, ?)");
    f.db().exec(head, {"WX240309001", QDateTime(QDate(2024, 3, 9), QTime(9, 0)), m("10.30").toVariant()});
    f.db().exec(head, {"KX240309001", QDateTime(QDate(2024, 3, 9), QTime(9, 0)), m("5").toVariant()});
    FixedClock clock(QDate(2024, 3, 9));
    ScriptedMessages messages;
    {
        TFrmDayIn list;
        list.show();
        QVERIFY(list.QryMain()->Active());
        QCOMPARE(list.QryMain()->RecordCount(), 0);
        QCOMPARE(list.QryTotal()->FieldByName("台数")->AsInteger(), 0);
    }
    f.granted << "工单录入-查询";
    f.db().exec("INSERT INTO tDictDlt (TableName, FieldName, CFieldName) VALUES ('t_ReceptionMst', 'CardNo', '会员卡号')");
    TFrmDayIn list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    // Fields no column shows are hidden columns with the dictionary's caption.
    TQZColumn *card = FindColumnByFieldName(list.grid(), "CardNo");
    QVERIFY(card);
    QCOMPARE(card->Title()->Caption(), QStringLiteral("会员卡号"));
    QVERIFY(!card->Visible());
    QCOMPARE(FindColumnByFieldName(list.grid(), "Slave")->Title()->Caption(), QStringLiteral("Slave"));
    QCOMPARE(list.current("BillNo"), QStringLiteral("WX240309001"));
    list.dateEdit()->setDate(QDate(2024, 3, 10));
    QCOMPARE(list.QryMain()->RecordCount(), 0);
    QCOMPARE(messages.texts(), QStringList());
}

void TestWorkOrderWindows::receiptWithWriteOff()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount) VALUES ('WX1', 200, 0, 0)");
    ScriptedMessages messages;
    messages.answer(MsgYes);
    TFrmReceivRecord dialog;
    dialog.setProperty("BillNo", QStringLiteral("WX1"));
    dialog.setProperty("DueAmount", m("200").toVariant());
    dialog.PrepareForBill();
    QVERIFY(!dialog.isViewMode());
    QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("200.00"));
    QCOMPARE(dialog.payKind()->currentText(), QStringLiteral("现金"));
    dialog.amountEdit()->setText("180");
    QVERIFY(dialog.OkClick());
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY(messages.texts().first().startsWith("剩余的20.00是否不收了"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT DecAmount FROM t_ReceptionMst")), m("20"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst")), m("180"));
}

// 200 by card on a bill of 170.20 asks before anything is taken: 是
// settles the bill and takes 170.20 off the card, 否 takes nothing and the
// dialog stays open for the amount to be corrected (no 挂账 below 0).
void TestWorkOrderWindows::cardReceiptAboveOwed_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("settle");
    QTest::addColumn<QString>("expected"); // Received, 挂账, card balance
    for (const QString &e : engines()) {
        engineRow(e, "是: settled") << true << "170.2000 0.0000 329.8000";
        engineRow(e, "否: nothing taken") << false << "0.0000 170.2000 500.0000";
    }
}

void TestWorkOrderWindows::cardReceiptAboveOwed()
{
    QFETCH(QString, engine);
    QFETCH(bool, settle);
    QFETCH(QString, expected);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount, CardNo, CardSum) "
                "VALUES ('WX1', 170.20, 0, 0, 'C1', 500)");
    ScriptedMessages messages;
    messages.answer(settle ? MsgYes : MsgNo);
    TFrmReceivRecord dialog;
    dialog.setProperty("BillNo", QStringLiteral("WX1"));
    dialog.setProperty("CardNo", QStringLiteral("C1"));
    dialog.setCardSum(m("500").toVariant());
    dialog.setProperty("DueAmount", m("170.20").toVariant());
    dialog.PrepareForBill();
    QCOMPARE(dialog.payKind()->currentText(), QStringLiteral("卡付"));
    dialog.amountEdit()->setText("200");
    QCOMPARE(dialog.OkClick(), settle);
    QCOMPARE(messages.texts(), QStringList{"收款金额大于应收金额170.20,多出29.80,是否只收应收金额170.20?"});
    SqlQuery q(f.db(), "SELECT Received, TotalAmount - Received - DecAmount FROM t_ReceptionMst");
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)).toString() + ' ' + Money::fromVariant(q.value(1)).toString() + ' ' +
                 Money::fromVariant(f.db().scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")).toString(),
             expected);
}

void TestWorkOrderWindows::paidBillOnlyShowsReceipts()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount) VALUES ('WX1', 10.30, 10.30, 0)");
    f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype) VALUES ('WX1', 5.10, '现金')");
    f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype, CardNo) VALUES ('WX1', 5.10, '卡付', 'C1')");
    ScriptedMessages messages;
    TFrmReceivRecord dialog;
    dialog.setProperty("BillNo", QStringLiteral("WX1"));
    dialog.setProperty("DueAmount", Money().toVariant());
    dialog.PrepareForBill();
    QVERIFY(dialog.isViewMode());
    QCOMPARE(dialog.rows()->RecordCount(), 2);
    // The cash row can be corrected; the card row's kind and card cannot
    // (its amount may be lowered: the card gets the difference back).
    TQZColumn *amount = FindColumnByFieldName(dialog.grid(), "Amount");
    QVERIFY(!amount->ReadOnly());
    dialog.rows()->Last();
    for (const char *field : {"Acctype", "CardNo"})
        QVERIFY2(FindColumnByFieldName(dialog.grid(), field)->ReadOnly(), field);
    QVERIFY(!amount->ReadOnly());
    QVERIFY(!FindColumnByFieldName(dialog.grid(), "Remark")->ReadOnly());
    // Closing brings Received to the receipts' sum.
    f.db().exec("UPDATE t_ReceptionMst SET Received = 0");
    dialog.reject();
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst")), m("10.20"));
}

// The receipts grid takes corrections as typed, in the receipts view and
// beside a new payment: a cash receipt's amount and remark are written with
// the bill's Received at once; a refused correction shows the row as
// stored; a row is deleted only once the grid's question is answered, a
// card payment going back to its card.
void TestWorkOrderWindows::receiptsCorrectedInTheGrid_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("viewMode");
    for (const QString &e : engines()) {
        engineRow(e, "receipts view") << true;
        engineRow(e, "beside a new payment, 未收款") << false;
    }
}

void TestWorkOrderWindows::receiptsCorrectedInTheGrid()
{
    QFETCH(QString, engine);
    QFETCH(bool, viewMode);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount) VALUES ('WX1', 20, 10.20, 0)");
    f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype) VALUES ('WX1', 5.10, '现金')");
    f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype, CardNo) VALUES ('WX1', 5.10, '卡付', 'C1')");
    ScriptedMessages messages;
    TFrmReceivRecord dialog;
    dialog.setProperty("BillNo", QStringLiteral("WX1"));
    dialog.setProperty("DueAmount", (viewMode ? Money() : m("9.80")).toVariant());
    dialog.PrepareForBill();
    QCOMPARE(dialog.isViewMode(), viewMode);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    TQZDBGrid *grid = dialog.grid();
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    const auto received = [&] { return Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst")); };
    // Typed into a cell: the first key opens its editor, Enter ends it.
    const auto typeInto = [&](const char *field, const QString &text) {
        grid->SetSelectedIndex(FindColumnByFieldName(grid, field)->Index());
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    // The cash row: amount and remark typed, the row left downwards.
    dialog.rows()->First();
    typeInto("Amount", "7.5");
    typeInto("Remark", "ok");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(columnOf(f.db(), "SELECT Remark FROM t_ReceptionDlt3 WHERE acctype = '现金'"), QStringList{"ok"});
    QCOMPARE(received(), m("12.60"));
    QCOMPARE(messages.texts(), QStringList());
    // Delete asks first: cancelled, the receipt stays.
    messages.answer(MsgCancel);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(dialog.rows()->RecordCount(), 2);
    QCOMPARE(messages.texts(), QStringList{"您是否确定删除?"});
    messages.clear();
    // A negative amount is refused, the stored row shown again.
    dialog.rows()->First();
    typeInto("Amount", "-1");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(messages.texts(), QStringList{"收款金额不正确: -1.0000"});
    dialog.rows()->First();
    QCOMPARE(dialog.rows()->FieldByName("Amount")->AsCurrency(), m("7.50"));
    // The card row deleted: its 5.10 goes back to the card.
    messages.clear();
    messages.answer(MsgOk);
    dialog.rows()->Last();
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(messages.texts(), QStringList{"您是否确定删除?"});
    QCOMPARE(dialog.rows()->RecordCount(), 1);
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("505.10"));
    QCOMPARE(received(), m("7.50"));
    dialog.reject();
    QCOMPARE(columnOf(f.db(), "SELECT acctype FROM t_ReceptionDlt3"), QStringList{"现金"});
    QCOMPARE(received(), m("7.50"));
}

// A bill of 12.44 paid 6.22 in cash: the cash receipt corrected in the grid
// may rise to what the bill can still receive (its total less what is
// written off) and no further, the cent above included, in the receipts
// view too, and counting a receipt another counter took after the dialog
// opened; refused, nothing is written and the row shows the receipt as
// stored again. A lowered receipt is written as before.
void TestWorkOrderWindows::receiptRaisedInTheGridBoundByTheBill_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("kind");     // standard or quick
    QTest::addColumn<QString>("bill");     // paid: 6.22 of 12.44; writtenOff: also 0.04 written off;
                                           // view: paid in full (6.22 twice), the receipts view;
                                           // paidMeanwhile: as paid, the rest taken at another counter
                                           // once the dialog is open
    QTest::addColumn<QString>("typed");    // the first receipt's new amount
    QTest::addColumn<QString>("expected"); // refusal | stored receipts | Received
    const QString paid = QStringLiteral("本单还应收6.22,这笔收款最多只能改为12.44!|6.2200|6.2200");
    for (const QString &e : engines()) {
        for (const char *kind : {"standard", "quick"}) {
            const QString k = QString::fromLatin1(kind);
            engineRow(e, k + ", raised far above the total") << k << "paid" << "500" << paid;
            engineRow(e, k + ", raised a cent above") << k << "paid" << "12.45" << paid;
            engineRow(e, k + ", raised to what is owed") << k << "paid" << "12.44" << "|12.4400|12.4400";
            engineRow(e, k + ", lowered") << k << "paid" << "3" << "|3.0000|3.0000";
            engineRow(e, k + ", raised past the write-off")
                << k << "writtenOff" << "12.41"
                << "本单还应收6.18,这笔收款最多只能改为12.40!|6.2200|6.2200";
            engineRow(e, k + ", raised to the write-off") << k << "writtenOff" << "12.40" << "|12.4000|12.4000";
            engineRow(e, k + ", receipts view, raised")
                << k << "view" << "6.23"
                << "本单还应收0.00,这笔收款最多只能改为6.22!|6.2200,6.2200|12.4400";
            engineRow(e, k + ", receipts view, lowered") << k << "view" << "6" << "|6.0000,6.2200|12.2200";
            engineRow(e, k + ", raised after another counter took the rest")
                << k << "paidMeanwhile" << "12.44"
                << "本单还应收0.00,这笔收款最多只能改为6.22!|6.2200,6.2200|12.4400";
        }
    }
}

void TestWorkOrderWindows::receiptRaisedInTheGridBoundByTheBill()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, bill);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    const QString no = kind == "quick" ? QStringLiteral("KX1") : QStringLiteral("WX1");
    const bool view = bill == "view";
    const Money writtenOff = bill == "writtenOff" ? m("0.04") : Money();
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount) VALUES (?, 12.44, ?, ?)",
                {no, (view ? m("12.44") : m("6.22")).toVariant(), writtenOff.toVariant()});
    for (int i = 0; i < (view ? 2 : 1); ++i)
        f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype) VALUES (?, 6.22, '现金')", {no});
    ScriptedMessages messages;
    TFrmReceivRecord dialog;
    dialog.setBillKind(kind == "quick" ? BillKind::quick() : BillKind::standard());
    dialog.setProperty("BillNo", no);
    dialog.setProperty("DueAmount", (view ? Money() : m("6.22") - writtenOff).toVariant());
    dialog.PrepareForBill();
    QCOMPARE(dialog.isViewMode(), view);
    if (bill == "paidMeanwhile")
        ReceiptService(f.db(), kShop)
            .record(kind == "quick" ? BillKind::quick() : BillKind::standard(),
                    ReceiptEntry{no, "6.22", "现金", QString(), QDate(2024, 3, 9), QString(), QString()}, m("6.22"),
                    false);
    dialog.rows()->First();
    dialog.rows()->Edit();
    dialog.rows()->FieldByName("Amount")->setAsCurrency(*Money::parse(typed));
    dialog.rows()->Post();

    QStringList stored;
    SqlQuery q(f.db(), "SELECT Amount FROM t_ReceptionDlt3 ORDER BY ID");
    q.exec();
    while (q.next())
        stored << Money::fromVariant(q.value(0)).toString();
    const Money received = Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst"));
    QCOMPARE(messages.texts().join(';') + '|' + stored.join(',') + '|' + received.toString(), expected);
    // The grid shows the receipt as it is stored.
    dialog.rows()->First();
    QCOMPARE(dialog.rows()->FieldByName("Amount")->AsCurrency().toString(), stored.first());
    dialog.reject();
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst")), received);
}

// The dialog was opened on 120.20 due (170.20 less 50 received) and 确定
// proposes paying it by card. Meanwhile another counter took 100, or the
// dialog's own grid corrected the 50 to 150: only 20.20 is owed. 确定 then
// takes no more than that: the stale due is refused with the figure now
// (应收 shows it and 本次收款 proposes it, so the next 确定 pays it), or,
// the grid's correction being the dialog's own, 应收 and 本次收款 follow it
// at once and 确定 pays 20.20 without a question; off the card too.
void TestWorkOrderWindows::receiptOnAStaleDue_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("messages");
    for (const QString &e : engines()) {
        engineRow(e, "another counter took 100") << "other" << QStringList{"应收金额已变为20.20,请重新确认本次收款!"};
        engineRow(e, "corrected in the grid") << "grid" << QStringList{};
    }
}

void TestWorkOrderWindows::receiptOnAStaleDue()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, messages);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount, CardNo, CardSum) "
                "VALUES ('WX1', 170.20, 50, 0, 'C1', 500)");
    f.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype) VALUES ('WX1', 50, '现金')");
    ScriptedMessages answers;
    answers.answer(MsgYes);
    TFrmReceivRecord dialog;
    dialog.setProperty("BillNo", QStringLiteral("WX1"));
    dialog.setProperty("CardNo", QStringLiteral("C1"));
    dialog.setCardSum(m("500").toVariant());
    dialog.setProperty("DueAmount", m("120.20").toVariant());
    dialog.PrepareForBill();
    QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("120.20"));
    if (meanwhile == "other") {
        ReceiptService(f.db(), kShop).record(BillKind::standard(), ReceiptEntry{"WX1", "100", "现金", QString(),
                                                                               QDate(2024, 3, 9), QString(), QString()},
                                             m("100"), false);
    } else {
        dialog.rows()->First();
        dialog.rows()->Edit();
        dialog.rows()->FieldByName("Amount")->setAsCurrency(m("150"));
        dialog.rows()->Post();
        QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("20.20"));
    }
    bool written = dialog.OkClick();
    if (!written) {
        QCOMPARE(dialog.amountEdit()->text(), QStringLiteral("20.20"));
        written = dialog.OkClick();
    }
    QVERIFY(written);
    QCOMPARE(answers.texts(), messages);
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Received FROM t_ReceptionMst")), m("170.20"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Amount FROM t_ReceptionDlt3 WHERE acctype = '卡付'")), m("20.20"));
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("479.80"));
}

// 修改 of an approved bill is refused until 取消审核; the rename reaches every
// bill of the customer code; 删除 asks first and removes the bill.
void TestWorkOrderWindows::listButtons()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    for (const char *r : {"工单录入-查询", "工单录入-修改", "工单录入-删除", "工单录入-取消审核"})
        f.granted << QString::fromUtf8(r);
    const QString head = QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, INtime, CCode, State, ShopNo) VALUES (?, ?, ?, ?, '01')");
    f.db().exec(head, {"WX240309001", QDateTime(QDate(2024, 3, 9), QTime(9, 0)), "C001", "已审核"});
    f.db().exec(head, {"WX240301001", QDateTime(QDate(2024, 3, 1), QTime(9, 0)), "C001", QVariant()});
    FixedClock clock(QDate(2024, 3, 9));
    ScriptedMessages messages;
    TFrmDayIn list;
    list.show();
    QCOMPARE(list.QryMain()->RecordCount(), 1);
    list.BtnEditClick();
    QCOMPARE(messages.texts(), QStringList{"已审核不得修改"});
    list.BtnUnApproveClick();
    QVERIFY(f.db().scalar("SELECT State FROM t_ReceptionMst WHERE BillNo = 'WX240309001'").isNull());

    whenShown<QInputDialog>([](QInputDialog *d) {
        d->setTextValue(QStringLiteral("C002"));
        d->accept();
    });
    list.RenameCustomerClick();
    QCOMPARE(columnOf(f.db(), "SELECT CCode FROM t_ReceptionMst ORDER BY BillNo"), QStringList({"C002", "C002"}));

    messages.clear();
    messages.answer(MsgOk);
    list.BtnDeleteClick();
    QCOMPARE(messages.texts(), QStringList{"是否要删除。"});
    QCOMPARE(columnOf(f.db(), "SELECT BillNo FROM t_ReceptionMst"), QStringList{"WX240301001"});
    QCOMPARE(list.QryMain()->RecordCount(), 0);
}

// The dispatch print hands the head with B1…D3 and the bill's workers
// merged beside its service lines to the report dialog.
void TestWorkOrderWindows::dispatchPrintsFieldsAndWorkers()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    f.granted << "美容派工单-打印";
    f.db().exec("INSERT INTO t_ReceptionMst (BillNo, ReBillNo, INtime, ShopNo) VALUES ('WX1', 'NO.4-03-09-12345', ?, '01')",
                {QDateTime(QDate(2024, 3, 9), QTime(0, 0))});
    f.db().exec("INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemCode, SItemName) VALUES ('WX1', 1, 'S1', '洗车')");
    f.db().exec("INSERT INTO t_Receptiondltpg (BillNo, ItemIndex, SItemCode, SItemName, MainWorker, TimeQty, TimeAmount) "
                "VALUES ('WX1', 1, 'S1', '洗车', '王五', 1, 5.10)");
    QStringList got;
    SetReportDialog([&](const QString &cls, QWidget *, const QString &, const QList<TDataSet *> &sets) {
        TDataSet *head = sets.value(0);
        TDataSet *merged = sets.value(1);
        merged->First();
        got << cls << head->FieldByName("B1")->AsString() + head->FieldByName("B2")->AsString() +
                          head->FieldByName("B3")->AsString() + head->FieldByName("B4")->AsString() +
                          head->FieldByName("D1")->AsString() + head->FieldByName("D2")->AsString() +
                          head->FieldByName("D3")->AsString()
            << merged->FieldByName("SItemName")->AsString() + "/" + merged->FieldByName("O_MainWorker")->AsString();
    });
    ScriptedMessages messages;
    TFrmEditRptControl editor;
    editor.setProperty("OldBillNo", QStringLiteral("WX1"));
    editor.show();
    editor.PrintClick();
    SetReportDialog({});
    QCOMPARE(got, QStringList({"美容派工单", "40309123" "40309", "洗车/王五"}));
}

QTEST_MAIN(TestWorkOrderWindows)
#include "tst_workorderwindows.moc"
