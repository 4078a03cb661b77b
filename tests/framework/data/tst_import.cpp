/*
 * Runs imports of text records against expected outcomes, first picking the target table and key
 * fields, then writing into scratch databases and finally into a memory table. Database cases
 * build a text source with source(), pair its columns with target fields through a field map, call
 * RunImport for shop S1 and compare the stored rows and the result counts. The vehicle cases share
 * the rows seeded by createVehicles() and read them back through vehicles(), so a change to either
 * shifts the expected lists. Each database test is repeated for every engine that the test support
 * lists.
 */
#include "framework/data/QzImport.h"
#include "framework/data/QzMemTable.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

// A loaded source: text fields named by the header, one record per row.
std::unique_ptr<TQzMemTable> source(const QStringList &header, const QList<QStringList> &rows)
{
    // The field definitions must stand before CreateTable, and the table must be open before
    // records are appended. The caller owns the returned table and lends it to the import through
    // src.get().
    auto t = std::make_unique<TQzMemTable>();
    for (const QString &h : header)
        t->FieldDefs().Add(h, TFieldType::ftString, 100);
    t->CreateTable();
    t->Open();
    for (const QStringList &r : rows) {
        QVariantList values;
        // A null QString becomes a null variant, while "" stays an empty string. The import has to
        // treat both as blank, and overwrite() feeds it one of each in the mileage column.
        for (const QString &v : r)
            values << (v.isNull() ? QVariant() : QVariant(v));
        t->AppendRecord(values);
    }
    // Appending leaves the cursor on the last record, so it goes back to the first before the
    // table is handed out.
    t->First();
    return t;
}

// Builds a mapping whose field name and display name are the same, which is why a field left out
// shows up in leftOut under its own name. An empty from means that no source column feeds the
// field.
TImportFieldMap field(const QString &name, const QString &from, const QString &prefix = {},
                      const QString &def = {})
{
    return {name, name, prefix, from, def};
}

// The vehicles as the list window keeps them, with a shop column.
void createVehicles(Database &db)
{
    // VIN is unique over the whole table and not per shop. A VIN held by shop S2 can therefore not
    // be added for S1 as a second row, and 沪C3 is seeded under S2 to cover that case.
    db.exec(QStringLiteral("CREATE TABLE tVehicle (ID INTEGER, VIN VARCHAR(20) NOT NULL, CName VARCHAR(10), "
                           "Model VARCHAR(20), Remark VARCHAR(40), Mileage NUMERIC(19,4), YearQty INTEGER, "
                           "InDate TIMESTAMP, ShopNo VARCHAR(20))"));
    db.exec(QStringLiteral("CREATE UNIQUE INDEX ux_tVehicle ON tVehicle (VIN)"));
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, CName, Model, Mileage, ShopNo) VALUES (?, ?, ?, ?, ?)"),
            {QStringLiteral("京A1"), QStringLiteral("old"), QStringLiteral("捷达"), QStringLiteral("5.10"),
             QStringLiteral("S1")});
    // The apostrophe in this key would break a lookup that pasted the value into its SQL text.
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, CName, ShopNo) VALUES (?, ?, ?)"),
            {QStringLiteral("O'Brien 1"), QStringLiteral("quote"), QStringLiteral("S1")});
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, CName, ShopNo) VALUES (?, ?, ?)"),
            {QStringLiteral("沪C3"), QStringLiteral("other"), QStringLiteral("S2")});
}

