/*
 * Checks the structure table TQZRctStr together with the helpers that translate database errors
 * and add conditions to SQL text. Its sections describe columns; from them come captions,
 * defaults, lookups and the required flag of the fields. Some tests use a table in memory only,
 * the others run once for each engine against a database set up by the fixture. Those follow a
 * structure into tRctStr and back, open filtered queries, and save records to a table, with the
 * database itself asked for the outcome.
 */
#include "framework/data/QzADODB.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "platform/MessageService.h"
#include "platform/Money.h"
#include "tests/framework/data/DataModuleFixture.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

// A slot ending in _data supplies rows for the slot of the same name, which Qt Test then runs once
// for each row. Where the rows come from addEngineRows, the test fetches the engine and builds its
// fixture from it.
class TestRctStr : public QObject {
    Q_OBJECT
private slots:
    void indexOfField_data();
    void indexOfField();
    void translateDbError_data();
    void translateDbError();
    void conditionPlacement_data();
    void conditionPlacement();
    void newRecordDefaults();
    void moneyShownWithThousands();
    void deleteRenumbersLines();
    void roundTripThroughTable_data() { test::addEngineRows(); }
    void roundTripThroughTable();
    void openFilteredBindsValues_data() { test::addEngineRows(); }
    void openFilteredBindsValues();
    void applyFieldText_data();
    void applyFieldText();
    void saveRecords_data() { test::addEngineRows(); }
    void saveRecords();
    void saveRecordsSingle_data() { test::addEngineRows(); }
    void saveRecordsSingle();
};

namespace {

using Fixture = test::DataModuleFixture;

// Appends a section and returns it, so a test can set further members on it. The section belongs
// to the table's collection, and the order of calls gives its index.
TMstSection *addSection(TQZRctStr &s, const QString &field, const QString &caption = QString())
{
    TMstSection *sec = s.MstSections()->AddSection();
    sec->FieldName = field;
    sec->CFieldName = caption;
    return sec;
}

} // namespace

void TestRctStr::indexOfField_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expression");
    // A field name of the form "expression as alias" is split in two: the alias is what the
    // section is found by, the expression is what stands before it.
    QTest::newRow("alias of an expression") << "Price*Qty as Total" << "" << "Total" << true << "Price*Qty";
    QTest::newRow("alias, other letter case") << "Price*Qty AS Total" << "" << "TOTAL" << true << "Price*Qty";
    // Nothing is found here, yet the expression is still checked, as it does not depend on the
    // search.
    QTest::newRow("expression is no name") << "Price*Qty as Total" << "" << "Price*Qty" << false << "Price*Qty";
    QTest::newRow("plain name") << "ItemCode" << "" << "itemcode" << true << "ItemCode";
    // The column in brackets after the table name takes the place of the field name as the
    // expression. The section is still found by its field name.
    QTest::newRow("bracket key") << "Name" << "tWorker[WorkerName]" << "Name" << true << "WorkerName";
}

void TestRctStr::indexOfField()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, tableName);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    QFETCH(QString, expression);
    TQZRctStr s;
    // Takes index 0, so a hit gives 1 and cannot be confused with a search that returns the first
    // section by default.
    addSection(s, QStringLiteral("Other"));
    TMstSection *sec = addSection(s, fieldName);
    sec->TableName = tableName;
    QCOMPARE(s.MstSections()->IndexOfField(asked), found ? 1 : -1);
    QCOMPARE(sec->expression(), expression);
}

