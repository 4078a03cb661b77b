/*
 * Checks the stock report, in which opening plus incoming minus outgoing gives the closing stock
 * of an item, as quantity and as cost. seed() fills materials, opening stock and a journal;
 * summary() reduces these to one row per item, detail() lists the movements with a running
 * balance, and the tests compare the two with fixed texts and with each other. Some tests add
 * items of their own after seeding. On PostgreSQL the summary test also checks that the session's
 * settings are unchanged afterwards.
 */
#include "app/finance/StockMovementReport.h"
#include "platform/CodeRule.h"
#include "tests/app/finance/FinanceTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestStockMovement : public QObject {
    Q_OBJECT
private slots:
    void summary_data();
    void summary();
    void detail_data() { addEngineRows(); }
    void detail();
    void summaryMatchesDetail_data() { addEngineRows(); }
    void summaryMatchesDetail();
    void openingOnlyAndCodeCases_data() { addEngineRows(); }
    void openingOnlyAndCodeCases();
    void openingOnlyAmongMovedItems_data() { addEngineRows(); }
    void openingOnlyAmongMovedItems();
    void twoCounters_data() { addEngineRows(); }
    void twoCounters();
    void periods_data();
    void periods();
};

namespace {

// in decides whether quantity and cost go to the In or the Out columns; the other side is not
// filled. A return is passed as a positive quantity on the side it reduces. cost serves as both
// cost sum and sum, with a fixed price of 10.00. moved goes into StockMoved.
void journal(Database &db, const char *item, const QVariant &when, const QString &op, const char *qty, const char *cost,
             bool in, int moved = 1, const QString &shop = QStringLiteral("01"), const QString &storage = QStringLiteral("CK1"))
{
    // Counts on through the whole run, so two journal rows do not share a bill number.
    static int n = 0;
    const QString sql = in ? QStringLiteral("INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, InQty, Inprice, InCostSum, "
                                            "InSum, ShopNo, StorageNo, StockMoved) VALUES (?,?,?,?,?,?,?,?,?,?,?)")
                           : QStringLiteral("INSERT INTO tGsInOutDlt (billNo, Itemcode, Dates, OpType, OutQty, Outprice, "
                                            "OutCostSum, OutSum, ShopNo, StorageNo, StockMoved) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
    db.exec(sql, {QStringLiteral("D%1").arg(++n), QString::fromLatin1(item), when, op, money(qty), money("10.00"),
                  money(cost), money(cost), shop, storage, moved});
}

// A1: opening 10 / 100 in CK1 of shop 01 (and 1 / 9 of shop 02), in 5 / 50,
// out 3 / 36, and 1 / 10 into CK2. A2: returns of both kinds. B1: stock
// bought before the period and a cost change in it.
void seed(Database &db)
{
    const auto material = [&](const char *code, const char *name, const char *sortKey) {
        db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Model, SortKey) VALUES (?,?,?,?,?)"),
                {QString::fromLatin1(code), QString::fromUtf8(name), QStringLiteral("个"), QStringLiteral("M"),
                 QString::fromLatin1(sortKey)});
    };
    // A2's sort key 0101 begins with A1's 01, so a search for category 01 has to find both items,
    // and B1 with 02 stays out.
    material("A1", "机油", "01");
    material("A2", "滤芯", "0101");
    material("B1", "雨刮", "02");
    const auto first = [&](const char *item, const QString &shop, const char *qty, const char *amount) {
        db.exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) VALUES (?,?,?,?,?)"),
                {QString::fromLatin1(item), QStringLiteral("CK1"), shop, money(qty), money(amount)});
    };
    first("A1", QStringLiteral("01"), "10", "100.00");
    first("A1", QStringLiteral("02"), "1", "9.00");
    journal(db, "A1", at(2003, 7, 5), QStringLiteral("进货入仓"), "5", "50.00", true);
    // Late on the last day: in the period.
    journal(db, "A1", at(2003, 7, 31, 23), QStringLiteral("销售出仓"), "3", "36.00", false);
    journal(db, "A1", at(2003, 7, 10), QStringLiteral("进货入仓"), "1", "10.00", true, 1, QStringLiteral("01"),
            QStringLiteral("CK2"));
    // Not counted: a row that moved no stock, and a row after the period.
    journal(db, "A1", at(2003, 7, 11), QStringLiteral("进货入仓"), "100", "1000.00", true, 0);
    journal(db, "A1", at(2003, 8, 1), QStringLiteral("进货入仓"), "7", "70.00", true);
    journal(db, "A2", at(2003, 7, 2), QStringLiteral("进货入仓"), "4", "40.40", true);
    // Stored as +1 on the In side but reported as -1, so A2's incoming is 4 - 1 = 3 and 40.40 -
    // 10.10 = 30.30. The sale and its return below work the same way on the Out side: 2 - 1 = 1.
    journal(db, "A2", at(2003, 7, 3), QStringLiteral("进货退货"), "1", "10.10", true);
    journal(db, "A2", at(2003, 7, 4), QStringLiteral("销售出仓"), "2", "20.20", false);
    journal(db, "A2", at(2003, 7, 5), QStringLiteral("销售退货"), "1", "10.10", false);
    journal(db, "B1", at(2003, 6, 1), QStringLiteral("进货入仓"), "2", "20.00", true);
    // Like the purchase of 100 above, this row has StockMoved 0, yet its cost must count: 20.00 +
    // 0.60 = 20.60 with the quantity still 2. The report therefore cannot drop rows by that flag
    // alone.
    journal(db, "B1", at(2003, 7, 6), QStringLiteral("调价入仓"), "0", "0.60", true, 0);
}

