#include "app/front/widgets/ReceiptDialog.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// The receipts grid of the receipt dialog writes back only what the
// operator changed, and never over a receipt another counter changed since
// the grid showed it.
class TestStaleReceiptRows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rowWrittenBackFromTheGrid_data();
    void rowWrittenBackFromTheGrid();
    void pendingRowRefusedUnderOk_data();
    void pendingRowRefusedUnderOk();
    void committedChangeShownAsDone_data();
    void committedChangeShownAsDone();
    void rowCorrectedTwice_data();
    void rowCorrectedTwice();
    void typedAmountStaysAfterCorrection_data() { addEngineRows(); }
    void typedAmountStaysAfterCorrection();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

const QString kElsewhere = QStringLiteral("这条记录已在其他电脑上被修改或删除,本次修改没有保存,已重新显示保存的内容!");

// Bill WX1 of 20.00 with one receipt of 15.00 (cash, or by card C1 whose
// balance is then 485.00), its receipt dialog open on the 5.00 due.
void addBillPaid15(Database &db, bool card)
{
    addBillFixture(db);
    db.exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount) VALUES ('WX1', 20, 15, 0)");
    db.exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype, CardNo) VALUES ('WX1', 15, ?, ?)",
            {card ? "卡付" : "现金", card ? "C1" : ""});
    if (card)
        db.exec("UPDATE t_Card SET Amount = 485 WHERE CardNo = 'C1'");
}

// Another counter lowers the receipt to 5.00 and commits: 10.00 handed
// back (to the card for a card receipt), Received 5.00.
void lowerElsewhere(Database &db, bool card)
{
    db.exec("UPDATE t_ReceptionDlt3 SET Amount = 5");
    db.exec("UPDATE t_ReceptionMst SET Received = 5");
    if (card)
        db.exec("UPDATE t_Card SET Amount = 495 WHERE CardNo = 'C1'");
}

// Bill WX1 paid 15.00 (addBillPaid15), its receipt dialog open at this
// counter on the 5.00 due.
struct ReceiptsOpen {
    ReceiptsOpen(const QString &engine, bool card) : f(engine), billed(addBill(f, card))
    {
        dialog.setProperty("BillNo", QStringLiteral("WX1"));
        dialog.setProperty("DueAmount", m("5").toVariant());
        dialog.PrepareForBill();
    }
    static bool addBill(ShellServicesFixture &f, bool card)
    {
        appSession().currentShopNo = kShop;
        addBillPaid15(f.db(), card);
        return true;
    }
    Database &db() { return f.db(); }

    ShellServicesFixture f;
    bool billed;
    ScriptedMessages messages;
    TFrmReceivRecord dialog;
};

QLabel *dueLabel(TFrmReceivRecord &dialog)
{
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (l->text().startsWith(QStringLiteral("应收：")))
            return l;
    return nullptr;
}

// The stored receipts (amount:remark) | Received | the grid's amounts |
// 应收 and the 本次收款 proposed | C1's balance.
QString state(ReceiptsOpen &o)
{
    Database &db = o.db();
    TFrmReceivRecord &dialog = o.dialog;
    QLabel *due = dueLabel(dialog);
    QStringList stored;
    SqlQuery q(db, "SELECT Amount, Remark FROM t_ReceptionDlt3 ORDER BY ID");
    q.exec();
    while (q.next())
        stored << Money::fromVariant(q.value(0)).toString() + ':' + q.value(1).toString();
    QStringList shown;
    for (dialog.rows()->First(); !dialog.rows()->Eof(); dialog.rows()->Next())
        shown << dialog.rows()->FieldByName("Amount")->AsCurrency().toString();
    return stored.join(',') + '|' + Money::fromVariant(db.scalar("SELECT Received FROM t_ReceptionMst")).toString() +
           '|' + shown.join(',') + '|' + due->text() + ' ' + dialog.amountEdit()->text() + '|' +
           Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")).toString();
}

// The first receipt in the grid: "remark" or "amount:N" typed and posted,
// or "delete" (a refusal leaves the row in the grid).
void act(TFrmReceivRecord &dialog, const QString &action)
{
    dialog.rows()->First();
    if (action == "delete") {
        try {
            dialog.rows()->Delete();
        } catch (const EAbort &) {
            // refused: the grid keeps the row
        }
        return;
    }
    dialog.rows()->Edit();
    if (action == "remark")
        dialog.rows()->FieldByName("Remark")->setAsString(QStringLiteral("改"));
    else
        dialog.rows()->FieldByName("Amount")->setAsCurrency(*Money::parse(action.section(':', 1)));
    dialog.rows()->Post();
}

} // namespace

