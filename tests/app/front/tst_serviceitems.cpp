/*
 * Checks the service item rules against real databases: the search statements for items and
 * packages, the check of a new code, the batch price change and the rename of a code in the tables
 * that hold it. Each test row names an engine and gets a scratch database filled for that test
 * alone. Refusals arrive as MasterError and are compared by their exact text, while a database
 * failure arrives as DbError. After a refused or failed change the tests read the data back to see
 * that nothing moved.
 */
#include "app/front/ServiceItemSearch.h"
#include "app/front/ServiceItems.h"
#include "app/stock/MasterError.h"
#include "tests/app/front/FrontTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// The _data slots that only call addEngineRows feed tests whose data is the same on each engine;
// the others cross every engine with their own cases.
class TestServiceItems : public QObject {
    Q_OBJECT
private slots:
    void search_data();
    void search();
    void packageSearch_data() { addEngineRows(); }
    void packageSearch();
    void newCodeCheck_data();
    void newCodeCheck();
    void batchPriceChange_data();
    void batchPriceChange();
    void renameCarriesEveryTable_data() { addEngineRows(); }
    void renameCarriesEveryTable();
    void renameRefused_data();
    void renameRefused();
    void renameFailureLeavesEverything_data() { addEngineRows(); }
    void renameFailureLeavesEverything();
};

namespace {

// Runs the statement with its bound values, the way it was built for this database's dialect. The
// result is compared as a list, so the order of the codes counts too, and the expected lists are
// in ascending code order.
QStringList found(Database &db, const QString &text, const QString &key)
{
    const BoundStatement s = ServiceItemSearch::statement(db.dialect(), text, key);
    return columnOf(db, s.sql, s.values);
}

} // namespace

// The items these rows refer to are added in search(). A category of 00 means no restriction, so
// items without a category are found as well.
void TestServiceItems::search_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("expected");
    for (const QString &e : engines()) {
        // AXC1 matches by code, B1 by name and C1 by its PY value XCDL, all regardless of case. N1
        // stays out because its PY value DXC only contains the text.
        engineRow(e, QStringLiteral("xc contains or begins")) << QStringLiteral("xc") << QStringLiteral("00")
                                                             << QStringList{QStringLiteral("AXC1"), QStringLiteral("B1"),
                                                                            QStringLiteral("C1")};
        // D1 is filed under 0102 itself and D2 under 010201. E1 under 0103 shares only the first
        // digits and must not appear.
        engineRow(e, QStringLiteral("category 0102 and below")) << QString() << QStringLiteral("0102")
                                                               << QStringList{QStringLiteral("D1"), QStringLiteral("D2")};
        // B1 has the character in its name too, but no category, so both conditions have to hold
        // together.
        engineRow(e, QStringLiteral("text within a category")) << QStringLiteral("洗") << QStringLiteral("0102")
                                                              << QStringList{QStringLiteral("D1")};
        // If % were left as a wildcard, E1, renamed to 优惠50, would be found as well.
        engineRow(e, QStringLiteral("percent is a character")) << QStringLiteral("5%") << QStringLiteral("00")
                                                              << QStringList{QStringLiteral("P1")};
        // If _ were left as a wildcard, N1, renamed to a1b, would be found as well.
        engineRow(e, QStringLiteral("underscore is a character")) << QStringLiteral("a_b") << QStringLiteral("00")
                                                                 << QStringList{QStringLiteral("U1")};
        engineRow(e, QStringLiteral("quote is a character")) << QStringLiteral("o'k") << QStringLiteral("00")
                                                            << QStringList{QStringLiteral("Q1")};
        // Blanks alone count as no text, so all ten items come back.
        engineRow(e, QStringLiteral("nothing typed")) << QStringLiteral("  ") << QStringLiteral("00")
                                                     << QStringList{QStringLiteral("AXC1"), QStringLiteral("B1"),
                                                                    QStringLiteral("C1"), QStringLiteral("D1"),
                                                                    QStringLiteral("D2"), QStringLiteral("E1"),
                                                                    QStringLiteral("N1"), QStringLiteral("P1"),
                                                                    QStringLiteral("Q1"), QStringLiteral("U1")};
    }
}

