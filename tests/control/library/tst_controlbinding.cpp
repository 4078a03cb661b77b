/*
 * Drives the query library at the path the tests set, both through the application's calls and
 * through an export fetched by name, and checks rows, windows, messages and return values. A
 * fixture stores one report with one condition in a scratch database, which the calls reach by
 * connection string or by an open connection. A call that shows a modal window returns only after
 * it closes, so a timer started beforehand reads the window and rejects it from inside that wait.
 * Tests that pass connection strings also compare Qt's connection names before and after, to show
 * that the call left none behind.
 */
#include "app/shell/ControlExports.h"
#include "app/shell/QueryLibrary.h"
#include "control/engine/QueryControl.h"
#include "control/engine/QueryRunner.h"
#include "control/engine/RuleLibrary.h"
#include "control/widgets/ReportWindows.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/AdoConnection.h"
#include "platform/AdoQuery.h"
#include "platform/ConnectionString.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QLibrary>
#include <QSqlDatabase>
#include <QTimer>
#include <QtTest>

using namespace qz;

namespace {

// The folder comes from the environment at run time; with the variable unset the path shrinks to
// /libControl.so.
QString libraryPath()
{
    return qEnvironmentVariable("QZ_BUILD_APP_DIR") + QStringLiteral("/libControl.so");
}

// A rule table with one record report: the goods of the name given.
struct Fixture {
    // The order matters: the report's line must be in tQueryReport before selectRule can fetch it,
    // and SaveRule needs that fetched row, handed over by setReportData.
    explicit Fixture(const QString &engine) : scratch(engine, true)
    {
        Database &db = scratch.db();
        AddRuleReadableTables({QStringLiteral("tGoods")}); // beside the schema: rules may read it
        db.execScript(QStringLiteral("CREATE TABLE tGoods (Id {IDENTITY}, Code VARCHAR(20), Name VARCHAR(40), Qty INTEGER);\n"));
        // Two goods share one name, so a query by that name must give two rows, and the quote in
        // it would break a statement that pasted the value in unescaped.
        for (const QVariantList &g : {QVariantList{"G1", QStringLiteral("张三"), 1}, QVariantList{"G2", "O'Brien", 2},
                                      QVariantList{"G3", "O'Brien", 3}})
            db.exec(QStringLiteral("INSERT INTO tGoods (Code, Name, Qty) VALUES (?, ?, ?)"), g);
        db.exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName, GroupCode) VALUES (?, ?, ?)"),
                {QStringLiteral("报表中心"), QStringLiteral("美容历史项目别"), QStringLiteral("历史")});
        TADOConnection conn;
        conn.setParams(scratch.params());
        conn.Open();
        TADOQuery row;
        RuleTable(conn, QString()).selectRule(row, QStringLiteral("报表中心"), QStringLiteral("美容历史项目别"));
        TQZQueryControl rule;
        rule.QueryIndex = 1;
        // The condition's SQL text takes the place of :qqName, and 1=1 lets that text begin with
        // "and". With the name O'Brien the rows are G2 and G3; with 张三 only G1. The condition is
        // stored without a value, so a caller has to supply one.
        rule.AnalyzerSQL = QStringLiteral("Select Code, Name, Qty From tGoods Where 1=1 :qqName Order by Code");
        TConditionSQLSection *p = rule.SQLConditions()->Add();
        p->FieldName = QStringLiteral("qqName");
        p->CFieldName = QStringLiteral("名称");
        p->FieldType = QStringLiteral("VARCHAR");
        p->ParName = QStringLiteral("and Name=:Name");
        rule.setReportData(&row);
        // A constructor cannot report failure to the test that runs it, so a rule that was not
        // stored ends the whole program here.
        if (!rule.SaveRule())
            qFatal("rule not stored");
    }
    QString connection() const { return connectionString(scratch.params()); }
    // Both the connection string and the tests' own connections take their parameters from this
    // member, so the fixture has to outlive the calls made with them.
    test::ScratchDatabase scratch;
};

