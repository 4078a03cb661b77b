// Two counters at once: this test starts itself twice more as worker
// processes ("--worker"), which each save and re-save 200 settlement bills
// on the same day, the same card (gifted uses and points) and the same
// materials. Afterwards no number is there twice, the card's uses left and
// taken still add up to what it was granted, its points are the sum of the
// points the bills booked, and each stock row is its start less its journal.

#include "app/front/QuickBillService.h"
#include "app/front/SettlementBillService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/support/WorkerProcesses.h"

#include <QtTest>
#include <iostream>

using namespace qz;
using namespace qz::test;

namespace {

constexpr int kBills = 200;
constexpr int kWorkers = 2;

// Bill i of a worker: a gifted and a paid service, two materials; the
// re-save changes quantities and the total.
SettlementBill billOf(int worker, int i, int version)
{
    SettlementBill b = newBill(QStringLiteral("C1"), version ? "20.30" : "10.30");
    b.head.set("Remark", QStringLiteral("%1/%2").arg(worker).arg(i));
    b.services << serviceLine("S1", "赠送", "0") << serviceLine("S2", "客付", "5.10");
    b.materials << materialLine(worker == 1 ? "M1" : "M2", version ? "2" : "1", "5.20")
                << materialLine(worker == 1 ? "M2" : "M1", "1.5", "5.20");
    return b;
}

int runWorker(const QStringList &args)
{
    const int worker = workerNumber(args);
    Database db;
    db.open(workerConnection(args));
    SettlementBillService service(db, DocumentContext{kShop, [] { return QDate(2024, 3, 9); }},
                                  BillSaveSettings{true, m("0.1")});
    QuickBillService quick(service);
    // A quick bill of the set and a special bill, saved and re-saved beside
    // each settlement bill.
    const auto saveTwice = [&](SettlementBill b, const BillKind *kind) {
        const auto once = [&](SettlementBill &x) { return kind ? service.save(*kind, x) : quick.save(x, false); };
        const DocumentSaveResult saved = once(b);
        b.openBillNo = saved.billNo;
        b.openHeadId = saved.headId;
        b.head.set("BillNo", saved.billNo);
        once(b);
    };
    const BillKind special = BillKind::special();
    waitForGo();
    try {
        for (int i = 0; i < kBills; ++i) {
            SettlementBill b = billOf(worker, i, 0);
            const DocumentSaveResult saved = service.save(BillKind::standard(), b);
            SettlementBill changed = billOf(worker, i, 1);
            changed.openBillNo = saved.billNo;
            changed.openHeadId = saved.headId;
            changed.head.set("BillNo", saved.billNo);
            service.save(BillKind::standard(), changed);

            SettlementBill q = newBill(QString(), "0");
            q.head.set("SItemQs", QStringLiteral("小套"));
            q.head.set("Remark", QStringLiteral("K%1/%2").arg(worker).arg(i));
            saveTwice(q, nullptr);
            SettlementBill t = billOf(worker, i, 1);
            t.head.set("CardNo", QString());
            saveTwice(t, &special);
        }
    } catch (const DocumentError &e) {
        std::cerr << e.message().toStdString() << ' ' << e.detail().toStdString() << std::endl;
        return 1;
    }
    return 0;
}

} // namespace

class TestBillConcurrency : public QObject {
    Q_OBJECT
private slots:
    void twoCounters_data() { addEngineRows(); }
    void twoCounters();
};

void TestBillConcurrency::twoCounters()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addBillFixture(db);
    db.exec("UPDATE t_CardTime SET SZTime = 1000, STime = 1000 WHERE CardNo = 'C1' AND SItemCode = 'S1'");
    db.exec("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, Qty, CostPrice) "
            "VALUES ('M2', 'W1', '总仓', '01', 100, 3)");
    db.exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('小套', 'S2', 5.10, 1)");

    const QString failed = runWorkers(this, engine, scratch, kWorkers, 500000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));

    const int bills = kWorkers * kBills;
    // WX and KX bills in one table, TW bills in their own.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), 2 * bills);
    QCOMPARE(db.scalar("SELECT COUNT(DISTINCT BillNo) FROM t_ReceptionMst").toInt(), 2 * bills);
    QCOMPARE(db.scalar("SELECT COUNT(DISTINCT Remark) FROM t_ReceptionMst").toInt(), 2 * bills);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_ReceptionMst WHERE BillNo LIKE 'KX%'").toInt(), bills);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_ReceptionDlt WHERE BillNo LIKE 'KX%'").toInt(), bills);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_RctOtherMst").toInt(), bills);
    QCOMPARE(db.scalar("SELECT COUNT(DISTINCT BillNo) FROM t_RctOtherMst").toInt(), bills);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_RctOtherDlt2").toInt(), 2 * bills);
    // One use per bill, taken once; STime + SYTime unchanged.
    QCOMPARE(columnOf(db, "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'"),
             QStringList{QStringLiteral("%1/%2").arg(1000 - bills).arg(bills)});
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_ReceptionDlt WHERE GiftTaken = 1").toInt(), bills);
    // Points: the sum of what the bills booked (20.30 x 0.1 each).
    Money booked;
    SqlQuery q(db, QStringLiteral("SELECT PointsBooked FROM t_ReceptionMst"));
    q.exec();
    while (q.next())
        booked += Money::fromVariant(q.value(0));
    QCOMPARE(booked, m("2.03") * bills);
    QCOMPARE(Money::fromVariant(db.scalar("SELECT AddVal FROM t_Card WHERE CardNo = 'C1'")), booked);
    // Stock: start less the journal.
    for (const char *item : {"M1", "M2"}) {
        const Money out = Money::fromVariant(
            db.scalar("SELECT SUM(OutQty) FROM tGsInOutDlt WHERE Itemcode = ? AND StockMoved = 1", {QString::fromLatin1(item)}));
        const Money start = QLatin1String(item) == QLatin1String("M1") ? m("10") : m("100");
        QCOMPARE(Money::fromVariant(db.scalar("SELECT Qty FROM t_Stock WHERE ItemCode = ?", {QString::fromLatin1(item)})),
                 start - out);
        // Each worker's bills take 2 of one item and 1.5 of the other.
        QCOMPARE(out, m("3.5") * kBills);
    }
}

int main(int argc, char **argv)
{
    return workerTestMain<TestBillConcurrency>(argc, argv, runWorker);
}

#include "tst_billconcurrency.moc"