// Code and name contain the text, PY/WB/WBH begin with it; a category takes
// its own key and the keys below it; typed %, _ and ' match themselves.
void TestServiceItems::search()
{
    QFETCH(QString, engine);
    QFETCH(QString, text);
    QFETCH(QString, category);
    QFETCH(QStringList, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addItem(db, QStringLiteral("AXC1"), QStringLiteral("甲"));                                  // code contains
    addItem(db, QStringLiteral("B1"), QStringLiteral("小xc洗"));                                // name contains
    addItem(db, QStringLiteral("C1"), QStringLiteral("丙"), QString(), QStringLiteral("XCDL")); // PY begins
    addItem(db, QStringLiteral("N1"), QStringLiteral("丁"), QString(), QStringLiteral("DXC"));  // PY only contains
    addItem(db, QStringLiteral("D1"), QStringLiteral("洗车"), QStringLiteral("0102"));
    addItem(db, QStringLiteral("D2"), QStringLiteral("打蜡"), QStringLiteral("010201"));
    addItem(db, QStringLiteral("E1"), QStringLiteral("保养"), QStringLiteral("0103"));
    addItem(db, QStringLiteral("P1"), QStringLiteral("优惠5%"));
    addItem(db, QStringLiteral("U1"), QStringLiteral("a_b"));
    addItem(db, QStringLiteral("Q1"), QStringLiteral("o'k"));
    // This update and the next plant near misses for the wildcard rows. They change only the
    // names, so N1 keeps its PY value and E1 its category for the other rows.
    db.exec(QStringLiteral("UPDATE tServiceItem SET SItemName = 'a1b' WHERE SItemCode = 'N1'")); // "a_b" must not match
    db.exec(QStringLiteral("UPDATE tServiceItem SET SItemName = '优惠50' WHERE SItemCode = 'E1'")); // "5%" must not match
    QCOMPARE(found(db, text, category), expected);
}

void TestServiceItems::packageSearch()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // The three packages share one name, so only the code can tell them apart in the searches
    // below.
    for (const char *c : {"TC01", "TC02", "X_1"})
        db.exec(QStringLiteral("INSERT INTO t_MultiItem (MultiCode, MultiName) VALUES (?, ?)"),
                {QString::fromLatin1(c), QStringLiteral("套餐")});
    auto run = [&](const QString &t) {
        const BoundStatement s = PackageSearch::statement(db.dialect(), t);
        // The package statement selects whole rows; swapping in the code column gives a single
        // column to compare. This relies on the statement containing exactly the text SELECT *.
        return columnOf(db, QString(s.sql).replace(QStringLiteral("SELECT *"), QStringLiteral("SELECT MultiCode")), s.values);
    };
    QCOMPARE(run(QStringLiteral("tc0")), (QStringList{QStringLiteral("TC01"), QStringLiteral("TC02")}));
    // As a wildcard the underscore would match all three codes; as a plain character it is only in
    // X_1.
    QCOMPARE(run(QStringLiteral("_")), QStringList{QStringLiteral("X_1")});
    QCOMPARE(run(QString()).size(), 3);
}

// An empty expected text means the code is accepted.
void TestServiceItems::newCodeCheck_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("free")) << QStringLiteral("A02") << QString();
        engineRow(e, QStringLiteral("empty")) << QStringLiteral("  ") << QStringLiteral("项目编号不能为空！");
        engineRow(e, QStringLiteral("stored")) << QStringLiteral("A01") << QStringLiteral("此项目编号已经存在,请重新更改!");
        // The typed code is in lower case with a blank behind it, yet counts as the stored A01:
        // blanks are trimmed and case is ignored.
        engineRow(e, QStringLiteral("stored in other case")) << QStringLiteral("a01 ")
                                                            << QStringLiteral("此项目编号已经存在,请重新更改!");
    }
}

void TestServiceItems::newCodeCheck()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addItem(db, QStringLiteral("A01"), QStringLiteral("洗车"));
    QString got;
    try {
        // The check returns nothing and speaks only through the exception, so got stays empty when
        // the code is free.
        ServiceItems(db).checkNewCode(code);
    } catch (const MasterError &e) {
        got = e.message();
    }
    QCOMPARE(got, expected);
}

// A row with an empty lowest price is a refusal, and its standard column then holds the message
// instead of a price.
void TestServiceItems::batchPriceChange_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("standardFactor"); // 标准价 = 标准价 x
    QTest::addColumn<QString>("lowestFactor");   // 最低价 = 标准价 x
    QTest::addColumn<QString>("standard");       // new 标准价, or the refusal
    QTest::addColumn<QString>("lowest");
    for (const QString &e : engines()) {
        // 10.30 x 1.1 = 11.33; 10.30 x 0.8 = 8.24 from the old price.
        engineRow(e, QStringLiteral("both from the old price"))
            << QStringLiteral("1.1") << QStringLiteral("0.8") << QStringLiteral("11.33") << QStringLiteral("8.24");
        // The second factor is valid, but it must not be applied on its own when the first is
        // refused.
        engineRow(e, QStringLiteral("factor not a number"))
            << QStringLiteral("1.1x") << QStringLiteral("0.8") << QStringLiteral("调价系数必须是数字!") << QString();
        // A tie: 10.30 x 0.0015 = 0.01545 goes to the even 0.0154 (half up
        // would give 0.0155); 10.30 x 1.05 = 10.815.
        engineRow(e, QStringLiteral("rounding tie to even"))
            << QStringLiteral("1.05") << QStringLiteral("0.0015") << QStringLiteral("10.815") << QStringLiteral("0.0154");
    }
}

