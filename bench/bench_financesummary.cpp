// The financial statement of a month (FinanceSummary::compute: every sum
// in one snapshot, amounts rounded, missing ones as 0) over 1,000,000
// settlement bills of a year, each with a receipt, against the same
// aggregate SELECTs run raw (plain SUMs, prepared, no snapshot). Target: at
// most 2 times the raw SELECTs, on SQLite and, when QZ_TEST_PGHOST names a
// server, on PostgreSQL.

#include "BenchReport.h"
#include "app/finance/FinanceSummary.h"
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

constexpr int kBills = 1000000;

QString numbers(int n)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n);
}

QString dayOf(const Database &db, const QString &offset)
{
    return db.dialect().isSQLite() ? QStringLiteral("datetime('2003-01-01', (%1) || ' days')").arg(offset)
                                   : QStringLiteral("(TIMESTAMP '2003-01-01' + (%1) * INTERVAL '1 day')").arg(offset);
}

test::ScratchDatabase &bills(const std::string &engine)
{
    auto &s = g_sets[engine];
    if (s)
        return *s;
    s = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine), true);
    Database &db = s->db();
    const QString no = db.dialect().concat({QStringLiteral("'JS'"), QStringLiteral("i")});
    const QString day = dayOf(db, QStringLiteral("i % 365"));
    db.exec(numbers(kBills) +
            QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, BillDate, INtime, PartsAmount, TimesAmount, TotalAmount, "
                           "Received, DecAmount, CostAmount, ShopNo) SELECT %1, %2, %2, 60.1, 40.2, 100.3, 95.1, 0.1, 30.2, "
                           "CASE WHEN i % 2 = 0 THEN '01' ELSE '02' END FROM n")
                .arg(no, day));
    db.exec(numbers(kBills) +
            QStringLiteral("INSERT INTO t_ReceptionDlt3 (BillNo, ReceivTime, Amount, acctype, ShopNo) SELECT %1, %2, 95.1, "
                           "CASE WHEN i % 3 = 0 THEN '现金' ELSE '支票' END, CASE WHEN i % 2 = 0 THEN '01' ELSE '02' END "
                           "FROM n")
                .arg(no, day));
    db.exec(QStringLiteral("ANALYZE"));
    return *s;
}

const Period kJuly{QDate(2003, 7, 1), QDate(2003, 7, 31), QString()};

void statement(benchmark::State &state, const std::string &engine)
{
    Database &db = bills(engine).db();
    FinanceSummary summary(db);
    for (auto _ : state) {
        const QList<StatementRow> rows = summary.compute(kJuly);
        benchmark::DoNotOptimize(rows.size());
    }
}

// The same sums, written plainly.
void rawSelects(benchmark::State &state, const std::string &engine)
{
    Database &db = bills(engine).db();
    const QString range = QStringLiteral(" WHERE %1 >= ? AND %1 < ?");
    std::vector<std::unique_ptr<SqlQuery>> queries;
    const auto add = [&](const QString &sums, const QString &table, const QString &date, const QString &extra = QString()) {
        queries.push_back(std::make_unique<SqlQuery>(
            db, QStringLiteral("SELECT %1 FROM %2").arg(sums, table) + range.arg(date) + extra));
    };
    add(QStringLiteral("SUM(PartsAmount), SUM(TimesAmount), SUM(TotalAmount), SUM(TotalAmount - Received - DecAmount), "
                       "SUM(DecAmount), SUM(CostAmount)"),
        QStringLiteral("t_ReceptionMst"), QStringLiteral("INtime"));
    add(QStringLiteral("SUM(TotalAmount)"), QStringLiteral("t_InMst"), QStringLiteral("BillDate"));
    add(QStringLiteral("SUM(TotalAmount)"), QStringLiteral("t_InTMst"), QStringLiteral("BillDate"));
    add(QStringLiteral("SUM(TotalAmount), SUM(CostAmount)"), QStringLiteral("t_OutMst"), QStringLiteral("BillDate"));
    add(QStringLiteral("SUM(TotalAmount), SUM(CostAmount)"), QStringLiteral("t_OutTMst"), QStringLiteral("BillDate"));
    add(QStringLiteral("SUM(JAmount), SUM(DAmount)"), QStringLiteral("t_DayAccount"), QStringLiteral("BillDate"));
    add(QStringLiteral("SUM(Amount)"), QStringLiteral("t_CardAdd"), QStringLiteral("BillDate"));
    for (const QString &table : {QStringLiteral("t_ReceptionDlt3"), QStringLiteral("t_Outdlt1"), QStringLiteral("t_OutTdlt1")}) {
        add(QStringLiteral("SUM(Amount)"), table, QStringLiteral("ReceivTime"));
        add(QStringLiteral("SUM(Amount)"), table, QStringLiteral("ReceivTime"), QStringLiteral(" AND acctype = '现金'"));
        add(QStringLiteral("SUM(Amount)"), table, QStringLiteral("ReceivTime"), QStringLiteral(" AND acctype <> '现金'"));
    }
    const QVariantList bounds{QDateTime(kJuly.from, QTime(0, 0)), QDateTime(kJuly.to.addDays(1), QTime(0, 0))};
    for (auto _ : state) {
        double sum = 0;
        for (auto &q : queries) {
            q->exec(bounds);
            if (q->next())
                sum += q->value(0).toDouble();
        }
        benchmark::DoNotOptimize(sum);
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
        benchmark::RegisterBenchmark(("statement/" + e).c_str(), statement, e)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("raw/" + e).c_str(), rawSelects, e)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(true); // the server does most of the work
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &e : engines)
        reporter.printRatio(("financial summary / raw SELECTs, " + e).c_str(), "statement/" + e, "raw/" + e,
                            " (target <= 2.00)");
    benchmark::Shutdown();
    g_sets.clear();
    return 0;
}
