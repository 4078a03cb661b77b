#include "control/engine/QueryControl.h"
#include "control/engine/QueryRunner.h"
#include "control/engine/SqlText.h"
#include "platform/Database.h"
#include "platform/Dialect.h"
#include "platform/Money.h"
#include "tests/control/RuleTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

namespace {

const QDate Today(2026, 12, 12);

QVariant money(const char *text)
{
    return Money::parse(QLatin1String(text))->toVariant();
}

QString cell(const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (v.userType() == qMetaTypeId<Money>())
        return v.value<Money>().toString();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

QString values(const QVariantList &list)
{
    QStringList out;
    for (const QVariant &v : list)
        out << cell(v);
    return out.join(QLatin1Char('|'));
}

// The rows of a result, each as "a|b|c", the columns named first.
QStringList rows(const QueryResult &r, const QStringList &columns)
{
    QStringList out;
    for (const QueryResult::Row &row : r.rows) {
        QStringList cells;
        for (const QString &c : columns) {
            const int i = r.columnIndex(c);
            cells << (i < 0 ? QStringLiteral("?") : cell(row[i]));
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Goods of two shops, described in the data dictionary.
struct Shop {
    explicit Shop(const QString &engine) : scratch(engine, true)
    {
        Database &db = scratch.db();
        AddRuleReadableTables({QStringLiteral("tGoods")}); // beside the schema: rules may read it
        db.execScript(QStringLiteral(
            "CREATE TABLE tGoods (Id {IDENTITY}, Code VARCHAR(20), Name VARCHAR(40), Qty INTEGER,\n"
            " Price NUMERIC(19,4), Flag SMALLINT, BillDate TIMESTAMP, ShopNo VARCHAR(10));\n"));
        const QDateTime today(Today, QTime(9, 30)), before(Today.addDays(-2), QTime(9, 30));
        const QVariantList goods[] = {
            {"G1", QStringLiteral("张三"), 1, money("5.10"), 1, today, "01"},
            {"G2", QStringLiteral("李四"), 2, money("5.20"), 0, before, "01"},
            {"G3", "O'Brien", 4, money("-3.30"), 1, today, "02"},
            {"G4", QStringLiteral("张五"), 5, money("2.00"), 0, before, "02"},
        };
        for (const QVariantList &g : goods)
            db.exec(QStringLiteral("INSERT INTO tGoods (Code, Name, Qty, Price, Flag, BillDate, ShopNo)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    g);
        db.exec(QStringLiteral("INSERT INTO tDictMst (TableName, CTableName) VALUES (?, ?)"),
                {"tGoods", QStringLiteral("商品")});
        for (const char *f : {"Code", "Name", "Qty", "Price", "Flag", "BillDate", "ShopNo", "Missing"})
            db.exec(QStringLiteral("INSERT INTO tDictDlt (TableName, FieldName) VALUES (?, ?)"),
                    {"tGoods", QLatin1String(f)});
    }
    Database &db() { return scratch.db(); }
    int goodsCount() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM tGoods")).toInt(); }
    test::ScratchDatabase scratch;
};

class ScriptedUi : public QueryRunUi {
public:
    bool inputConditionValues(QList<ConditionRow> &rows, bool) override
    {
        asked = rows;
        if (!confirm)
            return false;
        for (int i = 0; i < rows.size() && i < typed.size(); ++i)
            rows[i].value = typed[i];
        return true;
    }
    void showProgress(const QString &text, int, int, int mode) override { progress << QStringLiteral("%1/%2").arg(text).arg(mode); }
    void closeProgress() override { progress << QStringLiteral("closed"); }
    void showMessage(const QString &text) override { messages << text; }

    bool confirm = true;
    QStringList typed;
    QList<ConditionRow> asked;
    QStringList progress, messages;
};

// A wizard rule over tGoods: Code and Qty shown, the others only usable.
void goodsRule(TQZQueryControl &rule)
{
    rule.QueryIndex = 0;
    rule.setTableNameList({QStringLiteral("商品")});
    const struct {
        const char *name, *caption, *type;
        bool visible;
    } fields[] = {{"Code", "编号", "varChar", true}, {"Qty", "数量", "Int", true},    {"Name", "名称", "varChar", false},
                  {"Price", "单价", "money", false}, {"Flag", "标记", "Bit", false}, {"BillDate", "日期", "DateTime", false}};
    for (const auto &f : fields) {
        TFieldSection *s = rule.FieldSections()->Add();
        s->FieldName = QLatin1String(f.name);
        s->CFieldName = QString::fromUtf8(f.caption);
        s->TableName = QStringLiteral("tGoods");
        s->CTableName = QStringLiteral("商品");
        s->FieldType = QLatin1String(f.type);
        s->Visible = f.visible;
    }
}

// "字段|比较|值|连接" per condition.
void addConditions(TQZQueryControl &rule, const QStringList &conditions)
{
    for (const QString &text : conditions) {
        const QStringList p = text.split(QLatin1Char('|'));
        TConditionSection *c = rule.Conditions()->Add();
        c->TableName = QStringLiteral("商品");
        c->FieldName = p.value(0);
        c->OperateChar = p.value(1);
        c->FieldValue = p.value(2);
        c->LogicalChar = p.value(3);
    }
}

bool anyField(const QString &, const QString &) { return true; }

const QString Select = QStringLiteral("Select DISTINCT tGoods.Code,tGoods.Qty From tGoods");
const QString Order = QStringLiteral(" Order by tGoods.Code,tGoods.Qty");
const QString Like = QStringLiteral("UPPER(tGoods.Name) LIKE UPPER(?) ESCAPE '\\'");

QueryRunContext contextFor(Shop &shop, ScriptedUi &ui, const QString &folder = QString())
{
    QueryRunContext c;
    c.data = &shop.db();
    c.today = Today;
    c.ui = &ui;
    c.errorFolder = folder;
    return c;
}

// An SQL rule with the placeholders :qqBDate and :qqCode.
void billRule(TQZQueryControl &rule, const QString &date, const QString &code)
{
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = QStringLiteral("Select Code, Qty From tGoods Where 1=1 :qqBDate :qqCode Order by Code");
    test::addCondition(rule, QStringLiteral("qqBDate"), QStringLiteral("开始日期"), QStringLiteral("DATETIME"),
                       QStringLiteral("and BillDate>=:BDate"), date);
    test::addCondition(rule, QStringLiteral("qqCode"), QStringLiteral("不是编号"), QStringLiteral("VARCHAR"),
                       QStringLiteral("and Code<>:Code"), code);
}

} // namespace

class TestQueryRunner : public QObject {
    Q_OBJECT
private slots:
    void textHelpers();
    void wizardStatements_data();
    void wizardStatements();
    void wizardAggregatesAndJoins();
    void wizardRefusals_data();
    void wizardRefusals();
    void wizardRuns_data();
    void wizardRuns();
    void failingStatementIsReported_data() { test::addEngineRows(); }
    void failingStatementIsReported();
    void conditionDialog_data() { test::addEngineRows(); }
    void conditionDialog();
    void sqlRuleStatement();
    void sqlRuleRuns_data() { test::addEngineRows(); }
    void sqlRuleRuns();
    void sqlRuleIsReadOnly_data();
    void sqlRuleIsReadOnly();
    void readingRulesRun_data();
    void readingRulesRun();
    void nulInTypedValue_data() { test::addEngineRows(); }
    void nulInTypedValue();
    void groupedRuleWithCalcAndTotals_data() { test::addEngineRows(); }
    void groupedRuleWithCalcAndTotals();
    void crossTabAutomatic_data() { test::addEngineRows(); }
    void crossTabAutomatic();
    void crossTabDefined_data() { test::addEngineRows(); }
    void crossTabDefined();
    void selectListNames_data();
    void selectListNames();
    void sqlRuleTitles_data() { test::addEngineRows(); }
    void sqlRuleTitles();
};

void TestQueryRunner::textHelpers()
{
    QCOMPARE(ReplaceSQLPlaceholder(QStringLiteral("a :qqDate2 b :qqDate c"), QStringLiteral("qqDate"), QStringLiteral("x")),
             QStringLiteral("a :qqDate2 b  x  c"));
    QCOMPARE(ReplaceSQLPlaceholder(QStringLiteral(":qqA"), QStringLiteral("qqA"), QStringLiteral(" ")),
             QStringLiteral("   "));
    QCOMPARE(CutAfterLastBracket(QStringLiteral(" (a) and ")), QStringLiteral(" (a)"));
    QCOMPARE(CutAfterLastBracket(QStringLiteral("no bracket")), QString());
    const QString hundred(100, QLatin1Char('x'));
    QCOMPARE(WrapSQLText(hundred).split(QLatin1Char('\r')).size(), 2);
    QCOMPARE(WrapSQLText(hundred).split(QLatin1Char('\r')).first().size(), 78);
    QCOMPARE(WrapSQLText(hundred).split(QLatin1Char('\r')).last().size(), 22);
    const QStringList long80 = WrapSQLText(QString(78 + 79 * 78 + 80 + 5, QLatin1Char('y'))).split(QLatin1Char('\r'));
    QCOMPARE(long80.size(), 81);
    QCOMPARE(long80.at(79).size(), 80);
    QCOMPARE(firstTopLevelFrom(QStringLiteral("select FromShop, (select 1 from t) x, 'from' from tGoods")), 45);
    const PositionalStatement b = bindNamedParameters(QStringLiteral("a = :Code and b = ':x' and c::text = :code and d = :Other"),
                                                 {{QStringLiteral("CODE"), QStringLiteral("G1")}});
    QCOMPARE(b.text, QStringLiteral("a = ? and b = ':x' and c::text = ? and d = ?"));
    QCOMPARE(values(b.values), QStringLiteral("G1|G1|"));
}

void TestQueryRunner::wizardStatements_data()
{
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("bound");

    QTest::newRow("no condition values: no order") << QStringList{"数量|等于||结束"} << Select << "";
    QTest::newRow("integer equal") << QStringList{"数量|等于|5|结束"}
                                   << Select + " Where  (tGoods.Qty = ?)" + Order << "5";
    QTest::newRow("starts with") << QStringList{"名称|前几个字符是|张|结束"}
                                 << Select + " Where  (" + Like + ")" + Order << "张%";
    QTest::newRow("ends with") << QStringList{"名称|后几个字符是|四|结束"} << Select + " Where  (" + Like + ")" + Order
                               << "%四";
    QTest::newRow("contains, wildcards escaped") << QStringList{"名称|包含字符|50%_off|结束"}
                                                 << Select + " Where  (" + Like + ")" + Order << "%50\\%\\_off%";
    QTest::newRow("does not contain") << QStringList{"名称|不包含字符|x|结束"}
                                      << Select + " Where  (NOT " + Like + ")" + Order << "%x%";
    QTest::newRow("not empty asks no value") << QStringList{"名称|不为空||结束"}
                                             << Select + " Where  (tGoods.Name Is Not Null)" + Order << "";
    QTest::newRow("Boolean 否") << QStringList{"标记|等于|否|结束"} << Select + " Where  (tGoods.Flag = ?)" + Order << "0";
    QTest::newRow("Boolean 是") << QStringList{"标记|是|是|结束"} << Select + " Where  (tGoods.Flag = ?)" + Order << "1";
    QTest::newRow("Boolean not empty") << QStringList{"标记|不为空||结束"}
                                       << Select + " Where  (tGoods.Flag Is Not Null)" + Order << "";
    QTest::newRow("list") << QStringList{"编号|并含|G1, 'G3'|结束"}
                          << Select + " Where  (tGoods.Code In (?, ?))" + Order << "G1|G3";
    QTest::newRow("today") << QStringList{"日期|大于等于|toDay|结束"}
                           << Select + " Where  (tGoods.BillDate >= ?)" + Order << "2026-12-12";
    QTest::newRow("date") << QStringList{"日期|小于|2026-12-01|结束"}
                          << Select + " Where  (tGoods.BillDate < ?)" + Order << "2026-12-01";
    QTest::newRow("quotes and injection stay values")
        << QStringList{"数量|大于|1|并且", "名称|等于|O'Brien|或者", "编号|等于|5 or 1=1|结束"}
        << Select + " Where  (tGoods.Qty > ?)  and  (tGoods.Name = ?) Or (tGoods.Code = ?)" + Order
        << "1|O'Brien|5 or 1=1";
    QTest::newRow("money") << QStringList{"单价|小于等于|5.10|结束"} << Select + " Where  (tGoods.Price <= ?)" + Order
                           << "5.1000";
    // A condition on a field the rule does not hold writes no dangling WHERE.
    QTest::newRow("only an unknown field") << QStringList{"颜色|等于|红|结束"} << Select + Order << "";
}

void TestQueryRunner::wizardStatements()
{
    QFETCH(QStringList, conditions);
    QFETCH(QString, sql);
    QFETCH(QString, bound);
    TQZQueryControl rule;
    goodsRule(rule);
    addConditions(rule, conditions);
    const BuiltStatement s = BuildWizardSQL(rule, Dialect(Engine::SQLite), Today, anyField);
    QCOMPARE(s.sql, sql);
    QCOMPARE(values(s.values), bound);
}

void TestQueryRunner::wizardAggregatesAndJoins()
{
    TQZQueryControl rule;
    goodsRule(rule);
    rule.FieldSections()->Items(1)->Sumtype = QStringLiteral("sum");
    const Dialect d(Engine::PostgreSQL);
    QCOMPARE(BuildWizardSQL(rule, d, Today, anyField).sql,
             QStringLiteral("Select DISTINCT tGoods.Code,Sum(tGoods.Qty) as Qty From tGoods Group by tGoods.Code"));
    addConditions(rule, {QStringLiteral("编号|等于|G1|结束")});
    QCOMPARE(BuildWizardSQL(rule, d, Today, anyField).sql,
             QStringLiteral("Select DISTINCT tGoods.Code,Sum(tGoods.Qty) as Qty From tGoods Where  (tGoods.Code = ?)"
                            " Group by tGoods.Code Order by tGoods.Code,Qty"));

    // Joins follow the conditions with one And; without conditions no And.
    TQZQueryControl joined;
    goodsRule(joined);
    TFieldSection *stock = joined.FieldSections()->Add();
    stock->FieldName = QStringLiteral("Code");
    stock->CFieldName = QStringLiteral("库存编号");
    stock->TableName = QStringLiteral("t_Stock");
    stock->CTableName = QStringLiteral("库存");
    TJoinSection *j = joined.JoinSections()->Add();
    j->STableName = QStringLiteral("商品");
    j->SFieldName = QStringLiteral("编号");
    j->DTableName = QStringLiteral("库存");
    j->DFieldName = QStringLiteral("库存编号");
    j->LogicChar = QStringLiteral("左连");
    const QString select = QStringLiteral("Select DISTINCT tGoods.Code,tGoods.Qty From tGoods,t_Stock");
    QCOMPARE(BuildWizardSQL(joined, d, Today, anyField).sql,
             select + QStringLiteral(" Where  (tGoods.Code = t_Stock.Code)") + Order);
    addConditions(joined, {QStringLiteral("数量|等于|2|结束")});
    QCOMPARE(BuildWizardSQL(joined, d, Today, anyField).sql,
             select + QStringLiteral(" Where  (tGoods.Qty = ?) And  (tGoods.Code = t_Stock.Code)") + Order);

    // No chosen table: no statement.
    TQZQueryControl empty;
    QVERIFY(BuildWizardSQL(empty, d, Today, anyField).sql.isEmpty());
}

void TestQueryRunner::wizardRefusals_data()
{
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QString>("sumtype");
    QTest::addColumn<QString>("table");
    QTest::newRow("a number that does not parse") << QStringList{"数量|等于|5 or 1=1|结束"} << "" << "tGoods";
    QTest::newRow("a date that does not parse") << QStringList{"日期|等于|yesterday|结束"} << "" << "tGoods";
    QTest::newRow("an unknown comparison word") << QStringList{"数量|像|5|结束"} << "" << "tGoods";
    QTest::newRow("an unknown link word") << QStringList{"数量|等于|5|; drop"} << "" << "tGoods";
    QTest::newRow("an unknown aggregate") << QStringList{} << "Drop" << "tGoods";
    QTest::newRow("a table name that is no identifier") << QStringList{} << "" << "tGoods;delete from tGoods";
    QTest::newRow("a field the dictionary lacks") << QStringList{} << "" << "tOther";
}

void TestQueryRunner::wizardRefusals()
{
    QFETCH(QStringList, conditions);
    QFETCH(QString, sumtype);
    QFETCH(QString, table);
    TQZQueryControl rule;
    goodsRule(rule);
    addConditions(rule, conditions);
    rule.FieldSections()->Items(1)->Sumtype = sumtype;
    rule.FieldSections()->Items(0)->TableName = table;
    auto dictionary = [](const QString &t, const QString &) { return t == QLatin1String("tGoods"); };
    QVERIFY_THROWS_EXCEPTION(QueryError, BuildWizardSQL(rule, Dialect(Engine::SQLite), Today, dictionary));
}

void TestQueryRunner::wizardRuns_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("expected");
    const struct {
        const char *name;
        QStringList conditions;
        QStringList expected;
    } cases[] = {
        {"a quote in a value", {"名称|等于|O'Brien|结束"}, {"G3|4"}},
        {"an injection finds nothing", {"编号|等于|G1' or '1'='1|结束"}, {}},
        {"starts with", {"名称|前几个字符是|张|结束"}, {"G1|1", "G4|5"}},
        {"list", {"编号|并含|G1,G3|结束"}, {"G1|1", "G3|4"}},
        {"not empty", {"名称|不为空||结束"}, {"G1|1", "G2|2", "G3|4", "G4|5"}},
        {"today", {"日期|大于等于|today|结束"}, {"G1|1", "G3|4"}},
        {"Boolean", {"标记|等于|否|结束"}, {"G2|2", "G4|5"}},
        {"money", {"单价|大于|5.10|结束"}, {"G2|2"}},
        {"does not contain", {"名称|不包含字符|张|并且", "数量|大于|1|结束"}, {"G2|2", "G3|4"}},
    };
    for (const QString &engine : test::engines())
        for (const auto &c : cases)
            QTest::addRow("%s %s", qPrintable(engine), c.name) << engine << c.conditions << c.expected;
}

void TestQueryRunner::wizardRuns()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, conditions);
    QFETCH(QStringList, expected);
    Shop shop(engine);
    ScriptedUi ui;
    TQZQueryControl rule;
    goodsRule(rule);
    addConditions(rule, conditions);
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui)));
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join(QLatin1Char('\n'))));
    QCOMPARE(rows(rule.Result(), {QStringLiteral("Code"), QStringLiteral("Qty")}), expected);
    // The row kinds column is there, empty on data rows; the fields show
    // their display names.
    QVERIFY(rule.Result().kindColumn() >= 0);
    QCOMPARE(rule.Result().columns[rule.Result().columnIndex(QStringLiteral("Code"))].caption, QStringLiteral("编号"));
    QCOMPARE(ui.progress, (QStringList{QStringLiteral("正在查询数据.../4"), QStringLiteral("closed")}));
}

