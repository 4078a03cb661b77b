// The query data set against Qt SQL used by hand, on SQLite and (when
// QZ_TEST_PGHOST names a server) PostgreSQL, wall time:
// - opening a 100,000-row query into TQZADOQuery against iterating the same
//   statement with QSqlQuery and reading every value (target <= 1.3);
// - 10,000 posts of edited rows in one transaction against the same
//   prepared UPDATE bound 10,000 times (target <= 1.5).
// Freeing the rows read is left out of the open's time (it happens when the
// window closes). SQLite works in this process: its ratios compare processor
// time, steadier on a shared machine (the disk's sync aside); PostgreSQL's
// compare wall time, as the server does part of the work.

#include "EnginePairMain.h"
#include "framework/data/QzADODB.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

using namespace qz;

namespace {

const int kOpenRows = qz::bench::sized(100000, 1000);
const int kPostRows = qz::bench::sized(10000, 100);

// One database per engine, filled once: tOpen with 100,000 rows and tPost
// with 10,000, both with the usual kinds of columns.
struct Data {
    std::unique_ptr<test::ScratchDatabase> scratch;
    std::unique_ptr<TADOConnection> conn;
};

// Freed before the application object goes (the connections need it).
std::map<std::string, Data> &allData()
{
    static std::map<std::string, Data> all;
    return all;
}

Data &data(const std::string &engine)
{
    Data &d = allData()[engine];
    if (d.scratch)
        return d;
    d.scratch = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine));
    Database &db = d.scratch->db();
    for (const char *table : {"tOpen", "tPost"})
        db.execScript(QStringLiteral("CREATE TABLE %1 (Id {IDENTITY}, Code VARCHAR(20) NOT NULL, Name VARCHAR(40),"
                                     " Amount NUMERIC(19,4) NOT NULL DEFAULT 0, BillDate TIMESTAMP, Qty INTEGER);")
                          .arg(QLatin1String(table)));
    Transaction t(db);
    for (const char *table : {"tOpen", "tPost"}) {
        SqlQuery ins(db, QStringLiteral("INSERT INTO %1 (Code, Name, Amount, BillDate, Qty) VALUES (?,?,?,?,?)")
                             .arg(QLatin1String(table)));
        const int rows = QLatin1String(table) == QLatin1String("tOpen") ? kOpenRows : kPostRows;
        for (int i = 0; i < rows; ++i)
            ins.exec({QStringLiteral("C%1").arg(i), QStringLiteral("名称%1").arg(i),
                      Money::fromRaw(125000 + i).toVariant(),
                      QDateTime(QDate(2011, 5, 3).addDays(i % 365), QTime(9, 30)), i});
    }
    t.commit();
    d.conn = std::make_unique<TADOConnection>();
    d.conn->setParams(d.scratch->params());
    d.conn->Open();
    return d;
}

void openQuery(benchmark::State &state, const std::string &engine)
{
    Data &d = data(engine);
    for (auto _ : state) {
        auto q = std::make_unique<TQZADOQuery>();
        q->setConnection(d.conn.get());
        q->SQL().setText(QStringLiteral("SELECT * FROM tOpen"));
        q->Open();
        if (q->RecordCount() != kOpenRows) {
            state.SkipWithError("wrong row count");
            break;
        }
        // The rows are freed when the window closes, not when it opens.
        state.PauseTiming();
        q.reset();
        state.ResumeTiming();
    }
}

// Open, then visit every record reading every field (for the record: the
// values are converted when they are read).
void openAndRead(benchmark::State &state, const std::string &engine)
{
    Data &d = data(engine);
    for (auto _ : state) {
        TQZADOQuery q;
        q.setConnection(d.conn.get());
        q.SQL().setText(QStringLiteral("SELECT * FROM tOpen"));
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            for (TField *f : q.Fields())
                benchmark::DoNotOptimize(f->AsVariant());
    }
}

void rawIterate(benchmark::State &state, const std::string &engine)
{
    Data &d = data(engine);
    for (auto _ : state) {
        QSqlQuery q(d.conn->database().handle());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM tOpen"));
        const int n = q.record().count();
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        if (rows != kOpenRows)
            state.SkipWithError("wrong row count");
    }
}

// The plain baseline keeping every value it reads (what holding the rows
// costs by itself).
void rawKeep(benchmark::State &state, const std::string &engine)
{
    Data &d = data(engine);
    for (auto _ : state) {
        auto keep = std::make_unique<std::deque<QVariant>>();
        QSqlQuery q(d.conn->database().handle());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM tOpen"));
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i)
                keep->push_back(q.value(i));
        state.PauseTiming();
        keep.reset();
        state.ResumeTiming();
    }
}

void postEdits(benchmark::State &state, const std::string &engine)
{
    Data &d = data(engine);
    TQZADOQuery q;
    q.setConnection(d.conn.get());
    q.SQL().setText(QStringLiteral("SELECT Id, Code, Name, Amount, Qty FROM tPost"));
    q.Open();
    TField *amount = q.FieldByName(QStringLiteral("Amount"));
    qint64 round = 0;
    for (auto _ : state) {
        ++round;
        d.conn->BeginTrans();
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            amount->setAsCurrency(Money::fromRaw(round * 10000 + q.RecNo()));
            q.Post();
        }
        d.conn->CommitTrans();
    }
}

void rawUpdates(benchmark::State &state, const std::string &engine)
{
    Data &d = data(engine);
    Database &db = d.conn->database();
    std::vector<qlonglong> ids;
    {
        SqlQuery ids_(db, QStringLiteral("SELECT Id FROM tPost"));
        ids_.exec();
        while (ids_.next())
            ids.push_back(ids_.value(0).toLongLong());
    }
    SqlQuery upd(db, QStringLiteral("UPDATE tPost SET Amount = ? WHERE Id = ?"));
    qint64 round = 1000;
    for (auto _ : state) {
        ++round;
        Transaction t(db);
        int k = 0;
        for (qlonglong id : ids)
            upd.exec({Money::fromRaw(round * 10000 + ++k).toVariant(), id});
        t.commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    const bench::EngineRun rawIterating{"raw_iterate", rawIterate, 10}, opening{"query_open", openQuery, 10},
        rawKeeping{"raw_keep", rawKeep, 10}, openingAndReading{"query_open_read", openAndRead, 5},
        rawUpdating{"raw_update", rawUpdates, 10}, posting{"query_post", postEdits, 10};
    return bench::runOnEngines(
        argc, argv, {rawIterating, opening, rawKeeping, openingAndReading, rawUpdating, posting},
        [&](bench::RatioReporter &reporter, const std::string &e) {
            const auto name = [&e](const bench::EngineRun &run) { return bench::reportedName(run, e); };
            reporter.setWallTime(e != "sqlite");
            reporter.printRatio(("open 100,000 rows / QSqlQuery read, " + e).c_str(), name(opening), name(rawIterating),
                                " (target <= 1.3)");
            reporter.printRatio(("QSqlQuery read keeping the values / QSqlQuery read, " + e).c_str(), name(rawKeeping),
                                name(rawIterating), " (for the record)");
            reporter.printRatio(("open and read every field / QSqlQuery read, " + e).c_str(), name(openingAndReading),
                                name(rawIterating), " (for the record)");
            reporter.printRatio(("10,000 posts / prepared UPDATE, " + e).c_str(), name(posting), name(rawUpdating),
                                " (target <= 1.5)");
        },
        {}, [] { allData().clear(); });
}
