/*
 * Checks the operations on single stock rows, changing the cost and deleting a row, and the totals
 * of the stock list. Each test builds its own StockFixture, works through StockRows for shop S1
 * inside a Transaction and then reads t_Stock and the journal table tGsInOutDlt back. A cost
 * change and its journal row belong together: they appear both or not at all. The journal is
 * compared as text, so a FixedClock pins its date where rows are expected.
 */
#include "app/documents/DocumentError.h"
#include "app/stock/MaterialMaster.h"
#include "app/stock/StockRows.h"
#include "platform/Clock.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestStockRows : public QObject {
    Q_OBJECT
private slots:
    void changeCost_data();
    void changeCost();
    void failedRowLeavesNoJournal_data() { addEngineRows(); }
    void failedRowLeavesNoJournal();
    void otherShopRefused_data() { addEngineRows(); }
    void otherShopRefused();
    void removeRow_data() { addEngineRows(); }
    void removeRow();
    void totals_data() { addEngineRows(); }
    void totals();
};

namespace {

// Finds the row by shop alone, so it suits tests in which that shop has a single stock row.
qlonglong stockId(StockFixture &f, const QString &shop = QStringLiteral("S1"))
{
    return f.db.scalar(QStringLiteral("SELECT ID FROM t_Stock WHERE ShopNo = ?"), {shop}).toLongLong();
}

// The cost-change journal rows as "InQty/Inprice/InCostSum/InSum shop moved brief".
QStringList journal(StockFixture &f)
{
    QStringList out;
    SqlQuery q(f.db, QStringLiteral("SELECT InQty, Inprice, InCostSum, InSum, ShopNo, StockMoved, Brief, OpType, "
                                    "StorageNo, Dates, OutQty FROM tGsInOutDlt ORDER BY ID"));
    // Makes the driver hand over numbers without passing them through a double. It is set before
    // exec() because the policy does not affect a query that is already active.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec();
    while (q.next())
        out << QStringLiteral("%1/%2/%3/%4 %5 %6 %7 %8 %9 %10 %11")
                   .arg(plain(Money::fromVariant(q.value(0))), plain(Money::fromVariant(q.value(1))),
                        plain(Money::fromVariant(q.value(2))), plain(Money::fromVariant(q.value(3))),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toString(),
                        q.value(8).toString(), q.value(9).toDateTime().date().toString(Qt::ISODate),
                        q.value(10).isNull() ? QStringLiteral("null") : q.value(10).toString());
    return out;
}

} // namespace

void TestStockRows::changeCost_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("cost");     // the new cost, empty: the cost is not written
    QTest::addColumn<QString>("qtyAtSave"); // the row's quantity when saved (moved after the dialog opened)
    QTest::addColumn<QString>("expected"); // the row's cost afterwards
    QTest::addColumn<QStringList>("rows");
    const QString day = fixedDay().toString(Qt::ISODate);
    // The end shared by the expected journal lines: shop S1, StockMoved 0, the brief naming the
    // material, OpType, warehouse W1, the fixed day and an OutQty left NULL.
    const QString tail = QStringLiteral(" S1 0 调价入仓【M1】 调价入仓 W1 ") + day + QStringLiteral(" null");
    for (const QString &e : engines()) {
        // No quantity or price is journalled. The third number is the change in value, (13.00 -
        // 12.50) × 10 = 5, and the fourth the new value, 13.00 × 10 = 130.
        engineRow(e, "12.50 to 13.00") << "13.00" << "10" << "13.00"
                                        << QStringList{QStringLiteral("0/0/5/130") + tail};
        // A lower cost gives a negative change: (10.30 - 12.50) × 10 = -22, with 103 as the new
        // value.
        engineRow(e, "decimal costs") << "10.30" << "10" << "10.30"
                                       << QStringList{QStringLiteral("0/0/-22/103") + tail};
        // The journal must use the 12 units in the row when it is saved: 0.50 × 12 = 6 and 13.00 ×
        // 12 = 156. The 10 units seen earlier would give 5 and 130.
        engineRow(e, "quantity at saving") << "13.00" << "12" << "13.00"
                                            << QStringList{QStringLiteral("0/0/6/156") + tail};
        // 12.5000 and 12.50 are the same amount, so this is no change and leaves no journal row.
        engineRow(e, "unchanged") << "12.5000" << "10" << "12.50" << QStringList{};
        engineRow(e, "without the right") << "" << "10" << "12.50" << QStringList{};
    }
}

