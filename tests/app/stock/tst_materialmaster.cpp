/*
 * Checks how a material's code, prices and input codes are written, by running the real calls
 * against scratch databases. The data slots pair their cases with each engine, and the test slots
 * of the same name build a fresh database per row, make the call under test and compare the
 * outcome as text. A refusal arrives as a MasterError whose message is the compared text; a
 * success is judged by what the tables hold afterwards. Writing calls run inside a Transaction
 * that is committed as the last step, so a throw skips the commit. The dictionary copied by
 * initTestCase must be in place before the other slots run.
 */
#include "app/stock/MasterError.h"
#include "app/stock/MaterialMaster.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Qt Test pairs a slot with its _data slot by name and runs it once per data row, so renaming one
// of a pair silently cuts the link.
class TestMaterialMaster : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void codeChange_data();
    void codeChange();
    void checkCode_data();
    void checkCode();
    void batchPriceChange_data();
    void batchPriceChange();
    void addWritesInputCodes();
    void addWritesInputCodes_data() { addEngineRows(); }

private:
    // Held by the test object and not by initTestCase, so the temporary folder object still exists
    // while the later slots run.
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

// Narrows materialCodeColumns() to the tables this scratch database has. The list's order is kept,
// and codeChange relies on that when it takes the last entry as the table that must fail.
QList<CodeColumn> existingCodeColumns(Database &db)
{
    QList<CodeColumn> out;
    for (const CodeColumn &c : materialCodeColumns())
        if (db.tableExists(c.table))
            out << c;
    return out;
}

// A row with `code` in every table that holds material codes.
void addCodeRows(Database &db, const QString &code)
{
    for (const CodeColumn &c : existingCodeColumns(db)) {
        // The row starts with the code column; the loop below adds an extra column when the table
        // has it. Names are matched without regard to case but written in the database's own
        // spelling, and the value joins code and column name, as in M1BillNo, so the rows of two
        // materials differ there too.
        QStringList names{c.column};
        QVariantList values{code};
        const QStringList columns = db.columnNames(c.table);
        for (const char *extra : {"BillNo", "StorageNo", "ShopNo", "MultiCode"})
            for (const QString &have : columns)
                if (have.compare(QLatin1String(extra), Qt::CaseInsensitive) == 0) {
                    names << have;
                    values << code + QLatin1String(extra);
                }
        // The placeholder list is as long as the name list: three names give "?,?,?". Names and
        // values grow together above, which keeps the bound values in step with their columns.
        db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(c.table, names.join(QLatin1Char(',')),
                         QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                values);
    }
}

// Every code of every code table, to compare before and after.
QStringList codeSnapshot(Database &db)
{
    QStringList out;
    for (const CodeColumn &c : existingCodeColumns(db)) {
        QStringList codes;
        SqlQuery q(db, QStringLiteral("SELECT %1 FROM %2").arg(c.column, c.table));
        q.exec();
        while (q.next())
            codes << q.value(0).toString();
        // The query has no ORDER BY, so the engine may return rows in whatever order it likes.
        // Sorting makes two snapshots comparable.
        codes.sort();
        // One line per code column, such as "t_Stock:M1,M2". codeChange splits at the first colon
        // to get the codes back, so the table name must not contain one.
        out << c.table + QLatin1Char(':') + codes.join(QLatin1Char(','));
    }
    return out;
}

} // namespace

void TestMaterialMaster::initTestCase()
{
    // The input codes come from the program folder's dictionary.
    m_appDir = std::make_unique<TempAppDir>();
    // With the variable unset the path is relative to the working directory, and the open below
    // fails unless a dictionary lies there. A failure in initTestCase makes Qt Test skip the other
    // slots.
    QFile dict(QDir(qEnvironmentVariable("QZ_BUILD_APP_DIR")).filePath(QStringLiteral("Ime.DCT")));
    QVERIFY(dict.open(QIODevice::ReadOnly));
    m_appDir->write(QStringLiteral("Ime.DCT"), dict.readAll());
}