// Every vehicle as "VIN|CName|Model|Remark|Mileage|YearQty|InDate|ShopNo".
QStringList vehicles(Database &db)
{
    // The expected lists name the rows in VIN order, and overwrite() even replaces one by its
    // index, so the ORDER BY must stay.
    SqlQuery q(db, QStringLiteral("SELECT VIN, CName, Model, Remark, Mileage, YearQty, InDate, ShopNo FROM tVehicle "
                                  "ORDER BY VIN"));
    q.exec();
    QStringList out;
    while (q.next()) {
        QStringList v;
        // The loop bound and the indexes 4 (Mileage) and 6 (InDate) follow the column order of the
        // SELECT and must change with it. Mileage is printed with two decimals, so 5.10 reads the
        // same whatever scale the engine returns, and InDate loses its time part. A null and an
        // empty string both print as nothing, so these lists cannot tell them apart.
        for (int i = 0; i < 8; ++i) {
            const QVariant x = q.value(i);
            if (x.isNull())
                v << QString();
            else if (i == 4)
                v << Money::fromVariant(x).toFixed(2);
            else if (i == 6)
                v << x.toDateTime().date().toString(Qt::ISODate);
            else
                v << x.toString();
        }
        out << v.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot named with _data first to
// fill the rows for its test. Tests that only vary by engine share addEngineRows(), while
// intoDataSet() has no rows and runs once, as it needs no database.
class TestImport : public QObject {
    Q_OBJECT

private slots:
    void target_data();
    void target();
    void overwrite_data();
    void overwrite();
    void prefixDefaultAndDayNumber_data() { addEngineRows(); }
    void prefixDefaultAndDayNumber();
    void failingRowRollsAllBack_data();
    void failingRowRollsAllBack();
    void stockByWarehouseAndShop_data() { addEngineRows(); }
    void stockByWarehouseAndShop();
    void stockNeedsWarehouse_data() { addEngineRows(); }
    void stockNeedsWarehouse();
    void sameKeyTwiceInSource_data() { addEngineRows(); }
    void sameKeyTwiceInSource();
    void nothingWithoutKey_data() { addEngineRows(); }
    void nothingWithoutKey();
    void intoDataSet();
};

void TestImport::target_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("mapped");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("keys");

    const QStringList both{"ItemCode", "VIN", "CName"};
    // A known table keeps its own key even if ItemCode is mapped as well. The same mapping with an
    // unknown table, further down, goes to t_Stock, because there the mapped fields decide.
    QTest::newRow("vehicles with ItemCode too") << "Share" << "tVehicle" << both << "tVehicle" << QStringList{"VIN"};
    QTest::newRow("materials stay materials") << "Share" << "tMaterial" << QStringList{"ItemCode"} << "tMaterial"
                                              << QStringList{"ItemCode"};
    QTest::newRow("tools stay tools") << "Share" << "t_ToolStk" << QStringList{"TCode"} << "t_ToolStk"
                                      << QStringList{"TCode"};
    // The table name is matched without regard to case and comes back in its stored spelling,
    // T_STOCK as t_Stock. StorageNo belongs to the key although only ItemCode is mapped.
    QTest::newRow("stock by warehouse") << "Share" << "T_STOCK" << QStringList{"ItemCode"} << "t_Stock"
                                        << QStringList{"ItemCode", "StorageNo"};
    // With both ItemCode and VIN mapped and no known table to go by, ItemCode wins over VIN.
    QTest::newRow("unknown table, key order") << "Share" << "tOther" << both << "t_Stock"
                                              << QStringList{"ItemCode", "StorageNo"};
    QTest::newRow("unknown table, tool code") << "Share" << "tOther" << QStringList{"TCode"} << "t_ToolStk"
                                              << QStringList{"TCode"};
    QTest::newRow("staff") << "Share" << "tEmployee" << QStringList{"Code"} << "tEmployee" << QStringList{"Code"};
    // CName is no key field, so there is no target: the table name is empty and the key list too.
    QTest::newRow("no key") << "Share" << "tOther" << QStringList{"CName"} << "" << QStringList();
}

void TestImport::target()
{
    QFETCH(QString, kind);
    QFETCH(QString, table);
    QFETCH(QStringList, mapped);
    QFETCH(QString, target);
    QFETCH(QStringList, keys);
    QList<TImportFieldMap> map;
    // Only the target names matter here, so each field simply reads from a source column of the
    // same name.
    for (const QString &m : mapped)
        map << field(m, m);
    const TImportTarget t = ImportTargetFor(kind, table, map);
    QCOMPARE(t.table, target);
    QCOMPARE(t.keyFields, keys);
}

void TestImport::overwrite_data()
{
    // The engine column has to come first: engineRow() supplies its value, and the values streamed
    // after it fill the remaining columns in the order they are added below.
    addEngineColumn();
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("updated");
    QTest::addColumn<int>("skipped");
    for (const QString &e : engines()) {
        // Without overwrite only 京B2 is new and gets written. 京A1, O'Brien 1 and 沪C3 exist already
        // and make up the three skipped rows, the last one even though it belongs to another shop.
        engineRow(e, "keep") << false
                             << QStringList{"O'Brien 1|quote||||||S1", "京A1|old|捷达||5.10|||S1",
                                            "京B2|new2|||7.20|||S1", "沪C3|other||||||S2"}
                             << 1 << 0 << 3;
        // Only the mapped fields with a value change; the key with a quote,
        // blanks and another case finds its row; another shop's row stays.
        engineRow(e, "overwrite") << true
                                  << QStringList{"O'Brien 1|q2||||||S1", "京A1|new||||||S1",
                                                 "京B2|new2|||7.20|||S1", "沪C3|other||||||S2"}
                                  << 1 << 2 << 1;
    }
}

void TestImport::overwrite()
{
    QFETCH(QString, engine);
    QFETCH(bool, overwrite);
    QFETCH(QStringList, rows);
    ScratchDatabase scratch(engine);
    Database &db = scratch.db();
    createVehicles(db);
    db.exec(QStringLiteral("UPDATE tVehicle SET Mileage = NULL, Model = NULL WHERE VIN = ?"), {QStringLiteral("京A1")});
    db.exec(QStringLiteral("UPDATE tVehicle SET Mileage = ?, Model = ? WHERE VIN = ?"),
            {QStringLiteral("5.10"), QStringLiteral("捷达"), QStringLiteral("京A1")});
    // The source gives 京A1 a blank mileage and the map gives Model no source column, so an
    // overwrite changes the name alone and 5.10 and 捷达 stay. Index 1 is 京A1 in VIN order.
    if (overwrite)
        rows[1] = QStringLiteral("京A1|new|捷达||5.10|||S1");
    // One record per case: a key with blanks and another case, a new key, a key with a quote and a
    // null mileage, a key of shop S2, and a key of blanks only.
    auto src = source({"车牌", "姓名", "里程"}, {{" 京a1 ", "new", ""},
                                               {"京B2", "new2", "7.20"},
                                               {"O'Brien 1", "q2", QString()},
                                               {"沪C3", "mine", "1.00"},
                                               {"  ", "blank key", ""}});
    const QList<TImportFieldMap> map{field("VIN", "车牌"), field("CName", "姓名"), field("Mileage", "里程"),
                                     field("Model", "")};
    QFETCH(int, inserted);
    QFETCH(int, updated);
    QFETCH(int, skipped);
    // Every source record ends in exactly one count. With overwrite the five split into 1 inserted
    // (京B2), 2 updated (京A1 and O'Brien 1) and 2 skipped (沪C3 and the blank key); without it they
    // split into 1, 0 and 4.
    const TImportResult r = RunImport(db, QStringLiteral("S1"), QStringLiteral("Share"), QStringLiteral("tVehicle"),
                                      src.get(), map, overwrite);
    QCOMPARE(vehicles(db), rows);
    QCOMPARE(r.inserted, inserted);
    QCOMPARE(r.updated, updated);
    QCOMPARE(r.skipped, skipped + 1); // the blank key
}

void TestImport::prefixDefaultAndDayNumber()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine);
    Database &db = scratch.db();
    createVehicles(db);
    auto src = source({"车牌", "型号", "备注", "年数", "入厂"},
                      {{"京D4", "", "1", "3", "45292"}, {"京E5", "宝来", "", "", ""}});
    // InDate carries a prefix and a default only to show that both are ignored: 45292 becomes
    // 2024-01-01, and the blank date of 京E5 stays empty. ID is mapped to a filled column and still
    // must not be written.
    const QList<TImportFieldMap> map{field("VIN", "车牌"),          field("Model", "型号", {}, "桑塔纳"),
                                     field("Remark", "备注", "X-"), field("YearQty", "年数"),
                                     field("InDate", "入厂", "P", "1"), field("ID", "年数")};
    const TImportResult r = RunImport(db, QStringLiteral("S1"), QStringLiteral("Share"), QStringLiteral("tVehicle"),
                                      src.get(), map, false);
    QCOMPARE(r.inserted, 2);
    // Leaving out ID does not stop the import; the field is reported and the others are written.
    QCOMPARE(r.leftOut, QStringList{"ID"});
    const QStringList all = vehicles(db);
    // Prefix before the value (a prefix alone is not blank); the default
    // where the value is blank; InDate a day number from 1899-12-30,
    // without prefix or default.
    QVERIFY2(all.contains("京D4||桑塔纳|X-1||3|2024-01-01|S1"), qPrintable(all.join('\n')));
    QVERIFY2(all.contains("京E5||宝来|X-|||||S1") || all.contains("京E5||宝来|X-||||S1"), qPrintable(all.join('\n')));
}

