/*
 * Checks the query, connection and helper functions of the data layer against real databases, once
 * per engine, plus two plain text helpers that need no database. A Fixture gives a test a scratch
 * database and a second, separate connection to it: tables are mostly prepared through the first
 * and then read through the second. What one side leaves uncommitted is therefore not simply
 * shared with the other, which moduleTransactions relies on.
 */
#include "framework/data/QzADODB.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzMemTable.h"
#include "platform/MessageService.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

class TestQzAdoDb : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds a test's rows by the suffix _data, so each test that runs per engine needs its
    // own slot, and these forward to one shared function.
    void moneyShowsTwoDecimals_data() { engines_data(); }
    void moneyShowsTwoDecimals();
    void copiedIntoMemoryTable_data() { engines_data(); }
    void copiedIntoMemoryTable();
    void dictionaryLabels_data() { engines_data(); }
    void dictionaryLabels();
    void commaList_data();
    void commaList();
    void replaceAll_data();
    void replaceAll();
    void sqlValue_data() { engines_data(); }
    void sqlValue();
    void copyToTable_data() { engines_data(); }
    void copyToTable();
    void moduleTransactions_data() { engines_data(); }
    void moduleTransactions();

private:
    // Kept out of the slots, because Qt Test would run a private slot of this name as a data
    // function or test of its own.
    void engines_data();
};

namespace {

struct Fixture {
    // The scratch database must exist before its parameters can be passed on. The member order
    // also closes conn first at the end, while the database is still there.
    explicit Fixture(const QString &engine) : scratch(engine, true)
    {
        conn.setParams(scratch.params());
        conn.Open();
    }
    Database &db() { return scratch.db(); }
    test::ScratchDatabase scratch;
    TADOConnection conn;
};

} // namespace

void TestQzAdoDb::engines_data()
{
    test::addEngineRows();
}

void TestQzAdoDb::moneyShowsTwoDecimals()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.db().exec(QStringLiteral("CREATE TABLE tM (Amount NUMERIC(19,4), Rate REAL)"));
    // 0.125 is exactly representable in binary, so the REAL column can be compared as text without
    // rounding noise.
    f.db().exec(QStringLiteral("INSERT INTO tM VALUES (?, ?)"), {"12.5", 0.125});
    TQZADOQuery q;
    q.setConnection(&f.conn);
    // Plus is a computed column with no declaration of its own in the table, yet it must be shown
    // as money too: 12.5 + 1 gives "13.50".
    q.SQL().setText(QStringLiteral("SELECT Amount, Rate, Amount + 1 AS Plus FROM tM"));
    // A format an AfterOpen handler gives a money field is replaced.
    q.AfterOpen = [](TDataSet *ds) { ds->FieldByName("Amount")->setDisplayFormat(QStringLiteral("0.0000")); };
    // Runs the handler, then the query sets its own money format over it. In the other order
    // Amount would read "12.5000".
    q.Open();
    QCOMPARE(q.FieldByName("Amount")->DisplayText(), QStringLiteral("12.50"));
    QCOMPARE(q.FieldByName("Plus")->DisplayText(), QStringLiteral("13.50"));
    QCOMPARE(q.FieldByName("Amount")->DisplayFormat(), QStringLiteral("0.00"));
    // A float keeps its own format.
    QVERIFY(q.FieldByName("Rate")->DisplayFormat().isEmpty());
    QCOMPARE(q.FieldByName("Rate")->DisplayText(), QStringLiteral("0.125"));
}

void TestQzAdoDb::copiedIntoMemoryTable()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.db().exec(QStringLiteral("CREATE TABLE tLine (Code VARCHAR(20), Amount NUMERIC(19,4), Day TIMESTAMP)"));
    // The time is written without a zone and comes back marked as UTC with the same clock reading:
    // 14:30 stays 14:30 and is not converted.
    f.db().exec(QStringLiteral("INSERT INTO tLine VALUES (?, ?, ?)"),
                {"X1", "0.1", QDateTime(QDate(2011, 5, 3), QTime(14, 30))});
    TQZADOQuery q;
    q.setConnection(&f.conn);
    q.SQL().setText(QStringLiteral("SELECT Code, Amount, Day FROM tLine"));
    q.Open();
    // As the editors do: the structure from the query, then its rows.
    TQzMemTable lines;
    // Must come before CreateTable, which builds the table from these definitions.
    lines.FieldDefs() = q.FieldDefs();
    lines.CreateTable();
    lines.Open();
    // The result is the number of rows copied, here the single line inserted above.
    QCOMPARE(lines.CopyRecords(&q, &lines), 1);
    QCOMPARE(lines.FieldByName("Code")->AsString(), QStringLiteral("X1"));
    // Compares as Money, so 0.1 has to arrive exactly and not as a nearby binary fraction.
    QCOMPARE(lines.FieldByName("Amount")->AsCurrency(), *Money::parse("0.1"));
    QCOMPARE(lines.FieldByName("Day")->AsDateTime(), QDateTime(QDate(2011, 5, 3), QTime(14, 30), Qt::UTC));
    QCOMPARE(int(lines.FieldByName("Code")->DataType()), int(TFieldType::ftString));
    // The length declared in VARCHAR(20) has to survive both steps, from the database to the query
    // and from there to the memory table.
    QCOMPARE(lines.FieldByName("Code")->Size(), 20);
}

