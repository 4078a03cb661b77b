// Opening one day of the work-order list (the day's WX bills with NoReceiv
// through TQZADOQuery, and the day's totals row summed from them, as the
// list fills it),
// against the bare indexed SELECT of the same rows and columns on a raw
// SqlQuery. The account set holds QZ_BENCH_BILLS generated bills (default
// 1,000,000), about 300 a day, made with one WITH RECURSIVE INSERT.
// Target: <= 2x the bare SELECT on SQLite and, when QZ_TEST_PGHOST names a
// server, on PostgreSQL (wall time).

#include "EnginePairMain.h"
#include "app/front/DayListQueries.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "platform/AdoConnection.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace qz;

namespace {

constexpr int kPerDay = 300;
const QDate kFirstDay(2020, 1, 1);

int billCount()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("QZ_BENCH_BILLS", &ok);
    return ok && n > 0 ? n : qz::bench::sized(1000000, 3000);
}

struct AccountSet {
    std::unique_ptr<test::ScratchDatabase> scratch;
    QDate day; // a day in the middle
};

std::map<std::string, AccountSet> &sets()
{
    static std::map<std::string, AccountSet> s;
    return s;
}

AccountSet &accountSet(const std::string &engine)
{
    AccountSet &set = sets()[engine];
    if (set.scratch)
        return set;
    set.scratch = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine), true);
    Database &db = set.scratch->db();
    const int n = billCount();
    const bool lite = db.dialect().isSQLite();
    // Bill i: day i / 300 after the first, number WX + yymmdd + serial.
    // (Built by concatenation: the SQL holds % signs of its own.)
    const QString perDay = QString::number(kPerDay);
    const QString day = lite ? QStringLiteral("date('2020-01-01', '+' || (i / ") + perDay + QStringLiteral(") || ' days')")
                             : QStringLiteral("(DATE '2020-01-01' + (i / ") + perDay + QStringLiteral("))");
    const QString yymmdd = lite ? QStringLiteral("substr(strftime('%Y%m%d', ") + day + QStringLiteral("), 3)")
                                : QStringLiteral("to_char(") + day + QStringLiteral(", 'YYMMDD')");
    const QString serial = lite ? QStringLiteral("printf('%03d', i % ") + perDay + QStringLiteral(" + 1)")
                                : QStringLiteral("lpad(CAST(i % ") + perDay + QStringLiteral(" + 1 AS TEXT), 3, '0')");
    const QString timestamp = lite ? day + QStringLiteral(" || ' 00:00:00'") : QStringLiteral("CAST(") + day + QStringLiteral(" AS TIMESTAMP)");
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ") +
            QString::number(n) +
            QStringLiteral(") INSERT INTO t_ReceptionMst (BillNo, BillDate, INtime, VIN, CCode, CName, TimesAmount, "
                           "PartsAmount, TotalAmount, Received, DecAmount, ShopNo, PointsBooked) SELECT 'WX' || ") +
            yymmdd + QStringLiteral(" || ") + serial + QStringLiteral(", ") + timestamp + QStringLiteral(", ") + timestamp +
            QStringLiteral(", '粤A' || (i % 5000), 'K' || (i % 3000), '客户', 50.10, 30.20, 80.30, 40.10, 0, '01', 0 FROM n"));
    if (!lite)
        db.exec(QStringLiteral("ANALYZE t_ReceptionMst"));
    set.day = kFirstDay.addDays(qMax(0, n / kPerDay / 2));
    return set;
}

void dayList(benchmark::State &state, const std::string &engine)
{
    AccountSet &set = accountSet(engine);
    TADOConnection connection;
    connection.setParams(set.scratch->params());
    connection.Open();
    TQZADOQuery list;
    TQzMemTable totals;
    list.setConnection(&connection);
    const DayListQueries queries(QStringLiteral("t_ReceptionMst"), QStringLiteral("WX"));
    const DayTotals sums(queries.totalsKind());
    const Dialect &d = connection.dialect();
    for (auto _ : state) {
        openStatement(list, queries.dayList(set.day, d));
        sums.fill(list, &totals);
        benchmark::DoNotOptimize(list.RecordCount());
    }
    state.counters["rows"] = list.RecordCount();
}

// The same rows and columns, bare: one indexed SELECT read to the end.
void bareSelect(benchmark::State &state, const std::string &engine)
{
    AccountSet &set = accountSet(engine);
    Database db;
    db.open(set.scratch->params());
    SqlQuery q(db, QStringLiteral("SELECT m.*, m.TotalAmount - m.Received - m.DecAmount AS NoReceiv FROM t_ReceptionMst m "
                                  "WHERE m.INtime >= ? AND m.INtime < ? AND m.BillNo >= 'WX' AND m.BillNo < 'WY'"));
    const QVariantList values{QDateTime(set.day, QTime(0, 0)), QDateTime(set.day.addDays(1), QTime(0, 0))};
    int rows = 0;
    for (auto _ : state) {
        q.exec(values);
        rows = 0;
        const int columns = q.raw().record().count();
        while (q.next()) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runEnginePairs(
        argc, argv, "daylist", dayList, "bare", bareSelect,
        [](const std::string &e, double list, double bare) {
            std::printf("%-9s %d bills: day list %.0f us, bare SELECT %.0f us, ratio %.2f (target <= 2.00)\n", e.c_str(),
                        billCount(), list, bare, list / bare);
        },
        [] { sets().clear(); });
}
