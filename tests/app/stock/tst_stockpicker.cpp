/*
 * Runs the stock picker's SQL on scratch databases for the engines that engines() lists and
 * compares what comes back with literal expectations. Materials and stock go in through small
 * insert helpers, stockPickerStatement supplies the SQL with its bound values, and run() turns the
 * result into short text lines, so that one comparison covers codes, quantities and order. The
 * last test needs no database: it checks how CopyPickedRow moves a picked row into an in-memory
 * line table. The application directory is prepared once in initTestCase, before any test runs.
 */
#include "app/stock/MasterError.h"
#include "app/stock/MaterialMaster.h"
#include "app/documents/PickCopy.h"
#include "app/stock/StockPickerQuery.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test runs the private slots in the order declared and feeds each test from the slot of the
// same name with _data appended. Where that slot is a bare addEngineRows(), the runs differ in the
// engine alone.
class TestStockPicker : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void search_data();
    void search();
    void quantitiesWithDecimals_data();
    void quantitiesWithDecimals();
    void atMost3000Rows();
    void atMost3000Rows_data() { addEngineRows(); }
    void addedMaterialIsFoundByInputCode();
    void addedMaterialIsFoundByInputCode_data() { addEngineRows(); }
    void pickCopy_data();
    void pickCopy();

private:
    // Held as a member so that the object made in initTestCase lives on through the later tests.
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

// The one code in py goes into PY, WB and WBH alike, so a search by input code hits or misses on
// the three columns together. The price is the same for each material because no expectation here
// depends on it.
void addMaterial(Database &db, const QString &code, const QString &name, const QString &py, const QString &sortKey)
{
    db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, PY, WB, WBH, SortKey, Price) VALUES (?,?,?,?,?,?,?)"),
            {code, name, py, py, py, sortKey, m("10.30").toVariant()});
}

// Several rows for one code are what the picker has to add up. The code is stored as passed, which
// lets a test vary its case.
void addStock(Database &db, const QString &code, const QString &wh, const QString &shop, const char *qty)
{
    db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, Qty) VALUES (?,?,?,?)"),
            {code, wh, shop, m(qty).toVariant()});
}

// "code qty" of each row the picker lists; "-" for no stock row.
QStringList run(Database &db, const BoundStatement &st)
{
    SqlQuery q(db, st.sql);
    q.exec(st.values);
    QStringList out;
    while (q.next()) {
        // Null and zero are kept apart: a material with no stock row to count gives "-", while a
        // stored zero would give "0.00".
        const QVariant qty = q.value(QStringLiteral("Qty"));
        out << q.value(QStringLiteral("ItemCode")).toString() + QLatin1Char(' ') +
                   (qty.isNull() ? QStringLiteral("-") : Money::fromVariant(qty).toFixed(2));
    }
    return out;
}

} // namespace

void TestStockPicker::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    // The dictionary is taken from the directory named by QZ_BUILD_APP_DIR. If it cannot be
    // opened, QVERIFY fails initTestCase and Qt Test then runs none of the tests.
    QFile dict(QDir(qEnvironmentVariable("QZ_BUILD_APP_DIR")).filePath(QStringLiteral("Ime.DCT")));
    QVERIFY(dict.open(QIODevice::ReadOnly));
    m_appDir->write(QStringLiteral("Ime.DCT"), dict.readAll());
}