void TestMaterialMaster::codeChange_data()
{
    // The engine column has to come first: the rows from engineRow already carry the engine, and
    // the values streamed after it fill the remaining columns in the order they were added.
    addEngineColumn();
    QTest::addColumn<QString>("newCode");
    QTest::addColumn<bool>("failLast");  // the last code table refuses its update
    QTest::addColumn<QString>("refusal"); // empty: the change goes through
    for (const QString &e : engines()) {
        // The blanks around N1 must not be stored; the expected snapshot holds the bare code.
        engineRow(e, QStringLiteral("every table")) << QStringLiteral(" N1 ") << false << QString();
        engineRow(e, QStringLiteral("failure at the last table")) << QStringLiteral("N1") << true << QStringLiteral("boom");
        engineRow(e, QStringLiteral("empty")) << QStringLiteral("  ") << false << QStringLiteral("材料编号不能为空！");
        engineRow(e, QStringLiteral("material exists, other case"))
            << QStringLiteral("m2") << false << QStringLiteral("此编号材料已经存在，请重新录入！");
        // N9 is put into t_Stock by the test but not among the materials, so this case passes the
        // check for an existing material and must be caught by the one on stock rows.
        engineRow(e, QStringLiteral("stock rows under the new code"))
            << QStringLiteral("n9") << false << QStringLiteral("此编号已有库存记录，请重新录入！");
    }
}

// The code moves in every table that holds it (return lines included) or,
// on any refusal or failure, in none.
void TestMaterialMaster::codeChange()
{
    QFETCH(QString, engine);
    QFETCH(QString, newCode);
    QFETCH(bool, failLast);
    QFETCH(QString, refusal);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addCodeRows(db, QStringLiteral("M1"));
    // M2 is the bystander: its rows must come through the change of M1 untouched, and it is the
    // taken code for the refusal case.
    addCodeRows(db, QStringLiteral("M2"));
    db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo) VALUES ('N9', 'W1', 'S1')"));
    const QList<CodeColumn> tables = existingCodeColumns(db);
    // Both snapshots come from the same table list, so a table absent from it would go unnoticed.
    // These two checks make sure the return lines are really compared.
    QVERIFY(std::any_of(tables.cbegin(), tables.cend(), [](const CodeColumn &c) { return c.table == QLatin1String("t_InTdlt"); }));
    QVERIFY(std::any_of(tables.cbegin(), tables.cend(), [](const CodeColumn &c) { return c.table == QLatin1String("t_OutTdlt"); }));
    if (failLast)
        failWritesTo(db, tables.last().table);
    // Taken after the last fixture insert and before the change, so whatever differs later was
    // done by changeCode.
    const QStringList before = codeSnapshot(db);

    QString got;
    try {
        Transaction tx(db);
        // The code is passed in lower case while the rows hold M1, so the success case also proves
        // that the old code is matched without regard to case. If the call throws, tx is destroyed
        // uncommitted before the handler runs, and the later snapshot sees the state after that.
        MaterialMaster(db).changeCode(tx, QStringLiteral("m1"), newCode);
        tx.commit();
    } catch (const MasterError &e) {
        got = e.message();
    } catch (const DbError &) {
        // The engine's own error text is not compared. A fixed word stands for it, which keeps a
        // database failure apart from a success, where the text stays empty.
        got = QStringLiteral("boom");
    }
    QCOMPARE(got, refusal);
    if (!refusal.isEmpty()) {
        QCOMPARE(codeSnapshot(db), before);
        return;
    }
    // The expected state is derived from the old one by renaming M1 to N1. The codes are sorted
    // again because the new code can change places: "M1,M2" becomes "N1,M2" and then "M2,N1".
    QStringList expected;
    for (const QString &line : before) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        QStringList codes = line.mid(colon + 1).split(QLatin1Char(','));
        // This replaces substrings, so a fixture code such as M10 would be altered as well. The
        // codes added here avoid that.
        codes.replaceInStrings(QStringLiteral("M1"), QStringLiteral("N1"));
        codes.sort();
        expected << line.left(colon + 1) + codes.join(QLatin1Char(','));
    }
    QCOMPARE(codeSnapshot(db), expected);
}

void TestMaterialMaster::checkCode_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("code");
    // Cast to EditMode in checkCode; the rows use 1 for a new material and 2 for editing a stored
    // one.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ownId"); // Edit mode: the id is the stored M1's own
    QTest::addColumn<QString>("refusal");
    const QString taken = QStringLiteral("此材料编号已经存在请重新录入!");
    for (const QString &e : engines()) {
        engineRow(e, QStringLiteral("new, free")) << QStringLiteral("M3") << 1 << false << QString();
        engineRow(e, QStringLiteral("new, empty")) << QStringLiteral(" ") << 1 << false << QStringLiteral("此材料编号不能为空!");
        engineRow(e, QStringLiteral("new, taken in other case")) << QStringLiteral("m1 ") << 1 << false << taken;
        // This row and the next differ in the id alone. M1 is accepted with M1's own id and
        // refused with that of M2, so the check must ask who holds the code and not merely whether
        // it exists.
        engineRow(e, QStringLiteral("edit, its own code")) << QStringLiteral("M1") << 2 << true << QString();
        engineRow(e, QStringLiteral("edit, another's code")) << QStringLiteral("M1") << 2 << false << taken;
    }
}

