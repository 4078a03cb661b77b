/*
 * Tests the builder that turns the entries of a find page into a Where text with question marks
 * and a list of values to bind. The helpers value, range and dates make the entries. conditionsRun
 * executes each condition on tables made by createFixture and compares the keys that come back,
 * once per engine. The other tests look at the text, values, warnings and errors without a
 * database.
 */
#include "app/shell/FindCondition.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

// With no operator given the entry means equality, as the first row of operators_data shows.
FindEntry value(const QString &v, const QString &op = {})
{
    FindEntry e;
    e.value = v;
    e.op = op;
    return e;
}

// Both bounds are texts as typed, so a test can also pass an empty or malformed one. The unit
// matters only to the mileage.
FindEntry range(const QString &a, const QString &b, const QString &unit = {})
{
    FindEntry e;
    e.value = a;
    e.value2 = b;
    e.unit = unit;
    return e;
}

FindEntry dates(const QDate &from, const QDate &to)
{
    FindEntry e;
    // Date entries carry a separate checked flag besides the two days; it is set here together
    // with them.
    e.checked = true;
    e.from = from;
    e.to = to;
    return e;
}

QVariant money(const char *text)
{
    // The amount is parsed from text, so 10.30 is never written as a double in the test. The
    // result is used directly, so text must be a valid amount.
    return Money::parse(QString::fromLatin1(text))->toVariant();
}

