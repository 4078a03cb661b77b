// Saving a 10-line purchase-in document through the document service
// (number, head, journal, stock at moving-average cost, lines, one
// transaction) against writing the same rows by hand in one transaction:
// - "batched": as the service writes them, each table's rows in one
//   multi-row INSERT and the stock rows in one UPDATE (the target's
//   baseline);
// - "raw": one prepared statement per row.
// The account set holds 10,000 materials in stock and 10,000 earlier
// documents. Target: the service at
// >= 0.7 of the batched rate, on SQLite and, when QZ_TEST_PGHOST names a
// server, on PostgreSQL.

#include "EnginePairMain.h"
#include "GeneratedRowsBench.h"
#include "app/stock/StockDocumentService.h"
#include "platform/Database.h"
#include "platform/SqlMarks.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace qz;

namespace {

constexpr int kLines = 10;
const int kMaterials = qz::bench::sized(10000, 100);
const int kPastDocuments = qz::bench::sized(10000, 100);
// Document numbers of the hand-written saves, unique over the run.
qlonglong g_written = 0;

Money money(const char *t)
{
    return *Money::parse(QString::fromLatin1(t));
}

// The document's materials, spread over the table.
QString code(int line)
{
    return QStringLiteral("M%1").arg(line * kMaterials / (kLines + 1));
}

// One account set per engine, shared by the runs: 10,000 materials, each
// in stock in the document's warehouse, and a year of earlier purchase
// documents (about 28 a day), as a shop's tables hold them when a day's
// numbering reads them.
void fillAccountSet(Database &db)
{
    const QString item = db.dialect().concat({QStringLiteral("'M'"), QStringLiteral("i")});
    // GJ23MMDDnnn: twelve months of thirty days, serials from 100.
    const QString pastNo = db.dialect().concat(
        {QStringLiteral("'GJ'"), QStringLiteral("CAST(230101 + (i % 360) / 30 * 100 + i % 30 AS VARCHAR(6))"),
         QStringLiteral("CAST(100 + i / 360 AS VARCHAR(3))")});
    db.exec(bench::numbersUpTo(kPastDocuments) +
            QStringLiteral("INSERT INTO t_InMst (BillNo, BillDate, SCode, SName, TotalAmount, ShopNo) "
                           "SELECT %1, %2, 'G01', '供应商甲', 600, 'S1' FROM n")
                .arg(pastNo, bench::dayOf2003(db, QStringLiteral("7300 + i % 360"))));
    db.exec(bench::numbersUpTo(kMaterials) + QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode) "
                                                            "SELECT %1, %1, '个' FROM n").arg(item));
    db.exec(bench::numbersUpTo(kMaterials) +
            QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, ItemName, Qty, CostPrice) "
                           "SELECT %1, 'W1', '仓库1', 'S1', %1, 100, 10 FROM n").arg(item));
    db.exec(QStringLiteral("ANALYZE"));
}

bench::GeneratedSets g_sets(fillAccountSet);

StockDocument document()
{
    StockDocument doc;
    doc.head = DocumentRecord{{QStringLiteral("BillNo"), newBillNo()},
                           {QStringLiteral("BillDate"), QDate(2024, 1, 5)},
                           {QStringLiteral("SCode"), QStringLiteral("G01")},
                           {QStringLiteral("SName"), QStringLiteral("供应商甲")},
                           {QStringLiteral("Charger"), QStringLiteral("张三")},
                           {QStringLiteral("TotalAmount"), money("600").toVariant()}};
    doc.storageNo = QStringLiteral("W1");
    doc.storageName = QStringLiteral("仓库1");
    for (int i = 1; i <= kLines; ++i)
        doc.lines << DocumentRecord{{QStringLiteral("ItemCode"), code(i)},
                                 {QStringLiteral("ItemName"), code(i)},
                                 {QStringLiteral("UnitCode"), QStringLiteral("个")},
                                 {QStringLiteral("Qty"), money("5").toVariant()},
                                 {QStringLiteral("CostPrice"), money("12").toVariant()},
                                 {QStringLiteral("Amount"), money("60").toVariant()}};
    return doc;
}

void saveDocument(benchmark::State &state, const std::string &engine)
{
    Database &db = g_sets.of(engine);
    bench::ShopDays days(QDate(2024, 1, 5), 30);
    StockDocumentService service(db, DocumentContext{QStringLiteral("S1"), [&days] { return days.today(); }});
    const StockDocument doc = document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.save(StockDocKind::purchaseIn(), doc));
        days.saved();
    }
    state.SetItemsProcessed(state.iterations());
}

const char *const kHeadInsert =
    "INSERT INTO t_InMst (BillNo, BillDate, SCode, SName, Charger, TotalAmount, Payed, ShopNo) VALUES ";
const char *const kLineInsert = "INSERT INTO t_Indlt (BillNo, ItemIndex, ItemCode, ItemName, UnitCode, Qty, CostPrice, "
                                "Amount, StorageNo, StorageName) VALUES ";
const char *const kJournalInsert = "INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, InQty, Inprice, "
                                   "InCostSum, InSum, Brief, ShopNo, StorageNo, StorageName, StockMoved, CostBefore, "
                                   "CostAfter) VALUES ";

