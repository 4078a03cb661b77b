/*
 * Checks the helpers behind a search screen: building a WHERE condition from search rows, capping
 * result rows, laying out the search menu, copying a chosen row into a target table, and finding,
 * preparing and saving materials. The condition builder returns SQL text with ? placeholders plus
 * a list of values to bind, so the tests compare both halves and then run the pair against real
 * tables. Tests that need a database create their own Fixture first, because table and column
 * names are checked against it. The copy tests work on memory tables alone.
 */
#include "framework/data/QzADODB.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "framework/data/QzSelectRules.h"
#include "platform/AdoConnection.h"
#include "tests/framework/data/DataModuleFixture.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

// QtTest runs the private slots as tests; a slot whose name ends in _data is called first to
// supply the rows for the test it is named after, so the two names must stay in step.
class TestSelectRules : public QObject {
    Q_OBJECT
private slots:
    void conditionText_data();
    void conditionText();
    void conditionFindsRows_data();
    void conditionFindsRows();
    void conditionRefused_data();
    void conditionRefused();
    void topRows_data();
    void topRows();
    void menuColumns_data();
    void menuColumns();
    void copySelectedValue_data();
    void copySelectedValue();
    void addSelectedRecord();
    // The test fetches a column called "engine" and nothing else, so the shared helper can supply
    // its rows.
    void materialsByName_data() { test::addEngineRows(); }
    void materialsByName();
    void prepareNewMaterial_data();
    void prepareNewMaterial();
    void saveNewMaterial_data() { test::addEngineRows(); }
    void saveNewMaterial();
};

namespace {

// Adds tCond to the fixture's database, with one column per kind of value the conditions compare:
// text, flag, number and date. It has to exist before BuildSelectCondition runs, since a table or
// column the database doesn't know is refused.
struct Fixture : test::DataModuleFixture {
    explicit Fixture(const QString &engine) : DataModuleFixture(engine)
    {
        db().exec(QStringLiteral("CREATE TABLE tCond (Name VARCHAR(30), Flag SMALLINT, Qty NUMERIC(19,4), Day TIMESTAMP)"));
    }
};

// The table is fixed to tCond; conditionRefused, which varies the table, fills the struct itself.
// The initializer follows the member order field, table, operator, value, type.
SelectConditionRow row(const QString &field, const QString &op, const QString &value, const QString &type)
{
    return {field, QStringLiteral("tCond"), op, value, type};
}

// A memory table with string fields of these names.
void makeTable(TQzMemTable &t, const QStringList &names)
{
    // Definitions come before CreateTable, and their order is the order in which AppendRecord
    // takes its values.
    for (const QString &n : names)
        t.FieldDefs().Add(n, TFieldType::ftString, 30);
    t.CreateTable();
    t.Open();
}

} // namespace

// The expected text starts with a blank because callers append it straight after WHERE. Values are
// expected as bound variants, not as quoted SQL literals.
void TestSelectRules::conditionText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("bound");
    const QString upper = QStringLiteral(" UPPER(tCond.Name) = UPPER(?)");
    // The outer blanks go, while the quote stays single: the value is bound, so doubling it would
    // search for a different name.
    QTest::newRow("等于 text, trimmed") << "Name" << "等于" << " O'Brien " << "Varchar" << upper << QVariant("O'Brien");
    QTest::newRow("不等于 text") << "Name" << "不等于" << "x" << "Char"
                              << " NOT (UPPER(tCond.Name) = UPPER(?))" << QVariant("x");
    // Numbers are compared without UPPER and bound as the typed string, so 10.30 keeps its last
    // zero.
    QTest::newRow("等于 number") << "Qty" << "等于" << "10.30" << "Money" << " tCond.Qty = ?" << QVariant("10.30");
    QTest::newRow("不等于 number") << "Qty" << "不等于" << "1" << "Int" << " tCond.Qty <> ?" << QVariant("1");
    QTest::newRow("大于") << "Qty" << "大于" << "1" << "Int" << " tCond.Qty > ?" << QVariant("1");
    QTest::newRow("小于") << "Qty" << "小于" << "1" << "Int" << " tCond.Qty < ?" << QVariant("1");
    QTest::newRow("小于等于 date") << "Day" << "小于等于" << "2011-05-03" << "Datetime" << " tCond.Day <= ?"
                                << QVariant("2011-05-03");
    QTest::newRow("大于等于") << "Qty" << "大于等于" << "1" << "Int" << " tCond.Qty >= ?" << QVariant("1");
    // The doubled backslash is C++ escaping; the SQL reads ESCAPE '\'.
    const QString like = QStringLiteral(" UPPER(tCond.Name) LIKE UPPER(?) ESCAPE '\\'");
    // The user's % becomes \% and the wildcard is added after it, so 50% is bound as 50\%%.
    // Escaping after adding the wildcard would disable the wildcard too.
    QTest::newRow("前几位字符为 escapes %") << "Name" << "前几位字符为" << "50%" << "Varchar" << like << QVariant("50\\%%");
    // For "ends with", the wildcard goes in front: a_b is bound as %a\_b.
    QTest::newRow("后几位字符为 escapes _") << "Name" << "后几位字符为" << "a_b" << "Varchar" << like << QVariant("%a\\_b");
    QTest::newRow("包含于 keeps quotes") << "Name" << "包含于" << "O'B" << "Varchar" << like << QVariant("%O'B%");
    // A Boolean row binds an integer: 是 gives 1, and the next row shows 否 giving 0.
    QTest::newRow("Boolean 是") << "Flag" << "等于" << "是" << "Boolean" << " tCond.Flag = ?" << QVariant(1);
    QTest::newRow("Boolean other") << "Flag" << "等于" << "否" << "Boolean" << " tCond.Flag = ?" << QVariant(0);
}

