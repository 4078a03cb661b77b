/*
 * Runs the ADO-style query, connection and command classes against scratch databases and checks
 * both what a dataset shows and what its table holds. Apart from the parser check, which needs no
 * database, each test repeats per engine and builds a Fixture, which creates the tables through
 * one connection and opens a second one on the same database for the queries. Writes go in on one
 * side and are read back on the other, so a passing check means the value was stored and
 * committed, not just kept in memory. Queries are declared after the Fixture and so are destroyed
 * before the connection they use.
 */
#include "platform/AdoConnection.h"
#include "platform/AdoQuery.h"
#include "platform/DataSource.h"
#include "platform/IdentifierSpelling.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QSqlRecord>
#include <QtTest>

using namespace qz;

// Qt Test runs the private slots as tests and calls the slot with the same name plus _data first,
// to fill the table of rows the test is repeated for. A new test that needs a database can forward
// its _data slot to engines_data.
class TestAdoQuery : public QObject {
    Q_OBJECT
private slots:
    void parameters_data();
    void parameters();
    void fieldTypes_data() { engines_data(); }
    void fieldTypes();
    void quotedParameterValues_data() { engines_data(); }
    void quotedParameterValues();
    void editAppendDeleteByKey_data() { engines_data(); }
    void editAppendDeleteByKey();
    void runOfPosts_data() { engines_data(); }
    void runOfPosts();
    void rowsWithoutKey_data() { engines_data(); }
    void rowsWithoutKey();
    void refusedWritesChangeNothing_data() { engines_data(); }
    void refusedWritesChangeNothing();
    void failedPostKeepsEditState_data() { engines_data(); }
    void failedPostKeepsEditState();
    void notOneTable_data() { engines_data(); }
    void notOneTable();
    void sortFilterAndMaster_data() { engines_data(); }
    void sortFilterAndMaster();
    void connectionTransactions_data() { engines_data(); }
    void connectionTransactions();
    void closedForAWhile_data() { engines_data(); }
    void closedForAWhile();
    void valuesBothEnginesHold_data();
    void valuesBothEnginesHold();
    void unreadableStoredAmount_data() { engines_data(); }
    void unreadableStoredAmount();
    void readsAsTheDriverDoes_data();
    void readsAsTheDriverDoes();
    void manyRowsReadBack_data() { engines_data(); }
    void manyRowsReadBack();

private:
    // Kept out of the slots section, so Qt Test does not see it; the inline _data slots above call
    // it.
    void engines_data();
};

namespace {

// A connection of its own to a scratch database holding tT (key Id) and
// tLoose (no key).
struct Fixture {
    // The tables have to exist before a query opens on conn, so the script runs first and the
    // connection under test opens last.
    explicit Fixture(const QString &engine) : scratch(engine)
    {
        // {IDENTITY} is not SQL; execScript has to put the engine's own form of a generated key in
        // its place. Code is UNIQUE so that a test can provoke a constraint error, and Amount has
        // a default so that an append can show it being read back.
        scratch.db().execScript(QStringLiteral(
            "CREATE TABLE tT (Id {IDENTITY}, Code VARCHAR(20) NOT NULL UNIQUE, Name VARCHAR(40),\n"
            " Amount NUMERIC(19,4) NOT NULL DEFAULT 0, Rate REAL, Flag SMALLINT, BillDate TIMESTAMP,\n"
            " Memo TEXT);\n"
            "CREATE TABLE tLoose (Code VARCHAR(20), Qty INTEGER, Amount NUMERIC(19,4));\n"));
        // PostgreSQL folds unquoted names to lower case, so the engine alone cannot give the
        // mixed-case spelling back.
        registerIdentifierSpellings({QStringLiteral("tLoose")});
        // A second connection to the same database. What db() writes reaches conn as another
        // client's work, visible once it is committed.
        conn.setParams(scratch.params());
        conn.Open();
    }
    Database &db() { return scratch.db(); }
    // Adds one row behind the back of the queries under test. The amount must be a text
    // Money::parse accepts, because the result is dereferenced at once. Rate 1.25, Flag 1 and
    // 2011-05-03 14:30 are the values fieldTypes expects, and Memo is left out so that it stays
    // NULL.
    void row(const QString &code, const QString &name, const char *amount)
    {
        db().exec(QStringLiteral("INSERT INTO tT (Code, Name, Amount, Rate, Flag, BillDate) VALUES (?,?,?,?,?,?)"),
                  {code, name, Money::parse(QLatin1String(amount))->toVariant(), 1.25, 1,
                   QDateTime(QDate(2011, 5, 3), QTime(14, 30))});
    }
    // Gives the table as one text, such as "A1=one,A2=two", for a single comparison that covers
    // missing, extra and changed rows. It reads through db(), so it shows stored rows and no
    // unposted edit. A NULL name looks like an empty one: "A3=".
    QString names()
    {
        QStringList out;
        SqlQuery q(db(), QStringLiteral("SELECT Code, Name FROM tT ORDER BY Code"));
        q.exec();
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
        return out.join(QLatin1Char(','));
    }
    // Declared before conn: members are destroyed in reverse order, so the connection goes before
    // the database it points to.
    test::ScratchDatabase scratch;
    TADOConnection conn;
};

// For statements without parameters. A test with parameters does these steps itself, since the
// values have to be set between the text and Open.
void openOn(TADOQuery &q, TADOConnection &c, const QString &sql)
{
    q.setConnection(&c);
    q.SQL().setText(sql);
    q.Open();
}

} // namespace

// The tests fetch their engine from the column filled here and hand it to Fixture.
void TestAdoQuery::engines_data()
{
    test::addEngineRows();
}

// Every case is added once per engine with the same expectation, which is the point of the test:
// the engines may not differ. As an empty "stored" means refusal, a case whose right result is an
// empty text cannot be written in this table.
void TestAdoQuery::valuesBothEnginesHold_data()
{
    test::addEngineColumn();
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("how");    // "text": typed; "value": set as a value
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored"); // empty: refused, naming the field
    for (const QString &e : test::engines()) {
        // SQLite stored these; PostgreSQL refused with its own words.
        test::engineRow(e, "NUL in a text")
            << "Name" << "value" << QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << "";
        // Both stored it; SQLite's double could not give it back exactly.
        test::engineRow(e, "money past the exact range") << "Amount" << "value" << Money::fromUnits(100000000000).toVariant() << "";
        // The largest amount accepted: 99999999999.9999 is one ten-thousandth below the
        // 100000000000 units refused in the row before.
        test::engineRow(e, "money at the exact range's edge")
            << "Amount" << "value" << Money::fromRaw(Money::MaxStorableRaw).toVariant() << "99999999999.9999";
        // Typed amounts: "1,5" once became 15, "5e2" 500.
        test::engineRow(e, "typed comma as decimal point") << "Amount" << "text" << QVariant(QStringLiteral("1,5")) << "";
        test::engineRow(e, "typed exponent") << "Amount" << "text" << QVariant(QStringLiteral("5e2")) << "";
        // The groups are well formed here, so the refusal must come from the size and not from the
        // commas.
        test::engineRow(e, "typed past the exact range") << "Amount" << "text" << QVariant(QStringLiteral("100,000,000,000")) << "";
        // Accepted, because three digits follow the comma. The expected text has four decimals
        // since Money writes the stored value back that way.
        test::engineRow(e, "typed groups of three") << "Amount" << "text" << QVariant(QStringLiteral("1,234.5")) << "1234.5000";
        // A memo went to PostgreSQL as bytes and was kept as "\x..." hex text.
        test::engineRow(e, "memo text") << "Memo" << "value" << QVariant(QStringLiteral("洗车 wash\n打蜡")) << "洗车 wash\n打蜡";
    }
}