void TestRctStr::translateDbError_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("translated");
    // Two replacements meet in this row: the phrase about the value, and the word Field, which is
    // translated on its own.
    QTest::newRow("must have a value") << "Field 'Code' must have a value" << "字段 'Code' 值不能为空";
    // This rule drops the whole message, including the "Field x" at its end, while most others
    // replace just the phrase they match.
    QTest::newRow("duplicate key: whole text") << "Cannot insert duplicate key row in Field x" << "主键字段不得重复!";
    // Only "not a valid float" is replaced here, so the "is" stays. In the longer text about a
    // floating point value the "is" goes as well.
    QTest::newRow("float") << "'x' is not a valid float" << "'x' is 您输入的数字不合法";
    // The match ignores letter case, and the full stop after the phrase is kept.
    QTest::newRow("key violation, any case") << "KEY VIOLATION." << "主键字段不得重复.";
    // "is not a valid date" is the beginning of this text. The longer phrase has to be tried
    // first, or " and time" would be left over at the end.
    QTest::newRow("date") << "'y' is not a valid date and time" << "'y' 您输入的日期不合法";
    // The fields' own conversion texts, each whole.
    QTest::newRow("number typed") << "'1.2.3' is not a valid floating point value" << "'1.2.3' 您输入的数字不合法";
    QTest::newRow("date only") << "'y' is not a valid date" << "'y' 您输入的日期不合法";
    QTest::newRow("time") << "'25:61' is not a valid time" << "'25:61' 您输入的时间不合法";
    QTest::newRow("integer") << "'1-2' is not a valid integer value" << "'1-2' 您输入的整数不合法";
    QTest::newRow("yes or no") << "'maybe' is not a valid boolean value" << "'maybe' 您输入的逻辑值不合法";
    QTest::newRow("out of range")
        << "99999 is not a valid value for field 'Qty'. The allowed range is -32768 to 32767"
        << "99999 超出字段'Qty'允许的范围(-32768 到 32767)";
    QTest::newRow("not editing") << "Dataset not in edit or insert mode" << "非编辑状态不能编辑";
    // Both phrases have a rule of their own, but only the one for the missing value is applied;
    // "Key violation" stays in English.
    QTest::newRow("first rule wins") << "Key violation: must have a value" << "Key violation: 值不能为空";
    // The word is replaced at each place and in either letter case, apart from the rule that the
    // first phrase wins.
    QTest::newRow("field everywhere") << "field A, FIELD B" << "字段 A, 字段 B";
    // A message without a known phrase comes back unchanged, so its information is not lost.
    QTest::newRow("unknown") << "disk full" << "disk full";
}

void TestRctStr::translateDbError()
{
    QFETCH(QString, text);
    QFETCH(QString, translated);
    QCOMPARE(TranslateDBError(text), translated);
}

void TestRctStr::conditionPlacement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("result");
    QTest::newRow("no where") << "Select * from tMaterial" << "ItemCode = ?"
                              << "Select * from tMaterial WHERE (ItemCode = ?)";
    QTest::newRow("old clause with OR keeps its meaning")
        << "select * from t where a = 1 or b = 2" << "c = ?" << "select * from t WHERE (a = 1 or b = 2) AND (c = ?)";
    QTest::newRow("before ORDER BY") << "select * from t where a = 1 order by a" << "c = ?"
                                     << "select * from t WHERE (a = 1) AND (c = ?) order by a";
    QTest::newRow("no where, GROUP BY") << "select a, count(*) from t group by a" << "b = ?"
                                        << "select a, count(*) from t WHERE (b = ?) group by a";
    QTest::newRow("where only inside a sub-query")
        << "select * from t where_x join (select k from u where k > 0) s on s.k = t.k order by 1" << "t.a = ?"
        << "select * from t where_x join (select k from u where k > 0) s on s.k = t.k WHERE (t.a = ?) order by 1";
    QTest::newRow("outer where after a sub-query")
        << "select * from t where k in (select k from u where x = 1 or y = 2) or z = 3" << "a = ?"
        << "select * from t WHERE (k in (select k from u where x = 1 or y = 2) or z = 3) AND (a = ?)";
    // A keyword inside a quoted text is data. Taking it for the clause would cut the statement in
    // the middle of the literal.
    QTest::newRow("words in quotes") << "select 'where' as w from t order by w" << "a = ?"
                                     << "select 'where' as w from t WHERE (a = ?) order by w";
    // Without a condition no WHERE is added, but the semicolon at the end is still removed.
    QTest::newRow("empty condition") << "select * from t;" << "" << "select * from t";
}