void TestSelectRules::conditionText()
{
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QVariant, bound);
    // Three rows go in: one whose value is just blanks, the row under test, and a fixed Qty row
    // with an empty type.
    Fixture f(QStringLiteral("sqlite"));
    // A row without a value is left out; the next one follows with " and ".
    const SelectCondition c = BuildSelectCondition(
        f.db(), {row(QStringLiteral("Name"), QStringLiteral("等于"), QStringLiteral("  "), QStringLiteral("Varchar")),
                 row(field, op, value, type), row(QStringLiteral("Qty"), QStringLiteral("大于"), QStringLiteral("0"), QString())});
    // The text must begin with the tested condition, so the skipped first row may not leave a
    // stray " and " behind.
    QCOMPARE(c.text, text + QStringLiteral(" and tCond.Qty > ?"));
    // The skipped row must add no value either; an extra one would shift the values against their
    // placeholders.
    QCOMPARE(c.values.size(), 2);
    QCOMPARE(c.values.first(), bound);
}

// Runs the built conditions for real on the engines listed by the test support, since escaping and
// case folding depend on the database as well as on the text.
void TestSelectRules::conditionFindsRows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("found");
    test::addEngineColumn();
    // The engine name in front keeps the row names distinct between engines.
    for (const QString &e : test::engines()) {
        const QByteArray tag = e.toLatin1() + ": ";
        // "500 off" is the decoy: if % acted as a wildcard, the pattern would find it too.
        QTest::newRow(tag + "contains a percent sign") << e << "包含于" << "50%" << "Varchar" << "50% off";
        // Here "axb" is the decoy, which a_ would match if the underscore stood for one arbitrary
        // character.
        QTest::newRow(tag + "underscore is no wildcard") << e << "前几位字符为" << "a_" << "Varchar" << "a_b";
        QTest::newRow(tag + "quote in the value") << e << "等于" << "o'brien" << "Varchar" << "O'Brien";
        QTest::newRow(tag + "ends with") << e << "后几位字符为" << "ien" << "Varchar" << "O'Brien";
        QTest::newRow(tag + "Boolean") << e << "等于" << "是" << "Boolean" << "axb";
    }
}

void TestSelectRules::conditionFindsRows()
{
    QFETCH(QString, engine);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, type);
    QFETCH(QString, found);
    Fixture f(engine);
    // Names come in near pairs so that a wrongly escaped wildcard finds a second row. Flag is 1
    // for "axb" alone, which makes it the single hit of the Boolean case.
    for (const auto &[name, flag] : {std::pair{"50% off", 0}, {"500 off", 0}, {"a_b", 0}, {"axb", 1}, {"O'Brien", 0}})
        f.db().exec(QStringLiteral("INSERT INTO tCond (Name, Flag) VALUES (?, ?)"), {QString::fromLatin1(name), flag});
    // The Boolean case searches Flag; the others search Name.
    const QString field = type == QLatin1String("Boolean") ? QStringLiteral("Flag") : QStringLiteral("Name");
    const SelectCondition c = BuildSelectCondition(f.db(), {row(field, op, value, type)});
    // No blank after WHERE, because the condition text brings its own.
    SqlQuery q(f.db(), QStringLiteral("SELECT Name FROM tCond WHERE") + c.text);
    q.exec(c.values);
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    // Comparing the whole list makes an extra hit fail as well as a missing one.
    QCOMPARE(names, QStringList{found});
}