QString fixed(Money m)
{
    return m.toFixed(2);
}

QString summaryText(const QList<StockSummaryRow> &rows)
{
    QStringList out;
    for (const StockSummaryRow &r : rows)
        out << QStringLiteral("%1:%2/%3,%4/%5,%6/%7,%8/%9")
                   .arg(r.itemCode, fixed(r.firstQty), fixed(r.firstSum), fixed(r.inQty), fixed(r.inSum), fixed(r.outQty),
                        fixed(r.outSum), fixed(r.stkQty), fixed(r.stkSum));
    return out.join(QLatin1Char('|'));
}

// Sets the period and nothing else. Used as it is, it covers both shops and both warehouses, so A1
// opens with 10 + 1 = 11 and 100.00 + 9.00 = 109.00.
StockFilter july()
{
    StockFilter f;
    f.from = QDate(2003, 7, 1);
    f.to = QDate(2003, 7, 31);
    return f;
}

} // namespace

void TestStockMovement::summary_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("sortKey");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // For A1 this is 10 + 5 - 3 = 12 and 100.00 + 50.00 - 36.00 = 114.00. The warehouse is
        // typed as ck1 and must find CK1.
        engineRow(e, "shop and warehouse") << "" << "" << "01" << "ck1"
                                           << "A1:10.00/100.00,5.00/50.00,3.00/36.00,12.00/114.00|"
                                              "A2:0.00/0.00,3.00/30.30,1.00/10.10,2.00/20.20|"
                                              "B1:2.00/20.00,0.00/0.60,0.00/0.00,2.00/20.60";
        // Shop 02 adds 1 / 9.00 to A1's opening and CK2 adds 1 / 10.00 to its incoming: 11 + 6 - 3
        // = 14 and 109.00 + 60.00 - 36.00 = 133.00.
        engineRow(e, "everything") << "" << "" << "" << ""
                                   << "A1:11.00/109.00,6.00/60.00,3.00/36.00,14.00/133.00|"
                                      "A2:0.00/0.00,3.00/30.30,1.00/10.10,2.00/20.20|"
                                      "B1:2.00/20.00,0.00/0.60,0.00/0.00,2.00/20.60";
        // A1 has the sort key 01, so applying the category 02 as well would leave no row.
        engineRow(e, "item code wins over category") << "a1" << "02" << "" << ""
                                                     << "A1:11.00/109.00,6.00/60.00,3.00/36.00,14.00/133.00";
        engineRow(e, "category with its sub-categories") << "" << "01" << "01" << ""
                                                         << "A1:10.00/100.00,6.00/60.00,3.00/36.00,13.00/124.00|"
                                                            "A2:0.00/0.00,3.00/30.30,1.00/10.10,2.00/20.20";
        // Read as a LIKE pattern, 0_ would match the keys 01 and 02. As plain text it matches
        // none.
        engineRow(e, "category is not a pattern") << "" << "0_" << "" << "" << "";
    }
}

