// Saving a settlement bill with a card, five service lines (one gifted)
// and five material lines with stock on, through the bill service (number,
// head, lookups, vehicle, card use and points, journal, stock, lines), and
// the receipt that follows it (ReceiptService::record: receipt row and the
// head's Received), in one transaction, against writing the same rows and
// relative updates by hand in one transaction:
// - "batched": as the service writes them, each table's rows in one
//   multi-row INSERT and the stock rows in one UPDATE (the target's
//   baseline);
// - "raw": one prepared statement per row.
// The account set holds 10,000 materials in stock and 10,000 cards.
// Target: the service at >= 0.5 of the batched rate on SQLite and, when
// QZ_TEST_PGHOST names a server, on PostgreSQL (wall time: the server does
// part of the work).

#include "app/front/ReceiptService.h"
#include "app/front/SettlementBillService.h"
#include "EnginePairMain.h"
#include "GeneratedRowsBench.h"
#include "platform/Database.h"
#include "platform/SqlMarks.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace qz;

namespace {

// Sets the number of service lines as well as material lines, and with it the row and mark counts
// of the batched statements. The bill totals are fixed literals that do not follow it.
constexpr int kLines = 5;
const int kMaterials = qz::bench::sized(10000, 100);
const int kCards = qz::bench::sized(10000, 100);
// Bill numbers of the hand-written saves, unique over the run.
qlonglong g_written = 0;

// Dereferences the parse result without a check, so the text must be a valid amount; the callers
// here pass fixed literals.
Money money(const char *t)
{
    return *Money::parse(QString::fromLatin1(t));
}

// Gives the same text as the SQL built by numbered() in fillAccountSet, so a code made here finds
// its generated row: "M" and 1666 give M1666.
QString code(const char *prefix, int i)
{
    return QString::fromLatin1(prefix) + QString::number(i);
}

// The bill's card and materials, spread over the tables.
const QString kCard = QStringLiteral("C%1").arg(kCards / 2);

QString material(int line)
{
    return code("M", line * kMaterials / (kLines + 1));
}

// One account set per engine, shared by the runs: 10,000 materials in
// stock, 10,000 cards (the bill's with uses of its gifted service), the
// vehicle and the lookups the bill names.
void fillAccountSet(Database &db)
{
    const Dialect &d = db.dialect();
    // Returns an SQL expression, not a value: the prefix as a quoted literal joined to the column
    // i, which the engine evaluates for each row of n.
    const auto numbered = [&d](const char *prefix) {
        return d.concat({QStringLiteral("'%1'").arg(QLatin1String(prefix)), QStringLiteral("i")});
    };
    // The arg() call binds to the second literal before the + is applied, so the text from
    // numbersUpTo is not searched for place marks.
    db.exec(bench::numbersUpTo(kMaterials) + QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode) "
                                                            "SELECT %1, %1, '个' FROM n").arg(numbered("M")));
    // The runs share these rows and their withdrawals add up. At 2 pieces a save, 1,000,000 lasts
    // for 500,000 saves before a material reaches zero. The cost price of 10 is the one the bill
    // and the hand-written journal rows carry.
    db.exec(bench::numbersUpTo(kMaterials) +
            QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, ItemName, Qty, CostPrice) "
                           "SELECT %1, 'W1', '总仓', '01', %1, 1000000, 10 FROM n").arg(numbered("M")));
    db.exec(bench::numbersUpTo(kCards) +
            QStringLiteral("INSERT INTO t_Card (CardNo, Amount, AddVal, State) SELECT %1, 100, 0, '使用' FROM n")
                .arg(numbered("C")));
    db.exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SZTime, STime, SYTime) VALUES (?, 'S1', "
                           "100000000, 100000000, 0)"),
            {kCard});
    // The VIN must equal the one in bill() and RawUpdates::exec, or the mileage update would match
    // no row.
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode, CName, LinkMen, Mileage) VALUES ('粤A1', 'K1', '张三', "
                           "'李四', 0)"));
    db.exec(QStringLiteral("INSERT INTO t_Model (Model) VALUES ('宝马')"));
    db.exec(QStringLiteral("INSERT INTO t_MainWorker (MainWorker) VALUES ('王五')"));
    // Refreshes the planner's statistics after the bulk inserts, so that statements are planned
    // for the filled tables. Without a table name the command is valid on both engines.
    db.exec(QStringLiteral("ANALYZE"));
}

bench::GeneratedSets g_sets(fillAccountSet);