// Bills and stock rows the conditions are run against.
void createFixture(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE t_ReceptionMst (BillNo VARCHAR(20), ReBillNo VARCHAR(20), VIN VARCHAR(20), "
                           "CCode VARCHAR(20), CName VARCHAR(60), InTime TIMESTAMP, IsSettle SMALLINT, "
                           "TotalAmount NUMERIC(19,4), Received NUMERIC(19,4), DecAmount NUMERIC(19,4), "
                           "Mileage NUMERIC(19,4), MileageUnit VARCHAR(10))"));
    db.exec(QStringLiteral("CREATE TABLE t_ReceptionDlt3 (BillNo VARCHAR(20), BNo VARCHAR(20), ReceivTime TIMESTAMP)"));
    // Whole kilometres: the range's bounds may still be typed with decimals.
    db.exec(QStringLiteral("CREATE TABLE tVehicle (VIN VARCHAR(20), Mileage INTEGER, MileageUnit VARCHAR(10))"));
    // P2 is to be found through WB and not through its name, so the code columns are part of the
    // table.
    db.exec(QStringLiteral("CREATE TABLE t_Stock (ItemCode VARCHAR(20), ItemName VARCHAR(60), PY VARCHAR(20), "
                           "WB VARCHAR(20), WBH VARCHAR(20), ShopNo VARCHAR(10))"));
    // Stock documents with their payments (the IN and Out pages).
    db.exec(QStringLiteral("CREATE TABLE tPaidBills (BillNo VARCHAR(20), TotalAmount NUMERIC(19,4), "
                           "Payed NUMERIC(19,4))"));
    // No column list is given, so the twelve values must follow the order of CREATE TABLE, and a
    // new column there needs a value in each row below.
    const QString bill = QStringLiteral("INSERT INTO t_ReceptionMst VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    // WX1 arrives in the afternoon, is marked 0 for not settled, and has nothing received on its
    // 100. WX2 leaves that mark null, which must count as not settled too.
    db.exec(bill, {"WX1", "", "粤A1", "C1", "O'Brien", QDateTime(QDate(2011, 5, 3), QTime(15, 30)), 0, 100, 0, 0,
                   1000, "公里"});
    // Settled to the cent: 10.30 = 5.10 received + 5.20 taken off (a float
    // sum on SQLite leaves 8.9e-16 outstanding).
    db.exec(bill, {"WX2", "", "粤B2", "C2", "50%折扣_客户", QDateTime(QDate(2011, 5, 4), QTime(9, 0)), QVariant(),
                   money("10.30"), money("5.10"), money("5.20"), 5000, "英里"});
    // WX3 arrives at the very first moment of 5 May, so a range ending on 4 May must just miss it.
    // It is marked settled but still owes 50 - 20 = 30.
    db.exec(bill, {"WX3", "", "粤A3", "C3", "李四", QDateTime(QDate(2011, 5, 5), QTime(0, 0)), 1, 50, 20, 0, 300,
                   "公里"});
    // The only receipt belongs to WX2 and is dated 18:00, so a search for that single day finds it
    // only if the end date covers the whole day.
    db.exec(QStringLiteral("INSERT INTO t_ReceptionDlt3 VALUES (?,?,?)"),
            {"WX2", "PZ9", QDateTime(QDate(2011, 5, 4), QTime(18, 0))});
    // Paid in parts, each payment added in SQL: 5.10 + 5.20 and
    // 0.10 + 0.20 are not the stored totals as doubles.
    const QString paid = QStringLiteral("INSERT INTO tPaidBills VALUES (?,?,?)");
    // I1 and I3 are completed by the updates below. I2 gets no second payment and stays 10.30 -
    // 5.10 = 5.20 short.
    db.exec(paid, {"I1", money("10.30"), money("5.10")});
    db.exec(paid, {"I2", money("10.30"), money("5.10")});
    db.exec(paid, {"I3", money("0.30"), money("0.10")});
    // The sum is made by the database, not in C++, so that a rounding difference of its arithmetic
    // ends up in the stored column. The cast gives the bound value the column's type.
    db.exec(QStringLiteral("UPDATE tPaidBills SET Payed = Payed + CAST(? AS NUMERIC(19,4)) WHERE BillNo = ?"),
            {money("5.20"), "I1"});
    db.exec(QStringLiteral("UPDATE tPaidBills SET Payed = Payed + CAST(? AS NUMERIC(19,4)) WHERE BillNo = ?"),
            {money("0.20"), "I3"});
    // Mileages on both sides of the bounds 999.5 and 1500.25: 1000 and 1500 lie inside, 2000
    // outside.
    const QString vehicle = QStringLiteral("INSERT INTO tVehicle VALUES (?,?,?)");
    db.exec(vehicle, {"粤A1", 1000, "公里"});
    db.exec(vehicle, {"粤B2", 1500, "公里"});
    db.exec(vehicle, {"粤C3", 2000, "公里"});
    const QString stock = QStringLiteral("INSERT INTO t_Stock VALUES (?,?,?,?,?,?)");
    // A search for ABC meets P1 in its name and P2 only in the lower-case code abcx. P3 shares
    // P1's shop but matches neither way, so it shows whether both conditions are applied.
    db.exec(stock, {"P1", "ABC机油", "ABCJY", "", "", "01"});
    db.exec(stock, {"P2", "刹车片", "SCP", "abcx", "", "02"});
    db.exec(stock, {"P3", "滤清器", "LQQ", "", "", "01"});
}