void TestImport::failingRowRollsAllBack_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("third");
    QTest::addColumn<QString>("cause");
    for (const QString &e : engines()) {
        // Each row breaks the third record in another way: a mileage that is no number, a name of
        // 11 characters for the 10 of CName, and a day number with a fraction. The cause is a
        // piece of text the message must contain.
        engineRow(e, "not a number") << QStringList{"京Z3", "x", "abc"} << QStringLiteral("不是数值");
        engineRow(e, "too long") << QStringList{"京Z3", "12345678901", "1"} << QStringLiteral("CName");
        engineRow(e, "day number not whole") << QStringList{"京Z3", "x", "1", "4.5"} << QStringLiteral("日期序号");
    }
}

void TestImport::failingRowRollsAllBack()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, third);
    QFETCH(QString, cause);
    ScratchDatabase scratch(engine);
    Database &db = scratch.db();
    createVehicles(db);
    const QStringList before = vehicles(db);
    // Two of the cases give three values only; the missing entry date is filled with null, which
    // counts as blank and adds no second error.
    while (third.size() < 4)
        third << QString();
    // The records before the bad one would insert 京X1 and change 京A1. If either write survived the
    // failure, the comparison with the rows read beforehand would show it.
    auto src = source({"车牌", "姓名", "里程", "入厂"},
                      {{"京X1", "a", "1.10", ""}, {"京A1", "changed", "2.20", ""}, third, {"京Y4", "d", "4", ""}});
    const QList<TImportFieldMap> map{field("VIN", "车牌"), field("CName", "姓名"), field("Mileage", "里程"),
                                     field("InDate", "入厂")};
    try {
        RunImport(db, QStringLiteral("S1"), QStringLiteral("Share"), QStringLiteral("tVehicle"), src.get(), map, true);
        QFAIL("the import went through");
    } catch (const EImportError &e) {
        // The message counts records from 1, so the user can find the row in the source.
        QVERIFY2(e.message().contains(QStringLiteral("第3条记录")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(cause), qPrintable(e.message()));
    }
    QCOMPARE(vehicles(db), before);
    // The rollback must also end the transaction, or later work on the same connection would run
    // inside it.
    QVERIFY(!db.inTransaction());
}

