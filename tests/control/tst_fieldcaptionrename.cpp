// The report manager's batch rename: a field's display name changes with
// every reference a wizard rule makes to it by that name, so the rule still
// runs and shows the new name; a name its table already shows is left; SQL
// rules rename their parameters; the rules listed are written at once.
#include "control/engine/FieldCaptionRename.h"
#include "control/engine/QueryControl.h"
#include "control/engine/QueryRunner.h"
#include "control/engine/RuleLibrary.h"
#include "platform/AdoConnection.h"
#include "platform/AdoQuery.h"
#include "platform/Money.h"
#include "tests/control/RuleTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

namespace {

// A wizard rule over tGoods (商品): 编号, 数量 and 单价, a condition and a
// total on 数量, a join of 编号 with itself, and 金额 = [商品.数量]*[商品.单价].
void goodsRule(TQZQueryControl &rule)
{
    // QueryIndex 0 goes here with a rule built from sections; the SQL rules in the tests below set
    // it to 1 and fill AnalyzerSQL instead.
    rule.QueryIndex = 0;
    rule.setTableNameList({QStringLiteral("商品")});
    const struct {
        const char *name, *caption, *type;
    } fields[] = {{"Code", "编号", "varChar"}, {"Qty", "数量", "Int"}, {"Price", "单价", "money"}};
    // The captions are UTF-8 bytes in a char literal, so they go through fromUtf8; QLatin1String
    // would turn each byte into a character of its own. The other two texts are plain ASCII.
    for (const auto &f : fields) {
        TFieldSection *s = rule.FieldSections()->Add();
        s->FieldName = QLatin1String(f.name);
        s->CFieldName = QString::fromUtf8(f.caption);
        s->TableName = QStringLiteral("tGoods");
        s->CTableName = QStringLiteral("商品");
        s->FieldType = QLatin1String(f.type);
        s->Visible = true;
    }
    // The condition points to its field by the display names 商品 and 数量, not by tGoods and Qty.
    // That is why a changed caption has to be carried over to here, or the condition would name a
    // field that no longer exists.
    TConditionSection *c = rule.Conditions()->Add();
    c->TableName = QStringLiteral("商品");
    c->FieldName = QStringLiteral("数量");
    c->OperateChar = QStringLiteral("大于");
    c->FieldValue = QStringLiteral("1");
    c->LogicalChar = QStringLiteral("结束");
    TJoinSection *j = rule.JoinSections()->Add();
    // Both ends of the join name the same field, so one rename has to change two places in one
    // join.
    j->STableName = j->DTableName = QStringLiteral("商品");
    j->SFieldName = j->DFieldName = QStringLiteral("编号");
    j->LogicChar = QStringLiteral("等于");
    TCalcFieldSection *calc = rule.CalcFieldSections()->Add();
    calc->FieldName = QStringLiteral("金额");
    // Here the captions sit inside a text, as [table.field]. A rename must replace the field part
    // between the brackets and leave the rest of the formula alone.
    calc->Expression = QStringLiteral("[商品.数量]*[商品.单价]");
    TSumFieldSection *sum = rule.SumFieldSections()->Add();
    sum->TableName = QStringLiteral("商品");
    sum->FieldName = QStringLiteral("数量");
    sum->FieldValue = QStringLiteral("合计");
}

// Where the rule names its fields: captions, condition, join, total, formula.
QStringList references(const TQZQueryControl &rule)
{
    // The result has five entries in a fixed order: 0 captions, 1 condition, 2 join, 3 total, 4
    // formula. The tests compare by that position. Items(0) is read without a count check, so the
    // rule needs at least one condition, join, total and calculated column, as goodsRule gives it.
    QStringList captions;
    for (int i = 0; i < rule.FieldSections()->Count(); ++i)
        captions << rule.FieldSections()->Items(i)->CFieldName;
    // Both join ends go into one entry, so a rename that changed one end only would show as
    // 商品编号=编号.
    return {captions.join(QLatin1Char(',')), rule.Conditions()->Items(0)->FieldName,
            rule.JoinSections()->Items(0)->SFieldName + QLatin1Char('=') + rule.JoinSections()->Items(0)->DFieldName,
            rule.SumFieldSections()->Items(0)->FieldName, rule.CalcFieldSections()->Items(0)->Expression};
}

} // namespace

