// Two counters at once on one card: this test starts itself twice more as
// worker processes ("--worker") that each pay 300 × 1.00 from a card holding
// 500.00 and draw 60 gifted uses from a count of 100. Exactly 500 payments
// and 100 uses may succeed, and nothing may go below zero. Two workers that
// delete one recharge or points bill at once move the card once.

#include "app/customers/CardBooks.h"
#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "platform/Database.h"
#include "tests/support/WorkerProcesses.h"

#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <future>
#include <iostream>
#include <thread>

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

// --delete-recharge / --delete-points: deletes the one row of its table
// once and prints "ok" or the refusal.
int runDeleteWorker(const QStringList &args, bool recharge)
{
    Database db;
    db.open(workerConnection(args));
    const qlonglong id =
        db.scalar(recharge ? QStringLiteral("SELECT ID FROM t_CardAdd") : QStringLiteral("SELECT ID FROM t_CardZs")).toLongLong();
    waitForGo();
    try {
        runUnit(db, [&](Transaction &tx) {
            if (recharge)
                RechargeService(db).remove(tx, id, QStringLiteral("01"));
            else
                PointsGiftService(db).remove(tx, id, QStringLiteral("01"));
        });
        std::cout << "ok" << std::endl;
    } catch (const CustomerError &e) {
        std::cout << e.message().toStdString() << std::endl;
    } catch (const CardError &e) {
        std::cout << e.message().toStdString() << std::endl;
    }
    return 0;
}

// Holds card K1's lock on a connection of its own (a third counter) until
// `waiters` other sessions of the database wait for a lock, or 30 seconds
// passed: the deletes then all read the row before any of them acts.
class CardLockHolder {
public:
    CardLockHolder(const ConnectionParams &params, int waiters)
    {
        std::promise<void> held;
        std::future<void> isHeld = held.get_future();
        m_thread = std::thread([this, params, waiters, &held] {
            bool announced = false;
            try {
                Database db;
                db.open(params);
                Transaction tx(db);
                CardLedger(db).lockInOrder(tx, {QStringLiteral("K1")});
                announced = true;
                held.set_value(); // the constructor returns: `held` is not touched again
                // Watched from outside the holding unit: a transaction keeps
                // the first view of the server's activity it read.
                Database watch;
                watch.open(params);
                QElapsedTimer waited;
                waited.start();
                while (m_seen < waiters && waited.elapsed() < 30000) {
                    QThread::msleep(20);
                    m_seen = watch.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                                         "current_database() AND wait_event_type = 'Lock'"))
                                 .toInt();
                }
                tx.rollback();
            } catch (const std::exception &e) {
                m_error = QString::fromUtf8(e.what());
                if (!announced)
                    held.set_value();
            }
        });
        isHeld.wait();
    }
    ~CardLockHolder() { m_thread.join(); }
    // How many sessions were seen waiting before the lock went.
    int seen() const { return m_seen; }
    // What went wrong in the holder (read once it ended, or before it held the lock).
    QString error() const { return m_error; }

private:
    std::thread m_thread;
    std::atomic<int> m_seen{0};
    QString m_error;
};

} // namespace

class TestCardConcurrency : public QObject {
    Q_OBJECT
private slots:
    void twoCounters_data() { addEngineRows(); }
    void twoCounters();
    void booksAddUp_data() { addEngineRows(); }
    void booksAddUp();
    void concurrentDeletesMoveCardOnce_data();
    void concurrentDeletesMoveCardOnce();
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

void TestCardConcurrency::concurrentDeletesMoveCardOnce_data()
{
    // SQLite runs one writing unit at a time: there the second delete
    // always comes after the first (tst_cardbooks).
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected"); // Amount/AddVal after both deletes
    QTest::newRow("recharge of 50") << "--delete-recharge" << "50.0000/40.0000";
    QTest::newRow("points bill of 30") << "--delete-points" << "100.0000/70.0000";
}

// Two counters delete one recharge (or points bill) at once: both have read
// the row when the card becomes free; the card moves once and the second
// delete says the row is gone.
void TestCardConcurrency::concurrentDeletesMoveCardOnce()
{
    QFETCH(QString, mode);
    QFETCH(QString, expected);
    const QString engine = QStringLiteral("postgres");
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, Amount, AddVal, State) VALUES ('K1', 100, 40, '使用')"));
    db.exec(QStringLiteral("INSERT INTO t_CardAdd (CardNo, Balance, Amount, IsAdd, IsTimeCard, IsDateCard, ShopNo) "
                           "VALUES ('K1', 50, 50, 0, 0, 0, '01')"));
    db.exec(QStringLiteral("INSERT INTO t_CardZs (CardNo, Addval, DecVal, SItemCode, ZsType, ShopNo) "
                           "VALUES ('K1', 70, 30, 'G1', '赠送礼品', '01')"));
    QStringList outputs;
    QString failed;
    int seen = 0;
    {
        CardLockHolder holder(scratch.params(), kWorkers);
        QVERIFY2(holder.error().isEmpty(), qPrintable(holder.error()));
        failed = runWorkers(this, engine, scratch, kWorkers, 120000, &outputs, mode);
        seen = holder.seen();
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    QCOMPARE(seen, kWorkers); // both deletes were under way at once
    for (QString &o : outputs)
        o = o.trimmed();
    outputs.sort();
    QCOMPARE(outputs, QStringList({QStringLiteral("ok"), QStringLiteral("此记录已被删除!")}));
    CardLedger ledger(db);
    const auto card = ledger.balance(QStringLiteral("K1"));
    QCOMPARE(card->amount.toString() + QLatin1Char('/') + card->points.toString(), expected);
}

int main(int argc, char **argv)
{
    return workerTestMain<TestCardConcurrency>(
        argc, argv,
        {{QStringLiteral("--worker"), runWorker},
         {QStringLiteral("--books"), runBooksWorker},
         {QStringLiteral("--delete-recharge"), [](const QStringList &args) { return runDeleteWorker(args, true); }},
         {QStringLiteral("--delete-points"), [](const QStringList &args) { return runDeleteWorker(args, false); }}});
}

#include "tst_cardconcurrency.moc"