void TestQueryRunner::failingStatementIsReported()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    ScriptedUi ui;
    QTemporaryDir folder;
    TQZQueryControl rule;
    goodsRule(rule);
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui, folder.path())));
    QCOMPARE(int(rule.Result().rows.size()), 4);

    // A column the dictionary knows but the table lacks: the server refuses.
    TFieldSection *missing = rule.FieldSections()->Add();
    missing->FieldName = QStringLiteral("Missing");
    missing->CFieldName = QStringLiteral("缺少");
    missing->TableName = QStringLiteral("tGoods");
    missing->CTableName = QStringLiteral("商品");
    missing->Visible = true;
    QVERIFY(!RunQueryControl(rule, contextFor(shop, ui, folder.path())));
    QFile error(folder.filePath(QStringLiteral("Error.txt")));
    QVERIFY(error.open(QIODevice::ReadOnly));
    const QString sql = QString::fromUtf8(error.readAll());
    QCOMPARE(sql, QStringLiteral("Select DISTINCT tGoods.Code,tGoods.Qty,tGoods.Missing From tGoods"));
    QCOMPARE(ui.messages, QStringList{QStringLiteral("查询规则设置错误!\n") + sql});
    QCOMPARE(int(rule.Result().rows.size()), 4); // the rows before stay

    // A folder that cannot be written never hides the message.
    ui.messages.clear();
    QVERIFY(!RunQueryControl(rule, contextFor(shop, ui, QStringLiteral("/nonexistent/folder"))));
    QCOMPARE(ui.messages.size(), 1);

    // A value that does not fit its field fails the run with the message.
    ui.messages.clear();
    TQZQueryControl bad;
    goodsRule(bad);
    addConditions(bad, {QStringLiteral("数量|等于|5 or 1=1|结束")});
    QVERIFY(!RunQueryControl(bad, contextFor(shop, ui)));
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY(ui.messages.first().startsWith(QStringLiteral("查询规则设置错误!")));
}