void TestImport::stockByWarehouseAndShop()
{
    QFETCH(QString, engine);
    // The test creates no t_Stock of its own and relies on the scratch database opened with true
    // to have it.
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    const QString insert = QStringLiteral(
        "INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, ItemName, Qty, CostPrice, Price) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // The same item and warehouse exist in two shops, so a lookup that forgot the shop would also
    // hit the S2 row.
    db.exec(insert, {"A1", "001", "S1", "old", "3", "5.10", "1.00"});
    db.exec(insert, {"A1", "001", "S2", "other shop", "4", "5.20", "1.00"});
    auto src = source({"编码", "仓库", "名称", "数量", "成本", "售价"},
                      {{"a1", "001", "new", "99", "9.90", "10.30"}, {"A1", "002", "second", "1", "1", "2.50"},
                       {"B2", "", "default warehouse", "", "", ""}});
    // The display names differ from the field names here, which shows that leftOut reports the
    // display names, in map order. ShopNo has a default of S2 to prove that a mapping cannot
    // redirect the import away from the shop passed to RunImport.
    const QList<TImportFieldMap> map{{"ItemCode", "编号", {}, "编码", {}},     {"StorageNo", "仓库编号", {}, "仓库", "001"},
                                     {"ItemName", "名称", {}, "名称", {}},     {"Qty", "数量", {}, "数量", {}},
                                     {"CostPrice", "成本价", {}, "成本", {}}, {"Price", "售价", {}, "售价", {}},
                                     {"ShopNo", "门店", {}, "", "S2"}};
    const TImportResult r = RunImport(db, QStringLiteral("S1"), QStringLiteral("Share"), QStringLiteral("t_Stock"),
                                      src.get(), map, true);
    QCOMPARE(r.leftOut, (QStringList{"数量", "成本价", "门店"}));
    QCOMPARE(r.updated, 1);
    QCOMPARE(r.inserted, 2);
    SqlQuery q(db, QStringLiteral("SELECT ItemCode, StorageNo, ShopNo, ItemName, Qty, CostPrice, Price FROM t_Stock "
                                  "ORDER BY ItemCode, StorageNo, ShopNo"));
    q.exec();
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         Money::fromVariant(q.value(4)).toFixed(2), Money::fromVariant(q.value(5)).toFixed(2),
                         Money::fromVariant(q.value(6)).toFixed(2));
    // For A1 in 001 the name and price change, but 3.00 and 5.10 stay despite the 99 and 9.90 in
    // the source. The new rows get neither quantity nor cost, and B2 lands in warehouse 001
    // through the default.
    QCOMPARE(rows, (QStringList{"A1|001|S1|new|3.00|5.10|10.30", "A1|001|S2|other shop|4.00|5.20|1.00",
                                "A1|002|S1|second|0.00|0.00|2.50", "B2|001|S1|default warehouse|0.00|0.00|0.00"}));
}

