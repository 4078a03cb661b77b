// The stock summary of a year (StockMovementReport::summary: opening
// stock, signed movements, cost changes, names) over 1,000,000 journal
// rows of 10,000 materials, against one plain "GROUP BY Itemcode" summing
// InQty, InCostSum, OutQty and OutCostSum over the same rows. Target: at
// most 1.5 times the plain query, on SQLite and, when QZ_TEST_PGHOST names
// a server, on PostgreSQL.

#include "BenchReport.h"
#include "app/finance/StockMovementReport.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace qz;

namespace {

// The filled databases, one per engine, freed before the program ends.
std::map<std::string, std::unique_ptr<test::ScratchDatabase>> g_sets;

constexpr int kRows = 1000000;
constexpr int kMaterials = 10000;

// Numbers 1..n as a recursive query both engines run.
QString numbers(int n)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n);
}

QString dayOf(const Database &db, const QString &offset)
{
    return db.dialect().isSQLite() ? QStringLiteral("datetime('2003-01-01', (%1) || ' days')").arg(offset)
                                   : QStringLiteral("(TIMESTAMP '2003-01-01' + (%1) * INTERVAL '1 day')").arg(offset);
}

test::ScratchDatabase &journal(const std::string &engine)
{
    auto &s = g_sets[engine];
    if (s)
        return *s;
    s = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine), true);
    Database &db = s->db();
    const QString code = db.dialect().concat({QStringLiteral("'M'"), QStringLiteral("i")});
    db.exec(numbers(kMaterials) + QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, SortKey) "
                                                 "SELECT %1, %1, '个', '01' FROM n").arg(code));
    db.exec(numbers(kMaterials) + QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) "
                                                 "SELECT %1, 'CK1', '01', 10, 100.5 FROM n").arg(code));
    // Movements of two years: the one before the summary's and the year itself.
    const QString item = db.dialect().concat({QStringLiteral("'M'"), QStringLiteral("(i % 10000 + 1)")});
    db.exec(numbers(kRows) +
            QStringLiteral("INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, InQty, InCostSum, OutQty, OutCostSum, "
                           "ShopNo, StorageNo, StockMoved) SELECT 'B', %1, %2, "
                           "CASE i % 4 WHEN 0 THEN '进货入仓' WHEN 1 THEN '销售出仓' WHEN 2 THEN '进货退货' ELSE '维修出仓' END, "
                           "CASE WHEN i % 4 IN (0, 2) THEN 2 ELSE 0 END, CASE WHEN i % 4 IN (0, 2) THEN 20.6 ELSE 0 END, "
                           "CASE WHEN i % 4 IN (1, 3) THEN 1 ELSE 0 END, CASE WHEN i % 4 IN (1, 3) THEN 10.3 ELSE 0 END, "
                           "'01', 'CK1', 1 FROM n")
                .arg(item, dayOf(db, QStringLiteral("i % 730"))));
    db.exec(db.dialect().isSQLite() ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE tGsInOutDlt"));
    return *s;
}

StockFilter year2004()
{
    StockFilter f;
    f.from = QDate(2004, 1, 1);
    f.to = QDate(2004, 12, 31);
    return f;
}

void summary(benchmark::State &state, const std::string &engine)
{
    Database &db = journal(engine).db();
    StockMovementReport report(db);
    for (auto _ : state) {
        const QList<StockSummaryRow> rows = report.summary(year2004());
        benchmark::DoNotOptimize(rows.size());
    }
}

void plainGroupBy(benchmark::State &state, const std::string &engine)
{
    Database &db = journal(engine).db();
    SqlQuery q(db, QStringLiteral("SELECT Itemcode, SUM(InQty), SUM(InCostSum), SUM(OutQty), SUM(OutCostSum) "
                                  "FROM tGsInOutDlt WHERE Dates < ? GROUP BY Itemcode"));
    for (auto _ : state) {
        q.exec({QDateTime(QDate(2005, 1, 1), QTime(0, 0))});
        int rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> engines;
    for (const QString &engine : test::engines())
        engines.push_back(engine.toStdString());
    for (const std::string &e : engines) {
        benchmark::RegisterBenchmark(("summary/" + e).c_str(), summary, e)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("groupby/" + e).c_str(), plainGroupBy, e)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(true); // the server does most of the work
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &e : engines)
        reporter.printRatio(("stock summary / plain GROUP BY, " + e).c_str(), "summary/" + e, "groupby/" + e,
                            " (target <= 1.50)");
    benchmark::Shutdown();
    g_sets.clear();
    return 0;
}
