// Several counters on one database server: other logins, the operating-system
// login, a catalogue the login may not make, and a server that goes away.

#include "app/shell/AccountSets.h"
#include "app/shell/DmData.h"
#include "app/shell/Operators.h"
#include "app/shell/widgets/ALogin.h"
#include "app/shell/widgets/NewAccount.h"
#include "app/shell/widgets/SetAccount.h"
#include "framework/data/QzADODB.h"
#include "platform/AdoConnection.h"
#include "platform/MessageService.h"
#include "platform/ReportReaderRole.h"
#include "ShellTestSupport.h"
#include "ShellWindowSupport.h"
#include "tests/support/PrivateServer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace qz;

class TestServerMode : public QObject {
    Q_OBJECT
private slots:
    void catalogueThatCannotBeMade_data();
    void catalogueThatCannotBeMade();
    void selectionWithoutCatalogue_data();
    void selectionWithoutCatalogue();
    void otherLoginsShareTheSets_data();
    void otherLoginsShareTheSets();
    void superuserSessionAtRemoval();
    void loginOutsideTheGroup();
    void lostServer();
};

namespace {

const QString kConnectionMessage = QStringLiteral("不能连接Sql Server服务器数据库,请先运行下“连接服务器”项!");

NewAccountRequest request(const ServerConfig &c, const QString &db, const QString &acct)
{
    NewAccountRequest r;
    r.dbName = db;
    r.acctName = acct;
    r.userId = c.userId;
    r.password = c.password;
    r.startDate = QDate(2011, 5, 3);
    return r;
}

QStringList dbNames(const QList<AccountSetRow> &rows)
{
    QStringList out;
    for (const AccountSetRow &r : rows)
        out << r.dbName;
    return out;
}

void superuserExec(const QString &sql)
{
    Database admin;
    admin.open(test::postgresParams());
    admin.exec(sql);
}

QString quoted(const QString &name)
{
    return Dialect(Engine::PostgreSQL).quoteIdentifier(name);
}

using test::TestRoles;

// A session the client closed may linger on the server for a moment;
// waits (bounded) until no session of a superuser is left on the database.
void waitForSuperuserSessionsToEnd(const QString &database)
{
    Database admin;
    admin.open(test::postgresParams());
    for (int i = 0; i < 100; ++i) {
        const int n = admin
                          .scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity a JOIN pg_roles r ON r.oid = a.usesysid "
                                                 "WHERE a.datname = ? AND r.rolsuper AND a.pid <> pg_backend_pid()"),
                                  {database})
                          .toInt();
        if (n == 0)
            return;
        QTest::qWait(50);
    }
}

// Makes the catalogue database on the test server as the superuser, without
// its table: a plain login may connect to it but not create in it.
void catalogueWithoutTable(const ServerConfig &c)
{
    superuserExec(QStringLiteral("CREATE DATABASE %1").arg(quoted(c.masterDatabase())));
}

// A catalogue the program cannot use: a damaged file on SQLite; on
// PostgreSQL one without its table, reached by a plain login that may not
// create it. The configuration that reaches it.
ServerConfig unusableCatalogue(test::ShellFixture &f, TestRoles &roles)
{
    ServerConfig c = f.config;
    if (c.isEmbedded()) {
        f.app.write(QStringLiteral("Data/qz_master.db"), QByteArray(4096, 'x'));
    } else {
        catalogueWithoutTable(c);
        c.userId = roles.add(c.databasePrefix + QStringLiteral("clerk"), QStringLiteral("LOGIN"));
    }
    return c;
}

// What a login the server refuses is told: the login and the group it
// should be a member of.
QString refusedMessage(const ServerConfig &c)
{
    return QStringLiteral("数据库服务器拒绝了登录“%1”：这个登录没有使用帐套的权限。\n请管理员把它加入组“%2”。")
        .arg(c.userId, sharedRoleName(c.masterDatabase()));
}

int listedRows(TFrmSetAccount &w)
{
    return w.DBGrid1->model()->rowCount();
}

} // namespace