void TestMaterialMaster::checkCode()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(int, mode);
    QFETCH(bool, ownId);
    QFETCH(QString, refusal);
    StockFixture f(engine);
    const qint64 m1 = f.db.scalar(QStringLiteral("SELECT ID FROM tMaterial WHERE ItemCode = 'M1'")).toLongLong();
    const qint64 m2 = f.db.scalar(QStringLiteral("SELECT ID FROM tMaterial WHERE ItemCode = 'M2'")).toLongLong();
    QString got;
    try {
        // For the new-material rows ownId is false, so M2's id is passed along; the outcome there
        // must depend on the code.
        MaterialMaster(f.db).checkCode(code, MaterialMaster::EditMode(mode), ownId ? m1 : m2);
    } catch (const MasterError &e) {
        got = e.message();
    }
    QCOMPARE(got, refusal);
}

void TestMaterialMaster::batchPriceChange_data()
{
    addEngineColumn();
    QTest::addColumn<int>("basis");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("nameFilter"); // the query dialog's condition on ItemName
    QTest::addColumn<QString>("expected");   // prices of the stock rows, or the refusal
    // Rows: M1/W1/S1 (cost 5.1265, price 10.30), M1/W2/S1 (cost 5.10, price 2.55),
    // M2/W1/S1 (another category), M1/W1/S2 (another shop).
    const QString unchanged = QStringLiteral("M1/W1/S1 10.3000,M1/W1/S2 10.3000,M1/W2/S1 2.5500,M2/W1/S1 3.0000");
    for (const QString &e : engines()) {
        // 5.1265 x 1.3 is exactly 6.66445, halfway between two prices of four decimals. Half to
        // even gives 6.6644 where half up would give 6.6645. The second row is 5.10 x 1.3 = 6.63.
        engineRow(e, QStringLiteral("cost x 1.3, half to even"))
            << 2 << QStringLiteral("1.3") << QString()
            << QStringLiteral("M1/W1/S1 6.6644,M1/W1/S2 10.3000,M1/W2/S1 6.6300,M2/W1/S1 3.0000");
        // Blanks around the factor are accepted. 10.30 x 1.1 = 11.33 and 2.55 x 1.1 = 2.805.
        engineRow(e, QStringLiteral("price x 1.1"))
            << 1 << QStringLiteral(" 1.1 ") << QString()
            << QStringLiteral("M1/W1/S1 11.3300,M1/W1/S2 10.3000,M1/W2/S1 2.8050,M2/W1/S1 3.0000");
        engineRow(e, QStringLiteral("query condition and category"))
            << 2 << QStringLiteral("2") << QStringLiteral("%机%")
            << QStringLiteral("M1/W1/S1 10.2530,M1/W1/S2 10.3000,M1/W2/S1 10.2000,M2/W1/S1 3.0000");
        engineRow(e, QStringLiteral("condition matching nothing"))
            << 2 << QStringLiteral("2") << QStringLiteral("%无此名%") << unchanged;
        // Without a basis nothing is changed, and no refusal is raised either.
        engineRow(e, QStringLiteral("no basis")) << 0 << QStringLiteral("2") << QString() << unchanged;
        // The text must be refused as a whole and not read as 1.3 up to the stray letter.
        engineRow(e, QStringLiteral("factor not a number")) << 2 << QStringLiteral("1.3x") << QString()
                                                            << QStringLiteral("请输入调价系数！");
        engineRow(e, QStringLiteral("empty factor")) << 2 << QString() << QString() << QStringLiteral("请输入调价系数！");
    }
}