void TestRctStr::conditionPlacement()
{
    QFETCH(QString, sql);
    QFETCH(QString, condition);
    QFETCH(QString, result);
    QCOMPARE(AddSqlCondition(sql, condition), result);
}

void TestRctStr::newRecordDefaults()
{
    TQZRctStr s;
    // The defaults are texts as they may stand in a structure: '1' with its quotes and the bare
    // word true both have to give a true boolean.
    addSection(s, QStringLiteral("Flag"))->DefaultValue = QStringLiteral("'1'");
    addSection(s, QStringLiteral("Other"))->DefaultValue = QStringLiteral("true");
    // A section without a default: the boolean field must read as false in a new record.
    addSection(s, QStringLiteral("Off"));
    // This text stands for the current time and is not a value to be stored as it is.
    addSection(s, QStringLiteral("Day"))->DefaultValue = QStringLiteral("系统时间");
    // The spaces outside and the quotes are both removed, which leaves abc.
    addSection(s, QStringLiteral("Name"))->DefaultValue = QStringLiteral(" 'abc' ");
    s.FieldDefs().Add(QStringLiteral("Flag"), TFieldType::ftBoolean);
    s.FieldDefs().Add(QStringLiteral("Other"), TFieldType::ftBoolean);
    s.FieldDefs().Add(QStringLiteral("Off"), TFieldType::ftBoolean);
    s.FieldDefs().Add(QStringLiteral("Day"), TFieldType::ftDateTime);
    s.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
    // A column with no section at all. It gets no default and stays null.
    s.FieldDefs().Add(QStringLiteral("Free"), TFieldType::ftString, 20);
    s.CreateTable();
    s.Open();
    QStringList handled;
    // The handler takes over the assignment, so it has to store the text itself. Its setAsString
    // does not call it again, as the single entry checked at the end shows.
    s.FieldByName(QStringLiteral("Name"))->OnSetText = [&](TField *f, const QString &text) {
        handled << text;
        f->setAsString(text);
    };
    // This call fills in the defaults. Nothing is assigned by the test between here and the
    // checks.
    s.Append();
    QCOMPARE(s.FieldByName(QStringLiteral("Flag"))->AsBoolean(), true);
    QCOMPARE(s.FieldByName(QStringLiteral("Other"))->AsBoolean(), true);
    QCOMPARE(s.FieldByName(QStringLiteral("Off"))->AsBoolean(), false);
    QCOMPARE(s.FieldByName(QStringLiteral("Day"))->AsDateTime().date(), QDate::currentDate());
    QCOMPARE(s.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("abc"));
    QVERIFY(s.FieldByName(QStringLiteral("Free"))->IsNull());
    // The text handler sees the default, as if typed.
    QCOMPARE(handled, QStringList{QStringLiteral("abc")});
}

void TestRctStr::moneyShownWithThousands()
{
    TQZRctStr s;
    s.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftCurrency);
    s.FieldDefs().Add(QStringLiteral("Rate"), TFieldType::ftFloat);
    s.CreateTable();
    s.Open();
    s.AppendRecord({Money::parse("1234.5")->toVariant(), 0.125});
    // The format was not set by the test: a currency column gets it when the table is built, while
    // the plain float below keeps an empty one.
    QCOMPARE(s.FieldByName(QStringLiteral("Amount"))->DisplayFormat(), QStringLiteral("#,##0.00"));
    QCOMPARE(s.FieldByName(QStringLiteral("Amount"))->DisplayText(), QStringLiteral("1,234.50"));
    QVERIFY(s.FieldByName(QStringLiteral("Rate"))->DisplayFormat().isEmpty());
}

