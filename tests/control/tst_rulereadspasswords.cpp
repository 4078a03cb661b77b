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
};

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
    // As an older program left it: no version, passwords as text.
    db.exec(QStringLiteral("DROP TABLE tSchemaVersion"));
    db.exec(QStringLiteral("UPDATE t_UserDB SET PassWord = ?"), {QStringLiteral("Boss-Secret")});
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights) VALUES (?, ?, ?)"),
            {QStringLiteral("Op1"), QStringLiteral("op1-Secret"), QStringLiteral("主-日结")});
    // What the program's first opening does.
    schema::bringUpToDate(db);

    QueryResult r;
    try {
        r = ReadQueryRows(db, sql, {});
    } catch (const QueryError &e) {
        QVERIFY2(outcome == QLatin1String("refused"), qPrintable(e.message()));
        return;
    }
    QCOMPARE(r.rows.empty() ? QStringLiteral("none") : QStringLiteral("rows"), outcome);
    for (const QueryResult::Row &row : r.rows)
        for (const QVariant &cell : row) {
            const QString text = cell.toString();
            QVERIFY2(!text.contains(QStringLiteral("secret"), Qt::CaseInsensitive) && !PasswordHash::isHash(text),
                     qPrintable(text));
        }
    // The column itself is there, empty.
    const int password = r.columnIndex(QStringLiteral("PassWord"));
    for (const QueryResult::Row &row : r.rows)
        if (password >= 0)
            QVERIFY(row[password].isNull());
}

QTEST_GUILESS_MAIN(TestRuleReadsPasswords)
#include "tst_rulereadspasswords.moc"
