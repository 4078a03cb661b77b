// Two counters at once on one card: this test starts itself twice more as
// worker processes ("--worker") that each pay 300 × 1.00 from a card holding
// 500.00 and draw 60 gifted uses from a count of 100. Exactly 500 payments
// and 100 uses may succeed, and nothing may go below zero.

#include "app/customers/CardLedger.h"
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

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--worker"))
        return runWorker(args);
    TestCardConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cardconcurrency.moc"