QStringList bills(Database &db, const QString &table, const QueryCondition &c)
{
    // The first column read back identifies the row. A table not named here is taken to have
    // BillNo, so a new fixture table with another key needs its own case.
    const char *key = table == QLatin1String("t_Stock")    ? "ItemCode"
                      : table == QLatin1String("tVehicle") ? "VIN"
                                                           : "BillNo";
    // Table and key are names and cannot be bound, so they are joined into the text, while the
    // typed values go through exec. The fixed order lets the result be compared with a plain list.
    SqlQuery q(db, QStringLiteral("SELECT ") + QLatin1String(key) +
                       QStringLiteral(" FROM ") + table + c.whereClause() + QStringLiteral(" ORDER BY 1"));
    q.exec(c.values);
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

class TestFindCondition : public QObject {
    Q_OBJECT
private slots:
    void noCondition();
    void operators_data();
    void operators();
    void conditionsRun_data();
    void conditionsRun();
    void rangeMessages();
    void notANumber();
    void pageNames();
};

void TestFindCondition::noCondition()
{
    const Dialect d(Engine::SQLite);
    for (const QString &page : findPageNames()) {
        const QueryCondition c = buildFindCondition(page, {}, d);
        // The text 1 stands for no condition. whereClause() turns it into nothing, so a statement
        // can append the clause without asking first.
        QCOMPARE(c.text, QStringLiteral("1"));
        QVERIFY(c.isEmpty());
        QVERIFY(c.whereClause().isEmpty());
    }
    // The choice that adds nothing, chosen explicitly, is still no condition.
    QCOMPARE(buildFindCondition("Reception", {{"结算", value("全部")}}, d).text, QStringLiteral("1"));
}

void TestFindCondition::operators_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("bound");
    QTest::addColumn<bool>("like");
    QTest::newRow("empty box is equal") << "" << "WX1" << "WX1" << false;
    QTest::newRow("equal") << "等于" << "WX1" << "WX1" << false;
    // The typed WX also occurs in the alphabet literal that the condition's text may hold
    // (…VWXYZ), which is why operators() removes that literal before looking for the typed value.
    QTest::newRow("prefix") << "前字符为" << "WX" << "WX%" << true;
    QTest::newRow("suffix") << "后字符为" << "01" << "%01" << true;
    QTest::newRow("contains") << "包含于" << "X1" << "%X1%" << true;
    // The outer percent signs are the operator's wildcards. Those typed by the user are escaped
    // with a backslash, so 50%_ is searched for as exactly these characters.
    QTest::newRow("wildcards are typed text") << "包含于" << "50%_" << "%50\\%\\_%" << true;
}

void TestFindCondition::operators()
{
    QFETCH(QString, op);
    QFETCH(QString, typed);
    QFETCH(QString, bound);
    QFETCH(bool, like);
    const Dialect d(Engine::PostgreSQL);
    // The page is written in lower case on purpose; its name is found regardless of case.
    const QueryCondition c = buildFindCondition("reception", {{"单号", value(typed, op)}}, d);
    QVERIFY(c.text.startsWith(QStringLiteral(" Where ")));
    // Exactly one blank may follow Where, so a leading blank of the first condition must not be
    // doubled.
    QVERIFY(!c.text.startsWith(QStringLiteral(" Where  ")));
    QCOMPARE(c.text.contains(QStringLiteral("LIKE")), like);
    QVERIFY(c.text.contains(QStringLiteral("BillNo")));
    // The value is bound, never in the text (the code rule's alphabet aside).
    QVERIFY(!QString(c.text).remove(QStringLiteral("'ABCDEFGHIJKLMNOPQRSTUVWXYZ'")).contains(typed));
    // The wildcards are part of the one bound value and not of the text.
    QCOMPARE(c.values, QVariantList{bound});
}