// Builds the bill that serviceSave copies for each save. Its values must stay in step with those
// in RawBill, or the two sides would no longer write comparable rows.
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
                            {QStringLiteral("CardNo"), kCard},
                            {QStringLiteral("TotalAmount"), money("260.50").toVariant()},
                            {QStringLiteral("IsSettle"), 1}};
    b.storageNo = QStringLiteral("W1");
    b.storageName = QStringLiteral("总仓");
    // Counts from 1 so that the first line is S1, the service the card has uses of. That line is
    // gifted and has amount 0, while the others charge 30.10. Each material line is 2 x 14.05 =
    // 28.10.
    for (int i = 1; i <= kLines; ++i) {
        b.services << DocumentRecord{{QStringLiteral("SItemCode"), code("S", i)},
                                     {QStringLiteral("SItemName"), code("S", i)},
                                     {QStringLiteral("TimePrice"), money("30.10").toVariant()},
                                     {QStringLiteral("TimeAmount"), money(i == 1 ? "0" : "30.10").toVariant()},
                                     {QStringLiteral("PayType"), i == 1 ? QStringLiteral("赠送") : QStringLiteral("客付")}};
        b.materials << DocumentRecord{{QStringLiteral("ItemCode"), material(i)},
                                      {QStringLiteral("ItemName"), material(i)},
                                      {QStringLiteral("Qty"), money("2").toVariant()},
                                      {QStringLiteral("Price"), money("14.05").toVariant()},
                                      {QStringLiteral("Amount"), money("28.10").toVariant()},
                                      {QStringLiteral("CostPrice"), money("10").toVariant()},
                                      {QStringLiteral("PayType"), QStringLiteral("客付")}};
    }
    return b;
}

const QDate kDay(2024, 3, 9);

// Saves the bill first, because the receipt needs the number that save returns. Both go through
// the same transaction, so one commit covers the bill, its receipt and the head's received amount.
void serviceSave(benchmark::State &state, const std::string &engine)
{
    Database &db = g_sets.of(engine);
    // A rate of 0.1 on the total of 260.50 comes to 26.05, the points figure the hand-written
    // saves bind.
    BillSaveSettings settings{true, money("0.1")};
    // The context's clock captures this object by reference, so it is declared before the service
    // and outlives it.
    bench::ShopDays days(kDay, 30);
    SettlementBillService service(db, DocumentContext{QStringLiteral("01"), [&days] { return days.today(); }}, settings);
    ReceiptService receipts(db, QStringLiteral("01"));
    const SettlementBill proto = bill();
    ReceiptEntry receipt;
    receipt.payKind = QStringLiteral("现金");
    receipt.date = kDay;
    for (auto _ : state) {
        // Each save starts from a fresh copy, so nothing left in b by one iteration reaches the
        // next. The copy is part of the measured time.
        SettlementBill b = proto;
        Transaction tx(db);
        receipt.billNo = service.save(tx, BillKind::standard(), b).billNo;
        receipts.record(tx, BillKind::standard(), receipt, money("260.50"), false);
        tx.commit();
        days.saved();
    }
    state.SetItemsProcessed(state.iterations());
}

// The values a hand-written save binds.
struct RawBill {
    QDateTime date{kDay, QTime(0, 0)};
    QString shop = QStringLiteral("01");
    // Values are bound by position, so their order and count must match the 16 columns of
    // kHeadInsert. The same holds for the other lists here and their INSERT texts.
    QVariantList head(const QString &no) const
    {
        return {no, date, date, QStringLiteral("粤A1"), QStringLiteral("K1"), QStringLiteral("张三"), QStringLiteral("宝马"),
                QStringLiteral("王五"), QStringLiteral("李四"), money("12345").toVariant(), kCard,
                money("260.50").toVariant(), 1, date, shop, money("26.05").toVariant()};
    }
    QVariantList service(const QString &no, int i) const
    {
        return {no, i, code("S", i), code("S", i), money("30.10").toVariant(), money(i == 1 ? "0" : "30.10").toVariant(),
                i == 1 ? QStringLiteral("赠送") : QStringLiteral("客付"), shop, i == 1 ? 1 : 0};
    }
    QVariantList material(const QString &no, int i) const
    {
        // The :: is needed because the member function of the same name hides the free one that
        // gives the code.
        return {no, i, ::material(i), ::material(i), money("2").toVariant(), money("14.05").toVariant(),
                money("28.10").toVariant(), money("10").toVariant(), QStringLiteral("客付"), QStringLiteral("W1"),
                QStringLiteral("总仓"), shop};
    }
    QVariantList journal(const QString &no, int i) const
    {
        // The sums follow from the quantity: 2 x 10 = 20 at cost and 2 x 14.05 = 28.10 at the
        // selling price. The cost before and after are both 10, since a withdrawal here leaves the
        // cost unchanged.
        return {no, ::material(i), date, QStringLiteral("维修出仓"), money("2").toVariant(), money("10").toVariant(),
                money("20").toVariant(), money("28.10").toVariant(),
                QStringLiteral("维修用料【") + ::material(i) + QStringLiteral("】给【张三】车号:粤A1:王五"), shop,
                QStringLiteral("W1"), QStringLiteral("总仓"), 1, money("10").toVariant(), money("10").toVariant()};
    }
    QVariantList receipt(const QString &no) const
    {
        return {no, date, money("260.50").toVariant(), QStringLiteral("现金"), shop};
    }
};