void TestQueryRunner::conditionDialog()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    ScriptedUi ui;
    TQZQueryControl rule;
    goodsRule(rule);
    addConditions(rule, {QStringLiteral("名称|等于||结束")});
    rule.Result().open = true;
    rule.Result().rows.resize(7);

    ui.confirm = false;
    QVERIFY(!RunQueryControl(rule, contextFor(shop, ui)));
    QCOMPARE(ui.asked.size(), 1);
    QCOMPARE(ui.asked.first().field, QStringLiteral("商品__名称"));
    QCOMPARE(ui.asked.first().op, QStringLiteral("等于"));
    QVERIFY(ui.messages.isEmpty());
    QCOMPARE(int(rule.Result().rows.size()), 7); // untouched

    ui.confirm = true;
    ui.typed = {QStringLiteral("李四")};
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui)));
    QCOMPARE(rows(rule.Result(), {QStringLiteral("Code")}), QStringList{QStringLiteral("G2")});
    QCOMPARE(rule.ConditionSummary, QStringLiteral("名称 = [李四]"));
    // The stored rule keeps its condition as designed.
    QVERIFY(rule.Conditions()->Items(0)->FieldValue.isEmpty());
}

void TestQueryRunner::sqlRuleStatement()
{
    TQZQueryControl rule;
    billRule(rule, QStringLiteral("TODAY"), QStringLiteral("G2"));
    SqlRuleStatement s = BuildSqlRuleStatement(rule, Today);
    QCOMPARE(s.sql, QStringLiteral("Select Code, Qty From tGoods Where 1=1  and BillDate>=:BDate   and Code<>:Code "
                                   " Order by Code"));
    QCOMPARE(s.values.value(QStringLiteral("BDATE")).toDateTime(), QDateTime(Today, QTime(0, 0)));
    QCOMPARE(s.values.value(QStringLiteral("CODE")).toString(), QStringLiteral("G2"));
    QCOMPARE(s.summary, QStringLiteral("开始日期TODAY,不是编号G2"));

    // Without a value the placeholder and its colon become three blanks.
    billRule(rule, QString(), QString());
    rule.SQLConditions()->Delete(0);
    rule.SQLConditions()->Delete(0);
    s = BuildSqlRuleStatement(rule, Today);
    QCOMPARE(s.sql, QStringLiteral("Select Code, Qty From tGoods Where 1=1         Order by Code"));
    QVERIFY(s.values.isEmpty());

    // Typed by the type word; what does not fit is refused.
    TQZQueryControl typed;
    typed.AnalyzerSQL = QStringLiteral("select 1 :qqFlag :qqQty");
    TConditionSQLSection *flag = typed.SQLConditions()->Add();
    flag->FieldName = QStringLiteral("qqFlag");
    flag->FieldType = QStringLiteral("bit");
    flag->ParName = QStringLiteral("and Flag=:Flag");
    flag->FieldValue = QStringLiteral("是");
    TConditionSQLSection *qty = typed.SQLConditions()->Add();
    qty->FieldName = QStringLiteral("qqQty");
    qty->FieldType = QStringLiteral("money");
    TConditionSQLSection *count = typed.SQLConditions()->Add();
    count->FieldName = QStringLiteral("qqCount");
    count->FieldType = QStringLiteral("smallint");
    count->ParName = QStringLiteral("and Qty=:Count");
    count->FieldValue = QStringLiteral(" 3 ");
    qty->ParName = QStringLiteral("and Qty=:Qty");
    qty->FieldValue = QStringLiteral("2.50");
    s = BuildSqlRuleStatement(typed, Today);
    QCOMPARE(s.values.value(QStringLiteral("FLAG")).toInt(), 1);
    QCOMPARE(cell(s.values.value(QStringLiteral("QTY"))), QStringLiteral("2.5000"));
    QCOMPARE(s.values.value(QStringLiteral("COUNT")).typeId(), QMetaType::LongLong);
    qty->FieldValue = QStringLiteral("2 or 1=1");
    QVERIFY_THROWS_EXCEPTION(QueryError, BuildSqlRuleStatement(typed, Today));
    // A fragment holding its own placeholder is refused, not filled forever.
    qty->FieldValue = QStringLiteral("2");
    qty->ParName = QStringLiteral("and Qty=:qqQty");
    QVERIFY_THROWS_EXCEPTION(QueryError, BuildSqlRuleStatement(typed, Today));
}

