// The financial statement of a month (FinanceSummary::compute: every sum
// in one snapshot, amounts rounded, missing ones as 0) over 1,000,000
// settlement bills of a year, each with a receipt, against the same sums
// taken raw: one prepared plain SELECT of SUMs per table, a table's sums
// in one pass (the receipts' all, cash and other too), every sum read, no
// snapshot. Target: at
// most 2 times the raw SELECTs, on SQLite and, when QZ_TEST_PGHOST names a
// server, on PostgreSQL.

#include "GeneratedRowsBench.h"
#include "app/finance/FinanceSummary.h"

using namespace qz;
using qz::bench::dayOf2003;
using qz::bench::numbersUpTo;

namespace {

const int kBills = qz::bench::sized(1000000, 10000);

void fillBills(Database &db)
{
    const QString no = db.dialect().concat({QStringLiteral("'JS'"), QStringLiteral("i")});
    const QString day = dayOf2003(db, QStringLiteral("i % 365"));
    db.exec(numbersUpTo(kBills) +
            QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, BillDate, INtime, PartsAmount, TimesAmount, TotalAmount, "
                           "Received, DecAmount, CostAmount, ShopNo) SELECT %1, %2, %2, 60.1, 40.2, 100.3, 95.1, 0.1, 30.2, "
                           "CASE WHEN i % 2 = 0 THEN '01' ELSE '02' END FROM n")
                .arg(no, day));
    db.exec(numbersUpTo(kBills) +
            QStringLiteral("INSERT INTO t_ReceptionDlt3 (BillNo, ReceivTime, Amount, acctype, ShopNo) SELECT %1, %2, 95.1, "
                           "CASE WHEN i % 3 = 0 THEN '现金' ELSE '支票' END, CASE WHEN i % 2 = 0 THEN '01' ELSE '02' END "
                           "FROM n")
                .arg(no, day));
    db.exec(QStringLiteral("ANALYZE"));
}

bench::GeneratedSets g_bills(fillBills);

const Period kJuly{QDate(2003, 7, 1), QDate(2003, 7, 31), QString()};

void statement(benchmark::State &state, const std::string &engine)
{
    Database &db = g_bills.of(engine);
    FinanceSummary summary(db);
    for (auto _ : state) {
        const QList<StatementRow> rows = summary.compute(kJuly);
        benchmark::DoNotOptimize(rows.size());
    }
}

// The same sums, written plainly: one pass per table, every sum read.
void rawSelects(benchmark::State &state, const std::string &engine)
{
    Database &db = g_bills.of(engine);
    const QString range = QStringLiteral(" WHERE %1 >= ? AND %1 < ?");
    std::vector<std::unique_ptr<SqlQuery>> queries;
    std::vector<int> columns;
    const auto add = [&](const QStringList &sums, const QString &table, const QString &date) {
        queries.push_back(std::make_unique<SqlQuery>(
            db, QStringLiteral("SELECT %1 FROM %2").arg(sums.join(QStringLiteral(", ")), table) + range.arg(date)));
        columns.push_back(int(sums.size()));
    };
    add({QStringLiteral("SUM(PartsAmount)"), QStringLiteral("SUM(TimesAmount)"), QStringLiteral("SUM(TotalAmount)"),
         QStringLiteral("SUM(TotalAmount - Received - DecAmount)"), QStringLiteral("SUM(DecAmount)"),
         QStringLiteral("SUM(CostAmount)")},
        QStringLiteral("t_ReceptionMst"), QStringLiteral("INtime"));
    add({QStringLiteral("SUM(TotalAmount)")}, QStringLiteral("t_InMst"), QStringLiteral("BillDate"));
    add({QStringLiteral("SUM(TotalAmount)")}, QStringLiteral("t_InTMst"), QStringLiteral("BillDate"));
    add({QStringLiteral("SUM(TotalAmount)"), QStringLiteral("SUM(CostAmount)")}, QStringLiteral("t_OutMst"),
        QStringLiteral("BillDate"));
    add({QStringLiteral("SUM(TotalAmount)"), QStringLiteral("SUM(CostAmount)")}, QStringLiteral("t_OutTMst"),
        QStringLiteral("BillDate"));
    add({QStringLiteral("SUM(JAmount)"), QStringLiteral("SUM(DAmount)")}, QStringLiteral("t_DayAccount"),
        QStringLiteral("BillDate"));
    add({QStringLiteral("SUM(Amount)")}, QStringLiteral("t_CardAdd"), QStringLiteral("BillDate"));
    for (const QString &table : {QStringLiteral("t_ReceptionDlt3"), QStringLiteral("t_Outdlt1"), QStringLiteral("t_OutTdlt1")})
        add({QStringLiteral("SUM(Amount)"), QStringLiteral("SUM(CASE WHEN acctype = '现金' THEN Amount END)"),
             QStringLiteral("SUM(CASE WHEN acctype = '现金' THEN NULL ELSE Amount END)")},
            table, QStringLiteral("ReceivTime"));
    const QVariantList bounds{QDateTime(kJuly.from, QTime(0, 0)), QDateTime(kJuly.to.addDays(1), QTime(0, 0))};
    for (auto _ : state) {
        for (size_t i = 0; i < queries.size(); ++i) {
            SqlQuery &q = *queries[i];
            q.exec(bounds);
            if (q.next())
                for (int column = 0; column < columns[i]; ++column)
                    benchmark::DoNotOptimize(q.value(column));
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runAgainstBaseline(argc, argv, g_bills, "statement", statement, "raw", rawSelects,
                                     "financial summary / raw SELECTs", " (target <= 2.00)");
}
