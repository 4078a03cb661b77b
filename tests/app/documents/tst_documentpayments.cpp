/*
 * Tests how DocumentPayments appends payment rows to a purchase bill and keeps the bill's Payed
 * equal to their sum, on each engine. A bill is first saved through StockDocumentService, and the
 * number and head id it returns are then passed to record and syncPaid. The tests compare the
 * returned sum with the column read back from t_InMst. They also cover failed writes, bills
 * deleted or renumbered in the meantime, and payments made inside a transaction the caller owns.
 */
#include "app/documents/DocumentError.h"
#include "app/documents/DocumentPayments.h"
#include "app/stock/StockDocumentService.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestDocumentPayments : public QObject {
    Q_OBJECT
private slots:
    void record_data();
    void record();
    void syncAfterListEdits_data();
    void syncAfterListEdits();
    void failureWritesNothing_data();
    void failureWritesNothing();
    void staleDialog_data();
    void staleDialog();
    void inCallersUnit_data() { addEngineRows(); }
    void inCallersUnit();
};

// Saves a bill with one line that pairs total with 1, so the amount due is total itself.
static DocumentSaveResult savePurchase(StockFixture &f, Money total)
{
    const StockDocKind &kind = StockDocKind::purchaseIn();
    return StockDocumentService(f.db, f.context).save(kind, makeDocument(kind, {{"M1", total, m("1")}}));
}

// Reads the stored column directly, so a test can tell a correct return value from a correct
// write.
static Money payed(StockFixture &f, const QString &billNo)
{
    return Money::fromVariant(f.db.scalar(QStringLiteral("SELECT Payed FROM t_InMst WHERE BillNo = ?"), {billNo}));
}

// A bill of 100 with 30 paid: whatever is entered is recorded, and Payed is
// the sum of the rows.
void TestDocumentPayments::record_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // The 30 paid beforehand counts too: 30 + 50 gives 80, written with four decimals.
        engineRow(e, QStringLiteral("part")) << "50" << "80.0000";
        engineRow(e, QStringLiteral("zero is a row too")) << "0" << "30.0000";
        // 30 + 90.5 = 120.5 exceeds the bill's 100 and is still accepted.
        engineRow(e, QStringLiteral("more than due")) << "90.5" << "120.5000";
    }
}

