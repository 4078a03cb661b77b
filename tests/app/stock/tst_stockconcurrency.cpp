// Two counters at once: this test starts itself twice more as worker
// processes ("--worker"), which save and re-save purchase and sales
// documents on the same materials at the same time; afterwards the account
// set must hold every document whole, no number twice, and stock rows that
// agree with the journal.

#include "app/stock/StockDocumentService.h"
#include "app/stock/StockError.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QProcess>
#include <QtTest>
#include <iostream>
#include <map>
#include <string>

using namespace qz;
using namespace qz::test;

namespace {

constexpr int kPerKind = 200; // each worker saves 200 purchases and 200 sales
constexpr int kWorkers = 2;
const QStringList kMaterials{"M1", "M2", "M3", "M4"};

// The lines of document i of a worker: three of the four materials, in an
// order that differs between the workers.
QList<LineDef> linesOf(int worker, int i, int version)
{
    QList<LineDef> lines;
    for (int k = 0; k < 3; ++k) {
        const int idx = worker == 1 ? (i + k) % 4 : (i + 3 - k) % 4;
        const Money qty = Money::fromUnits(1 + (i + k + version) % 5);
        const Money cost = Money::fromUnits(8 + (i + k) % 7) + Money::fromRaw(2500 * worker);
        lines << LineDef{kMaterials.at(idx), qty, cost, m("30")};
    }
    return lines;
}

int runWorker(const QStringList &args)
{
    // --worker <engine> <database> <worker number>
    ConnectionParams params;
    if (args.at(2) == QLatin1String("postgres")) {
        params = postgresParams(args.at(3));
    } else {
        params.engine = Engine::SQLite;
        params.database = args.at(3);
        params.busyTimeoutMs = 60000;
    }
    const int worker = args.at(4).toInt();
    Database db;
    db.open(params);
    StockDocumentService service(db, StockContext{QStringLiteral("S1"), {}});
    std::string go;
    std::getline(std::cin, go); // both workers start together
    try {
        for (int i = 0; i < 2 * kPerKind; ++i) {
            const StockDocKind &kind = i % 2 ? StockDocKind::salesOut() : StockDocKind::purchaseIn();
            const StockDocument doc = makeDocument(kind, linesOf(worker, i, 0));
            const StockSaveResult saved = service.save(kind, doc);
            StockDocument changed = storedAs(makeDocument(kind, linesOf(worker, i, 1)), saved);
            changed.head.set(QStringLiteral("Remark"), QStringLiteral("%1/%2").arg(worker).arg(i));
            service.save(kind, changed);
        }
    } catch (const StockError &e) {
        std::cerr << e.message().toStdString() << ' ' << e.detail().toStdString() << std::endl;
        return 1;
    }
    return 0;
}

} // namespace

class TestStockConcurrency : public QObject {
    Q_OBJECT
private slots:
    void twoCounters_data();
    void twoCounters();
};

void TestStockConcurrency::twoCounters_data()
{
    addEngineRows();
}

void TestStockConcurrency::twoCounters()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    for (const QString &code : kMaterials.mid(2))
        f.db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES (?, ?)"), {code, code});
    const Money start = m("1000");
    for (const QString &code : kMaterials)
        f.setStock(code, QStringLiteral("W1"), start, m("10"));

    QList<QProcess *> workers;
    for (int w = 1; w <= kWorkers; ++w) {
        auto *p = new QProcess(this);
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments({QStringLiteral("--worker"), engine, f.scratch.params().database, QString::number(w)});
        p->start();
        QVERIFY(p->waitForStarted());
        workers << p;
    }
    for (QProcess *p : workers) {
        p->write("go\n");
        QVERIFY(p->waitForBytesWritten());
    }
    for (QProcess *p : workers) {
        QVERIFY(p->waitForFinished(300000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
    }

    // No number twice, and every document of both counters is there.
    for (const QString &head : {QStringLiteral("t_InMst"), QStringLiteral("t_OutMst")}) {
        QCOMPARE(f.count(head), kWorkers * kPerKind);
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BillNo) FROM %1").arg(head)).toInt(), kWorkers * kPerKind);
    }
    // Every document whole: three lines, three journal rows that moved
    // stock, with the lines' quantities.
    for (const StockDocKind *kind : {&StockDocKind::purchaseIn(), &StockDocKind::salesOut()}) {
        const QString qtyColumn = kind == &StockDocKind::purchaseIn() ? QStringLiteral("InQty") : QStringLiteral("OutQty");
        SqlQuery q(f.db, QStringLiteral("SELECT h.BillNo, "
                                        "(SELECT COUNT(*) FROM %2 l WHERE l.BillNo = h.BillNo), "
                                        "(SELECT COUNT(*) FROM tGsInOutDlt j WHERE j.billNo = h.BillNo AND j.StockMoved = 1), "
                                        "(SELECT COUNT(*) FROM %2 l JOIN tGsInOutDlt j ON j.billNo = l.BillNo "
                                        "  AND j.Itemcode = l.ItemCode AND j.%3 = l.Qty WHERE l.BillNo = h.BillNo) "
                                        "FROM %1 h")
                             .arg(kind->headTable, kind->lineTable, qtyColumn));
        q.exec();
        while (q.next()) {
            const QString where = q.value(0).toString();
            QVERIFY2(q.value(1).toInt() == 3 && q.value(2).toInt() == 3 && q.value(3).toInt() == 3, qPrintable(where));
        }
    }
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), kWorkers * 2 * kPerKind * 3);
    // ... and the lines are those of its re-save.
    for (const StockDocKind *kind : {&StockDocKind::purchaseIn(), &StockDocKind::salesOut()}) {
        std::map<QString, QStringList> stored; // by head Remark "worker/i"
        SqlQuery q(f.db, QStringLiteral("SELECT h.Remark, l.ItemCode, l.Qty FROM %1 h JOIN %2 l ON l.BillNo = h.BillNo "
                                        "ORDER BY h.BillNo, l.ItemIndex")
                             .arg(kind->headTable, kind->lineTable));
        q.exec();
        while (q.next())
            stored[q.value(0).toString()] << q.value(1).toString() + QLatin1Char(' ')
                                                 + Money::fromVariant(q.value(2)).toString();
        QCOMPARE(int(stored.size()), kWorkers * kPerKind);
        for (const auto &[key, lines] : stored) {
            QStringList expected;
            for (const LineDef &l : linesOf(key.section(QLatin1Char('/'), 0, 0).toInt(),
                                             key.section(QLatin1Char('/'), 1).toInt(), 1))
                expected << l.code + QLatin1Char(' ') + l.qty.toString();
            QCOMPARE(lines, expected);
        }
    }

    // Each stock row is its start plus what its journal says.
    std::map<QString, Money> expected;
    for (const QString &code : kMaterials)
        expected[code] = start;
    SqlQuery j(f.db, QStringLiteral("SELECT Itemcode, OpType, InQty, OutQty FROM tGsInOutDlt WHERE StockMoved = 1"));
    j.exec();
    while (j.next()) {
        if (j.value(1).toString() == optype::purchaseIn())
            expected[j.value(0).toString()] += Money::fromVariant(j.value(2));
        else
            expected[j.value(0).toString()] -= Money::fromVariant(j.value(3));
    }
    for (const QString &code : kMaterials)
        QCOMPARE(f.stock(code, QStringLiteral("W1"))->qty.toString(), expected[code].toString());
    QCOMPARE(f.count(QStringLiteral("t_Stock")), int(kMaterials.size()));
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args.at(1) == QLatin1String("--worker"))
        return runWorker(args);
    TestStockConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stockconcurrency.moc"