void TestQzAdoDb::dictionaryLabels()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // The apostrophe would end a quoted literal early if the name were pasted into the dictionary
    // query.
    const QString table = QStringLiteral("tSup'plier");
    const QString ins = QStringLiteral("INSERT INTO tDictDlt (TableName, FieldName, CFieldName, CanNull) VALUES (?,?,?,?)");
    f.db().exec(ins, {table, "UserCode", "用户编码", 0});
    f.db().exec(ins, {table, "ShopNo", "店号", 1});
    // Describes a field that the query does not return. Such an entry must be passed over without
    // an error.
    f.db().exec(ins, {table, "NotInQuery", "无", 0});
    // Has a label for Remark, but under another table name, so the query's Remark must keep its
    // own name as label.
    f.db().exec(ins, {QStringLiteral("other"), "Remark", "别的表", 0});
    TQZADOQuery q;
    q.setConnection(&f.conn);
    q.SQL().setText(QStringLiteral("SELECT UserCode, ShopNo, Remark FROM t_UserDB"));
    q.setDictTableName(table);
    q.setRefreshField(false); // before the query is open: nothing happens
    q.Open();
    QCOMPARE(q.FieldByName("UserCode")->DisplayLabel(), QStringLiteral("UserCode"));
    // The assignment itself applies the dictionary, even though the value was false before and
    // stays false. It works only now that the query is open.
    q.setRefreshField(false);
    QCOMPARE(q.RefreshField(), false);
    QCOMPARE(q.FieldByName("UserCode")->DisplayLabel(), QStringLiteral("用户编码"));
    // Follows from CanNull: 0 makes the field required, while ShopNo with 1 stays optional.
    QVERIFY(q.FieldByName("UserCode")->Required());
    QCOMPARE(q.FieldByName("ShopNo")->DisplayLabel(), QStringLiteral("店号"));
    QVERIFY(!q.FieldByName("ShopNo")->Required());
    QCOMPARE(q.FieldByName("Remark")->DisplayLabel(), QStringLiteral("Remark"));
}

void TestQzAdoDb::commaList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("found");
    QTest::newRow("case ignored") << "ItemIndex,StockIndex" << "stockindex" << true;
    QTest::newRow("first") << "BMaterial,BStock" << "BMaterial" << true;
    // The second entry is " BStock" with its leading space, which differs from "BStock".
    QTest::newRow("not trimmed") << "BMaterial, BStock" << "BStock" << false;
    QTest::newRow("part only") << "BMaterial" << "BMat" << false;
    // Two commas in a row make an empty entry between them, and an empty item matches it.
    QTest::newRow("empty entry") << "A,,B" << "" << true;
}

void TestQzAdoDb::commaList()
{
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(bool, found);
    QCOMPARE(IsInCommaList(list, item), found);
}

void TestQzAdoDb::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::newRow("case ignored") << "Select TOP 10 x from t top" << "top" << "LIMIT" << "Select LIMIT 10 x from t LIMIT";
    // After each replacement the search restarts at the beginning: "aab" becomes "ab", which
    // matches again and becomes "b". A single pass would stop at "ab".
    QTest::newRow("from the start again") << "aab" << "ab" << "b" << "b";
    // Restarting would not end here, since each "aa" contains "a" again. Each original "a" is
    // replaced once instead.
    QTest::newRow("replacement holds search") << "a-a" << "a" << "aa" << "aa-aa";
    // An empty search text leaves the text as it is.
    QTest::newRow("empty search") << "abc" << "" << "x" << "abc";
}

void TestQzAdoDb::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QCOMPARE(ReplaceAllText(text, search, replacement), result);
}