void TestFindCondition::conditionsRun_data()
{
    // The engine must be the first column, because the row helper below fills it before the case
    // adds its own values.
    addEngineColumn();
    QTest::addColumn<QString>("page");
    QTest::addColumn<FindInput>("input");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("expected");
    const QString rec = QStringLiteral("Reception");
    // Mileages are compared within one unit. With none given the range means 公里, so WX2 is left
    // out although its 5000 lies between 100 and 6000; with 英里 it is the only hit.
    const QString recTable = QStringLiteral("t_ReceptionMst");
    // 挂账 goes by the money outstanding and not by the settled mark: WX1 owes 100 and WX3 owes 30,
    // though WX3 is marked settled. WX2 owes nothing, as 5.10 + 5.20 covers its 10.30, and so it
    // is the one received in full.
    for (const QString &e : engines()) {
        // Starts a row tagged with the engine and already holding it. It returns a pointer to the
        // row that QtTest keeps, hence the star at each use.
        auto row = [&](const char *name) { return &(QTest::newRow(qPrintable(e + ": " + name)) << e); };
        *row("bill number, other case") << rec << FindInput{{"单号", value("wx1")}} << recTable << QStringList{"WX1"};
        *row("quote in the value") << rec << FindInput{{"车主名称", value("O'Brien")}} << recTable
                                   << QStringList{"WX1"};
        *row("percent and underscore are literal")
            << rec << FindInput{{"车主名称", value("50%折扣_", "前字符为")}} << recTable << QStringList{"WX2"};
        *row("percent matches nothing else") << rec << FindInput{{"车主名称", value("%", "包含于")}} << recTable
                                             << QStringList{"WX2"};
        *row("plate prefix") << rec << FindInput{{"车牌前导", value("粤A", "前字符为")}} << recTable
                             << QStringList{"WX1", "WX3"};
        *row("unsettled is 0 or empty") << rec << FindInput{{"结算", value("未结算")}} << recTable
                                        << QStringList{"WX1", "WX2"};
        *row("received in full") << rec << FindInput{{"结算", value("已收款")}} << recTable << QStringList{"WX2"};
        *row("on account") << rec << FindInput{{"结算", value("挂账")}} << recTable << QStringList{"WX1", "WX3"};
        *row("arrival dates take whole days")
            << rec << FindInput{{"进厂日期", dates(QDate(2011, 5, 3), QDate(2011, 5, 4))}} << recTable
            << QStringList{"WX1", "WX2"};
        *row("receipt date only") << rec << FindInput{{"收款日期", dates(QDate(2011, 5, 4), QDate(2011, 5, 4))}}
                                  << recTable << QStringList{"WX2"};
        *row("voucher number") << rec << FindInput{{"凭证号", value("pz9")}} << recTable << QStringList{"WX2"};
        *row("total range") << rec << FindInput{{"合计", range("10.3", "60")}} << recTable
                            << QStringList{"WX2", "WX3"};
        *row("total range ends on the amount") << rec << FindInput{{"合计", range("10.30", "10.30")}} << recTable
                                               << QStringList{"WX2"};
        // 5.10 + 5.20 against 10.30 and 0.10 + 0.20 against 0.30 must count as paid despite
        // rounding. Both pages run on the same table, with the field 付款 on IN and 收款 on Out.
        const QString paidTable = QStringLiteral("tPaidBills");
        *row("paid in parts") << "IN" << FindInput{{"付款", value("已付")}} << paidTable << QStringList{"I1", "I3"};
        *row("not paid") << "IN" << FindInput{{"付款", value("未付")}} << paidTable << QStringList{"I2"};
        *row("received in parts") << "Out" << FindInput{{"收款", value("已收")}} << paidTable
                                  << QStringList{"I1", "I3"};
        *row("not received") << "Out" << FindInput{{"收款", value("未收")}} << paidTable << QStringList{"I2"};
        *row("mileage with its unit") << rec << FindInput{{"里程", range("100", "6000", "英里")}} << recTable
                                      << QStringList{"WX2"};
        *row("mileage in kilometres") << rec << FindInput{{"里程", range("100", "6000")}} << recTable
                                      << QStringList{"WX1", "WX3"};
        *row("several conditions") << rec
                                   << FindInput{{"车牌前导", value("粤", "包含于")}, {"结算", value("未结算")},
                                                {"合计", range("90", "200")}}
                                   << recTable << QStringList{"WX1"};
        *row("mileage bounds with decimals over whole kilometres")
            << "Vehicle" << FindInput{{"里程", range("999.5", "1500.25")}} << "tVehicle" << QStringList{"粤A1", "粤B2"};
        // A name condition stays one bracket so the shop condition after it
        // restricts every row.
        *row("name with input codes and shop")
            << "Stock" << FindInput{{"配件名称", value("ABC", "包含于")}, {"店号", value("01")}} << "t_Stock"
            << QStringList{"P1"};
        *row("name matches the input codes") << "Stock" << FindInput{{"配件名称", value("ABC", "包含于")}}
                                             << "t_Stock" << QStringList{"P1", "P2"};
    }
}

