// Two counters paying from one card at once: this test starts itself twice
// more as worker processes ("--worker"), each paying 0.10 sixty times from
// a card holding 10.00 onto its own bills. The card never goes below 0, the
// refused payments write nothing, and what the card lost is exactly the sum
// of the 卡付 receipts.

#include "app/front/ReceiptService.h"
#include "app/front/SettlementBillService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/support/WorkerProcesses.h"

#include <QtTest>
#include <iostream>

using namespace qz;
using namespace qz::test;

namespace {

constexpr int kPayments = 60;
constexpr int kWorkers = 2;

int runWorker(const QStringList &args)
{
    const int worker = workerNumber(args);
    Database db;
    db.open(workerConnection(args));
    ReceiptService service(db, kShop);
    waitForGo();
    for (int i = 0; i < kPayments; ++i) {
        const QString bill = QStringLiteral("WX%1").arg(worker * 1000 + i);
        try {
            service.record(BillKind::standard(),
                           ReceiptEntry{bill, QStringLiteral("0.10"), QStringLiteral("卡付"), QString(), QDate(2024, 3, 9),
                                        QString(), QStringLiteral("C1")},
                           m("0.10"), false);
        } catch (const DocumentError &e) {
            // Refused once the card is short or used up (已完卡): nothing written.
            if (e.kind() == DocumentError::Kind::Check)
                continue;
            std::cerr << e.message().toStdString() << ' ' << e.detail().toStdString() << std::endl;
            return 1;
        }
    }
    return 0;
}

} // namespace

class TestReceiptConcurrency : public QObject {
    Q_OBJECT
private slots:
    void oneCardTwoCounters_data() { addEngineRows(); }
    void oneCardTwoCounters();
};

void TestReceiptConcurrency::oneCardTwoCounters()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addBillFixture(db);
    db.exec("UPDATE t_Card SET Amount = 10 WHERE CardNo = 'C1'");
    for (int w = 1; w <= kWorkers; ++w)
        for (int i = 0; i < kPayments; ++i)
            db.exec("INSERT INTO t_ReceptionMst (BillNo, TotalAmount, Received, DecAmount, CardNo) VALUES (?, 1, 0, 0, 'C1')",
                    {QStringLiteral("WX%1").arg(w * 1000 + i)});
    const QString failed = runWorkers(this, engine, scratch, kWorkers, 300000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    const Money left = Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'"));
    QCOMPARE(left, Money());
    QCOMPARE(db.scalar("SELECT State FROM t_Card WHERE CardNo = 'C1'").toString(), QStringLiteral("已完卡"));
    Money paid;
    SqlQuery q(db, QStringLiteral("SELECT Amount FROM t_ReceptionDlt3 WHERE acctype = '卡付'"));
    q.exec();
    int n = 0;
    while (q.next()) {
        paid += Money::fromVariant(q.value(0));
        ++n;
    }
    QCOMPARE(n, 100);
    QCOMPARE(paid, m("10"));
    QCOMPARE(Money::fromVariant(db.scalar("SELECT SUM(Received) FROM t_ReceptionMst")), m("10"));
}

int main(int argc, char **argv)
{
    return workerTestMain<TestReceiptConcurrency>(argc, argv, runWorker);
}

#include "tst_receiptconcurrency.moc"