// Table and column names become part of the SQL text and can't be bound like values, so names the
// database doesn't have must be refused, including ones that carry SQL. The operator must be one
// of the known words; even a valid SQL operator such as like is turned down.
void TestSelectRules::conditionRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::newRow("unknown table") << "tNone" << "Name" << "等于";
    QTest::newRow("unknown column") << "tCond" << "Nope" << "等于";
    QTest::newRow("column with SQL") << "tCond" << "Name = Name OR 1" << "等于";
    QTest::newRow("table with SQL") << "tCond; DROP TABLE tCond" << "Name" << "等于";
    QTest::newRow("unknown operator") << "tCond" << "Name" << "like";
}

void TestSelectRules::conditionRefused()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, op);
    Fixture f(QStringLiteral("sqlite"));
    // The value is not blank on purpose: a row without a value is left out of a condition.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             BuildSelectCondition(f.db(), {{field, table, op, QStringLiteral("x"), QStringLiteral("Varchar")}}));
}

// Listed codes match whatever their case: "bstock" finds BStock and gets the limit of 200. A
// listed code with a limit of 20 gets 100 instead of 20, and a code that is not listed gives -1.
void TestSelectRules::topRows_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("top");
    QTest::newRow("listed") << 200 << "bstock" << 200;
    QTest::newRow("listed, below 30") << 20 << "BStock" << 100;
    QTest::newRow("not listed") << 200 << "BWorker" << -1;
}

void TestSelectRules::topRows()
{
    QFETCH(int, limit);
    QFETCH(QString, code);
    QFETCH(int, top);
    TQZSysControl s;
    s.RowLimit = limit;
    s.RowLimitCodes = QStringLiteral("BMaterial,BStock");
    QCOMPARE(SelectTopRows(s, code), top);
}

// A column holds 15 items and a started column counts whole: 15 items need 1 column, 16 need 2, 31
// need 3, and an empty menu has none.
void TestSelectRules::menuColumns_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("columns");
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("15") << 15 << 1;
    QTest::newRow("16") << 16 << 2;
    QTest::newRow("30") << 30 << 2;
    QTest::newRow("31") << 31 << 3;
}

void TestSelectRules::menuColumns()
{
    QFETCH(int, items);
    QFETCH(int, columns);
    QCOMPARE(SearchMenuColumns(items), columns);
    // Positions count from 0, so position 15 is the sixteenth item and opens the second column.
    // Position 0 is a multiple of 15 too but must not break, or the menu would start with an empty
    // column.
    QVERIFY(!SearchMenuBreaksAt(0));
    QVERIFY(SearchMenuBreaksAt(15));
    QVERIFY(SearchMenuBreaksAt(30));
}

// The code decides what is copied, and "bworker" shows that its case doesn't matter. StockIndex
// follows just for a stock code chosen on a grid; the last two rows differ in that flag.
void TestSelectRules::copySelectedValue_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("fromGrid");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stockIndex");
    QTest::newRow("plain") << "BMaterial" << true << "M1" << "";
    QTest::newRow("worker: the name replaces the code") << "bworker" << false << "张三" << "";
    QTest::newRow("stock on a grid copies StockIndex") << "BStock" << true << "M1" << "7";
    QTest::newRow("stock on an edit does not") << "BStock" << false << "M1" << "";
}

void TestSelectRules::copySelectedValue()
{
    QFETCH(QString, code);
    QFETCH(bool, fromGrid);
    QFETCH(QString, value);
    QFETCH(QString, stockIndex);
    TQzMemTable rows, target;
    makeTable(rows, {QStringLiteral("ItemCode"), QStringLiteral("Name"), QStringLiteral("StockIndex")});
    makeTable(target, {QStringLiteral("ItemCode"), QStringLiteral("StockIndex")});
    rows.AppendRecord({QStringLiteral("M1"), QStringLiteral("张三"), QStringLiteral("7")});
    // StockIndex starts null, so an empty string afterwards proves it was not touched.
    target.AppendRecord({QStringLiteral("old"), QVariant()});
    QStringList handled;
    TField *field = target.FieldByName(QStringLiteral("ItemCode"));
    // The handler records the text and then stores it, which shows whether the copy passes through
    // the field's OnSetText as typed input would.
    field->OnSetText = [&](TField *f, const QString &t) {
        handled << t;
        f->setAsString(t);
    };
    CopySelectedValue(&rows, field, code, fromGrid);
    // The record is left in edit mode; posting or cancelling is up to the caller.
    QCOMPARE(target.State(), TDataSetState::dsEdit);
    QCOMPARE(field->AsString(), value);
    // Checks the last text alone, so the handler may run more than once, for instance with a
    // worker's code before the name.
    QCOMPARE(handled.last(), value);
    QCOMPARE(target.FieldByName(QStringLiteral("StockIndex"))->AsString(), stockIndex);
}

