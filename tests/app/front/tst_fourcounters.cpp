// Four counters at once: this test starts itself four times more as worker
// processes ("--worker"), which each save new settlement bills, purchases
// and sales as fast as they can, all numbered on the same day. A save that
// fails is counted, not stopped at; none may fail, and afterwards every
// document is there once under a number of its own.

#include "app/front/SettlementBillService.h"
#include "app/stock/StockDocumentService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/support/WorkerProcesses.h"

#include <QtTest>
#include <iostream>

using namespace qz;
using namespace qz::test;

namespace {

constexpr int kWorkers = 4;

// Each round saves a bill, a purchase and a sale: 2,400 documents on
// PostgreSQL. SQLite lets one writer in at a time, so fewer serve there.
int roundsOn(const QString &engine)
{
    return engine == QLatin1String("postgres") ? 200 : 80;
}

QDate today()
{
    return QDate(2024, 3, 9);
}

StockDocument stockDocument(int worker, int round)
{
    StockDocument doc;
    doc.head.set(QStringLiteral("BillNo"), newBillNo());
    doc.head.set(QStringLiteral("BillDate"), today());
    doc.head.set(QStringLiteral("Remark"), QStringLiteral("%1/%2").arg(worker).arg(round));
    doc.storageNo = QStringLiteral("W1");
    doc.storageName = QStringLiteral("总仓");
    DocumentRecord line{{"ItemCode", QStringLiteral("M%1").arg(worker)},
                        {"ItemName", QStringLiteral("材料")},
                        {"Qty", m("1").toVariant()},
                        {"CostPrice", m("2.5").toVariant()},
                        {"Price", m("3").toVariant()},
                        {"Amount", m("3").toVariant()}};
    doc.lines << line;
    return doc;
}

int runWorker(const QStringList &args)
{
    const int worker = workerNumber(args);
    Database db;
    db.open(workerConnection(args));
    const DocumentContext context{kShop, [] { return today(); }};
    SettlementBillService bills(db, context, BillSaveSettings{false, Money()});
    StockDocumentService stock(db, context);
    int failed = 0;
    const auto counted = [&](const auto &save) {
        try {
            save();
        } catch (const DocumentError &e) {
            ++failed;
            std::cerr << e.message().toStdString() << ' ' << e.detail().toStdString() << std::endl;
        }
    };
    waitForGo();
    for (int i = 0, rounds = roundsOn(args.at(2)); i < rounds; ++i) {
        counted([&] {
            SettlementBill b = newBill(QString(), "10");
            b.head.set("Remark", QStringLiteral("%1/%2").arg(worker).arg(i));
            bills.save(BillKind::standard(), b);
        });
        counted([&] { stock.save(StockDocKind::purchaseIn(), stockDocument(worker, i)); });
        counted([&] { stock.save(StockDocKind::salesOut(), stockDocument(worker, i)); });
    }
    std::cout << failed << std::endl;
    return 0;
}

} // namespace

// PostgreSQL: counts every head row a save tries to insert, also those the
// unique key refuses: the count comes from a sequence, which a rolled-back
// attempt does not take back.
void countHeadInserts(Database &db, const QStringList &tables)
{
    db.exec(QStringLiteral("CREATE SEQUENCE head_inserts"));
    db.exec(QStringLiteral("CREATE FUNCTION count_head_insert() RETURNS trigger AS $$ "
                           "BEGIN PERFORM nextval('head_inserts'); RETURN NEW; END $$ LANGUAGE plpgsql"));
    for (const QString &table : tables)
        db.exec(QStringLiteral("CREATE TRIGGER count_head_insert BEFORE INSERT ON %1 FOR EACH ROW "
                               "EXECUTE FUNCTION count_head_insert()").arg(table));
}

class TestFourCounters : public QObject {
    Q_OBJECT
private slots:
    void newDocumentsAtOnce_data() { addEngineRows(); }
    void newDocumentsAtOnce();
};

// No save fails, and every document is there once. On PostgreSQL no
// counter even tries a number another counter is drawing: each head is
// inserted at the first try.
void TestFourCounters::newDocumentsAtOnce()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('W1', '总仓')");
    for (int w = 1; w <= kWorkers; ++w)
        db.exec("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, ItemName, Qty, CostPrice) "
                "VALUES (?, 'W1', '总仓', ?, '材料', 100000, 2.5)",
                {QStringLiteral("M%1").arg(w), kShop});
    const QStringList heads{"t_ReceptionMst", "t_InMst", "t_OutMst"};
    const bool postgres = db.dialect().isPostgres();
    if (postgres)
        countHeadInserts(db, heads);

    QStringList outputs;
    const QString failed = runWorkers(this, engine, scratch, kWorkers, 300000, &outputs);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
    int failedSaves = 0;
    for (const QString &out : outputs)
        failedSaves += out.trimmed().toInt();
    QCOMPARE(failedSaves, 0);

    const int each = kWorkers * roundsOn(engine);
    for (const QString &table : heads) {
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), each);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(DISTINCT Remark) FROM %1").arg(table)).toInt(), each);
    }
    if (postgres)
        QCOMPARE(db.scalar("SELECT last_value FROM head_inserts").toInt(), int(heads.size()) * each);
}

int main(int argc, char **argv)
{
    return workerTestMain<TestFourCounters>(argc, argv, runWorker);
}

#include "tst_fourcounters.moc"
