#include "control/engine/QueryRunner.h"
#include "db/AccountSetUpgrade.h"
#include "db/Schema.h"
#include "platform/Database.h"
#include "platform/PasswordHash.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Whoever may define reports reads any table; the operators' table gives
// away no password, also of a set whose passwords were text until it was
// opened.
class TestRuleReadsPasswords : public QObject {
    Q_OBJECT
private slots:
    void noPasswordInTheOperatorTable_data() { addEngineRows(); }
    void noPasswordInTheOperatorTable();
};

void TestRuleReadsPasswords::noPasswordInTheOperatorTable()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    // As an older program left it: no version, passwords as text.
    db.exec(QStringLiteral("DROP TABLE tSchemaVersion"));
    db.exec(QStringLiteral("UPDATE t_UserDB SET PassWord = ?"), {QStringLiteral("Boss-Secret")});
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights) VALUES (?, ?, ?)"),
            {QStringLiteral("Op1"), QStringLiteral("op1-Secret"), QStringLiteral("主-日结")});
    // What the program's first opening does.
    schema::bringUpToDate(db);

    const QueryResult r = ReadQueryRows(db, QStringLiteral("SELECT * FROM t_UserDB"), {});
    QVERIFY(r.rows.size() > 1);
    const int password = r.columnIndex(QStringLiteral("PassWord"));
    QVERIFY(password >= 0);
    for (const QueryResult::Row &row : r.rows) {
        for (const QVariant &cell : row)
            QVERIFY2(!cell.toString().contains(QStringLiteral("secret"), Qt::CaseInsensitive), qPrintable(cell.toString()));
        QVERIFY(PasswordHash::isHash(row[password].toString()));
    }
}

QTEST_GUILESS_MAIN(TestRuleReadsPasswords)
#include "tst_rulereadspasswords.moc"
