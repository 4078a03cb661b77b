// A grouped query rule against the bare statement, on SQLite and (when
// QZ_TEST_PGHOST names a server) PostgreSQL: an SQL rule over 100,000 rows
// with group headers, subtotals and blank rows, one calculated column and
// two totals, run into its result, against the same SELECT read with
// QSqlQuery into a plain vector (target <= 3). SQLite compares processor
// time of the whole program (a rule's statement is read on a thread of its
// own, on a connection it opens); PostgreSQL wall time, as the server does
// part of the work.

#include "EnginePairMain.h"
#include "control/engine/QueryControl.h"
#include "control/engine/QueryRunner.h"
#include "platform/Database.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <vector>

using namespace qz;

namespace {

const int kRows = qz::bench::sized(100000, 1000);
const QString Statement = QStringLiteral("Select ShopNo, BillNo, Qty, Price From tBill Order by ShopNo, BillNo");

std::map<std::string, std::unique_ptr<test::ScratchDatabase>> &allData()
{
    static std::map<std::string, std::unique_ptr<test::ScratchDatabase>> all;
    return all;
}

Database &data(const std::string &engine)
{
    auto &scratch = allData()[engine];
    if (scratch)
        return scratch->db();
    scratch = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine));
    Database &db = scratch->db();
    // The bench's own table, beside the program's: a rule may read it.
    AddRuleReadableTables({QStringLiteral("tBill")});
    db.execScript(QStringLiteral("CREATE TABLE tBill (Id {IDENTITY}, ShopNo VARCHAR(10), BillNo VARCHAR(20),"
                                 " Qty INTEGER, Price NUMERIC(19,4));"));
    Transaction t(db);
    SqlQuery ins(db, QStringLiteral("INSERT INTO tBill (ShopNo, BillNo, Qty, Price) VALUES (?,?,?,?)"));
    for (int i = 0; i < kRows; ++i)
        ins.exec({QStringLiteral("S%1").arg(i / 1000, 3, 10, QLatin1Char('0')), QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')),
                  i % 7 + 1, Money::fromRaw(51000 + (i % 100) * 100).toVariant()});
    t.commit();
    return db;
}

void groupedRule(TQZQueryControl &rule)
{
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = Statement;
    rule.GSSum = true;
    TGroupFieldSection *key = rule.GroupFieldSections()->Add();
    key->FieldName = QStringLiteral("ShopNo");
    key->disFieldName = QStringLiteral("BillNo");
    key->CdisFieldName = QStringLiteral("BillNo");
    key->PreFix = QStringLiteral("门店");
    rule.GroupSumSections()->Add()->FieldName = QStringLiteral("Qty");
    TCalcFieldSection *calc = rule.CalcFieldSections()->Add();
    calc->FieldName = QStringLiteral("金额");
    calc->Expression = QStringLiteral("[计算.Price]*[计算.Qty]");
    TSumFieldSection *sum = rule.SumFieldSections()->Add();
    sum->FieldName = QStringLiteral("金额");
    sum->FieldValue = QStringLiteral("合计");
    TSumFieldSection *count = rule.SumFieldSections()->Add();
    count->FieldName = QStringLiteral("Qty");
    count->FieldValue = QStringLiteral("记录数");
}

void runRule(benchmark::State &state, const std::string &engine)
{
    Database &db = data(engine);
    QueryRunContext context;
    context.data = &db;
    context.today = QDate(2026, 12, 12);
    for (auto _ : state) {
        auto rule = std::make_unique<TQZQueryControl>();
        groupedRule(*rule);
        // Each shop of 1,000 bills adds three group rows; the total adds one.
        if (!RunQueryControl(*rule, context) || rule->Result().rows.size() != std::size_t(kRows + 3 * (kRows / 1000) + 1)) {
            state.SkipWithError("wrong rows");
            break;
        }
        state.PauseTiming();
        rule.reset();
        state.ResumeTiming();
    }
}

void bareSelect(benchmark::State &state, const std::string &engine)
{
    Database &db = data(engine);
    for (auto _ : state) {
        auto rows = std::make_unique<std::vector<QVector<QVariant>>>();
        QSqlQuery q(db.handle());
        q.setForwardOnly(true);
        q.exec(Statement);
        const int n = q.record().count();
        while (q.next()) {
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = q.value(i);
            rows->push_back(std::move(row));
        }
        if (rows->size() != std::size_t(kRows)) {
            state.SkipWithError("wrong rows");
            break;
        }
        state.PauseTiming();
        rows.reset();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char **argv)
{
    const bench::EngineRun bare{"bare_select", bareSelect, 5}, rule{"grouped_rule", runRule, 5};
    bench::EngineRunOptions options;
    options.processTime = true;
    return bench::runOnEngines(
        argc, argv, {bare, rule},
        [&](bench::RatioReporter &reporter, const std::string &e) {
            reporter.setWallTime(e != "sqlite");
            reporter.printRatio(("grouped rule with a calculated column and totals / bare SELECT, " + e).c_str(),
                                bench::reportedName(rule, e, options), bench::reportedName(bare, e, options),
                                " (target <= 3)");
        },
        options, [] { allData().clear(); });
}
