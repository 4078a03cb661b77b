// Saving a settlement bill with a card, five service lines (one gifted)
// and five material lines with stock on, through the bill service (number,
// head, lookups, vehicle, card use and points, journal, stock, lines, one
// transaction), against writing the same rows and relative updates with raw
// prepared statements in one transaction. Target: the service at >= 0.5 of
// the raw rate on SQLite and, when QZ_TEST_PGHOST names a server, on
// PostgreSQL (wall time: the server does part of the work).

#include "app/front/SettlementBillService.h"
#include "EnginePairMain.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace qz;

namespace {

constexpr int kLines = 5;

Money money(const char *t)
{
    return *Money::parse(QString::fromLatin1(t));
}

QString code(const char *prefix, int i)
{
    return QString::fromLatin1(prefix) + QString::number(i);
}

std::unique_ptr<test::ScratchDatabase> makeAccountSet(const std::string &engine)
{
    auto s = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine), true);
    Database &db = s->db();
    db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, Amount, AddVal, State) VALUES ('C1', 100, 0, '使用')"));
    db.exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SZTime, STime, SYTime) VALUES ('C1', 'S1', "
                           "100000000, 100000000, 0)"));
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode, CName, LinkMen, Mileage) VALUES ('粤A1', 'K1', '张三', "
                           "'李四', 0)"));
    db.exec(QStringLiteral("INSERT INTO t_Model (Model) VALUES ('宝马')"));
    db.exec(QStringLiteral("INSERT INTO t_MainWorker (MainWorker) VALUES ('王五')"));
    for (int i = 1; i <= kLines; ++i)
        db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, ItemName, Qty, CostPrice) "
                               "VALUES (?, 'W1', '总仓', '01', ?, 1000000, 10)"),
                {code("M", i), code("M", i)});
    return s;
}

SettlementBill bill()
{
    SettlementBill b;
    b.head = DocumentRecord{{QStringLiteral("BillNo"), newBillNo()},
                            {QStringLiteral("BillDate"), QDate(2024, 3, 9)},
                            {QStringLiteral("INtime"), QDate(2024, 3, 9)},
                            {QStringLiteral("VIN"), QStringLiteral("粤A1")},
                            {QStringLiteral("CCode"), QStringLiteral("K1")},
                            {QStringLiteral("CName"), QStringLiteral("张三")},
                            {QStringLiteral("Model"), QStringLiteral("宝马")},
                            {QStringLiteral("MainWorker"), QStringLiteral("王五")},
                            {QStringLiteral("LinkMen"), QStringLiteral("李四")},
                            {QStringLiteral("Mileage"), money("12345").toVariant()},
                            {QStringLiteral("CardNo"), QStringLiteral("C1")},
                            {QStringLiteral("TotalAmount"), money("260.50").toVariant()},
                            {QStringLiteral("IsSettle"), 1}};
    b.storageNo = QStringLiteral("W1");
    b.storageName = QStringLiteral("总仓");
    for (int i = 1; i <= kLines; ++i) {
        b.services << DocumentRecord{{QStringLiteral("SItemCode"), code("S", i)},
                                     {QStringLiteral("SItemName"), code("S", i)},
                                     {QStringLiteral("TimePrice"), money("30.10").toVariant()},
                                     {QStringLiteral("TimeAmount"), money(i == 1 ? "0" : "30.10").toVariant()},
                                     {QStringLiteral("PayType"), i == 1 ? QStringLiteral("赠送") : QStringLiteral("客付")}};
        b.materials << DocumentRecord{{QStringLiteral("ItemCode"), code("M", i)},
                                      {QStringLiteral("ItemName"), code("M", i)},
                                      {QStringLiteral("Qty"), money("2").toVariant()},
                                      {QStringLiteral("Price"), money("14.05").toVariant()},
                                      {QStringLiteral("Amount"), money("28.10").toVariant()},
                                      {QStringLiteral("CostPrice"), money("10").toVariant()},
                                      {QStringLiteral("PayType"), QStringLiteral("客付")}};
    }
    return b;
}

void serviceSave(benchmark::State &state, const std::string &engine)
{
    auto set = makeAccountSet(engine);
    BillSaveSettings settings{true, money("0.1")};
    SettlementBillService service(set->db(), DocumentContext{QStringLiteral("01"), [] { return QDate(2024, 3, 9); }},
                                  settings);
    const SettlementBill proto = bill();
    for (auto _ : state) {
        SettlementBill b = proto;
        benchmark::DoNotOptimize(service.save(BillKind::standard(), b));
    }
    state.SetItemsProcessed(state.iterations());
}