void TestStockMovement::summary()
{
    QFETCH(QString, engine);
    QFETCH(QString, item);
    QFETCH(QString, sortKey);
    QFETCH(QString, shop);
    QFETCH(QString, storage);
    QFETCH(QString, expected);
    ScratchDatabase s(engine, true);
    seed(s.db());
    StockFilter f = july();
    f.itemCode = item;
    f.sortKey = sortKey;
    f.shopNo = shop;
    f.storageNo = storage;
    // The session's own pricing of parallel workers, given back after.
    if (!s.db().dialect().isSQLite())
        s.db().exec(QStringLiteral("SET parallel_setup_cost = 2500"));
    // 2500 differs from PostgreSQL's default of 1000, so a summary that reset the setting, instead
    // of giving back the value it found, would show in the checks below.
    const QList<StockSummaryRow> rows = StockMovementReport(s.db()).summary(f);
    QCOMPARE(summaryText(rows), expected);
    if (!rows.isEmpty() && item.isEmpty() && sortKey.isEmpty())
        QCOMPARE(rows.first().itemName, QStringLiteral("机油"));
    // The summary plans its own statement apart; the session's later
    // statements plan as before.
    if (s.db().dialect().isSQLite())
        return;
    QCOMPARE(s.db().scalar(QStringLiteral("SELECT current_setting('enable_gathermerge')")).toString(),
             QStringLiteral("on"));
    QCOMPARE(s.db().scalar(QStringLiteral("SELECT current_setting('parallel_setup_cost')")).toString(),
             QStringLiteral("2500"));
    {
        // Inside a unit of work the reads go one after the other, to the
        // same figures.
        Transaction t(s.db());
        QCOMPARE(summaryText(StockMovementReport(s.db()).summary(f)), expected);
        t.commit();
    }
    QCOMPARE(s.db().scalar(QStringLiteral("SELECT current_setting('parallel_setup_cost')")).toString(),
             QStringLiteral("2500"));
    // A session that cannot make its own sum (a read-only login) sums with
    // SUM, to the same figures.
    Database readOnly;
    readOnly.open(s.params(), [](Database &db) { db.exec(QStringLiteral("SET default_transaction_read_only = on")); });
    // Makes sure that the session really has no sum of its own. Otherwise the comparison after it
    // would go the usual way and say nothing about the fallback to SUM.
    QVERIFY(readOnly.bigintSum().isEmpty());
    QCOMPARE(summaryText(StockMovementReport(readOnly).summary(f)), expected);
}

void TestStockMovement::detail()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    seed(s.db());
    StockFilter f = july();
    f.shopNo = QStringLiteral("01");
    f.storageNo = QStringLiteral("CK1");
    QStringList out;
    // An item's rows run from an opening row through its movements to a closing row, and the
    // balance starts anew with the next item. A2 goes 0, 4, 3, 1, 2, as returns appear with a
    // minus sign on their own side. The purchase into CK2, the row that moved no stock and the one
    // of 1 August are absent.
    for (const StockDetailRow &r : StockMovementReport(s.db()).detail(f))
        out << QStringLiteral("%1 %2 %3/%4 %5/%6 =%7/%8")
                   .arg(r.itemCode, r.opType, fixed(r.inQty), fixed(r.inSum), fixed(r.outQty), fixed(r.outSum),
                        fixed(r.stkQty), fixed(r.stkSum));
    QCOMPARE(out.join(QLatin1Char('|')),
             QStringLiteral("A1 期初 0.00/0.00 0.00/0.00 =10.00/100.00|"
                            "A1 进货入仓 5.00/50.00 0.00/0.00 =15.00/150.00|"
                            "A1 销售出仓 0.00/0.00 3.00/36.00 =12.00/114.00|"
                            "A1 期末 0.00/0.00 0.00/0.00 =12.00/114.00|"
                            "A2 期初 0.00/0.00 0.00/0.00 =0.00/0.00|"
                            "A2 进货入仓 4.00/40.40 0.00/0.00 =4.00/40.40|"
                            "A2 进货退货 -1.00/-10.10 0.00/0.00 =3.00/30.30|"
                            "A2 销售出仓 0.00/0.00 2.00/20.20 =1.00/10.10|"
                            "A2 销售退货 0.00/0.00 -1.00/-10.10 =2.00/20.20|"
                            "A2 期末 0.00/0.00 0.00/0.00 =2.00/20.20|"
                            "B1 期初 0.00/0.00 0.00/0.00 =2.00/20.00|"
                            "B1 调价入仓 0.00/0.60 0.00/0.00 =2.00/20.60|"
                            "B1 期末 0.00/0.00 0.00/0.00 =2.00/20.60"));
}

