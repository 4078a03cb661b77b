/*
 * Checks how payments on settlement bills are planned, recorded, corrected and removed, and how
 * the bill head, its receipts and the member card stay in step. A payment first goes through
 * plan(), which compares the typed amount with what is due, then decide(), which turns the
 * cashier's answer into a decision, then record(), which writes it. The tests run each row on its
 * own scratch database, act through the services, and read the tables back as compact strings to
 * compare. A second connection to the same scratch database plays the other counter. Corrections
 * and deletes run inside a transaction that the caller opens and commits.
 */
#include "app/front/DayListQueries.h"
#include "app/front/QuickBillService.h"
#include "app/front/ReceiptService.h"
#include "app/front/SettlementBillService.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/data/QzMemTable.h"
#include "platform/AdoQuery.h"
#include "tests/app/front/BillTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. Tests that vary by nothing but the engine fill them inline with
// addEngineRows(); the others start with addEngineColumn() and add their own columns, so each case
// is repeated for each engine.
class TestReceipts : public QObject {
    Q_OBJECT
private slots:
    void receipts_data();
    void receipts();
    void refusedAmounts_data();
    void refusedAmounts();
    void staleDueNeverOverpays_data();
    void staleDueNeverOverpays();
    void resaveCountsReceiptsTakenMeanwhile_data();
    void resaveCountsReceiptsTakenMeanwhile();
    void texts_data();
    void texts();
    void receivedCountsOtherCounters_data() { addEngineRows(); }
    void receivedCountsOtherCounters();
    void deletedBillGetsNoReceipt_data() { addEngineRows(); }
    void deletedBillGetsNoReceipt();
    void viewModeRefreshesReceived_data() { addEngineRows(); }
    void viewModeRefreshesReceived();
    void correctedReceipt_data();
    void correctedReceipt();
    void removedReceipt_data();
    void removedReceipt();
    void lowerTotalAfterReceipt_data();
    void lowerTotalAfterReceipt();
    void writeOffBoundByLowerTotal_data();
    void writeOffBoundByLowerTotal();
    void dayList_data() { addEngineRows(); }
    void dayList();
    void deleteGivesEverythingBack_data();
    void deleteGivesEverythingBack();
};

namespace {

// Writes a bill head straight into the table, past the services, so a test can start from figures
// of its choice. Received is stored as given and no receipt row goes with it: a test that needs
// the two to agree has to insert the receipts itself. ThisCardSum is left out, which is why
// headState() shows "-" until a card movement fills it.
void addBill(Database &db, const QString &no, const char *total, const char *received = "0", const char *dec = "0",
             const QString &card = QString(), const char *cardSum = "0")
{
    db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, INtime, TotalAmount, Received, DecAmount, CardNo, CardSum, "
                           "ShopNo) VALUES (?, ?, ?, ?, ?, ?, ?, '01')"),
            {no, QDateTime(QDate(2024, 3, 9), QTime(10, 0)), m(total).toVariant(), m(received).toVariant(),
             m(dec).toVariant(), card, m(cardSum).toVariant()});
}

// The amount stays text, as typed in the dialog, because parsing it is part of what plan() is
// tested for ("abc" and "-5" must be refused there). Remark and voucher stay empty; texts() fills
// them afterwards.
ReceiptEntry entry(const QString &bill, const QString &amount, const QString &kind = QStringLiteral("现金"),
                   const QString &card = QString())
{
    return ReceiptEntry{bill, amount, kind, QString(), QDate(2024, 3, 9), QString(), card};
}

// Returns Received/DecAmount/ThisCardSum with four decimals, for example "180.0000/20.0000/-". A
// null ThisCardSum becomes "-" so that a bill no card has paid differs from one whose card was
// emptied, which shows 0.0000. A bill that does not exist gives "none".
QString headState(Database &db, const QString &bill)
{
    SqlQuery q(db, QStringLiteral("SELECT Received, DecAmount, ThisCardSum FROM t_ReceptionMst WHERE BillNo = ?"));
    q.exec({bill});
    if (!q.next())
        return QStringLiteral("none");
    return Money::fromVariant(q.value(0)).toString() + '/' + Money::fromVariant(q.value(1)).toString() + '/' +
           (q.value(2).isNull() ? QStringLiteral("-") : Money::fromVariant(q.value(2)).toString());
}

// A bill of each settlement kind ("standard", "quick", "special") saved as
// its editor saves it, keeping the number and head ID; the quick bill's set
// 全套 holds one line S2 at `setPrice`.
struct KindSaver {
    // A name other than "quick" or "special" falls through to the standard kind. The set is
    // inserted for all three kinds, so the tests can put it on the bill head without asking which
    // kind they run; each saver needs a fresh database for it.
    KindSaver(Database &db, const QString &name, const char *setPrice, BillSaveSettings settings = {})
        : kind(name == "quick" ? BillKind::quick() : name == "special" ? BillKind::special() : BillKind::standard()),
          isQuick(name == "quick"), bills(db, DocumentContext{kShop, [] { return QDate(2024, 3, 9); }}, settings),
          quick(bills)
    {
        db.exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('全套')");
        db.exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('全套', 'S2', ?, 1)",
                {m(setPrice).toVariant()});
    }
    DocumentSaveResult save(SettlementBill &b)
    {
        // The quick kind has its own service; the other two share the bill service and differ in
        // the kind passed. The number and head ID of the result are written back into the bill, so
        // that the next save() addresses the same stored bill instead of a new one.
        const DocumentSaveResult r = isQuick ? quick.save(b, false) : bills.save(kind, b);
        b.openBillNo = r.billNo;
        b.openHeadId = r.headId;
        b.head.set("BillNo", r.billNo);
        return r;
    }
    const BillKind kind;
    const bool isQuick;
    // quick is constructed from bills, and members are initialized in the order they are declared,
    // so bills must stay above quick. kind and isQuick depend on the name alone.
    SettlementBillService bills;
    QuickBillService quick;
};

} // namespace