void TestStockPicker::search_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("storage");
    QTest::addColumn<QStringList>("expected"); // or the refusal
    const QString none;
    for (const QString &e : engines()) {
        // M1 is 5.10 + 5.20 = 10.30 in shop S1, and the 100 held by S2 stays out. O'R has no stock
        // row and is listed all the same. The order counts too: it follows the codes, not the
        // insertion order M1, O'R, M3, which is also the order of the sort keys.
        engineRow(e, "empty filter, shop's sum") << none << none << none << none << none
                                                 << QStringList{"M1 10.30", "M3 2.00", "O'R -"};
        // A warehouse narrows the quantities, not the materials: M3 has stock in W1 alone and
        // stays in the list with "-".
        engineRow(e, "one warehouse") << none << none << none << none << QStringLiteral("w2")
                                      << QStringList{"M1 5.20", "M3 -", "O'R -"};
        engineRow(e, "quote") << QStringLiteral("o'r") << none << none << none << none << QStringList{"O'R -"};
        // O'Ring 50%_x is the one name holding a percent sign and an underscore. If either were
        // taken as a LIKE wildcard, this row or the next would list all three materials.
        engineRow(e, "percent is literal") << QStringLiteral("%") << none << none << none << none << QStringList{"O'R -"};
        engineRow(e, "underscore is literal") << QStringLiteral("_") << none << none << none << none << QStringList{"O'R -"};
        engineRow(e, "input code prefix") << QStringLiteral("jy") << none << none << none << none << QStringList{"M1 10.30"};
        // Y is the second letter of M1's input code JY, and no code or name here contains it, so a
        // match anywhere inside the input code would show up as an unexpected M1.
        engineRow(e, "input code not a prefix") << QStringLiteral("y") << none << none << none << none << QStringList{};
        // The sort keys 0001 (M1) and 000101 (O'R) both begin with the category's key, so a
        // category takes in what lies below it. M3 with 0002 falls outside.
        engineRow(e, "category subtree") << none << none << none << QStringLiteral("0001") << none
                                         << QStringList{"M1 10.30", "O'R -"};
        engineRow(e, "root is everything") << none << none << none << QStringLiteral("00") << none
                                           << QStringList{"M1 10.30", "M3 2.00", "O'R -"};
        // An empty operator means equality, and 5.1 equals 5.10 because the values are compared as
        // numbers. The W2 row of 5.20 fails the test and is left out of the sum.
        engineRow(e, "no operator: equal number") << none << none << QStringLiteral("5.1") << none << none
                                                  << QStringList{"M1 5.10"};
        engineRow(e, "等于") << none << QStringLiteral("等于") << QStringLiteral("5.20") << none << none
                             << QStringList{"M1 5.20"};
        // The condition is put to each warehouse row and the sum is taken of the rows that pass.
        // For M1, 5.20 passes and 5.10 does not, giving 5.20; a test on the finished sum would
        // show 10.30.
        engineRow(e, "大于, before the sum") << none << QStringLiteral("大于") << QStringLiteral("5.15") << none << none
                                             << QStringList{"M1 5.20"};
        // Both rows of M1 pass this time, the 5.10 one by equality, so the full 10.30 is back.
        engineRow(e, "大于等于") << none << QStringLiteral("大于等于") << QStringLiteral("5.1") << none << none
                                 << QStringList{"M1 10.30"};
        // O'R drops out once a quantity is asked for, since it has no stock row to compare.
        engineRow(e, "小于") << none << QStringLiteral("小于") << QStringLiteral("5.15") << none << none
                             << QStringList{"M1 5.10", "M3 2.00"};
        engineRow(e, "小于等于 in a warehouse") << none << QStringLiteral("小于等于") << QStringLiteral("2")
                                                << none << QStringLiteral("W1") << QStringList{"M3 2.00"};
        engineRow(e, "quantity not a number") << none << QStringLiteral("大于") << QStringLiteral("5'")
                                              << none << none << QStringList{"库存数量请输入数字！"};
    }
}

// The picker's search on both engines: typed text is matched as typed,
// input codes by their beginning, the quantity on the warehouse rows of the
// current shop.
void TestStockPicker::search()
{
    QFETCH(QString, engine);
    QFETCH(QString, text);
    QFETCH(QString, op);
    QFETCH(QString, qty);
    QFETCH(QString, category);
    QFETCH(QString, storage);
    QFETCH(QStringList, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addMaterial(db, QStringLiteral("M1"), QStringLiteral("机油"), QStringLiteral("JY"), QStringLiteral("0001"));
    addMaterial(db, QStringLiteral("O'R"), QStringLiteral("O'Ring 50%_x"), QString(), QStringLiteral("000101"));
    addMaterial(db, QStringLiteral("M3"), QStringLiteral("滤芯"), QStringLiteral("LX"), QStringLiteral("0002"));
    addStock(db, QStringLiteral("M1"), QStringLiteral("W1"), QStringLiteral("S1"), "5.10");
    // Stored in lower case on purpose: the expected 10.30 is reached only if m1 is joined to the
    // material M1.
    addStock(db, QStringLiteral("m1"), QStringLiteral("W2"), QStringLiteral("S1"), "5.20");
    // A row of another shop, large enough to spoil any sum it slips into.
    addStock(db, QStringLiteral("M1"), QStringLiteral("W1"), QStringLiteral("S2"), "100");
    addStock(db, QStringLiteral("M3"), QStringLiteral("W1"), QStringLiteral("S1"), "2");

    QStringList got;
    try {
        // The typed text is the first of the five filter fields, the operator and the quantity are
        // the last two. The shop is given as s1 while the rows say S1, so this match has to ignore
        // case as well.
        got = run(db, stockPickerStatement({text, QString(), QString(), op, qty}, category, QStringLiteral("s1"), storage,
                                           db.dialect()));
    } catch (const MasterError &e) {
        // A refusal takes the place of the rows, so the same comparison serves listed rows and
        // error messages.
        got = QStringList{e.message()};
    }
    QCOMPARE(got, expected);
}

void TestStockPicker::quantitiesWithDecimals_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QStringList>("expected");
    const QString none;
    for (const QString &e : engines()) {
        engineRow(e, "sum of 0.10 + 0.20 is 0.30") << none << none << QStringList{"D1 0.3000", "D2 0.3000"};
        // D1 holds 0.10 and 0.20 in two rows, neither of which equals 0.30, although their sum
        // does. D2 holds the 0.30 in a single row and is the one to be found.
        engineRow(e, "等于 0.30 on a row of 0.1 + 0.2") << QStringLiteral("等于") << QStringLiteral("0.30")
                                                        << QStringList{"D2 0.3000"};
        engineRow(e, "no operator, 0.3") << none << QStringLiteral("0.3") << QStringList{"D2 0.3000"};
        // As doubles 0.1 + 0.2 gives 0.30000000000000004, which is greater than 0.3. A plain
        // comparison would list D2 here and lose it in the next case.
        engineRow(e, "大于 0.30") << QStringLiteral("大于") << QStringLiteral("0.30") << QStringList{};
        engineRow(e, "小于等于 0.30") << QStringLiteral("小于等于") << QStringLiteral("0.30")
                                      << QStringList{"D1 0.3000", "D2 0.3000"};
        // D1 shows 0.2000 because its 0.10 row is dropped before the sum.
        engineRow(e, "大于等于 0.20, before the sum") << QStringLiteral("大于等于") << QStringLiteral("0.20")
                                                     << QStringList{"D1 0.2000", "D2 0.3000"};
    }
}