void TestRctStr::deleteRenumbersLines()
{
    TQZRctStr s;
    s.FieldDefs().Add(QStringLiteral("ItemIndex"), TFieldType::ftInteger);
    s.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    // The names differ in letter case on purpose, here from setIndexName and further down between
    // ItemField and its column, so the lookups have to ignore it.
    s.IndexDefs().Add(QStringLiteral("Itemidx"), QStringLiteral("ItemIndex"));
    s.CreateTable();
    s.setIndexName(QStringLiteral("ItemIdx"));
    // Names the column that holds the line number. The table numbers new records in it by itself,
    // as the loop below sets the code only.
    s.ItemField = QStringLiteral("itemindex");
    s.Open();
    for (const char *code : {"a", "b", "c"}) {
        s.Append();
        s.FieldByName(QStringLiteral("Code"))->setAsString(QString::fromLatin1(code));
        s.Post();
    }
    s.First();
    QCOMPARE(s.FieldByName(QStringLiteral("ItemIndex"))->AsInteger(), 1);
    s.Last();
    QCOMPARE(s.FieldByName(QStringLiteral("ItemIndex"))->AsInteger(), 3);
    int posts = 0;
    // Attached after the three records were posted, so the counter sees only what the deletion
    // causes.
    s.AfterPost = [&](TDataSet *) { ++posts; };
    // Removes the middle line b. The line after it moves from 3 to 2, while the one before it
    // keeps its number.
    s.setRecNo(2);
    s.Delete();
    QCOMPARE(posts, 0); // renumbering is no edit of the user's
    QCOMPARE(s.RecordCount(), 2);
    QStringList lines;
    // Walks the table in the order of the index, so both the numbers and the sequence are checked:
    // 1a, then 2c.
    for (s.First(); !s.Eof(); s.Next())
        lines << s.FieldByName(QStringLiteral("ItemIndex"))->AsString() + s.FieldByName(QStringLiteral("Code"))->AsString();
    QCOMPARE(lines, (QStringList{QStringLiteral("1a"), QStringLiteral("2c")}));
}