// A catalogue that opens but cannot be made (a plain login on a server
// where the catalogue database exists without its table; a damaged
// catalogue file): every path of the account-set store says why, none
// uses a store that was never made.
void TestServerMode::catalogueThatCannotBeMade_data()
{
    test::addEngineColumn();
    QTest::addColumn<QString>("path");
    for (const QString &e : test::engines())
        for (const char *path : {"create", "sample", "remove", "prune"})
            QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(path))) << e << QString::fromLatin1(path);
}

void TestServerMode::catalogueThatCannotBeMade()
{
    QFETCH(QString, engine);
    QFETCH(QString, path);
    TestRoles roles;
    test::ShellFixture f(engine);
    const ServerConfig c = unusableCatalogue(f, roles);
    AccountSets sets(c);
    QVERIFY_THROWS_EXCEPTION(DbError, sets.open());
    QVERIFY(!sets.isOpen());
    const NewAccountRequest r = request(c, QStringLiteral("Qel001"), QStringLiteral("一号店"));
    try {
        if (path == QLatin1String("create"))
            sets.create(r);
        else if (path == QLatin1String("sample"))
            sets.createSample(r);
        else if (path == QLatin1String("remove"))
            sets.remove(AccountSetRow{1, QStringLiteral("Qel001"), QStringLiteral("一号店"), {}});
        else
            sets.prune();
        QFAIL("the path went on without a catalogue");
    } catch (const AccountSetError &e) {
        QVERIFY(!e.message().isEmpty());
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("数据库连接没有打开"));
    }
}

// The selection window over such a catalogue: the connection message (the
// damaged file) or the refusal of the login (the server's catalogue), not
// the driver's text, and 新建 says it again instead of going on.
void TestServerMode::selectionWithoutCatalogue_data()
{
    test::addEngineRows();
}

void TestServerMode::selectionWithoutCatalogue()
{
    QFETCH(QString, engine);
    TestRoles roles;
    test::ShellFixture f(engine);
    const ServerConfig c = unusableCatalogue(f, roles);
    const QString message = c.isEmbedded() ? kConnectionMessage : refusedMessage(c);
    ScriptedMessages messages;
    TFrmSetAccount w(c);
    w.show();
    QCOMPARE(messages.texts(), QStringList{message});
    QCOMPARE(messages.last().caption, QStringLiteral("提示"));
    w.BtnNew->click();
    w.BtnDelete->click();
    QCOMPARE(messages.texts(), (QStringList{message, message, message}));
    QCOMPARE(listedRows(w), 0);
}

// A second counter's login that is only a member of the shared group role
// (what the README asks for), and the operating-system login over the
// socket with no password, list, make, open, log into and remove the sets
// of the first login, and the first login those of the second.
void TestServerMode::otherLoginsShareTheSets_data()
{
    QTest::addColumn<QString>("linkMode");
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    QTest::newRow("second counter's login") << QStringLiteral("1");
    QTest::newRow("operating-system login") << QStringLiteral("2");
}

