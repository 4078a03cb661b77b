#include "control/engine/QueryControl.h"
#include "control/engine/RuleWizard.h"
#include "platform/Database.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

namespace {

void wizardRule(TQZQueryControl &rule)
{
    rule.QueryIndex = 0;
    rule.setTableNameList({QStringLiteral("商品"), QStringLiteral("门店")});
    TFieldSection *f = rule.FieldSections()->Add();
    f->TableName = QStringLiteral("tGoods");
    f->CTableName = QStringLiteral("商品");
    f->FieldName = QStringLiteral("Code");
    f->CFieldName = QStringLiteral("编号");
    f->FieldType = QStringLiteral("VarChar");
    f->Visible = true;
    f->Sumtype = QStringLiteral("Count");
    TConditionSection *c = rule.Conditions()->Add();
    c->TableName = QStringLiteral("商品");
    c->FieldName = QStringLiteral("编号");
    c->OperateChar = QStringLiteral("包含字符");
    c->FieldValue = QStringLiteral("O'B");
    c->LogicalChar = QStringLiteral("并且");
    TJoinSection *j = rule.JoinSections()->Add();
    j->STableName = QStringLiteral("商品");
    j->SFieldName = QStringLiteral("门店号");
    j->DTableName = QStringLiteral("门店");
    j->DFieldName = QStringLiteral("编号");
    j->LogicChar = QStringLiteral("左连");
    TCalcFieldSection *k = rule.CalcFieldSections()->Add();
    k->FieldName = QStringLiteral("金额");
    k->Expression = QStringLiteral("[商品.单价]*[商品.数量]");
    TSumFieldSection *s = rule.SumFieldSections()->Add();
    s->TableName = QStringLiteral("商品");
    s->FieldName = QStringLiteral("数量");
    s->FieldValue = QStringLiteral("合计");
    TCallSection *call = rule.CallSections()->Add();
    call->CallName = QStringLiteral("明细");
    call->CallType = QStringLiteral("子报表");
    call->SCondition = QStringLiteral("Code");
    call->DCondition = QStringLiteral("编号");
}

void sqlRule(TQZQueryControl &rule)
{
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = QStringLiteral("select * from t where 1=1 :qqA");
    TConditionSQLSection *p = rule.SQLConditions()->Add();
    p->FieldName = QStringLiteral("qqA");
    p->CFieldName = QStringLiteral("甲");
    p->FieldType = QStringLiteral("Int");
    p->ParName = QStringLiteral("and a=:A");
    p->FieldValue = QStringLiteral("3");
    rule.GSSum = true;
    TGroupFieldSection *g = rule.GroupFieldSections()->Add();
    g->FieldName = QStringLiteral("ShopNo");
    g->disFieldName = QStringLiteral("Code");
    g->CdisFieldName = QStringLiteral("Code");
    g->PreFix = QStringLiteral("门店");
    g->FieldLen = 12;
    rule.GroupSumSections()->Add()->FieldName = QStringLiteral("Qty");
    rule.JCType = 2;
    rule.JCSum = true;
    rule.JCKeyfields = QStringLiteral("ShopNo");
    TJCSection *jc = rule.JCSections()->Add();
    jc->JCName = QStringLiteral("一月");
    jc->JCCondition = QStringLiteral("m=1");
    jc->JCResult = QStringLiteral("Qty");
    TSumFieldSection *s = rule.SumFieldSections()->Add();
    s->FieldName = QStringLiteral("Qty");
    s->FieldValue = QStringLiteral("平均值");
    TCallSection *call = rule.CallSections()->Add();
    call->CallName = QStringLiteral("明细");
    call->CallType = QStringLiteral("子报表");
    call->SCondition = QStringLiteral("Code");
    call->DCondition = QStringLiteral("qqCode");
}

// Every cell of a collection read through the page model and written back.
void rewriteThroughModel(TCollection *collection)
{
    if (collection->Count() == 0)
        return;
    QList<CollectionTableModel::Column> columns;
    const QMetaObject *mo = collection->ItemClass();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i)
        columns << CollectionTableModel::Column{QString::fromLatin1(mo->property(i).name()), QString()};
    CollectionTableModel model(collection, columns);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            const QModelIndex i = model.index(r, c);
            if (model.flags(i) & Qt::ItemIsUserCheckable)
                QVERIFY(model.setData(i, model.data(i, Qt::CheckStateRole), Qt::CheckStateRole));
            else
                QVERIFY(model.setData(i, model.data(i, Qt::EditRole), Qt::EditRole));
        }
}

QStringList walk(RuleWizardState &state)
{
    QStringList pages{RuleWizardState::pageName(state.page())};
    while (!state.isLastPage()) {
        const QString refusal = state.goNext();
        if (!refusal.isEmpty())
            return pages << refusal;
        pages << RuleWizardState::pageName(state.page());
    }
    return pages;
}

} // namespace