// The first two tests call RenameFieldCaptions on a rule held in memory; the third goes through
// RenameFieldCaptionsInRules on rules stored in a database, then loads and runs the changed one.
// Qt Test runs a _data slot first and then the test of the same name once for each of its rows.
class TestFieldCaptionRename : public QObject {
    Q_OBJECT
private slots:
    void wizardRule_data();
    void wizardRule();
    void sqlRuleParameters();
    void listedRulesWrittenTogether_data() { test::addEngineRows(); }
    void listedRulesWrittenTogether();
};

void TestFieldCaptionRename::wizardRule_data()
{
    QTest::addColumn<int>("match");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newCaption");
    QTest::addColumn<int>("renamed");
    QTest::addColumn<int>("clashes");
    QTest::addColumn<QStringList>("references");
    // The match kind travels through the table as an int; wizardRule casts it back to
    // CaptionMatch.
    const int byField = int(CaptionMatch::FieldName), byCaption = int(CaptionMatch::DisplayName);
    // The formula ends in +[计算.数量], which goodsRule does not write; wizardRule appends it before
    // the rename.
    const QStringList unchanged = {QStringLiteral("编号,数量,单价"), QStringLiteral("数量"), QStringLiteral("编号=编号"),
                                   QStringLiteral("数量"), QStringLiteral("[商品.数量]*[商品.单价]+[计算.数量]")};
    // Caption, condition, total and formula change, but [计算.数量] stays: its table part is 计算, not
    // 商品, so it means a calculated column.
    const QStringList qtyRenamed = {QStringLiteral("编号,件数,单价"), QStringLiteral("件数"),
                                    QStringLiteral("编号=编号"), QStringLiteral("件数"),
                                    QStringLiteral("[商品.件数]*[商品.单价]+[计算.数量]")};
    QTest::newRow("by display name") << byCaption << "数量" << "件数" << 1 << 0 << qtyRenamed;
    // Two rules in one row: qTY finds the field Qty whatever the case, and the blanks around the
    // new name are dropped before it is stored.
    QTest::newRow("by field name in any case") << byField << "qTY" << " 件数 " << 1 << 0 << qtyRenamed;
    QTest::newRow("a field name is no display name") << byCaption << "Qty" << "件数" << 0 << 0 << unchanged;
    // The caption and both ends of the join change; condition, total and formula speak of other
    // fields and stay.
    QTest::newRow("join follows") << byCaption << "编号" << "商品编号" << 1 << 0
                                  << QStringList{QStringLiteral("商品编号,数量,单价"), QStringLiteral("数量"),
                                                 QStringLiteral("商品编号=商品编号"), QStringLiteral("数量"),
                                                 QStringLiteral("[商品.数量]*[商品.单价]+[计算.数量]")};
    // 单价 is already the caption of Price. With two fields of that name [商品.单价] could mean either,
    // so the field is left and counted as a clash instead of a rename.
    QTest::newRow("name the table shows already") << byCaption << "数量" << "单价" << 0 << 1 << unchanged;
    // The field's own name is no clash with itself, so both counts stay 0.
    QTest::newRow("same name") << byCaption << "数量" << "数量" << 0 << 0 << unchanged;
    // 金额 exists only as a calculated column, and those are not searched for the name.
    QTest::newRow("no such field") << byCaption << "金额" << "总额" << 0 << 0 << unchanged;
    // A new name of blanks only is empty once trimmed, and nothing is renamed.
    QTest::newRow("empty new name") << byCaption << "数量" << "  " << 0 << 0 << unchanged;
}