void TestFindCondition::conditionsRun()
{
    QFETCH(QString, engine);
    QFETCH(QString, page);
    QFETCH(FindInput, input);
    QFETCH(QString, table);
    QFETCH(QStringList, expected);
    // Each row gets a database of its own, so no case sees the tables or rows of another.
    ScratchDatabase s(engine);
    createFixture(s.db());
    // Built for the dialect of the database it is about to run on, since the engines differ in
    // their SQL.
    const QueryCondition c = buildFindCondition(page, input, s.db().dialect());
    QVERIFY(c.text.startsWith(QStringLiteral(" Where ")));
    // The parts of the condition are joined by single blanks. Blanks typed by the user cannot
    // disturb this check, because values are not in the text.
    QVERIFY2(!c.text.contains(QStringLiteral("  ")), qPrintable(c.text));
    // One value for each mark; with a different number the values would not line up with their
    // places.
    QCOMPARE(c.text.count(QLatin1Char('?')), c.values.size());
    QCOMPARE(bills(s.db(), table, c), expected);
}

void TestFindCondition::rangeMessages()
{
    QStringList warnings;
    // The first two ranges are the wrong way round and the third is in order, so two warnings are
    // expected. No unit is typed for the mileage, yet one is bound: 2 + 2 + 2 bounds and the unit
    // make 7.
    const QueryCondition c = buildFindCondition(
        "Reception", {{"工时费", range("100", "50")}, {"里程", range("10", "5")}, {"合计", range("1", "2")}},
        Dialect(Engine::SQLite), &warnings);
    // The second message calls the field 里程数, although its entry is keyed 里程.
    QCOMPARE(warnings, (QStringList{"工时费条件输入错误。左边数应小于等于右边数", "里程数条件输入错误。左边数应小于等于右边数"}));
    // The conditions still count: two bounds each, and the mileage unit.
    QCOMPARE(c.values.size(), 7);
    // Only one side filled adds nothing.
    QCOMPARE(buildFindCondition("Reception", {{"合计", range("1", "")}}, Dialect(Engine::SQLite)).text,
             QStringLiteral("1"));
}

void TestFindCondition::notANumber()
{
    // A text that is no number raises an error, unlike reversed bounds, which only warn. A valid
    // left bound does not make up for it.
    QVERIFY_THROWS_EXCEPTION(FindInputError,
                             buildFindCondition("Reception", {{"合计", range("1", "abc")}}, Dialect(Engine::SQLite)));
    // "1,5" is no longer 15, nor "1e2" 100.
    QVERIFY_THROWS_EXCEPTION(FindInputError,
                             buildFindCondition("Reception", {{"合计", range("1,5", "20")}}, Dialect(Engine::SQLite)));
    // Read as 100 the bound would be in order after 1, so it is refused for its notation alone.
    QVERIFY_THROWS_EXCEPTION(FindInputError,
                             buildFindCondition("Reception", {{"合计", range("1", "1e2")}}, Dialect(Engine::SQLite)));
}

void TestFindCondition::pageNames()
{
    // A page added to or taken from the builder has to change this number as well.
    QCOMPARE(findPageNames().size(), 18);
    // A name is found in any letter case and comes back in its own spelling: in gives IN, TOOLSTK
    // gives ToolStk. An unknown name gives an empty text.
    QCOMPARE(findPageName("in"), QStringLiteral("IN"));
    QCOMPARE(findPageName("TOOLSTK"), QStringLiteral("ToolStk"));
    QVERIFY(findPageName("nothing").isEmpty());
    // Each page must offer at least one field, or its find window would have nothing to enter.
    for (const QString &p : findPageNames())
        QVERIFY2(!findPageFields(p).isEmpty(), qPrintable(p));
}

// No widgets are used here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestFindCondition)
#include "tst_findcondition.moc"