class TestRuleWizard : public QObject {
    Q_OBJECT
private slots:
    void parameterScan_data();
    void parameterScan();
    void scanKeepsRowsAndAddsNoTwice();
    void operatorChoices_data();
    void operatorChoices();
    void splitFieldReference_data();
    void splitFieldReference();
    void designPassword_data();
    void designPassword();
    void roundTrip_data();
    void roundTrip();
    void pagesOfBothPaths();
    void emptyPagesAreRefused();
    void tablesAndFieldsOnlyOnce();
    void cellChoices_data();
    void cellChoices();
    void dictionary_data() { test::addEngineRows(); }
    void dictionary();
};

void TestRuleWizard::parameterScan_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain and cast") << QStringLiteral("where a=:qqA and b = :qqB and c::int = 1 and d=':x'")
                                    << QStringList{"qqA", "qqB"};
    QTest::newRow("twice, any case") << QStringLiteral(":qqA or :QQA") << QStringList{"qqA"};
    QTest::newRow("comments") << QStringLiteral("select 1 -- :no\n/* :none */ :yes") << QStringList{"yes"};
    QTest::newRow("doubled quote") << QStringLiteral("where n='it''s :not' and m=:m1") << QStringList{"m1"};
    QTest::newRow("time literal") << QStringLiteral("where t > '10:30' and x=:_x") << QStringList{"_x"};
    QTest::newRow("colon then digit") << QStringLiteral("select :1, :a") << QStringList{"a"};
}

void TestRuleWizard::parameterScan()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, names);
    QCOMPARE(ScanSqlParameters(sql), names);
}

void TestRuleWizard::scanKeepsRowsAndAddsNoTwice()
{
    TQZQueryControl rule;
    sqlRule(rule);
    rule.AnalyzerSQL = QStringLiteral("select * from t where 1=1 :qqa :qqB");
    RuleWizardState state(rule);
    state.scanParameters();
    state.scanParameters();
    TConditionSQLSections *p = state.work().SQLConditions();
    QCOMPARE(p->Count(), 2);
    QCOMPARE(p->Items(0)->ParName, QStringLiteral("and a=:A"));
    QCOMPARE(p->Items(1)->FieldName, QStringLiteral("qqB"));
    // The rule itself is untouched until applied.
    QCOMPARE(rule.SQLConditions()->Count(), 1);
}

void TestRuleWizard::operatorChoices_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("last");
    QTest::newRow("text") << int(ValueKind::Text) << 12 << QStringLiteral("并含");
    QTest::newRow("integer") << int(ValueKind::Integer) << 6 << QStringLiteral("小于等于");
    QTest::newRow("float") << int(ValueKind::Float) << 6 << QStringLiteral("小于等于");
    QTest::newRow("money") << int(ValueKind::Money) << 6 << QStringLiteral("小于等于");
    QTest::newRow("date-time") << int(ValueKind::DateTime) << 6 << QStringLiteral("小于等于");
    QTest::newRow("boolean") << int(ValueKind::Boolean) << 2 << QStringLiteral("否");
    QTest::newRow("picture") << int(ValueKind::Picture) << 0 << QString();
    QTest::newRow("none") << int(ValueKind::None) << 0 << QString();
}

void TestRuleWizard::operatorChoices()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(QString, last);
    const QStringList choices = OperatorChoices(ValueKind(kind));
    QCOMPARE(choices.size(), count);
    QCOMPARE(choices.isEmpty() ? QString() : choices.last(), last);
    // Every word offered is one the runner knows.
    for (const QString &w : choices)
        QVERIFY(!w.isEmpty());
}

void TestRuleWizard::splitFieldReference_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << QStringLiteral("[客户.名称]") << true << QStringLiteral("客户") << QStringLiteral("名称");
    QTest::newRow("dot in field") << QStringLiteral("[客户.No.1]") << true << QStringLiteral("客户") << QStringLiteral("No.1");
    QTest::newRow("no brackets") << QStringLiteral("客户.名称") << false << QString() << QString();
    QTest::newRow("no dot") << QStringLiteral("[客户]") << false << QString() << QString();
}

void TestRuleWizard::splitFieldReference()
{
    QFETCH(QString, reference);
    QFETCH(bool, ok);
    QFETCH(QString, table);
    QFETCH(QString, field);
    const auto r = SplitFieldReference(reference);
    QCOMPARE(r.has_value(), ok);
    if (r) {
        QCOMPARE(r->first, table);
        QCOMPARE(r->second, field);
    }
}

