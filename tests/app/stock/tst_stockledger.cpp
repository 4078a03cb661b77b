/*
 * Checks how stock rows change when moves are booked, on a database of each engine the test
 * support offers. A typical test seeds rows through StockFixture, books moves through StockLedger
 * inside a Transaction, commits, and only then reads quantity and average cost back. The last test
 * goes one layer up: StockJournal replaces and removes a bill's journal rows through the same
 * ledger, so its effect shows in the same stock rows. Every test builds its own fixture and relies
 * on no rows left by another.
 */
#include "app/stock/StockJournal.h"
#include "app/stock/StockLedger.h"
#include "tests/app/stock/StockTestSupport.h"
#include "tests/app/stock/WorkedNumbers.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test pairs a slot with the one of the same name ending in _data, runs that one first and then
// calls the test once for each row it added. A test here without its _data slot would find no
// engine column and fail at QFETCH.
class TestStockLedger : public QObject {
    Q_OBJECT
private slots:
    void workedNumbersOnRows_data();
    void workedNumbersOnRows();
    void rulesOnRows();
    void rulesOnRows_data() { addEngineRows(); }
    void createdRowTakesLineValues();
    void createdRowTakesLineValues_data() { addEngineRows(); }
    void movesOfOneRowInOrder();
    void movesOfOneRowInOrder_data() { addEngineRows(); }
    void quantitiesAddUpExactly();
    void quantitiesAddUpExactly_data() { addEngineRows(); }
    void needsTransaction();
    void needsTransaction_data() { addEngineRows(); }
    void settlementJournal();
    void settlementJournal_data() { addEngineRows(); }
};

void TestStockLedger::workedNumbersOnRows_data()
{
    // Both columns have to exist before the first row is added, and a row's values follow their
    // order: engineRow supplies the engine, the streamed i the index. The row carries an index and
    // not the case itself, so WorkedCase needs no registration as a Qt metatype.
    addEngineColumn();
    QTest::addColumn<int>("index");
    for (const QString &e : engines())
        for (int i = 0; i < workedCases().size(); ++i)
            engineRow(e, QLatin1String(workedCases().at(i).name)) << i;
}

// The worked numbers booked on a stored row and read back, then taken
// back with what the booking did to the average: what the columns keep is
// what the arithmetic gave.
void TestStockLedger::workedNumbersOnRows()
{
    QFETCH(QString, engine);
    QFETCH(int, index);
    const WorkedCase &w = workedCases().at(index);
    StockFixture f(engine);
    // An empty startQty means that the case begins without a stock row, so the booking itself has
    // to create one.
    if (*w.startQty)
        f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m(w.startQty), m(w.startCost));
    const QString rule = QString::fromLatin1(w.rule);
    StockMove move;
    // The words "in" and "out" select the two rules that work with the cost; whatever else a case
    // holds is booked as AddQty, which changes the quantity and leaves the cost alone.
    move.rule = rule == QLatin1String("in") ? StockRule::In : rule == QLatin1String("out") ? StockRule::Out : StockRule::AddQty;
    move.itemCode = QStringLiteral("M1");
    move.storageNo = QStringLiteral("W1");
    move.storageName = QStringLiteral("仓库W1");
    move.shopNo = QStringLiteral("S1");
    move.qty = m(w.q);
    move.cost = m(w.c);
    move.line = DocumentRecord{{QStringLiteral("ItemCode"), QStringLiteral("M1")}};
    QList<std::optional<CostTrail>> trails;
    {
        // trails lives outside this block because the take-back below needs it after the
        // transaction has ended. Book answers with one entry per move, so a single move must give
        // exactly one.
        Transaction t(f.db);
        trails = StockLedger(f.db, QStringLiteral("S1")).Book(t, {move});
        t.commit();
    }
    const auto text = [&] {
        const auto row = f.stock(QStringLiteral("M1"), QStringLiteral("W1"));
        return row ? row->qty.toFixed(4) + QLatin1Char('@') + row->costPrice.toFixed(4) : QStringLiteral("-");
    };
    QCOMPARE(text(), QString::fromLatin1(w.expected));
    QCOMPARE(trails.size(), 1);
    QVERIFY(trails.first());

    // The copy keeps item, warehouse and cost and changes only what makes it the reverse. In
    // becomes Out and Out becomes In with the same quantity; AddQty has no opposite rule, so its
    // quantity is negated. The trail hands back what the first booking did to the average, and
    // createMissing is off because a take-back must not bring a row into being.
    StockMove back = move;
    back.takingBack = true;
    back.trail = trails.first();
    back.createMissing = false;
    if (move.rule == StockRule::AddQty)
        back.qty = -move.qty;
    else
        back.rule = move.rule == StockRule::In ? StockRule::Out : StockRule::In;
    {
        Transaction t(f.db);
        StockLedger(f.db, QStringLiteral("S1")).Book(t, {back});
        t.commit();
    }
    QCOMPARE(text(), QString::fromLatin1(w.back));
}