// Values are matched by field name between the two tables, and the new record stays in insert
// state until the caller posts it.
void TestSelectRules::addSelectedRecord()
{
    TQzMemTable rows, target;
    makeTable(rows, {QStringLiteral("ItemCode"), QStringLiteral("Location"), QStringLiteral("Costprice"),
                     QStringLiteral("StockIndex")});
    makeTable(target, {QStringLiteral("ItemCode"), QStringLiteral("Location"), QStringLiteral("Costprice"),
                       QStringLiteral("StockIndex")});
    rows.AppendRecord({QStringLiteral("M1"), QStringLiteral("A-1"), QStringLiteral("5.10"), QStringLiteral("3")});
    target.AppendRecord({QStringLiteral("old")});
    QStringList handled;
    // Every target field gets the recording handler, so the list shows which fields were set
    // through it and in what order.
    for (TField *f : target.Fields())
        f->OnSetText = [&](TField *field, const QString &t) {
            handled << field->FieldName();
            field->setAsString(t);
        };
    QVERIFY(AddSelectedRecord(&rows, target.FieldByName(QStringLiteral("ItemCode"))));
    QCOMPARE(target.State(), TDataSetState::dsInsert);
    target.Post();
    QCOMPARE(target.RecordCount(), 2);
    QCOMPARE(target.FieldByName(QStringLiteral("Costprice"))->AsString(), QStringLiteral("5.10"));
    QCOMPARE(target.FieldByName(QStringLiteral("StockIndex"))->AsString(), QStringLiteral("3"));
    // StockIndex is missing here although it was filled with 3 above: it is written without
    // passing through OnSetText.
    QCOMPARE(handled, (QStringList{QStringLiteral("ItemCode"), QStringLiteral("Location"), QStringLiteral("Costprice")}));
    // A row without the field adds nothing.
    TQzMemTable other;
    makeTable(other, {QStringLiteral("Code")});
    other.AppendRecord({QStringLiteral("x")});
    QVERIFY(!AddSelectedRecord(&other, target.FieldByName(QStringLiteral("ItemCode"))));
    QCOMPARE(target.RecordCount(), 2);
}

void TestSelectRules::materialsByName()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // M2 is the decoy for a literal %, M3 differs from M1 by model alone, and M4 by name.
    for (const auto &[code, name, model] : {std::tuple{"M1", "机油 5W%", "X5"}, {"M2", "机油 5W30", "X5"},
                                            {"M3", "机油 5W%", "A4"}, {"M4", "刹车片", "X5"}})
        f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model) VALUES (?, ?, ?)"),
                    {QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(model)});
    auto codes = [](const QList<MaterialMatch> &list) {
        QStringList out;
        for (const MaterialMatch &m : list)
            out << m.code;
        return out;
    };
    // The blanks around the search text are trimmed, and 5W% may not match 5W30.
    QCOMPARE(codes(FindMaterialsByName(f.db(), QStringLiteral(" 5W% "), QString(), false)),
             (QStringList{QStringLiteral("M1"), QStringLiteral("M3")}));
    // With the model counting, x5 matches X5 regardless of case and drops M3, whose model is A4.
    QCOMPARE(codes(FindMaterialsByName(f.db(), QStringLiteral("5W%"), QStringLiteral("x5"), true)),
             QStringList{QStringLiteral("M1")});
    // The model counts only when the settings ask for it.
    QCOMPARE(codes(FindMaterialsByName(f.db(), QStringLiteral("机油"), QStringLiteral("X5"), false)).size(), 3);
    // A lone quote must give an empty list and not an SQL error.
    QVERIFY(FindMaterialsByName(f.db(), QStringLiteral("'"), QString(), false).isEmpty());
}

