/*
 * Runs stored query rules from end to end against scratch databases and checks the rows, messages
 * and connections they leave. A rule is built in memory, stored in the rule table or written to a
 * file, found again by form and report name, loaded, and run into a memory table or a result. The
 * tests that need a database take a fixture of their own, with one connection that prepares and
 * checks data and a second one handed to the rule code. Two further tests check, without a
 * database, how a report name comes from a file path and how values are laid into a rule's
 * conditions.
 */
#include "control/engine/QueryControl.h"
#include "control/engine/QueryRunner.h"
#include "control/engine/RuleLibrary.h"
#include "framework/data/QzMemTable.h"
#include "platform/AdoConnection.h"
#include "platform/AdoQuery.h"
#include "platform/ConnectionString.h"
#include "platform/Field.h"
#include "platform/Money.h"
#include "platform/MessageService.h"
#include "platform/ValueStream.h"
#include "tests/control/RuleTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

namespace {

// Starts from text, so the price is not written as a double literal. The parse result is
// dereferenced untested, so the text must be an amount that parse accepts.
QVariant money(const char *text)
{
    return Money::parse(QLatin1String(text))->toVariant();
}

// Goods of two shops and a rule table with one grouped SQL rule over them.
struct Library {
    // The table and its goods are written through the scratch database before the second
    // connection opens on the same parameters, so rule code run on that connection finds them
    // there.
    explicit Library(const QString &engine) : scratch(engine, true)
    {
        Database &db = scratch.db();
        AddRuleReadableTables({QStringLiteral("tGoods")}); // beside the schema: rules may read it
        db.execScript(QStringLiteral("CREATE TABLE tGoods (Id {IDENTITY}, Code VARCHAR(20), Name VARCHAR(40), "
                                     "Qty INTEGER, Price NUMERIC(19,4), ShopNo VARCHAR(10));\n"));
        // The names carry the tests: excluding 张三 leaves G2 and G3, excluding O'Brien leaves G1
        // and G3. Shop 01 has two goods and shop 02 one, so grouping by shop gives two blocks.
        const QVariantList goods[] = {
            {"G1", QStringLiteral("张三"), 1, money("5.10"), "01"},
            {"G2", "O'Brien", 2, money("5.20"), "01"},
            {"G3", QStringLiteral("李四"), 4, money("-3.30"), "02"},
        };
        for (const QVariantList &g : goods)
            db.exec(QStringLiteral("INSERT INTO tGoods (Code, Name, Qty, Price, ShopNo) VALUES (?, ?, ?, ?, ?)"), g);
        connection.setParams(scratch.params());
        connection.Open();
    }

    // Stores `rule` under 报表中心 / name through SaveRule.
    void store(const QString &name, const TQZQueryControl &rule, const QString &group = QStringLiteral("日常"))
    {
        test::storeRule(scratch.db(), connection, name, rule, group);
    }

    // Counts through the scratch database and not through the connection under test, so it sees
    // what an import really left in the table.
    int ruleCount()
    {
        return scratch.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tQueryReport")).toInt();
    }

    // Declared before the connection, so it is built first and destroyed last: the connection
    // takes its parameters from it and is gone before the scratch database is.
    test::ScratchDatabase scratch;
    TADOConnection connection;
};

// Goods by shop with a subtotal per shop and a grand total; the name is
// the one parameter.
void groupedRule(TQZQueryControl &rule)
{
    // With index 1, ApplyConditionValues fills SQLConditions; with 0 it fills Conditions. The
    // parameter added below is an SQL condition, so the index has to match it.
    rule.QueryIndex = 1;
    // The condition's text begins with "and", so "Where 1=1" gives it something to follow at
    // :qqName. The order by shop and code keeps a shop's goods together and fixes the row order
    // that the tests compare.
    rule.AnalyzerSQL = QStringLiteral("Select ShopNo, Code, Name, Qty From tGoods Where 1=1 :qqName Order by ShopNo, Code");
    test::addCondition(rule, QStringLiteral("qqName"), QStringLiteral("名称不是"), QStringLiteral("VARCHAR"),
                       QStringLiteral("and Name<>:Name"), QStringLiteral("张三"));
    test::groupByShop(rule);
    // Adds the closing row over both shops. With 张三 excluded it is 2 + 4 = 6.
    TSumFieldSection *sum = rule.SumFieldSections()->Add();
    sum->FieldName = QStringLiteral("Qty");
    sum->FieldValue = QStringLiteral("合计");
}

// Flattens the table to one string per row so that a whole report can be compared at once. An
// empty cell leaves nothing between the bars, as in "|6|4". The cursor is moved and stays at the
// end.
QStringList tableRows(TQZCustomMemTable &t, const QStringList &columns)
{
    QStringList out;
    t.First();
    while (!t.Eof()) {
        QStringList cells;
        for (const QString &c : columns)
            cells << t.FieldByName(c)->AsString();
        out << cells.join(QLatin1Char('|'));
        t.Next();
    }
    return out;
}

} // namespace

