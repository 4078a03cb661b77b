/*
 * Checks that saving and removing opening stock keeps the opening rows in t_FirstIn and the
 * quantity and average cost in t_Stock in step. Cases are written as short texts, "qty@cost" for
 * stock and "qty/cost/amount" for an opening line, which the helpers turn into lines and table
 * rows. A test prepares a fixture, calls save or remove inside a Transaction, lets it end, and
 * then reads both tables back as text. Rows placed by storeOpening have gone through no booking,
 * while those made by save have, and that decides how a later removal is worked out.
 */
#include "app/documents/DocumentError.h"
#include "app/stock/OpeningStock.h"
#include "app/stock/StockError.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// The data slots of save and remove carry worked figures; the other four tests play one fixed
// scenario per engine.
class TestOpeningStock : public QObject {
    Q_OBJECT
private slots:
    void save_data();
    void save();
    void checksBeforeWriting_data() { addEngineRows(); }
    void checksBeforeWriting();
    void failedSaveWritesNothing_data() { addEngineRows(); }
    void failedSaveWritesNothing();
    void remove_data();
    void remove();
    void otherShopsRowStays_data() { addEngineRows(); }
    void otherShopsRowStays();
    void bookingTakenBackExactly_data() { addEngineRows(); }
    void bookingTakenBackExactly();
};

namespace {

// "qty/cost/amount" lines, e.g. "10/5/50".
QList<OpeningLine> linesOf(const QStringList &texts)
{
    // The lines all carry the same material, so two texts make two lines of M1, which is what the
    // repeated-material case needs.
    QList<OpeningLine> out;
    for (const QString &t : texts) {
        // A text must have all three parts, because at() asserts on a missing one in debug builds.
        const QStringList p = t.split(QLatin1Char('/'));
        OpeningLine l;
        l.itemCode = QStringLiteral("M1");
        l.itemName = QStringLiteral("机油");
        l.unitCode = QStringLiteral("瓶");
        // qPrintable points into a temporary that dies at the end of the statement, so its result
        // is passed straight on and not kept in a variable.
        l.qty = m(qPrintable(p.at(0)));
        l.costPrice = m(qPrintable(p.at(1)));
        // The amount is taken as typed and not computed from quantity and cost, so a case can make
        // the two disagree.
        l.amount = m(qPrintable(p.at(2)));
        out << l;
    }
    return out;
}

// Inserts the row directly, without touching t_Stock and with just these eight columns. The stock
// that goes with it has to be set separately.
void storeOpening(StockFixture &f, const char *qty, const char *cost, const char *amount,
                  const QString &shop = QStringLiteral("S1"))
{
    f.db.exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, StorageName, Shopno, ItemName, Qty, CostPrice, "
                             "Amount) VALUES ('M1', 'W1', '仓库W1', ?, '机油', ?, ?, ?)"),
              {shop, m(qty).toVariant(), m(cost).toVariant(), m(amount).toVariant()});
}

// "qty/amount" of the opening row of M1 in W1, or "-".
QString openingText(StockFixture &f, const QString &shop = QStringLiteral("S1"))
{
    // Filters by shop alone and reads the first row, which is enough as long as a test keeps one
    // opening row per shop.
    SqlQuery q(f.db, QStringLiteral("SELECT Qty, Amount FROM t_FirstIn WHERE Shopno = ?"));
    // Has numbers delivered as text, so that decimals do not pass through a double. It must be set
    // before exec, as it has no effect on a query already running.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({shop});
    // A missing row gets its own mark, so it can't be mistaken for a row with quantity zero.
    if (!q.next())
        return QStringLiteral("-");
    return Money::fromVariant(q.value(0)).toFixed(4) + QLatin1Char('/') + Money::fromVariant(q.value(1)).toFixed(4);
}

} // namespace

void TestOpeningStock::save_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("stock");   // "qty@cost" or empty: no stock row
    QTest::addColumn<QString>("stored");  // "qty/cost/amount" of the stored opening row, or empty
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected"); // stock row afterwards
    QTest::addColumn<QString>("opening");  // opening row afterwards
    for (const QString &e : engines()) {
        engineRow(e, "no stock row") << "" << "" << QStringList{"10/5/50"} << "10.0000@5.00" << "10.0000/50.0000";
        // The stock is worth 4 x 6 = 24. With the line's 50 that makes 74 over 14 units, 5.2857,
        // shown as 5.29.
        engineRow(e, "averaged by value") << "4@6" << "" << QStringList{"10/5/50"} << "14.0000@5.29"
                                          << "10.0000/50.0000";
        engineRow(e, "decimal amounts") << "" << "" << QStringList{"2/5.15/10.30"} << "2.0000@5.15" << "2.0000/10.3000";
        // 77 + 10 over 16 units.
        engineRow(e, "saved again moves the difference") << "14@5.5" << "10/5/50" << QStringList{"12/5/60"}
                                                         << "16.0000@5.44" << "12.0000/60.0000";
        // The unchanged quantity creates a row at the line's cost instead
        // of dividing by zero.
        engineRow(e, "same quantity without a stock row") << "" << "10/5/50" << QStringList{"10/5.10/51"}
                                                          << "0.0000@5.10" << "10.0000/51.0000";
        // No average over a quantity at or below zero: the cost stays.
        engineRow(e, "new quantity zero keeps the cost") << "-10@7" << "" << QStringList{"10/5/50"} << "0.0000@7.00"
                                                         << "10.0000/50.0000";
        // Dividing anyway would give (-105 + 50) / -5 = 11, a cost nobody paid; the 7 must stay.
        engineRow(e, "new quantity below zero keeps the cost") << "-15@7" << "" << QStringList{"10/5/50"}
                                                               << "-5.0000@7.00" << "10.0000/50.0000";
        // The second line reads what the first wrote: stock and opening
        // row agree on 12 units worth 61.20.
        engineRow(e, "two lines of one material") << "" << "" << QStringList{"10/5/50", "12/5.10/61.20"}
                                                  << "12.0000@5.10" << "12.0000/61.2000";
    }
}