void TestQueryRunner::sqlRuleRuns()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    ScriptedUi ui;
    TQZQueryControl rule;
    billRule(rule, QStringLiteral("today"), QStringLiteral("O'Brien"));
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui)));
    QCOMPARE(rows(rule.Result(), {QStringLiteral("Code"), QStringLiteral("Qty")}),
             (QStringList{QStringLiteral("G1|1"), QStringLiteral("G3|4")}));

    // A missing value is asked for; the stored parameter stays empty.
    TQZQueryControl asked;
    billRule(asked, QStringLiteral("2026-12-01"), QString());
    ui.typed = {QStringLiteral("2026-12-01"), QStringLiteral("G1")};
    QVERIFY(RunQueryControl(asked, contextFor(shop, ui)));
    QCOMPARE(ui.asked.size(), 2);
    QCOMPARE(ui.asked.at(1).field, QStringLiteral("不是编号"));
    QCOMPARE(rows(asked.Result(), {QStringLiteral("Code")}),
             (QStringList{QStringLiteral("G2"), QStringLiteral("G3"), QStringLiteral("G4")}));
    QVERIFY(asked.SQLConditions()->Items(1)->FieldValue.isEmpty());
    ui.confirm = false;
    QVERIFY(!RunQueryControl(asked, contextFor(shop, ui)));
}