// The database tests take the engine from their data rows and build a new Library per row, so
// stored rules and dropped tables do not reach the next test.
class TestRuleLibrary : public QObject {
    Q_OBJECT
private slots:
    void fileReportName_data();
    void fileReportName();
    void conditionValues_data();
    void conditionValues();
    void storedReportRuns_data() { test::addEngineRows(); }
    void storedReportRuns();
    void missingReportIsTold_data() { test::addEngineRows(); }
    void missingReportIsTold();
    void valueWithQuoteIsBound_data() { test::addEngineRows(); }
    void valueWithQuoteIsBound();
    void exportImportRoundTrip_data() { test::addEngineRows(); }
    void exportImportRoundTrip();
    void damagedFileLeavesNoRow_data() { test::addEngineRows(); }
    void damagedFileLeavesNoRow();
    void ownedConnectionsAreRemoved_data() { test::addEngineRows(); }
    void ownedConnectionsAreRemoved();
    void lookupsAreBoundAndCaseBlind_data() { test::addEngineRows(); }
    void lookupsAreBoundAndCaseBlind();
};

// The name is what stands between the last slash or backslash and the first dot after it:
// 月报.2005.QZE gives 月报, while the dot in the folder a.b does not count.
void TestRuleLibrary::fileReportName_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::newRow("dots") << QStringLiteral("月报.2005.QZE") << QStringLiteral("月报");
    QTest::newRow("folders") << QStringLiteral("/home/a.b/报表/日报.QZE") << QStringLiteral("日报");
    QTest::newRow("backslash") << QStringLiteral("C:\\rules\\周报.QZE") << QStringLiteral("周报");
    QTest::newRow("no dot") << QStringLiteral("/tmp/年报") << QStringLiteral("年报");
}

void TestRuleLibrary::fileReportName()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QCOMPARE(FileReportName(file), name);
}

// The rule under test has two conditions in each list, both holding "old". Surplus values are
// dropped, and a condition without a new value keeps its old one: "a" alone gives "a", "old".
void TestRuleLibrary::conditionValues_data()
{
    QTest::addColumn<int>("queryIndex");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("filled");
    QTest::newRow("wizard, more values than conditions") << 0 << QStringList{"a", "b", "c"} << QStringList{"a", "b"};
    QTest::newRow("wizard, one value") << 0 << QStringList{"a"} << QStringList{"a", "old"};
    QTest::newRow("sql, parameters") << 1 << QStringList{"x", "y", "z"} << QStringList{"x", "y"};
    QTest::newRow("quote kept as typed") << 1 << QStringList{"O'Brien"} << QStringList{"O'Brien", "old"};
}

void TestRuleLibrary::conditionValues()
{
    QFETCH(int, queryIndex);
    QFETCH(QStringList, values);
    QFETCH(QStringList, filled);
    TQZQueryControl rule;
    rule.QueryIndex = queryIndex;
    for (int i = 0; i < 2; ++i) {
        rule.Conditions()->Add()->FieldValue = QStringLiteral("old");
        rule.SQLConditions()->Add()->FieldValue = QStringLiteral("old");
    }
    ApplyConditionValues(rule, values);
    QStringList got, other;
    for (int i = 0; i < 2; ++i) {
        got << rule.SQLConditions()->Items(i)->FieldValue;
        other << rule.Conditions()->Items(i)->FieldValue;
    }
    // After the swap, got is the list the query index selects and other is the one that must stay
    // untouched, so the same two comparisons serve both kinds of rule.
    if (queryIndex == 0)
        std::swap(got, other);
    QCOMPARE(got, filled);
    QCOMPARE(other, (QStringList{"old", "old"}));
}