void TestOpeningStock::save()
{
    QFETCH(QString, engine);
    QFETCH(QString, stock);
    QFETCH(QString, stored);
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    QFETCH(QString, opening);
    StockFixture f(engine);
    if (!stock.isEmpty()) {
        const QStringList p = stock.split(QLatin1Char('@'));
        // The stock row is set first and on its own terms: its figures already include the stored
        // opening row, if the case has one.
        f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m(qPrintable(p.at(0))), m(qPrintable(p.at(1))));
    }
    if (!stored.isEmpty()) {
        const QStringList p = stored.split(QLatin1Char('/'));
        storeOpening(f, qPrintable(p.at(0)), qPrintable(p.at(1)), qPrintable(p.at(2)));
    }
    {
        Transaction t(f.db);
        // The warehouse is passed as "w1 " while the prepared rows hold W1. The row counts below
        // show that save found those rows and did not add a second one beside them.
        OpeningStock(f.db, QStringLiteral("S1")).save(t, QStringLiteral("w1 "), QStringLiteral("仓库W1"), linesOf(lines));
        t.commit();
    }
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), expected);
    QCOMPARE(openingText(f), opening);
    QCOMPARE(f.count(QStringLiteral("t_FirstIn")), 1);
    QCOMPARE(f.count(QStringLiteral("t_Stock")), 1);
    // Opening stock must leave no entry in tGsInOutDlt, although it changes the stock quantity.
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), 0);
}

void TestOpeningStock::checksBeforeWriting()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    Transaction t(f.db);
    OpeningStock s(f.db, QStringLiteral("S1"));
    try {
        // A blank counts as no warehouse. The line itself is complete, so the refusal can come
        // from nothing else.
        s.save(t, QStringLiteral(" "), QString(), linesOf({"1/1/1"}));
        QFAIL("no warehouse");
    } catch (const StockError &e) {
        QCOMPARE(e.message(), QStringLiteral("仓库编码不能为空!!"));
    }
    QList<OpeningLine> lines = linesOf({"1/1/1", "2/2/4"});
    // The blank material sits on the second line, behind a complete first one, so a check that
    // stops at the first line would miss it.
    lines[1].itemCode = QStringLiteral(" ");
    try {
        s.save(t, QStringLiteral("W1"), QString(), lines);
        QFAIL("no material");
    } catch (const StockError &e) {
        QCOMPARE(e.message(), QStringLiteral("配件编码不能为空!"));
    }
    t.rollback();
    QCOMPARE(f.count(QStringLiteral("t_Stock")), 0);
}

void TestOpeningStock::failedSaveWritesNothing()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("4"), m("6"));
    // The stock row exists and could be updated before the insert into t_FirstIn is refused. Such
    // an update must not survive the failed save.
    failWritesTo(f.db, QStringLiteral("t_FirstIn"), QStringLiteral("INSERT"));
    const QStringList before = f.stockSnapshot();
    {
        // The block ends the transaction uncommitted before the tables are read again; reading
        // inside it could still show unfinished writes.
        Transaction t(f.db);
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 OpeningStock(f.db, QStringLiteral("S1"))
                                     .save(t, QStringLiteral("W1"), QStringLiteral("仓库W1"), linesOf({"10/5/50"})));
    }
    QCOMPARE(f.stockSnapshot(), before);
    QCOMPARE(f.count(QStringLiteral("t_FirstIn")), 0);
}

void TestOpeningStock::remove_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // (77 - 50) / 4 = 6.75 would lie above 5.5 and the 5 the goods were
        // worth: the rest keeps the average.
        engineRow(e, "takes its value back") << "14@5.5" << "10/5/50" << "4.0000@5.50";
        // The value booked, not quantity x cost: (77 - 60) / 4.
        engineRow(e, "typed amount") << "14@5.5" << "10/5/60" << "4.0000@4.25";
        // 10 - 10 leaves no units to divide by, so the last cost of 5.5 stays on the row.
        engineRow(e, "nothing left keeps the cost") << "10@5.5" << "10/5/50" << "0.0000@5.50";
        // Removing the opening row must not create a stock row of -10 units.
        engineRow(e, "missing stock row stays missing") << "" << "10/5/50" << "-";
    }
}