void TestQueryRunner::sqlRuleIsReadOnly_data()
{
    // Each text tries to write, to leave the read-only transaction, or to
    // reach the server's files and programs. <dir> is an empty folder that
    // a file would appear in; `file` names the file the text would make.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("file");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, const char *sql, const char *file = "") {
            test::engineRow(engine, QLatin1String(name)) << QString::fromUtf8(sql) << QString::fromUtf8(file);
        };
        row("delete", "DELETE FROM tGoods");
        row("two statements", "select 1; delete from tGoods");
        row("writing with rows back", "INSERT INTO tGoods (Code) VALUES ('X') RETURNING Code");
        row("a comment hides the kind", "/* select */ delete from tGoods");
        row("select into", "select Code into tStolen from tGoods");
        // Past the text check, the engine's own parse refuses these.
        row("two reading statements", "select 1 AS a; select 2 AS b");
        if (engine == QLatin1String("postgres")) {
            row("E'' quote trick", "select E'\\''; commit; delete from tGoods; select ''");
            row("$$ quote trick", "select $$'$$; commit; delete from tGoods; select ''");
            row("no columns", "select from tGoods");
            row("read-only transaction", "select nextval('tgoods_id_seq') AS n");
            row("nested comment trick", "/* /* */ select */ delete from tGoods");
            row("writing common table expression", "WITH d AS (DELETE FROM tGoods RETURNING Code) SELECT Code FROM d");
            row("copy to a program", "COPY (select 1) TO PROGRAM 'touch <dir>/ran'", "ran");
            row("copy to a file", "COPY tGoods TO '<dir>/copied.txt'", "copied.txt");
            row("read a server file", "select pg_read_file('PG_VERSION') AS v");
            row("read a file, qualified", "select pg_catalog.PG_READ_BINARY_FILE('PG_VERSION') AS v");
            row("list a server folder", "select * from pg_ls_dir('.') AS f");
            row("name in unicode escapes", "select U&\"pg_r\\0065ad_file\"('PG_VERSION') AS v");
            row("large object to a file", "select lo_export(1, '<dir>/lo.txt') AS v");
            row("statement in a text", "select query_to_xml('select * from tGoods', true, false, '') AS x");
        } else {
            row("attach", "ATTACH '<dir>/attached.db' AS x", "attached.db");
            row("vacuum into", "VACUUM INTO '<dir>/copy.db'", "copy.db");
            row("pragma write", "PRAGMA query_only = 0");
            row("load an extension", "select load_extension('<dir>/none') AS v");
        }
    }
}