void TestRuleLibrary::storedReportRuns()
{
    QFETCH(QString, engine);
    Library lib(engine);
    TQZQueryControl rule;
    groupedRule(rule);
    lib.store(QStringLiteral("美容历史项目别"), rule);
    ScriptedMessages msgs;
    TQzMemTable table;
    // The stored value 张三 drops G1, so shop 01 shows G2 with a subtotal of 2, shop 02 shows G3
    // with 4, and the total is 6. In VostrelID a header row has 3, a data row 0, a blank row 1,
    // and both subtotal and total rows 4.
    QVERIFY(RunStoredReport(lib.connection, QString(), QStringLiteral("报表中心"), QStringLiteral("美容历史项目别"), table,
                            nullptr));
    // Header, data, subtotal and blank row per shop, then the total, in order.
    QCOMPARE(tableRows(table, {"Code", "Qty", "VostrelID"}),
             (QStringList{" 门店01||3", "G2|2|0", "小计:|2|4", "||1", " 门店02||3", "G3|4|0", "小计:|4|4", "||1",
                          "|6|4"}));
    QVERIFY(msgs.requests().isEmpty());
    // The stored rule kept its own value.
    TADOQuery row;
    // Reads the row again from the rule table, so the check is on what is stored and not on the
    // rule object still in memory.
    RuleTable(lib.connection, QString()).selectRule(row, QStringLiteral("报表中心"), QStringLiteral("美容历史项目别"));
    TQZQueryControl stored;
    stored.setReportData(&row);
    QVERIFY(stored.LoadRule());
    QCOMPARE(stored.SQLConditions()->Items(0)->FieldValue, QStringLiteral("张三"));
}

void TestRuleLibrary::missingReportIsTold()
{
    QFETCH(QString, engine);
    Library lib(engine);
    ScriptedMessages msgs;
    TQzMemTable table;
    QVERIFY(!RunStoredReport(lib.connection, QString(), QStringLiteral("报表中心"), QStringLiteral("无此表"), table, nullptr));
    // The text joins form name and report name with two dashes. Besides the message, the call
    // returns false and leaves the table inactive, so a caller has no empty report to show.
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("对不起报表中心--无此表报表不存在")});
    QVERIFY(!table.Active());
}

void TestRuleLibrary::valueWithQuoteIsBound()
{
    QFETCH(QString, engine);
    Library lib(engine);
    TQZQueryControl rule;
    groupedRule(rule);
    // Without the groups and sums the result holds only data rows, so the codes can be compared
    // directly with no header or total among them.
    rule.GroupFieldSections()->Clear();
    rule.GroupSumSections()->Clear();
    rule.SumFieldSections()->Clear();
    lib.store(QStringLiteral("O'Brien's"), rule);
    TADOQuery row;
    RuleTable(lib.connection, QString()).selectRule(row, QStringLiteral("报表中心"), QStringLiteral("O'Brien's"));
    TQZQueryControl loaded;
    loaded.setReportData(&row);
    QVERIFY(loaded.LoadRule());
    // Replaces the stored 张三 in the loaded rule only. The quote has to reach the comparison as
    // plain data: G2 is the one good named O'Brien, so G1 and G3 remain.
    ApplyConditionValues(loaded, {QStringLiteral("O'Brien")});
    QVERIFY(RunRuleWithTotals(loaded, lib.connection.database(), QString(), nullptr));
    QStringList codes;
    const int code = loaded.Result().columnIndex(QStringLiteral("Code"));
    for (const auto &r : loaded.Result().rows)
        codes << r[code].toString();
    QCOMPARE(codes, (QStringList{"G1", "G3"}));
}

void TestRuleLibrary::exportImportRoundTrip()
{
    QFETCH(QString, engine);
    Library lib(engine);
    TQZQueryControl rule;
    groupedRule(rule);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("月报.2005.QZE"));
    rule.SaveRuleToFile(file);
    RuleTable table(lib.connection, QString());
    // The report name is taken from the file name, cut at its first dot, which is why the row is
    // then looked up as 月报. The group comes from the caller, and an imported rule gets order index
    // 99999.
    QVERIFY(table.importRule(file, QStringLiteral("报表中心"), QStringLiteral("日常")));
    TADOQuery row;
    table.selectRule(row, QStringLiteral("报表中心"), QStringLiteral("月报"));
    QVERIFY(!row.IsEmpty());
    QCOMPARE(row.FieldByName(QStringLiteral("OrderIndex"))->AsInteger(), 99999);
    QCOMPARE(row.FieldByName(QStringLiteral("GroupCode"))->AsString(), QStringLiteral("日常"));
    TQZQueryControl loaded;
    loaded.setReportData(&row);
    QVERIFY(loaded.LoadRule());
    // Comparing the serialized bytes covers the whole rule, its conditions, groups and sums,
    // without naming the fields one by one.
    QCOMPARE(loaded.toBytes(), rule.toBytes());
    // The same name again is refused, in any letter case of the form name.
    QVERIFY(!table.importRule(file, QStringLiteral("报表中心"), QStringLiteral("其他")));
    QCOMPARE(lib.ruleCount(), 1);
    QCOMPARE(QStringList(table.groups()), QStringList{QStringLiteral("日常")});
}