void TestQzAdoDb::sqlValue()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    ScriptedMessages msgs;
    // A known starting value, to show that a query without rows returns 0 and leaves the variable
    // alone.
    QVariant v = QStringLiteral("untouched");
    QCOMPARE(GetSQLValue(&f.conn, QStringLiteral("SELECT UserCode FROM t_UserDB WHERE UserCode = ?"), v, {"nobody"}), 0);
    QCOMPARE(v.toString(), QStringLiteral("untouched"));
    // One column gives 1 and a bare value in v. The parameter may be written as a named one, as
    // here, or as a question mark.
    QCOMPARE(GetSQLValue(&f.conn, QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE UserCode = :u"), v, {"主管账户"}), 1);
    QVERIFY(v.toInt() > 200);
    // The result counts columns, not rows: the table holds more than 200 rows, yet two columns
    // give 2, and v becomes a list with the values of one row.
    QCOMPARE(GetSQLValue(&f.conn, QStringLiteral("SELECT UserCode, ShopNo FROM t_UserDB"), v), 2);
    QCOMPARE(v.toList(), (QVariantList{"主管账户", "01"}));
    QVERIFY(msgs.requests().isEmpty());
    // A failure is told apart from an empty result, and shown with its statement.
    QCOMPARE(GetSQLValue(&f.conn, QStringLiteral("SELECT nothing FROM tNoSuchTable"), v), -1);
    QCOMPARE(msgs.requests().size(), 1);
    QVERIFY(msgs.last().text.endsWith(QStringLiteral(" SELECT nothing FROM tNoSuchTable")));
    // Without a framework data module there is nothing to ask.
    QCOMPARE(GetSQLValue(QStringLiteral("SELECT 1"), v, true), -1);
}

void TestQzAdoDb::copyToTable()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    TQzMemTable source;
    source.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    source.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftCurrency);
    source.FieldDefs().Add(QStringLiteral("Done"), TFieldType::ftBoolean);
    source.FieldDefs().Add(QStringLiteral("Day"), TFieldType::ftDateTime);
    source.FieldDefs().Add(QStringLiteral("Raw"), TFieldType::ftBytes, 4); // left out
    source.CreateTable();
    source.Open();
    source.AppendRecord({QStringLiteral("a'1"), Money::parse("1.25")->toVariant(), true,
                         QDateTime(QDate(2011, 5, 3), QTime(8, 0), Qt::UTC)});
    // Empty Amount and Day check that nulls can be copied as well as values.
    source.AppendRecord({QStringLiteral("b"), QVariant(), false, QVariant()});
    CopyDataSetToSQLTable(&f.conn, &source, QStringLiteral("tCopy"));
    CopyDataSetToSQLTable(&f.conn, &source, QStringLiteral("tCopy")); // replaces the table
    TQZADOQuery q;
    q.setConnection(&f.conn);
    q.SQL().setText(QStringLiteral("SELECT * FROM tCopy ORDER BY Code"));
    q.Open();
    // Two rows, not four: the second copy started from a new table. Of the five source fields four
    // arrive, as Raw is skipped.
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.FieldCount(), 4);
    QCOMPARE(q.FieldByName("Code")->AsString(), QStringLiteral("a'1"));
    QCOMPARE(q.FieldByName("Amount")->AsCurrency(), *Money::parse("1.25"));
    // Read as an integer so that the check holds whichever type an engine uses for a boolean.
    QCOMPARE(q.FieldByName("Done")->AsInteger(), 1);
    QCOMPARE(q.FieldByName("Day")->AsDateTime().date(), QDate(2011, 5, 3));
    // A table name cannot be bound as a parameter, so one that is not a plain name is refused with
    // an exception.
    QVERIFY_THROWS_EXCEPTION(DbError, CopyDataSetToSQLTable(&f.conn, &source, QStringLiteral("t; DROP TABLE t_UserDB")));
}

void TestQzAdoDb::moduleTransactions()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    TdmDatabase module;
    // The module only points to the connection. f is declared before it and so outlives it.
    module.BusConnection = &f.conn;
    StartTrans(&module);
    f.conn.Execute(QStringLiteral("DELETE FROM t_UserDB"));
    // Starting again is refused: the open work is neither committed nor lost.
    QVERIFY_THROWS_EXCEPTION(DbError, StartTrans(&module));
    RollbackTrans(&module);
    // A second rollback finds no open transaction and must pass without an exception.
    RollbackTrans(&module);
    // Asks through the other connection: the rows deleted above are back. That a new transaction
    // can start next shows that the first one is really closed.
    QVERIFY(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB")).toInt() > 0);
    StartTrans(&module);
    f.conn.Execute(QStringLiteral("DELETE FROM t_UserDB WHERE Rights = ?"), {"主-日结"});
    CommitTrans(&module);
    // Also read from the other connection, which can see the deletion only because it was
    // committed.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE Rights = '主-日结'")).toInt(), 0);
}

// Runs without a GUI application, so tests added here cannot create widgets.
QTEST_GUILESS_MAIN(TestQzAdoDb)
#include "tst_qzadodb.moc"
