/*
 * Checks how calls into the separately loaded query library fail, and that connection parameters
 * survive being written as text and parsed again. The library path is a setting shared by the
 * whole process, so a test that changes it sets it back to empty at its end. The messages are
 * collected by a ScriptedMessages object, which has to exist before the calls.
 */
#include "app/shell/QueryLibrary.h"
#include "platform/ConnectionString.h"
#include "platform/MessageService.h"

#include <QtTest>

using namespace qz;

class TestQueryLibrary : public QObject {
    Q_OBJECT
private slots:
    void missingLibraryIsReportedAtEveryCall();
    void noValueCallsNothing();
    void missingExportNamesLibraryAndExport();
    void connectionStringRoundTrip();
};

void TestQueryLibrary::missingLibraryIsReportedAtEveryCall()
{
    ScriptedMessages msgs;
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
    QVERIFY(!CallQueryString("a", "a", "", "报表中心", "日报"));
    QVERIFY(!CallFindString("a", "a", "", "报表中心"));
    QVERIFY(!CallQueryWithCondition("a", "a", "", "报表中心", "美容历史项目别", {"粤A1"}));
    // Three calls give three messages, so an earlier failure does not silence later ones. The text
    // names the library without its folder.
    QCOMPARE(msgs.texts(), QStringList(3, QStringLiteral("在调入[libControl.so]文件时出错！")));
    SetQueryLibraryPath(QString());
}

void TestQueryLibrary::noValueCallsNothing()
{
    ScriptedMessages msgs;
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
    // The path still leads nowhere, so an attempt to load would leave a message. No message means
    // that the empty value list ends the call before loading.
    QVERIFY(!CallQueryWithCondition("a", "a", "", "报表中心", "美容历史项目别", {}));
    QVERIFY(msgs.requests().isEmpty());
    SetQueryLibraryPath(QString());
}

void TestQueryLibrary::missingExportNamesLibraryAndExport()
{
    // Any loadable library without the export: the C library.
    ScriptedMessages msgs;
    // The export name is searched for and reported letter by letter as spelled here.
    QVERIFY(!GetLibraryProc(QStringLiteral("libc.so.6"), "ExectueQueryString"));
    QCOMPARE(msgs.texts(), QStringList{"在文件libc.so.6中并不存在ExectueQueryString模块"});
}

void TestQueryLibrary::connectionStringRoundTrip()
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.host = QStringLiteral("/tmp/pg;x");
    p.port = 5433;
    p.user = QStringLiteral("shop");
    // Semicolon, backslash and equals sign in the value, and a semicolon in the host, would split
    // the text at the wrong place if they were not escaped.
    p.password = QStringLiteral("a;b\\c=d");
    p.database = QStringLiteral("qel001");
    const ConnectionParams back = parseConnectionString(connectionString(p));
    QCOMPARE(back.engine, p.engine);
    QCOMPARE(back.host, p.host);
    QCOMPARE(back.port, p.port);
    QCOMPARE(back.user, p.user);
    QCOMPARE(back.password, p.password);
    QCOMPARE(back.database, p.database);
    QVERIFY_THROWS_EXCEPTION(DbError, parseConnectionString(QStringLiteral("Host=x")));
}

QTEST_GUILESS_MAIN(TestQueryLibrary)
#include "tst_querylibrary.moc"