void TestRctStr::roundTripThroughTable()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // Saving a structure does not create its row. SaveToTable returns false for an unknown code,
    // so the row has to be there first.
    f.db().exec(QStringLiteral("INSERT INTO tRctStr (RctCode, RctName) VALUES (?, ?)"),
                {QStringLiteral("BTest"), QStringLiteral("测试")});
    TQZRctStr s;
    TMstSection *code = addSection(s, QStringLiteral("ItemCode"), QStringLiteral("编号"));
    // Values unlike the defaults are chosen for the members, so that the comparison after loading
    // can show that they were really stored.
    code->CanNull = false;
    code->TableName = QStringLiteral("tMaterial[ItemCode]");
    code->ActionType = QStringLiteral("BMaterial");
    // An expression with an alias, to see that both the search by name and the caption of the
    // query column work through "Total".
    TMstSection *total = addSection(s, QStringLiteral("Price*2 as Total"), QStringLiteral("合计"));
    total->displaySize = 80;
    total->Visible = false;
    TFindsection *find = s.FindSections()->AddSection();
    find->FieldName = QStringLiteral("ItemName");
    find->OperateChar = QStringLiteral("包含于");
    find->FieldType = QStringLiteral("Varchar");
    s.SQLMstSQL = QStringLiteral("Select ItemCode, Price*2 as Total from tMaterial");
    s.MstTableName = QStringLiteral("tMaterial");
    s.ConditionRemark = QStringLiteral("说明");
    QVERIFY(s.SaveToTable(QStringLiteral("BTest")));
    QVERIFY(!s.SaveToTable(QStringLiteral("NoSuchCode"))); // no row: nothing written
    // Counts the rows to make sure that the refused save has not added one either.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tRctStr")).toInt(), 1);

    TQZRctStr read;
    addSection(read, QStringLiteral("Stale")); // cleared by the load
    QVERIFY(read.LoadFromTable(QStringLiteral("btest"))); // codes ignore letter case
    // The code is kept as it was asked for, not as it is spelled in the row.
    QCOMPARE(read.Code(), QStringLiteral("btest"));
    QCOMPARE(read.MstSections()->Count(), 2);
    QCOMPARE(read.MstSections()->Section(0)->CFieldName, QStringLiteral("编号"));
    QCOMPARE(read.MstSections()->Section(0)->CanNull, false);
    QCOMPARE(read.MstSections()->Section(0)->TableName, QStringLiteral("tMaterial[ItemCode]"));
    QCOMPARE(read.MstSections()->Section(0)->ActionType, QStringLiteral("BMaterial"));
    QCOMPARE(read.MstSections()->Section(1)->displaySize, 80);
    QCOMPARE(read.MstSections()->Section(1)->Visible, false);
    QCOMPARE(read.MstSections()->IndexOfField(QStringLiteral("Total")), 1);
    QCOMPARE(read.FindSections()->Count(), 1);
    QCOMPARE(read.FindSections()->Section(0)->OperateChar, QStringLiteral("包含于"));
    QCOMPARE(read.MstSQL(), s.SQLMstSQL);
    QCOMPARE(read.MstTableName, QStringLiteral("tMaterial"));
    QCOMPARE(read.ConditionRemark, QStringLiteral("说明"));
    // An unknown code leaves an empty structure.
    QVERIFY(!read.LoadFromTable(QStringLiteral("Other")));
    QCOMPARE(read.MstSections()->Count(), 0);

    // The record query gives the table its columns, captions and rules.
    TQZRctStr table;
    table.FieldDefs().Add(QStringLiteral("Old"), TFieldType::ftString, 5);
    // The second argument makes the table take its columns from the record query. The old
    // definitions are dropped, and the table ends up open and empty.
    QVERIFY(table.LoadStructure(QStringLiteral("BTest"), true));
    QVERIFY(table.Active());
    QCOMPARE(table.IsEmpty(), true);
    QVERIFY(!table.FindField(QStringLiteral("Old")));
    QCOMPARE(table.FieldByName(QStringLiteral("ItemCode"))->DisplayLabel(), QStringLiteral("编号"));
    // Comes from CanNull being false in the section that belongs to this column.
    QVERIFY(table.FieldByName(QStringLiteral("ItemCode"))->Required());
    QCOMPARE(table.FieldByName(QStringLiteral("Total"))->DisplayLabel(), QStringLiteral("合计"));
    // Loading also sets the line number column and its index, so the first record appended gets
    // number 1 without further setup.
    QCOMPARE(table.ItemField, QStringLiteral("itemindex"));
    QCOMPARE(table.IndexName().toUpper(), QStringLiteral("ITEMIDX"));
    table.Append();
    QCOMPARE(table.FieldByName(QStringLiteral("ItemIndex"))->AsInteger(), 1);
    table.Cancel();

    // A damaged stream is told and loads nothing.
    f.db().exec(QStringLiteral("UPDATE tRctStr SET RctData = ?"), {QByteArray("TPF0\x09TQZRctStr")});
    ScriptedMessages messages;
    QVERIFY(!read.LoadFromTable(QStringLiteral("BTest")));
    QCOMPARE(read.MstSections()->Count(), 0);
    // The caller gets false, and the user gets one message, which ScriptedMessages records instead
    // of showing it.
    QCOMPARE(messages.requests().size(), 1);
}