// Quantities with decimals are compared and summed as money on both
// engines: SQLite keeps them as doubles, where 0.1 + 0.2 is not 0.3.
void TestStockPicker::quantitiesWithDecimals()
{
    QFETCH(QString, engine);
    QFETCH(QString, op);
    QFETCH(QString, qty);
    QFETCH(QStringList, expected);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addMaterial(db, QStringLiteral("D1"), QStringLiteral("垫片"), QString(), QStringLiteral("0001"));
    addMaterial(db, QStringLiteral("D2"), QStringLiteral("螺丝"), QString(), QStringLiteral("0001"));
    addStock(db, QStringLiteral("D1"), QStringLiteral("W1"), QStringLiteral("S1"), "0.10");
    addStock(db, QStringLiteral("D1"), QStringLiteral("W2"), QStringLiteral("S1"), "0.20");
    // One row raised in SQL by 0.20 from 0.10, as the engine keeps it.
    addStock(db, QStringLiteral("D2"), QStringLiteral("W1"), QStringLiteral("S1"), "0.10");
    // The addition has to happen in the database. Inserting 0.30 directly would store the double
    // nearest to 0.3, and the equality cases would pass without any rounding.
    db.exec(QStringLiteral("UPDATE t_Stock SET Qty = Qty + ? WHERE ItemCode = ?"), {m("0.20").toVariant(), QStringLiteral("D2")});

    const BoundStatement st =
        stockPickerStatement({QString(), QString(), QString(), op, qty}, QString(), QStringLiteral("S1"), QString(), db.dialect());
    SqlQuery q(db, st.sql);
    q.exec(st.values);
    QStringList got;
    while (q.next()) {
        const QVariant value = q.value(QStringLiteral("Qty"));
        const Money read = Money::fromVariant(value);
        // The grid shows the value as read: it must be the number itself
        // (compared exactly; QCOMPARE is fuzzy on doubles).
        QVERIFY2(value.toDouble() == read.toDouble(), qPrintable(value.toString()));
        // Four decimals would hide a stray digit far behind the point, which is why the exact
        // check comes first.
        got << q.value(QStringLiteral("ItemCode")).toString() + QLatin1Char(' ') + read.toFixed(4);
    }
    QCOMPARE(got, expected);
}

void TestStockPicker::atMost3000Rows()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    {
        // One transaction around all the inserts, since SQLite would otherwise commit each of them
        // separately, which is slow.
        Transaction tx(db);
        SqlQuery insert(db, QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES (?, ?)"));
        // Five materials more than the limit, with padded codes C00000, C00001 and so on, so that
        // a missing cap shows in the row count.
        for (int i = 0; i < StockPickerRowLimit + 5; ++i)
            insert.exec({QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("件")});
        tx.commit();
    }
    QCOMPARE(run(db, stockPickerStatement({}, QString(), QStringLiteral("S1"), QString(), db.dialect())).size(),
             StockPickerRowLimit);
    // The cap has to hold with a warehouse chosen too. No stock exists in this test, so the rows
    // counted are materials without a quantity.
    QCOMPARE(run(db, stockPickerStatement({}, QString(), QStringLiteral("S1"), QStringLiteral("W1"), db.dialect())).size(),
             StockPickerRowLimit);
}

