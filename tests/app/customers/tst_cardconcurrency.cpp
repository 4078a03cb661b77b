// Two counters at once on one card: this test starts itself twice more as
// worker processes ("--worker") that each pay 300 × 1.00 from a card holding
// 500.00 and draw 60 gifted uses from a count of 100. Exactly 500 payments
// and 100 uses may succeed, and nothing may go below zero.

#include "app/customers/CardBooks.h"
#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "platform/Database.h"
#include "tests/support/WorkerProcesses.h"

#include <QtTest>
#include <iostream>

using namespace qz;
using namespace qz::test;

namespace {

constexpr int kPayments = 300;
constexpr int kDraws = 60;
constexpr int kWorkers = 2;

// --books <engine> <database>: per round a recharge of 2.10, a payment of
// 1.00 and, every other round, a redemption of 10 points.
int runBooksWorker(const QStringList &args)
{
    Database db;
    db.open(workerConnection(args));
    CardLedger ledger(db);
    waitForGo();
    int redeemed = 0;
    for (int i = 0; i < 60; ++i) {
        try {
            Transaction tx(db);
            RechargeEntry e;
            e.cardNo = QStringLiteral("C1");
            e.amount = Money::fromRaw(21000);
            e.billDate = QDate(2025, 3, 10);
            RechargeService(db).save(tx, e);
            tx.commit();
        } catch (const std::exception &) {
            return 2;
        }
        try {
            Transaction tx(db);
            ledger.pay(tx, QStringLiteral("C1"), Money::fromUnits(1));
            tx.commit();
        } catch (const std::exception &) {
            return 3;
        }
        if (i % 2 == 0) {
            try {
                Transaction tx(db);
                GiftBill b;
                b.cardNo = QStringLiteral("C1");
                b.itemCode = QStringLiteral("G");
                b.points = Money::fromUnits(10);
                b.serviceGift = false;
                PointsGiftService(db).save(tx, b);
                tx.commit();
                ++redeemed;
            } catch (const CustomerError &) {
                // not enough points left: refused, nothing booked
            }
        }
    }
    std::cout << redeemed << std::endl;
    return 0;
}

// --worker: pays 1.00 and, spread among the payments, draws a gifted use.
int runWorker(const QStringList &args)
{
    Database db;
    db.open(workerConnection(args));
    CardLedger ledger(db);
    waitForGo(); // both workers start together
    int paid = 0, drawn = 0;
    const Money one = Money::fromUnits(1);
    for (int i = 0; i < kPayments + kDraws; ++i) {
        const bool draw = i % 6 == 5; // draws spread among the payments
        try {
            Transaction tx(db);
            if (draw) {
                if (ledger.drawGiftedUse(tx, QStringLiteral("C1"), QStringLiteral("A")))
                    ++drawn;
            } else {
                ledger.pay(tx, QStringLiteral("C1"), one);
                ++paid;
            }
            tx.commit();
        } catch (const CardError &) {
            // the balance was used up: refused, nothing booked
        }
    }
    std::cout << paid << ' ' << drawn << std::endl;
    return 0;
}

} // namespace

class TestCardConcurrency : public QObject {
    Q_OBJECT
private slots:
    void twoCounters_data() { addEngineRows(); }
    void twoCounters();
    void booksAddUp_data() { addEngineRows(); }
    void booksAddUp();
};

void TestCardConcurrency::twoCounters()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, Amount, State) VALUES ('C1', ?, '使用')"),
            {Money::fromUnits(500).toVariant()});
    db.exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SZTime, STime, SYTime, ItemIndex) "
                           "VALUES ('C1', 'A', 100, 100, 0, 1)"));

    QStringList outputs;
    const QString failed = runWorkers(this, engine, scratch, kWorkers, 300000, &outputs);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    int paid = 0, drawn = 0;
    for (const QString &output : outputs) {
        const QStringList counts = output.simplified().split(QLatin1Char(' '));
        QCOMPARE(counts.size(), 2);
        paid += counts.at(0).toInt();
        drawn += counts.at(1).toInt();
    }
    QCOMPARE(paid, 500);
    QCOMPARE(drawn, 100);
    CardLedger ledger(db);
    const auto card = ledger.balance(QStringLiteral("C1"));
    QCOMPARE(card->amount.toString(), QStringLiteral("0.0000"));
    QCOMPARE(card->state, QStringLiteral("已完卡"));
    const auto g = ledger.gifted(QStringLiteral("C1"), QStringLiteral("A"));
    QCOMPARE(QStringLiteral("%1/%2/%3").arg(g->total).arg(g->left).arg(g->used), QStringLiteral("100/0/100"));
}

// Recharges, card payments and redemptions from two counters add up
// exactly; the points never go below 0 (60 redemptions of 10 against 500).
void TestCardConcurrency::booksAddUp()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, Amount, AddVal, State) VALUES ('C1', 20, 500, '使用')"));
    QStringList outputs;
    const QString failed = runWorkers(this, engine, scratch, kWorkers, 300000, &outputs, QStringLiteral("--books"));
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    int redeemed = 0;
    for (const QString &output : outputs)
        redeemed += output.trimmed().toInt();
    QCOMPARE(redeemed, 50);
    CardLedger ledger(db);
    const auto card = ledger.balance(QStringLiteral("C1"));
    QCOMPARE(card->amount.toString(), QStringLiteral("152.0000")); // 20 + 120 × 2.10 − 120 × 1.00
    QCOMPARE(card->points.toString(), QStringLiteral("0.0000"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardAdd")).toInt(), 120);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_CardZs")).toInt(), 50);
}

int main(int argc, char **argv)
{
    return workerTestMain<TestCardConcurrency>(
        argc, argv, {{QStringLiteral("--worker"), runWorker}, {QStringLiteral("--books"), runBooksWorker}});
}

#include "tst_cardconcurrency.moc"