void TestServerMode::otherLoginsShareTheSets()
{
    QFETCH(QString, linkMode);
    TestRoles roles;
    test::ShellFixture f(QStringLiteral("postgres"));
    const ServerConfig first = f.config;
    AccountSets a(first);
    a.open(); // the first start makes the catalogue and the group
    a.create(request(first, QStringLiteral("Qel001"), QStringLiteral("一号店")));
    const QString group = sharedRoleName(first.masterDatabase());

    roles.names << group; // dropped last
    const QString login = roles.add(first.databasePrefix + QStringLiteral("counter2"),
                                    QStringLiteral("LOGIN IN ROLE %1").arg(quoted(group)));
    ServerConfig second = first;
    second.linkMode = linkMode;
    if (linkMode == QLatin1String("2")) {
        // The operating-system account (PGUSER stands in for it) logs in;
        // the login of the file is ignored.
        second.userId = QStringLiteral("nobody");
        second.password = QStringLiteral("nothing");
        qputenv("PGUSER", login.toUtf8());
    } else {
        second.userId = login;
    }
    const auto restore = qScopeGuard([] { qunsetenv("PGUSER"); });

    AccountSets b(second);
    b.open();
    QCOMPARE(dbNames(b.rows()), QStringList{QStringLiteral("Qel001")});
    // The group made at the first start may take the report readers' role,
    // so the counter's login, which may not create roles, can run rules.
    QVERIFY(a.openAccountSet(QStringLiteral("Qel001"))
                ->scalar(QStringLiteral("SELECT pg_has_role(?, ?, 'MEMBER')"), {login, reportReaderRoleName()})
                .toBool());
    b.create(request(second, QStringLiteral("Qel002"), QStringLiteral("二号店")));
    b.createSample(request(second, QString(), QString()));
    QCOMPARE(dbNames(b.rows()),
             (QStringList{QStringLiteral("Qel001"), QStringLiteral("Qel002"), AccountStore::sampleName()}));

    // Each login opens, logs into and writes in the set of the other.
    for (auto [sets, dbName] : {std::pair{&b, QStringLiteral("Qel001")}, std::pair{&a, QStringLiteral("Qel002")}}) {
        auto db = sets->openAccountSet(dbName);
        QCOMPARE(checkLogin(*db, administratorCode(), QString()), LoginCheck::Accepted);
        QCOMPARE(changeOperatorPassword(*db, administratorCode(), QStringLiteral("x1")) > 0, true);
    }
    {
        const auto params = second.requireAccountParams(QStringLiteral("Qel001"));
        TdmdataUnit dm(params, second.requireMasterParams());
        QCOMPARE(checkLogin(dm.ADOConnection->database(), administratorCode(), QStringLiteral("X1")),
                 LoginCheck::Accepted);
        dm.ADOConnection->Execute(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) "
                                                 "VALUES ('u2', '', '系统-更换用户', '01')"));
        // Tables the program makes while it runs belong to the group too,
        // whichever login made them.
        auto other = a.openAccountSet(QStringLiteral("Qel001"));
        other->exec(QStringLiteral("CREATE TABLE tmp_counter1 (n INTEGER)"));
        dm.ADOConnection->Execute(QStringLiteral("DROP TABLE tmp_counter1"));
    }

    // The second login removes the set the first made, the first one the
    // second's, and the second the sample; the first login's own catalogue
    // session stays open meanwhile.
    for (AccountSets *sets : {&b, &a, &b}) {
        waitForSuperuserSessionsToEnd(first.accountDatabase(sets->rows().at(0).dbName));
        try {
            sets->remove(sets->rows().at(0));
        } catch (const AccountSetError &e) {
            QFAIL(qPrintable(e.detail()));
        }
    }
    QVERIFY(b.rows().isEmpty());
    QCOMPARE(b.prune(), 0);
}

// Removing a set while a superuser is connected to it: the server will not
// end that session for a plain member; "删除出错！", the set stays.
void TestServerMode::superuserSessionAtRemoval()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    TestRoles roles;
    test::ShellFixture f(QStringLiteral("postgres"));
    AccountSets a(f.config);
    a.open();
    a.create(request(f.config, QStringLiteral("Qel001"), QStringLiteral("一号店")));
    const QString group = sharedRoleName(f.config.masterDatabase());
    roles.names << group;
    ServerConfig second = f.config;
    second.userId = roles.add(f.config.databasePrefix + QStringLiteral("counter2"),
                              QStringLiteral("LOGIN IN ROLE %1").arg(quoted(group)));
    AccountSets b(second);
    b.open();
    {
        Database superuser;
        superuser.open(test::postgresParams(f.config.accountDatabase(QStringLiteral("Qel001"))));
        try {
            b.remove(b.rows().at(0));
            QFAIL("removed under a superuser's session");
        } catch (const AccountSetError &e) {
            QCOMPARE(e.message(), QStringLiteral("删除出错！"));
            QVERIFY(!e.detail().isEmpty()); // the driver's text, for the log
        }
        QCOMPARE(dbNames(b.rows()), QStringList{QStringLiteral("Qel001")});
    }
    // A counter's own session on the set is ended.
    auto own = b.openAccountSet(QStringLiteral("Qel001"));
    waitForSuperuserSessionsToEnd(f.config.accountDatabase(QStringLiteral("Qel001")));
    b.remove(b.rows().at(0));
    QVERIFY(b.rows().isEmpty());
}

