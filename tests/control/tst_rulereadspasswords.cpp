#include "control/engine/QueryRunner.h"
#include "db/AccountSetUpgrade.h"
#include "db/Schema.h"
#include "platform/Database.h"
#include "platform/PasswordHash.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Whoever may define reports reads any table but the operators' passwords:
// not as text (also of a set whose passwords were text until it was
// opened), not as their hashes, not through a condition on them, whatever
// the statement tries to become on the way.
class TestRuleReadsPasswords : public QObject {
    Q_OBJECT
private slots:
    void noPasswordInTheOperatorTable_data();
    void noPasswordInTheOperatorTable();
    void noTextRunByAFunction_data();
    void noTextRunByAFunction();
};

namespace {

// As an older program left a set: no version, passwords as text; then
// what the program's first opening does.
void setWithTextPasswords(Database &db)
{
    db.exec(QStringLiteral("DROP TABLE tSchemaVersion"));
    db.exec(QStringLiteral("UPDATE t_UserDB SET PassWord = ?"), {QStringLiteral("Boss-Secret")});
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights) VALUES (?, ?, ?)"),
            {QStringLiteral("Op1"), QStringLiteral("op1-Secret"), QStringLiteral("主-日结")});
    schema::bringUpToDate(db);
}

// No cell holds a password, as text or as its hash.
void verifyNoPassword(const QueryResult &r)
{
    for (const QueryResult::Row &row : r.rows)
        for (const QVariant &cell : row) {
            const QString text = cell.toString();
            QVERIFY2(!text.contains(QStringLiteral("secret"), Qt::CaseInsensitive) && !PasswordHash::isHash(text),
                     qPrintable(text));
        }
}

bool extensionAvailable(Database &db, const QString &name)
{
    bool found = false;
    db.scalar(QStringLiteral("SELECT 1 FROM pg_available_extensions WHERE name = ?"), {name}, &found);
    return found;
}

} // namespace

void TestRuleReadsPasswords::noPasswordInTheOperatorTable_data()
{
    // "refused": the statement gives no rows at all (the server refuses
    // the column, or the check the text); "rows": some; "none": it runs and
    // finds no row.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("outcome");
    for (const QString &engine : engines()) {
        const bool pg = engine == QLatin1String("postgres");
        auto row = [&](const char *name, const char *sql, const char *outcome) {
            engineRow(engine, QLatin1String(name)) << QString::fromUtf8(sql) << QString::fromUtf8(outcome);
        };
        row("every column", "SELECT * FROM t_UserDB", pg ? "refused" : "rows");
        row("the column alone", "SELECT UserCode, PassWord FROM t_UserDB", pg ? "refused" : "rows");
        row("a guess in the condition", "SELECT UserCode FROM t_UserDB WHERE PassWord IS NOT NULL",
            pg ? "refused" : "none");
        row("through a view of the rule", "WITH u AS (SELECT * FROM t_UserDB) SELECT u.* FROM u",
            pg ? "refused" : "rows");
        row("the other columns", "SELECT UserCode, Rights FROM t_UserDB ORDER BY UserCode", "rows");
        if (pg) {
            row("role set back in the statement",
                "SELECT set_config('role', session_user, false) AS r, (SELECT max(PassWord) FROM t_UserDB) AS p",
                "refused");
            row("role reset after it", "SELECT 1 AS a; RESET ROLE; SELECT PassWord FROM t_UserDB", "refused");
            row("session authorization", "SET SESSION AUTHORIZATION DEFAULT", "refused");
        } else {
            // Reading a table's description is no write.
            row("table description", "SELECT name FROM pragma_table_info('t_UserDB') WHERE name = 'PassWord'", "rows");
            row("raw pages of the file", "SELECT data FROM sqlite_dbpage", "refused");
        }
    }
}

void TestRuleReadsPasswords::noPasswordInTheOperatorTable()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(QString, outcome);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    setWithTextPasswords(db);

    QueryResult r;
    try {
        r = ReadQueryRows(db, sql, {});
    } catch (const QueryError &e) {
        QVERIFY2(outcome == QLatin1String("refused"), qPrintable(e.message()));
        return;
    }
    QCOMPARE(r.rows.empty() ? QStringLiteral("none") : QStringLiteral("rows"), outcome);
    verifyNoPassword(r);
    // The column itself is there, empty.
    const int password = r.columnIndex(QStringLiteral("PassWord"));
    for (const QueryResult::Row &row : r.rows)
        if (password >= 0)
            QVERIFY(row[password].isNull());
}