void TestReceipts::receipts_data()
{
    // The payments of a row are made in order on one bill, each as kind:amount:answer. The
    // expected text is headState() followed by the balance and state of card C1, whose balance is
    // 500 unless receipts() lowers it for that row.
    addEngineColumn();
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("dec");
    QTest::addColumn<QStringList>("payments"); // kind:amount:answer (y/n) when asked
    QTest::addColumn<QString>("expected");     // Received/DecAmount/ThisCardSum card Amount state
    for (const QString &e : engines()) {
        // 180 on a due of 200 leaves 20 short, so the plan asks: y moves the 20 to DecAmount,
        // while n, in the next row, leaves it owed with DecAmount at 0.
        engineRow(e, "180 of 200, written off") << "200" << "0" << "0" << QStringList{"现金:180:y"}
                                                << "180.0000/20.0000/- 500.0000 使用";
        engineRow(e, "180 of 200, owed") << "200" << "0" << "0" << QStringList{"现金:180:n"}
                                         << "180.0000/0.0000/- 500.0000 使用";
        // The tag matters here: receipts() looks for "card pays" in it and sets the card to 150,
        // so that this payment empties it and its state turns to 已完卡.
        engineRow(e, "card pays its whole balance") << "150" << "0" << "0" << QStringList{"卡付:150:n"}
                                                    << "150.0000/0.0000/0.0000 0.0000 已完卡";
        // Guards against binary fractions: 0.1 + 0.2 in doubles is not 0.3, and a tiny rest would
        // keep the card in use. The "0.3" in the tag makes receipts() set the card's balance to
        // 0.3.
        engineRow(e, "0.1 + 0.2 on 0.3 is exactly 0") << "0.30" << "0" << "0" << QStringList{"卡付:0.1:n", "卡付:0.2:n"}
                                                      << "0.3000/0.0000/0.0000 0.0000 已完卡";
        // The due is 200 - 150 - 20 = 30, so 10.30 falls short and the plan asks. Although the
        // answer is y, the missing 19.70 is not added to the write-off: DecAmount stays at 20 and
        // Received becomes 150 + 10.30 = 160.30.
        engineRow(e, "a second payment keeps DecAmount") << "200" << "150" << "20" << QStringList{"现金:10.30:y"}
                                                         << "160.3000/20.0000/- 500.0000 使用";
        // A due with a third decimal must be payable exactly as proposed. If the amount were
        // rounded to cents, it would no longer equal the due and the plan would ask.
        engineRow(e, "due of 26.664 paid as proposed") << "26.664" << "0" << "0" << QStringList{"现金:26.664:n"}
                                                       << "26.6640/0.0000/- 500.0000 使用";
        // Above what is owed: 是 settles the bill with what is owed and the
        // card pays only that; 否 takes nothing (the amount is corrected):
        // no receipt keeps more than is owed, no bill owes money back.
        engineRow(e, "200 by card on 170.20, settled") << "170.20" << "0" << "0" << QStringList{"卡付:200:y"}
                                                          << "170.2000/0.0000/329.8000 329.8000 使用";
        engineRow(e, "200 by card on 170.20, 否") << "170.20" << "0" << "0" << QStringList{"卡付:200:n"}
                                                     << "0.0000/0.0000/- 500.0000 使用";
        // The refused first try must leave no trace: the second payment finds the full 170.20
        // still due, matches it without a question, and the card drops once, from 500 to 329.80.
        engineRow(e, "200 by card on 170.20, 否 then 170.20") << "170.20" << "0" << "0"
                                                               << QStringList{"卡付:200:n", "卡付:170.20:n"}
                                                               << "170.2000/0.0000/329.8000 329.8000 使用";
        // With 150 received and 20 written off, 30 is due. Of the 40 offered the receipt keeps 30,
        // giving 180 received, and the write-off stays as it was.
        engineRow(e, "cash above the rest after a write-off") << "200" << "150" << "20" << QStringList{"现金:40:y"}
                                                               << "180.0000/20.0000/- 500.0000 使用";
    }
}

// Takes the payments of a row one after another the way the dialog does: work out the due, plan,
// answer the question, record. The result is compared once, at the end, so a wrong step in the
// middle shows up in the final figures.
void TestReceipts::receipts()
{
    QFETCH(QString, engine);
    QFETCH(QString, total);
    QFETCH(QString, received);
    QFETCH(QString, dec);
    QFETCH(QStringList, payments);
    QFETCH(QString, expected);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addBillFixture(db);
    // The row's tag selects the card balance, so renaming a tag that contains "card pays" or "0.3"
    // changes the test. The balance has to be set before the first plan reads it.
    if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).contains("card pays"))
        db.exec("UPDATE t_Card SET Amount = 150 WHERE CardNo = 'C1'");
    if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).contains("0.3"))
        db.exec("UPDATE t_Card SET Amount = 0.3 WHERE CardNo = 'C1'");
    addBill(db, "WX1", qPrintable(total), qPrintable(received), qPrintable(dec), "C1", "500");
    // A bill that starts with money received needs a receipt behind it, because the due below is
    // built from receivedTotal() and not from the head. The amount is fixed at 150, which fits as
    // the rows with a nonzero received use 150.
    if (!m(received.toLatin1().constData()).isZero())
        db.exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype) VALUES ('WX1', ?, '现金')", {m("150").toVariant()});
    ReceiptService service(db, kShop);
    for (const QString &p : payments) {
        const QStringList parts = p.split(':');
        const bool card = parts[0] == "卡付";
        const ReceiptEntry e = entry("WX1", parts[1], parts[0], card ? QStringLiteral("C1") : QString());
        // Worked out anew for each payment from the total, the receipts so far and the write-off.
        // For 0.1 and then 0.2 on 0.30 the due is 0.30 first and 0.20 second, so the second
        // payment matches it. The query needs no WHERE, since the database holds one bill.
        const Money due = m(qPrintable(total)) - service.receivedTotal("WX1") -
                          Money::fromVariant(db.scalar("SELECT DecAmount FROM t_ReceptionMst"));
        // A balance is handed to the plan just for card payments; cash has none to check against.
        const auto balance = card ? std::optional<Money>(Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")))
                                  : std::nullopt;
        const ReceiptPlan plan = service.plan(e, due, balance);
        // The question must come exactly when the amount differs from the due, whether below
        // (write off or owe) or above (settle or correct).
        QCOMPARE(plan.asks(), plan.amount != due);
        // The answer counts only if the plan asked; otherwise decide() gets false. A decision that
        // takes nothing, as after 否 to an amount above the due, is still passed to record(), which
        // must then leave bill and card as they were.
        service.record(BillKind::standard(), e, plan.decide(plan.asks() && parts[2] == "y"));
    }
    const QString card = Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")).toString() + ' ' +
                         db.scalar("SELECT State FROM t_Card WHERE CardNo = 'C1'").toString();
    QCOMPARE(headState(db, "WX1") + ' ' + card, expected);
}

void TestReceipts::refusedAmounts_data()
{
    // The rows give the message plan() must raise for a bill of 200 and a card holding 150. An
    // amount of 160 is below the due, so it is the card's balance alone that refuses it.
    addEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    for (const QString &e : engines()) {
        engineRow(e, "not a number") << "现金" << "abc" << "收款金额不正确: abc";
        engineRow(e, "negative") << "现金" << "-5" << "收款金额不正确: -5";
        engineRow(e, "card above its balance") << "卡付" << "160" << "卡金额不足,不能收款!";
        // The trailing blank in the kind is a marker for the test: refusedAmounts() then leaves
        // the card number empty and trims the blank off before the kind reaches the service.
        engineRow(e, "卡付 without a card") << "卡付 " << "10" << "没有会员卡号,请选择其他付款方式,否则不能收款!";
    }
}

// Checks the refusal twice for card payments: first in plan(), against the balance the dialog was
// given, then in record(), against the balance stored on the card. Neither may write anything.
void TestReceipts::refusedAmounts()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addBillFixture(db);
    db.exec("UPDATE t_Card SET Amount = 150 WHERE CardNo = 'C1'");
    addBill(db, "WX1", "200");
    ReceiptService service(db, kShop);
    const bool noCard = kind.endsWith(' ');
    const ReceiptEntry e = entry("WX1", amount, kind.trimmed(), noCard ? QString() : QStringLiteral("C1"));
    try {
        // The due and the balance are passed in by the caller; they match the bill and card
        // prepared above. QFAIL leaves the test at once, so the checks further down are reached
        // only after a refusal.
        service.plan(e, m("200"), m("150"));
        QFAIL("accepted");
    } catch (const ReceiptError &err) {
        QCOMPARE(err.message(), message);
    }
    // Under lock too: the card ledger refuses what the dialog's balance missed.
    if (kind == "卡付") {
        try {
            // Skips the plan and hands over 160 directly. The bill owes 200, so the limit on the
            // bill does not apply and the refusal has to come from the card, which holds 150. The
            // row with the trailing blank does not get here, as its kind is not equal to 卡付.
            service.record(BillKind::standard(), e, m("160"), false);
            QFAIL("recorded");
        } catch (const DocumentError &err) {
            QCOMPARE(err.message(), QStringLiteral("卡金额不足,不能收款!"));
        }
    }
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_ReceptionDlt3").toInt(), 0);
    QCOMPARE(headState(db, "WX1"), QStringLiteral("0.0000/0.0000/-"));
}