// All assignments come from the old values, exactly, and one bad factor
// changes nothing.
void TestServiceItems::batchPriceChange()
{
    QFETCH(QString, engine);
    QFETCH(QString, standardFactor);
    QFETCH(QString, lowestFactor);
    QFETCH(QString, standard);
    QFETCH(QString, lowest);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addItem(db, QStringLiteral("A01"), QStringLiteral("洗车"), QString(), QString(), "10.30");
    // The old lowest price differs from the standard one, so a wrong source shows up: 5.10 x 0.8
    // would give 4.08 instead of 8.24.
    db.exec(QStringLiteral("UPDATE tServiceItem SET MinTimeAmount = ?"), {m("5.10").toVariant()});

    QString got;
    try {
        Transaction tx(db);
        // Each entry names the price to set, the price to start from and the factor. The first
        // entry changes the price the second one reads; if they ran one after the other, the
        // lowest price would be 11.33 x 0.8 = 9.064 instead of 8.24.
        BatchPriceChange::apply(tx, db,
                                {{BatchPriceChange::StandardPrice, BatchPriceChange::StandardPrice, standardFactor},
                                 {BatchPriceChange::LowestPrice, BatchPriceChange::StandardPrice, lowestFactor}});
        tx.commit();
    } catch (const MasterError &e) {
        got = e.message();
    }
    SqlQuery q(db, QStringLiteral("SELECT TimeAmount, MinTimeAmount FROM tServiceItem"));
    q.exec();
    QVERIFY(q.next());
    const Money newStandard = Money::fromVariant(q.value(0));
    const Money newLowest = Money::fromVariant(q.value(1));
    // In the refusal case both prices must still be the ones stored at the start.
    if (lowest.isEmpty()) {
        QCOMPARE(got, standard);
        QCOMPARE(newStandard, m("10.30"));
        QCOMPARE(newLowest, m("5.10"));
    } else {
        QCOMPARE(got, QString());
        // The parse result is dereferenced directly, so a new data row for this branch must hold
        // prices that Money::parse accepts.
        QCOMPARE(newStandard, *Money::parse(standard));
        QCOMPARE(newLowest, *Money::parse(lowest));
    }
}

namespace {

// The tables beside tServiceItem that hold item codes; those later modules
// own are made here as they would be.
void makeCodeTables(Database &db)
{
    // Leaves one row with the code A01 in each table of the list, whether the schema already had
    // the table or it is created here. The exact comparisons after a rename count on that single
    // row.
    for (const QString &t : ServiceItems::codeTables()) {
        if (!db.tableExists(t))
            db.exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER, MultiCode VARCHAR(30), SItemqsCode VARCHAR(60), "
                                   "SItemCode VARCHAR(30))")
                        .arg(t));
        // Tables known by name get the further columns their rows are given here. The rest are
        // sorted by whether they have a BillNo column, so a table added to codeTables() may need a
        // branch of its own.
        if (t == QStringLiteral("t_MultiItemdlt"))
            db.exec(QStringLiteral("INSERT INTO t_MultiItemdlt (MultiCode, SItemCode, ItemIndex) VALUES ('P', 'A01', 1)"));
        else if (t == QStringLiteral("t_SItemqsDlt"))
            db.exec(QStringLiteral("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, ItemIndex) VALUES ('S', 'A01', 1)"));
        else if (t == QStringLiteral("t_CardTime"))
            db.exec(QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, ItemIndex) VALUES ('K1', 'A01', 1)"));
        else if (t == QStringLiteral("t_cardtypedlt"))
            db.exec(QStringLiteral("INSERT INTO t_cardtypedlt (CardType, SItemCode, ItemIndex) VALUES ('金卡', 'A01', 1)"));
        else if (db.columnNames(t).contains(QStringLiteral("BillNo"), Qt::CaseInsensitive))
            // A bill's line table (t_ReceptionDlt ...) needs its bill's number.
            db.exec(QStringLiteral("INSERT INTO %1 (BillNo, SItemCode) VALUES ('WX261212001', 'A01')").arg(t));
        else
            db.exec(QStringLiteral("INSERT INTO %1 (SItemCode) VALUES ('A01')").arg(t));
    }
}