void TestStockMovement::summaryMatchesDetail()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    seed(s.db());
    StockMovementReport report(s.db());
    const QList<StockSummaryRow> rows = report.summary(july());
    // Guards the loop below, which would pass without checking anything if the summary were empty.
    QCOMPARE(rows.size(), 3);
    for (const StockSummaryRow &r : rows) {
        StockFilter f = july();
        f.itemCode = r.itemCode;
        const QList<StockDetailRow> detail = report.detail(f);
        // The comparisons rely on the order of the detail: the last row holds the closing balance,
        // and the first one holds the opening balance in its stock fields.
        QCOMPARE(detail.last().opType, StockMovementReport::closingWord());
        QCOMPARE(fixed(detail.last().stkQty), fixed(r.stkQty));
        QCOMPARE(fixed(detail.last().stkSum), fixed(r.stkSum));
        QCOMPARE(fixed(detail.first().stkSum), fixed(r.firstSum));
    }
    const StockSummaryRow t = StockMovementReport::totals(rows);
    // Closing sums of A1, A2 and B1: 133.00 + 20.20 + 20.60 = 173.80. The incoming sums are 60.00
    // + 30.30 + 0.60 = 90.90.
    QCOMPARE(fixed(t.stkSum), QStringLiteral("173.80"));
    QCOMPARE(fixed(t.inSum), QStringLiteral("90.90"));
}

// An item with opening stock and no movement still shows, a code stored
// once as "c2" and once as "C2" is one item, and every item is named from
// tMaterial, also "c3" whose material is stored only as "C3".
void TestStockMovement::openingOnlyAndCodeCases()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    seed(s.db());
    s.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES ('C1', '蜡'), ('C2', '布'), ('C3', '刷')"));
    s.db().exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) VALUES "
                               "('C1', 'CK1', '01', 2, 3.30), ('c2', 'CK1', '01', 1, 0.10)"));
    // A day before the period, so it joins the opening stock stored under "c2": 1 + 1 = 2 and 0.10
    // + 0.20 = 0.30. The sale on the first day then takes 1 / 0.30, which leaves one piece at a
    // cost of 0.00.
    journal(s.db(), "C2", at(2003, 6, 30), QStringLiteral("进货入仓"), "1", "0.20", true);
    journal(s.db(), "c2", at(2003, 7, 1), QStringLiteral("销售出仓"), "1", "0.30", false);
    journal(s.db(), "c3", at(2003, 7, 2), QStringLiteral("进货入仓"), "1", "0.10", true);
    // Typed with a space before it: the engine lists it before every other
    // code, yet it is the item C3 and listed in its place.
    journal(s.db(), " c3", at(2003, 7, 3), QStringLiteral("进货入仓"), "1", "0.10", true);
    StockFilter f = july();
    f.sortKey.clear();
    QStringList names;
    QStringList out;
    QStringList codes;
    for (const StockSummaryRow &r : StockMovementReport(s.db()).summary(f)) {
        codes << foldCodeCase(r.itemCode);
        // The figures are compared for the C items alone, while codes collects the whole list for
        // the check of the order. A row whose code still began with the blank would be missed
        // here, and C3 would then be absent from the text.
        if (sameCode(r.itemCode.left(1), QStringLiteral("C"))) {
            StockSummaryRow folded = r; // either stored form may name it
            folded.itemCode = foldCodeCase(r.itemCode);
            out << summaryText({folded});
            names << r.itemName;
        }
    }
    // Both purchases of c3, with and without the blank, land in one row: 1 + 1 = 2 and 0.10 + 0.10
    // = 0.20.
    QCOMPARE(out.join(QLatin1Char('|')), QStringLiteral("C1:2.00/3.30,0.00/0.00,0.00/0.00,2.00/3.30|"
                                                        "C2:2.00/0.30,0.00/0.00,1.00/0.30,1.00/0.00|"
                                                        "C3:0.00/0.00,2.00/0.20,0.00/0.00,2.00/0.20"));
    QCOMPARE(names, QStringList({QStringLiteral("蜡"), QStringLiteral("布"), QStringLiteral("刷")}));
    QCOMPARE(codes.join(QLatin1Char(',')), QStringLiteral("A1,A2,B1,C1,C2,C3"));
}

