/*
 * Checks how ConSQL.ini is turned into connection parameters and how ReadServerConfig tries them
 * out. ServerConfig holds the keys of the file; its name decides between an embedded database and
 * a server, and its link mode decides which login is used. ReadServerConfig fills the process-wide
 * appSession() from the file, connects, and reports a failure in a message. A test therefore
 * writes the file and sets up ScriptedMessages before that call.
 */
#include "app/shell/DmData.h"
#include "app/shell/ServerConfig.h"
#include "platform/MessageService.h"
#include "ShellTestSupport.h"

#include <QtTest>

using namespace qz;

class TestServerConfig : public QObject {
    Q_OBJECT
private slots:
    void loadKeys();
    void readServerConfig_data();
    void readServerConfig();
    void missingFile();
    void onThisComputer_data();
    void onThisComputer();
};

void TestServerConfig::loadKeys()
{
    test::TempAppDir app;
    // Blanks around the equals sign and at the end of a value are dropped. "# login" after the
    // user is cut off as a remark, while the # inside the password belongs to it.
    app.write(QStringLiteral("ConSQL.ini"), "[Server]\nName = shop-server:5433 \nUserId=sa # login\n"
                                            "Password=p#ss*1\nLinkmode=1\n");
    const ServerConfig c = ServerConfig::load(app.file(QStringLiteral("ConSQL.ini")));
    QCOMPARE(c.name, QStringLiteral("shop-server:5433"));
    QCOMPARE(c.userId, QStringLiteral("sa"));
    QCOMPARE(c.password, QStringLiteral("p#ss*1")); // taken whole
    QVERIFY(!c.isEmbedded());
    QCOMPARE(c.host(), QStringLiteral("shop-server"));
    QCOMPARE(c.port(), 5433);
    const ConnectionParams p = *c.masterParams();
    QCOMPARE(p.user, QStringLiteral("sa"));
    QCOMPARE(p.password, QStringLiteral("p#ss*1"));
    QCOMPARE(p.database, QStringLiteral("qz_master"));
    // On a server the account set's name becomes a lower-case database name, Qel001 to qel001. The
    // embedded case at the end of this test gives a file that keeps its case.
    QCOMPARE(c.accountDatabase(QStringLiteral("Qel001")), QStringLiteral("qel001"));

    ServerConfig os = c;
    os.linkMode = QStringLiteral("2"); // the operating-system login ignores both
    QVERIFY(os.masterParams()->user.isEmpty());
    QVERIFY(os.masterParams()->password.isEmpty());
    // Every connection follows the link mode: an account set's too.
    QVERIFY(os.requireAccountParams(QStringLiteral("Qel001")).user.isEmpty());
    // Only the login is dropped. The host stays, since shop-server is another computer.
    QCOMPARE(os.masterParams()->host, QStringLiteral("shop-server"));
    os.name = QStringLiteral("localhost:5433"); // this computer: its own socket
    QVERIFY(os.masterParams()->host.isEmpty());
    QCOMPARE(os.masterParams()->port, 5433);
    QVERIFY(os.requireAccountParams(QStringLiteral("Qel001")).host.isEmpty());
    // The link mode is compared as text, so "01" is not "1". masterParams then gives no value,
    // while requireAccountParams throws.
    os.linkMode = QStringLiteral("01");
    QVERIFY(!os.masterParams());
    QVERIFY_THROWS_EXCEPTION(DbError, os.requireAccountParams(QStringLiteral("Qel001")));

    ServerConfig local;
    // The name is matched without regard to case, and it means a database file under the program's
    // Data folder.
    local.name = QStringLiteral("(LOCAL)");
    QVERIFY(local.isEmbedded());
    QCOMPARE(local.accountDatabase(QStringLiteral("Qel001")), app.file(QStringLiteral("Data/Qel001.db")));
}

void TestServerConfig::readServerConfig_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("linkMode");
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<bool>("connects");
    for (const QString &e : test::engines()) {
        const QByteArray p = e.toLatin1() + ' ';
        QTest::newRow(p + "server login") << e << QStringLiteral("1") << false << true;
        QTest::newRow(p + "operating-system login") << e << QStringLiteral("2") << false << true;
        // These three link modes must fail on the embedded engine too, although no login is needed
        // there.
        QTest::newRow(p + "01 is not 1") << e << QStringLiteral("01") << false << false;
        QTest::newRow(p + "3") << e << QStringLiteral("3") << false << false;
        QTest::newRow(p + "empty") << e << QString() << false << false;
        QTest::newRow(p + "unreachable") << e << QStringLiteral("1") << true << false;
    }
}