void TestQueryRunner::sqlRuleIsReadOnly()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(QString, file);
    Shop shop(engine);
    ScriptedUi ui;
    QTemporaryDir dir;
    // The server may run as another account: it could write here.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = QString(sql).replace(QStringLiteral("<dir>"), dir.path());
    // Refused by the check before it runs: the rule error and a reason.
    QString message;
    try {
        RunQueryControl(rule, contextFor(shop, ui));
    } catch (const QueryError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QStringLiteral("another error: ") + QString::fromUtf8(e.what());
    }
    QVERIFY2(message.startsWith(QStringLiteral("查询规则设置错误!\n")) && message.size() > 12, qPrintable(message));
    QCOMPARE(shop.goodsCount(), 4);
    QVERIFY(!shop.db().tableExists(QStringLiteral("tStolen")));
    if (!file.isEmpty())
        QVERIFY(!QFileInfo::exists(dir.filePath(file)));
    QCOMPARE(ui.progress.last(), QStringLiteral("closed"));
    // The connection is usable for writing again afterwards.
    shop.db().exec(QStringLiteral("UPDATE tGoods SET Qty = Qty WHERE Code = ?"), {"G1"});
    // Inside the caller's open transaction a rule's statement does not run.
    if (engine == QLatin1String("postgres")) {
        rule.AnalyzerSQL = QStringLiteral("select Code from tGoods");
        Transaction work(shop.db());
        QVERIFY_THROWS_EXCEPTION(QueryError, RunQueryControl(rule, contextFor(shop, ui)));
    }
}