// Takes a snapshot that can be compared as a whole: first the item codes in order, then one entry
// per table made of its name, a colon and its codes. With items A01 and B01 it starts A01, B01 and
// goes on with entries like t_CardTime:A01.
QStringList codesEverywhere(Database &db)
{
    QStringList out = columnOf(db, QStringLiteral("SELECT SItemCode FROM tServiceItem ORDER BY SItemCode"));
    for (const QString &t : ServiceItems::codeTables())
        out << t + QLatin1Char(':') + columnOf(db, QStringLiteral("SELECT SItemCode FROM %1").arg(t)).join(QLatin1Char(','));
    return out;
}

} // namespace

void TestServiceItems::renameCarriesEveryTable()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addItem(db, QStringLiteral("A01"), QStringLiteral("洗车"));
    addItem(db, QStringLiteral("B01"), QStringLiteral("打蜡"));
    makeCodeTables(db);
    // The rows from makeCodeTables count as bill lines of A01. The rename below is still expected
    // to go through, so having bill lines does not block it.
    QVERIFY(ServiceItems(db).hasBillLines(QStringLiteral("A01")));

    Transaction tx(db);
    // The blanks around the new code must be trimmed before it is written, since the checks below
    // look for A02 exactly.
    ServiceItems(db).rename(tx, QStringLiteral("A01"), QStringLiteral(" A02 "));
    tx.commit();
    const QStringList codes = codesEverywhere(db);
    // The item codes come first and sorted, so A02 followed by B01 shows that A01 is gone and that
    // the other item kept its code.
    QCOMPARE(codes.first(), QStringLiteral("A02"));
    QCOMPARE(codes.at(1), QStringLiteral("B01"));
    // Checks table by table and prints the table's name on failure, so a table left out of the
    // rename is easy to find.
    for (const QString &t : ServiceItems::codeTables())
        QVERIFY2(codes.contains(t + QStringLiteral(":A02")), qPrintable(t));
}

// The wording for a stored code differs from the one checkNewCode gives, in the comma and in the
// last verb, so the two texts cannot be shared without changing one of these tests.
void TestServiceItems::renameRefused_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("newCode");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("empty")) << QStringLiteral(" ") << QStringLiteral("项目编号不能为空！");
        // The code b01 collides with the stored B01, so the rename ignores case as the check of a
        // new code does.
        engineRow(e, QStringLiteral("stored")) << QStringLiteral("b01") << QStringLiteral("此项目编号已经存在，请重新修改！");
    }
}

void TestServiceItems::renameRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, newCode);
    QFETCH(QString, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addItem(db, QStringLiteral("A01"), QStringLiteral("洗车"));
    addItem(db, QStringLiteral("B01"), QStringLiteral("打蜡"));
    makeCodeTables(db);
    // Taken before the attempt, so the comparison at the end covers the items and all code tables,
    // not only the row being renamed.
    const QStringList before = codesEverywhere(db);
    QString got;
    try {
        Transaction tx(db);
        ServiceItems(db).rename(tx, QStringLiteral("A01"), newCode);
        tx.commit();
    } catch (const MasterError &e) {
        got = e.message();
    }
    QCOMPARE(got, expected);
    QCOMPARE(codesEverywhere(db), before);
}

// A failure at the last table of the list undoes the earlier ones.
void TestServiceItems::renameFailureLeavesEverything()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addItem(db, QStringLiteral("A01"), QStringLiteral("洗车"));
    makeCodeTables(db);
    // Has to come after makeCodeTables, which itself writes to this table. Blocking the last table
    // lets the rename get through the earlier ones first, so there is something to undo.
    failWritesTo(db, ServiceItems::codeTables().last());
    const QStringList before = codesEverywhere(db);
    bool failed = false;
    try {
        // The transaction lives inside the try block, so it is gone, uncommitted, before the
        // handler runs and before the tables are read again.
        Transaction tx(db);
        ServiceItems(db).rename(tx, QStringLiteral("A01"), QStringLiteral("A02"));
        tx.commit();
    } catch (const DbError &) {
        failed = true;
    }
    // The error must also reach the caller: a rename that undid its work but kept quiet about it
    // would pass the comparison below and fail here.
    QVERIFY(failed);
    QCOMPARE(codesEverywhere(db), before);
}

QTEST_GUILESS_MAIN(TestServiceItems)
#include "tst_serviceitems.moc"