void TestStaleReceiptRows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
}

// A row corrected or deleted in the grid after another counter lowered the
// receipt from 15.00 to 5.00 writes nothing: the message, then the grid
// and 应收 as stored (a stale 卡付 row too, not the card rule's message).
// A row nobody else changed corrects and deletes as before. Either way
// 本次收款 proposes what is owed now.
void TestStaleReceiptRows::rowWrittenBackFromTheGrid_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("card");
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QString>("action"); // remark | amount:N | delete
    QTest::addColumn<QString>("expected"); // messages | state()
    const QString cashAsStored = kElsewhere + "|5.0000:|5.0000|5.0000|应收：15.00 15.00|500.0000";
    const QString cardAsStored = kElsewhere + "|5.0000:|5.0000|5.0000|应收：15.00 15.00|495.0000";
    for (const QString &e : engines()) {
        engineRow(e, "stale cash row, remark corrected") << false << true << "remark" << cashAsStored;
        engineRow(e, "stale cash row, amount corrected") << false << true << "amount:12" << cashAsStored;
        engineRow(e, "stale cash row deleted") << false << true << "delete" << cashAsStored;
        engineRow(e, "stale card row, remark corrected") << true << true << "remark" << cardAsStored;
        engineRow(e, "stale card row deleted") << true << true << "delete" << cardAsStored;
        engineRow(e, "cash row, remark corrected") << false << false << "remark" << "|15.0000:改|15.0000|15.0000|应收：5.00 5.00|500.0000";
        engineRow(e, "cash row, amount corrected") << false << false << "amount:12" << "|12.0000:|12.0000|12.0000|应收：8.00 8.00|500.0000";
        engineRow(e, "cash row deleted") << false << false << "delete" << "||0.0000||应收：20.00 20.00|500.0000";
        engineRow(e, "card row, amount lowered") << true << false << "amount:10" << "|10.0000:|10.0000|10.0000|应收：10.00 10.00|490.0000";
        engineRow(e, "card row deleted") << true << false << "delete" << "||0.0000||应收：20.00 20.00|500.0000";
    }
}

void TestStaleReceiptRows::rowWrittenBackFromTheGrid()
{
    QFETCH(QString, engine);
    QFETCH(bool, card);
    QFETCH(bool, stale);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    ReceiptsOpen o(engine, card);
    o.messages.answer(MsgOk);
    if (stale)
        lowerElsewhere(o.db(), card);
    act(o.dialog, action);
    QCOMPARE(o.messages.texts().join(';') + '|' + state(o), expected);
}

// A correction still typed in the grid when 确定 is pressed: refused (a
// receipt raised past the bill, or a row another counter changed), 确定
// records nothing and the dialog stays open on the stored receipts and the
// due now.
void TestStaleReceiptRows::pendingRowRefusedUnderOk_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("stale");
    QTest::addColumn<QString>("expected"); // messages | state() | open
    for (const QString &e : engines()) {
        engineRow(e, "raised past the bill")
            << false << "本单还应收5.00,这笔收款最多只能改为20.00!|15.0000:|15.0000|15.0000|应收：5.00 5.00|500.0000|open";
        engineRow(e, "changed at another counter") << true << kElsewhere + "|5.0000:|5.0000|5.0000|应收：15.00 15.00|500.0000|open";
    }
}

void TestStaleReceiptRows::pendingRowRefusedUnderOk()
{
    QFETCH(QString, engine);
    QFETCH(bool, stale);
    QFETCH(QString, expected);
    ReceiptsOpen o(engine, false);
    o.messages.answer(MsgYes);
    o.dialog.show();
    if (stale)
        lowerElsewhere(o.db(), false);
    o.dialog.rows()->First();
    o.dialog.rows()->Edit();
    if (stale)
        o.dialog.rows()->FieldByName("Remark")->setAsString(QStringLiteral("改"));
    else
        o.dialog.rows()->FieldByName("Amount")->setAsCurrency(m("500"));
    QPushButton *ok = nullptr;
    for (QPushButton *b : o.dialog.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("确定"))
            ok = b;
    QVERIFY(ok);
    ok->click();
    QCOMPARE(o.messages.texts().join(';') + '|' + state(o) + '|' + (o.dialog.isVisible() ? "open" : "closed"),
             expected);
}