// The three rules on stored rows: the row is found without regard to the
// case of its codes, and a missing one is created.
void TestStockLedger::rulesOnRows()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    // Stored in lower case while the moves below say M1 and W1. If the lookup minded case, StockIn
    // would add a fourth row and the count of 3 would fail.
    f.setStock(QStringLiteral("m1"), QStringLiteral("w1"), m("10"), m("10"));
    f.setStock(QStringLiteral("M2"), QStringLiteral("W1"), m("8"), m("40"));
    StockLedger ledger(f.db, QStringLiteral("S1"));
    const DocumentRecord m1{{QStringLiteral("ItemCode"), QStringLiteral("M1")}};
    const DocumentRecord m2{{QStringLiteral("ItemCode"), QStringLiteral("M2")}};
    {
        Transaction t(f.db);
        // M1: (10 x 10 + 5 x 12) / 15 = 160 / 15, rounded to 10.67. M2 in W1: 8 - 2 = 6 with the
        // cost left at 40, so the zero cost passed is not used. M2 in W2 has no row, so StockOut
        // creates one at -4 with the cost passed, 30.
        ledger.StockIn(t, m1, QStringLiteral("W1"), QStringLiteral("仓库W1"), m("5"), m("12"));
        ledger.StockAddQty(t, m2, QStringLiteral("W1"), QStringLiteral("仓库W1"), m("-2"), Money());
        ledger.StockOut(t, m2, QStringLiteral("W2"), QStringLiteral("仓库W2"), m("4"), m("30"));
        t.commit();
    }
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("15.0000@10.67"));
    QCOMPARE(f.count(QStringLiteral("t_Stock")), 3);
    QCOMPARE(f.stockText(QStringLiteral("M2"), QStringLiteral("W1")), QStringLiteral("6.0000@40.00"));
    QCOMPARE(f.stockText(QStringLiteral("M2"), QStringLiteral("W2")), QStringLiteral("-4.0000@30.00"));
    // Another shop's row is another row.
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1"), QStringLiteral("S2")), QStringLiteral("-"));
}