void TestImport::stockNeedsWarehouse()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    auto src = source({"编码"}, {{"A1"}});
    // StorageNo is mapped but has neither a source column nor a default. Half a stock key is an
    // error, unlike a missing VIN, which nothingWithoutKey() expects to end quietly.
    const QList<TImportFieldMap> map{field("ItemCode", "编码"), field("StorageNo", "")};
    QVERIFY_THROWS_EXCEPTION(EImportError, RunImport(db, QStringLiteral("S1"), QStringLiteral("Share"),
                                                     QStringLiteral("t_Stock"), src.get(), map, false));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Stock")).toInt(), 0);
}

void TestImport::sameKeyTwiceInSource()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine);
    Database &db = scratch.db();
    createVehicles(db);
    // The second row finds the row the first one wrote (another case).
    auto src = source({"车牌", "姓名"}, {{"京N1", "first"}, {"京n1", "second"}});
    // Overwrite is on, so the second record counts as an update. The stored key keeps the spelling
    // of the first, 京N1, and only the name changes to second.
    const TImportResult r = RunImport(db, QStringLiteral("S1"), QStringLiteral("Share"), QStringLiteral("tVehicle"),
                                      src.get(), {field("VIN", "车牌"), field("CName", "姓名")}, true);
    QCOMPARE(r.inserted, 1);
    QCOMPARE(r.updated, 1);
    QVERIFY(vehicles(db).contains("京N1|second||||||S1"));
}

void TestImport::nothingWithoutKey()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine);
    Database &db = scratch.db();
    createVehicles(db);
    const QStringList before = vehicles(db);
    auto src = source({"车牌"}, {{"京Q1"}});
    // The key without a source column, then no key at all.
    for (const QList<TImportFieldMap> &map :
         {QList<TImportFieldMap>{field("VIN", ""), field("CName", "车牌")}, QList<TImportFieldMap>{field("CName", "车牌")}}) {
        const TImportResult r = RunImport(db, QStringLiteral("S1"), QStringLiteral("Share"), QStringLiteral("tVehicle"),
                                          src.get(), map, true);
        // A missing key is reported through this flag and not by an exception, and no row may
        // change even with overwrite on.
        QVERIFY(r.nothingToDo);
    }
    QCOMPARE(vehicles(db), before);
}

void TestImport::intoDataSet()
{
    TQzMemTable target;
    target.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    target.FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    target.CreateTable();
    target.Open();
    QStringList handled;
    // The handler notes the text as it arrives and then stores it in upper case itself. So handled
    // holds a where the field holds A, which proves that the import goes through the field's own
    // handler.
    target.FieldByName(QStringLiteral("Code"))->OnSetText = [&](TField *f, const QString &text) {
        handled << text;
        f->setAsString(text.toUpper());
    };
    auto src = source({"c", "q"}, {{"a", "2"}, {"", "3"}});
    // The blank code of the second record takes the default z, and that default passes through the
    // handler as well.
    const int added = ImportIntoDataSet(&target, src.get(), {field("Code", "c", {}, "z"), field("Qty", "q")});
    QCOMPARE(added, 2);
    QCOMPARE(handled, (QStringList{"a", "z"}));
    // The target was empty before, so its first and last records are the two just added.
    target.First();
    QCOMPARE(target.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("A"));
    target.Last();
    QCOMPARE(target.FieldByName(QStringLiteral("Qty"))->AsInteger(), 3);
}

// Starts the tests with a core application only, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestImport)
#include "tst_import.moc"