// A login outside the group that owns the catalogue and the sets: the
// server refuses it every table. The selection window and the windows of a
// set say so and what the administrator does, not that the server cannot
// be reached.
void TestServerMode::loginOutsideTheGroup()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    TestRoles roles;
    test::ShellFixture f(QStringLiteral("postgres"));
    AccountSets a(f.config);
    a.open();
    a.create(request(f.config, QStringLiteral("Qel001"), QStringLiteral("一号店")));
    const QString group = sharedRoleName(f.config.masterDatabase());
    roles.names << group;
    ServerConfig outsider = f.config;
    outsider.userId = roles.add(f.config.databasePrefix + QStringLiteral("stranger"), QStringLiteral("LOGIN"));
    appSession().server = outsider;
    const QString refused = refusedMessage(outsider);
    ScriptedMessages messages;
    {
        TFrmSetAccount w(outsider);
        w.show();
        QCOMPARE(messages.texts(), QStringList{refused});
        QCOMPARE(messages.last().caption, QStringLiteral("提示"));
        QCOMPARE(listedRows(w), 0);
    }
    TdmdataUnit dm(outsider.requireAccountParams(QStringLiteral("Qel001")), outsider.requireMasterParams());
    QVERIFY(!CheckShellRight(QStringLiteral("主"), QStringLiteral("工单管理")));
    QCOMPARE(messages.texts(), (QStringList{refused, refused}));
}

// The server stops and starts again under a logged-in program: the next
// action reconnects; while it is still down the action shows the connection
// message and what the windows hold stays.
void TestServerMode::lostServer()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    test::PrivateServer server;
    test::ShellFixture f(QStringLiteral("sqlite"));
    ServerConfig c = f.config;
    c.name = server.name();
    c.userId = QStringLiteral("postgres");
    appSession().server = c;
    test::makeAccountSetWithOperator(c, QStringLiteral("Qel001"), QStringLiteral("一号店"),
                                     {QStringLiteral("u1"), QString(), QStringLiteral("系统-更换用户"), QStringLiteral("01")});
    appSession().accountDBName = QStringLiteral("Qel001");
    QVERIFY(CreateDataModule());
    const auto freed = qScopeGuard([] { FreeDataModule(); });
    TdmdataUnit *dm = dmdataUnit();
    dm->QryTitle->Open();
    QCOMPARE(dm->QryTitle->RecordCount(), 1);

    ScriptedMessages messages;
    // Stopped and started between two actions: the next one goes on.
    server.halt();
    server.resume();
    QVERIFY(EnsureServerConnection());
    QVERIFY(messages.requests().isEmpty());
    QCOMPARE(operatorCodes(AccountDatabase()), (QStringList{QStringLiteral("u1"), administratorCode()}));
    QVERIFY(dm->QryTitle->Active());
    QCOMPARE(dm->QryTitle->RecordCount(), 1);

    // Still down: the message, once per action, and the open data stays.
    server.halt();
    QVERIFY(!EnsureServerConnection());
    QCOMPARE(messages.texts(), QStringList{kConnectionMessage});
    QVERIFY(dm->QryTitle->Active());
    QCOMPARE(dm->QryTitle->RecordCount(), 1);
    {
        // A window opened regardless (the login of 更换用户) shows the
        // connection message, never the driver's text.
        TFrmALogin login;
        login.show();
        QCOMPARE(messages.texts(), (QStringList{kConnectionMessage, kConnectionMessage}));
    }
    server.resume();
    QVERIFY(EnsureServerConnection());
    QCOMPARE(messages.requests().size(), 2);
    QCOMPARE(operatorCodes(AccountDatabase()).size(), 2);

    // 帐套选择: the list stays while the server is away, and 新建 goes on
    // once it is back.
    TFrmSetAccount w(c);
    w.show();
    QCOMPARE(listedRows(w), 1);
    server.halt();
    server.resume();
    bool newSetShown = false;
    test::onModal<TFrmNewAccount>([&newSetShown](TFrmNewAccount *d) {
        newSetShown = true;
        d->BtnCancel->click();
    });
    w.BtnNew->click();
    QVERIFY(newSetShown);
    QCOMPARE(messages.requests().size(), 2);
    server.halt();
    w.BtnDelete->click();
    QCOMPARE(messages.texts().last(), kConnectionMessage);
    QCOMPARE(listedRows(w), 1);
    server.resume();
}

QTEST_MAIN(TestServerMode)
#include "tst_servermode.moc"