void TestStockLedger::createdRowTakesLineValues()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    // The entries cover the ways a line value can meet the new row. ItemName and Price are copied,
    // and unitcode reaches UnitCode in spite of its case. Qty 1000 and CostPrice 99 must give way
    // to the arguments 3 and 12.3456, and NotAStockColumn must be left out instead of breaking the
    // insert.
    DocumentRecord line{{QStringLiteral("ItemCode"), QStringLiteral("M1")},
                     {QStringLiteral("ItemName"), QStringLiteral("机油")},
                     {QStringLiteral("unitcode"), QStringLiteral("瓶")},
                     {QStringLiteral("Location"), QString()},
                     {QStringLiteral("Price"), m("55").toVariant()},
                     {QStringLiteral("CostPrice"), m("99").toVariant()},
                     {QStringLiteral("Qty"), m("1000").toVariant()},
                     {QStringLiteral("NotAStockColumn"), QStringLiteral("x")}};
    {
        Transaction t(f.db);
        StockLedger(f.db, QStringLiteral("S1")).StockIn(t, line, QStringLiteral("W2"), QStringLiteral("仓库W2"), m("3"),
                                                        m("12.3456"));
        t.commit();
    }
    SqlQuery q(f.db, QStringLiteral("SELECT ItemName, UnitCode, Location, Price, Qty, CostPrice, StorageName, ShopNo "
                                    "FROM t_Stock"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("机油"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("瓶"));
    QVERIFY(q.value(2).toString().isEmpty());
    QCOMPARE(Money::fromVariant(q.value(3)), m("55"));
    QCOMPARE(Money::fromVariant(q.value(4)), m("3"));
    QCOMPARE(Money::fromVariant(q.value(5)), m("12.3456")); // a new row starts at the line's cost
    QCOMPARE(q.value(6).toString(), QStringLiteral("仓库W2"));
    QCOMPARE(q.value(7).toString(), QStringLiteral("S1"));
}

// A document may move one row several times; each rule sees the row as the
// previous one left it, and the row is written once.
void TestStockLedger::movesOfOneRowInOrder()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    auto move = [](StockRule rule, const char *item, const char *wh, const char *shop, Money q, Money c) {
        StockMove mv;
        mv.rule = rule;
        mv.itemCode = QString::fromLatin1(item);
        mv.storageNo = QString::fromLatin1(wh);
        mv.shopNo = QString::fromLatin1(shop);
        mv.qty = q;
        mv.cost = c;
        return mv;
    };
    const StockMove in = move(StockRule::In, "M1", "W1", "S1", m("5"), m("12"));
    // All three codes are in lower case, the shop too, yet this move has to meet the row that "in"
    // has just changed. Taken for another row, it would leave M1 in W1 at 20 instead of 15.
    const StockMove out = move(StockRule::Out, "m1", "w1", "s1", m("5"), m("12"));
    const StockMove fresh = move(StockRule::AddQty, "M2", "W1", "S1", m("-1"), Money());
    // Aims at M2 in W2, which has no row. With createMissing off it must leave no trace, whereas
    // fresh keeps the default and creates its row at -1 with cost 0.
    StockMove skipped = move(StockRule::AddQty, "M2", "W2", "S1", m("1"), Money());
    skipped.createMissing = false;
    {
        Transaction t(f.db);
        StockLedger(f.db, QStringLiteral("S1")).Book(t, {in, fresh, out, in, skipped});
        t.commit();
    }
    // 10@10 +5@12 -> 15@10.67; -5@12 -> 10@10.00 (10.005 to even); +5@12 -> 15@10.67
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("15.0000@10.67"));
    QCOMPARE(f.stockText(QStringLiteral("M2"), QStringLiteral("W1")), QStringLiteral("-1.0000@0.00"));
    QCOMPARE(f.stockText(QStringLiteral("M2"), QStringLiteral("W2")), QStringLiteral("-"));
}

// The relative update adds in SQL: on SQLite 0.10 + 0.20 as doubles is not
// the stored 0.30, so a list comparing quantities in SQL missed the row.
void TestStockLedger::quantitiesAddUpExactly()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("0.10"), m("9"));
    StockMove add;
    add.rule = StockRule::AddQty;
    add.itemCode = QStringLiteral("M1");
    add.storageNo = QStringLiteral("W1");
    add.shopNo = QStringLiteral("S1");
    add.qty = m("0.20");
    {
        Transaction t(f.db);
        StockLedger(f.db, QStringLiteral("S1")).Book(t, {add});
        t.commit();
    }
    // The comparison is left to the database, as in a list filter. Reading the quantity back and
    // comparing it here could round away a difference such as 0.30000000000000004 against 0.30.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Stock WHERE Qty = CAST(? AS NUMERIC(19,4))"),
                         {m("0.30").toVariant()})
                 .toInt(),
             1);
}