// A value one engine would store and the other refuse or change is refused
// on both before the write, naming the field; the row stays being edited.
void TestAdoQuery::valuesBothEnginesHold()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, how);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    // Built anew for every data row, so a value stored by one case cannot affect the next.
    Fixture f(engine);
    f.row(QStringLiteral("A1"), QStringLiteral("one"), "1");
    TADOQuery q;
    openOn(q, f.conn, QStringLiteral("SELECT Id, Code, Name, Amount, Memo FROM tT ORDER BY Code"));
    // The state a refused write has to leave behind: "A1=one". A changed name or an added A2 would
    // both show.
    const QString before = f.names();
    // The same value goes through an UPDATE of A1 and then an INSERT of A2, since a check made on
    // one path could be absent on the other.
    for (const bool appending : {false, true}) {
        if (appending) {
            q.Append();
            q.FieldByName("Code")->setAsString(QStringLiteral("A2"));
        } else {
            q.Edit();
        }
        // The setter and Post are both inside the try: a refusal may come from either one, and the
        // test accepts both places.
        try {
            if (how == QLatin1String("text"))
                q.FieldByName(field)->setText(value.toString());
            else
                q.FieldByName(field)->setAsVariant(value);
            q.Post();
            QVERIFY2(!stored.isEmpty(), "posted");
        } catch (const EDatabaseError &e) {
            // An exception is right just for the cases with an empty "stored"; for the others its
            // message becomes the failure text.
            QVERIFY2(stored.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(field), qPrintable(e.message()));
            // Still dsEdit or dsInsert, depending on the pass. Cancel then has to bring the set
            // back to browsing before the append pass can start.
            QVERIFY(q.State() != TDataSetState::dsBrowse);
            q.Cancel();
            QCOMPARE(f.names(), before);
            continue;
        }
        const QString code = appending ? QStringLiteral("A2") : QStringLiteral("A1");
        // A column name cannot be bound as a parameter, so it is put into the text; the code is
        // bound. Reading through db() skips the dataset's own copy of the value.
        const QVariant back = f.db().scalar(QStringLiteral("SELECT %1 FROM tT WHERE Code = ?").arg(field), {code});
        // Amounts are compared through Money, because the engines hand numerics back in different
        // types and a plain toString() would not give the same decimals.
        QCOMPARE(field == QLatin1String("Amount") ? Money::fromVariant(back).toString() : back.toString(), stored);
    }
}

// An amount past the exact range (written by other means) is an error when
// read: SQLite's double gave it back changed, or as zero past the old guard.
void TestAdoQuery::unreadableStoredAmount()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // Written as a text with a CAST through db(), so the amount passes neither Money nor the
    // dataset's checks, which would refuse it.
    f.db().exec(QStringLiteral("INSERT INTO tT (Code, Amount) VALUES ('B1', CAST(? AS NUMERIC(19,4)))"),
                {QStringLiteral("123456789012.3456")});
    TADOQuery q;
    // Opening and reading are both covered, as the error may be raised when the rows arrive or
    // when the field is looked at.
    try {
        openOn(q, f.conn, QStringLiteral("SELECT Code, Amount FROM tT"));
        const Money read = q.FieldByName("Amount")->AsCurrency();
        QFAIL(qPrintable(QStringLiteral("read as ") + read.toString()));
    } catch (const EDatabaseError &e) {
        // The message has to show the offending amount. Just its whole units are looked for, which
        // leaves the form of the decimals open.
        QVERIFY2(e.message().contains(QStringLiteral("123456789012")), qPrintable(e.message()));
    }
}

// The text columns need a marker for NULL, because an empty text is a case of its own here. A date
// needs none: an invalid QDateTime stands for NULL.
void TestAdoQuery::readsAsTheDriverDoes_data()
{
    test::addEngineColumn();
    QTest::addColumn<QString>("name");    // "<null>": NULL
    QTest::addColumn<QString>("amount");  // "<null>": NULL
    QTest::addColumn<QDateTime>("billDate");
    QTest::addColumn<QString>("memo");
    for (const QString &e : test::engines()) {
        test::engineRow(e, "nulls") << "<null>" << "<null>" << QDateTime() << "<null>";
        test::engineRow(e, "empty texts, zero") << "" << "0" << QDateTime(QDate(2011, 5, 3), QTime(0, 0)) << "";
        // A leap day, and a millisecond part with leading zeros (007), which goes wrong if the
        // digits are read as a plain fraction of 7.
        test::engineRow(e, "money with decimals, time to the millisecond")
            << "a" << "1234.5678" << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 7)) << "x";
        // With -0.0001 the whole part is zero, so a reader that takes the sign from the whole part
        // would lose it.
        test::engineRow(e, "negative money, CJK")
            << "洗车 打蜡" << "-0.0001" << QDateTime(QDate(1999, 12, 31), QTime(8, 5, 1, 120)) << "粤A12345\n机油";
        // The name is one character outside the Basic Multilingual Plane: two QChars in Qt, four
        // bytes in UTF-8. The time is 2 to the power of 31 seconds after the 1970 epoch when taken
        // as UTC, one more than a signed 32-bit count holds.
        test::engineRow(e, "the largest exact amount")
            << "𠀀" << "99999999999.9999" << QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8)) << "'\"";
    }
}