void TestRuleLibrary::damagedFileLeavesNoRow()
{
    QFETCH(QString, engine);
    Library lib(engine);
    TQZQueryControl rule;
    groupedRule(rule);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("坏.QZE"));
    rule.SaveRuleToFile(file);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    // Half of a valid file begins correctly and breaks off inside, so the reader fails partway.
    // The import must then raise StreamError and leave the rule table empty, with no row holding a
    // name but no usable rule.
    bytes.truncate(bytes.size() / 2);
    f.resize(0);
    f.write(bytes);
    f.close();
    QVERIFY_THROWS_EXCEPTION(StreamError, RuleTable(lib.connection, QString()).importRule(file, "报表中心", "日常"));
    QCOMPARE(lib.ruleCount(), 0);
}

void TestRuleLibrary::ownedConnectionsAreRemoved()
{
    QFETCH(QString, engine);
    Library lib(engine);
    TQZQueryControl rule;
    groupedRule(rule);
    lib.store(QStringLiteral("日报"), rule);
    // Taken after the fixture is open and the rule stored, so the fixture's own connections belong
    // to the baseline and only those added by OwnedConnection make a difference.
    const QStringList before = QSqlDatabase::connectionNames();
    const QString cs = connectionString(lib.scratch.params());
    {
        // The inner block matters: the connection is counted as one more while the object lives,
        // and the baseline can match again only after its destructor has run.
        OwnedConnection c(cs);
        TQzMemTable table;
        QVERIFY(RunStoredReport(c.connection(), QString(), QStringLiteral("报表中心"), QStringLiteral("日报"), table, nullptr));
        QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 1);
    }
    QCOMPARE(QSqlDatabase::connectionNames(), before);
    // An error passing to the caller releases the connection too.
    try {
        OwnedConnection c(cs);
        TQzMemTable table;
        // The table is dropped through the other connection once this one is open, so the rule is
        // still found but its statement fails. The exception leaves the block and destroys the
        // owned connection on its way to the handler.
        lib.scratch.db().exec(QStringLiteral("DROP TABLE tGoods"));
        RunStoredReport(c.connection(), QString(), QStringLiteral("报表中心"), QStringLiteral("日报"), table, nullptr);
        QFAIL("the failing statement did not raise");
    } catch (const std::exception &) {
    }
    QCOMPARE(QSqlDatabase::connectionNames(), before);
    // A refused connection string leaves nothing either.
    ConnectionParams bad = lib.scratch.params();
    // Set for both engines' rows, so the opening fails even where the scratch database is the
    // embedded one. A host beginning with a slash is a socket folder to the PostgreSQL client, so
    // no network is needed.
    bad.engine = Engine::PostgreSQL;
    bad.host = QStringLiteral("/nonexistent-socket-folder");
    bad.database = QStringLiteral("none");
    QVERIFY_THROWS_EXCEPTION(DbError, OwnedConnection(connectionString(bad)));
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void TestRuleLibrary::lookupsAreBoundAndCaseBlind()
{
    QFETCH(QString, engine);
    Library lib(engine);
    TQZQueryControl rule;
    groupedRule(rule);
    lib.store(QStringLiteral("Daily'; DROP TABLE tGoods; --"), rule);
    RuleTable table(lib.connection, QString());
    // The quote, semicolon and comment dashes belong to the name. It must match in another letter
    // case, and below also with blanks around it, while tGoods is still there afterwards.
    QVERIFY(table.exists(QStringLiteral("报表中心"), QStringLiteral("DAILY'; drop table tGoods; --")));
    TADOQuery row;
    table.selectRule(row, QStringLiteral("报表中心"), QStringLiteral(" daily'; DROP TABLE tGoods; -- "));
    QVERIFY(!row.IsEmpty());
    QVERIFY(lib.scratch.db().tableExists(QStringLiteral("tGoods")));
    // A rule-table name that is not an identifier is refused.
    test::TempAppDir app;
    // A table name cannot be bound as a value, so the name read from the settings has to be
    // checked itself. The semicolon in "tQueryReport;x" makes the constructor raise QueryError
    // before any lookup is asked for.
    app.write(QStringLiteral("ConnectSQL.ini"), "[版本]\n报表表名=tQueryReport;x\n");
    QVERIFY_THROWS_EXCEPTION(QueryError, RuleTable(lib.connection, app.path()));
}

QTEST_GUILESS_MAIN(TestRuleLibrary)
#include "tst_rulelibrary.moc"