void TestServerConfig::readServerConfig()
{
    QFETCH(QString, engine);
    QFETCH(QString, linkMode);
    QFETCH(bool, unreachable);
    QFETCH(bool, connects);
    test::ShellFixture f(engine);
    ServerConfig c = f.config;
    c.linkMode = linkMode;
    if (linkMode == QLatin1String("2")) {
        // Any login in the file is ignored; the operating-system account
        // (PGUSER stands in for it here) logs in.
        c.userId = QStringLiteral("nobody");
        c.password = QStringLiteral("nothing");
        // The PostgreSQL client library takes the user from PGUSER when the parameters name none.
        // The nobody login shows that the configured user is not passed on, as it would not
        // connect.
        qputenv("PGUSER", test::postgresParams().user.toUtf8());
    }
    if (unreachable) {
        // The embedded engine has no address to spoil, so a folder takes the place of its database
        // file, which then cannot be opened. A server is given port 1 on this computer instead.
        if (c.isEmbedded())
            f.app.write(QStringLiteral("Data/qz_master.db/x"), "a folder where the catalogue should be");
        else
            c.name = QStringLiteral("127.0.0.1:1");
    }
    test::writeConSql(f.app, c);
    ScriptedMessages messages;
    QCOMPARE(ReadServerConfig(), connects);
    // The environment belongs to the whole process, so the variable is removed before the next
    // data row runs.
    qunsetenv("PGUSER");
    // The session takes over the settings from the file even when the connection fails.
    QCOMPARE(appSession().server.linkMode, linkMode);
    QCOMPARE(appSession().server.name, c.name);
    if (connects) {
        QVERIFY(messages.requests().isEmpty());
    } else {
        QCOMPARE(messages.requests().size(), 1);
        QCOMPARE(messages.last().caption, QStringLiteral("提示"));
        // The same text appears for an unknown link mode and for a server that does not answer,
        // and on both engines.
        QCOMPARE(messages.last().text, QStringLiteral("不能连接Sql Server服务器数据库,请先运行下“连接服务器”项!"));
        QCOMPARE(messages.last().kind, MsgKind::Information);
        QCOMPARE(messages.last().buttons, int(MsgOk));
    }
}

void TestServerConfig::missingFile()
{
    test::TempAppDir app;
    // The session outlives a single test, so it is emptied here to keep settings from earlier rows
    // out of this one.
    appSession() = AppSession();
    ScriptedMessages messages;
    QVERIFY(!ReadServerConfig());
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("系统无法找到配置文件！")});
    QCOMPARE(messages.last().buttons, int(MsgOk));
}

void TestServerConfig::onThisComputer_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("here");
    const QString me = GetComputerNameText();
    // An empty name counts as embedded, and so as this computer.
    QTest::newRow("embedded") << QString() << true;
    QTest::newRow("(local)") << QStringLiteral("(local)") << true;
    QTest::newRow("this computer, other case") << me.toUpper() << true;
    // The port is split off before the names are compared.
    QTest::newRow("this computer with a port") << me + QStringLiteral(":5432") << true;
    // A path instead of a host name means a local socket, which can only be on this computer.
    QTest::newRow("socket folder") << QStringLiteral("/var/run/postgresql") << true;
    QTest::newRow("localhost") << QStringLiteral("localhost") << true;
    // The prefix makes the name differ from this computer's while still ending in it, so comparing
    // only the end would be noticed.
    QTest::newRow("another computer") << QStringLiteral("x-") + me << false;
}

void TestServerConfig::onThisComputer()
{
    QFETCH(QString, name);
    QFETCH(bool, here);
    ServerConfig c;
    c.name = name;
    QCOMPARE(c.isOnThisComputer(GetComputerNameText()), here);
}

QTEST_GUILESS_MAIN(TestServerConfig)
#include "tst_serverconfig.moc"