// Only the current shop's stock rows of the selected materials change,
// each by an exact product rounded half to even.
void TestMaterialMaster::batchPriceChange()
{
    QFETCH(QString, engine);
    QFETCH(int, basis);
    QFETCH(QString, factor);
    QFETCH(QString, nameFilter);
    QFETCH(QString, expected);
    StockFixture f(engine);
    // The category asked for below is 0001. M1's key 000101 extends it and M2's key 0002 does not,
    // so M2 stays out even when no name filter is set.
    f.db.exec(QStringLiteral("UPDATE tMaterial SET SortKey = CASE WHEN ItemCode = 'M1' THEN '000101' ELSE '0002' END"));
    const auto stock = [&](const char *item, const char *wh, const char *shop, const char *cost, const char *price) {
        f.db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, CostPrice, Price) VALUES (?,?,?,?,?)"),
                  {QString::fromLatin1(item), QString::fromLatin1(wh), QString::fromLatin1(shop), m(cost).toVariant(),
                   m(price).toVariant()});
    };
    stock("M1", "W1", "S1", "5.1265", "10.30");
    stock("m1", "W2", "S1", "5.10", "2.55"); // the same material by the code rule
    stock("M2", "W1", "S1", "1", "3");
    stock("M1", "W1", "S2", "5.1265", "10.30");

    // Two shapes of condition reach materialListCondition: the bare text 1 without values when no
    // name is asked for, or a Where clause whose pattern is bound to the placeholder.
    QueryCondition find{QStringLiteral("1"), {}};
    if (!nameFilter.isEmpty())
        find = QueryCondition{QStringLiteral(" Where ItemName LIKE ?"), {nameFilter}};
    QString got;
    try {
        Transaction tx(f.db);
        // The shop is given as s1 while the rows hold S1, and they must still be found. The S2 row
        // has the same cost and price as its S1 twin, so a missing shop condition would show.
        MaterialMaster(f.db).changePrices(tx, QStringLiteral("s1"), MaterialMaster::PriceBasis(basis), factor,
                                          materialListCondition(find, QStringLiteral("0001")));
        tx.commit();
    } catch (const MasterError &e) {
        got = e.message();
    }
    if (got.isEmpty()) {
        QStringList rows;
        SqlQuery q(f.db, QStringLiteral("SELECT ItemCode, StorageNo, ShopNo, Price FROM t_Stock"));
        q.exec();
        // Upper case folds the row stored as m1 into the spelling the expected text uses.
        while (q.next())
            rows << QStringLiteral("%1/%2/%3 %4").arg(q.value(0).toString().toUpper(), q.value(1).toString(),
                                                      q.value(2).toString(), Money::fromVariant(q.value(3)).toString());
        rows.sort();
        got = rows.join(QLatin1Char(','));
    }
    QCOMPARE(got, expected);
}

// A material added without a caller's data set goes to tMaterial with the
// input codes of its name, and a second one with that code is refused.
void TestMaterialMaster::addWritesInputCodes()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    {
        Transaction tx(db);
        // The key itemcode is in lower case, the code has blanks around it, and PY is handed in
        // with a wrong value. The call must return the trimmed code and replace the given PY by
        // one worked out from the name.
        QCOMPARE(MaterialMaster(db).add(tx, {{QStringLiteral("itemcode"), QStringLiteral(" P1 ")},
                                             {QStringLiteral("ItemName"), QStringLiteral("张王")},
                                             {QStringLiteral("Price"), m("10.30").toVariant()},
                                             {QStringLiteral("PY"), QStringLiteral("stale")}}),
                 QStringLiteral("P1"));
        tx.commit();
    }
    SqlQuery q(db, QStringLiteral("SELECT ItemCode, PY, WB, WBH, Price FROM tMaterial"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("P1"));
    // ZW are the pinyin initials of the two characters, Zhang and Wang. The next two codes are
    // just required to be present.
    QCOMPARE(q.value(1).toString(), QStringLiteral("ZW"));
    QVERIFY(!q.value(2).toString().isEmpty());
    QVERIFY(!q.value(3).toString().isEmpty());
    QCOMPARE(Money::fromVariant(q.value(4)), m("10.30"));
    // Adding a material must not create a stock row as a side effect.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Stock")).toInt(), 0);

    // The first transaction has ended with its block, so a second can start on the same
    // connection. It is never committed, since both calls must throw.
    Transaction tx(db);
    QVERIFY_THROWS_EXCEPTION(MasterError, MaterialMaster(db).add(tx, {{QStringLiteral("ItemCode"), QStringLiteral("p1")}}));
    QVERIFY_THROWS_EXCEPTION(MasterError, MaterialMaster(db).add(tx, {{QStringLiteral("NoSuchColumn"), 1}}));
}

// Starts the tests without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestMaterialMaster)
#include "tst_materialmaster.moc"