// Whichever way a result's rows come (PostgreSQL's client library or Qt's
// driver), a query reads the values the driver would have given: NULLs,
// empty texts, exact money, date-times, texts outside Latin.
void TestAdoQuery::readsAsTheDriverDoes()
{
    QFETCH(QString, engine);
    QFETCH(QString, name);
    QFETCH(QString, amount);
    QFETCH(QDateTime, billDate);
    QFETCH(QString, memo);
    Fixture f(engine);
    // Turns the marker into an invalid QVariant, which is bound as NULL; other texts, the empty
    // one included, are bound as they are.
    const auto orNull = [](const QString &text) { return text == QLatin1String("<null>") ? QVariant() : QVariant(text); };
    // Two rows: on SQLite the first comes through Qt's driver, the second
    // straight from SQLite (one with a real number, one without).
    for (const QString &code : {QStringLiteral("A1"), QStringLiteral("A2")})
        f.db().exec(QStringLiteral("INSERT INTO tT (Code, Name, Amount, Rate, Flag, BillDate, Memo) "
                                   "VALUES (?, ?, COALESCE(CAST(? AS NUMERIC(19,4)), 0), ?, 1, ?, ?)"),
                    {code, orNull(name), orNull(amount), code == QLatin1String("A2") ? QVariant(2.5) : QVariant(),
                     billDate.isValid() ? QVariant(billDate) : QVariant(), orNull(memo)});
    // A null text is bound as NULL, not as an empty text: B1 stays out.
    f.db().exec(QStringLiteral("INSERT INTO tT (Code, Name) VALUES ('B1', '')"));
    // Besides stored columns the result has a computed amount and a column that is NULL in every
    // row, so types and NULLs are also checked where no table column stands behind the value.
    // ORDER BY Id fixes the order for the row-by-row comparison below.
    const QString sql = QStringLiteral("SELECT Id, Code, Name, Amount, Rate, Flag, BillDate, Memo, Amount - 1 AS Less, "
                                       "CAST(NULL AS VARCHAR(5)) AS NoValue FROM tT WHERE Code = :code OR Code = :code2 OR Name = :name "
                                       "ORDER BY Id");
    TADOQuery q;
    q.setConnection(&f.conn);
    q.SQL().setText(sql);
    q.Parameters().ParamByName(QStringLiteral("code")).setValue(QStringLiteral("A1"));
    q.Parameters().ParamByName(QStringLiteral("code2")).setValue(QStringLiteral("A2"));
    // In SQL "Name = NULL" is true for no row. Were the null QString bound as '', B1 with its
    // empty name would match and the count would be 3 instead of 2. A1 and A2 are found by their
    // codes, whatever their names.
    q.Parameters().ParamByName(QStringLiteral("name")).setValue(QString());
    q.Open();
    QCOMPARE(q.RecordCount(), 2);

    SqlQuery driver(f.db());
    // Makes the driver hand numerics over as text. As doubles they would already be rounded, and
    // the expected values would be no measure for exact money.
    driver.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    // The driver gets the same statement with its three names turned into question marks, so the
    // values are then given by position, in the order the names appear.
    driver.prepare(parseSqlParameters(sql).driverText);
    driver.exec({QStringLiteral("A1"), QStringLiteral("A2"), QString()});
    // Both results are walked in step, one driver row for each dataset row; the check after the
    // loop makes sure the driver has none left over.
    for (q.First(); !q.Eof(); q.Next()) {
        QVERIFY(driver.next());
        QCOMPARE(q.Fields().size(), driver.raw().record().count());
        for (int i = 0; i < q.Fields().size(); ++i) {
            const TField *field = q.Fields().at(i);
            // The driver's value is first brought to the field's type, so that the comparison is
            // between like values and not between, say, a numeric text and an amount.
            const QVariant expected = valueFromDriver(driver.value(i), field->DataType());
            // Checked apart from the value, because a null QString and an empty one compare equal
            // and the next check could miss the difference.
            QCOMPARE(field->AsVariant().isNull(), expected.isNull());
            QVERIFY2(field->AsVariant() == expected,
                     qPrintable(field->FieldName() + QLatin1String(": ") + field->AsVariant().toString() +
                                QLatin1String(" / ") + expected.toString()));
        }
        // The checks against the inserted values guard against an error that both ways of reading
        // share, which the comparison with the driver could not show.
        QCOMPARE(q.FieldByName(QStringLiteral("Name"))->AsVariant().isNull(), name == QLatin1String("<null>"));
        if (name != QLatin1String("<null>"))
            QCOMPARE(q.FieldByName(QStringLiteral("Name"))->AsString(), name);
        if (amount != QLatin1String("<null>"))
            QCOMPARE(q.FieldByName(QStringLiteral("Amount"))->AsCurrency(), *Money::parse(amount));
        // Compared to the second; milliseconds are covered just by the comparison with the driver
        // above. For the "nulls" row both sides are invalid date-times, which format as empty
        // texts.
        const QString second = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        QCOMPARE(q.FieldByName(QStringLiteral("BillDate"))->AsVariant().toDateTime().toString(second),
                 billDate.toString(second));
    }
    QVERIFY(!driver.next());
}

// A result of thousands of rows, its cells kept as the engine handed them
// and made when looked at, reads back every value: texts longer than the
// blocks rows are kept in, empty texts apart from NULLs, rows looked at
// out of order and after the set was sorted.
void TestAdoQuery::manyRowsReadBack()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    const int rows = 3000;
    // The closing non-Latin character shows whether the very end of the long text survives, and in
    // a multi-byte encoding it makes the byte count differ from the character count.
    const QString longMemo = QString(40000, QLatin1Char('x')) + QStringLiteral("尾");
    // Gives the memo for row i, used for writing and again for checking. Row 1500 must be tested
    // first, since 1500 % 3 is 0 and would otherwise be NULL. The rest cycle by remainder: 0 is
    // NULL, 1 an empty text, 2 a short text, so row 1502 holds "备注1502".
    const auto memoOf = [&](int i) {
        return i == 1500 ? QVariant(longMemo) : i % 3 == 0 ? QVariant() : QVariant(i % 3 == 1 ? QString() : QStringLiteral("备注%1").arg(i));
    };
    {
        // The block ends the transaction and the insert statement before the query opens. The
        // query reads on another connection and would not see rows that are not committed yet.
        Transaction t(f.db());
        SqlQuery insert(f.db(), QStringLiteral("INSERT INTO tT (Code, Name, Amount, Memo) VALUES (?, ?, ?, ?)"));
        // Codes are padded to five digits (7 becomes C00007), so ordering by Code is ordering by
        // number and row i lands on record i + 1. The checks below depend on that.
        for (int i = 0; i < rows; ++i) {
            const QVariant memo = memoOf(i);
            // An empty text is bound as one, not as NULL.
            insert.exec({QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("名%1").arg(i),
                         Money::fromRaw(i * 125).toVariant(),
                         memo.isValid() && memo.toString().isNull() ? QVariant(QLatin1String("")) : memo});
        }
        t.commit();
    }
    TADOQuery q;
    openOn(q, f.conn, QStringLiteral("SELECT Code, Name, Amount, Memo FROM tT ORDER BY Code"));
    QCOMPARE(q.RecordCount(), rows);
    // Fetched once and used for all rows: a field shows the value of whichever row is current.
    TField *memo = q.FieldByName(QStringLiteral("Memo"));
    TField *amount = q.FieldByName(QStringLiteral("Amount"));
    // Jumps to the last row, the first, the long memo and the two after it, then forward and back
    // again. Row 0 has a NULL memo, 1501 and 1 an empty one, 2999, 1502 and 2048 a short text.
    // Record numbers start at 1, hence row + 1.
    for (const int row : {2999, 0, 1500, 1501, 1502, 2048, 1}) {
        q.setRecNo(row + 1);
        QCOMPARE(q.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("名%1").arg(row));
        QCOMPARE(amount->AsCurrency(), Money::fromRaw(row * 125));
        const QVariant expected = memoOf(row);
        // A NULL and an empty text both read as "" through AsString, so IsNull has to tell them
        // apart.
        QCOMPARE(memo->IsNull(), !expected.isValid());
        if (expected.isValid())
            QCOMPARE(memo->AsString(), expected.toString().isNull() ? QString() : expected.toString());
    }
    q.setSort(QStringLiteral("Code DESC"));
    q.First();
    QCOMPARE(q.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("C02999"));
    // In descending order row i is record 3000 - i, so the long memo is now at record 1500. On
    // record 1501, its place before the sort, would be row 1499.
    q.setRecNo(rows - 1500);
    QCOMPARE(memo->AsString(), longMemo);
}

