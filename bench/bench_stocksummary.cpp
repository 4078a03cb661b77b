// The stock summary of a year (StockMovementReport::summary: opening
// stock, signed movements, cost changes, names) over 1,000,000 journal
// rows of 10,000 materials, against one plain "GROUP BY Itemcode" summing
// InQty, InCostSum, OutQty and OutCostSum over the same rows, its sums
// taken and read as the summary takes and reads its own (on PostgreSQL in
// whole ten-thousandths, summed from BIGINT and read back as BIGINT, the
// summary's exact sums; the summary adds them with the session's own 64-bit
// aggregate, Database::bigintSum, the plain query with SUM as any statement
// would). Target: at most 1.5 times the plain query, on SQLite and, when
// QZ_TEST_PGHOST names a server, on PostgreSQL.

#include "GeneratedRowsBench.h"
#include "app/finance/StockMovementReport.h"

using namespace qz;
using qz::bench::dayOf2003;
using qz::bench::numbersUpTo;

namespace {

const int kRows = qz::bench::sized(1000000, 10000);
const int kMaterials = qz::bench::sized(10000, 100);

void fillJournal(Database &db)
{
    const QString code = db.dialect().concat({QStringLiteral("'M'"), QStringLiteral("i")});
    db.exec(numbersUpTo(kMaterials) + QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, SortKey) "
                                                     "SELECT %1, %1, '个', '01' FROM n").arg(code));
    db.exec(numbersUpTo(kMaterials) + QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) "
                                                     "SELECT %1, 'CK1', '01', 10, 100.5 FROM n").arg(code));
    // Movements of two years: the one before the summary's and the year itself.
    const QString item = db.dialect().concat({QStringLiteral("'M'"), QStringLiteral("(i % 10000 + 1)")});
    db.exec(numbersUpTo(kRows) +
            QStringLiteral("INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, InQty, InCostSum, OutQty, OutCostSum, "
                           "ShopNo, StorageNo, StockMoved) SELECT 'B', %1, %2, "
                           "CASE i % 4 WHEN 0 THEN '进货入仓' WHEN 1 THEN '销售出仓' WHEN 2 THEN '进货退货' ELSE '维修出仓' END, "
                           "CASE WHEN i % 4 IN (0, 2) THEN 2 ELSE 0 END, CASE WHEN i % 4 IN (0, 2) THEN 20.6 ELSE 0 END, "
                           "CASE WHEN i % 4 IN (1, 3) THEN 1 ELSE 0 END, CASE WHEN i % 4 IN (1, 3) THEN 10.3 ELSE 0 END, "
                           "'01', 'CK1', 1 FROM n")
                .arg(item, dayOf2003(db, QStringLiteral("i % 730"))));
    db.exec(db.dialect().isSQLite() ? QStringLiteral("ANALYZE") : QStringLiteral("ANALYZE tGsInOutDlt"));
}

bench::GeneratedSets g_journals(fillJournal);

StockFilter year2004()
{
    StockFilter f;
    f.from = QDate(2004, 1, 1);
    f.to = QDate(2004, 12, 31);
    return f;
}

void summary(benchmark::State &state, const std::string &engine)
{
    Database &db = g_journals.of(engine);
    StockMovementReport report(db);
    for (auto _ : state) {
        const QList<StockSummaryRow> rows = report.summary(year2004());
        benchmark::DoNotOptimize(rows.size());
    }
}

void plainGroupBy(benchmark::State &state, const std::string &engine)
{
    Database &db = g_journals.of(engine);
    const bool scaled = !db.dialect().isSQLite();
    const auto sum = [scaled](const char *column) {
        return scaled ? QStringLiteral("CAST(SUM(CAST(%1 * %2 AS BIGINT)) AS BIGINT)")
                            .arg(QLatin1String(column))
                            .arg(Money::Unit)
                      : QStringLiteral("SUM(%1)").arg(QLatin1String(column));
    };
    SqlQuery q(db, QStringLiteral("SELECT Itemcode, %1, %2, %3, %4 FROM tGsInOutDlt WHERE Dates < ? GROUP BY Itemcode")
                       .arg(sum("InQty"), sum("InCostSum"), sum("OutQty"), sum("OutCostSum")));
    for (auto _ : state) {
        q.exec({QDateTime(QDate(2005, 1, 1), QTime(0, 0))});
        // The sums are read, as any caller of the plain query would.
        int rows = 0;
        while (q.next()) {
            for (int column = 0; column < 5; ++column)
                benchmark::DoNotOptimize(q.value(column));
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runAgainstBaseline(argc, argv, g_journals, "summary", summary, "groupby", plainGroupBy,
                                     "stock summary / plain GROUP BY", " (target <= 1.50)");
}