void TestRctStr::openFilteredBindsValues()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // The quote would end an SQL literal and the percent sign is a wildcard for LIKE. The name can
    // be found only if the value is bound as a parameter and not pasted into the text.
    for (const auto &[code, name] : {std::pair{"A1", "O'Brien 100%"}, {"A2", "Plain"}, {"B1", "Other"}})
        f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName) VALUES (?, ?)"),
                    {QString::fromLatin1(code), QString::fromLatin1(name)});
    TQZRctStr s;
    // The clause matches all three rows, so it is the added condition that makes the difference.
    s.SQLMstSQL = QStringLiteral("select ItemCode, ItemName from tMaterial where ItemCode like 'A%' or ItemCode = 'B1' order by ItemCode");
    TQZADOQuery q;
    q.setConnection(&f.conn);
    QVERIFY(s.OpenFiltered(QStringLiteral("ItemName = ?"), {QStringLiteral("O'Brien 100%")}, &q));
    // One row proves the brackets as well: without them the condition would join only the part for
    // B1, and A2 would come back too.
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("ItemCode"))->AsString(), QStringLiteral("A1"));
    // The old clause keeps its OR, the top rows apply after the order.
    QVERIFY(s.OpenFiltered(QStringLiteral("ItemName <> ?"), {QStringLiteral("Plain")}, &q, 1));
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("ItemCode"))->AsString(), QStringLiteral("A1"));
    // A limit of 0 gives no rows but still the columns, which is a way to learn the shape of a
    // result.
    QVERIFY(s.OpenFiltered(QString(), {}, &q, 0));
    QCOMPARE(q.RecordCount(), 0);
    QVERIFY(q.FindField(QStringLiteral("ItemName")));
}

void TestRctStr::applyFieldText_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");  // ItemName afterwards
    QTest::addColumn<QString>("model"); // Model afterwards
    QTest::addColumn<bool>("picker");
    test::addEngineColumn();
    for (const QString &e : test::engines()) {
        // The engine goes in front of the row name, which keeps the names of the rows distinct.
        const QByteArray tag = e.toLatin1() + ": ";
        // The typed text has spaces around it and a quote in it. The search trims it, yet the
        // field keeps the text as typed.
        QTest::newRow(tag + "code found fills both") << e << "ItemCode" << " A'1 " << "机油" << "X5" << false;
        // A code that is not found leaves name and model as they were and calls the picker.
        QTest::newRow(tag + "code not found opens the picker") << e << "ItemCode" << "Z9" << "old" << "M" << true;
        QTest::newRow(tag + "name found fills one") << e << "Alt" << "滤清器" << "old" << "B2" << false;
        // For a field other than the code no picker opens; the dependent field is emptied, so that
        // no value of a former match stays beside the new text.
        QTest::newRow(tag + "other field not found clears") << e << "Alt" << "无" << "old" << "" << false;
    }
}

void TestRctStr::applyFieldText()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QString, model);
    QFETCH(bool, picker);
    Fixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model) VALUES (?, ?, ?)"),
                {QStringLiteral("A'1"), QStringLiteral("机油"), QStringLiteral("X5")});
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Model) VALUES (?, ?, ?)"),
                {QStringLiteral("B2"), QStringLiteral("滤清器"), QStringLiteral("B2")});
    TQZRctStr s;
    // ItemCode fills the name (its own expression) and the model (a column).
    addSection(s, QStringLiteral("ItemCode"))->TableName = QStringLiteral("tMaterial[ItemCode]");
    // Names the section whose text fills this one. With nothing in brackets, the value comes from
    // the section's own expression, here ItemName.
    addSection(s, QStringLiteral("ItemName"))->LookupKey = QStringLiteral("ItemCode");
    // The column in brackets names the source of the value when it is not the section's own
    // expression.
    addSection(s, QStringLiteral("Model"))->LookupKey = QStringLiteral("ItemCode[Model]");
    // Alt looks a name up and fills the model alone.
    addSection(s, QStringLiteral("Alt"))->TableName = QStringLiteral("tMaterial[ItemName]");
    addSection(s, QStringLiteral("Model2 as Model2"))->LookupKey = QStringLiteral("Alt[Model]");
    for (const char *n : {"ItemCode", "ItemName", "Model", "Alt", "Model2"})
        s.FieldDefs().Add(QString::fromLatin1(n), TFieldType::ftString, 30);
    s.CreateTable();
    s.Open();
    s.Append();
    // Known old values, so each row can tell a field that was filled from one left alone and one
    // that was cleared.
    s.FieldByName(QStringLiteral("ItemName"))->setAsString(QStringLiteral("old"));
    s.FieldByName(QStringLiteral("Model"))->setAsString(QStringLiteral("M"));
    s.FieldByName(QStringLiteral("Model2"))->setAsString(QStringLiteral("M"));
    QStringList picked;
    // The picker is shared by all tables. The one set here refers to a local list, so it must not
    // remain set after this test.
    TQZRctStr::materialPicker() = [&](const QString &n, const QString &m, TField *) { picked << n + QLatin1Char('/') + m; };
    s.ApplyFieldText(s.FieldByName(field), text);
    // Reset before the first comparison, because a failed QCOMPARE returns from the function at
    // once and would leave the picker pointing to a dead list.
    TQZRctStr::materialPicker() = nullptr;
    QCOMPARE(s.FieldByName(field)->AsString(), text);
    QCOMPARE(s.FieldByName(QStringLiteral("ItemName"))->AsString(), name);
    // The model is filled in Model2 when Alt was typed and in Model otherwise.
    QCOMPARE(s.FieldByName(field == QLatin1String("Alt") ? QStringLiteral("Model2") : QStringLiteral("Model"))->AsString(),
             model);
    QCOMPARE(picked.size(), picker ? 1 : 0);
    if (picker)
        QCOMPARE(picked.first(), text + QStringLiteral("/M"));
}