// The same rows and relative updates by hand, statements prepared once.
void rawInserts(benchmark::State &state, const std::string &engine)
{
    auto set = makeAccountSet(engine);
    Database &db = set->db();
    const Dialect &d = db.dialect();
    const QString is = QStringLiteral("?");
    SqlQuery head(db, QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, BillDate, INtime, VIN, CCode, CName, Model, "
                                     "MainWorker, LinkMen, Mileage, CardNo, TotalAmount, IsSettle, SettleDate, ShopNo, "
                                     "PointsBooked) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    SqlQuery service(db, QStringLiteral("INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemCode, SItemName, TimePrice, "
                                        "TimeAmount, PayType, ShopNo, GiftTaken) VALUES (?,?,?,?,?,?,?,?,?)"));
    SqlQuery material(db, QStringLiteral("INSERT INTO t_ReceptionDlt2 (BillNo, ItemIndex, ItemCode, ItemName, Qty, Price, "
                                         "Amount, CostPrice, PayType, StorageNo, StorageName, ShopNo) "
                                         "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"));
    SqlQuery journal(db, QStringLiteral("INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, OutQty, Outprice, "
                                        "OutCostSum, OutSum, Brief, ShopNo, StorageNo, StorageName, StockMoved) "
                                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,1)"));
    SqlQuery stock(db, QStringLiteral("UPDATE t_Stock SET Qty = Qty + ? WHERE %1 AND %2 AND %3")
                           .arg(d.equalsNoCase(QStringLiteral("ItemCode"), is),
                                d.equalsNoCase(QStringLiteral("StorageNo"), is), d.equalsNoCase(QStringLiteral("ShopNo"), is)));
    SqlQuery use(db, QStringLiteral("UPDATE t_CardTime SET STime = STime - 1, SYTime = SYTime + 1 WHERE %1 AND %2 AND STime > 0")
                         .arg(d.equalsNoCase(QStringLiteral("CardNo"), is), d.equalsNoCase(QStringLiteral("SItemCode"), is)));
    SqlQuery points(db, QStringLiteral("UPDATE t_Card SET AddVal = AddVal + ? WHERE %1")
                            .arg(d.equalsNoCase(QStringLiteral("CardNo"), is)));
    SqlQuery mileage(db, QStringLiteral("UPDATE tVehicle SET Mileage = ? WHERE %1").arg(d.equalsNoCase(QStringLiteral("VIN"), is)));
    const QDateTime date(QDate(2024, 3, 9), QTime(0, 0));
    const QString shop = QStringLiteral("01");
    qlonglong n = 0;
    for (auto _ : state) {
        const QString no = QStringLiteral("RAW%1").arg(++n);
        Transaction t(db);
        head.exec({no, date, date, QStringLiteral("粤A1"), QStringLiteral("K1"), QStringLiteral("张三"), QStringLiteral("宝马"),
                   QStringLiteral("王五"), QStringLiteral("李四"), money("12345").toVariant(), QStringLiteral("C1"),
                   money("260.50").toVariant(), 1, date, shop, money("26.05").toVariant()});
        for (int i = 1; i <= kLines; ++i) {
            service.exec({no, i, code("S", i), code("S", i), money("30.10").toVariant(),
                          money(i == 1 ? "0" : "30.10").toVariant(),
                          i == 1 ? QStringLiteral("赠送") : QStringLiteral("客付"), shop, i == 1 ? 1 : 0});
            material.exec({no, i, code("M", i), code("M", i), money("2").toVariant(), money("14.05").toVariant(),
                           money("28.10").toVariant(), money("10").toVariant(), QStringLiteral("客付"), QStringLiteral("W1"),
                           QStringLiteral("总仓"), shop});
            journal.exec({no, code("M", i), date, QStringLiteral("维修出仓"), money("2").toVariant(),
                          money("10").toVariant(), money("20").toVariant(), money("28.10").toVariant(),
                          QStringLiteral("维修用料【") + code("M", i) + QStringLiteral("】给【张三】车号:粤A1:王五"), shop,
                          QStringLiteral("W1"), QStringLiteral("总仓")});
            stock.exec({money("-2").toVariant(), code("M", i), QStringLiteral("W1"), shop});
        }
        use.exec({QStringLiteral("C1"), QStringLiteral("S1")});
        points.exec({money("26.05").toVariant(), QStringLiteral("C1")});
        mileage.exec({money("12345").toVariant(), QStringLiteral("粤A1")});
        t.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runEnginePairs(argc, argv, "service", serviceSave, "raw", rawInserts,
                                 [](const std::string &e, double service, double raw) {
                                     std::printf("%-9s service %.0f bills/s, raw %.0f bills/s, ratio %.2f (target >= 0.50)\n",
                                                 e.c_str(), 1e6 / service, 1e6 / raw, raw / service);
                                 });
}