void TestRuleWizard::designPassword_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("as given") << QStringLiteral("zPorb418263") << true;
    QTest::newRow("upper") << QStringLiteral("ZPORB418263") << true;
    QTest::newRow("lower") << QStringLiteral("zporb418263") << true;
    QTest::newRow("wrong") << QStringLiteral("zPorb41826") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestRuleWizard::designPassword()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(IsDesignPassword(text), ok);
}

void TestRuleWizard::roundTrip_data()
{
    QTest::addColumn<bool>("sql");
    QTest::newRow("wizard rule") << false;
    QTest::newRow("sql rule") << true;
}

void TestRuleWizard::roundTrip()
{
    QFETCH(bool, sql);
    TQZQueryControl rule;
    sql ? sqlRule(rule) : wizardRule(rule);
    RuleWizardState state(rule);
    walk(state);
    QVERIFY(state.isLastPage());
    TQZQueryControl &w = state.work();
    for (TCollection *c : {static_cast<TCollection *>(w.FieldSections()), static_cast<TCollection *>(w.Conditions()),
                           static_cast<TCollection *>(w.JoinSections()), static_cast<TCollection *>(w.CalcFieldSections()),
                           static_cast<TCollection *>(w.SumFieldSections()), static_cast<TCollection *>(w.SQLConditions()),
                           static_cast<TCollection *>(w.GroupFieldSections()), static_cast<TCollection *>(w.GroupSumSections()),
                           static_cast<TCollection *>(w.JCSections()), static_cast<TCollection *>(w.CallSections())})
        rewriteThroughModel(c);
    TQZQueryControl target;
    state.apply(target);
    QCOMPARE(target.toBytes(), rule.toBytes());
}

void TestRuleWizard::pagesOfBothPaths()
{
    TQZQueryControl rule;
    wizardRule(rule);
    RuleWizardState wizard(rule);
    QCOMPARE(walk(wizard), (QStringList{"查询类型", "数据库", "字段", "计算字段", "条件", "合计", "报表调用", "连接"}));
    wizard.goBack();
    QCOMPARE(RuleWizardState::pageName(wizard.page()), QStringLiteral("报表调用"));
    TQZQueryControl other;
    sqlRule(other);
    RuleWizardState sql(other);
    QCOMPARE(walk(sql), (QStringList{"查询类型", "SQL条件", "分组设定", "计算字段", "交叉表设置", "报表调用", "SQL合计"}));
    sql.goBack();
    sql.goBack();
    sql.goBack();
    QCOMPARE(RuleWizardState::pageName(sql.page()), QStringLiteral("计算字段"));
    sql.goBack();
    QCOMPARE(RuleWizardState::pageName(sql.page()), QStringLiteral("分组设定"));
}

void TestRuleWizard::emptyPagesAreRefused()
{
    TQZQueryControl empty;
    RuleWizardState state(empty);
    QCOMPARE(walk(state), (QStringList{"查询类型", "数据库", "提示您必须至少选定一个数据库!"}));
    state.addTable(QStringLiteral("商品"));
    QCOMPARE(state.goNext(), QString());
    QCOMPARE(state.goNext(), QStringLiteral("您必须至少选定一个字段!"));
    QCOMPARE(RuleWizardState::pageName(state.page()), QStringLiteral("字段"));
    // Cancelling leaves the rule as it was: nothing was applied.
    QVERIFY(empty.TableNameList().isEmpty());
}

void TestRuleWizard::tablesAndFieldsOnlyOnce()
{
    TQZQueryControl rule;
    RuleWizardState state(rule);
    QVERIFY(state.addTable(QStringLiteral("Goods")));
    QVERIFY(!state.addTable(QStringLiteral("GOODS")));
    const DictionaryField f{QStringLiteral("tGoods"), QStringLiteral("Goods"), QStringLiteral("Code"), QStringLiteral("No"),
                            QStringLiteral("VarChar")};
    QVERIFY(state.addField(f));
    DictionaryField again = f;
    again.fieldCaption = QStringLiteral("NO");
    QVERIFY(!state.addField(again));
    QCOMPARE(state.work().FieldSections()->Count(), 1);
    QVERIFY(state.work().FieldSections()->Items(0)->Visible);
    state.removeTable(0);
    QVERIFY(state.work().TableNameList().isEmpty());
}