void TestDocumentPayments::record()
{
    QFETCH(QString, engine);
    QFETCH(QString, amount);
    QFETCH(QString, expected);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    const DocumentSaveResult saved = savePurchase(f, m("100"));
    const QString bill = saved.billNo;
    DocumentPayments payments(f.db);
    payments.record(kind, bill, saved.headId, {QDate(2024, 1, 2), m("30"), QStringLiteral("现金"), QStringLiteral("P1"), QString()});
    // The parse result is dereferenced unchecked, so each amount in the data rows must be a valid
    // number.
    const Money sum = payments.record(kind, bill, saved.headId, {QDate(2024, 2, 1), *Money::parse(amount), QStringLiteral("支票"),
                                                   QStringLiteral("P2"), QStringLiteral("二次")});
    QCOMPARE(sum.toString(), expected);
    QCOMPARE(payed(f, bill).toString(), expected);
    // Two rows are expected even when the second amount is 0.
    QCOMPARE(f.count(kind.paymentTable, bill), 2);
    SqlQuery q(f.db, QStringLiteral("SELECT ReceivTime, acctype, BNO, Remark FROM t_Indlt1 WHERE BNO = 'P2'"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDateTime().date(), QDate(2024, 2, 1)); // the dialog's date, not the bill's
    QCOMPARE(q.value(1).toString(), QStringLiteral("支票"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("二次"));
}

void TestDocumentPayments::syncAfterListEdits_data()
{
    addEngineRows();
}

// In list mode the grid changes rows directly; closing sets Payed to the new sum.
void TestDocumentPayments::syncAfterListEdits()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    const DocumentSaveResult saved = savePurchase(f, m("100"));
    const QString bill = saved.billNo;
    DocumentPayments payments(f.db);
    payments.record(kind, bill, saved.headId, {fixedDay(), m("60"), QStringLiteral("现金"), {}, {}});
    payments.record(kind, bill, saved.headId, {fixedDay(), m("40"), QStringLiteral("现金"), {}, {}});
    // This bypasses DocumentPayments, so Payed still holds 100 until syncPaid adds up the rows
    // again: 60 + 35.25 = 95.25.
    f.db.exec(QStringLiteral("UPDATE t_Indlt1 SET Amount = 35.25 WHERE Amount = 40"));
    QCOMPARE(payments.syncPaid(kind, bill, saved.headId), m("95.25"));
    QCOMPARE(payed(f, bill), m("95.25"));
    // With no rows left the sum must come out as zero, and Payed must be written back to zero as
    // well.
    f.db.exec(QStringLiteral("DELETE FROM t_Indlt1"));
    QCOMPARE(payments.syncPaid(kind, bill, saved.headId), Money());
    QCOMPARE(payed(f, bill), Money());
}

void TestDocumentPayments::failureWritesNothing_data()
{
    syncAfterListEdits_data();
}

void TestDocumentPayments::failureWritesNothing()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    const DocumentSaveResult saved = savePurchase(f, m("100"));
    const QString bill = saved.billNo;
    // Has to run before the block below is installed, since the SQLite trigger refuses every
    // update of Payed. Zero also satisfies the PostgreSQL check, which lets 0 stand and refuses
    // the 50 recorded later.
    f.db.exec(QStringLiteral("UPDATE t_InMst SET Payed = 0"));
    // The head update fails after the row was appended: the row goes too.
    f.db.exec(f.db.dialect().isSQLite()
                  ? QStringLiteral("CREATE TRIGGER t_nopay BEFORE UPDATE OF Payed ON t_InMst BEGIN SELECT RAISE(ABORT, 'no'); END")
                  : QStringLiteral("ALTER TABLE t_InMst ADD CONSTRAINT c_nopay CHECK (Payed <= 0)"));
    // The database error must reach the caller as a DocumentError of kind SaveFailed. If nothing
    // is thrown, QFAIL ends the test.
    try {
        DocumentPayments(f.db).record(kind, bill, saved.headId, {fixedDay(), m("50"), QStringLiteral("现金"), {}, {}});
        QFAIL("recorded");
    } catch (const DocumentError &e) {
        QCOMPARE(e.kind(), DocumentError::Kind::SaveFailed);
        QCOMPARE(e.message(), QStringLiteral("存盘失败！"));
    }
    QCOMPARE(f.count(kind.paymentTable), 0);
    QCOMPARE(payed(f, bill), Money());
}

void TestDocumentPayments::staleDialog_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("meanwhile"); // what another counter did after the dialog was opened
    QTest::addColumn<QString>("paidUnder"); // where the payment lands; empty: refused
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("deleted")) << "deleted" << "";
        engineRow(e, QStringLiteral("deleted, number taken")) << "taken" << "";
        // The bill lives on as GJ-R while a new bill holds its old number, so the payment has to
        // follow the head id.
        engineRow(e, QStringLiteral("renumbered, number taken")) << "renumbered" << "GJ-R";
    }
}