// A receipt never keeps more than the bill owes when it is written. The
// amount was decided on a due that went stale before the receipt was
// written: another counter took 100, the dialog's own grid corrected a
// receipt, the same decision came twice, or a caller gave an amount without
// a due. Nothing is written and the refusal names what is owed now; decided
// again on that figure, the bill ends paid exactly and the card charged
// only by what its receipts keep.
void TestReceipts::staleDueNeverOverpays_data()
{
    // Each row starts from 170.20 with 50 received, so the decision is made on a due of 120.20.
    // Taking 100 more, or correcting the 50 to 150, leaves 20.20; correcting it to 10 leaves
    // 160.20; recording the same decision twice leaves 0.00. The refusal has to name that new
    // figure.
    addEngineColumn();
    QTest::addColumn<QString>("meanwhile"); // other | corrected | twice | none
    QTest::addColumn<QString>("payment");   // kind:amount:answer
    QTest::addColumn<QString>("refusal");
    for (const QString &e : engines()) {
        engineRow(e, "200 by card settling, 100 taken meanwhile")
            << "other" << "卡付:200:y" << "应收金额已变为20.20,请重新确认本次收款!";
        engineRow(e, "the due in cash, 100 taken meanwhile")
            << "other" << "现金:120.20:n" << "应收金额已变为20.20,请重新确认本次收款!";
        engineRow(e, "the due by card, receipt corrected from 50 to 150")
            << "corrected" << "卡付:120.20:n" << "应收金额已变为20.20,请重新确认本次收款!";
        // Here the due has risen, so the decided 120.20 would still fit on the bill. It is refused
        // all the same: a decision holds only for the due it was made on, not merely for amounts
        // that would overpay.
        engineRow(e, "the due by card, receipt corrected from 50 to 10")
            << "corrected-down" << "卡付:120.20:n" << "应收金额已变为160.20,请重新确认本次收款!";
        engineRow(e, "the same decision twice") << "twice" << "卡付:120.20:n" << "应收金额已变为0.00,请重新确认本次收款!";
        // This row records a bare amount and no decision, so there is no earlier due to compare
        // with. The remaining check is the amount against what is owed, 170.20 against 120.20, and
        // it has its own message.
        engineRow(e, "an amount without a due") << "none" << "卡付:170.20:n" << "收款金额大于应收金额120.20,不能收款!";
    }
}

void TestReceipts::staleDueNeverOverpays()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    QFETCH(QString, payment);
    QFETCH(QString, refusal);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addBillFixture(db);
    // A bill of 170.20 with 50 received in cash: 120.20 due.
    addBill(db, "WX1", "170.20", "50", "0", "C1", "500");
    db.exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype) VALUES ('WX1', 50, '现金')");
    // Read while the cash receipt is still the only one, which is why the query needs no WHERE.
    // correctTo() uses this ID later.
    const qlonglong cashId = db.scalar("SELECT ID FROM t_ReceptionDlt3").toLongLong();
    auto other = s.connectAgain();
    ReceiptService mine(db, kShop), theirs(*other, kShop);
    const QStringList parts = payment.split(':');
    const ReceiptEntry e = entry("WX1", parts[1], parts[0], parts[0] == "卡付" ? QStringLiteral("C1") : QString());
    // Plan and decision are fixed here, before the change below, and that order makes the due
    // stale. Moving either one after the change would leave nothing to refuse.
    const ReceiptPlan plan = mine.plan(e, m("120.20"), m("500"));
    const ReceiptDecision decision = plan.decide(parts[2] == "y");
    // Corrects the cash receipt from the dialog's own side, in a transaction of its own that is
    // committed before the stale payment is tried. The row carries the old value 50 as well as the
    // new one.
    const auto correctTo = [&](const char *amount) {
        Transaction tx(db);
        mine.correct(tx, BillKind::standard(), "WX1", cashId, ShownRow().add("Amount", m("50"), m(amount)));
        tx.commit();
    };
    if (meanwhile == "other")
        theirs.record(BillKind::standard(), entry("WX1", "100"), m("100"), false);
    else if (meanwhile == "corrected")
        correctTo("150");
    else if (meanwhile == "corrected-down")
        correctTo("10");
    else if (meanwhile == "twice")
        mine.record(BillKind::standard(), e, decision);
    // Taken after the change made meanwhile, so that the comparisons further down measure the
    // refused payment alone. In the "twice" row the first, accepted payment is already part of
    // this state.
    const QString before = headState(db, "WX1");
    const int receipts = db.scalar("SELECT COUNT(*) FROM t_ReceptionDlt3").toInt();
    const Money cardBefore = Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'"));
    std::optional<Money> owed;
    try {
        if (meanwhile == "none")
            mine.record(BillKind::standard(), e, plan.amount, false);
        else
            mine.record(BillKind::standard(), e, decision);
        QFAIL("recorded on a stale due");
    } catch (const ReceiptError &err) {
        QCOMPARE(err.message(), refusal);
        // The error carries the amount owed now, which the second attempt uses in place of the old
        // due. The fallback of -1 in the later comparison makes an absent result of owed() fail,
        // as no bill here owes a negative amount.
        owed = err.owed();
    }
    QCOMPARE(headState(db, "WX1"), before);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_ReceptionDlt3").toInt(), receipts);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), cardBefore);
    QCOMPARE(mine.owed(BillKind::standard(), "WX1").value_or(m("-1")), *owed);

    // Decided again on the figure now (paying what is asked, 是 to any question).
    const ReceiptPlan again = mine.plan(entry("WX1", owed->toString(), parts[0], e.cardNo), *owed, m("500"));
    // The entry still holds the old amount as text, 200 in the first row. What is written is the
    // decision's amount, as the total of 170.20 checked next shows; the entry supplies kind, card
    // and the other texts.
    if (!again.nothingToWrite())
        mine.record(BillKind::standard(), e, again.decide(true));
    QCOMPARE(mine.receivedTotal("WX1"), m("170.20"));
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Received FROM t_ReceptionMst")), m("170.20"));
    // The sum is null when no card receipt exists, as in the cash row, and COALESCE turns that
    // into 0. In the first row 20.20 goes by card and 479.80 stays; in the "twice" row it is
    // 120.20 and 379.80.
    const Money byCard = Money::fromVariant(db.scalar("SELECT COALESCE(SUM(Amount), 0) FROM t_ReceptionDlt3 WHERE acctype = '卡付'"));
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("500") - byCard);
}

// Counter A opened a bill; counter B took a receipt of 10 and wrote the
// rest off; A saves the bill unchanged. Received is the sum of the
// receipts and the write-off stays, whatever A's copy held, for every kind
// of settlement bill, seen from both counters.
void TestReceipts::resaveCountsReceiptsTakenMeanwhile_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("kind");
    for (const QString &e : engines())
        for (const char *kind : {"standard", "quick", "special"})
            engineRow(e, kind) << QString::fromLatin1(kind);
}