void TestStockRows::changeCost()
{
    QFETCH(QString, engine);
    QFETCH(QString, cost);
    QFETCH(QString, qtyAtSave);
    QFETCH(QString, expected);
    QFETCH(QStringList, rows);
    FixedClock clock(fixedDay());
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("12.50"));
    const qlonglong id = stockId(f);
    // Another counter moved the stock after the dialog read the row.
    f.db.exec(QStringLiteral("UPDATE t_Stock SET Qty = ? WHERE ID = ?"), {m(qPrintable(qtyAtSave)).toVariant(), id});
    {
        Transaction t(f.db);
        // An empty cost becomes nullopt, which leaves the cost and the journal alone. The model is
        // still written, as the last check shows for each case.
        StockRows(f.db, QStringLiteral("S1"))
            .changeCost(t, id, cost.isEmpty() ? std::nullopt : std::optional<Money>(m(qPrintable(cost))),
                        QStringLiteral("新车型"));
        t.commit();
    }
    QCOMPARE(f.stock(QStringLiteral("M1"), QStringLiteral("W1"))->costPrice.toFixed(2), expected);
    QCOMPARE(journal(f), rows);
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT Model FROM t_Stock")).toString(), QStringLiteral("新车型"));
}

void TestStockRows::failedRowLeavesNoJournal()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("12.50"));
    // Comes after setStock, which has to write to the same table itself.
    failWritesTo(f.db, QStringLiteral("t_Stock"));
    {
        // The block is left without a commit, so the checks below see what is there after the
        // transaction has ended: no journal row and the old cost.
        Transaction t(f.db);
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 StockRows(f.db, QStringLiteral("S1")).changeCost(t, stockId(f), m("13")));
    }
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), 0);
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("10.0000@12.50"));
}

// The row belongs to S2 while StockRows works for S1. Changing and deleting are refused with
// different messages, and QFAIL ends the test if either goes through.
void TestStockRows::otherShopRefused()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("12.50"), QStringLiteral("S2"));
    const qlonglong id = stockId(f, QStringLiteral("S2"));
    Transaction t(f.db);
    StockRows rows(f.db, QStringLiteral("S1"));
    try {
        rows.changeCost(t, id, m("13"));
        QFAIL("another shop's cost changed");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("非本店数据,不能修改!"));
    }
    try {
        rows.remove(t, id);
        QFAIL("another shop's row deleted");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("非本店数据,不能删除!"));
    }
    // Ends the transaction before counting, so the counts describe the database and not work still
    // open.
    t.rollback();
    QCOMPARE(f.count(QStringLiteral("t_Stock")), 1);
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), 0);
}

void TestStockRows::removeRow()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("12.50"));
    // The line names the material as m1, so linesUsing has to ignore case to count it for M1.
    f.db.exec(QStringLiteral("INSERT INTO t_Indlt (BillNo, ItemIndex, ItemCode) VALUES ('GJ240105001', 1, 'm1')"));
    StockRows rows(f.db, QStringLiteral("S1"));
    QCOMPARE(rows.linesUsing(QStringLiteral("M1")), 1);
    QCOMPARE(rows.linesUsing(QStringLiteral("M2")), 0);
    const qlonglong id = stockId(f);
    {
        Transaction t(f.db);
        // Goes through although a document line uses M1: remove() does not consult linesUsing, so
        // acting on that count is up to the caller. Nor is the loss of 10 units journalled.
        rows.remove(t, id);
        t.commit();
    }
    QCOMPARE(f.count(QStringLiteral("t_Stock")), 0);
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), 0);
    // Deleted meanwhile by another counter.
    Transaction t(f.db);
    QVERIFY_THROWS_EXCEPTION(DocumentError, rows.remove(t, id));
}

void TestStockRows::totals()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.db.exec(QStringLiteral("UPDATE tMaterial SET SortKey = '000001' WHERE ItemCode = 'M1'"));
    f.db.exec(QStringLiteral("UPDATE tMaterial SET SortKey = '000002' WHERE ItemCode = 'M2'"));
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("2"), m("5.10"));
    f.setStock(QStringLiteral("M1"), QStringLiteral("W2"), m("3.5"), m("5.20"), QStringLiteral("S2"));
    f.setStock(QStringLiteral("M2"), QStringLiteral("W1"), m("1"), m("7"));
    // The condition "1" is true for every row, and the S2 row is counted too: 2 + 3.5 + 1 = 6.5.
    // The list is not limited to one shop.
    StockListTotals all = stockListTotals(f.db, QueryCondition{QStringLiteral("1"), {}});
    QCOMPARE(all.qty, m("6.5"));
    QCOMPARE(all.costAmount, m("35.40")); // 10.20 + 18.20 + 7
    // The category keeps the two M1 rows and leaves out M2: 2 + 3.5 = 5.5 units worth 10.20 +
    // 18.20 = 28.40. Each row is valued at its own cost before adding.
    const StockListTotals cat = stockListTotals(f.db, materialListCondition(QueryCondition{QStringLiteral("1"), {}},
                                                                            QStringLiteral("000001")));
    QCOMPARE(cat.qty, m("5.5"));
    QCOMPARE(cat.costAmount, m("28.40"));
}

// The generated main() uses a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestStockRows)
#include "tst_stockrows.moc"