// The INSERT texts stop after VALUES, so the same text serves both hand-written variants:
// rowMarks(1, n) is added for one row, rowMarks(kLines, n) for all five.
const char *const kHeadInsert = "INSERT INTO t_ReceptionMst (BillNo, BillDate, INtime, VIN, CCode, CName, Model, "
                                "MainWorker, LinkMen, Mileage, CardNo, TotalAmount, IsSettle, SettleDate, ShopNo, "
                                "PointsBooked) VALUES ";
const char *const kServiceInsert = "INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemCode, SItemName, TimePrice, "
                                   "TimeAmount, PayType, ShopNo, GiftTaken) VALUES ";
const char *const kMaterialInsert = "INSERT INTO t_ReceptionDlt2 (BillNo, ItemIndex, ItemCode, ItemName, Qty, Price, "
                                    "Amount, CostPrice, PayType, StorageNo, StorageName, ShopNo) VALUES ";
const char *const kJournalInsert = "INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, OutQty, Outprice, "
                                   "OutCostSum, OutSum, Brief, ShopNo, StorageNo, StorageName, StockMoved, CostBefore, "
                                   "CostAfter) VALUES ";
const char *const kReceiptInsert = "INSERT INTO t_ReceptionDlt3 (BillNo, ReceivTime, Amount, acctype, ShopNo) VALUES ";