// The ledger writes only in an open unit of work of its own connection.
void TestStockLedger::needsTransaction()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    StockLedger ledger(f.db, QStringLiteral("S1"));
    const DocumentRecord line{{QStringLiteral("ItemCode"), QStringLiteral("M1")}};
    {
        // A committed Transaction object still exists but is no longer open, so the ledger has to
        // look at its state and not just at being handed one.
        Transaction done(f.db);
        done.commit();
        QVERIFY_THROWS_EXCEPTION(DbError, ledger.StockIn(done, line, QStringLiteral("W1"), QString(), m("1"), m("1")));
    }
    // This transaction is open, but on another database: its commit or rollback would not govern a
    // row written through f.db. It is declared after other, so it ends before its database goes.
    ScratchDatabase other(engine, true);
    Transaction elsewhere(other.db());
    QVERIFY_THROWS_EXCEPTION(DbError, ledger.StockIn(elsewhere, line, QStringLiteral("W1"), QString(), m("1"), m("1")));
    QCOMPARE(f.count(QStringLiteral("t_Stock")), 0);
}

// The settlement bills keep their journal rows whatever the stock setting
// says; a re-save or a delete takes back only the rows that moved stock.
void TestStockLedger::settlementJournal()
{
    QFETCH(QString, engine);
    StockFixture f(engine);
    f.setStock(QStringLiteral("M1"), QStringLiteral("W1"), m("10"), m("10"));
    const QString bill = QStringLiteral("WX240105001");
    // The entry's price equals the row's average cost of 10, so moves out and back leave the
    // average at 10.00 and the checks follow the quantity alone: (10 x 10 - 3 x 10) / 7 = 10.
    auto row = [](Money qty) {
        JournalEntry e;
        e.itemCode = QStringLiteral("M1");
        e.dates = QDateTime(QDate(2024, 1, 5), QTime(0, 0));
        e.opType = optype::repairOut();
        e.qty = qty;
        e.price = m("10");
        e.costSum = qty.mul(e.price);
        e.sum = qty.mul(m("30"));
        e.brief = QStringLiteral("维修用料【机油】给【客户乙】车号:A12345:李四");
        e.shopNo = QStringLiteral("S1");
        e.storageNo = QStringLiteral("W1");
        e.storageName = QStringLiteral("仓库W1");
        return e;
    };
    // Each save makes its own transaction, ledger and journal, so what has to be taken back can
    // come only from the stored rows. old is empty for the first save and the bill's own number
    // for a re-save.
    auto save = [&](const QString &old, Money qty, bool stockOn) {
        Transaction t(f.db);
        StockLedger ledger(f.db, QStringLiteral("S1"));
        StockJournal(f.db, ledger).replace(t, old, bill, {optype::repairOut()}, {row(qty)}, stockOn);
        t.commit();
    };
    save(QString(), m("2"), false);
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("10.0000@10.00"));
    // The row is kept but marked as not having moved stock. Without that mark the next save would
    // first give back 2 and end at 10 + 2 - 3 = 9 instead of 7.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT StockMoved FROM tGsInOutDlt")).toInt(), 0);
    save(bill, m("3"), true); // nothing to take back, 3 out
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("7.0000@10.00"));
    save(bill, m("3"), true); // unchanged
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("7.0000@10.00"));
    save(bill, m("3"), false); // the 3 come back, nothing goes out
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("10.0000@10.00"));
    // Leaves 10 - 4 = 6 in stock, so the remove below has 4 to give back.
    save(bill, m("4"), true);
    {
        Transaction t(f.db);
        StockLedger ledger(f.db, QStringLiteral("S1"));
        StockJournal journal(f.db, ledger);
        // Rows of the number with another word are not this document's.
        QCOMPARE(journal.read(bill, {optype::salesOut()}).size(), 0);
        QCOMPARE(journal.read(bill, {optype::repairOut()}).size(), 1);
        journal.remove(t, bill, {optype::repairOut()});
        t.commit();
    }
    QCOMPARE(f.stockText(QStringLiteral("M1"), QStringLiteral("W1")), QStringLiteral("10.0000@10.00"));
    QCOMPARE(f.count(QStringLiteral("tGsInOutDlt")), 0);
}

// A guiless main creates a QCoreApplication, so these tests need no display. The moc include below
// it is required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStockLedger)
#include "tst_stockledger.moc"