void TestRctStr::saveRecords()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // The engines write an identity key differently, so the dialect supplies that part. NOT NULL
    // on Code is needed further down to make a record fail.
    f.db().exec(QStringLiteral("CREATE TABLE tSaveT (Id {IDENTITY}, Grp VARCHAR(5) NOT NULL, Code VARCHAR(10) NOT NULL, "
                               "Amount NUMERIC(19,4))").replace(QStringLiteral("{IDENTITY}"),
                                                                f.db().dialect().identityPrimaryKey()));
    f.db().exec(QStringLiteral("INSERT INTO tSaveT (Grp, Code, Amount) VALUES ('A', 'old', 1)"));
    // A row of another group. It must survive each save below, and it is the third row in the
    // counts.
    f.db().exec(QStringLiteral("INSERT INTO tSaveT (Grp, Code, Amount) VALUES ('B', 'keep', 2)"));
    TQZRctStr s;
    s.MstTableName = QStringLiteral("tSaveT");
    s.FieldDefs().Add(QStringLiteral("Grp"), TFieldType::ftString, 5);
    s.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    s.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftCurrency);
    // The save has to leave this field out, as the table has no column for it.
    s.FieldDefs().Add(QStringLiteral("Extra"), TFieldType::ftString, 10); // no such column
    s.CreateTable();
    s.Open();
    s.AppendRecord({QStringLiteral("A"), QStringLiteral("x"), Money::parse("5.10")->toVariant(), QStringLiteral("e")});
    s.AppendRecord({QStringLiteral("A"), QStringLiteral("y"), Money::parse("5.20")->toVariant(), QStringLiteral("e")});
    // Not the first or a default position after a loop, so that the check after the save can see
    // that the cursor was put back.
    s.setRecNo(2);
    // Replaces the rows that match the condition with the records of the table: the old row with
    // amount 1 goes, and x and y come in. The last argument false stands for this way of saving
    // many records.
    QVERIFY2(s.SaveRecords(QStringLiteral("Grp = ?"), {QStringLiteral("A")}, false), qPrintable(s.LastError()));
    QCOMPARE(s.RecNo(), 2); // back on the record it was on
    auto sumOf = [&](const QString &grp) {
        // Money and not a float, so 5.10 and 5.20 add up to exactly 10.30.
        Money sum;
        TQZADOQuery q;
        q.setConnection(&f.conn);
        q.SQL().setText(QStringLiteral("SELECT Amount FROM tSaveT WHERE Grp = ?"));
        q.Parameters()[0].setValue(grp);
        q.Open();
        for (; !q.Eof(); q.Next())
            sum += q.FieldByName(QStringLiteral("Amount"))->AsCurrency();
        return sum;
    };
    QCOMPARE(sumOf(QStringLiteral("A")), *Money::parse("10.30"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tSaveT")).toInt(), 3);

    // The second record cannot be written: the delete is undone too.
    s.First();
    s.Next();
    s.Edit();
    // The table in memory accepts the empty code, but the database does not. The failure comes
    // when the old rows are deleted and the first record is already in.
    s.FieldByName(QStringLiteral("Code"))->Clear();
    s.Post();
    QVERIFY(!s.SaveRecords(QStringLiteral("Grp = ?"), {QStringLiteral("A")}, false));
    QVERIFY(!s.LastError().isEmpty());
    QVERIFY(!f.conn.InTransaction());
    // Had the deletion been kept, the sum would be 0, or 5.10 with the first record alone.
    QCOMPARE(sumOf(QStringLiteral("A")), *Money::parse("10.30"));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tSaveT")).toInt(), 3);

    // A unit of work already open is refused and left as it is.
    s.Edit();
    // Code gets a value again, so that the open transaction is the reason for the refusal that
    // follows.
    s.FieldByName(QStringLiteral("Code"))->setAsString(QStringLiteral("z"));
    s.Post();
    f.conn.BeginTrans();
    QVERIFY(!s.SaveRecords(QStringLiteral("Grp = ?"), {QStringLiteral("A")}, false));
    // SaveRecords must not end a transaction it did not start; commit and rollback stay with the
    // one who began it.
    QVERIFY(f.conn.InTransaction());
    // Closed here, so the next refusal can come only from the table name.
    f.conn.RollbackTrans();

    // A table name that is not in the schema is refused before any SQL.
    s.MstTableName = QStringLiteral("tSaveT; DELETE FROM tSaveT");
    QVERIFY(!s.SaveRecords(QStringLiteral("Grp = ?"), {QStringLiteral("A")}, false));
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tSaveT")).toInt(), 3);
}

void TestRctStr::saveRecordsSingle()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, Price) VALUES (?, ?, ?)"),
                {QStringLiteral("K1"), QStringLiteral("old"), QStringLiteral("1.00")});
    TQZRctStr s;
    s.MstTableName = QStringLiteral("tMaterial");
    s.FieldDefs().Add(QStringLiteral("ItemCode"), TFieldType::ftString, 30);
    s.FieldDefs().Add(QStringLiteral("ItemName"), TFieldType::ftString, 100);
    s.FieldDefs().Add(QStringLiteral("Price"), TFieldType::ftCurrency);
    s.CreateTable();
    s.Open();
    s.AppendRecord({QStringLiteral("K1"), QStringLiteral("new"), Money::parse("10.30")->toVariant()});
    // With the last argument true the current record goes to the row that matches: K1 takes over
    // the new name and price.
    QVERIFY2(s.SaveRecords(QStringLiteral("ItemCode = ?"), {QStringLiteral("K1")}, true), qPrintable(s.LastError()));
    s.Edit();
    s.FieldByName(QStringLiteral("ItemCode"))->setAsString(QStringLiteral("K2"));
    s.Post();
    // No row matches: the record is added.
    QVERIFY2(s.SaveRecords(QStringLiteral("ItemCode = ?"), {QStringLiteral("K2")}, true), qPrintable(s.LastError()));
    TQZADOQuery q;
    q.setConnection(&f.conn);
    // Sorted by code, so the query stands on K1 after opening and the checks below look at the
    // updated row.
    q.SQL().setText(QStringLiteral("SELECT ItemCode, ItemName, Price FROM tMaterial ORDER BY ItemCode"));
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.FieldByName(QStringLiteral("ItemName"))->AsString(), QStringLiteral("new"));
    QCOMPARE(q.FieldByName(QStringLiteral("Price"))->AsCurrency(), *Money::parse("10.30"));
}

// Q_OBJECT is used in this source file itself, so its moc output has to be included at the end,
// after the class is complete.
QTEST_MAIN(TestRctStr)
#include "tst_rctstr.moc"