// Watches for the library's result window, notes what it shows and closes it.
struct ResultWatcher {
    // Codes are appended for each window seen, while title, condition and chartShown hold what the
    // last window showed.
    QStringList codes;
    QString condition;
    QString title;
    QString printFoot;
    bool chartShown = false;
    int windows = 0;
    QTimer timer;
    ResultWatcher()
    {
        // The ticks arrive in the event loop of the modal window. Ticks that find no result window
        // active do nothing, so the watcher can start well before the call.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *w = qobject_cast<TFrmReportData *>(QApplication::activeModalWidget());
            if (!w)
                return;
            ++windows;
            title = w->windowTitle();
            condition = w->conditionLabel()->isVisible() ? w->conditionLabel()->text() : QString();
            chartShown = w->button(QStringLiteral("图表"))->isVisible();
            // The printer is replaced before the preview button is clicked, so the click delivers
            // its foot text here.
            w->setPrinter([this](TQZCustomDBGrid *, const GridPrintSettings &, const QString &, const QString &,
                                 const QString &foot, bool) { printFoot = foot; });
            w->button(QStringLiteral("预览"))->click();
            TQzMemTable &t = w->rows();
            t.First();
            while (!t.Eof()) {
                codes << t.FieldByName(QStringLiteral("Code"))->AsString();
                t.Next();
            }
            // Closing comes last, since everything above reads from the open window; it also lets
            // the blocked library call return.
            w->reject();
        });
        timer.start();
    }
};

} // namespace

class TestControlBinding : public QObject {
    Q_OBJECT
private slots:
    // Before the library is loaded no grid has a chart: what the result
    // windows offer then comes from the library's own start.
    void initTestCase() { SetDBGridHooks({}); }
    // Qt Test runs init and cleanup around each data row, so the path is set anew for each engine.
    void init() { SetQueryLibraryPath(libraryPath()); }
    void cleanup() { SetQueryLibraryPath(QString()); }
    void recordReportShowsItsRows_data() { test::addEngineRows(); }
    void recordReportShowsItsRows();
    void missingReportShowsNothing_data() { test::addEngineRows(); }
    void missingReportShowsNothing();
    void reportSetupOpensTheManager_data() { test::addEngineRows(); }
    void reportSetupOpensTheManager();
    void refusedConnectionIsCaughtByTheBinding();
    void missingExportIsNamed();
    void reportDataExport_data() { test::addEngineRows(); }
    void reportDataExport();
};

// Passes two values to a rule with one condition: the surplus one must neither disturb the result
// nor cause a message.
void TestControlBinding::recordReportShowsItsRows()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    test::TempAppDir app;
    ScriptedMessages msgs;
    // Taken after the fixture is built, so connections the fixture holds open are in both lists
    // and only those left by the call would differ.
    const QStringList before = QSqlDatabase::connectionNames();
    const QStringList values{QStringLiteral("O'Brien"), QStringLiteral("多余")};
    const QStringList copy = values;
    ResultWatcher watch;
    QVERIFY(CallQueryWithCondition(f.connection(), f.connection(), QStringLiteral("操作员"), QStringLiteral("报表中心"),
                                   QStringLiteral("美容历史项目别"), values));
    QCOMPARE(watch.windows, 1);
    QCOMPARE(watch.title, QStringLiteral("报表数据结果"));
    QCOMPARE(watch.codes, (QStringList{"G2", "G3"}));
    QVERIFY(watch.condition.contains(QStringLiteral("O'Brien")));
    // The operator reaches the print foot; the library's start lent its
    // grids the chart.
    QVERIFY2(watch.printFoot.contains(QStringLiteral("打印人：操作员")), qPrintable(watch.printFoot));
    QVERIFY(watch.chartShown);
    // The caller's list must come back unchanged from the library.
    QCOMPARE(values, copy);
    QCOMPARE(QSqlDatabase::connectionNames(), before);
    QVERIFY(msgs.requests().isEmpty());
}

// An unknown report name makes this call return false with no window and no message, unlike the
// ReportData export, which shows a message for the same name.
void TestControlBinding::missingReportShowsNothing()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    test::TempAppDir app;
    ScriptedMessages msgs;
    const QStringList before = QSqlDatabase::connectionNames();
    ResultWatcher watch;
    QVERIFY(!CallQueryString(f.connection(), f.connection(), QString(), QStringLiteral("报表中心"), QStringLiteral("无此报表")));
    QCOMPARE(watch.windows, 0);
    QVERIFY(msgs.requests().isEmpty());
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