void TestQueryRunner::readingRulesRun_data()
{
    // Texts the check must not mistake for writes: writing words in strings,
    // quoted names and comments, semicolons in strings, brackets first.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("first");
    for (const QString &engine : test::engines()) {
        auto row = [&](const char *name, const char *sql, const char *first) {
            test::engineRow(engine, QLatin1String(name)) << QString::fromUtf8(sql) << QString::fromUtf8(first);
        };
        row("words in a string", "select 'delete; insert into' AS w from tGoods where Name = 'O''Brien'",
            "delete; insert into");
        row("quoted name", "select Code AS \"Update\" from tGoods where Qty = 4", "G3");
        row("comments first", "-- goods\n/* list */ select Code from tGoods where Qty = 5", "G4");
        row("common table expression", "with g as (select Code, Qty from tGoods) select Code from g where Qty = 2",
            "G2");
        row("values", "values (7)", "7");
        if (engine == QLatin1String("postgres")) {
            row("brackets first", "/* /* nested */ */ (select Code from tGoods where Qty = 5)", "G4");
            row("escape string", "select E'it\\'s; delete' AS w", "it's; delete");
            row("dollar string", "select $q$a;b 'delete'$q$ AS w", "a;b 'delete'");
        } else {
            row("bracketed name", "select Code AS [delete] from tGoods where Qty = 1", "G1");
        }
    }
}

void TestQueryRunner::readingRulesRun()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(QString, first);
    Shop shop(engine);
    ScriptedUi ui;
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = sql;
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui)));
    QVERIFY(!rule.Result().rows.empty());
    QCOMPARE(cell(rule.Result().rows.front().at(0)), first);
}

void TestQueryRunner::nulInTypedValue()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    ScriptedUi ui;
    const QString typed = QStringLiteral("G1") + QChar(0) + QStringLiteral("x");
    const QString refused = QStringLiteral("含有空字符(NUL)");

    // A wizard rule: the value typed in the condition dialog.
    TQZQueryControl wizard;
    goodsRule(wizard);
    addConditions(wizard, {QStringLiteral("编号|等于||结束")});
    ui.typed = {typed};
    QVERIFY(!RunQueryControl(wizard, contextFor(shop, ui)));
    QCOMPARE(ui.messages.size(), 1);
    QCOMPARE(ui.messages.first(), QStringLiteral("“编号”的值含有空字符(NUL),不能查询,请重新输入"));
    // As a pattern too.
    ui.messages.clear();
    TQZQueryControl pattern;
    goodsRule(pattern);
    addConditions(pattern, {QStringLiteral("名称|包含字符||结束")});
    QVERIFY(!RunQueryControl(pattern, contextFor(shop, ui)));
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages.first().contains(refused), qPrintable(ui.messages.first()));

    // An SQL rule: the parameter's value.
    TQZQueryControl sql;
    billRule(sql, QString(), QString());
    ui.typed = {QStringLiteral("2026-12-01"), typed};
    QString message;
    try {
        RunQueryControl(sql, contextFor(shop, ui));
    } catch (const QueryError &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QStringLiteral("another error: ") + QString::fromUtf8(e.what());
    }
    QCOMPARE(message, QStringLiteral("“不是编号”的值含有空字符(NUL),不能查询,请重新输入"));
}

void TestQueryRunner::groupedRuleWithCalcAndTotals()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    ScriptedUi ui;
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = QStringLiteral("Select ShopNo, Code, Qty, Price From tGoods Order by ShopNo, Code");
    test::groupByShop(rule);
    TCalcFieldSection *calc = rule.CalcFieldSections()->Add();
    calc->FieldName = QStringLiteral("金额");
    calc->Expression = QStringLiteral("[计算.Price]*[计算.Qty]");
    TSumFieldSection *sum = rule.SumFieldSections()->Add();
    sum->FieldName = QStringLiteral("金额");
    sum->FieldValue = QStringLiteral("合计");
    TSumFieldSection *count = rule.SumFieldSections()->Add();
    count->FieldName = QStringLiteral("Qty");
    count->FieldValue = QStringLiteral("记录数");
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui)));
    // 5.10*1 + 5.20*2 - 3.30*4 + 2.00*5 = 12.30. The group summary runs
    // before the calculated columns, which leave header and subtotal rows
    // empty; the count takes the four data rows only.
    QCOMPARE(rows(rule.Result(), {"ShopNo", "Code", "Qty", "金额", "VostrelID"}),
             (QStringList{"| 门店01|||3", "01|G1|1|5.1000|0", "01|G2|2|10.4000|0", "|小计:|3||4", "||||1",
                          "| 门店02|||3", "02|G3|4|-13.2000|0", "02|G4|5|10.0000|0", "|小计:|9||4", "||||1",
                          "||4|12.3000|4"}));
    QVERIFY(ui.messages.isEmpty());
}