void TestFieldCaptionRename::wizardRule()
{
    QFETCH(int, match);
    QFETCH(QString, name);
    QFETCH(QString, newCaption);
    QFETCH(int, renamed);
    QFETCH(int, clashes);
    QFETCH(QStringList, references);
    TQZQueryControl rule;
    goodsRule(rule);
    // A calculated column of that name is not the field.
    rule.CalcFieldSections()->Items(0)->Expression += QStringLiteral("+[计算.数量]");
    // The counts are of fields, not of places changed: 数量 to 件数 changes four entries of the list
    // and still gives fields 1.
    const CaptionRenameCount c = RenameFieldCaptions(rule, CaptionMatch(match), name, newCaption);
    QCOMPARE(c.fields, renamed);
    QCOMPARE(c.clashes, clashes);
    // The local variable references hides the function of that name, so the function is called
    // with a leading double colon.
    QCOMPARE(::references(rule), references);
}

void TestFieldCaptionRename::sqlRuleParameters()
{
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = QStringLiteral("Select Code From tGoods Where 1=1 :qqName :qqCode");
    // The parameter's name qqName is also the placeholder :qqName in the statement. A rename may
    // change CFieldName only; a changed FieldName would no longer fit the SQL.
    test::addCondition(rule, QStringLiteral("qqName"), QStringLiteral("名称"), QStringLiteral("VARCHAR"),
                       QStringLiteral("and Name=:Name"), QString());
    test::addCondition(rule, QStringLiteral("qqCode"), QStringLiteral("编号"), QStringLiteral("VARCHAR"),
                       QStringLiteral("and Code=:Code"), QString());
    // QQNAME finds qqName, so matching by field name ignores case for parameters too. Each of the
    // two calls hits one parameter and leaves the other.
    QCOMPARE(RenameFieldCaptions(rule, CaptionMatch::FieldName, QStringLiteral("QQNAME"), QStringLiteral("商品名称")).fields,
             1);
    QCOMPARE(RenameFieldCaptions(rule, CaptionMatch::DisplayName, QStringLiteral("编号"), QStringLiteral("商品编号")).fields,
             1);
    QCOMPARE(rule.SQLConditions()->Items(0)->CFieldName, QStringLiteral("商品名称"));
    QCOMPARE(rule.SQLConditions()->Items(1)->CFieldName, QStringLiteral("商品编号"));
    // The placeholders and the statement stay as they were.
    QCOMPARE(rule.SQLConditions()->Items(0)->FieldName, QStringLiteral("qqName"));
    QCOMPARE(rule.AnalyzerSQL, QStringLiteral("Select Code From tGoods Where 1=1 :qqName :qqCode"));
}