// Items with opening stock only, whose codes sort before, between and after
// the moved items', take their places in the codes' order with their names.
void TestStockMovement::openingOnlyAmongMovedItems()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    seed(s.db());
    s.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES ('Z9', '漆'), ('A3', '灯'), ('0A', '胶')"));
    s.db().exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, Shopno, Qty, Amount) VALUES "
                               "('Z9', 'CK1', '01', 3, 4.00), ('A3', 'CK1', '01', 2, 2.50), ('0A', 'CK1', '01', 1, 1.00)"));
    // The opening rows were inserted as Z9, A3, 0A, so the expected order cannot come from the
    // order of insertion. 0A belongs before A1, A3 between A2 and B1, and Z9 at the end.
    const QList<StockSummaryRow> rows = StockMovementReport(s.db()).summary(july());
    QCOMPARE(summaryText(rows), QStringLiteral("0A:1.00/1.00,0.00/0.00,0.00/0.00,1.00/1.00|"
                                               "A1:11.00/109.00,6.00/60.00,3.00/36.00,14.00/133.00|"
                                               "A2:0.00/0.00,3.00/30.30,1.00/10.10,2.00/20.20|"
                                               "A3:2.00/2.50,0.00/0.00,0.00/0.00,2.00/2.50|"
                                               "B1:2.00/20.00,0.00/0.60,0.00/0.00,2.00/20.60|"
                                               "Z9:3.00/4.00,0.00/0.00,0.00/0.00,3.00/4.00"));
    QStringList names;
    for (const StockSummaryRow &r : rows)
        names << r.itemName;
    // Names are checked apart from the figures, because summaryText() leaves them out and a name
    // given to the wrong row would go unnoticed there.
    QCOMPARE(names, QStringList({QStringLiteral("胶"), QStringLiteral("机油"), QStringLiteral("滤芯"), QStringLiteral("灯"),
                                 QStringLiteral("雨刮"), QStringLiteral("漆")}));
}

void TestStockMovement::twoCounters()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    seed(s.db());
    // A second connection to the same database, so that the two reports run in separate sessions
    // over the same seeded rows.
    std::unique_ptr<Database> other = s.connectAgain();
    StockFilter a = july(), b = july();
    a.itemCode = QStringLiteral("A1");
    b.itemCode = QStringLiteral("B1");
    StockMovementReport first(s.db()), second(*other);
    const QList<StockDetailRow> mine = first.detail(a);
    const QList<StockDetailRow> theirs = second.detail(b);
    // Each run keeps its own rows whatever the other counter asked.
    QCOMPARE(first.detail(a).size(), mine.size());
    for (const StockDetailRow &r : mine)
        QCOMPARE(r.itemCode, QStringLiteral("A1"));
    for (const StockDetailRow &r : theirs)
        QCOMPARE(r.itemCode, QStringLiteral("B1"));
}

void TestStockMovement::periods_data()
{
    addEngineColumn();
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("summary");
    // The single day has 7 rows: an opening and a closing row for three items, and the one sale
    // between A1's two.
    QTest::addColumn<int>("detailRows");
    // For 31 July alone the earlier movements become opening stock. A1 opens with 11 + 5 + 1 = 17
    // and 109.00 + 50.00 + 10.00 = 169.00, and B1's cost change is already in its 20.60. The
    // closing figures equal those of the whole of July, since both periods end on the same day.
    for (const QString &e : engines()) {
        // The sale late on 31 July; everything else opens the day.
        engineRow(e, "the last day alone") << QDate(2003, 7, 31) << QDate(2003, 7, 31)
                                           << "A1:17.00/169.00,0.00/0.00,3.00/36.00,14.00/133.00|"
                                              "A2:2.00/20.20,0.00/0.00,0.00/0.00,2.00/20.20|"
                                              "B1:2.00/20.60,0.00/0.00,0.00/0.00,2.00/20.60"
                                           << 7;
        // SQLite showed the openings of 31 July, PostgreSQL nothing.
        engineRow(e, "a reversed period") << QDate(2003, 7, 31) << QDate(2003, 7, 1) << "" << 0;
    }
}

// Every period gives the same answer on both engines: a single day counts
// from its midnight to the next, a reversed period holds no day.
void TestStockMovement::periods()
{
    QFETCH(QString, engine);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, summary);
    QFETCH(int, detailRows);
    ScratchDatabase s(engine, true);
    seed(s.db());
    // Shop, warehouse, item and category stay unset, so the period alone decides what is listed.
    StockFilter f;
    f.from = from;
    f.to = to;
    StockMovementReport report(s.db());
    QCOMPARE(summaryText(report.summary(f)), summary);
    QCOMPARE(report.detail(f).size(), detailRows);
}

QTEST_GUILESS_MAIN(TestStockMovement)
#include "tst_stockmovement.moc"