// The first save creates the bill, the other counter's receipt changes it behind A's back, and the
// second save is made from A's old copy. The head values A holds for Received and DecAmount must
// lose against what the database says.
void TestReceipts::resaveCountsReceiptsTakenMeanwhile()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addBillFixture(db);
    // The set is priced at the bill's total, 100.30, so that the quick kind, which works from the
    // set, comes to the same figures as the other two.
    KindSaver saver(db, kind, "100.30");
    const BillKind &k = saver.kind;
    const auto save = [&](SettlementBill &b) { return saver.save(b); };
    SettlementBill a = newBill(QString(), "100.30");
    a.head.set("SItemQs", QStringLiteral("全套"));
    a.services << serviceLine("S2", "客付", "100.30");
    save(a);
    // A's copy: nothing received, nothing written off.
    a.head.set("Received", Money().toVariant());
    a.head.set("DecAmount", Money().toVariant());

    auto other = s.connectAgain();
    // The last argument asks for the rest to be written off: 100.30 - 10 = 90.30 goes to
    // DecAmount. It is done on the second connection, so A's copy learns nothing of it.
    ReceiptService(*other, kShop).record(k, entry(a.openBillNo, "10"), m("10"), true);
    QCOMPARE(save(a).payed, m("10"));

    const QString head = QStringLiteral("SELECT Received, DecAmount FROM %1").arg(k.headTable);
    // Read from both connections, to show that the save was committed and is seen by the other
    // counter too. The head table depends on the kind, so the query is built from it.
    for (Database *counter : {&db, other.get()}) {
        SqlQuery q(*counter, head);
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(Money::fromVariant(q.value(0)).toString() + '/' + Money::fromVariant(q.value(1)).toString(),
                 QStringLiteral("10.0000/90.3000"));
    }
    // A receipt deleted by hand is no longer counted at the next save.
    db.exec("DELETE FROM t_ReceptionDlt3");
    QCOMPARE(save(a).payed, Money());
    QCOMPARE(Money::fromVariant(other->scalar(head)), Money());
}

void TestReceipts::texts_data()
{
    // Each row puts one text into one field of a receipt of 10 and tells whether it is refused or
    // how it is stored. An outcome starting with "stored " means success; anything else is the
    // exact message.
    addEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field"); // remark, voucher or card
    QTest::addColumn<QString>("text");  // "␀" stands for a NUL character
    QTest::addColumn<QString>("outcome"); // the refusal, or "stored <text as stored>"
    const QString remark200 = QString(200, QChar(u'备'));
    for (const QString &e : engines()) {
        engineRow(e, "remark of 201 characters") << "现金" << "remark" << remark200 + QStringLiteral("注")
                                                 << "“说明”太长: 最多 200 个字符,现有 201 个";
        engineRow(e, "remark with a NUL") << "现金" << "remark" << "收␀款" << "“说明”含有不能保存的空字符(NUL)";
        // 199 characters and two full-width blanks make 201, one too many: full-width blanks at
        // the end of a remark count towards the length. The next row ends in plain blanks, which
        // are cut off before counting, so 200 characters remain and are stored.
        engineRow(e, "remark ending in full-width blanks") << "现金" << "remark" << remark200.left(199) + "　　"
                                                           << "“说明”太长: 最多 200 个字符,现有 201 个";
        engineRow(e, "remark of 200 and blanks") << "现金" << "remark" << remark200 + "   " << "stored " + remark200;
        engineRow(e, "remark in full-width blanks kept") << "现金" << "remark" << "　好　" << "stored 　好　";
        engineRow(e, "voucher of 31 characters") << "现金" << "voucher" << QString(31, QLatin1Char('8'))
                                                 << "“凭证号”太长: 最多 30 个字符,现有 31 个";
        engineRow(e, "voucher with a NUL") << "支票" << "voucher" << "8␀8" << "“凭证号”含有不能保存的空字符(NUL)";
        // A card number that is to pay is looked up as a card, so a NUL in it gives "no such
        // card". In the next row the payment is in cash, the number is just a text to store, and
        // the general NUL message applies.
        engineRow(e, "card number with a NUL pays") << "卡付" << "card" << "C␀1" << "此卡号不存在!";
        engineRow(e, "card number with a NUL with cash") << "现金" << "card" << "C1␀" << "“会员卡号”含有不能保存的空字符(NUL)";
        engineRow(e, "card number of 31 characters pays") << "卡付" << "card" << QString(31, QLatin1Char('C'))
                                                           << "此卡号不存在!";
        // For a paying card the full-width blanks around the number are dropped, unlike in a
        // remark. The lower-case c1 finds card C1 and charges it, while the receipt keeps the
        // number in the case it was typed.
        engineRow(e, "card number in full-width blanks pays") << "卡付" << "card" << "　c1　" << "stored c1";
    }
}

// Every text of a receipt is checked as the document store checks its
// texts: the same Chinese message on both engines and nothing written (no
// receipt, no Received, the card untouched), or the same text stored.
void TestReceipts::texts()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, outcome);
    // The rows use a visible placeholder because a string literal passed as const char* would end
    // at a real NUL. It is swapped here, before the text reaches the service.
    text.replace(QChar(u'␀'), QChar(0));
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addBillFixture(db);
    addBill(db, "WX1", "100");
    ReceiptService service(db, kShop);
    ReceiptEntry e = entry("WX1", "10", kind, kind == "卡付" ? QStringLiteral("C1") : QString());
    (field == "remark" ? e.remark : field == "voucher" ? e.voucher : e.cardNo) = text;
    QString refusal;
    try {
        service.record(BillKind::standard(), e, m("10"), false);
    } catch (const DocumentError &err) {
        refusal = err.message();
    }
    const QString column = field == "remark" ? "Remark" : field == "voucher" ? "BNO" : "CardNo";
    const QVariant stored = db.scalar(QStringLiteral("SELECT %1 FROM t_ReceptionDlt3").arg(column));
    const QString card = Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")).toString();
    // The prefix "stored " is 7 characters long, so mid(7) is the text expected in the column. The
    // card payment of 10 must show in two places, the card's balance and the bill's ThisCardSum,
    // both 490; a cash payment leaves "-" and 500.
    if (outcome.startsWith("stored ")) {
        QCOMPARE(refusal, QString());
        QCOMPARE(stored.toString(), outcome.mid(7));
        QCOMPARE(headState(db, "WX1"), QStringLiteral("10.0000/0.0000/") + (kind == "卡付" ? "490.0000" : "-"));
        QCOMPARE(card, kind == "卡付" ? QStringLiteral("490.0000") : QStringLiteral("500.0000"));
    } else {
        QCOMPARE(refusal, outcome);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_ReceptionDlt3").toInt(), 0);
        QCOMPARE(headState(db, "WX1"), QStringLiteral("0.0000/0.0000/-"));
        QCOMPARE(card, QStringLiteral("500.0000"));
    }
}

// Each service has its own connection and neither is told of the other's receipt. The second one
// must count the first: 5.10 + 5.20 = 10.30. If it added to a figure of its own, Received would
// end at 5.20.
void TestReceipts::receivedCountsOtherCounters()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    addBill(s.db(), "WX1", "100");
    auto other = s.connectAgain();
    ReceiptService mine(s.db(), kShop), theirs(*other, kShop);
    theirs.record(BillKind::standard(), entry("WX1", "5.10"), m("5.10"), false);
    mine.record(BillKind::standard(), entry("WX1", "5.20"), m("5.20"), false);
    QCOMPARE(headState(s.db(), "WX1"), QStringLiteral("10.3000/0.0000/-"));
}