// The rules of the list are read, renamed and written in one go; a rule not
// listed, and a listed one without the field, keep their bytes; the renamed
// rule still runs, its column showing the new name.
void TestFieldCaptionRename::listedRulesWrittenTogether()
{
    QFETCH(QString, engine);
    test::ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    AddRuleReadableTables({QStringLiteral("tGoods")}); // beside the schema: rules may read it
    db.execScript(QStringLiteral("CREATE TABLE tGoods (Id {IDENTITY}, Code VARCHAR(20), Qty INTEGER, Price NUMERIC(19,4));\n"));
    for (const QVariantList &g : {QVariantList{"G1", 1, Money::parse(QStringLiteral("5.10"))->toVariant()},
                                  QVariantList{"G2", 2, Money::parse(QStringLiteral("5.20"))->toVariant()}})
        db.exec(QStringLiteral("INSERT INTO tGoods (Code, Qty, Price) VALUES (?, ?, ?)"), g);
    // The dictionary ties tGoods to 商品, the table name the rule uses. The field rows below carry
    // no display name, so 编号, 数量 and 单价 come from the rule itself.
    db.exec(QStringLiteral("INSERT INTO tDictMst (TableName, CTableName) VALUES (?, ?)"), {"tGoods", QStringLiteral("商品")});
    for (const char *f : {"Code", "Qty", "Price"})
        db.exec(QStringLiteral("INSERT INTO tDictDlt (TableName, FieldName) VALUES (?, ?)"), {"tGoods", QLatin1String(f)});
    TADOConnection connection;
    connection.setParams(scratch.params());
    connection.Open();
    // goods and other have the same content, so other would be renamed as well if the group it is
    // stored in were ignored.
    TQZQueryControl goods, other, sql;
    goodsRule(goods);
    goodsRule(other);
    sql.QueryIndex = 1;
    sql.AnalyzerSQL = QStringLiteral("Select Code From tGoods");
    test::storeRule(db, connection, QStringLiteral("商品数量"), goods, QStringLiteral("日常"));
    test::storeRule(db, connection, QStringLiteral("统计"), sql, QStringLiteral("日常"));
    test::storeRule(db, connection, QStringLiteral("别组"), other, QStringLiteral("月结"));
    // Reads the stored bytes straight from the table, by report name alone; that is enough because
    // the three names differ.
    auto stored = [&](const QString &name) {
        return db.scalar(QStringLiteral("SELECT ReportDB FROM tQueryReport WHERE ReportName = ?"), {name}).toByteArray();
    };
    const QByteArray otherBefore = stored(QStringLiteral("别组")), sqlBefore = stored(QStringLiteral("统计"));

    RuleTable table(connection, QString());
    TADOQuery rows;
    table.selectGroup(rows, QStringLiteral("日常"));
    // The cursor stands on 统计, the last row, before the call. A rename that began at the current
    // row would miss 商品数量 and report no rule; the check on ReportName below shows the cursor on 统计
    // afterwards.
    rows.Last();
    const RulesRenamed done = RenameFieldCaptionsInRules(connection.database(), table.name(), rows,
                                                         CaptionMatch::DisplayName, QStringLiteral("数量"),
                                                         QStringLiteral("件数"));
    QCOMPARE(done.rules, 1);
    QCOMPARE(done.fields, 1);
    QCOMPARE(rows.FieldByName(QStringLiteral("ReportName"))->AsString(), QStringLiteral("统计"));
    QCOMPARE(stored(QStringLiteral("别组")), otherBefore);
    QCOMPARE(stored(QStringLiteral("统计")), sqlBefore);

    // The rule is loaded anew from the table, so the checks see what was written and not an object
    // in memory.
    TADOQuery row;
    table.selectRule(row, QStringLiteral("报表中心"), QStringLiteral("商品数量"));
    TQZQueryControl renamed;
    renamed.setReportData(&row);
    QVERIFY(renamed.LoadRule());
    // Entry 1 is the condition's field, see references().
    QCOMPARE(references(renamed).value(1), QStringLiteral("件数"));
    QVERIFY(RunRuleWithTotals(renamed, db, QString(), nullptr));
    const QueryResult &result = renamed.Result();
    QStringList captions;
    for (const QueryColumn &c : result.columns)
        captions << c.caption;
    QVERIFY2(captions.contains(QStringLiteral("件数")), qPrintable(captions.join(QLatin1Char(','))));
    // The condition 件数 > 1 still picks G2 only, and 金额 is worked out.
    const int code = result.columnIndex(QStringLiteral("Code"));
    QVERIFY(code >= 0);
    // G1 has Qty 1 and fails 1 > 1, G2 has 2 and passes. The result may also hold a total row
    // whose Code is neither, so rows other than G2 are accepted as long as they are not G1.
    int dataRows = 0;
    for (const auto &r : result.rows)
        if (r.value(code).toString() == QLatin1String("G2"))
            ++dataRows;
        else
            QVERIFY(r.value(code).toString() != QLatin1String("G1"));
    QCOMPARE(dataRows, 1);
}

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it.
QTEST_MAIN(TestFieldCaptionRename)
#include "tst_fieldcaptionrename.moc"