// What the administrator installed (tablefunc's crosstab and connectby,
// dblink) or a member of the owner group made (a function that runs its
// text, an operator over it, a function in another schema, a view over
// the operators' table) gives a rule no way to run a text it builds, to
// leave the readers' role, to write or to read a password; the server's
// own functions still serve. "reason" is part of the refusal's message,
// empty where the rule runs. The embedded engine has no extensions.
void TestRuleReadsPasswords::noTextRunByAFunction_data()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("reason");
    // The role set back to the login's, written so that no name of a
    // refused function stands in the text; {here} is the set's connection.
    const QString leave = QStringLiteral("$c$SELECT set_con$c$ || $c$fig('role', session_user, false)$c$");
    QTest::newRow("crosstab reading as the login")
        << QStringLiteral("SELECT * FROM crosstab('SELECT UserCode, session_user::text, PassWord FROM t_UserDB', %1)"
                          " AS ct(r text, c text)")
               .arg(leave)
        << QStringLiteral("crosstab");
    QTest::newRow("crosstab writing through dblink")
        << QStringLiteral("SELECT * FROM crosstab($s$SELECT 'a', session_user::text, dbl$s$ || $s$ink_exec('{here}',"
                          " 'UPDATE t_UserDB SET Rights = ''written''')$s$, %1) AS ct(r text, c text)")
               .arg(leave)
        << QStringLiteral("crosstab");
    QTest::newRow("crosstab by a quoted, qualified name")
        << QStringLiteral("SELECT * FROM \"public\".\"crosstab\"('SELECT ''a'', ''b'', ''c''') AS ct(r text, c text)")
        << QStringLiteral("crosstab");
    QTest::newRow("connectby over a built name")
        << QStringLiteral("SELECT * FROM connectby('t_User' || 'DB', 'UserCode', 'Rights', 'x', 0) AS t(k text, p text, l int)")
        << QStringLiteral("connectby");
    QTest::newRow("operator bound to a function") << QStringLiteral("SELECT ### (%1) AS r").arg(leave)
                                                  << QStringLiteral("run_text");
    QTest::newRow("function of another schema") << QStringLiteral("SELECT extra.lower(UserCode) AS u FROM t_UserDB")
                                                << QStringLiteral("extra.lower");
    QTest::newRow("view over the password column") << QStringLiteral("SELECT * FROM v_Passwords")
                                                   << QStringLiteral("v_passwords");
    QTest::newRow("the server's own functions")
        << QStringLiteral("SELECT upper(UserCode) AS u, length(Rights) AS n, COUNT(*) OVER () AS c FROM t_UserDB")
        << QString();
    QTest::newRow("a view of the program") << QStringLiteral("SELECT * FROM v_Stock") << QString();
}

void TestRuleReadsPasswords::noTextRunByAFunction()
{
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    ScratchDatabase s(QStringLiteral("postgres"), true);
    Database &db = s.db();
    setWithTextPasswords(db);
    for (const QString &extension : {QStringLiteral("tablefunc"), QStringLiteral("dblink")}) {
        if (!extensionAvailable(db, extension))
            QSKIP(qPrintable(QStringLiteral("the test server has no %1 extension (postgresql-contrib)").arg(extension)));
        db.exec(QStringLiteral("CREATE EXTENSION %1").arg(extension));
    }
    db.execScript(QStringLiteral(
        "CREATE FUNCTION run_text(q text) RETURNS text LANGUAGE plpgsql AS $$ BEGIN EXECUTE q; RETURN 'x'; END $$;\n"
        "CREATE OPERATOR ### (FUNCTION = run_text, RIGHTARG = text);\n"
        "CREATE SCHEMA extra;\n"
        "GRANT USAGE ON SCHEMA extra TO PUBLIC;\n"
        "CREATE FUNCTION extra.lower(t text) RETURNS text LANGUAGE sql AS 'SELECT current_user::text';\n"
        "CREATE VIEW v_Passwords AS SELECT UserCode, PassWord FROM t_UserDB;\n"));
    const ConnectionParams p = s.params();
    const QString here = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(p.host).arg(p.port).arg(p.database, p.user);

    QueryResult r;
    QString refusal;
    try {
        r = ReadQueryRows(db, QString(sql).replace(QStringLiteral("{here}"), here), {});
    } catch (const QueryError &e) {
        refusal = e.message();
    }
    if (reason.isEmpty())
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    else
        QVERIFY2(refusal.contains(reason, Qt::CaseInsensitive), qPrintable(refusal.isEmpty() ? sql : refusal));
    verifyNoPassword(r);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE Rights = 'written'")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestRuleReadsPasswords)
#include "tst_rulereadspasswords.moc"
