#include "control/engine/QueryControl.h"
#include "control/engine/QueryRunner.h"
#include "platform/Database.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <limits>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// A rule's statement runs on a connection of its own: whatever it takes
// (a lock, a setting) ends with it, it can be cancelled or run out of
// time, and the next rule and the counter's own connection go on.

namespace {

class WatchingUi : public QueryRunUi {
public:
    bool inputConditionValues(QList<ConditionRow> &, bool) override { return true; }
    void showProgress(const QString &, int, int, int) override {}
    void closeProgress() override {}
    void showMessage(const QString &text) override { messages << text; }
    bool keepRunning(qint64) override
    {
        ++asked;
        return asked < cancelAt;
    }

    int asked = 0;
    int cancelAt = std::numeric_limits<int>::max();
    QStringList messages;
};

QueryRunContext contextFor(Database &db, WatchingUi &ui, int limitSeconds = 0)
{
    QueryRunContext c;
    c.data = &db;
    c.today = QDate(2026, 12, 12);
    c.ui = &ui;
    c.timeLimitSeconds = limitSeconds;
    return c;
}

bool runSql(TQZQueryControl &rule, const QString &sql, const QueryRunContext &context)
{
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = sql;
    return RunQueryControl(rule, context);
}

// A statement that does not end by itself.
QString endless(const QString &engine)
{
    return engine == QLatin1String("postgres")
        ? QStringLiteral("select pg_sleep(600) AS s")
        : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) AS m FROM c");
}

} // namespace

class TestRuleConnection : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AddRuleReadableTables({QStringLiteral("tGoods"), QStringLiteral("tRun")}); }
    void leavesNothingBehind_data();
    void leavesNothingBehind();
    void stoppedRuleShowsNothingAndTheNextRuns_data();
    void stoppedRuleShowsNothingAndTheNextRuns();
    void loginWithoutTheReadersRoleIsTold_data() { addEngineRows(); }
    void loginWithoutTheReadersRoleIsTold();
    void missingReadersRoleIsToldAndMadeAgain();
};

void TestRuleConnection::leavesNothingBehind_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("kept");
    for (const QString &engine : engines()) {
        if (engine == QLatin1String("postgres")) {
            // A document number's key held by a rule would stop every
            // other counter's save of that kind.
            engineRow(engine, QStringLiteral("session lock")) << QStringLiteral("select pg_advisory_lock(4242) AS l")
                                                              << QStringLiteral("lock");
            engineRow(engine, QStringLiteral("shared session lock"))
                << QStringLiteral("select pg_advisory_lock_shared(4242) AS l") << QStringLiteral("lock");
            engineRow(engine, QStringLiteral("session setting")) << QStringLiteral("select setseed(0.25) AS s")
                                                                 << QStringLiteral("random");
        } else {
            // The counter's own temporary tables are not the rule's.
            engineRow(engine, QStringLiteral("connection of its own"))
                << QStringLiteral("select count(*) AS n from sqlite_temp_master") << QStringLiteral("temp");
        }
    }
}

void TestRuleConnection::leavesNothingBehind()
{
    QFETCH(QString, engine);
    QFETCH(QString, sql);
    QFETCH(QString, kept);
    ScratchDatabase scratch(engine);
    Database &counter = scratch.db();
    if (kept == QLatin1String("temp"))
        counter.exec(QStringLiteral("CREATE TEMP TABLE tCounterOnly (x INTEGER)"));
    WatchingUi ui;
    TQZQueryControl rule;
    QVERIFY(runSql(rule, sql, contextFor(counter, ui)));
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join(QLatin1Char('\n'))));

    if (kept == QLatin1String("lock")) {
        const std::unique_ptr<Database> other = scratch.connectAgain();
        QVERIFY(other->scalar(QStringLiteral("SELECT pg_try_advisory_lock(4242)")).toBool());
    } else if (kept == QLatin1String("random")) {
        const std::unique_ptr<Database> other = scratch.connectAgain();
        other->exec(QStringLiteral("SELECT setseed(0.25)"));
        const double fromTheStart = other->scalar(QStringLiteral("SELECT random()")).toDouble();
        QVERIFY(counter.scalar(QStringLiteral("SELECT random()")).toDouble() != fromTheStart);
    } else {
        QCOMPARE(rule.Result().rows.at(0).at(0).toInt(), 0);
    }
}

void TestRuleConnection::stoppedRuleShowsNothingAndTheNextRuns_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("message");
    for (const QString &engine : engines()) {
        engineRow(engine, QStringLiteral("cancelled")) << true << QStringLiteral("查询已取消");
        engineRow(engine, QStringLiteral("out of time"))
            << false << QStringLiteral("查询超过 1 秒的时限,已停止。请缩小查询范围后再试");
    }
}

void TestRuleConnection::stoppedRuleShowsNothingAndTheNextRuns()
{
    QFETCH(QString, engine);
    QFETCH(bool, cancel);
    QFETCH(QString, message);
    ScratchDatabase scratch(engine);
    Database &counter = scratch.db();
    counter.exec(QStringLiteral("CREATE TABLE tRun (Code VARCHAR(10))"));
    WatchingUi ui;
    // Cancelled: the limit is far; out of time: the operator never cancels.
    const QueryRunContext context = contextFor(counter, ui, cancel ? 120 : 1);
    TQZQueryControl rule;
    QVERIFY(runSql(rule, QStringLiteral("select 'before' AS w"), context));

    ui.asked = 0;
    if (cancel)
        ui.cancelAt = 5; // pressed while the statement runs
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!runSql(rule, endless(engine), context));
    QVERIFY2(clock.elapsed() < 60000, "the statement was not stopped");
    QCOMPARE(ui.messages, QStringList{message});
    QVERIFY(ui.asked > 0); // the caller's thread was asked while it ran
    // The previous result stays, nothing of the stopped one.
    QCOMPARE(rule.Result().rows.size(), size_t(1));
    QCOMPARE(rule.Result().rows.at(0).at(0).toString(), QStringLiteral("before"));

    ui.messages.clear();
    ui.cancelAt = std::numeric_limits<int>::max();
    QVERIFY(runSql(rule, QStringLiteral("select 'after' AS w"), context));
    QCOMPARE(rule.Result().rows.at(0).at(0).toString(), QStringLiteral("after"));
    counter.exec(QStringLiteral("INSERT INTO tRun (Code) VALUES (?)"), {QStringLiteral("G1")});
    QCOMPARE(counter.scalar(QStringLiteral("SELECT COUNT(*) FROM tRun")).toInt(), 1);
}