// Reads the manager window from a timer, as the result watcher does, but with local variables,
// because this window has its own type and contents.
void TestControlBinding::reportSetupOpensTheManager()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    test::TempAppDir app;
    ScriptedMessages msgs;
    const QStringList before = QSqlDatabase::connectionNames();
    QString title;
    QStringList listed, groups;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<TFrmOpenQuery *>(QApplication::activeModalWidget())) {
            title = w->windowTitle();
            TDataSet *rows = w->grid()->DataSet();
            for (rows->First(); !rows->Eof(); rows->Next())
                listed << rows->FieldByName(QStringLiteral("OrderIndex"))->AsString() + QStringLiteral("  ") +
                              rows->FieldByName(QStringLiteral("ReportName"))->AsString();
            for (int i = 0; i < w->groupBox()->count(); ++i)
                groups << w->groupBox()->itemText(i);
            // Without this the manager would stay open and CallFindString would not return.
            w->reject();
        }
    });
    timer.start();
    QVERIFY(CallFindString(f.connection(), f.connection(), QStringLiteral("操作员"), QStringLiteral("报表中心")));
    QCOMPARE(title, QStringLiteral("报表管理"));
    QCOMPARE(groups, QStringList{QStringLiteral("历史")});
    // The fixture gives the report no OrderIndex; the list is expected to show 99999 for it, then
    // two spaces and the name.
    QCOMPARE(listed, QStringList{QStringLiteral("99999  美容历史项目别")});
    QCOMPARE(QSqlDatabase::connectionNames(), before);
    QVERIFY(msgs.requests().isEmpty());
}

// Needs no database and so no engine rows. Both calls must return false rather than let the
// connection error reach the test.
void TestControlBinding::refusedConnectionIsCaughtByTheBinding()
{
    ScriptedMessages msgs;
    const QStringList before = QSqlDatabase::connectionNames();
    ConnectionParams bad;
    bad.engine = Engine::PostgreSQL;
    // PostgreSQL's client takes a host that begins with a slash as a socket folder, so the
    // connection fails locally without any network lookup.
    bad.host = QStringLiteral("/nonexistent-socket-folder");
    bad.database = QStringLiteral("none");
    const QString cs = connectionString(bad);
    QVERIFY(!CallQueryString(cs, cs, QString(), QStringLiteral("报表中心"), QStringLiteral("日报")));
    QVERIFY(!CallFindString(cs, cs, QString(), QStringLiteral("报表中心")));
    // One message per failed call, hence the same text twice.
    QCOMPARE(msgs.texts(), QStringList(2, QStringLiteral("调用查询出错!")));
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

// The lookup that succeeds adds no message; the one that fails adds a single message with the bare
// file name, although the full path was passed.
void TestControlBinding::missingExportIsNamed()
{
    ScriptedMessages msgs;
    QVERIFY(GetLibraryProc(libraryPath(), control::queryStringExport()));
    QVERIFY(!GetLibraryProc(libraryPath(), "ExecuteQueryString"));
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("在文件libControl.so中并不存在ExecuteQueryString模块")});
}

void TestControlBinding::reportDataExport()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    ScriptedMessages msgs;
    // The cast is unchecked: ReportDataProc must match the exported function's signature exactly,
    // or the call below is undefined.
    auto proc = reinterpret_cast<control::ReportDataProc>(GetLibraryProc(libraryPath(), "ReportData"));
    QVERIFY(proc);
    TADOConnection conn;
    conn.setParams(f.scratch.params());
    conn.Open();
    // The parameter has no value: the condition dialog would ask, so a
    // stored value is given first.
    {
        TADOQuery row;
        RuleTable(conn, QString()).selectRule(row, QStringLiteral("报表中心"), QStringLiteral("美容历史项目别"));
        TQZQueryControl rule;
        rule.setReportData(&row);
        // Loading first keeps the stored statement and condition; saving a fresh rule would write
        // back one without them. The inner block ends the row and rule before the export reads the
        // table.
        QVERIFY(rule.LoadRule());
        rule.SQLConditions()->Items(0)->FieldValue = QStringLiteral("张三");
        QVERIFY(rule.SaveRule());
    }
    TQZCustomMemTable *table = nullptr;
    QVERIFY(proc(&conn, QStringLiteral("报表中心"), QStringLiteral("美容历史项目别"), &table));
    QVERIFY(table);
    // The export hands the table over to its caller. Owning it from here on frees it even when a
    // later check leaves the function early.
    std::unique_ptr<TQZCustomMemTable> owned(table);
    QCOMPARE(table->RecordCount(), 1);
    QCOMPARE(table->FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("G1"));
    // Starts as null so that the check after the failed call shows that no table was handed out.
    TQZCustomMemTable *none = nullptr;
    QVERIFY(!proc(&conn, QStringLiteral("报表中心"), QStringLiteral("无此报表"), &none));
    QVERIFY(!none);
    // A single entry also proves that the successful call before it showed nothing.
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("对不起报表中心--无此报表报表不存在")});
}

QTEST_MAIN(TestControlBinding)
#include "tst_controlbinding.moc"