// A material added from the picker (the editor on no data set of the
// caller's) is in tMaterial with input codes, so the picker finds it.
void TestStockPicker::addedMaterialIsFoundByInputCode()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    Transaction tx(db);
    // Only the code and the name are handed over, so the input codes must be made inside add().
    // The search text zw is the pinyin initials of the two characters, and X9 is listed with "-"
    // because it has no stock.
    MaterialMaster(db).add(tx, {{QStringLiteral("ItemCode"), QStringLiteral("X9")}, {QStringLiteral("ItemName"), QStringLiteral("张王")}});
    tx.commit();
    QCOMPARE(run(db, stockPickerStatement({QStringLiteral("zw"), {}, {}, {}, {}}, QString(), QStringLiteral("S1"), QString(),
                                          db.dialect())),
             QStringList{"X9 -"});
}

void TestStockPicker::pickCopy_data()
{
    QTest::addColumn<bool>("editing");  // the caller's line is in edit mode
    QTest::addColumn<QStringList>("only");
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("lastLine"); // ItemCode|ItemName|Qty|ID|Amount of the last record
    // The appended line has Qty 1 from OnNewRecord, not the picked 99, so its amount is 1 × 20.60.
    QTest::newRow("appends, Qty and ID kept, the line rule runs") << false << QStringList{} << 2 << "M1|机油|1|0|20.60";
    // The existing line keeps Qty 3 and ID 7, so the amount is 3 × 20.60 = 61.80 and no record is
    // added.
    QTest::newRow("edits the line being edited") << true << QStringList{} << 1 << "M1|机油|3|7|61.80";
    // The price is not among the named fields, so the line rule does not run and the amount stays
    // empty, which the check reads as 0.00.
    QTest::newRow("only the named fields") << false << QStringList{"itemcode"} << 2 << "M1||1|0|0.00";
}

// The pick rule into a caller's line table.
void TestStockPicker::pickCopy()
{
    QFETCH(bool, editing);
    QFETCH(QStringList, only);
    QFETCH(int, records);
    QFETCH(QString, lastLine);
    TQzMemTable lines;
    for (const char *f : {"ItemCode", "ItemName"})
        lines.FieldDefs().Add(QString::fromLatin1(f), TFieldType::ftString, 30);
    lines.FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    lines.FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftInteger);
    lines.FieldDefs().Add(QStringLiteral("Price"), TFieldType::ftString, 20);
    lines.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftString, 20);
    lines.CreateTable();
    lines.Open();
    lines.Append();
    lines.FindField(QStringLiteral("Qty"))->setValue(3);
    lines.FindField(QStringLiteral("ID"))->setValue(7);
    lines.Post();
    // Gives appended lines a Qty and ID that differ both from the first line's 3 and 7 and from
    // the picked 99 and 42, so the result tells where each value came from.
    lines.OnNewRecord = [](TDataSet *ds) {
        ds->FindField(QStringLiteral("Qty"))->setValue(1);
        ds->FindField(QStringLiteral("ID"))->setValue(0);
    };
    // The editor's line rule: the amount follows the price.
    lines.FindField(QStringLiteral("Price"))->OnSetText = [&lines](TField *f, const QString &text) {
        f->setAsString(text);
        const Money price = *Money::parse(text);
        // The quantity is read at the moment the price arrives, so it must already be in the line
        // when the price is copied.
        lines.FindField(QStringLiteral("Amount"))->setAsString(price.mul(Money::fromUnits(lines.FindField(QStringLiteral("Qty"))->Value().toInt())).toFixed(2));
    };
    if (editing)
        lines.Edit();

    PickedRow row;
    // The names are spelled in another case than the table's fields, so the copy has to match them
    // without regard to case.
    row.add(QStringLiteral("itemcode"), QStringLiteral("M1"));
    row.add(QStringLiteral("ITEMNAME"), QStringLiteral("机油"));
    row.add(QStringLiteral("qty"), 99);
    row.add(QStringLiteral("id"), 42);
    row.add(QStringLiteral("price"), QStringLiteral("20.60"));
    CopyPickedRow(lines, row, only);

    QCOMPARE(lines.RecordCount(), records);
    lines.Last();
    QStringList got;
    for (const char *f : {"ItemCode", "ItemName", "Qty", "ID"})
        got << lines.FindField(QString::fromLatin1(f))->AsString();
    const Money amount = lines.FindField(QStringLiteral("Amount"))->AsString().isEmpty()
                             ? Money()
                             : *Money::parse(lines.FindField(QStringLiteral("Amount"))->AsString());
    got << amount.toFixed(2);
    QCOMPARE(got.join(QLatin1Char('|')), lastLine);
    QVERIFY(!isEditState(lines.State()));
}

// Provides a main() with a QCoreApplication, so the test needs no display. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestStockPicker)
#include "tst_stockpicker.moc"
