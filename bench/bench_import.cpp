// The import wizard's write: 5,000 loaded rows into an indexed table
// through RunImport (lookup by key, then insert, one transaction) against
// raw prepared inserts of the same values in one transaction. Target:
// <= 3x, on SQLite and, when QZ_TEST_PGHOST names a server, on PostgreSQL.

#include "EnginePairMain.h"
#include "framework/data/QzImport.h"
#include "framework/data/QzMemTable.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace qz;

namespace {

// Compares loading rows through RunImport with a hand-written insert loop into a table of the same
// shape. Each benchmark makes its own scratch table for the engine it is given and its own
// in-memory source, and both empty the table before each pass with the clock stopped. main hands
// the pair to runOnEngines, and the callback prints the ratio for one engine at a time.
const int kRows = qz::bench::sized(5000, 100);

std::unique_ptr<test::ScratchDatabase> makeTable(const std::string &engine)
{
    auto s = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine));
    s->db().exec(QStringLiteral("CREATE TABLE tVehicle (VIN VARCHAR(20) NOT NULL, CName VARCHAR(20), "
                                "Model VARCHAR(20), Mileage NUMERIC(19,4), ShopNo VARCHAR(20))"));
    // Indexed as the account set's code columns are: by the code key.
    s->db().exec(s->db().dialect().translateDdl(
        QStringLiteral("CREATE UNIQUE INDEX ux_tVehicle ON tVehicle ({CODEKEY(VIN)})")));
    return s;
}

std::unique_ptr<TQzMemTable> sourceRows()
{
    // Every source field is text, the mileage too, although its target column is numeric. The
    // field order matters: rawInserts reads the fields by position.
    auto t = std::make_unique<TQzMemTable>();
    for (const char *f : {"plate", "name", "model", "km"})
        t->FieldDefs().Add(QString::fromLatin1(f), TFieldType::ftString, 100);
    t->CreateTable();
    t->Open();
    // The zero-padded row number keeps the plates distinct, as the unique index on VIN requires;
    // row 7 gives 京A00007.
    for (int i = 0; i < kRows; ++i)
        t->AppendRecord({QStringLiteral("京A%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("客户%1").arg(i),
                         QStringLiteral("桑塔纳"), QStringLiteral("%1.25").arg(i)});
    t->First();
    return t;
}

// Without this, the second pass would meet the plates of the first: the raw inserts would break
// the unique index, and the import would find its keys already there.
void clear(Database &db)
{
    db.exec(QStringLiteral("DELETE FROM tVehicle"));
}

void importRows(benchmark::State &state, const std::string &engine)
{
    auto set = makeTable(engine);
    auto src = sourceRows();
    // Each entry ties a target column to the source field that feeds it, such as VIN to plate.
    const QList<TImportFieldMap> map{{"VIN", "车牌", {}, "plate", {}},
                                     {"CName", "客户", {}, "name", {}},
                                     {"Model", "车型", {}, "model", {}},
                                     {"Mileage", "里程", {}, "km", {}}};
    for (auto _ : state) {
        state.PauseTiming();
        clear(set->db());
        state.ResumeTiming();
        const TImportResult r = RunImport(set->db(), QStringLiteral("S1"), QStringLiteral("Share"),
                                          QStringLiteral("tVehicle"), src.get(), map, false);
        // A pass that wrote fewer rows did less work, so its time must not count as a result.
        if (r.inserted != kRows)
            state.SkipWithError("not every row was written");
    }
}

void rawInserts(benchmark::State &state, const std::string &engine)
{
    auto set = makeTable(engine);
    auto src = sourceRows();
    for (auto _ : state) {
        state.PauseTiming();
        clear(set->db());
        state.ResumeTiming();
        // Opening the transaction, preparing the statement and committing all fall inside the
        // timing, once per pass.
        Transaction tx(set->db());
        SqlQuery q(set->db(),
                   QStringLiteral("INSERT INTO tVehicle (VIN, ShopNo, CName, Model, Mileage) VALUES (?, ?, ?, ?, ?)"));
        // The previous pass left the cursor at the end, so First() is needed each time. ShopNo has
        // no source field and gets a constant as second value, in the order of the column list
        // above.
        for (src->First(); !src->Eof(); src->Next())
            q.exec({src->Fields()[0]->AsString(), QStringLiteral("S1"), src->Fields()[1]->AsString(),
                    src->Fields()[2]->AsString(), src->Fields()[3]->AsString()});
        tx.commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A server does part of the work: wall time.
    const bench::EngineRun import{"import5000", importRows}, raw{"raw5000", rawInserts};
    return bench::runOnEngines(argc, argv, {import, raw}, [&](bench::RatioReporter &reporter, const std::string &e) {
        // The joined title is a temporary string; it lives until the call returns, so passing its
        // c_str() is fine.
        reporter.printRatio(("import of 5000 rows vs raw prepared inserts, " + e + " (target <= 3)").c_str(),
                            bench::reportedName(import, e), bench::reportedName(raw, e));
    });
}
