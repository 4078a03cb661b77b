#pragma once

// The frame of the benchmarks that time the statements a window opens
// against the same statements run by hand, over rows generated once per
// engine, on every engine the tests use (wall time, five iterations each:
// the server does most of the work). The window side builds the statements
// and opens them through TQZADOQuery as the window's grids do; the baseline
// runs the same statements and values through a prepared SqlQuery and reads
// every value.

#include "EnginePairMain.h"
#include "GeneratedRowsBench.h"
#include "app/shell/BoundStatement.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/data/QzADODB.h"
#include "platform/AdoConnection.h"

#include <QSqlRecord>
#include <QStringList>
#include <cstddef>

namespace qz::bench {

// "(?,?),(?,?),...": `rows` groups of `columns` placeholders, so that a
// fill inserts many rows per statement (the fill is not what is measured).
inline QString placeholderRows(int columns, int rows)
{
    const QString one = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringList(rows, one).join(QLatin1Char(','));
}

// One account set per engine, filled by `fill` in one transaction on first
// use (and analysed on PostgreSQL), with the connection the windows'
// queries and the baseline use.
class FilledConnections {
public:
    explicit FilledConnections(std::function<void(Database &)> fill)
        : m_sets([fill = std::move(fill)](Database &db) {
              Transaction t(db);
              fill(db);
              t.commit();
              if (db.dialect().isPostgres())
                  db.exec(QStringLiteral("ANALYZE"));
          })
    {
    }
    TADOConnection &of(const std::string &engine)
    {
        auto &c = m_connections[engine];
        if (!c) {
            const ConnectionParams params = m_sets.of(engine).params();
            c = std::make_unique<TADOConnection>();
            c->setParams(params);
            c->Open();
        }
        return *c;
    }
    void clear()
    {
        m_connections.clear();
        m_sets.clear();
    }

private:
    GeneratedSets m_sets;
    std::map<std::string, std::unique_ptr<TADOConnection>> m_connections;
};

// Opens `st` as a window's grid does; the rows it holds.
inline int openAsWindow(TADOConnection &connection, const BoundStatement &st)
{
    TQZADOQuery q;
    q.setConnection(&connection);
    openStatement(q, st);
    return q.RecordCount();
}

// Runs `st` through a prepared SqlQuery and reads every value; the rows read.
inline int readPrepared(Database &db, const BoundStatement &st)
{
    SqlQuery q(db, st.sql);
    q.exec(st.values);
    const int n = q.raw().record().count();
    int rows = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    return rows;
}

// One measured case: its part of the benchmark names and the label its
// ratio is printed under.
struct WindowCase {
    std::string name;
    std::string label;
};

// The statements a case's window opens, built for the engine's dialect.
using CaseStatements = std::function<std::vector<BoundStatement>(std::size_t caseIndex, const Dialect &)>;

// Runs "raw_<case>/<engine>" and "<windowPrefix>_<case>/<engine>" for
// every engine and case and prints
// "<label> / prepared statement, <engine>: x (target <= 2)".
inline int runWindowAgainstPrepared(int argc, char **argv, FilledConnections &sets, const std::vector<WindowCase> &cases,
                                    const std::string &windowPrefix, const CaseStatements &statementsOf)
{
    std::vector<EngineRun> runs;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        runs.push_back({"raw_" + cases[c].name,
                        [&sets, &statementsOf, c](benchmark::State &state, const std::string &e) {
                            Database &db = sets.of(e).database();
                            const std::vector<BoundStatement> statements = statementsOf(c, db.dialect());
                            for (auto _ : state)
                                for (const BoundStatement &st : statements)
                                    benchmark::DoNotOptimize(readPrepared(db, st));
                        },
                        5});
        runs.push_back({windowPrefix + "_" + cases[c].name,
                        [&sets, &statementsOf, c](benchmark::State &state, const std::string &e) {
                            TADOConnection &connection = sets.of(e);
                            for (auto _ : state)
                                for (const BoundStatement &st : statementsOf(c, connection.database().dialect()))
                                    benchmark::DoNotOptimize(openAsWindow(connection, st));
                        },
                        5});
    }
    return runOnEngines(
        argc, argv, runs,
        [&](RatioReporter &reporter, const std::string &e) {
            for (std::size_t c = 0; c < cases.size(); ++c)
                reporter.printRatio((cases[c].label + " / prepared statement, " + e).c_str(),
                                    reportedName(runs[2 * c + 1], e), reportedName(runs[2 * c], e), " (target <= 2)");
        },
        {}, [&sets] { sets.clear(); });
}

} // namespace qz::bench
