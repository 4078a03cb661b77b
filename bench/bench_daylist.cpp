// Opening one day of the work-order list (the day's WX bills with NoReceiv
// through TQZADOQuery, and the day's totals row summed from them, as the
// list fills it), against a plain read of the same rows and columns by the
// engine's own client library, as psql or any C program reads them: the
// bare indexed SELECT run once with its values bound, every cell of every
// row taken (libpq's text cells on PostgreSQL, SQLite's typed cells). The
// same SELECT on a raw SqlQuery (Qt's driver, a variant per cell) is shown
// beside. The account set holds QZ_BENCH_BILLS generated bills (default
// 1,000,000), about 300 a day, made with one WITH RECURSIVE INSERT.
// Target: <= 2x the plain read on SQLite and, when QZ_TEST_PGHOST names a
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
#include <libpq-fe.h>
#include <sqlite3.h>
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

const char *const kBareSelect = "SELECT m.*, m.TotalAmount - m.Received - m.DecAmount AS NoReceiv FROM t_ReceptionMst m "
                                "WHERE m.INtime >= ? AND m.INtime < ? AND m.BillNo >= 'WX' AND m.BillNo < 'WY'";

// The same rows and columns, bare: one indexed SELECT read to the end.
void bareSelect(benchmark::State &state, const std::string &engine)
{
    AccountSet &set = accountSet(engine);
    Database db;
    db.open(set.scratch->params());
    SqlQuery q(db, QLatin1String(kBareSelect));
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

// The bare SELECT's text with "$n" marks, and its two in-times as the
// server reads them.
QByteArray numbered(const char *sql)
{
    QByteArray out;
    int n = 0;
    for (const char *c = sql; *c; ++c)
        if (*c == '?')
            out += '$' + QByteArray::number(++n);
        else
            out += *c;
    return out;
}

// PostgreSQL: libpq's own connection, the statement sent with its values
// in one exchange, every cell's text taken.
void plainLibpq(benchmark::State &state, const AccountSet &set)
{
    const ConnectionParams &p = set.scratch->params();
    const QByteArray info = QStringLiteral("host='%1' port=%2 user='%3' dbname='%4'")
                                .arg(p.host)
                                .arg(p.port > 0 ? p.port : 5432)
                                .arg(p.user, p.database)
                                .toUtf8();
    PGconn *conn = PQconnectdb(info.constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        state.SkipWithError(PQerrorMessage(conn));
        PQfinish(conn);
        return;
    }
    const QByteArray sql = numbered(kBareSelect);
    const QByteArray from = set.day.toString(Qt::ISODate).toLatin1() + " 00:00:00";
    const QByteArray to = set.day.addDays(1).toString(Qt::ISODate).toLatin1() + " 00:00:00";
    const char *values[] = {from.constData(), to.constData()};
    int rows = 0;
    for (auto _ : state) {
        PGresult *r = PQexecParams(conn, sql.constData(), 2, nullptr, values, nullptr, nullptr, 0);
        rows = PQntuples(r);
        const int columns = PQnfields(r);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < columns; ++c) {
                benchmark::DoNotOptimize(PQgetvalue(r, row, c));
                benchmark::DoNotOptimize(PQgetlength(r, row, c));
            }
        PQclear(r);
    }
    PQfinish(conn);
    state.counters["rows"] = rows;
}

// SQLite: its own connection to the file, the statement prepared once and
// stepped through, every cell taken in its stored type.
void plainSqlite(benchmark::State &state, const AccountSet &set)
{
    sqlite3 *db = nullptr;
    const QByteArray file = set.scratch->params().database.toUtf8();
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, kBareSelect, -1, &stmt, nullptr);
    const QByteArray from = set.day.toString(Qt::ISODate).toLatin1() + " 00:00:00";
    const QByteArray to = set.day.addDays(1).toString(Qt::ISODate).toLatin1() + " 00:00:00";
    int rows = 0;
    for (auto _ : state) {
        sqlite3_reset(stmt);
        sqlite3_bind_text(stmt, 1, from.constData(), int(from.size()), SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, to.constData(), int(to.size()), SQLITE_STATIC);
        rows = 0;
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(stmt, c));
                    break;
                }
            }
            ++rows;
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["rows"] = rows;
}

void plainRead(benchmark::State &state, const std::string &engine)
{
    const AccountSet &set = accountSet(engine);
    if (set.scratch->params().engine == Engine::PostgreSQL)
        plainLibpq(state, set);
    else
        plainSqlite(state, set);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::EngineRunOptions options{benchmark::kMicrosecond, false};
    const bench::EngineRun list{"daylist", dayList}, plain{"plain", plainRead}, bare{"qtdriver", bareSelect};
    return bench::runOnEngines(
        argc, argv, {list, plain, bare},
        [&](bench::RatioReporter &r, const std::string &e) {
            const double l = r.standingTime(bench::reportedName(list, e, options));
            const double p = r.standingTime(bench::reportedName(plain, e, options));
            const double q = r.standingTime(bench::reportedName(bare, e, options));
            if (l > 0 && p > 0)
                std::printf("%-9s %d bills: day list %.0f us, plain client-library read %.0f us, ratio %.2f "
                            "(target <= 2.00); the SELECT through Qt's driver %.0f us (%.2f of the plain read)\n",
                            e.c_str(), billCount(), l, p, l / p, q, q / p);
        },
        options, [] { sets().clear(); });
}