// "names" lists a name once, in the spelling it has first, while driverText gets one question mark
// for every use. A bare question mark adds an empty entry of its own, even when there are several.
void TestAdoQuery::parameters_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("named") << "select * from t where A=:A and B = :b2" << "select * from t where A=? and B = ?"
                           << QStringList{"A", "b2"};
    QTest::newRow("same name twice") << "where A=:x or B=:X" << "where A=? or B=?" << QStringList{"x"};
    QTest::newRow("quoted text") << "where A=':no' and T='12:30' and B=:yes" << "where A=':no' and T='12:30' and B=?"
                                 << QStringList{"yes"};
    QTest::newRow("doubled quote") << "where A='it''s :no' and B=:yes" << "where A='it''s :no' and B=?"
                                   << QStringList{"yes"};
    // Neither half of the :: cast may start a parameter, and a quoted identifier is passed over
    // just like a quoted text.
    QTest::newRow("cast and names") << "select a::text, \":q\" from t where c=:c" << "select a::text, \":q\" from t where c=?"
                                    << QStringList{"c"};
    // The line remark ends at the newline and the block remark at its closing sign; parsing has to
    // resume after both, or :c would be missed.
    QTest::newRow("remarks") << "select 1 -- :a\n/* :b */ where c=:c" << "select 1 -- :a\n/* :b */ where c=?"
                             << QStringList{"c"};
    QTest::newRow("placeholders") << "values (?, :n, ?)" << "values (?, ?, ?)" << QStringList{"", "n", ""};
    QTest::newRow("chinese name") << "where a=:编号" << "where a=?" << QStringList{"编号"};
}

void TestAdoQuery::parameters()
{
    QFETCH(QString, sql);
    QFETCH(QString, driverText);
    QFETCH(QStringList, names);
    const ParsedSql p = parseSqlParameters(sql);
    QCOMPARE(p.driverText, driverText);
    QCOMPARE(p.names, names);
    // One position for every question mark the driver sees: "same name twice" has two positions
    // for its single name. The count is right as long as no row of the table has a question mark
    // inside a quoted text or a remark.
    QCOMPARE(p.positions.size(), driverText.count(QLatin1Char('?')));
}

void TestAdoQuery::fieldTypes()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.row(QStringLiteral("A1"), QStringLiteral("洗车"), "12.5");
    TADOQuery q;
    // Twice and Tagged are computed, so no declared column gives their type. An amount times 2
    // must still be currency, and the joined text gets the size 255.
    openOn(q, f.conn, QStringLiteral("SELECT Id, Code, Name, Amount, Rate, Flag, BillDate, Memo, Amount * 2 AS Twice, "
                                     "Code || 'x' AS Tagged FROM tT"));
    // A size of 0 means the size is not checked. The entries follow the order of the SELECT list,
    // as they are compared by index.
    struct Expect {
        const char *name;
        TFieldType type;
        int size;
    };
    const Expect expected[] = {
        {"Id", TFieldType::ftInteger, 0},       {"Code", TFieldType::ftString, 20},
        {"Name", TFieldType::ftString, 40},     {"Amount", TFieldType::ftCurrency, 0},
        {"Rate", TFieldType::ftFloat, 0},       {"Flag", TFieldType::ftSmallint, 0},
        {"BillDate", TFieldType::ftDateTime, 0}, {"Memo", TFieldType::ftMemo, 0},
        {"Twice", TFieldType::ftCurrency, 0},   {"Tagged", TFieldType::ftString, 255},
    };
    QCOMPARE(q.FieldCount(), 10);
    for (int i = 0; i < 10; ++i) {
        TField *fld = q.Fields()[i];
        // Names as the program spells them, on both engines.
        QCOMPARE(fld->FieldName(), QString::fromLatin1(expected[i].name));
        QCOMPARE(int(fld->DataType()), int(expected[i].type));
        if (expected[i].size)
            QCOMPARE(fld->Size(), expected[i].size);
    }
    QCOMPARE(q.FieldByName("Amount")->AsCurrency(), *Money::parse("12.5"));
    QCOMPARE(q.FieldByName("Twice")->AsCurrency(), *Money::parse("25"));
    QCOMPARE(q.FieldByName("Name")->AsString(), QStringLiteral("洗车"));
    // The row was written with a local 14:30 and is read as 14:30 in UTC: the clock time is kept
    // and not shifted. QDateTime compares points in time, so the expected value has to name UTC or
    // the check would depend on the machine's time zone.
    QCOMPARE(q.FieldByName("BillDate")->AsDateTime(), QDateTime(QDate(2011, 5, 3), QTime(14, 30), Qt::UTC));
    QCOMPARE(q.FieldByName("Flag")->AsInteger(), 1);
    QCOMPARE(q.FieldByName("Rate")->AsFloat(), 1.25);
    QVERIFY(q.FieldByName("Memo")->IsNull());
    QCOMPARE(q.FieldByName("Tagged")->AsString(), QStringLiteral("A1x"));
    // A result with no rows still has its columns and types.
    TADOQuery empty;
    openOn(empty, f.conn, QStringLiteral("SELECT Code, Amount FROM tT WHERE 1 = 0"));
    QVERIFY(empty.IsEmpty());
    QCOMPARE(int(empty.FieldByName("Amount")->DataType()), int(TFieldType::ftCurrency));
    // A statement without rows is no result.
    TADOQuery update;
    update.setConnection(&f.conn);
    update.SQL().setText(QStringLiteral("UPDATE tT SET Name = 'x' WHERE 1 = 0"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, update.Open());
    // After a refused Open the set must not be left half open. The WHERE 1 = 0 keeps the table
    // unchanged even though the statement may have run.
    QVERIFY(!update.Active());
}