// The values a hand-written save binds.
struct RawDocument {
    QDateTime date{QDate(2024, 1, 5), QTime(0, 0)};
    QVariant five = money("5").toVariant(), twelve = money("12").toVariant(), sixty = money("60").toVariant();
    QVariantList head(const QString &no) const
    {
        return {no, date, QStringLiteral("G01"), QStringLiteral("供应商甲"), QStringLiteral("张三"),
                money("600").toVariant(), Money().toVariant(), QStringLiteral("S1")};
    }
    QVariantList line(const QString &no, int i) const
    {
        return {no, i, code(i), code(i), QStringLiteral("个"), five, twelve, sixty, QStringLiteral("W1"),
                QStringLiteral("仓库1")};
    }
    QVariantList journal(const QString &no, int i) const
    {
        return {no, code(i), date, QStringLiteral("进货入仓"), five, twelve, sixty, sixty,
                QStringLiteral("从【供应商甲】进货入仓【") + code(i) + QStringLiteral("】:张三"), QStringLiteral("S1"),
                QStringLiteral("W1"), QStringLiteral("仓库1"), 1, money("10").toVariant(), money("10.5").toVariant()};
    }
};

// The same rows, written by hand: head, ten lines, ten journal rows and ten
// stock rows moved, one prepared statement per row.
void rawInserts(benchmark::State &state, const std::string &engine)
{
    Database &db = g_sets.of(engine);
    SqlQuery head(db, QLatin1String(kHeadInsert) + rowMarks(1, 8));
    SqlQuery line(db, QLatin1String(kLineInsert) + rowMarks(1, 10));
    SqlQuery journal(db, QLatin1String(kJournalInsert) + rowMarks(1, 15));
    const Dialect &d = db.dialect();
    SqlQuery stock(db, QStringLiteral("UPDATE t_Stock SET Qty = Qty + ?, CostPrice = ? WHERE %1 AND %2 AND %3")
                           .arg(d.equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?")),
                                d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
                                d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?"))));
    const RawDocument v;
    for (auto _ : state) {
        const QString no = QStringLiteral("RAW%1").arg(++g_written);
        Transaction t(db);
        head.exec(v.head(no));
        for (int i = 1; i <= kLines; ++i) {
            line.exec(v.line(no, i));
            journal.exec(v.journal(no, i));
            stock.exec({v.five, money("10.5").toVariant(), code(i), QStringLiteral("W1"), QStringLiteral("S1")});
        }
        t.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

// The same rows as the service writes them: the lines and the journal rows
// in one multi-row INSERT each, the ten stock rows in one UPDATE.
void batchedInserts(benchmark::State &state, const std::string &engine)
{
    Database &db = g_sets.of(engine);
    const Dialect &d = db.dialect();
    SqlQuery head(db, QLatin1String(kHeadInsert) + rowMarks(1, 8));
    SqlQuery lines(db, QLatin1String(kLineInsert) + rowMarks(kLines, 10));
    SqlQuery journal(db, QLatin1String(kJournalInsert) + rowMarks(kLines, 15));
    QString cases;
    for (int i = 1; i <= kLines; ++i)
        cases += QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC(19,4))");
    const QString itemKey = d.codeKey(QStringLiteral("ItemCode"));
    SqlQuery stock(db, QStringLiteral("UPDATE t_Stock SET Qty = Qty + CASE %1%2 END, CostPrice = CASE %1%2 END "
                                      "WHERE %1 IN (%3) AND %4 AND %5")
                           .arg(itemKey, cases, valueMarks(kLines), d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
                                d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?"))));
    const RawDocument v;
    QVariantList stockValues;
    for (int i = 1; i <= kLines; ++i)
        stockValues << code(i).toUpper() << v.five;
    for (int i = 1; i <= kLines; ++i)
        stockValues << code(i).toUpper() << money("10.5").toVariant();
    for (int i = 1; i <= kLines; ++i)
        stockValues << code(i).toUpper();
    stockValues << QStringLiteral("W1") << QStringLiteral("S1");
    for (auto _ : state) {
        const QString no = QStringLiteral("RAW%1").arg(++g_written);
        Transaction t(db);
        head.exec(v.head(no));
        QVariantList lineRows, journalRows;
        for (int i = 1; i <= kLines; ++i) {
            lineRows << v.line(no, i);
            journalRows << v.journal(no, i);
        }
        lines.exec(lineRows);
        journal.exec(journalRows);
        stock.exec(stockValues);
        t.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    const bench::EngineRunOptions options{benchmark::kMicrosecond, false};
    const bench::EngineRun save{"save10", saveDocument}, batched{"batched10", batchedInserts}, raw{"raw10", rawInserts};
    return bench::runOnEngines(
        argc, argv, {save, batched, raw},
        [&](bench::RatioReporter &r, const std::string &e) {
            const double s = r.standingTime(bench::reportedName(save, e, options));
            const double b = r.standingTime(bench::reportedName(batched, e, options));
            const double w = r.standingTime(bench::reportedName(raw, e, options));
            if (s > 0 && b > 0 && w > 0)
                std::printf("%-9s save %.0f docs/s, batched raw %.0f docs/s, ratio %.2f (target >= 0.70); "
                            "row-by-row raw %.0f docs/s, ratio %.2f\n",
                            e.c_str(), 1e6 / s, 1e6 / b, b / s, 1e6 / w, w / s);
        },
        options, [] { g_sets.clear(); });
}