void TestRuleConnection::loginWithoutTheReadersRoleIsTold()
{
    // A counter's login that may not create or grant roles: the message
    // names what the administrator runs, and after it the login's rules
    // read through the role, though the login itself may read no table.
    QFETCH(QString, engine);
    if (engine != QLatin1String("postgres"))
        QSKIP("the embedded engine has no logins");
    ScratchDatabase scratch(engine);
    Database &admin = scratch.db();
    admin.exec(QStringLiteral("CREATE TABLE tGoods (Code VARCHAR(10))"));
    admin.exec(QStringLiteral("INSERT INTO tGoods (Code) VALUES (?)"), {QStringLiteral("G1")});
    WatchingUi ui;
    TQZQueryControl rule;
    QVERIFY(runSql(rule, QStringLiteral("select Code from tGoods"), contextFor(admin, ui)));

    const QString clerk = QStringLiteral("qz_clerk_%1").arg(QCoreApplication::applicationPid());
    admin.exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(clerk));
    admin.exec(QStringLiteral("CREATE ROLE %1 LOGIN").arg(clerk));
    {
        ConnectionParams asClerk = scratch.params();
        asClerk.user = clerk;
        Database counter;
        counter.open(asClerk);
        QVERIFY(!runSql(rule, QStringLiteral("select Code from tGoods"), contextFor(counter, ui)));
        QCOMPARE(ui.messages.size(), 1);
        QVERIFY2(ui.messages.at(0).contains(QStringLiteral("GRANT qz_rule_reader TO %1;").arg(clerk)),
                 qPrintable(ui.messages.at(0)));
        ui.messages.clear();

        admin.exec(QStringLiteral("GRANT qz_rule_reader TO %1").arg(clerk));
        QVERIFY(runSql(rule, QStringLiteral("select Code from tGoods"), contextFor(counter, ui)));
        QCOMPARE(rule.Result().rows.at(0).at(0).toString(), QStringLiteral("G1"));
    }
    admin.exec(QStringLiteral("DROP ROLE %1").arg(clerk));
}

void TestRuleConnection::missingReadersRoleIsToldAndMadeAgain()
{
    // A server without the readers' role (a group an older version made,
    // or the role dropped), on a server of the test's own: the counter's
    // login, which may not create roles, is told the role and what the
    // administrator runs; a login that may (a superuser, who takes any role
    // anyway) makes it again with the group a member, and the counter's
    // rules run.
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    PrivateServer server;
    ConnectionParams admin = postgresParams();
    admin.host = server.host();
    admin.port = server.port();
    {
        Database maintenance;
        maintenance.open(admin);
        maintenance.exec(QStringLiteral("CREATE ROLE qz_counters NOLOGIN"));
        maintenance.exec(QStringLiteral("CREATE ROLE counter2 LOGIN IN ROLE qz_counters"));
        maintenance.exec(QStringLiteral("CREATE DATABASE qz_set OWNER qz_counters"));
    }
    admin.database = QStringLiteral("qz_set");
    ConnectionParams asCounter = admin;
    asCounter.user = QStringLiteral("counter2");
    Database counter;
    counter.open(asCounter);
    counter.exec(QStringLiteral("SET ROLE qz_counters"));
    counter.exec(QStringLiteral("CREATE TABLE tGoods (Code VARCHAR(10))"));
    counter.exec(QStringLiteral("INSERT INTO tGoods (Code) VALUES (?)"), {QStringLiteral("G1")});
    WatchingUi ui;
    TQZQueryControl rule;
    QVERIFY(!runSql(rule, QStringLiteral("select Code from tGoods"), contextFor(counter, ui)));
    QCOMPARE(ui.messages.size(), 1);
    QVERIFY2(ui.messages.at(0).contains(QStringLiteral("qz_rule_reader")), qPrintable(ui.messages.at(0)));
    QVERIFY2(ui.messages.at(0).endsWith(
                 QStringLiteral("CREATE ROLE qz_rule_reader NOLOGIN; GRANT qz_rule_reader TO qz_counters;")),
             qPrintable(ui.messages.at(0)));

    ui.messages.clear();
    Database superuser;
    superuser.open(admin);
    QVERIFY(runSql(rule, QStringLiteral("select Code from tGoods"), contextFor(superuser, ui)));
    QVERIFY(superuser.scalar(QStringLiteral("SELECT pg_has_role('qz_counters', 'qz_rule_reader', 'MEMBER')")).toBool());
    QVERIFY(runSql(rule, QStringLiteral("select Code from tGoods"), contextFor(counter, ui)));
    QCOMPARE(rule.Result().rows.at(0).at(0).toString(), QStringLiteral("G1"));
    QVERIFY2(ui.messages.isEmpty(), qPrintable(ui.messages.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestRuleConnection)
#include "tst_ruleconnection.moc"