// The card's gifted use, points and the vehicle's mileage, found by the
// code rule's key (the indexed one).
struct RawUpdates {
    explicit RawUpdates(Database &db)
        : use(db, QStringLiteral("UPDATE t_CardTime SET STime = STime - 1, SYTime = SYTime + 1 WHERE %1 AND %2 AND "
                                 "STime > 0")
                      .arg(db.dialect().equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?")),
                           db.dialect().equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?")))),
          points(db, QStringLiteral("UPDATE t_Card SET AddVal = AddVal + ? WHERE %1")
                         .arg(db.dialect().equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?")))),
          mileage(db, QStringLiteral("UPDATE tVehicle SET Mileage = ? WHERE %1")
                          .arg(db.dialect().equalsNoCase(QStringLiteral("VIN"), QStringLiteral("?")))),
          received(db, QStringLiteral("UPDATE t_ReceptionMst SET Received = ? WHERE BillNo = ?"))
    {
    }
    // Leaves out the received statement, which needs the bill number; the callers run it
    // themselves after the receipt row is inserted.
    void exec()
    {
        use.exec({kCard, QStringLiteral("S1")});
        points.exec({money("26.05").toVariant(), kCard});
        mileage.exec({money("12345").toVariant(), QStringLiteral("粤A1")});
    }
    SqlQuery use, points, mileage, received;
};

// The same rows and relative updates by hand, one prepared statement per row.
void rawInserts(benchmark::State &state, const std::string &engine)
{
    Database &db = g_sets.of(engine);
    const Dialect &d = db.dialect();
    const QString is = QStringLiteral("?");
    // The statements are set up before the timing loop, so their construction is not counted. The
    // second number given to rowMarks must equal the column count of its INSERT.
    SqlQuery head(db, QLatin1String(kHeadInsert) + rowMarks(1, 16));
    SqlQuery service(db, QLatin1String(kServiceInsert) + rowMarks(1, 9));
    SqlQuery material(db, QLatin1String(kMaterialInsert) + rowMarks(1, 12));
    SqlQuery journal(db, QLatin1String(kJournalInsert) + rowMarks(1, 15));
    SqlQuery receipt(db, QLatin1String(kReceiptInsert) + rowMarks(1, 5));
    SqlQuery stock(db, QStringLiteral("UPDATE t_Stock SET Qty = Qty + ? WHERE %1 AND %2 AND %3")
                           .arg(d.equalsNoCase(QStringLiteral("ItemCode"), is),
                                d.equalsNoCase(QStringLiteral("StorageNo"), is), d.equalsNoCase(QStringLiteral("ShopNo"), is)));
    RawUpdates updates(db);
    const RawBill v;
    for (auto _ : state) {
        // The counter is shared with the batched variant and is not reset when the benchmark
        // function is called again, so numbers do not repeat in the shared account set.
        const QString no = QStringLiteral("RAW%1").arg(++g_written);
        Transaction t(db);
        head.exec(v.head(no));
        for (int i = 1; i <= kLines; ++i) {
            service.exec(v.service(no, i));
            material.exec(v.material(no, i));
            journal.exec(v.journal(no, i));
            // The quantity is added, so a withdrawal is bound as -2.
            stock.exec({money("-2").toVariant(), ::material(i), QStringLiteral("W1"), v.shop});
        }
        updates.exec();
        receipt.exec(v.receipt(no));
        updates.received.exec({money("260.50").toVariant(), no});
        t.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

// The same rows as the service writes them: each table's rows in one
// multi-row INSERT, the five stock rows in one UPDATE.
void batchedInserts(benchmark::State &state, const std::string &engine)
{
    Database &db = g_sets.of(engine);
    const Dialect &d = db.dialect();
    SqlQuery head(db, QLatin1String(kHeadInsert) + rowMarks(1, 16));
    SqlQuery services(db, QLatin1String(kServiceInsert) + rowMarks(kLines, 9));
    SqlQuery materials(db, QLatin1String(kMaterialInsert) + rowMarks(kLines, 12));
    SqlQuery journal(db, QLatin1String(kJournalInsert) + rowMarks(kLines, 15));
    SqlQuery receipt(db, QLatin1String(kReceiptInsert) + rowMarks(1, 5));
    // Makes one branch per material, each with two marks, the code and the change. The cast gives
    // the CASE a numeric type whatever type the bound value arrives with, so that it can be added
    // to Qty.
    QString qtyCases;
    for (int i = 1; i <= kLines; ++i)
        qtyCases += QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC(19,4))");
    const QString itemKey = d.codeKey(QStringLiteral("ItemCode"));
    // The CASE has no ELSE and yields NULL for an unlisted code, which would turn Qty into NULL;
    // the IN list over the same codes keeps such rows out of the update.
    SqlQuery stock(db, QStringLiteral("UPDATE t_Stock SET Qty = Qty + CASE %1%2 END WHERE %1 IN (%3) AND %4 AND %5")
                           .arg(itemKey, qtyCases, valueMarks(kLines),
                                d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
                                d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?"))));
    RawUpdates updates(db);
    const RawBill v;
    // Follows the order of the marks: five pairs of code and -2, the five codes again for the IN
    // list, then storage and shop, 17 values in all. Codes are upper-cased here to match codeKey.
    // Nothing depends on the bill number, so the list is built once.
    QVariantList stockValues;
    for (int i = 1; i <= kLines; ++i)
        stockValues << ::material(i).toUpper() << money("-2").toVariant();
    for (int i = 1; i <= kLines; ++i)
        stockValues << ::material(i).toUpper();
    stockValues << QStringLiteral("W1") << v.shop;
    for (auto _ : state) {
        const QString no = QStringLiteral("RAW%1").arg(++g_written);
        Transaction t(db);
        head.exec(v.head(no));
        // Appending one list to another adds its elements, not a nested list, so five service rows
        // become 45 values in row order, matching rowMarks(kLines, 9). The rows carry the bill
        // number and so are rebuilt for each save.
        QVariantList serviceRows, materialRows, journalRows;
        for (int i = 1; i <= kLines; ++i) {
            serviceRows << v.service(no, i);
            materialRows << v.material(no, i);
            journalRows << v.journal(no, i);
        }
        services.exec(serviceRows);
        materials.exec(materialRows);
        journal.exec(journalRows);
        stock.exec(stockValues);
        updates.exec();
        receipt.exec(v.receipt(no));
        updates.received.exec({money("260.50").toVariant(), no});
        t.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    const bench::EngineRunOptions options{benchmark::kMicrosecond, false};
    const bench::EngineRun service{"service", serviceSave}, batched{"batched", batchedInserts}, raw{"raw", rawInserts};
    return bench::runOnEngines(
        argc, argv, {service, batched, raw},
        [&](bench::RatioReporter &r, const std::string &e) {
            // The names are rebuilt from the same run and options that were registered, so that
            // each lookup finds its own result.
            const double s = r.standingTime(bench::reportedName(service, e, options));
            const double b = r.standingTime(bench::reportedName(batched, e, options));
            const double w = r.standingTime(bench::reportedName(raw, e, options));
            // Requires all three times to be positive, which also keeps the divisions below valid.
            // Times are in microseconds per bill, so 1e6 / s is a rate, and the ratio of rates is
            // the inverse ratio of times: 2000 for the service and 1200 for batched give 500 and
            // 833 bills/s, ratio 0.60.
            if (s > 0 && b > 0 && w > 0)
                std::printf("%-9s service %.0f bills/s, batched raw %.0f bills/s, ratio %.2f (target >= 0.50); "
                            "row-by-row raw %.0f bills/s, ratio %.2f\n",
                            e.c_str(), 1e6 / s, 1e6 / b, b / s, 1e6 / w, w / s);
        },
        options, [] { g_sets.clear(); });
}
