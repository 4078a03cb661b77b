// The stock summary of a year (StockMovementReport::summary: opening
// stock, signed movements, cost changes, names) over 10,000, 100,000 and
// 1,000,000 journal rows of 10,000 materials, each against one plain
// "GROUP BY Itemcode" summing InQty, InCostSum, OutQty and OutCostSum over
// the same rows, its sums taken and read as the summary takes and reads its
// own (on PostgreSQL in whole ten-thousandths, summed from BIGINT and read
// back as BIGINT, the summary's exact sums, both read straight from the
// client library; the summary adds them with the session's own 64-bit
// aggregate, Database::bigintSum, the plain query with SUM as any statement
// would). Target: at most 1.5 times the plain query at every size, on
// SQLite and, when QZ_TEST_PGHOST names a server, on PostgreSQL.
// The figure held to the target is "in turn": the two run one right after
// the other, the ratio of each pair, the median of those (see inTurn).
// "run apart" divides the medians of the two benchmarks run on their own.

#include "GeneratedRowsBench.h"
#include "app/finance/StockMovementReport.h"
#include "platform/PgRows.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace qz;
using qz::bench::dayOf2003;
using qz::bench::numbersUpTo;

namespace {

const int kMaterials = qz::bench::sized(10000, 100);

// The journal sizes, each in an account set of its own.
std::vector<int> journalSizes()
{
    if (qz::bench::smokeRun())
        return {2000};
    return {10000, 100000, 1000000};
}

void fillJournal(Database &db, int rows)
{
    const QString code = db.dialect().concat({QStringLiteral("'M'"), QStringLiteral("i")});
    db.exec(numbersUpTo(kMaterials) + QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, SortKey) "
                                                     "SELECT %1, %1, '个', '01' FROM n").arg(code));
    db.exec(numbersUpTo(kMaterials) + QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) "
                                                     "SELECT %1, 'CK1', '01', 10, 100.5 FROM n").arg(code));
    // Movements of two years: the one before the summary's and the year itself.
    const QString item = db.dialect().concat({QStringLiteral("'M'"), QStringLiteral("(i % %1 + 1)").arg(kMaterials)});
    db.exec(numbersUpTo(rows) +
            QStringLiteral("INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, InQty, InCostSum, OutQty, OutCostSum, "
                           "ShopNo, StorageNo, StockMoved) SELECT 'B', %1, %2, "
                           "CASE i % 4 WHEN 0 THEN '进货入仓' WHEN 1 THEN '销售出仓' WHEN 2 THEN '进货退货' ELSE '维修出仓' END, "
                           "CASE WHEN i % 4 IN (0, 2) THEN 2 ELSE 0 END, CASE WHEN i % 4 IN (0, 2) THEN 20.6 ELSE 0 END, "
                           "CASE WHEN i % 4 IN (1, 3) THEN 1 ELSE 0 END, CASE WHEN i % 4 IN (1, 3) THEN 10.3 ELSE 0 END, "
                           "'01', 'CK1', 1 FROM n")
                .arg(item, dayOf2003(db, QStringLiteral("i % 730"))));
    db.exec(db.dialect().isSQLite() ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE tGsInOutDlt"));
}

std::map<std::pair<std::string, int>, std::unique_ptr<test::ScratchDatabase>> g_journals;

Database &journalOf(const std::string &engine, int rows)
{
    auto &set = g_journals[{engine, rows}];
    if (!set) {
        set = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine), true);
        fillJournal(set->db(), rows);
    }
    return set->db();
}

StockFilter year2004()
{
    StockFilter f;
    f.from = QDate(2004, 1, 1);
    f.to = QDate(2004, 12, 31);
    return f;
}

void summary(benchmark::State &state, const std::string &engine, int journalRows)
{
    Database &db = journalOf(engine, journalRows);
    StockMovementReport report(db);
    for (auto _ : state) {
        const QList<StockSummaryRow> rows = report.summary(year2004());
        benchmark::DoNotOptimize(rows.size());
    }
}

// The plain query over the same rows as the summary reads them.
class PlainGroupBy {
public:
    explicit PlainGroupBy(Database &db) : m_db(db), m_sql(sqlFor(db)), m_query(db, m_sql) {}