void TestAdoQuery::quotedParameterValues()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // The quote would end a literal if the value were pasted into the SQL text, and the rest would
    // run as statements. Bound as a parameter it is plain data, and A2 still being there at the
    // end shows it.
    const QString nasty = QStringLiteral("O'Brien'); DELETE FROM tT; --");
    f.row(QStringLiteral("A1"), nasty, "1");
    f.row(QStringLiteral("A2"), QStringLiteral("other"), "2");
    TADOQuery q;
    q.setConnection(&f.conn);
    // The text is built from two lines, which must stay apart when joined: "tTWHERE" would be read
    // as one name.
    q.SQL().Add(QStringLiteral("SELECT Code FROM tT"));
    q.SQL().Add(QStringLiteral("WHERE Name = :Name AND Amount >= :Least"));
    // Asked for as "name" although the statement says :Name; parameter names are matched without
    // regard to case.
    q.Parameters().ParamByName(QStringLiteral("name")).setValue(nasty);
    q.Parameters().ParamByName(QStringLiteral("Least")).setValue(Money::fromUnits(1).toVariant());
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName("Code")->AsString(), QStringLiteral("A1"));
    // The same through a statement.
    TADOQuery exec;
    exec.setConnection(&f.conn);
    exec.SQL().setText(QStringLiteral("UPDATE tT SET Name = :New WHERE Code = :Code"));
    exec.Parameters().ParamByName(QStringLiteral("New")).setValue(QStringLiteral("it's"));
    exec.Parameters().ParamByName(QStringLiteral("Code")).setValue(QStringLiteral("A2"));
    // ExecSQL returns the number of rows changed, here A2 alone.
    QCOMPARE(exec.ExecSQL(), 1);
    QCOMPARE(f.names(), QStringLiteral("A1=%1,A2=it's").arg(nasty));
    // An unknown name raises an error and does not add a parameter, so a misspelt name shows at
    // once.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Parameters().ParamByName(QStringLiteral("none")));
}

void TestAdoQuery::editAppendDeleteByKey()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.row(QStringLiteral("A1"), QStringLiteral("same"), "1");
    f.row(QStringLiteral("A2"), QStringLiteral("same"), "2");
    f.row(QStringLiteral("A3"), QStringLiteral("same"), "3");
    TADOQuery q;
    openOn(q, f.conn, QStringLiteral("SELECT Id, Code, Name, Amount FROM tT ORDER BY Code"));
    // A plain SELECT from one table gives the query a table to write to. The join in notOneTable
    // has none.
    QCOMPARE(q.UpdateTable().isEmpty(), false);
    // Edit: one row changes, found by its key although the names are equal.
    q.Next();
    q.Edit();
    q.FieldByName("Name")->setAsString(QStringLiteral("edited"));
    q.FieldByName("Amount")->setAsCurrency(*Money::parse("9.99"));
    q.Post();
    QCOMPARE(q.State(), TDataSetState::dsBrowse);
    QCOMPARE(f.names(), QStringLiteral("A1=same,A2=edited,A3=same"));
    // Read on the other connection, so this is the stored amount and not the value still held by
    // the field.
    QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT Amount FROM tT WHERE Code='A2'"))),
             *Money::parse("9.99"));
    // Append: the new row gets the table's key and defaults back.
    q.Append();
    q.FieldByName("Code")->setAsString(QStringLiteral("A4"));
    q.Post();
    // Neither Id nor Amount was set before the Post: both come from the table, and the dataset has
    // to fetch them into its current row. The Id is needed for the next edit of this row, which is
    // found by it.
    QVERIFY(!q.FieldByName("Id")->IsNull());
    QCOMPARE(q.FieldByName("Amount")->AsCurrency(), Money());
    QCOMPARE(q.FieldByName("Id")->AsInteger(),
             f.db().scalar(QStringLiteral("SELECT Id FROM tT WHERE Code='A4'")).toInt());
    // Edit the appended row again: found by the key it got.
    q.Edit();
    q.FieldByName("Name")->setAsString(QStringLiteral("new"));
    q.Post();
    QCOMPARE(f.names(), QStringLiteral("A1=same,A2=edited,A3=same,A4=new"));
    // Delete: exactly that row.
    q.First();
    // After the delete the following row is current, so A2 is now the first of three.
    q.Delete();
    QCOMPARE(f.names(), QStringLiteral("A2=edited,A3=same,A4=new"));
    QCOMPARE(q.RecordCount(), 3);
    QCOMPARE(q.FieldByName("Code")->AsString(), QStringLiteral("A2"));
    // A row gone from the table meanwhile is reported, nothing changes.
    f.db().exec(QStringLiteral("DELETE FROM tT WHERE Code = 'A2'"));
    // The dataset has not read again and still shows A2 as its current row. The update then finds
    // no row, which must be an error: a silent success would lose the user's change.
    q.Edit();
    q.FieldByName("Name")->setAsString(QStringLiteral("lost"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Post());
    QCOMPARE(q.State(), TDataSetState::dsEdit);
    q.Cancel();
    QCOMPARE(f.names(), QStringLiteral("A3=same,A4=new"));
}