void TestOpeningStock::remove()
{
    QFETCH(QString, engine);
    QFETCH(QString, stock);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    StockFixture f(engine);
    if (!stock.isEmpty()) {
        const QStringList p = stock.split(QLatin1Char('@'));
        f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m(qPrintable(p.at(0))), m(qPrintable(p.at(1))));
    }
    const QStringList p = stored.split(QLatin1Char('/'));
    storeOpening(f, qPrintable(p.at(0)), qPrintable(p.at(1)), qPrintable(p.at(2)));
    {
        Transaction t(f.db);
        // Material and shop are given in lower case and must still match the rows stored as M1 and
        // S1.
        OpeningStock(f.db, QStringLiteral("S1")).remove(t, QStringLiteral("m1"), QStringLiteral("W1"), QStringLiteral("s1"));
        t.commit();
    }
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), expected);
    // The opening row goes in every case, also when there was no stock row to correct.
    QCOMPARE(f.count(QStringLiteral("t_FirstIn")), 0);
}

void TestOpeningStock::otherShopsRowStays()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    // Shop S2 gets both a stock row and an opening row, while the calls below act for S1 on the
    // same material and warehouse.
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("14"), m("5.5"), QStringLiteral("S2"));
    storeOpening(f, "10", "5", "50", QStringLiteral("S2"));
    {
        Transaction t(f.db);
        try {
            // The last argument is the shop of the row, the constructor's is the shop at work.
            // Their difference is what must be refused, here with a DocumentError and not a
            // StockError.
            OpeningStock(f.db, QStringLiteral("S1")).remove(t, QStringLiteral("M1"), QStringLiteral("W1"), QStringLiteral("S2"));
            QFAIL("another shop's row was deleted");
        } catch (const DocumentError &e) {
            QCOMPARE(e.kind(), DocumentError::Kind::OtherShop);
            QCOMPARE(e.message(), QStringLiteral("非本店数据,不能删除!"));
        }
    }
    // Saving the same material in this shop leaves the other shop's rows.
    {
        Transaction t(f.db);
        OpeningStock(f.db, QStringLiteral("S1")).save(t, QStringLiteral("W1"), QStringLiteral("仓库W1"), linesOf({"3/2/6"}));
        t.commit();
    }
    // The S2 figures are as prepared, and S1 has its own 3 units at 2. Had the shops been mixed,
    // the average would have been (77 + 6) / 17 = 4.88.
    QCOMPARE(openingText(f, QStringLiteral("S2")), QStringLiteral("10.0000/50.0000"));
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1"), QStringLiteral("S2")), QStringLiteral("14.0000@5.50"));
    QCOMPARE(openingText(f), QStringLiteral("3.0000/6.0000"));
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("3.0000@2.00"));
}

// An opening row keeps what its booking did to the average: saved again
// or deleted while nothing moved the average since, it is taken back
// exactly; after a purchase moved it, by value under the rule.
void TestOpeningStock::bookingTakenBackExactly()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("4"), m("6"));
    OpeningStock opening(f.db, QStringLiteral("S1"));
    // Every step runs in a transaction of its own and is committed, so the next one starts from
    // stored rows and not from anything pending.
    const auto save = [&](const char *line) {
        Transaction t(f.db);
        opening.save(t, QStringLiteral("W1"), QStringLiteral("仓库W1"), linesOf({QString::fromLatin1(line)}));
        t.commit();
    };
    const auto remove = [&] {
        Transaction t(f.db);
        opening.remove(t, QStringLiteral("M1"), QStringLiteral("W1"), QStringLiteral("S1"));
        t.commit();
    };
    save("10/5/50"); // (24 + 50) / 14 = 5.2857
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("14.0000@5.29"));
    save("12/5/60"); // back to 4@6, then (24 + 60) / 16
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("16.0000@5.25"));
    remove(); // (84 - 60) / 4 = 6 exactly; by value it would keep 5.25
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("4.0000@6.00"));

    save("10/5/50");
    {
        // The purchase is booked through the ledger and not through the opening stock. It moves
        // the average while the opening row stays as saved, so the earlier booking can no longer
        // be undone exactly.
        StockMove purchase;
        purchase.rule = StockRule::In;
        purchase.itemCode = QStringLiteral("M1");
        purchase.storageNo = QStringLiteral("W1");
        purchase.shopNo = QStringLiteral("S1");
        purchase.qty = m("6");
        purchase.cost = m("7");
        Transaction t(f.db);
        StockLedger(f.db, QStringLiteral("S1")).Book(t, {purchase});
        t.commit();
    }
    // 14@5.29 + 6@7 = (74.06 + 42) / 20 = 5.803 -> 5.80
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("20.0000@5.80"));
    // (116 - 50) / 10 = 6.6 would lie above the average and the 5 the
    // goods were worth: the rest keeps 5.80.
    remove();
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("10.0000@5.80"));
}

QTEST_GUILESS_MAIN(TestOpeningStock)
#include "tst_openingstock.moc"