    void run()
    {
        // The sums are read, as any caller of the plain query would, the
        // way the summary reads its own: on PostgreSQL straight from the
        // client library.
        int rows = 0;
        if (const std::optional<PgRows> read = readRows(m_db, m_sql, m_values)) {
            for (int row = 0; row < read->rowCount(); ++row) {
                benchmark::DoNotOptimize(read->string(row, 0));
                for (int column = 1; column < 5; ++column)
                    benchmark::DoNotOptimize(read->integer(row, column));
                ++rows;
            }
        } else {
            m_query.exec(m_values);
            while (m_query.next()) {
                for (int column = 0; column < 5; ++column)
                    benchmark::DoNotOptimize(m_query.value(column));
                ++rows;
            }
        }
        benchmark::DoNotOptimize(rows);
    }

private:
    static QString sqlFor(const Database &db)
    {
        const bool scaled = !db.dialect().isSQLite();
        const auto sum = [scaled](const char *column) {
            return scaled ? QStringLiteral("CAST(SUM(CAST(%1 * %2 AS BIGINT)) AS BIGINT)")
                                .arg(QLatin1String(column))
                                .arg(Money::Unit)
                          : QStringLiteral("SUM(%1)").arg(QLatin1String(column));
        };
        return QStringLiteral("SELECT Itemcode, %1, %2, %3, %4 FROM tGsInOutDlt WHERE Dates < ? GROUP BY Itemcode")
            .arg(sum("InQty"), sum("InCostSum"), sum("OutQty"), sum("OutCostSum"));
    }

    Database &m_db;
    const QString m_sql;
    const QVariantList m_values{QDateTime(QDate(2005, 1, 1), QTime(0, 0))};
    SqlQuery m_query;
};

void plainGroupBy(benchmark::State &state, const std::string &engine, int journalRows)
{
    PlainGroupBy plain(journalOf(engine, journalRows));
    for (auto _ : state)
        plain.run();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    const auto middle = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

// The summary and the plain query one right after the other, which of
// them first changing every time, each timed on its own: the ratio of each
// pair, then their median. The test server shares its machine, whose
// speed changes from one spell of seconds to the next; two benchmarks run
// apart may each meet another spell, a pair almost always meets one.
void inTurn(benchmark::State &state, const std::string &engine, int journalRows)
{
    Database &db = journalOf(engine, journalRows);
    StockMovementReport report(db);
    PlainGroupBy plain(db);
    const auto timed = [](const auto &work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const auto runSummary = [&] { benchmark::DoNotOptimize(report.summary(year2004()).size()); };
    const auto runPlain = [&] { plain.run(); };
    std::vector<double> summaries, plains, ratios;
    bool summaryFirst = true;
    for (auto _ : state) {
        double s = 0, p = 0;
        if (summaryFirst) {
            s = timed(runSummary);
            p = timed(runPlain);
        } else {
            p = timed(runPlain);
            s = timed(runSummary);
        }
        summaryFirst = !summaryFirst;
        summaries.push_back(s);
        plains.push_back(p);
        ratios.push_back(s / p);
    }
    state.counters["summary_ms"] = median(summaries);
    state.counters["groupby_ms"] = median(plains);
    state.counters["ratio"] = median(ratios);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> engines;
    for (const QString &engine : test::engines())
        engines.push_back(engine.toStdString());
    const auto name = [](const char *what, const std::string &engine, int rows) {
        return std::string(what) + "/" + engine + "/" + std::to_string(rows);
    };
    for (const std::string &e : engines)
        for (const int rows : journalSizes()) {
            benchmark::RegisterBenchmark(name("summary", e, rows).c_str(), summary, e, rows)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(name("groupby", e, rows).c_str(), plainGroupBy, e, rows)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(name("in_turn", e, rows).c_str(), inTurn, e, rows)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &e : engines)
        for (const int rows : journalSizes()) {
            const std::string what = "stock summary / plain GROUP BY, " + e + ", " + std::to_string(rows) + " journal rows";
            reporter.printCounter((what + ", in turn").c_str(), name("in_turn", e, rows), "ratio", " (target <= 1.50)");
            reporter.printRatio((what + ", run apart").c_str(), name("summary", e, rows), name("groupby", e, rows));
        }
    benchmark::Shutdown();
    g_journals.clear();
    return 0;
}