// A payment dialog opened for a bill pays that bill, under the number it
// carries now; a bill deleted meanwhile gets no row, and the bill that took
// its number keeps its payments and paid total.
void TestDocumentPayments::staleDialog()
{
    QFETCH(QString, engine);
    QFETCH(QString, meanwhile);
    QFETCH(QString, paidUnder);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    const StockDocument doc = makeDocument(kind, {{"M1", m("100"), m("1")}});
    const DocumentSaveResult opened = service.save(kind, doc);
    DocumentPayments payments(f.db);
    // Saving the stored document under GJ-R frees its old number, just as removing it does in the
    // other branch.
    if (meanwhile == QLatin1String("renumbered")) {
        StockDocument moved = storedAs(doc, opened);
        moved.head.set(QStringLiteral("BillNo"), QStringLiteral("GJ-R"));
        service.save(kind, moved);
    } else {
        service.remove(kind, opened.billNo, opened.headId);
    }
    if (meanwhile != QLatin1String("deleted")) {
        const DocumentSaveResult taker = service.save(kind, makeDocument(kind, {{"M2", m("40"), m("1")}}));
        // Guards the setup: the case means nothing unless the new bill really received the old
        // number.
        QCOMPARE(taker.billNo, opened.billNo);
        // The 15 marks the new bill's own payment. A payment of 50 that landed there by mistake
        // would show as a second row and a total of 65.
        payments.record(kind, taker.billNo, taker.headId, {fixedDay(), m("15"), QStringLiteral("现金"), {}, {}});
    }
    // Taken after the setup and before the stale payment, so any row the refused call leaves
    // behind changes it.
    const QString counts = f.tableCounts();
    const DocumentPayment payment{fixedDay(), m("50"), QStringLiteral("现金"), {}, {}};

    if (paidUnder.isEmpty()) {
        try {
            // In the "taken" case a bill with this number exists, and only the head id shows that
            // it is a different one.
            payments.record(kind, opened.billNo, opened.headId, payment);
            QFAIL("paid a deleted bill");
        } catch (const DocumentError &e) {
            QCOMPARE(e.message(), QStringLiteral("存盘失败！"));
        }
        // Unlike record, syncPaid does not throw for a bill that is gone; it returns zero and adds
        // no rows.
        QCOMPARE(payments.syncPaid(kind, opened.billNo, opened.headId), Money());
        QCOMPARE(f.tableCounts(), counts);
    } else {
        // The old number is passed on purpose. The sum is 50 and not 65, because the new bill's 15
        // is not counted.
        QCOMPARE(payments.record(kind, opened.billNo, opened.headId, payment), m("50"));
        QCOMPARE(f.count(kind.paymentTable, paidUnder), 1);
        QCOMPARE(payed(f, paidUnder), m("50"));
        QCOMPARE(payments.syncPaid(kind, opened.billNo, opened.headId), m("50"));
    }
    if (meanwhile != QLatin1String("deleted")) {
        QCOMPARE(f.count(kind.paymentTable, opened.billNo), 1);
        QCOMPARE(payed(f, opened.billNo), m("15"));
    }
}

// A caller saves a document and records its payments in one unit of its
// own, and commits once. A payment refused inside a unit (its document is
// gone) fails that unit: the caller's commit refuses and stores nothing.
void TestDocumentPayments::inCallersUnit()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    const StockDocKind &kind = StockDocKind::purchaseIn();
    StockDocumentService service(f.db, f.context);
    DocumentPayments payments(f.db);
    DocumentSaveResult saved;
    {
        Transaction t(f.db);
        // The overloads that take t leave the commit to the caller, so the payments below already
        // work on a bill that is not yet committed.
        saved = service.save(t, kind, makeDocument(kind, {{"M1", m("10.30"), m("1")}}));
        payments.record(t, kind, saved.billNo, saved.headId, {fixedDay(), m("5.10"), QStringLiteral("现金"), {}, {}});
        // The second call sees the first one's uncommitted row: 5.10 + 5.20 = 10.30.
        QCOMPARE(payments.record(t, kind, saved.billNo, saved.headId, {fixedDay(), m("5.20"), QStringLiteral("现金"), {}, {}}),
                 m("10.30"));
        t.commit();
    }
    QCOMPARE(payed(f, saved.billNo), m("10.30"));
    QCOMPARE(f.count(kind.paymentTable, saved.billNo), 2);

    const QString counts = f.tableCounts();
    {
        Transaction t(f.db);
        // A valid save placed in the same unit, to show that the refused payment takes it down
        // too.
        service.save(t, kind, makeDocument(kind, {{"M2", m("1"), m("1")}}));
        try {
            // The number is a real one, but no head has this id, so the payment is refused.
            payments.record(t, kind, saved.billNo, saved.headId + 1000, {fixedDay(), m("1"), QStringLiteral("现金"), {}, {}});
            QFAIL("paid a document that is not there");
        } catch (const DocumentError &e) {
            QCOMPARE(e.message(), QStringLiteral("存盘失败！"));
        }
        // Catching the DocumentError does not repair the unit; the commit itself throws.
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
    }
    // The M2 bill is gone as well, while the bill committed by the first unit still counts.
    QCOMPARE(f.tableCounts(), counts);
}

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDocumentPayments)
#include "tst_documentpayments.moc"
