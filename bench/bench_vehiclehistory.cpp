// The vehicle picker's search by part of a plate over 100,000 vehicles, and
// the vehicle list's three history panes of one plate among 200,000 bills,
// each against the same statements run by hand through a prepared SqlQuery
// that reads every value, on SQLite and (when QZ_TEST_PGHOST names a server)
// PostgreSQL, wall time. The window side builds the statements and opens
// the results the grids show. Target: <= 2 for each.

#include "WindowQueryBench.h"
#include "app/customers/CustomerQueries.h"
#include "platform/Money.h"

#include <QDateTime>

using namespace qz;

namespace {

const int kVehicles = qz::bench::sized(100000, 1000);
const int kBills = qz::bench::sized(200000, 2000); // 20 bills on each of the first 10,000 plates
constexpr int kBatch = 200;

QString plateOf(int i)
{
    return QStringLiteral("粤A%1").arg(i, 6, 10, QLatin1Char('0'));
}

void fill(Database &db)
{
    SqlQuery vehicle(db, QStringLiteral("INSERT INTO tVehicle (VIN, CCode, CName, Model, EngineNo, MarkNo, LinkMen) VALUES ") +
                             bench::placeholderRows(7, kBatch));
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
                          bench::placeholderRows(5, kBatch));
    SqlQuery service(db, QStringLiteral("INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemName, TimeAmount) VALUES ") +
                             bench::placeholderRows(4, kBatch));
    SqlQuery material(db, QStringLiteral("INSERT INTO t_ReceptionDlt2 (BillNo, ItemIndex, ItemName, Qty, Amount) VALUES ") +
                              bench::placeholderRows(5, kBatch));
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

} // namespace

int main(int argc, char **argv)
{
    bench::FilledConnections sets(fill);
    const std::vector<bench::WindowCase> cases = {{"plate_part", "vehicle picker by plate part"},
                                                  {"history_panes", "three history panes"}};
    return bench::runWindowAgainstPrepared(argc, argv, sets, cases, "window", [](std::size_t c, const Dialect &dialect) {
        return statementsOf(c == 1, dialect);
    });
}