// No bill is inserted, which to the service looks the same as a bill deleted between opening the
// dialog and paying. The receipt must not be left behind without a head.
void TestReceipts::deletedBillGetsNoReceipt()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    ReceiptService service(s.db(), kShop);
    try {
        service.record(BillKind::standard(), entry("WX1", "5"), m("5"), false);
        QFAIL("recorded");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("存盘失败！"));
    }
    QCOMPARE(s.db().scalar("SELECT COUNT(*) FROM t_ReceptionDlt3").toInt(), 0);
}

// The head says 100 received while the only receipt is 90.70. refreshReceived() must replace the
// head's figure with the sum of the receipts and leave DecAmount and ThisCardSum alone. It works
// in the caller's transaction, so the commit is needed.
void TestReceipts::viewModeRefreshesReceived()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    addBill(s.db(), "WX1", "100", "100");
    s.db().exec("INSERT INTO t_ReceptionDlt3 (BillNo, Amount) VALUES ('WX1', 90.70)");
    ReceiptService service(s.db(), kShop);
    Transaction tx(s.db());
    service.refreshReceived(tx, BillKind::standard(), "WX1");
    tx.commit();
    QCOMPARE(headState(s.db(), "WX1"), QStringLiteral("90.7000/0.0000/-"));
}

// A receipt corrected in the receipts grid: the row and the bill's Received
// in one unit; a card payment keeps its kind and card and may only fall,
// the difference going back to the card; no receipt becomes one.
void TestReceipts::correctedReceipt_data()
{
    // Before the correction WX1 has a total of 20 and two receipts of 5.10, so 10.20 is received
    // and 9.80 owed. The expected text joins the refusal, empty on success, and paidState() with
    // "|"; the string "refused" holds the whole of it for the card rows that must change nothing.
    addEngineColumn();
    QTest::addColumn<QString>("row");      // the row corrected: cash or card
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("card");
    QTest::addColumn<QString>("expected"); // refusal | Received/DecAmount/ThisCardSum | stored rows | C1's balance
    const QString stored = QStringLiteral("现金:5.1000:,卡付:5.1000:C1");
    const QString refused = QStringLiteral("卡付的收款不能修改支付方式和卡号,金额只能改小!|10.2000/0.0000/-|") + stored +
                            QStringLiteral("|500.0000");
    for (const QString &e : engines()) {
        engineRow(e, "cash amount and remark") << "cash" << "支票" << "7.50" << ""
                                               << "|12.6000/0.0000/-|支票:7.5000:,卡付:5.1000:C1|500.0000";
        // The highest amount allowed is the receipt's own 5.10 plus the 9.80 still owed, 14.90,
        // which pays the bill exactly. The next row asks for 14.91 and is refused with both
        // figures in the message.
        engineRow(e, "cash raised to what the bill owes") << "cash" << "现金" << "14.90" << ""
                                                          << "|20.0000/0.0000/-|现金:14.9000:,卡付:5.1000:C1|500.0000";
        engineRow(e, "cash raised a cent above") << "cash" << "现金" << "14.91" << ""
                                                 << "本单还应收9.80,这笔收款最多只能改为14.90!|10.2000/0.0000/-|" + stored +
                                                        "|500.0000";
        // Typing c1 for C1 is not a change of card: case is ignored and the stored number stays
        // C1. No money moves, so ThisCardSum remains null.
        engineRow(e, "card row, remark only") << "card" << "卡付" << "5.10" << "c1"
                                              << "|10.2000/0.0000/-|" + stored + "|500.0000";
        // Lowering 5.10 to 4 gives 1.10 back: the card goes from 500 to 501.10, the new balance is
        // noted on the bill, and Received drops to 9.10.
        engineRow(e, "card row, amount lowered") << "card" << "卡付" << "4" << "C1"
                                                 << "|9.1000/0.0000/501.1000|现金:5.1000:,卡付:4.0000:C1|501.1000";
        engineRow(e, "card row, amount raised") << "card" << "卡付" << "6" << "C1" << refused;
        engineRow(e, "card row, made cash") << "card" << "现金" << "5.10" << "C1" << refused;
        engineRow(e, "card row, other card") << "card" << "卡付" << "5.10" << "C2" << refused;
        engineRow(e, "cash row made 卡付") << "cash" << "卡付" << "5.10" << "C1" << refused;
        engineRow(e, "negative amount") << "cash" << "现金" << "-1" << ""
                                        << "收款金额不正确: -1.0000|10.2000/0.0000/-|" + stored + "|500.0000";
        // The ID belongs to a receipt of WX2 while the correction names WX1. The two must agree,
        // or a wrong ID could change another bill's money.
        engineRow(e, "another bill's receipt") << "other" << "现金" << "1" << ""
                                               << "存盘失败！|10.2000/0.0000/-|" + stored + "|500.0000";
    }
}

namespace {

// WX1 (total 20) paid 5.10 cash and 5.10 by card C1, WX2 paid 5.10 cash.
void addPaidBills(Database &db)
{
    // The receipts are inserted directly, so the card payment never charged C1 and its balance
    // stays at the fixture's 500. That is why giving money back raises it above 500 in the tests
    // that use these bills.
    addBillFixture(db);
    addBill(db, "WX1", "20", "0");
    addBill(db, "WX2", "20", "0");
    const QString receipt = QStringLiteral("INSERT INTO t_ReceptionDlt3 (BillNo, Amount, acctype, CardNo) VALUES (?, 5.10, ?, ?)");
    db.exec(receipt, {"WX1", "现金", ""});
    db.exec(receipt, {"WX1", "卡付", "C1"});
    db.exec(receipt, {"WX2", "现金", ""});
    // The bill's Received as the other counters left it before.
    ReceiptService service(db, kShop);
    // Brings WX1's Received up to 10.20 through the service. WX2 is not refreshed and keeps 0; it
    // is there just to own a receipt that does not belong to WX1.
    Transaction tx(db);
    service.refreshReceived(tx, BillKind::standard(), "WX1");
    tx.commit();
}

// Bill and kind are enough to find one receipt, since addPaidBills() gives no bill two of the same
// kind.
qint64 receiptId(Database &db, const QString &bill, const QString &kind)
{
    return db.scalar("SELECT ID FROM t_ReceptionDlt3 WHERE BillNo = ? AND acctype = ?", {bill, kind}).toLongLong();
}

// Received/DecAmount/ThisCardSum of WX1 | its receipts | C1's balance.
QString paidState(Database &db)
{
    // Ordered by ID so that the text does not depend on how the engine returns rows: cash was
    // inserted first and comes first, as in "10.2000/0.0000/-|现金:5.1000:,卡付:5.1000:C1|500.0000".
    QStringList rows;
    SqlQuery q(db, "SELECT acctype, Amount, CardNo FROM t_ReceptionDlt3 WHERE BillNo = 'WX1' ORDER BY ID");
    q.exec();
    while (q.next())
        rows << q.value(0).toString() + ':' + Money::fromVariant(q.value(1)).toString() + ':' + q.value(2).toString();
    return headState(db, "WX1") + '|' + rows.join(',') + '|' +
           Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")).toString();
}

} // namespace

