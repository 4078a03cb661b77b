/*
 * Runs the schema setup code against real scratch databases, one run for each engine row that the
 * shared test support supplies. One test checks columns, the administrator's rights and the sample
 * data of an account set. The other builds the catalogue twice over existing data. Both get their
 * engine from the same data function, and each run works in its own scratch database, so rows
 * inserted by one run don't reach another.
 */
#include "db/Schema.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

class TestSchema : public QObject {
    Q_OBJECT
private slots:
    // Serves the two _data slots below. Qt Test pairs a test with the slot of the same name plus
    // _data, which is why each test needs its own forwarder.
    void engines_data();
    void accountSetAndSample();
    void accountSetAndSample_data() { engines_data(); }
    void catalogueTwice();
    void catalogueTwice_data() { engines_data(); }
};

void TestSchema::engines_data()
{
    test::addEngineRows();
}

void TestSchema::accountSetAndSample()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine, true);
    Database &db = s.db();
    const QStringList options{QStringLiteral("DbName"), QStringLiteral("AcctName"), QStringLiteral("CorpName"),
                              QStringLiteral("CorpTel"), QStringLiteral("CorpFax"), QStringLiteral("CorpAddr"),
                              QStringLiteral("LinkMen"), QStringLiteral("StartDate"), QStringLiteral("isStock"),
                              QStringLiteral("isHgf"), QStringLiteral("Hgf"), QStringLiteral("IsZdisc"),
                              QStringLiteral("IscZdisc"), QStringLiteral("IsBackup"), QStringLiteral("XfRate")};
    const QStringList have = db.columnNames(QStringLiteral("tReportTitle"));
    for (const QString &c : options)
        QVERIFY2(have.contains(c, Qt::CaseInsensitive), qPrintable(c));
    // Names are compared without regard to case, so an engine that reports them in another letter
    // case still passes.
    const QStringList users = db.columnNames(QStringLiteral("t_UserDB"));
    for (const QString &c : {QStringLiteral("Id"), QStringLiteral("UserCode"), QStringLiteral("PassWord"),
                             QStringLiteral("Rights"), QStringLiteral("ShopNo"), QStringLiteral("Remark")})
        QVERIFY2(users.contains(c, Qt::CaseInsensitive), qPrintable(c));
    // The template holds the administrator and no options row.
    QCOMPARE(db.scalar(QStringLiteral("SELECT UserCode FROM t_UserDB")).toString(), QStringLiteral("主管账户"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tReportTitle")).toInt(), 0);
    // Rights the windows ask for beyond the fixed catalogue are the
    // administrator's too.
    const QStringList added = schema::appendedRights();
    // The four leading spaces belong to the stored right; the lookup is an exact match and fails
    // without them.
    QVERIFY(added.contains(QStringLiteral("    服务套餐-查询")));
    // A count of exactly 1 catches a right that is missing as well as one inserted twice.
    for (const QString &r : added)
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE Rights = ?"), {r}).toInt(), 1);
    // The options table was just shown to be empty, so the DbName read next can only come from the
    // sample.
    schema::loadSample(db);
    QCOMPARE(db.scalar(QStringLiteral("SELECT DbName FROM tReportTitle")).toString(), QStringLiteral("Ruzidevud"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_MultiItemdlt WHERE MultiCode = 'TC01'")).toInt(), 2);
}

void TestSchema::catalogueTwice()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    schema::createCatalogue(s.db());
    // This row is the witness for the second call: dropping and recreating the table would bring
    // the count below from 1 to 0.
    s.db().exec(QStringLiteral("INSERT INTO VuroZededizu (DBName, AcctName, IsShow, IsUse, StyleId) "
                               "VALUES ('Qel001', 'a', 0, 0, 1)"));
    schema::createCatalogue(s.db()); // "created when missing": the row stays
    QCOMPARE(s.db().scalar(QStringLiteral("SELECT COUNT(*) FROM VuroZededizu")).toInt(), 1);
    // One row per database, whatever the letter case.
    QVERIFY_THROWS_EXCEPTION(DbError, s.db().exec(QStringLiteral(
                                          "INSERT INTO VuroZededizu (DBName, AcctName, IsShow, IsUse, StyleId) "
                                          "VALUES ('QEL001', 'b', 0, 0, 1)")));
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
