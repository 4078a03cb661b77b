// Two counters at once: this test starts itself twice more as worker
// processes ("--worker"), which each save and re-save 200 settlement bills
// on the same day, the same card (gifted uses and points) and the same
// materials. Afterwards no number is there twice, the card's uses left and
// taken still add up to what it was granted, its points are the sum of the
// points the bills booked, and each stock row is its start less its journal.

#include "app/front/QuickBillService.h"
#include "app/front/ReceiptService.h"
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

// Bills that share cards and materials, saved, paid, re-saved and deleted
// by several counters at once: each worker's bills are of one card (C1 or
// C2) and paid by the other, their materials listed in the worker's own
// order. A unit that fails is counted and printed; none may fail.
int sharedRounds(const QString &engine)
{
    return engine == QLatin1String("postgres") ? 40 : 15;
}

int runSharingWorker(const QStringList &args)
{
    const int worker = workerNumber(args);
    Database db;
    db.open(workerConnection(args));
    SettlementBillService bills(db, DocumentContext{kShop, [] { return QDate(2024, 3, 9); }},
                                BillSaveSettings{true, m("0.1")});
    ReceiptService receipts(db, kShop);
    const QString own = worker % 2 ? QStringLiteral("C1") : QStringLiteral("C2");
    const QString payer = worker % 2 ? QStringLiteral("C2") : QStringLiteral("C1");
    const auto billOf = [&](int i, const char *qty) {
        SettlementBill b = newBill(own, "20.30");
        b.head.set("Remark", QStringLiteral("%1/%2").arg(worker).arg(i));
        b.services << serviceLine("S1", "赠送", "0") << serviceLine("S2", "客付", "5.10");
        const QStringList items = worker % 2 ? QStringList{"M1", "M2"} : QStringList{"M2", "M1"};
        for (const QString &item : items)
            b.materials << materialLine(item, qty, "5.20");
        return b;
    };
    int failed = 0;
    const auto counted = [&](const auto &unit) {
        try {
            unit();
        } catch (const DocumentError &e) {
            ++failed;
            std::cerr << e.message().toStdString() << ' ' << e.detail().toStdString() << std::endl;
        }
    };
    waitForGo();
    for (int i = 0, rounds = sharedRounds(args.at(2)); i < rounds; ++i) {
        SettlementBill b = billOf(i, "1");
        DocumentSaveResult saved;
        counted([&] { saved = bills.save(BillKind::standard(), b); });
        if (saved.billNo.isEmpty())
            continue;
        counted([&] {
            const ReceiptEntry e{saved.billNo, QStringLiteral("1.10"), QStringLiteral("卡付"), QString(),
                                 QDate(2024, 3, 9), QString(), payer};
            receipts.record(BillKind::standard(), e, receipts.plan(e, m("20.30"), std::nullopt).decide(false));
        });
        SettlementBill changed = billOf(i, "2");
        changed.openBillNo = saved.billNo;
        changed.openHeadId = saved.headId;
        changed.head.set("BillNo", saved.billNo);
        counted([&] { bills.save(BillKind::standard(), changed); });
        if (i % 2)
            counted([&] {
                runUnit(db, [&](Transaction &tx) { bills.remove(tx, BillKind::standard(), saved.billNo, saved.headId); });
            });
    }
    std::cout << failed << std::endl;
    return 0;
}

} // namespace

class TestBillConcurrency : public QObject {
    Q_OBJECT
private slots:
    void twoCounters_data() { addEngineRows(); }
    void twoCounters();
    void sharedCardsAndMaterials_data();
    void sharedCardsAndMaterials();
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

void TestBillConcurrency::sharedCardsAndMaterials_data()
{
    addEngineColumn();
    QTest::addColumn<int>("workers");
    for (const QString &e : engines())
        for (int n : {2, 4})
            engineRow(e, QStringLiteral("%1 counters").arg(n)) << n;
}

// No unit fails (no deadlock reaches a counter), and afterwards stock and
// cards agree with what the stored bills and receipts booked.
void TestBillConcurrency::sharedCardsAndMaterials()
{
    QFETCH(QString, engine);
    QFETCH(int, workers);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addBillFixture(db);
    db.exec("UPDATE t_CardTime SET SZTime = 1000, STime = 1000 WHERE SItemCode = 'S1'");
    db.exec("UPDATE t_Stock SET Qty = 1000 WHERE ItemCode = 'M1'");
    db.exec("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, Qty, CostPrice) "
            "VALUES ('M2', 'W1', '总仓', '01', 1000, 3)");

    QStringList outputs;
    const QString failed = runWorkers(this, engine, scratch, workers, 500000, &outputs, QStringLiteral("--sharing"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    int failedUnits = 0;
    for (const QString &out : outputs)
        failedUnits += out.trimmed().toInt();
    QCOMPARE(failedUnits, 0);

    // Half the bills of each worker were deleted.
    const int rounds = sharedRounds(engine);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), workers * (rounds - rounds / 2));
    for (const char *item : {"M1", "M2"}) {
        const QString code = QString::fromLatin1(item);
        const Money out =
            Money::fromVariant(db.scalar("SELECT COALESCE(SUM(OutQty), 0) FROM tGsInOutDlt WHERE Itemcode = ?", {code}));
        QCOMPARE(out, m("2") * (workers * (rounds - rounds / 2)));
        QCOMPARE(Money::fromVariant(db.scalar("SELECT Qty FROM t_Stock WHERE ItemCode = ?", {code})), m("1000") - out);
    }
    for (const char *c : {"C1", "C2"}) {
        const QString card = QString::fromLatin1(c);
        Money paid, points;
        SqlQuery q(db, QStringLiteral("SELECT Amount FROM t_ReceptionDlt3 WHERE acctype = '卡付' AND CardNo = ?"));
        q.exec({card});
        while (q.next())
            paid += Money::fromVariant(q.value(0));
        SqlQuery p(db, QStringLiteral("SELECT PointsBooked FROM t_ReceptionMst WHERE CardNo = ?"));
        p.exec({card});
        int bills = 0;
        while (p.next()) {
            points += Money::fromVariant(p.value(0));
            ++bills;
        }
        QCOMPARE(Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = ?", {card})), m("500") - paid);
        QCOMPARE(Money::fromVariant(db.scalar("SELECT AddVal FROM t_Card WHERE CardNo = ?", {card})), points);
        QCOMPARE(columnOf(db, "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = ? AND SItemCode = 'S1'", {card}),
                 QStringList{QStringLiteral("%1/%2").arg(1000 - bills).arg(bills)});
    }
}

int main(int argc, char **argv)
{
    QMap<QString, std::function<int(const QStringList &)>> workers;
    workers.insert(QStringLiteral("--worker"), runWorker);
    workers.insert(QStringLiteral("--sharing"), runSharingWorker);
    return workerTestMain<TestBillConcurrency>(argc, argv, workers);
}

#include "tst_billconcurrency.moc"