// The level code is the part after the blank, or the whole code if there is none: " ab cd " is
// trimmed to "ab cd" and gives "cd". An empty code is replaced by the parts code in capitals. The
// last row cuts 40 letters to 30 in the level while the code keeps its full 42 characters.
void TestSelectRules::prepareNewMaterial_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("newCode");
    QTest::addColumn<QString>("level");
    QTest::newRow("code with a blank") << " ab cd " << "p1" << "ab cd" << "cd";
    QTest::newRow("code alone") << "K1" << "" << "K1" << "K1";
    QTest::newRow("empty code takes the parts code") << "" << "p-1" << "P-1" << "P-1";
    QTest::newRow("level at most 30") << "a " + QString(40, QLatin1Char('x')) << "" << "a " + QString(40, QLatin1Char('x'))
                                      << QString(30, QLatin1Char('x'));
}

void TestSelectRules::prepareNewMaterial()
{
    QFETCH(QString, code);
    QFETCH(QString, parts);
    QFETCH(QString, newCode);
    QFETCH(QString, level);
    TQzMemTable t;
    // Fields are 60 wide so that the 42-character code fits and the cut to 30 can't come from the
    // field size.
    t.FieldDefs().Add(QStringLiteral("ItemCode"), TFieldType::ftString, 60);
    t.FieldDefs().Add(QStringLiteral("PartsCode"), TFieldType::ftString, 60);
    t.FieldDefs().Add(QStringLiteral("Model"), TFieldType::ftString, 60);
    t.FieldDefs().Add(QStringLiteral("LevelCode"), TFieldType::ftString, 60);
    t.CreateTable();
    t.Open();
    t.AppendRecord({code, parts, QStringLiteral("x5")});
    PrepareNewMaterial(&t);
    QCOMPARE(t.FieldByName(QStringLiteral("ItemCode"))->AsString(), newCode);
    // Parts code and model are put in capitals, whereas a typed item code keeps its case, as "ab
    // cd" shows.
    QCOMPARE(t.FieldByName(QStringLiteral("PartsCode"))->AsString(), parts.toUpper());
    QCOMPARE(t.FieldByName(QStringLiteral("Model"))->AsString(), QStringLiteral("X5"));
    QCOMPARE(t.FieldByName(QStringLiteral("LevelCode"))->AsString(), level);
}

// Saving writes two tables, the material itself and its name in tMaterialName, and both must
// succeed or neither is kept.
void TestSelectRules::saveNewMaterial()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    TQZRctStr m;
    m.MstTableName = QStringLiteral("tMaterial");
    for (const char *n : {"ItemCode", "ItemName", "PY", "WB", "WBH"})
        m.FieldDefs().Add(QString::fromLatin1(n), TFieldType::ftString, 60);
    m.FieldDefs().Add(QStringLiteral("Price"), TFieldType::ftCurrency);
    m.CreateTable();
    m.Open();
    // The three input code fields start null; the save has to fill them from the codes passed in.
    m.AppendRecord({QStringLiteral("N1"), QStringLiteral("机油"), QVariant(), QVariant(), QVariant(),
                    Money::parse("5.10")->toVariant()});
    const InputCodesOf codes{QStringLiteral("JY"), QStringLiteral("SI"), QStringLiteral("SIMM")};
    QString err;
    QVERIFY2(SaveNewMaterial(&m, codes, &err), qPrintable(err));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT PY FROM tMaterial WHERE ItemCode = 'N1'")).toString(), QStringLiteral("JY"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT OrderID FROM tMaterialName WHERE ItemName = ?"), {QStringLiteral("机油")})
                 .toInt(),
             4);
    // Saved again: the name row is changed, not doubled.
    QVERIFY2(SaveNewMaterial(&m, codes, &err), qPrintable(err));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tMaterialName")).toInt(), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tMaterial")).toInt(), 1);

    // The record cannot be written: the name row is not kept either.
    m.Edit();
    // A new name would need a second row in tMaterialName, so the count staying at 1 below proves
    // that the name was rolled back.
    m.FieldByName(QStringLiteral("ItemName"))->setAsString(QStringLiteral("刹车片"));
    m.Post();
    m.MstTableName = QStringLiteral("tNoSuchTable");
    QVERIFY(!SaveNewMaterial(&m, codes, &err));
    QVERIFY(err.contains(QStringLiteral("tNoSuchTable")));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tMaterialName")).toInt(), 1);
    // A failed save must also end its transaction, or later work on this connection would run
    // inside it.
    QVERIFY(!f.conn.InTransaction());
}

// No widgets are used, so this main creates a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestSelectRules)
#include "tst_selectrules.moc"