// Posts one after the other, of one shape and of another: each row keeps
// what it was given, the calculated field follows the posted values, and
// cancelling a later edit gives the posted values back.
void TestAdoQuery::runOfPosts()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.row(QStringLiteral("A1"), QStringLiteral("one"), "1");
    f.row(QStringLiteral("A2"), QStringLiteral("two"), "2");
    f.row(QStringLiteral("A3"), QStringLiteral("three"), "3");
    TADOQuery q;
    q.setConnection(&f.conn);
    q.SQL().setText(QStringLiteral("SELECT Id, Code, Name, Amount FROM tT ORDER BY Code"));
    q.Open(); // the result's field definitions, for fields of our own
    q.Close();
    // The field types come from FieldDefs, which the first Open filled. The fields are attached
    // while the query is closed, and the second Open uses them.
    for (const char *n : {"Id", "Code", "Name", "Amount"}) {
        TField *field = TField::create(q.FieldDefs().Find(QString::fromLatin1(n)).DataType, &q);
        field->setFieldName(QString::fromLatin1(n));
        field->setDataSet(&q);
    }
    // Not part of the SELECT. As an fkCalculated field it gets its value from OnCalcFields below
    // and is never written to the table.
    TField *doubled = TField::create(TFieldType::ftCurrency, &q);
    doubled->setFieldName(QStringLiteral("Doubled"));
    doubled->setFieldKind(TFieldKind::fkCalculated);
    doubled->setDataSet(&q);
    q.OnCalcFields = [](TDataSet *d) {
        d->FieldByName("Doubled")->setAsCurrency(d->FieldByName("Amount")->AsCurrency() * 2);
    };
    q.Open();
    TField *amount = q.FieldByName("Amount");
    TField *name = q.FieldByName("Name");
    // Round 1 posts 11, 12 and 13, round 2 posts 21, 22 and 23. Repeating the same changed column
    // lets the later posts use the statement kept from the first one.
    for (int round = 1; round <= 2; ++round) {
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            amount->setAsCurrency(Money::fromUnits(10 * round + q.RecNo()));
            q.Post();
            // Checked without reading again: a Post has to leave the calculated field matching the
            // new amount, so record 2 in round 1 shows 24.
            QCOMPARE(doubled->AsCurrency(), Money::fromUnits(2 * (10 * round + q.RecNo())));
        }
    }
    // The statements the posts keep for the next post hold no lock: another
    // connection writes the table at once.
    f.db().exec(QStringLiteral("UPDATE tT SET Flag = 2"));
    // Another shape (the name), then the first again, on the middle row.
    q.setRecNo(2);
    q.Edit();
    name->setAsString(QStringLiteral("renamed"));
    q.Post();
    // Changes the amount alone, right after a post of the name alone. The kept statements must not
    // mix: "renamed" has to survive this post.
    q.Edit();
    amount->setAsCurrency(Money::fromUnits(99));
    q.Post();
    QCOMPARE(name->AsString(), QStringLiteral("renamed"));
    QCOMPARE(doubled->AsCurrency(), Money::fromUnits(198));
    // Cancel must go back to the values last posted (99 and "renamed"), not to those the query was
    // opened with (2 and "two").
    q.Edit();
    amount->setAsCurrency(Money::fromUnits(5));
    name->setAsString(QStringLiteral("dropped"));
    q.Cancel();
    QCOMPARE(amount->AsCurrency(), Money::fromUnits(99));
    QCOMPARE(name->AsString(), QStringLiteral("renamed"));
    QCOMPARE(doubled->AsCurrency(), Money::fromUnits(198));
    QCOMPARE(f.names(), QStringLiteral("A1=one,A2=renamed,A3=three"));
    QStringList stored, shown;
    SqlQuery read(f.db(), QStringLiteral("SELECT Amount FROM tT ORDER BY Code"));
    read.exec();
    while (read.next())
        stored << Money::fromVariant(read.value(0)).toString();
    for (q.First(); !q.Eof(); q.Next())
        shown << amount->AsCurrency().toString();
    // Records 1 and 3 keep their amounts from round 2 (20 + 1 and 20 + 3); the middle one has the
    // 99 posted later.
    QCOMPARE(stored, (QStringList{Money::fromUnits(21).toString(), Money::fromUnits(99).toString(),
                                  Money::fromUnits(23).toString()}));
    // The dataset's own rows agree with the table before anything is read again.
    QCOMPARE(shown, stored);
    // Now the rows do come from the table again, and the calculated field has to be worked out for
    // them anew.
    q.Requery();
    shown.clear();
    for (q.First(); !q.Eof(); q.Next())
        shown << amount->AsCurrency().toString() + QLatin1Char('/') + doubled->AsCurrency().toString();
    QCOMPARE(shown, (QStringList{Money::fromUnits(21).toString() + QLatin1Char('/') + Money::fromUnits(42).toString(),
                                 Money::fromUnits(99).toString() + QLatin1Char('/') + Money::fromUnits(198).toString(),
                                 Money::fromUnits(23).toString() + QLatin1Char('/') + Money::fromUnits(46).toString()}));
}

void TestAdoQuery::rowsWithoutKey()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    const QString ins = QStringLiteral("INSERT INTO tLoose (Code, Qty, Amount) VALUES (?,?,?)");
    f.db().exec(ins, {"a", 1, "1.5"});
    // The NULL amount matters: without a key, a row is found by its original values, and "Amount =
    // NULL" would match nothing.
    f.db().exec(ins, {"b", 2, QVariant()});
    TADOQuery q;
    openOn(q, f.conn, QStringLiteral("SELECT Code, Qty, Amount FROM tLoose ORDER BY Code"));
    QCOMPARE(q.FieldByName("Code")->FieldName(), QStringLiteral("Code"));
    q.Edit();
    q.FieldByName("Qty")->setAsInteger(10);
    q.Post();
    q.Next();
    // A null among the original values is matched as null.
    q.Edit();
    q.FieldByName("Qty")->setAsInteger(20);
    q.Post();
    SqlQuery check(f.db(), QStringLiteral("SELECT Code, Qty FROM tLoose ORDER BY Code"));
    check.exec();
    QStringList rows;
    while (check.next())
        rows << check.value(0).toString() + check.value(1).toString();
    QCOMPARE(rows, (QStringList{"a10", "b20"}));
    // The row was just posted with Qty 20. The delete has to look for that value; with the 2 it
    // was first read with, it would find no row.
    q.Delete();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tLoose")).toInt(), 1);
}

void TestAdoQuery::refusedWritesChangeNothing()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    const QString ins = QStringLiteral("INSERT INTO tLoose (Code, Qty, Amount) VALUES (?,?,?)");
    // Two equal rows in a table without a key: no condition on the values can single out one of
    // them.
    f.db().exec(ins, {"twin", 1, "2"});
    f.db().exec(ins, {"twin", 1, "2"});
    TADOQuery q;
    openOn(q, f.conn, QStringLiteral("SELECT Code, Qty, Amount FROM tLoose"));
    // Two stored rows are the same as the edited one: neither is changed.
    q.Edit();
    q.FieldByName("Qty")->setAsInteger(5);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Post());
    QCOMPARE(q.State(), TDataSetState::dsEdit);
    q.Cancel();
    // A delete finds its row the same way as an update, so it is refused too and both rows stay.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Delete());
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tLoose WHERE Qty = 1")).toInt(), 2);
    // Inside a caller's transaction the refusal undoes only its own step.
    f.conn.BeginTrans();
    // Qty 7 keeps this row out of the later count of rows with Qty 1. Its presence after the
    // commit shows that the caller's earlier work outlived the refused post.
    f.conn.Execute(QStringLiteral("INSERT INTO tLoose (Code, Qty) VALUES (:c, :q)"), {"mine", 7});
    q.Edit();
    q.FieldByName("Qty")->setAsInteger(6);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Post());
    q.Cancel();
    // The commit has to succeed. A refused post is taken back by itself, unlike the failed Execute
    // in connectionTransactions, after which CommitTrans refuses.
    f.conn.CommitTrans();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tLoose WHERE Code = 'mine'")).toInt(), 1);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tLoose WHERE Qty = 1")).toInt(), 2);
}