void TestQueryRunner::crossTabAutomatic()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    ScriptedUi ui;
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    // The FROM of a column name and a sub-select come before the real one.
    rule.AnalyzerSQL = QStringLiteral("Select ShopNo, Name, Qty, (select 1 from tDictMst where 1=0) AS FromNone"
                                      " From tGoods Where 1=1 :qqMin Order by ShopNo");
    TConditionSQLSection *min = rule.SQLConditions()->Add();
    min->FieldName = QStringLiteral("qqMin");
    min->FieldType = QStringLiteral("INT");
    min->ParName = QStringLiteral("and Qty >= :Min");
    min->FieldValue = QStringLiteral("2");
    rule.JCType = 1;
    rule.JCField = QStringLiteral("Name");
    rule.JCResultField = QStringLiteral("Qty");
    rule.JCKeyfields = QStringLiteral("ShopNo");
    rule.JCSum = true;
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui)));
    // Columns from the values with Qty >= 2 only (the parameter reaches the
    // distinct values too); a quote in a value is no trouble.
    const QStringList columns{"ShopNo", "李四", "O'Brien", "张五", "小计", "VostrelID"};
    QCOMPARE(rows(rule.Result(), columns),
             (QStringList{"01|2|||2|", "02||4|5|9|", "|2|4|5|11|4"}));
    // The stored rule gained no total items.
    QCOMPARE(rule.SumFieldSections()->Count(), 0);

    // Without the parameter the statement stays as it was.
    rule.JCType = 0;
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui)));
    QCOMPARE(rule.Result().columnIndex(QStringLiteral("小计")), -1);
    QCOMPARE(int(rule.Result().rows.size()), 3);
}

void TestQueryRunner::crossTabDefined()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    ScriptedUi ui;
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = QStringLiteral("Select Flag, ShopNo, Qty From tGoods");
    rule.JCType = 2;
    rule.JCKeyfields = QStringLiteral("Flag");
    rule.JCSum = true;
    const struct {
        const char *name, *condition;
    } columns[] = {{"本店", "ShopNo='01'"}, {"外店", "ShopNo<>'01'"}};
    for (const auto &c : columns) {
        TJCSection *s = rule.JCSections()->Add();
        s->JCName = QString::fromUtf8(c.name);
        s->JCCondition = QLatin1String(c.condition);
        s->JCResult = QStringLiteral("Qty");
    }
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui)));
    QCOMPARE(rows(rule.Result(), {"Flag", "本店", "外店", "小计", "VostrelID"}),
             (QStringList{"0|2|5|7|", "1|1|4|5|", "|3|9|12|4"}));
}

void TestQueryRunner::selectListNames_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names"); // empty: not told
    QTest::newRow("plain columns") << "Select Code, ShopNo, Qty From tGoods" << QStringList{"Code", "ShopNo", "Qty"};
    QTest::newRow("qualified and quoted") << "select g.Code, g.\"Name\", [Qty] from tGoods g"
                                          << QStringList{"Code", "Name", "Qty"};
    QTest::newRow("aliases with and without AS")
        << "SELECT Code AS GoodsCode, SUM(Qty) Total, Price \"单价\" FROM tGoods GROUP BY Code, Price"
        << QStringList{"GoodsCode", "Total", "单价"};
    QTest::newRow("expressions keep their text")
        << "select count(*), Qty * 2, CASE WHEN Qty > 1 THEN 'x' END, Price - Qty from tGoods"
        << QStringList{"count(*)", "Qty * 2", "CASE WHEN Qty > 1 THEN 'x' END", "Price - Qty"};
    QTest::newRow("commas inside brackets and quotes")
        << "select COALESCE(Name, 'a,b') AS n, DISTINCTNAME from tGoods" << QStringList{"n", "DISTINCTNAME"};
    QTest::newRow("distinct, no FROM of its own")
        << "select distinct Code, (select max(Qty) from tGoods) AS m from tGoods" << QStringList{"Code", "m"};
    QTest::newRow("the main SELECT after WITH")
        << "WITH x AS (SELECT Code FROM tGoods) SELECT Code AS c, \"小计\" FROM x" << QStringList{"c", "小计"};
    QTest::newRow("without FROM") << "select 1 AS One where 1 = 1" << QStringList{"One"};
    QTest::newRow("a star") << "select *, Code from tGoods" << QStringList{};
    QTest::newRow("a table's star") << "select g.* from tGoods g" << QStringList{};
}

void TestQueryRunner::selectListNames()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QCOMPARE(qz::selectListNames(sql), names);
}

// A rule's SQL without captions shows its columns by the names its text
// writes, on both engines (PostgreSQL folded them to lower case and named
// an expression after its function).
void TestQueryRunner::sqlRuleTitles()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    ScriptedUi ui;
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = QStringLiteral("Select Code, ShopNo, Qty AS TotalQty, Price * 2, count(*) OVER () From tGoods "
                                      "Where Code = 'G1'");
    QVERIFY(RunQueryControl(rule, contextFor(shop, ui)));
    QStringList titles;
    for (const QueryColumn &c : rule.Result().columns)
        titles << (c.caption.isEmpty() ? c.name : c.caption);
    QCOMPARE(titles, (QStringList{"Code", "ShopNo", "TotalQty", "Price * 2", "count(*) OVER ()", "Vostrelid"}));
    QCOMPARE(rows(rule.Result(), {QStringLiteral("Code"), QStringLiteral("TotalQty")}), QStringList{"G1|1"});
    // A star leaves the names to the table, spelled as the schema spells them.
    TQZQueryControl star;
    star.QueryIndex = 1;
    star.AnalyzerSQL = QStringLiteral("Select * From tGoods Where Code = 'G1'");
    QVERIFY(RunQueryControl(star, contextFor(shop, ui)));
    QCOMPARE(star.Result().columns.at(1).name, QStringLiteral("Code"));
}

QTEST_GUILESS_MAIN(TestQueryRunner)
#include "tst_queryrunner.moc"