void TestReceipts::correctedReceipt()
{
    QFETCH(QString, engine);
    QFETCH(QString, row);
    QFETCH(QString, kind);
    QFETCH(QString, amount);
    QFETCH(QString, card);
    QFETCH(QString, expected);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addPaidBills(db);
    // The "other" row takes the cash receipt of WX2 but is still corrected under WX1 below, which
    // is the mismatch it tests.
    const qint64 id = row == "cash" ? receiptId(db, "WX1", "现金") : row == "card" ? receiptId(db, "WX1", "卡付")
                                                                                  : receiptId(db, "WX2", "现金");
    // The receipt as stored, every column shown, corrected as typed.
    const bool cardRow = row == "card";
    // add() takes a column with its value as shown and its value as typed; show() names a column
    // that was displayed and not edited. The shown values have to describe the stored receipt,
    // hence the choice between 卡付 with C1 and 现金 without a card.
    ShownRow r;
    r.add("ReceivTime", QDateTime(), QDateTime(QDate(2024, 3, 10), QTime(0, 0)));
    r.add("acctype", QString(cardRow ? "卡付" : "现金"), kind);
    // The parsed amount is dereferenced without a check, so the amounts in the data rows must be
    // readable as money. The negative one parses and is left for the service to refuse.
    r.add("Amount", m("5.10"), *Money::parse(amount));
    r.add("CardNo", QString(cardRow ? "C1" : ""), card);
    r.add("Remark", QString(), QStringLiteral("补记"));
    r.show("BNO", QString());
    ReceiptService service(db, kShop);
    QString refused;
    try {
        // The transaction lives inside the try block, so on a refusal it is destroyed uncommitted
        // before the catch runs. paidState() therefore reads what is left after the unit has
        // ended, and it must equal the state before.
        Transaction tx(db);
        service.correct(tx, BillKind::standard(), "WX1", id, r);
        tx.commit();
    } catch (const DocumentError &e) {
        refused = e.message();
    }
    QCOMPARE(refused + '|' + paidState(db), expected);
    if (refused.isEmpty())
        QCOMPARE(columnOf(db, "SELECT Remark FROM t_ReceptionDlt3 WHERE ID = ?", {id}), QStringList{"补记"});
}

// A receipt deleted in the receipts grid: a card payment goes back to its
// card (one it had used up is in use again), then Received follows.
void TestReceipts::removedReceipt_data()
{
    // Both receipts are 5.10, so removing either leaves 5.10 received. Removing the cash one does
    // not touch the card; removing the card one adds 5.10 to its balance and notes the result in
    // ThisCardSum. The last part is the card's state.
    addEngineColumn();
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("expected"); // refusal | Received/DecAmount/ThisCardSum | stored rows | C1's balance state
    for (const QString &e : engines()) {
        engineRow(e, "cash") << "cash" << "|5.1000/0.0000/-|卡付:5.1000:C1|500.0000 使用";
        engineRow(e, "card") << "card" << "|5.1000/0.0000/505.1000|现金:5.1000:|505.1000 使用";
        // The card stands at 0 and 已完卡 before the delete. The 5.10 given back must also return it
        // to 使用, or the money on it could not be spent.
        engineRow(e, "card it had used up") << "used up" << "|5.1000/0.0000/5.1000|现金:5.1000:|5.1000 使用";
        engineRow(e, "another bill's receipt") << "other"
                                               << "存盘失败！|10.2000/0.0000/-|现金:5.1000:,卡付:5.1000:C1|500.0000 使用";
    }
}

void TestReceipts::removedReceipt()
{
    QFETCH(QString, engine);
    QFETCH(QString, row);
    QFETCH(QString, expected);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addPaidBills(db);
    if (row == "used up")
        db.exec("UPDATE t_Card SET Amount = 0, State = '已完卡' WHERE CardNo = 'C1'");
    // Both "card" and "used up" fall through to the card receipt of WX1; they differ only in the
    // card's state set above.
    const qint64 id = row == "cash" ? receiptId(db, "WX1", "现金") : row == "other" ? receiptId(db, "WX2", "现金")
                                                                                   : receiptId(db, "WX1", "卡付");
    ReceiptService service(db, kShop);
    QString refused;
    try {
        Transaction tx(db);
        service.remove(tx, BillKind::standard(), "WX1", id, ShownRow().show("Amount", m("5.10")));
        tx.commit();
    } catch (const DocumentError &e) {
        refused = e.message();
    }
    QCOMPARE(refused + '|' + paidState(db) + ' ' +
                 db.scalar("SELECT State FROM t_Card WHERE CardNo = 'C1'").toString(),
             expected);
}

// A bill of 88 paid 50 is saved again at 40 (a lower price, a line taken
// off): the save is refused, naming what was received and the new total,
// and nothing of the bill, its card or stock changes. Once the receipts are
// corrected (lowered, or deleted; a card gets its part back) the same bill
// is saved. Every kind of settlement bill.
void TestReceipts::lowerTotalAfterReceipt_data()
{
    // After the fix the same bill is saved at 40. Lowering the receipt of 50 to 40 leaves nothing
    // owed, and a card ends at 500 - 40 = 460; removing it leaves all 40 owed and the card back at
    // 500.
    addEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pay");     // 现金 or 卡付 (card C1, balance 500)
    QTest::addColumn<QString>("fix");     // lowered (to 40) or removed
    QTest::addColumn<QString>("settled"); // Received, owed, C1's balance after the second save
    for (const QString &e : engines()) {
        engineRow(e, "standard, cash lowered") << "standard" << "现金" << "lowered" << "40.0000 0.0000 500.0000";
        engineRow(e, "standard, card removed") << "standard" << "卡付" << "removed" << "0.0000 40.0000 500.0000";
        engineRow(e, "quick, cash lowered") << "quick" << "现金" << "lowered" << "40.0000 0.0000 500.0000";
        engineRow(e, "quick, card lowered") << "quick" << "卡付" << "lowered" << "40.0000 0.0000 460.0000";
        engineRow(e, "special, cash lowered") << "special" << "现金" << "lowered" << "40.0000 0.0000 500.0000";
        engineRow(e, "special, card removed") << "special" << "卡付" << "removed" << "0.0000 40.0000 500.0000";
    }
}

