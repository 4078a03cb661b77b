// Two counters at once on one card: this test starts itself twice more as
// worker processes ("--worker") that each pay 300 × 1.00 from a card holding
// 500.00 and draw 60 gifted uses from a count of 100. Exactly 500 payments
// and 100 uses may succeed, and nothing may go below zero.

#include "app/customers/CardBooks.h"
#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QtTest>
#include <iostream>
#include <string>

using namespace qz;
using namespace qz::test;

namespace {

constexpr int kPayments = 300;
constexpr int kDraws = 60;
constexpr int kWorkers = 2;

ConnectionParams workerParams(const QStringList &args)
{
    ConnectionParams params;
    if (args.at(2) == QLatin1String("postgres")) {
        params = postgresParams(args.at(3));
    } else {
        params.engine = Engine::SQLite;
        params.database = args.at(3);
        params.busyTimeoutMs = 60000;
    }
    return params;
}

// --books <engine> <database>: per round a recharge of 2.10, a payment of
// 1.00 and, every other round, a redemption of 10 points.
int runBooksWorker(const QStringList &args)
{
    Database db;
    db.open(workerParams(args));
    CardLedger ledger(db);
    std::string go;
    std::getline(std::cin, go);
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

int runWorker(const QStringList &args)
{
    // --worker <engine> <database>
    ConnectionParams params;
    if (args.at(2) == QLatin1String("postgres")) {
        params = postgresParams(args.at(3));
    } else {
        params.engine = Engine::SQLite;
        params.database = args.at(3);
        params.busyTimeoutMs = 60000;
    }
    Database db;
    db.open(params);
    CardLedger ledger(db);
    std::string go;
    std::getline(std::cin, go); // both workers start together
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

    QList<QProcess *> workers;
    for (int w = 1; w <= kWorkers; ++w) {
        auto *p = new QProcess(this);
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments({QStringLiteral("--worker"), engine, scratch.params().database});
        p->start();
        QVERIFY(p->waitForStarted());
        workers << p;
    }
    for (QProcess *p : workers) {
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten());
    }
    int paid = 0, drawn = 0;
    for (QProcess *p : workers) {
        QVERIFY(p->waitForFinished(300000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        const QStringList counts = QString::fromLatin1(p->readAllStandardOutput()).simplified().split(QLatin1Char(' '));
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
    QList<QProcess *> workers;
    for (int w = 1; w <= kWorkers; ++w) {
        auto *p = new QProcess(this);
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments({QStringLiteral("--books"), engine, scratch.params().database});
        p->start();
        QVERIFY(p->waitForStarted());
        workers << p;
    }
    for (QProcess *p : workers) {
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten());
    }
    int redeemed = 0;
    for (QProcess *p : workers) {
        QVERIFY(p->waitForFinished(300000));
        QVERIFY2(p->exitCode() == 0, qPrintable(QString::number(p->exitCode()) + QString::fromLocal8Bit(p->readAllStandardError())));
        redeemed += QString::fromLatin1(p->readAllStandardOutput()).trimmed().toInt();
    }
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
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--worker"))
        return runWorker(args);
    if (args.size() >= 4 && args.at(1) == QLatin1String("--books"))
        return runBooksWorker(args);
    TestCardConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cardconcurrency.moc"