void TestAdoQuery::failedPostKeepsEditState()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.row(QStringLiteral("A1"), QStringLiteral("one"), "1");
    f.row(QStringLiteral("A2"), QStringLiteral("two"), "2");
    TADOQuery q;
    openOn(q, f.conn, QStringLiteral("SELECT * FROM tT ORDER BY Code"));
    q.Append();
    q.FieldByName("Code")->setAsString(QStringLiteral("A1")); // the code is unique
    // Caught by hand because the exception itself is questioned: the error must be known as a
    // broken constraint, not just as any failure.
    try {
        q.Post();
        QFAIL("a duplicate code was posted");
    } catch (const DbError &e) {
        QVERIFY(e.isConstraint());
    }
    // The typed values stay and the set is still inserting, so the code can be corrected and
    // posted again without a new Append.
    QCOMPARE(q.State(), TDataSetState::dsInsert);
    QCOMPARE(q.FieldByName("Code")->AsString(), QStringLiteral("A1"));
    q.FieldByName("Code")->setAsString(QStringLiteral("A3"));
    q.Post();
    QCOMPARE(q.RecordCount(), 3);
    q.First();
    q.Edit();
    // The same for an edit: A2 is taken, the refused value stays visible in the field, and Cancel
    // brings back the stored A1.
    q.FieldByName("Code")->setAsString(QStringLiteral("A2"));
    QVERIFY_THROWS_EXCEPTION(DbError, q.Post());
    QCOMPARE(q.State(), TDataSetState::dsEdit);
    QCOMPARE(q.FieldByName("Code")->AsString(), QStringLiteral("A2"));
    q.Cancel();
    QCOMPARE(q.FieldByName("Code")->AsString(), QStringLiteral("A1"));
    // A3 was appended without a name, hence nothing after its equals sign.
    QCOMPARE(f.names(), QStringLiteral("A1=one,A2=two,A3="));
}

void TestAdoQuery::notOneTable()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.row(QStringLiteral("A1"), QStringLiteral("one"), "1");
    f.db().exec(QStringLiteral("INSERT INTO tLoose (Code, Qty) VALUES ('A1', 3)"));
    TADOQuery q;
    // The join can be read, but its rows belong to two tables. UpdateTable is empty then, and
    // UpdateRefusal gives the reason.
    openOn(q, f.conn, QStringLiteral("SELECT t.Code, t.Name, l.Qty FROM tT t JOIN tLoose l ON l.Code = t.Code"));
    QVERIFY(q.UpdateTable().isEmpty());
    QVERIFY(!q.UpdateRefusal().isEmpty());
    q.Edit();
    // Edit and the setter go through; the refusal comes at Post, before anything is written.
    q.FieldByName("Name")->setAsString(QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, q.Post());
    q.Cancel();
    TADOQuery sum;
    openOn(sum, f.conn, QStringLiteral("SELECT COUNT(*) AS N FROM tT"));
    // A count is a 64-bit integer on both engines, and AsInteger still reads it when it is small.
    QCOMPARE(int(sum.FieldByName("N")->DataType()), int(TFieldType::ftLargeint));
    QCOMPARE(sum.FieldByName("N")->AsInteger(), 1);
    QVERIFY(!sum.UpdateRefusal().isEmpty());
    QCOMPARE(f.names(), QStringLiteral("A1=one"));
}

void TestAdoQuery::sortFilterAndMaster()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.row(QStringLiteral("A1"), QStringLiteral("b"), "3");
    f.row(QStringLiteral("A2"), QStringLiteral("a"), "1");
    f.row(QStringLiteral("A3"), QString(), "2");
    TADOQuery q;
    openOn(q, f.conn, QStringLiteral("SELECT Code, Name, Amount FROM tT ORDER BY Code"));
    // Walks the set from the first row and leaves it past the last one. A check that needs a
    // certain current row must move there afterwards, as the Locate and Last calls below do.
    auto codes = [](TADOQuery &ds) {
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName("Code")->AsString();
        return out;
    };
    q.setSort(QStringLiteral("Amount DESC"));
    QCOMPARE(codes(q), (QStringList{"A1", "A3", "A2"}));
    q.setSort(QStringLiteral("Name ASC"));
    QCOMPARE(codes(q), (QStringList{"A3", "A2", "A1"})); // the empty name first
    // The comparison is strict, so A2 with exactly 1 is left out, and RecordCount counts just the
    // rows let through.
    q.OnFilterRecord = [](TDataSet *ds, bool &accept) { accept = ds->FieldByName("Amount")->AsCurrency() > Money::fromUnits(1); };
    q.setFiltered(true);
    QCOMPARE(codes(q), (QStringList{"A3", "A1"}));
    QCOMPARE(q.RecordCount(), 2);
    q.setFiltered(false);
    QCOMPARE(q.RecordCount(), 3);
    // Switching the filter reads nothing again; Refresh does, keeping the
    // row number (the changed name moved A2 behind A1).
    f.db().exec(QStringLiteral("UPDATE tT SET Name = 'changed' WHERE Code = 'A2'"));
    q.setFiltered(true);
    q.setFiltered(false);
    q.Locate(QStringLiteral("Code"), QStringLiteral("A2"));
    QCOMPARE(q.FieldByName("Name")->AsString(), QStringLiteral("a"));
    // The rows are sorted by the old names: A3 (empty), A2 ("a"), A1 ("b"), so A2 is record 2.
    // After the Refresh A2 is "changed" and sorts last, and record 2 is A1: the position is kept,
    // not the row.
    const int at = q.RecNo();
    q.Refresh();
    QCOMPARE(q.RecNo(), at);
    QCOMPARE(codes(q), (QStringList{"A3", "A1", "A2"}));
    q.Last();
    QCOMPARE(q.FieldByName("Name")->AsString(), QStringLiteral("changed"));

    // A detail query follows its master's current row through the parameter.
    f.db().exec(QStringLiteral("INSERT INTO tLoose (Code, Qty) VALUES ('A1', 1), ('A1', 2), ('A2', 5)"));
    TADOQuery master;
    openOn(master, f.conn, QStringLiteral("SELECT Code FROM tT ORDER BY Code"));
    TDataSource src;
    src.setDataSet(&master);
    TADOQuery detail;
    detail.setConnection(&f.conn);
    // The parameter has the name of a master field, and takes its value from the master's current
    // row through the data source.
    detail.SQL().setText(QStringLiteral("SELECT Qty FROM tLoose WHERE Code = :Code ORDER BY Qty"));
    detail.setDataSource(&src);
    detail.Open();
    // Master row A1 has two detail rows, A2 has the one with Qty 5, and A3 has none. Each
    // master.Next() alone has to bring the detail up to date, without a call on the detail.
    QCOMPARE(detail.RecordCount(), 2);
    master.Next();
    QCOMPARE(detail.RecordCount(), 1);
    QCOMPARE(detail.FieldByName("Qty")->AsInteger(), 5);
    master.Next();
    QVERIFY(detail.IsEmpty());
    // A master that would follow its own detail is refused.
    TDataSource back;
    back.setDataSet(&detail);
    // The detail already follows the master through src. Joined the other way as well, every move
    // in one would make the other read again, without end.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, master.setDataSource(&back));
}