void TestReceipts::lowerTotalAfterReceipt()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, pay);
    QFETCH(QString, fix);
    QFETCH(QString, settled);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addBillFixture(db);
    KindSaver saver(db, kind, "88", BillSaveSettings{true, m("0.1")});
    const BillKind &k = saver.kind;
    const auto save = [&](SettlementBill &b) { return saver.save(b); };
    // 88: a service of 48 and 2 of M1 at 20 (the quick bill: the set at a
    // typed 88), with card C1 on the bill for its points.
    SettlementBill b = newBill(QStringLiteral("C1"), "88");
    // The quick kind gets no material line, since its price comes from the set typed at 88. The
    // other kinds reach the same total from their lines, 48 + 2 × 20.
    b.services << serviceLine("S2", "客付", "48");
    if (kind != "quick")
        b.materials << materialLine("M1", "2", "20");
    b.head.set("SItemQs", QStringLiteral("全套"));
    b.head.set("TimesAmount", m("88").toVariant());
    b.priceTyped = true;
    const QString no = save(b).billNo;
    ReceiptService receipts(db, kShop);
    receipts.record(k, entry(no, "50", pay, pay == "卡付" ? QStringLiteral("C1") : QString()), m("50"), false);

    // Gathers what a refused save could have changed into one text: head amounts, service and
    // material lines, booked stock and card figures, C1's balance and the kinds of the receipts.
    // Comparing it before and after replaces many single checks.
    const auto state = [&] {
        QStringList out;
        SqlQuery h(db, QStringLiteral("SELECT TotalAmount, Received, DecAmount FROM %1").arg(k.headTable));
        // High precision makes the Qt driver return numerics as text instead of doubles, so that
        // Money reads the exact value. It has to be set before exec().
        h.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        h.exec();
        while (h.next())
            out << Money::fromVariant(h.value(0)).toString() + '/' + Money::fromVariant(h.value(1)).toString() + '/' +
                       Money::fromVariant(h.value(2)).toString();
        out << columnOf(db, QStringLiteral("SELECT SItemCode FROM %1 ORDER BY ItemIndex").arg(k.lineTable)).join(',');
        // A kind may have no material table, in which case the name is empty and no query can be
        // built from it.
        if (!k.materialTable.isEmpty())
            out << columnOf(db, QStringLiteral("SELECT ItemCode FROM %1").arg(k.materialTable)).join(',');
        out << bookedState(db)
            << Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")).toString()
            << columnOf(db, "SELECT acctype FROM t_ReceptionDlt3").join(',');
        return out.join(" | ");
    };
    const QString before = state();

    // 40: the material line taken off, the service at 40.
    b.materials.clear();
    // Changes the copy in memory to a total of 40, in the lines as well as in the head, while 50
    // has been received. The same copy is saved again after the fix, so it must not be altered in
    // between.
    b.services = {serviceLine("S2", "客付", "40")};
    b.head.set("TotalAmount", m("40").toVariant());
    b.head.set("TimesAmount", m("40").toVariant());
    try {
        save(b);
        QFAIL("saved");
    } catch (const BillError &e) {
        // The message gives three figures: 50.00 received, 40.00 as the new total and 10.00 too
        // much. The check code is compared as well, so that another refusal cannot pass for this
        // one.
        QCOMPARE(e.check(), BillError::Check::ReceivedAboveTotal);
        QCOMPARE(e.message(), QStringLiteral("本单已收款50.00,修改后总计为40.00,多收10.00,不能保存!请先在本单的收款记录中"
                                             "改小或删除收款,退还多收的金额(卡付的差额退回会员卡),再保存。"));
    }
    QCOMPARE(state(), before);

    // The bill has a single receipt, so its ID is read without a condition. Either fix goes
    // through the receipt service, which also returns the card's part, and is committed before the
    // bill is saved again.
    const qint64 id = db.scalar("SELECT ID FROM t_ReceptionDlt3").toLongLong();
    {
        Transaction tx(db);
        if (fix == "removed") {
            receipts.remove(tx, k, no, id, ShownRow().show("Amount", m("50")));
        } else {
            receipts.correct(tx, k, no, id, ShownRow().add("Amount", m("50"), m("40")));
        }
        tx.commit();
    }
    // The first number of the expected text is what the save must report as received. The
    // remaining owed amount is computed in SQL from the stored columns, so it tests what was
    // written and not what the copy holds.
    QCOMPARE(save(b).payed.toString(), settled.section(' ', 0, 0));
    SqlQuery h(db, QStringLiteral("SELECT TotalAmount, Received, TotalAmount - Received - DecAmount FROM %1").arg(k.headTable));
    h.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    h.exec();
    QVERIFY(h.next());
    QCOMPARE(Money::fromVariant(h.value(0)), m("40"));
    QCOMPARE(Money::fromVariant(h.value(1)).toString() + ' ' + Money::fromVariant(h.value(2)).toString() + ' ' +
                 Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")).toString(),
             settled);
}

// A bill of 200 paid 180 with the rest written off (20) is saved at another
// total: the write-off never exceeds what is still owed.
void TestReceipts::writeOffBoundByLowerTotal_data()
{
    // With 180 received, the write-off becomes the smaller of 20 and the new total less 180. At
    // 190 that is 10, at 180 it is 0, and at 210 it stays 20, since a higher total adds to what is
    // owed and not to what was forgiven.
    addEngineColumn();
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("dec"); // DecAmount, and what is owed after it
    for (const QString &e : engines()) {
        engineRow(e, "190: 10 written off") << "190" << "10.0000 0.0000";
        engineRow(e, "180: nothing written off") << "180" << "0.0000 0.0000";
        engineRow(e, "200 again: 20") << "200" << "20.0000 0.0000";
        engineRow(e, "210: 20 stays, 10 owed") << "210" << "20.0000 10.0000";
    }
}

void TestReceipts::writeOffBoundByLowerTotal()
{
    QFETCH(QString, engine);
    QFETCH(QString, total);
    QFETCH(QString, dec);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addBillFixture(db);
    SettlementBillService bills(db, DocumentContext{kShop, [] { return QDate(2024, 3, 9); }}, BillSaveSettings{});
    SettlementBill b = newBill(QString(), "200");
    b.services << serviceLine("S2", "客付", "200");
    const DocumentSaveResult saved = bills.save(BillKind::standard(), b);
    // Number and head ID must be carried over by hand here, as this test does not use KindSaver.
    // Without them the second save would not address the bill that holds the receipt.
    b.openBillNo = saved.billNo;
    b.openHeadId = saved.headId;
    b.head.set("BillNo", saved.billNo);
    ReceiptService(db, kShop).record(BillKind::standard(), entry(saved.billNo, "180"), m("180"), true);
    QCOMPARE(headState(db, saved.billNo), QStringLiteral("180.0000/20.0000/-"));
    // Only the head's total changes; the service line keeps its 200. The rows do not build on each
    // other: each starts from a new bill with 20 written off.
    b.head.set("TotalAmount", m(total.toLatin1().constData()).toVariant());
    bills.save(BillKind::standard(), b);
    SqlQuery q(db, "SELECT DecAmount, TotalAmount - Received - DecAmount FROM t_ReceptionMst");
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)).toString() + ' ' + Money::fromVariant(q.value(1)).toString(), dec);
}

