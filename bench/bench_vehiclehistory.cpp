// The vehicle picker's search by part of a plate over 100,000 vehicles, and
// the vehicle list's three history panes of one plate among 200,000 bills,
// each against the same statements run by hand through a prepared SqlQuery
// that reads every value, on SQLite and (when QZ_TEST_PGHOST names a server)
// PostgreSQL, wall time. The window side builds the statements and opens
// the results the grids show. Target: <= 2 for each.

#include "BenchReport.h"
#include "app/customers/CustomerQueries.h"
#include "framework/data/QzADODB.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

using namespace qz;

namespace {

constexpr int kVehicles = 100000;
constexpr int kBills = 200000; // 20 bills on each of the first 10,000 plates
constexpr int kBatch = 200;

struct Data {
    std::unique_ptr<test::ScratchDatabase> scratch;
    std::unique_ptr<TADOConnection> conn;
};

std::map<std::string, Data> &allData()
{
    static std::map<std::string, Data> all;
    return all;
}

QString plateOf(int i)
{
    return QStringLiteral("粤A%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString rowsOf(int columns, int rows)
{
    const QString one = QLatin1Char('(') + QStringList(columns, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    return QStringList(rows, one).join(QLatin1Char(','));
}

Data &data(const std::string &engine)
{
    Data &d = allData()[engine];
    if (d.scratch)
        return d;
    d.scratch = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine), true);
    Database &db = d.scratch->db();
    Transaction t(db);
    SqlQuery vehicle(db, QStringLiteral("INSERT INTO tVehicle (VIN, CCode, CName, Model, EngineNo, MarkNo, LinkMen) VALUES ") +
                             rowsOf(7, kBatch));
    QVariantList values;
    for (int i = 0; i < kVehicles; ++i) {
        values << plateOf(i) << QStringLiteral("C%1").arg(i % 5000) << QStringLiteral("客户%1").arg(i % 5000)
               << QStringLiteral("车型%1").arg(i % 50) << QStringLiteral("E%1").arg(i) << QStringLiteral("M%1").arg(i)
               << QStringLiteral("联系人");
        if ((i + 1) % kBatch == 0) {
            vehicle.exec(values);
            values.clear();
        }
    }
    SqlQuery head(db, QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, VIN, BillDate, TotalAmount, Received) VALUES ") +
                          rowsOf(5, kBatch));
    SqlQuery service(db, QStringLiteral("INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemName, TimeAmount) VALUES ") +
                             rowsOf(4, kBatch));
    SqlQuery material(db, QStringLiteral("INSERT INTO t_ReceptionDlt2 (BillNo, ItemIndex, ItemName, Qty, Amount) VALUES ") +
                              rowsOf(5, kBatch));
    QVariantList heads, services, materials;
    const QDateTime first(QDate(2020, 1, 1), QTime(9, 0));
    for (int i = 0; i < kBills; ++i) {
        const QString billNo = QStringLiteral("WX%1").arg(i, 8, 10, QLatin1Char('0'));
        heads << billNo << plateOf(i % 10000) << first.addSecs(3600LL * i) << Money::fromRaw(103000 + i).toVariant()
              << (i % 3 ? Money::fromRaw(51000).toVariant() : QVariant());
        services << billNo << 1 << QStringLiteral("洗车") << Money::fromRaw(51000).toVariant();
        materials << billNo << 1 << QStringLiteral("机油") << Money::fromUnits(1).toVariant()
                  << Money::fromRaw(52000).toVariant();
        if ((i + 1) % kBatch == 0) {
            head.exec(heads);
            service.exec(services);
            material.exec(materials);
            heads.clear();
            services.clear();
            materials.clear();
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

std::vector<BoundStatement> statementsOf(bool history, const Dialect &dialect)
{
    if (!history) {
        VehicleFilter f;
        f.vin = QStringLiteral("0123");
        return {vehicleSearch(f, dialect)};
    }
    const QString plate = plateOf(4321);
    return {historyBills(plate, dialect), historyServiceLines(plate, dialect), historyMaterialLines(plate, dialect)};
}

void window(benchmark::State &state, const std::string &engine, bool history)
{
    Data &d = data(engine);
    for (auto _ : state) {
        for (const BoundStatement &st : statementsOf(history, d.conn->database().dialect())) {
            TQZADOQuery q;
            q.setConnection(d.conn.get());
            q.setSQLText(st.sql);
            for (int i = 0; i < st.values.size(); ++i)
                q.Parameters()[i].setValue(st.values.at(i));
            q.Open();
            benchmark::DoNotOptimize(q.RecordCount());
        }
    }
}

void raw(benchmark::State &state, const std::string &engine, bool history)
{
    Data &d = data(engine);
    Database &db = d.conn->database();
    const std::vector<BoundStatement> statements = statementsOf(history, db.dialect());
    for (auto _ : state) {
        for (const BoundStatement &st : statements) {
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
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> engines;
    for (const QString &engine : test::engines())
        engines.push_back(engine.toStdString());
    const std::pair<const char *, bool> kinds[] = {{"plate_part", false}, {"history_panes", true}};
    for (const std::string &e : engines)
        for (const auto &[name, history] : kinds) {
            benchmark::RegisterBenchmark(("raw_" + std::string(name) + "/" + e).c_str(), raw, e, history)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
            benchmark::RegisterBenchmark(("window_" + std::string(name) + "/" + e).c_str(), window, e, history)
                ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
        }
    benchmark::Initialize(&argc, argv);
    qz::bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &e : engines)
        for (const auto &[name, history] : kinds)
            reporter.printRatio((std::string(history ? "three history panes" : "vehicle picker by plate part") +
                                 " / prepared statement, " + e).c_str(),
                                "window_" + std::string(name) + "/" + e + "/iterations:5/real_time",
                                "raw_" + std::string(name) + "/" + e + "/iterations:5/real_time", " (target <= 2)");
    benchmark::Shutdown();
    allData().clear();
    return 0;
}
