// Saving a 10-line purchase-in document through the document service
// (number, head, journal, stock at moving-average cost, lines, one
// transaction) against writing the same rows with raw prepared statements
// in one transaction. Target: the service at >= 0.5 of the raw rate, on
// SQLite and, when QZ_TEST_PGHOST names a server, on PostgreSQL.

#include "EnginePairMain.h"
#include "app/stock/StockDocumentService.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

using namespace qz;

namespace {

constexpr int kLines = 10;

Money money(const char *t)
{
    return *Money::parse(QString::fromLatin1(t));
}

QString code(int i)
{
    return QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'));
}

// An account set with ten materials in stock, one per engine and run.
std::unique_ptr<test::ScratchDatabase> makeAccountSet(const std::string &engine)
{
    auto s = std::make_unique<test::ScratchDatabase>(QString::fromStdString(engine), true);
    for (int i = 1; i <= kLines; ++i) {
        s->db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES (?, ?)"), {code(i), code(i)});
        s->db().exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, ItemName, Qty, CostPrice) "
                                    "VALUES (?, 'W1', '仓库1', 'S1', ?, 100, 10)"),
                     {code(i), code(i)});
    }
    return s;
}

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
    auto set = makeAccountSet(engine);
    StockDocumentService service(set->db(), DocumentContext{QStringLiteral("S1"), [] { return QDate(2024, 1, 5); }});
    const StockDocument doc = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(service.save(StockDocKind::purchaseIn(), doc));
    state.SetItemsProcessed(state.iterations());
}

// The same rows, written by hand: head, ten lines, ten journal rows and ten
// stock rows moved, with statements prepared once.
void rawInserts(benchmark::State &state, const std::string &engine)
{
    auto set = makeAccountSet(engine);
    Database &db = set->db();
    SqlQuery head(db, QStringLiteral("INSERT INTO t_InMst (BillNo, BillDate, SCode, SName, Charger, TotalAmount, Payed, "
                                     "ShopNo) VALUES (?,?,?,?,?,?,?,?)"));
    SqlQuery line(db, QStringLiteral("INSERT INTO t_Indlt (BillNo, ItemIndex, ItemCode, ItemName, UnitCode, Qty, CostPrice, "
                                     "Amount, StorageNo, StorageName) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    SqlQuery journal(db, QStringLiteral("INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, InQty, Inprice, "
                                        "InCostSum, InSum, Brief, ShopNo, StorageNo, StorageName, StockMoved) "
                                        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,1)"));
    const Dialect &d = db.dialect();
    SqlQuery stock(db, QStringLiteral("UPDATE t_Stock SET Qty = Qty + ?, CostPrice = ? WHERE %1 AND %2 AND %3")
                           .arg(d.equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?")),
                                d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
                                d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?"))));
    const QDateTime date(QDate(2024, 1, 5), QTime(0, 0));
    const QVariant five = money("5").toVariant(), twelve = money("12").toVariant(), sixty = money("60").toVariant();
    qlonglong n = 0;
    for (auto _ : state) {
        const QString no = QStringLiteral("RAW%1").arg(++n);
        Transaction t(db);
        head.exec({no, date, QStringLiteral("G01"), QStringLiteral("供应商甲"), QStringLiteral("张三"),
                   money("600").toVariant(), Money().toVariant(), QStringLiteral("S1")});
        for (int i = 1; i <= kLines; ++i) {
            line.exec({no, i, code(i), code(i), QStringLiteral("个"), five, twelve, sixty, QStringLiteral("W1"),
                       QStringLiteral("仓库1")});
            journal.exec({no, code(i), date, QStringLiteral("进货入仓"), five, twelve, sixty, sixty,
                          QStringLiteral("从【供应商甲】进货入仓【") + code(i) + QStringLiteral("】:张三"),
                          QStringLiteral("S1"), QStringLiteral("W1"), QStringLiteral("仓库1")});
            stock.exec({five, money("10.5").toVariant(), code(i), QStringLiteral("W1"), QStringLiteral("S1")});
        }
        t.commit();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    return bench::runEnginePairs(argc, argv, "save10", saveDocument, "raw10", rawInserts,
                                 [](const std::string &e, double save, double raw) {
                                     std::printf("%-9s save %.0f docs/s, raw %.0f docs/s, ratio %.2f (target >= 0.50)\n",
                                                 e.c_str(), 1e6 / save, 1e6 / raw, raw / save);
                                 });
}