void TestReceipts::dayList()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const QString head = QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, INtime, TotalAmount, Received, DecAmount, "
                                        "TimesAmount) VALUES (?, ?, ?, ?, ?, ?)");
    // The bills sit on the edges of the day list: 23:00 and 00:00 of the 9th belong to it, 00:00
    // of the 10th does not, and the KX bill of the 9th is left out by its prefix. The first one
    // also owes 0.3 - 0.1 - 0.2, which must come out as exactly 0.
    db.exec(head, {"WX240309001", QDateTime(QDate(2024, 3, 9), QTime(23, 0)), m("0.3").toVariant(), m("0.1").toVariant(),
                   m("0.2").toVariant(), m("5.10").toVariant()});
    db.exec(head, {"WX240309002", QDateTime(QDate(2024, 3, 9), QTime(0, 0)), m("10.30").toVariant(), m("5.10").toVariant(),
                   Money().toVariant(), m("5.20").toVariant()});
    db.exec(head, {"KX240309001", QDateTime(QDate(2024, 3, 9), QTime(9, 0)), m("7").toVariant(), Money().toVariant(),
                   Money().toVariant(), Money().toVariant()});
    db.exec(head, {"WX240310001", QDateTime(QDate(2024, 3, 10), QTime(0, 0)), m("1").toVariant(), Money().toVariant(),
                   Money().toVariant(), Money().toVariant()});
    const DayListQueries wx(QStringLiteral("t_ReceptionMst"), QStringLiteral("WX"));
    const auto rows = [&](const BoundStatement &st) {
        QStringList out;
        SqlQuery q(db, st.sql);
        q.exec(st.values);
        while (q.next())
            out << q.value(QStringLiteral("BillNo")).toString() + '=' + Money::fromVariant(q.value(QStringLiteral("NoReceiv"))).toString();
        return out;
    };
    // The second bill owes 10.30 - 5.10 = 5.20. The paid bill is listed too, with 0: the list
    // shows the day's bills, not merely the open ones.
    QCOMPARE(rows(wx.dayList(QDate(2024, 3, 9), db.dialect())),
             QStringList({"WX240309001=0.0000", "WX240309002=5.2000"}));
    QVERIFY(!DayListQueries::owes(m("0").toVariant()));
    QVERIFY(DayListQueries::owes(m("5.2").toVariant()));
    QCOMPARE(rows(wx.emptyList(db.dialect())), QStringList());
    // A condition of "1" finds all, that is, the three WX bills of both days; the KX bill stays
    // out even here. The next condition asks for totals above 5, which the KX bill with 7 would
    // meet, so the prefix must still apply alongside it.
    QueryCondition all{QStringLiteral("1"), {}};
    QCOMPARE(rows(wx.foundList(all, db.dialect())).size(), 3);
    QueryCondition some{QStringLiteral(" Where TotalAmount > ?"), {m("5").toVariant()}};
    QCOMPARE(rows(wx.foundList(some, db.dialect())), QStringList{"WX240309002=5.2000"});

    // The totals row is summed from the rows the list read (the null
    // PartsAmount counting as 0); a list without rows totals 0.
    TADOConnection connection;
    // The totals are read through the ADO-style classes, which need a connection of their own to
    // the same scratch database. The rows above were committed, so it can see them.
    connection.setParams(s.params());
    connection.Open();
    // Fills a memory table from the open list and prints its fields as name=value in their order.
    // The count is an integer field and is printed as such; the others are printed as money with
    // four decimals.
    const auto totalsOf = [&](const DayListQueries &queries, const BoundStatement &st) {
        TADOQuery list;
        list.setConnection(&connection);
        openStatement(list, st);
        TQzMemTable summed;
        DayTotals(queries.totalsKind()).fill(list, &summed);
        QStringList out;
        for (TField *f : summed.Fields())
            out << f->FieldName() + '=' + (f->DataType() == TFieldType::ftInteger ? f->AsString() : f->AsCurrency().toString());
        return out.join(' ');
    };
    // Labour is 5.10 + 5.20, the total 0.3 + 10.30, received 0.1 + 5.10 and owed 0 + 5.20. No
    // PartsAmount was inserted, so that sum runs over nulls and must give 0.
    QCOMPARE(totalsOf(wx, wx.dayList(QDate(2024, 3, 9), db.dialect())),
             QStringLiteral("台数=2 工时费=10.3000 材料费=0.0000 金额=10.6000 已收=5.2000 挂账=5.2000"));
    QCOMPARE(totalsOf(wx, wx.emptyList(db.dialect())),
             QStringLiteral("台数=0 工时费=0.0000 材料费=0.0000 金额=0.0000 已收=0.0000 挂账=0.0000"));
    // This kind of totals has just the count and the labour, so the other four fields must be
    // absent from the table, not present with 0.
    const DayListQueries dispatch(QStringLiteral("t_ReceptionMst"), QStringLiteral("WX"),
                                  DayListQueries::Totals::CountAndLabour);
    QCOMPARE(totalsOf(dispatch, dispatch.dayList(QDate(2024, 3, 9), db.dialect())),
             QStringLiteral("台数=2 工时费=10.3000"));
}

// A bill paid 50 by card, with a gifted line that took a use, one that took
// none, a paid line and a material line with stock on, and dispatch rows:
// the delete gives everything back and leaves nothing of the bill.
void TestReceipts::deleteGivesEverythingBack_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("failLast");
    for (const QString &e : engines()) {
        engineRow(e, "deleted") << false;
        engineRow(e, "failure at the last step") << true;
    }
}

void TestReceipts::deleteGivesEverythingBack()
{
    QFETCH(QString, engine);
    QFETCH(bool, failLast);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addBillFixture(db);
    // Taken before the bill exists, so that the state after the delete can be compared with it as
    // a whole.
    const QString start = bookedState(db);
    SettlementBillService bills(db, DocumentContext{kShop, [] { return QDate(2024, 3, 9); }}, BillSaveSettings{true, m("0.1")});
    SettlementBill b = newBill("C1", "80.30");
    b.services << serviceLine("S1", "赠送", "0") << serviceLine("S0", "赠送", "0") << serviceLine("S2", "客付", "40");
    b.materials << materialLine("M1", "2", "15");
    const DocumentSaveResult saved = bills.save(BillKind::standard(), b);
    // The dispatch row is added by hand, since saving the bill does not write it. It is also what
    // the failing delete runs into in the second row of the test.
    db.exec("INSERT INTO t_Receptiondltpg (BillNo, ItemIndex, SItemCode, MainWorker) VALUES (?, 1, 'S2', '王五')",
            {saved.billNo});
    ReceiptService receipts(db, kShop);
    receipts.record(BillKind::standard(), entry(saved.billNo, "50", "卡付", "C1"), m("50"), false);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("450"));
    // Read after the save and before the delete: giving the stock back must not shift the cost
    // price that was in force at that moment.
    const double costBefore = db.scalar("SELECT CostPrice FROM t_Stock WHERE ItemCode = 'M1'").toDouble();
    if (failLast) {
        const QString before = bookedState(db);
        // Makes deletes from the dispatch table fail, after the other parts of the bill have been
        // given back. The error must undo those as well: booked state, card balance and one row in
        // each table are checked to be as before.
        failWritesTo(db, QStringLiteral("t_Receptiondltpg"), QStringLiteral("DELETE"));
        try {
            Transaction tx(db);
            bills.remove(tx, BillKind::standard(), saved.billNo, saved.headId);
            tx.commit();
            QFAIL("deleted");
        } catch (const DocumentError &e) {
            QCOMPARE(e.message(), QStringLiteral("删除失败！"));
        }
        QCOMPARE(bookedState(db), before);
        QCOMPARE(Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("450"));
        for (const char *t : {"t_ReceptionMst", "t_ReceptionDlt3", "t_Receptiondltpg"})
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 1);
        // The bill still exists in this case, so the checks for a completed delete below do not
        // apply.
        return;
    }
    {
        Transaction tx(db);
        bills.remove(tx, BillKind::standard(), saved.billNo, saved.headId);
        tx.commit();
    }
    QCOMPARE(bookedState(db), start);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("500"));
    QCOMPARE(db.scalar("SELECT CostPrice FROM t_Stock WHERE ItemCode = 'M1'").toDouble(), costBefore);
    // Sorted by SItemCode to get a fixed order from both engines. The second figure is 0 in both
    // rows, so the use taken by the gifted line has been returned.
    QCOMPARE(columnOf(db, "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' ORDER BY SItemCode"),
             QStringList({"0/0", "3/0"}));
    // The bill was the only one in the database, so empty tables prove that nothing of it is left:
    // head, service and material lines, receipts, dispatch rows and stock movements.
    for (const char *t : {"t_ReceptionMst", "t_ReceptionDlt", "t_ReceptionDlt2", "t_ReceptionDlt3", "t_Receptiondltpg",
                          "tGsInOutDlt"})
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0);
}

// Supplies a main() with a QCoreApplication, so the test runs without a display. The .moc file has
// to be included after it because the Q_OBJECT class is declared in a .cpp file and not in a
// header.
QTEST_GUILESS_MAIN(TestReceipts)
#include "tst_receipts.moc"