// A correction or deletion committed, then the bill's due cannot be read
// again (a stored figure that is no money, set by a trigger on the
// receipts): the change is shown as done, not as a failed write, the
// deleted row leaving the grid; 应收 stays as it was shown.
void TestStaleReceiptRows::committedChangeShownAsDone_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("action");   // remark | delete
    QTest::addColumn<QString>("expected"); // messages | state()
    for (const QString &e : engines()) {
        engineRow(e, "remark corrected") << "remark" << "|15.0000:改|15.0000|15.0000|应收：5.00 5.00|500.0000";
        engineRow(e, "deleted") << "delete" << "||0.0000||应收：5.00 5.00|500.0000";
    }
}

void TestStaleReceiptRows::committedChangeShownAsDone()
{
    QFETCH(QString, engine);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    ReceiptsOpen o(engine, false);
    Database &db = o.db();
    // A text the embedded engine keeps as it is; a figure past what money
    // holds where the column takes only numbers.
    const bool sqlite = db.engine() == Engine::SQLite;
    const QString unreadable = QStringLiteral("UPDATE t_ReceptionMst SET DecAmount = %1")
                                   .arg(sqlite ? QStringLiteral("'unreadable'") : QStringLiteral("1000000000000"));
    if (sqlite) {
        for (const char *event : {"UPDATE", "DELETE"})
            db.exec(QStringLiteral("CREATE TRIGGER unreadable_%1 AFTER %1 ON t_ReceptionDlt3 BEGIN %2; END")
                        .arg(QString::fromLatin1(event), unreadable));
    } else {
        db.exec(QStringLiteral("CREATE FUNCTION unreadable() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN %1; "
                               "RETURN NULL; END $$")
                    .arg(unreadable));
        db.exec(QStringLiteral("CREATE TRIGGER unreadable AFTER UPDATE OR DELETE ON t_ReceptionDlt3 "
                               "FOR EACH ROW EXECUTE FUNCTION unreadable()"));
    }
    act(o.dialog, action);
    QCOMPARE(o.messages.texts().join(';') + '|' + state(o), expected);
}

void TestStaleReceiptRows::rowCorrectedTwice_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("edits");  // each posted on its own: field=text
    QTest::addColumn<bool>("elsewhere");     // another counter stores 说明 before the first edit
    QTest::addColumn<QString>("expected");   // messages | acctype BNO Remark stored
    for (const QString &e : engines()) {
        engineRow(e, "支付方式 typed with a leading blank, then 说明")
            << QStringList{"acctype= 支票", "Remark=改"} << false << "|支票| 001|改";
        engineRow(e, "说明 twice on a row of a blank") << QStringList{"Remark=改", "Remark=又改"} << false
                                                     << "|现金| 001|又改";
        engineRow(e, "说明 corrected elsewhere meanwhile") << QStringList{"Remark=改"} << true
                                                         << kElsewhere + "|现金| 001|别处";
    }
}

// A receipt corrected in the grid, then corrected again: what the first
// correction stored (支付方式 trimmed) is what the grid shows, so the
// second is not taken for another counter's change.
void TestStaleReceiptRows::rowCorrectedTwice()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, edits);
    QFETCH(bool, elsewhere);
    QFETCH(QString, expected);
    ReceiptsOpen o(engine, false);
    o.db().exec("UPDATE t_ReceptionDlt3 SET BNO = ' 001'");
    o.dialog.PrepareForBill();
    if (elsewhere)
        o.db().exec("UPDATE t_ReceptionDlt3 SET Remark = '别处'");
    for (const QString &edit : edits) {
        o.dialog.rows()->First();
        o.dialog.rows()->Edit();
        o.dialog.rows()->FieldByName(edit.section('=', 0, 0))->setAsString(edit.section('=', 1));
        o.dialog.rows()->Post();
    }
    SqlQuery q(o.db(), "SELECT acctype, BNO, Remark FROM t_ReceptionDlt3");
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(o.messages.texts().join(';') + '|' + q.value(0).toString() + '|' + q.value(1).toString() + '|' +
                 q.value(2).toString(),
             expected);
}

// An amount the operator typed into 本次收款 is his: a correction in the
// grid moves 应收 only.
void TestStaleReceiptRows::typedAmountStaysAfterCorrection()
{
    QFETCH(QString, engine);
    ReceiptsOpen o(engine, false);
    o.dialog.amountEdit()->setText(QStringLiteral("3"));
    act(o.dialog, QStringLiteral("amount:12"));
    QCOMPARE(o.messages.texts().join(';') + '|' + state(o), QStringLiteral("|12.0000:|12.0000|12.0000|应收：8.00 3|500.0000"));
}

QTEST_MAIN(TestStaleReceiptRows)
#include "tst_stalereceiptrows.moc"