// A connection closed for a while (a backup) keeps its queries open on
// their rows, fields and formats; opened again, each reads the same
// statement anew, back on the row that was current. An edit not posted is
// dropped; a query that cannot be read again closes and says why; a plain
// Close closes them all.
void TestAdoQuery::closedForAWhile()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    for (const char *code : {"A1", "A2", "A3"})
        f.row(QLatin1String(code), QStringLiteral("n"), "10.30");
    f.row(QStringLiteral("B1"), QStringLiteral("n"), "0.50");
    TADOQuery q;
    q.setConnection(&f.conn);
    // With Least set to 1, B1 at 0.50 is left out. The value has to be kept through the closed
    // time, as the statement is run again without anyone setting it.
    q.SQL().setText(QStringLiteral("SELECT Id, Code, Name, Amount FROM tT WHERE Amount > :Least ORDER BY Code"));
    q.Parameters().ParamByName(QStringLiteral("Least")).setValue(Money::fromUnits(1).toVariant());
    q.Open();
    TField *amount = q.FieldByName(QStringLiteral("Amount"));
    amount->setDisplayFormat(QStringLiteral("0.00"));
    QVERIFY(q.Locate(QStringLiteral("Code"), QStringLiteral("A2")));
    TADOQuery loose;
    openOn(loose, f.conn, QStringLiteral("SELECT Code, Qty FROM tLoose"));
    // Left unposted on purpose. "typed" may reach neither the table nor the reopened set.
    q.Edit();
    q.FieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("typed"));

    f.conn.CloseKeepingDataSets();
    QVERIFY(!f.conn.Connected());
    QVERIFY(q.Active());
    // The edit is gone, but the three rows read before are still there to look at while there is
    // no connection.
    QCOMPARE(q.State(), TDataSetState::dsBrowse);
    QCOMPARE(q.RecordCount(), 3);
    // Meanwhile: a row before the current one, the current one changed, a
    // table gone.
    f.row(QStringLiteral("A0"), QStringLiteral("n"), "5.10");
    // Done on the scratch database's own connection while conn is closed. The name must later read
    // "stored", which tells a fresh read from the old copy.
    f.db().exec(QStringLiteral("UPDATE tT SET Name = 'stored' WHERE Code = 'A2'"));
    f.db().exec(QStringLiteral("DROP TABLE tLoose"));

    // The error comes from loose, whose table is gone. It is raised although the connection is
    // open again and q has been read anew, so a caller must not take the exception to mean that
    // nothing was opened.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.conn.Open());
    QVERIFY(f.conn.Connected());
    QVERIFY(!loose.Active());
    QVERIFY(q.Active());
    QCOMPARE(q.RecordCount(), 4); // the same filter: B1 stays out
    // A0 now sorts in front, so A2 moved from record 2 to record 3. The row is found again as a
    // row, not by its number.
    QCOMPARE(q.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("A2"));
    QCOMPARE(q.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("stored"));
    // The same field object as before: pointers the program holds stay valid, and the display
    // format set on it still applies.
    QCOMPARE(q.FieldByName(QStringLiteral("Amount")), amount);
    QCOMPARE(amount->DisplayText(), QStringLiteral("10.30"));
    // Written on the connection as it is now.
    q.Edit();
    q.FieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("after"));
    q.Post();
    // B1 appears here because names() reads the whole table, not the query's selection.
    QCOMPARE(f.names(), QStringLiteral("A0=n,A1=n,A2=after,A3=n,B1=n"));

    // Closed plainly, the queries close and stay closed.
    f.conn.CloseKeepingDataSets();
    // Close after CloseKeepingDataSets ends the wait: the queries close, and the next Open no
    // longer brings them back.
    f.conn.Close();
    QVERIFY(!q.Active());
    f.conn.Open();
    QVERIFY(!q.Active());
}

void TestAdoQuery::connectionTransactions()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.conn.BeginTrans();
    f.conn.Execute(QStringLiteral("INSERT INTO tT (Code) VALUES (:c)"), {"T1"});
    // A second start never commits the first one's work.
    QVERIFY_THROWS_EXCEPTION(DbError, f.conn.BeginTrans());
    // The refused second BeginTrans leaves the first transaction open, so T1 can still be rolled
    // back. A count of 0 afterwards shows it was not committed on the way.
    QVERIFY(f.conn.InTransaction());
    f.conn.RollbackTrans();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 0);
    f.conn.RollbackTrans(); // nothing open: nothing happens
    // A statement that failed inside the unit BeginTrans opened fails it:
    // CommitTrans refuses and stores nothing of it.
    f.conn.BeginTrans();
    // T2 succeeds by itself. It has to vanish all the same, because the statement after it in the
    // same transaction fails.
    f.conn.Execute(QStringLiteral("INSERT INTO tT (Code) VALUES (:c)"), {"T2"});
    QVERIFY_THROWS_EXCEPTION(DbError, f.conn.Execute(QStringLiteral("INSERT INTO nowhere (Code) VALUES (:c)"), {"T3"}));
    QVERIFY(f.conn.CurrentTrans().failed());
    QVERIFY_THROWS_EXCEPTION(DbError, f.conn.CommitTrans());
    // The refusing CommitTrans also ends the transaction; the caller need not roll back before
    // starting another.
    QVERIFY(!f.conn.InTransaction());
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 0);
    // Unlike RollbackTrans, which does nothing when no transaction is open, a commit without one
    // is an error: the caller believes something is being stored.
    QVERIFY_THROWS_EXCEPTION(DbError, f.conn.CommitTrans()); // nothing open
    // Closing the connection closes its queries.
    TADOQuery q;
    openOn(q, f.conn, QStringLiteral("SELECT Code FROM tT"));
    f.conn.Close();
    QVERIFY(!q.Active());
    // While closed there is no database to hand out, and asking for it raises an error rather than
    // opening the connection. Opening a query does open it.
    QVERIFY_THROWS_EXCEPTION(DbError, f.conn.database());
    // Opening a query opens its connection again.
    q.Open();
    QVERIFY(f.conn.Connected());
    TADOCommand cmd;
    cmd.setConnection(&f.conn);
    cmd.setCommandText(QStringLiteral("INSERT INTO tT (Code, Name) VALUES (:Code, :Name)"));
    cmd.Parameters().ParamByName(QStringLiteral("Code")).setValue(QStringLiteral("C1"));
    cmd.Parameters().ParamByName(QStringLiteral("Name")).setValue(QStringLiteral("x'y"));
    // Like ExecSQL, Execute returns the number of rows written. The quote in the name is bound and
    // needs no doubling.
    QCOMPARE(cmd.Execute(), 1);
    // C1 is the one row in the table, so nothing of T1 or T2 came back when the connection was
    // closed and opened again.
    QCOMPARE(f.names(), QStringLiteral("C1=x'y"));
}

// Supplies a main() with a QCoreApplication, so the tests run without a display. As the Q_OBJECT
// class is declared in a .cpp, its moc output has to be included at the end.
QTEST_GUILESS_MAIN(TestAdoQuery)
#include "tst_adoquery.moc"