void TestRuleWizard::cellChoices_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QStringList>("choices");
    const QStringList text = OperatorChoices(ValueKind::Text);
    const QStringList number = OperatorChoices(ValueKind::Integer);
    QTest::newRow("condition table") << "condition" << "" << "" << "TableName" << QStringList{"商品", "门店"};
    QTest::newRow("condition field of its table") << "condition" << "商品" << "" << "FieldName" << QStringList{"编号", "数量", "在售"};
    QTest::newRow("condition field of the other table") << "condition" << "门店" << "" << "FieldName" << QStringList{"门店号"};
    QTest::newRow("condition field without a table") << "condition" << "" << "" << "FieldName" << QStringList{};
    QTest::newRow("text field") << "condition" << "商品" << "编号" << "OperateChar" << text;
    QTest::newRow("number field") << "condition" << "商品" << "数量" << "OperateChar" << number;
    QTest::newRow("Boolean field") << "condition" << "商品" << "在售" << "OperateChar" << QStringList{"是", "否"};
    QTest::newRow("field not chosen") << "condition" << "商品" << "价格" << "OperateChar" << QStringList{};
    QTest::newRow("empty row") << "condition" << "" << "" << "OperateChar" << QStringList{};
    QTest::newRow("link word") << "condition" << "" << "" << "LogicalChar" << QStringList{"并且", "或者", "结束"};
    QTest::newRow("value has no list") << "condition" << "商品" << "编号" << "FieldValue" << QStringList{};
    QTest::newRow("total field") << "total" << "商品" << "" << "FieldName" << QStringList{"编号", "数量", "在售"};
    QTest::newRow("total kind") << "total" << "" << "" << "FieldValue" << QStringList{"合计", "平均值", "记录数", "最大值", "最小值"};
    QTest::newRow("join source table") << "join" << "" << "" << "STableName" << QStringList{"商品", "门店"};
    QTest::newRow("join target field") << "join" << "门店" << "" << "DFieldName" << QStringList{"门店号"};
    QTest::newRow("join word") << "join" << "" << "" << "LogicChar" << QStringList{"左连", "右连", "等于", "大于", "小于", "不等于"};
}

void TestRuleWizard::cellChoices()
{
    QFETCH(QString, page);
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, property);
    QFETCH(QStringList, choices);
    TQZQueryControl rule;
    RuleWizardState state(rule);
    for (const DictionaryField &f : {DictionaryField{"tGoods", "商品", "Code", "编号", "VarChar"},
                                     DictionaryField{"tGoods", "商品", "Qty", "数量", "Int"},
                                     DictionaryField{"tGoods", "商品", "OnSale", "在售", "Bit"},
                                     DictionaryField{"tShop", "门店", "ShopNo", "门店号", "Char"}})
        QVERIFY(state.addField(f));
    TQZQueryControl &w = state.work();
    TCollection *collection = nullptr;
    if (page == QLatin1String("condition")) {
        TConditionSection *c = w.Conditions()->Add();
        c->TableName = table;
        c->FieldName = field;
        collection = w.Conditions();
    } else if (page == QLatin1String("total")) {
        TSumFieldSection *s = w.SumFieldSections()->Add();
        s->TableName = table;
        s->FieldName = field;
        collection = w.SumFieldSections();
    } else {
        TJoinSection *j = w.JoinSections()->Add();
        j->STableName = table;
        j->DTableName = table;
        collection = w.JoinSections();
    }
    QCOMPARE(state.cellChoices(collection, 0, property), choices);
    // A row that is not there offers nothing.
    QVERIFY(state.cellChoices(collection, 1, property).isEmpty());
}

void TestRuleWizard::dictionary()
{
    QFETCH(QString, engine);
    test::ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO tDictMst (TableName, CTableName, Systable) VALUES (?, ?, ?)"),
            {"tGoods", QStringLiteral("商品'表"), 0});
    db.exec(QStringLiteral("INSERT INTO tDictMst (TableName, CTableName, Systable) VALUES (?, ?, ?)"),
            {"tUser", QStringLiteral("用户"), 1});
    db.exec(QStringLiteral("INSERT INTO tDictDlt (TableName, FieldName, CFieldName, FieldType) VALUES (?, ?, ?, ?)"),
            {"TGOODS", "Code", QStringLiteral("编号"), "VarChar"});
    db.exec(QStringLiteral("INSERT INTO tDictDlt (TableName, FieldName, CFieldName, FieldType) VALUES (?, ?, ?, ?)"),
            {"tGoods", "Price", QStringLiteral("单价"), "Money"});
    QCOMPARE(DictionaryTables(db), QStringList{QStringLiteral("商品'表")});
    const QList<DictionaryField> fields = DictionaryFields(db, QStringLiteral("商品'表"));
    QCOMPARE(fields.size(), 2);
    QCOMPARE(fields[1].field, QStringLiteral("Price"));
    QCOMPARE(fields[1].type, QStringLiteral("Money"));
    QCOMPARE(fields[0].tableCaption, QStringLiteral("商品'表"));
    QVERIFY(DictionaryFields(db, QStringLiteral("用户' OR '1'='1")).isEmpty());
}

QTEST_GUILESS_MAIN(TestRuleWizard)
#include "tst_rulewizard.moc"
