// The stock picker's search against the same statement run by hand, on
// SQLite and (when QZ_TEST_PGHOST names a server) PostgreSQL, wall time.
// 100,000 materials with input codes and categories; stock rows in three
// warehouses of two shops. The picker side builds the condition and the
// statement and opens the result the grid shows (at most 3000 rows); the
// baseline runs the same statement and values through a prepared SqlQuery
// and reads every value. Target: <= 2 for each search.

#include "BenchReport.h"
#include "app/stock/StockPickerQuery.h"
#include "framework/data/QzADODB.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace qz;

namespace {

constexpr int kMaterials = 100000; // a multiple of the fill batch

struct Data {
    std::unique_ptr<test::ScratchDatabase> scratch;
    std::unique_ptr<TADOConnection> conn;
};

std::map<std::string, Data> &allData()
{
    static std::map<std::string, Data> all;
    return all;
}

const char *const kNames[] = {"机油", "滤芯", "刹车片", "火花塞", "雨刮", "轮胎", "电瓶", "灯泡"};
const char *const kCodes[] = {"JY", "LX", "SCP", "HHS", "YG", "LT", "DP", "DP"};

Data &data(const std::string &engine)
{
    Data &d = allData()[engine];
    if (d.scratch)
        return d;
    d.scratch = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine), true);
    Database &db = d.scratch->db();
    Transaction t(db);
    // Many rows per statement: the fill is not what is measured.
    constexpr int kBatch = 200;
    const auto rowsOf = [](int columns, int rows) {
        const QString one = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
        return QStringList(rows, one).join(QLatin1Char(','));
    };
    SqlQuery material(db, QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model, UnitCode, Price, CostPrice, "
                                         "Location, SortKey, PY, WB, WBH) VALUES ") + rowsOf(11, kBatch));
    SqlQuery stock(db, QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, Qty, CostPrice, Price) VALUES ") +
                           rowsOf(6, 2 * kBatch));
    QVariantList materials, stocks;
    for (int i = 0; i < kMaterials; ++i) {
        const int kind = i % 8;
        const QString code = QStringLiteral("M%1").arg(i, 6, 10, QLatin1Char('0'));
        const QString py = QString::fromLatin1(kCodes[kind]) + QString::number(i % 97);
        materials << code << QString::fromUtf8(kNames[kind]) + QString::number(i) << QStringLiteral("车型%1").arg(i % 50)
                  << QStringLiteral("个") << Money::fromRaw(103000 + i).toVariant() << Money::fromRaw(51000 + i).toVariant()
                  << QStringLiteral("A%1").arg(i % 20)
                  << QStringLiteral("00%1%2").arg(1 + kind, 2, 10, QLatin1Char('0')).arg(1 + i % 9, 2, 10, QLatin1Char('0'))
                  << py << py << py;
        for (const char *shop : {"S1", "S2"})
            stocks << code << QStringLiteral("W%1").arg(1 + i % 3) << QString::fromLatin1(shop)
                   << Money::fromRaw(51000 + i % 1000).toVariant() << Money::fromRaw(51000).toVariant()
                   << Money::fromRaw(103000).toVariant();
        if ((i + 1) % kBatch == 0) {
            material.exec(materials);
            stock.exec(stocks);
            materials.clear();
            stocks.clear();
        }
    }
    t.commit();
    if (db.dialect().isPostgres())
        db.exec(QStringLiteral("ANALYZE"));
    d.conn = std::make_unique<TADOConnection>();
    d.conn->setParams(d.scratch->params());
    d.conn->Open();
    return d;
}

struct Search {
    const char *name;
    const char *text;
    const char *storage;
};

const Search kSearches[] = {
    {"code_fragment", "0123", ""},       {"code_fragment_wh", "0123", "W2"},
    {"name_fragment", "刹车", ""},       {"name_fragment_wh", "刹车", "W2"},
    {"input_code", "hhs", ""},           {"input_code_wh", "hhs", "W2"},
    {"empty_filter", "", ""},            {"empty_filter_wh", "", "W2"},
};

BoundStatement statementOf(const Search &s, const Dialect &dialect)
{
    return stockPickerStatement({QString::fromUtf8(s.text), QString(), QString(), QString(), QString()}, QString(),
                                QStringLiteral("S1"), QString::fromLatin1(s.storage), dialect);
}

void picker(benchmark::State &state, const std::string &engine, const Search &s)
{
    Data &d = data(engine);
    for (auto _ : state) {
        const BoundStatement st = statementOf(s, d.conn->database().dialect());
        TQZADOQuery q;
        q.setConnection(d.conn.get());
        q.setSQLText(st.sql);
        for (int i = 0; i < st.values.size(); ++i)
            q.Parameters()[i].setValue(st.values.at(i));
        q.Open();
        benchmark::DoNotOptimize(q.RecordCount());
    }
}

void raw(benchmark::State &state, const std::string &engine, const Search &s)
{
    Data &d = data(engine);
    Database &db = d.conn->database();
    const BoundStatement st = statementOf(s, db.dialect());
    for (auto _ : state) {
        SqlQuery q(db, st.sql);
        q.exec(st.values);
        const int n = q.raw().record().count();
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> engines;
    for (const QString &engine : test::engines())
        engines.push_back(engine.toStdString());
    for (const std::string &e : engines)
        for (const Search &s : kSearches) {
            benchmark::RegisterBenchmark(("raw_" + std::string(s.name) + "/" + e).c_str(), raw, e, s)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
            benchmark::RegisterBenchmark(("picker_" + std::string(s.name) + "/" + e).c_str(), picker, e, s)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
        }
    benchmark::Initialize(&argc, argv);
    qz::bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &e : engines)
        for (const Search &s : kSearches)
            reporter.printRatio(("picker search " + std::string(s.name) + " / prepared statement, " + e).c_str(),
                                "picker_" + std::string(s.name) + "/" + e + "/iterations:5/real_time",
                                "raw_" + std::string(s.name) + "/" + e + "/iterations:5/real_time", " (target <= 2)");
    benchmark::Shutdown();
    allData().clear();
    return 0;
}
