/*
 * Drives the report result window, the rule manager, the rule wizard and the pick window against
 * real scratch databases. Most tests build a Fixture: it fills a goods table, stores two linked
 * rules, and runs the grouped one so that a window can be opened on its result. Modal windows
 * block the calling test, so timers watch for them, act inside them and close them. Messages,
 * printers, chart hooks and the openers of office files are replaced by recorders, and the tests
 * compare what was recorded. Those hooks and openers are global, so a test that sets them puts
 * them back before its locals go.
 */
#include "control/engine/QueryControl.h"
#include "control/engine/QueryRunner.h"
#include "control/engine/RuleLibrary.h"
#include "control/widgets/PickWindow.h"
#include "control/widgets/ReportWindows.h"
#include "control/widgets/RuleWizardWindow.h"
#include "db/Schema.h"
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzGridWordExport.h"
#include "framework/data/widgets/QzTranOut.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/print/ReportExpression.h"
#include "platform/AdoConnection.h"
#include "platform/Clock.h"
#include "platform/AdoQuery.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/control/RuleTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using namespace qz;

namespace {

// Goods of two shops; a grouped rule "按门店" that calls "商品明细" with the
// current row's Code.
struct Fixture {
    // Builds the data in an order that matters: the tables come first, then the connection on the
    // same database, then the two rules, which are stored through that open connection.
    explicit Fixture(const QString &engine) : scratch(engine, true)
    {
        Database &db = scratch.db();
        AddRuleReadableTables({QStringLiteral("tGoods")}); // beside the schema: rules may read it
        db.execScript(QStringLiteral("CREATE TABLE tGoods (Id {IDENTITY}, Code VARCHAR(20), Qty INTEGER, ShopNo VARCHAR(10));\n"));
        // Shop 01 has G1 and G2, shop 02 has G3. Grouped by shop this gives 9 result rows: header,
        // G1, G2, subtotal, blank for the first shop and header, G3, subtotal, blank for the
        // second. Adding goods here changes the row counts, totals and codes expected further
        // down.
        for (const QVariantList &g : {QVariantList{"G1", 1, "01"}, QVariantList{"G2", 2, "01"}, QVariantList{"G3", 4, "02"}})
            db.exec(QStringLiteral("INSERT INTO tGoods (Code, Qty, ShopNo) VALUES (?, ?, ?)"), g);
        // Takes the parameters of the scratch database, so the rows written through db above are
        // the ones the rules read through this connection. They have to be set before Open.
        connection.setParams(scratch.params());
        connection.Open();

        TQZQueryControl grouped;
        grouped.QueryIndex = 1;
        grouped.AnalyzerSQL = QStringLiteral("Select ShopNo, Code, Qty From tGoods Where 1=1 :qqNotCode Order by ShopNo, Code");
        // The last argument is the stored value of the condition. No goods carry the code "none",
        // so "Code<>none" keeps the three rows, and saveSettingsWritesTheStoredRule can tell this
        // value from one typed for a run.
        test::addCondition(grouped, QStringLiteral("qqNotCode"), QStringLiteral("不是编号"), QStringLiteral("VARCHAR"),
                           QStringLiteral("and Code<>:NotCode"), QStringLiteral("none"));
        test::groupByShop(grouped);
        TCallSection *call = grouped.CallSections()->Add();
        call->CallName = QStringLiteral("商品明细");
        call->CallType = QStringLiteral("子报表");
        // The link from the result column Code to the condition qqCode of the called rule. Both
        // names are written here in another case than the column and the condition have, so the
        // drill-down tests also show that case does not count in either match.
        call->SCondition = QStringLiteral("code");
        call->DCondition = QStringLiteral("QQCODE");
        store(QStringLiteral("按门店"), grouped);

        TQZQueryControl detail;
        detail.QueryIndex = 1;
        detail.AnalyzerSQL = QStringLiteral("Select Code, Qty From tGoods Where 1=1 :qqCode");
        // G3 is the stored value, used when the caller hands over nothing. A drill-down from the
        // row of G2 must therefore show G2; seeing G3 instead means that the value of the row did
        // not arrive.
        test::addCondition(detail, QStringLiteral("qqCode"), QStringLiteral("编号"), QStringLiteral("VARCHAR"),
                           QStringLiteral("and Code=:Code"), QStringLiteral("G3"));
        store(QStringLiteral("商品明细"), detail);
    }

    void store(const QString &name, const TQZQueryControl &rule) { test::storeRule(scratch.db(), connection, name, rule); }

    // The run of a stored rule, as the manager makes it.
    void run(const QString &name, TQZQueryControl &rule, TADOQuery &row)
    {
        // The row has to be selected and handed to the rule before LoadRule, which reads from it.
        // The rule keeps the pointer, so row must live as long as the rule is used. QVERIFY
        // returns from the function it stands in, hence the void result.
        RuleTable(connection, QString()).selectRule(row, QStringLiteral("报表中心"), name);
        rule.setReportData(&row);
        QVERIFY(rule.LoadRule());
        QVERIFY(RunRuleWithTotals(rule, connection.database(), QString(), nullptr));
    }

    // The run of the stored rule "按门店"; the rule keeps the fixture's row
    // it was read from.
    TQZQueryControl &runByShop()
    {
        // Uses the fixture's members and not locals, because the reference returned is used by the
        // windows long after this call.
        run(QStringLiteral("按门店"), shopRule, shopRow);
        return shopRule;
    }

    // Hands out pointers into the fixture. A test must declare its Fixture before the window, so
    // that the window is destroyed first.
    ResultSource source(const QString &name)
    {
        return ResultSource{&connection, &connection.database(), QString(), QStringLiteral("报表中心"), name};
    }

    // Declared before the connection, so it is destroyed after it: members go in reverse order,
    // and the database must outlast the connection opened on it.
    test::ScratchDatabase scratch;
    TADOConnection connection;
    TQZQueryControl shopRule;
    TADOQuery shopRow;
};

// The administrator's rows that let it run the report centre's `report`.
int administratorRights(Database &db, const QString &report)
{
    // Counts the rows instead of asking whether one exists, so a comparison with 1 catches both a
    // right that was not given and one given twice. The three leading spaces belong to the stored
    // text: for 月报 the row looked for is "   报表中心-月报".
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE UserCode = ? AND Rights = ?"),
                {schema::administratorCode(), QStringLiteral("   报表中心-") + report})
        .toInt();
}

// Reads one column from top to bottom, whatever the field is; the tests use it for row kinds as
// well as for goods codes. It moves the cursor of the table and leaves it at the end, so a test
// that needs a current row must position it again. An empty table gives an empty list.
QStringList columnCodes(TQzMemTable &t, const QString &field)
{
    QStringList out;
    t.First();
    while (!t.Eof()) {
        out << t.FieldByName(field)->AsString();
        t.Next();
    }
    return out;
}

// Closes each result window that becomes modal, noting its rows.
struct Watcher {
    QList<QStringList> shown;
    QTimer timer;
    Watcher()
    {
        // A modal window runs its own event loop inside the call that opened it, and timer events
        // are still delivered there. That is how this code gets a turn while the test itself is
        // blocked. Without it RunSubReport would wait for a user.
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // With no modal window, or one of another type, the cast gives null and the tick does
            // nothing.
            if (auto *w = qobject_cast<TFrmReportData *>(QApplication::activeModalWidget())) {
                // The rows are read before reject, while the window and its table surely still
                // exist. One entry is added for a window, so the length of shown tells how many
                // opened.
                shown << columnCodes(w->rows(), QStringLiteral("Code"));
                w->reject();
            }
        });
        timer.start();
    }
};

} // namespace

// Qt Test runs the private slots in the order declared and calls the slot with the suffix _data
// first to get the rows of its test. With addEngineRows a test runs once for a database engine
// listed there and fetches its name as "engine". The tests build their own fixtures, so none
// depends on what an earlier one stored.
class TestReportWindows : public QObject {
    Q_OBJECT
private slots:
    void rowStyles_data();
    void rowStyles();
    void layoutFileStaysInProgramFolder_data();
    void layoutFileStaysInProgramFolder();
    void resultWindowShowsTheRun_data() { test::addEngineRows(); }
    void resultWindowShowsTheRun();
    void servicesNotThereAreHidden();
    void pageTitleFromAccountTable_data() { test::addEngineRows(); }
    void pageTitleFromAccountTable();
    void printFootLines_data();
    void printFootLines();
    void previewAndPrintSendTheGrid_data() { test::addEngineRows(); }
    void previewAndPrintSendTheGrid();
    void saveSettingsWritesTheStoredRule_data() { test::addEngineRows(); }
    void saveSettingsWritesTheStoredRule();
    void drillDownPassesTheRowValue_data() { test::addEngineRows(); }
    void drillDownPassesTheRowValue();
    void drillDownWithMissingColumnStillRuns_data() { test::addEngineRows(); }
    void drillDownWithMissingColumnStillRuns();
    void moneyColumnsDialog();
    void officeExport_data();
    void officeExport();
    void designSavesOnlyWhenConfirmed_data() { test::addEngineRows(); }
    void designSavesOnlyWhenConfirmed();
    void wizardWindowWritesOnlyOnFinish();
    void managerPicture_data() { test::addEngineRows(); }
    void managerPicture();
    void managerDeletesAfterAsking_data() { test::addEngineRows(); }
    void managerDeletesAfterAsking();
    void managerImportRefusesASecondName_data() { test::addEngineRows(); }
    void managerImportRefusesASecondName();
    void managerAddsARowToEditInTheGrid_data() { test::addEngineRows(); }
    void managerAddsARowToEditInTheGrid();
    void managerRenamesDisplayNames_data() { test::addEngineRows(); }
    void managerRenamesDisplayNames();
    void pickWindow_data() { test::addEngineRows(); }
    void pickWindow();
    void pickWindowOutputs();
};

void TestReportWindows::rowStyles_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("shaded");
    QTest::addColumn<int>("delta");
    // The kinds are the numbers the engine writes to the VostrelID column of a result, as
    // resultWindowShowsTheRun reads them back: 0 data, 1 blank, 3 header, 4 subtotal or total. The
    // delta is added to the point size, so -1 makes the row one point smaller.
    QTest::newRow("data") << 0 << false << false << 0;
    QTest::newRow("blank") << 1 << false << false << 0;
    QTest::newRow("header") << 3 << true << true << -1;
    QTest::newRow("subtotal or total") << 4 << true << false << -1;
}

void TestReportWindows::rowStyles()
{
    QFETCH(int, kind);
    QFETCH(bool, bold);
    QFETCH(bool, shaded);
    QFETCH(int, delta);
    const ResultRowStyle s = ResultRowStyleOf(kind);
    QCOMPARE(s.bold, bold);
    QCOMPARE(s.shaded, shaded);
    QCOMPARE(s.pointDelta, delta);
}

void TestReportWindows::layoutFileStaysInProgramFolder_data()
{
    QTest::addColumn<QString>("report");
    QTest::newRow("plain") << QStringLiteral("日报");
    // A slash in a report name would otherwise name a subfolder, and leading dots would climb out
    // of the program folder. Both must end up as a plain file name.
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("dots") << QStringLiteral("../../etc/passwd");
}

void TestReportWindows::layoutFileStaysInProgramFolder()
{
    QFETCH(QString, report);
    test::TempAppDir app;
    const QFileInfo file(ResultLayoutFileName(report));
    // Compares canonical paths, since the temporary folder may be reached through a symbolic link
    // and the plain texts could differ for the same place. The layout file need not exist for
    // this; its folder must.
    QCOMPARE(file.absoluteDir().canonicalPath(), QDir(app.path()).canonicalPath());
    QVERIFY(file.fileName().endsWith(QStringLiteral("dbgrid.dbg")));
}

void TestReportWindows::resultWindowShowsTheRun()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    test::TempAppDir app;
    TQZQueryControl &rule = f.runByShop();
    TFrmReportData w(QStringLiteral("操作员"), rule, f.source(QStringLiteral("按门店")));
    // The label checks below use isVisible, which is false for children of a window that is not
    // shown, so the window has to be shown first.
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("报表数据结果"));
    // The nine rows as kinds: 3 header, 0 and 0 for G1 and G2, 4 subtotal, 1 blank, then 3, 0, 4,
    // 1 for the shop with G3 alone. Here they show that the window holds the grouped run with its
    // added rows, not the three rows of the statement.
    QCOMPARE(columnCodes(w.rows(), QStringLiteral("VostrelID")),
             (QStringList{"3", "0", "0", "4", "1", "3", "0", "4", "1"}));
    // The kind column and the group key are not shown.
    for (int i = 0; i < w.grid()->Columns()->Count(); ++i) {
        TQZColumn *c = w.grid()->Columns()->GetColumn(i);
        const bool hidden = sameRuleName(c->FieldName(), QStringLiteral("VostrelID")) || c->FieldName() == QLatin1String("ShopNo");
        // A column counts as shown when both the column and its field are visible, so either flag
        // may be the one that hides it.
        QCOMPARE(c->Visible() && c->GetField()->Visible(), !hidden);
    }
    QVERIFY(w.conditionLabel()->isVisible());
    QVERIFY(w.conditionLabel()->text().startsWith(QStringLiteral("条件：")));
    // Reading the kinds left the cursor at the end, so it goes back to the first row before the
    // counter is checked. The counter follows the cursor, and its total of 9 includes headers,
    // subtotals and blanks.
    w.rows().First();
    QCOMPARE(w.counterLabel()->text(), QStringLiteral("第1行  共9行   "));
    w.rows().Next();
    QCOMPARE(w.counterLabel()->text(), QStringLiteral("第2行  共9行   "));
    // Without a summary there is no condition line.
    rule.ConditionSummary.clear();
    TFrmReportData bare(QString(), rule, f.source(QStringLiteral("按门店")));
    bare.show();
    QVERIFY(!bare.conditionLabel()->isVisible());
    // The names come from the call sections of the rule, here the one call the fixture added.
    QCOMPARE(bare.subReports(), QStringList{QStringLiteral("商品明细")});
}

void TestReportWindows::servicesNotThereAreHidden()
{
    TQZQueryControl rule;
    // The hooks are global to the process. They are emptied first, so the test does not depend on
    // what was set before it.
    SetDBGridHooks({});
    {
        // An empty rule and an empty source are enough here: the window must open without a
        // database behind it.
        TFrmReportData w(QString(), rule, ResultSource{});
        w.show();
        for (const char *hidden : {"图表"})
            QVERIFY2(!w.button(QString::fromUtf8(hidden))->isVisible(), hidden);
        for (const char *shown : {"Excel", "Word", "预览", "打印", "保存设置", "退出"})
            QVERIFY2(w.button(QString::fromUtf8(shown))->isVisible(), shown);
    }
    int charted = 0;
    DBGridHooks hooks;
    hooks.showGridChart = [&](TQZCustomDBGrid *) { ++charted; };
    SetDBGridHooks(hooks);
    // A new window is made after the hook is set, and the first one is already gone. The test thus
    // compares two windows made under different hooks and does not ask an open window to change.
    TFrmReportData w(QString(), rule, ResultSource{});
    w.show();
    QVERIFY(w.button(QStringLiteral("图表"))->isVisible());
    w.button(QStringLiteral("图表"))->click();
    QCOMPARE(charted, 1);
    // The hook refers to the local charted by reference, so it must be removed before the test
    // returns.
    SetDBGridHooks({});
}

void TestReportWindows::pageTitleFromAccountTable()
{
    QFETCH(QString, engine);
    test::ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    // The table exists but is still empty: the title is an empty text, not an error.
    QCOMPARE(ResultPageTitle(db, QStringLiteral("Qel001")), QString());
    const QString add = QStringLiteral("INSERT INTO tAccount (BusinssDB, ReportTitle1) VALUES (?, ?)");
    // Qel002 goes in first on purpose. It is the row expected when no name is given, so a title
    // for Qel001 that merely took the first row would come out as 二店 and fail.
    db.exec(add, {QStringLiteral("Qel002"), QStringLiteral("二店")});
    db.exec(add, {QStringLiteral("Qel001"), QStringLiteral("晨帆汽车美容")});
    // A quote in the database name would break a statement put together from texts; the lookup has
    // to find this row like the others.
    db.exec(add, {QStringLiteral("Q'x"), QStringLiteral("引号")});
    QCOMPARE(ResultPageTitle(db, QStringLiteral("Qel001")), QStringLiteral("晨帆汽车美容"));
    QCOMPARE(ResultPageTitle(db, QStringLiteral("Q'x")), QStringLiteral("引号"));
    QCOMPARE(ResultPageTitle(db, QStringLiteral("Qel009")), QString());
    // Without a name: the first row.
    QCOMPARE(ResultPageTitle(db, QString()), QStringLiteral("二店"));
    // Even without the table the title is empty and nothing is thrown, so a result window can
    // still open on such a database.
    db.exec(QStringLiteral("DROP TABLE tAccount"));
    QCOMPARE(ResultPageTitle(db, QStringLiteral("Qel001")), QString());

    ConnectionParams file;
    // For a database file the name is the file name without folder and extension, so
    // /data/sets/Qel001.db gives Qel001. For a server the database name is taken as it stands.
    // Both lead to the same row of tAccount.
    file.database = QStringLiteral("/data/sets/Qel001.db");
    QCOMPARE(DataDatabaseName(file), QStringLiteral("Qel001"));
    ConnectionParams server;
    server.engine = Engine::PostgreSQL;
    server.database = QStringLiteral("Qel001");
    QCOMPARE(DataDatabaseName(server), QStringLiteral("Qel001"));
}

void TestReportWindows::printFootLines_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("printed");
    const QString time = QStringLiteral("打印时间:2026-03-05  打印人：");
    // The expected texts are the values after evaluation, not the lines as ResultPrintFoot returns
    // them. The last line carries the date and the operator; the ones before it carry the summary.
    QTest::newRow("plain") << QStringLiteral("名称 等于 [张三]") << QStringLiteral("王五")
                           << QStringList{QStringLiteral("名称 等于 [张三]"), time + QStringLiteral("王五")};
    // An empty summary still yields its own line, so the date line stays second.
    QTest::newRow("no conditions") << QString() << QStringLiteral("王五") << QStringList{QString(), time + QStringLiteral("王五")};
    QTest::newRow("quote in a value and the operator")
        << QStringLiteral("名称 等于 [O'Brien]") << QStringLiteral("D'Arcy")
        << QStringList{QStringLiteral("名称 等于 [O'Brien]"), time + QStringLiteral("D'Arcy")};
    QTest::newRow("summary over two lines")
        << QStringLiteral("编号 等于 [1],\r名称 等于 [2]") << QString()
        << QStringList{QStringLiteral("编号 等于 [1],"), QStringLiteral("名称 等于 [2]"), time};
}

void TestReportWindows::printFootLines()
{
    QFETCH(QString, summary);
    QFETCH(QString, op);
    QFETCH(QStringList, printed);
    // The lines are sources of report expressions, so a text has to arrive as a quoted literal. A
    // value such as O'Brien only survives if its quote is escaped; compile would otherwise fail or
    // the value would come out changed.
    const QStringList lines = ResultPrintFoot(summary, QDate(2026, 3, 5), op);
    QStringList values;
    for (const QString &line : lines) {
        ReportExpression e;
        QVERIFY2(e.compile(line), qPrintable(line + QStringLiteral(": ") + e.errorText()));
        values << e.value().toDisplayText();
    }
    QCOMPARE(values, printed);
}

void TestReportWindows::previewAndPrintSendTheGrid()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    test::TempAppDir app;
    // The foot carries the current date. With the clock fixed, the foot built below from the same
    // date can be compared exactly on whatever day the test runs.
    FixedClock clock(QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    // The title is looked up by the name of the data database, so the row is stored under the name
    // derived from the scratch parameters. It must be there before the window is made.
    f.scratch.db().exec(QStringLiteral("INSERT INTO tAccount (BusinssDB, ReportTitle1) VALUES (?, ?)"),
                        {DataDatabaseName(f.scratch.params()), QStringLiteral("晨帆汽车美容")});
    TQZQueryControl &rule = f.runByShop();
    // Replaces the summary of the run with one that has a quote, to take that case through the
    // whole path from the rule to the foot handed to the printer.
    rule.ConditionSummary = QStringLiteral("编号 等于 [O'Brien]");
    TFrmReportData w(QStringLiteral("王五"), rule, f.source(QStringLiteral("按门店")));
    struct Call {
        TQZCustomDBGrid *grid;
        GridPrintSettings settings;
        QString title1, title2, foot;
        bool preview;
    };
    QList<Call> calls;
    // The printer is replaced by a recorder that stores copies of the arguments, so nothing is
    // printed and no preview opens. The settings are copied too, since the reference is only known
    // to be good during the call.
    w.setPrinter([&](TQZCustomDBGrid *grid, const GridPrintSettings &settings, const QString &t1, const QString &t2,
                     const QString &foot, bool preview) { calls << Call{grid, settings, t1, t2, foot, preview}; });
    w.show();
    QCOMPARE(w.pageTitle(), QStringLiteral("晨帆汽车美容"));
    w.button(QStringLiteral("预览"))->click();
    QTest::keyClick(&w, Qt::Key_F10);
    w.button(QStringLiteral("打印"))->click();
    QTest::keyClick(&w, Qt::Key_F9);
    QCOMPARE(calls.size(), 4);
    // In the order sent above: the preview button, F10 prints, the print button, F9 previews. The
    // keys must reach the same call as the buttons, so the four entries differ in nothing but this
    // flag.
    const QList<bool> previews{true, false, false, true};
    for (int i = 0; i < calls.size(); ++i) {
        QCOMPARE(calls[i].preview, previews[i]);
        QCOMPARE(calls[i].grid, static_cast<TQZCustomDBGrid *>(w.grid()));
        QCOMPARE(calls[i].title1, QStringLiteral("晨帆汽车美容"));
        QCOMPARE(calls[i].title2, QStringLiteral("按门店"));
        QCOMPARE(calls[i].foot, ResultPrintFoot(rule.ConditionSummary, QDate(2026, 3, 5), QStringLiteral("王五")).join(QLatin1Char('\n')));
        // The window's own paper list, not the printer's defaults.
        const GridPrintSettings &s = calls[i].settings;
        QCOMPARE(s.Page.PaperSize(), TPGPage::A4);
        QCOMPARE(s.Page.Orientation(), QPageLayout::Portrait);
        QCOMPARE((QList<double>{s.Page.TopMargin, s.Page.BottomMargin, s.Page.LeftMargin, s.Page.RightMargin}),
                 (QList<double>{20, 20, 15, 15}));
        // Screen pixels (96 per inch) as points: 19 px, 16 px, 12 px.
        QCOMPARE(s.PageTitle1Font.pointSize, 14.25);
        QVERIFY(!s.PageTitle1Font.bold);
        QCOMPARE(s.PageTitle2Font.pointSize, 12.0);
        QVERIFY(s.PageTitle2Font.bold);
        QCOMPARE(s.DataFont.pointSize, 9.0);
        QCOMPARE(s.PageFootFont.pointSize, 9.0);
        QCOMPARE(s.PageTitle1Font.family, QStringLiteral("宋体"));
        QVERIFY(s.PrintGridLine && s.AllowSpanPage && s.AutoPageVertToHorz && s.PrintLastPageFooter
                && s.MasterForceNewPage && !s.ZoomToPageWidth && !s.SumOnEachPage);
    }
}

void TestReportWindows::saveSettingsWritesTheStoredRule()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    test::TempAppDir app;
    TQZQueryControl &rule = f.runByShop();
    // The run's copy carries a typed value; the stored rule must not get it.
    rule.SQLConditions()->Items(0)->FieldValue = QStringLiteral("G1");
    TFrmReportData w(QString(), rule, f.source(QStringLiteral("按门店")));
    w.show();
    // Found by field name, since the position in the grid depends on the columns added for the
    // grouping.
    TQZColumn *qty = FindColumnByFieldName(w.grid(), QStringLiteral("Qty"));
    qty->SetWidth(123);
    QVERIFY(w.SaveDisplaySettings());
    TQZQueryControl stored;
    // A query and a rule of its own, so the checks read what was written to the database and not
    // the copies still held by the fixture or the window.
    TADOQuery again;
    RuleTable(f.connection, QString()).selectRule(again, QStringLiteral("报表中心"), QStringLiteral("按门店"));
    stored.setReportData(&again);
    QVERIFY(stored.LoadRule());
    // Saving takes over the look of the columns and leaves the conditions as stored: still "none",
    // although the run's copy says G1.
    QCOMPARE(stored.SQLConditions()->Items(0)->FieldValue, QStringLiteral("none"));
    const int s = stored.DataSections()->IndexOf(QStringLiteral("Qty"));
    // IndexOf gives a negative number when the section is missing, so this has to hold before the
    // index is used.
    QVERIFY(s >= 0);
    // The width of the grid column is stored unchanged as TitleLen.
    QCOMPARE(stored.DataSections()->Items(s)->TitleLen, 123);
    QVERIFY(stored.DataSections()->Items(s)->Visible);
    // The drill-down link must survive a save that is about columns.
    QCOMPARE(stored.CallSections()->Count(), 1);
}

void TestReportWindows::drillDownPassesTheRowValue()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    test::TempAppDir app;
    ScriptedMessages msgs;
    TQZQueryControl &rule = f.runByShop();
    TFrmReportData w(QString(), rule, f.source(QStringLiteral("按门店")));
    w.show();
    // The drill-down reads its value from the current row, so the cursor is put on G2. That is
    // neither the first row nor the stored value G3, which rules out both as the source of the
    // result.
    QVERIFY(w.rows().Locate(QStringLiteral("Code"), QStringLiteral("G2")));
    // Must be running before RunSubReport, which does not return until the modal window is closed.
    Watcher watch;
    w.RunSubReport(QStringLiteral("报表中心"), QStringLiteral("商品明细"));
    // One window with one row: the Code of the current row went into qqCode, and the detail
    // statement became the goods with Code G2.
    QCOMPARE(watch.shown, QList<QStringList>{QStringList{"G2"}});
    // The outer window keeps its own rows and rule.
    QCOMPARE(w.rows().RecordCount(), 9);
    QCOMPARE(w.subReports(), QStringList{QStringLiteral("商品明细")});
    // A report that is not there does nothing.
    w.RunSubReport(QStringLiteral("报表中心"), QStringLiteral("没有"));
    QCOMPARE(watch.shown.size(), 1);
    QVERIFY(msgs.requests().isEmpty());
    // A Year/Month/Day receiver takes no value from the row.
    TCallSection call(nullptr);
    call.SCondition = QStringLiteral("Code");
    call.DCondition = QStringLiteral("year:qqYear");
    // The row does have a Code, so an empty result shows that the prefix "year:" in the receiver
    // decides, not a missing value.
    QCOMPARE(w.CallValue(call), QString());
}

void TestReportWindows::drillDownWithMissingColumnStillRuns()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    test::TempAppDir app;
    ScriptedMessages msgs;
    TQZQueryControl &rule = f.runByShop();
    // The stored call names a column the result lacks.
    TADOQuery stored;
    // The stored rule is changed after the run was made, so the rule in memory still names "code".
    // The message about NoSuch below shows that the window takes the call from the stored rule.
    RuleTable(f.connection, QString()).selectRule(stored, QStringLiteral("报表中心"), QStringLiteral("按门店"));
    TQZQueryControl edit;
    edit.setReportData(&stored);
    QVERIFY(edit.LoadRule());
    edit.CallSections()->Items(0)->SCondition = QStringLiteral("NoSuch");
    QVERIFY(edit.SaveRule());
    TFrmReportData w(QString(), rule, f.source(QStringLiteral("按门店")));
    Watcher watch;
    w.RunSubReport(QStringLiteral("报表中心"), QStringLiteral("商品明细"));
    // The message names the column, and the sub-report still runs. Nothing is handed over, so the
    // detail rule uses its stored value and lists G3.
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("设置有误！！NoSuch不存在")});
    QCOMPARE(watch.shown, QList<QStringList>{QStringList{"G3"}});
}

void TestReportWindows::moneyColumnsDialog()
{
    Fixture f(QStringLiteral("sqlite"));
    test::TempAppDir app;
    TQZQueryControl &rule = f.runByShop();
    TFrmReportData w(QString(), rule, f.source(QStringLiteral("按门店")));
    w.show();
    QVERIFY(w.button(QStringLiteral("设置"))->menu());
    // Used without showing it: setAll and apply do what the boxes and the button would do. The
    // dialog works on the rule held by the window.
    TFrmSetField dialog(w.grid(), w.ownRule());
    QCOMPARE(dialog.list()->count(), 1); // Qty; ShopNo and Code are texts
    QCOMPARE(dialog.list()->item(0)->checkState(), Qt::Unchecked);
    // Sets the check boxes; the rule changes when apply is called.
    dialog.setAll(true);
    dialog.apply();
    const int s = w.ownRule().DataSections()->IndexOf(QStringLiteral("Qty"));
    QVERIFY(s >= 0);
    QVERIFY(w.ownRule().DataSections()->Items(s)->IsMoney);
    // Digit cells are drawn for it without harm.
    QVERIFY(!w.grid()->grab().isNull());
    // A second dialog has to read its boxes from the rule, which proves the flag was kept there
    // and not in the first dialog. The index s stays in use, so apply must not reorder the
    // sections.
    TFrmSetField again(w.grid(), w.ownRule());
    QCOMPARE(again.list()->item(0)->checkState(), Qt::Checked);
    again.setAll(false);
    again.apply();
    QVERIFY(!w.ownRule().DataSections()->Items(s)->IsMoney);
}

void TestReportWindows::officeExport_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("notInstalled");
    // The last column is the message expected when the opener reports that the program is missing.
    // It differs between Word and Excel.
    QTest::newRow("Word") << QStringLiteral("Word") << QStringLiteral(".docx") << QStringLiteral("Word没有正确安装");
    QTest::newRow("Excel") << QStringLiteral("Excel") << QStringLiteral(".xlsx") << QString::fromUtf16(NoExcelText);
}

// Word and Excel: the grid goes to a file opened in the program of its
// kind; without one the message says so.
void TestReportWindows::officeExport()
{
    QFETCH(QString, button);
    QFETCH(QString, suffix);
    QFETCH(QString, notInstalled);
    // Picks the function that sets the opener, so the same steps serve both kinds. The two
    // functions must have the same type for this choice to compile.
    const auto setOpener = button == QLatin1String("Word") ? SetWordDocumentOpener : SetExcelWorkbookOpener;
    Fixture f(QStringLiteral("sqlite"));
    test::TempAppDir app;
    ScriptedMessages msgs;
    QTemporaryDir dir;
    SetWordExportFolder(dir.path());
    QStringList opened;
    bool installed = true;
    // Stands in for starting the program: it notes the file and answers with installed. Both
    // locals are captured by reference, so switching installed later changes the answer without a
    // new opener.
    setOpener([&](const QString &file) {
        opened << file;
        return installed;
    });
    TQZQueryControl &rule = f.runByShop();
    TFrmReportData w(QString(), rule, f.source(QStringLiteral("按门店")));
    w.button(button)->click();
    QCOMPARE(opened.size(), 1);
    // The file is complete when the opener gets it, since its size is checked right after the
    // click.
    QVERIFY(opened[0].endsWith(suffix));
    QVERIFY(QFileInfo(opened[0]).size() > 0);
    QVERIFY(msgs.requests().isEmpty());
    installed = false;
    w.button(button)->click();
    QCOMPARE(msgs.texts(), QStringList{notInstalled});
    // The opener refers to locals and is global, so it is taken out before they end. The folder is
    // reset too, because dir removes itself.
    setOpener(nullptr);
    SetWordExportFolder(QString());
}

void TestReportWindows::designSavesOnlyWhenConfirmed()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    TFrmOpenQuery manager(f.connection, f.connection, QString());
    manager.setFormName(QStringLiteral("报表中心"));
    manager.SelectRule(QStringLiteral("商品明细"));
    int asked = 0;
    // Makes an editor callback that changes the rule and then confirms or not. The inner lambda
    // copies confirm, a parameter that is gone once changeTo returns, but refers to asked, which
    // lives in the test.
    auto changeTo = [&](bool confirm) {
        return [&asked, confirm](TQZQueryControl &rule) {
            ++asked;
            rule.AnalyzerSQL = QStringLiteral("select 2");
            return confirm;
        };
    };
    // Reads the statement from the database afresh, so a change left in the manager's memory
    // cannot pass for a saved one.
    auto storedSql = [&] {
        TADOQuery row;
        RuleTable(f.connection, QString()).selectRule(row, QStringLiteral("报表中心"), QStringLiteral("商品明细"));
        TQZQueryControl r;
        r.setReportData(&row);
        r.LoadRule();
        return r.AnalyzerSQL;
    };
    const QString before = storedSql();
    QVERIFY(!manager.DesignCurrent(QStringLiteral("wrong"), changeTo(true)));
    // The password is checked before the editor is called: with a wrong one the callback does not
    // run at all.
    QCOMPARE(asked, 0);
    QVERIFY(!manager.DesignCurrent(QStringLiteral("ZPORB418263"), changeTo(false)));
    QCOMPARE(asked, 1);
    // The callback had already changed the rule it was given, yet its answer was no. The change
    // must therefore be made on a copy or dropped, and the table keeps its text.
    QCOMPARE(storedSql(), before);
    // The password is accepted here in another case than above, so case does not matter.
    QVERIFY(manager.DesignCurrent(QStringLiteral("zporb418263"), changeTo(true)));
    QCOMPARE(storedSql(), QStringLiteral("select 2"));
    // An empty list makes no nameless row.
    manager.SelectRule(QStringLiteral("没有"));
    QVERIFY(!manager.DesignCurrent(QStringLiteral("zPorb418263"), changeTo(true)));
    // Still the two rules of the fixture: with no current row there is nothing to design, and no
    // new row is written.
    QCOMPARE(f.scratch.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tQueryReport")).toInt(), 2);
}

void TestReportWindows::wizardWindowWritesOnlyOnFinish()
{
    ScriptedMessages msgs;
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    rule.AnalyzerSQL = QStringLiteral("select 1");
    {
        TFrmSetQueryControl w(rule, nullptr);
        // The text :qqA is a placeholder in the statement. 设置参数 finds it on the next page and
        // makes one condition of it.
        w.findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("select * from t where 1=1 :qqA"));
        w.next();
        QCOMPARE(RuleWizardState::pageName(w.state().page()), QStringLiteral("SQL条件"));
        w.button(QStringLiteral("设置参数"))->click();
        // The condition goes into the wizard's working copy. After reject the caller's rule still
        // has no conditions and its old statement, which is checked below the block.
        QCOMPARE(w.state().work().SQLConditions()->Count(), 1);
        w.reject();
        QVERIFY(!w.OK());
    }
    QCOMPARE(rule.AnalyzerSQL, QStringLiteral("select 1"));
    QCOMPARE(rule.SQLConditions()->Count(), 0);
    {
        TFrmSetQueryControl w(rule, nullptr);
        w.findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("select * from t where 1=1 :qqA"));
        // Six steps lead from the statement page to the last one, SQL合计. A page added or taken out
        // on this way changes the number.
        for (int i = 0; i < 6; ++i)
            w.next();
        QCOMPARE(RuleWizardState::pageName(w.state().page()), QStringLiteral("SQL合计"));
        // isVisibleTo asks whether the button would be seen if the window were shown. The window
        // is not shown here, so isVisible would be false for both buttons.
        QVERIFY(w.button(QStringLiteral("完成"))->isVisibleTo(&w));
        QVERIFY(!w.button(QStringLiteral("确定"))->isVisibleTo(&w));
        w.button(QStringLiteral("完成"))->click();
        QVERIFY(w.OK());
    }
    QCOMPARE(rule.AnalyzerSQL, QStringLiteral("select * from t where 1=1 :qqA"));
    // A wizard rule without tables stays on its page with the message.
    TQZQueryControl empty;
    TFrmSetQueryControl w(empty, nullptr);
    // The first radio button selects the way through the wizard pages instead of a statement of
    // one's own. The first next then reaches 数据库, and the second is refused there because no table
    // is chosen.
    w.findChildren<QRadioButton *>().first()->setChecked(true);
    w.next();
    w.next();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("提示您必须至少选定一个数据库!")});
    QCOMPARE(RuleWizardState::pageName(w.state().page()), QStringLiteral("数据库"));
}

void TestReportWindows::managerPicture()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    TFrmOpenQuery manager(f.connection, f.connection, QString());
    manager.setFormName(QStringLiteral("报表中心"));
    manager.SelectRule(QStringLiteral("商品明细"));
    QTemporaryDir dir;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("a.png"));
    QVERIFY(image.save(png));
    const QString text = dir.filePath(QStringLiteral("a.txt"));
    QFile t(text);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("not a picture");
    t.close();
    // A file that cannot be read as an image is refused. It is tried first, so the picture found
    // in the table afterwards comes from the second call.
    QVERIFY(!manager.SetPicture(text));
    QVERIFY(manager.SetPicture(png));
    const QByteArray stored = f.scratch.db()
                                  .scalar(QStringLiteral("SELECT SampleIMG FROM tQueryReport WHERE ReportName = ?"),
                                          {QStringLiteral("商品明细")})
                                  .toByteArray();
    // Decodes the stored bytes and compares the size, 4 by 3 as made above. The bytes themselves
    // are not compared with the file.
    QCOMPARE(QImage::fromData(stored).size(), QSize(4, 3));
}

void TestReportWindows::managerDeletesAfterAsking()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    ScriptedMessages msgs;
    TFrmOpenQuery manager(f.connection, f.connection, QString());
    manager.setFormName(QStringLiteral("报表中心"));
    manager.SelectRule(QStringLiteral("商品明细"));
    auto count = [&] { return f.scratch.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tQueryReport")).toInt(); };
    // The answer has to be set before the call, since DeleteRule asks and gets it while it runs.
    msgs.answer(MsgNo);
    manager.DeleteRule();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("真的要删除吗？")});
    // Answered with no: both rules of the fixture are still there.
    QCOMPARE(count(), 2);
    msgs.answer(MsgYes);
    manager.DeleteRule();
    QCOMPARE(count(), 1);
    QVERIFY(!RuleTable(f.connection, QString()).exists(QStringLiteral("报表中心"), QStringLiteral("商品明细")));
    // Nothing listed: nothing asked.
    manager.DeleteRule();
    // SelectRule had put one rule in the list, and it is deleted now. The third call finds no
    // current row and returns without a question, so the count stays at the two asked before.
    QCOMPARE(msgs.requests().size(), 2);
}

void TestReportWindows::managerImportRefusesASecondName()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    ScriptedMessages msgs;
    TFrmOpenQuery manager(f.connection, f.connection, QString());
    manager.setFormName(QStringLiteral("报表中心"));
    manager.Prepare();
    manager.SelectRule(QStringLiteral("商品明细"));
    QTemporaryDir dir;
    // The name of the imported report comes from the file name up to its first dot: "月报.2005.QZE"
    // becomes 月报. It differs from the exported 商品明细, so the first import adds a rule and the
    // second meets its own name.
    const QString file = dir.filePath(QStringLiteral("月报.2005.QZE"));
    QVERIFY(manager.ExportCurrent(file));
    QVERIFY(manager.ImportFile(file));
    // The administrator, who holds every right, may run it at once.
    QCOMPARE(administratorRights(f.scratch.db(), QStringLiteral("月报")), 1);
    QVERIFY(!manager.ImportFile(file));
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("报表[月报]已存在")});
    // Two rules of the fixture and one import. The refused import added neither a rule nor a
    // second right.
    QCOMPARE(f.scratch.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tQueryReport")).toInt(), 3);
    QCOMPARE(administratorRights(f.scratch.db(), QStringLiteral("月报")), 1);
}

// 增加 appends a row to the list and puts the grid on its name: what is
// typed there is stored with the form, the group and position 99999 when
// the row is left; a row without a name, or with a name the form has, is
// refused with a message and stays to be put right; Esc gives it up.
void TestReportWindows::managerAddsARowToEditInTheGrid()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    ScriptedMessages msgs;
    TFrmOpenQuery manager(f.connection, f.connection, QString());
    manager.setFormName(QStringLiteral("报表中心"));
    manager.Prepare();
    manager.show();
    // Keys are sent to the focus widget below, and a window has to be on the screen before it can
    // take the focus.
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    auto count = [&] { return f.scratch.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tQueryReport")).toInt(); };
    TADOQuery &rows = manager.ruleQuery();

    manager.button(QStringLiteral("增加"))->click();
    QCOMPARE(rows.State(), TDataSetState::dsInsert);
    QCOMPARE(manager.grid()->SelectedField()->FieldName(), QStringLiteral("ReportName"));
    QVERIFY(msgs.requests().isEmpty());
    // Left without a name: refused, the row stays.
    manager.button(QStringLiteral("查询"))->click();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("报表名称不能为空！")});
    QCOMPARE(rows.State(), TDataSetState::dsInsert);
    QCOMPARE(count(), 2);
    // A name the form has already.
    rows.FieldByName(QStringLiteral("ReportName"))->setAsString(QStringLiteral("商品明细"));
    msgs.clear();
    manager.button(QStringLiteral("查询"))->click();
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("报表[商品明细]已存在")});
    QCOMPARE(count(), 2);
    // The name typed into the grid's cell.
    rows.FieldByName(QStringLiteral("ReportName"))->setAsString(QString());
    manager.grid()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Day1"));
    // Return moves the text from the cell editor into the field. The row itself is not stored by
    // that yet.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(rows.FieldByName(QStringLiteral("ReportName"))->AsString(), QStringLiteral("Day1"));
    // Going to the next row may post the new one. If it is still being edited afterwards, it is
    // posted directly, so the checks below find it stored in both cases.
    QVERIFY(manager.grid()->NextRow(false) || rows.State() == TDataSetState::dsBrowse);
    if (rows.State() != TDataSetState::dsBrowse)
        rows.Post();
    QCOMPARE(count(), 3);
    // Reads one column of the new rule straight from the table. The column name is put into the
    // text because a parameter can stand for a value but not for a name.
    auto stored = [&](const char *column) {
        return f.scratch.db().scalar(QStringLiteral("SELECT %1 FROM tQueryReport WHERE ReportName = ?").arg(QLatin1String(column)),
                                     {QStringLiteral("Day1")});
    };
    QCOMPARE(stored("FormName").toString(), QStringLiteral("报表中心"));
    QCOMPARE(stored("GroupCode").toString(), manager.groupBox()->currentText());
    QCOMPARE(stored("OrderIndex").toInt(), 99999);
    // The administrator may run it at once, and under a new name too; a
    // post that keeps the name adds no right.
    QCOMPARE(administratorRights(f.scratch.db(), QStringLiteral("Day1")), 1);
    // The right is bound to the report name, so a new name needs a right of its own. The post
    // after it changes only OrderIndex and must not add a second one for Day2.
    rows.Edit();
    rows.FieldByName(QStringLiteral("ReportName"))->setAsString(QStringLiteral("Day2"));
    rows.Post();
    QCOMPARE(administratorRights(f.scratch.db(), QStringLiteral("Day2")), 1);
    rows.Edit();
    rows.FieldByName(QStringLiteral("OrderIndex"))->setAsInteger(5);
    rows.Post();
    QCOMPARE(administratorRights(f.scratch.db(), QStringLiteral("Day2")), 1);
    // Esc gives up a new row and leaves the window open.
    manager.AddRule();
    // Sent to whatever has the focus, as a key press would be. Esc must end the insert and not go
    // on to close the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(rows.State(), TDataSetState::dsBrowse);
    QVERIFY(manager.isVisible());
    QCOMPARE(count(), 3);
}

// 批改显示名称 is shown and opens "批修改字段显示名称"; 确定 without the names
// says what is missing; with them the rules listed show the new name.
void TestReportWindows::managerRenamesDisplayNames()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    ScriptedMessages msgs;
    TFrmOpenQuery manager(f.connection, f.connection, QString());
    manager.setFormName(QStringLiteral("报表中心"));
    manager.Prepare();
    manager.show();
    QPushButton *rename = manager.button(QStringLiteral("批改显示名称"));
    QVERIFY(rename && rename->isVisibleTo(&manager));
    QString title;
    int step = 0;
    QTimer timer;
    timer.setInterval(10);
    // Runs while the click on 批改显示名称 below is blocked in the modal dialog. It goes through the
    // three cases in one tick: nothing typed, the old name alone, then both names.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *d = qobject_cast<TFrmChangCFieldName *>(QApplication::activeModalWidget());
        if (!d)
            return;
        title = d->windowTitle();
        QPushButton *ok = nullptr;
        for (QPushButton *b : d->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("确定"))
                ok = b;
        if (step == 0) {
            ok->click(); // nothing typed
            d->oldNameEdit()->setText(QStringLiteral("编号"));
            ok->click(); // no new name
            d->newNameEdit()->setText(QStringLiteral("商品编号"));
            // Set before the last click, so a further tick that still finds the dialog does not
            // play the steps again.
            step = 1;
            ok->click();
        }
    });
    timer.start();
    rename->click();
    timer.stop();
    QCOMPARE(title, QStringLiteral("批修改字段显示名称"));
    // The three messages in the order of the clicks. The last counts one rule and one field: the
    // condition 编号 of 商品明细.
    QCOMPARE(msgs.texts(), (QStringList{QStringLiteral("请输入要修改的原显示名称！"), QStringLiteral("请输入新显示名称！"),
                                        QStringLiteral("已修改1个报表中1个字段的显示名称")}));
    TQZQueryControl rule;
    TADOQuery row;
    // Loads and runs the rule again, so the new name is read from the table and the renamed rule
    // is shown to work.
    f.run(QStringLiteral("商品明细"), rule, row);
    QCOMPARE(rule.SQLConditions()->Items(0)->CFieldName, QStringLiteral("商品编号"));
    // Nothing of that name: said so, nothing written.
    msgs.clear();
    QVERIFY(!manager.RenameCaptions(CaptionMatch::DisplayName, QStringLiteral("没有"), QStringLiteral("新")));
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("没有找到要修改的字段[没有]")});
}

void TestReportWindows::pickWindow()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    QTimer timer;
    timer.setInterval(10);
    bool readOnly = false;
    bool pickRow = true;
    // Acts in the pick window while PickFromStatement or PickFromDataSet is blocked in it. The
    // flags are captured by reference, so the test changes the behaviour between calls through
    // pickRow and reads readOnly after them.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<TFrmShowResult *>(QApplication::activeModalWidget())) {
            readOnly = w->grid()->ReadOnly();
            if (pickRow) {
                w->grid()->DataSource()->DataSet()->Last();
                w->PickCurrent();
            }
            // Also called after a pick, to be sure the window closes. The value picked before
            // stands, as the G3 below shows.
            w->reject();
        }
    });
    timer.start();
    QString value = QStringLiteral("before");
    // Ordered by Code, so the last row the timer goes to is G3. The field is asked for as "code",
    // which has to match the column Code.
    QVERIFY(PickFromStatement(f.connection, QStringLiteral("SELECT Code, Qty FROM tGoods ORDER BY Code"),
                              QStringLiteral("code"), value, nullptr));
    QCOMPARE(value, QStringLiteral("G3"));
    QVERIFY(readOnly);
    // Closed without a pick: empty. Without rows: unchanged.
    pickRow = false;
    QVERIFY(PickFromStatement(f.connection, QStringLiteral("SELECT Code FROM tGoods"), QStringLiteral("Code"), value, nullptr));
    QCOMPARE(value, QString());
    value = QStringLiteral("kept");
    // No rows is a case of its own: the call still returns true, but the value is left as it was,
    // whereas closing without a pick empties it.
    QVERIFY(PickFromStatement(f.connection, QStringLiteral("SELECT Code FROM tGoods WHERE 1=0"), QStringLiteral("Code"), value,
                              nullptr));
    QCOMPARE(value, QStringLiteral("kept"));
    // The caller's own data set may be edited.
    TQzMemTable own;
    own.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 8);
    own.CreateTable();
    own.Open();
    own.AppendRecord({QStringLiteral("X1")});
    pickRow = true;
    // Rows of the caller's own table can be edited, so the grid is not read-only here, unlike the
    // grid on a statement.
    QVERIFY(PickFromDataSet(own, QStringLiteral("Code"), value, nullptr));
    QVERIFY(!readOnly);
    QCOMPARE(value, QStringLiteral("X1"));
    // A failing statement reaches the caller.
    QVERIFY_THROWS_EXCEPTION(std::exception, PickFromStatement(f.connection, QStringLiteral("SELECT nothing FROM none"),
                                                               QStringLiteral("Code"), value, nullptr));
}

// The pick window's bar: prints through the grid printer with the title
// label and the total line, Word and Excel with the same texts, the chart
// when the grids have one, the font size; 设置 has nothing to offer here.
void TestReportWindows::pickWindowOutputs()
{
    test::TempAppDir app;
    ScriptedMessages msgs;
    QTemporaryDir dir;
    SetWordExportFolder(dir.path());
    int charted = 0;
    DBGridHooks hooks;
    hooks.showGridChart = [&](TQZCustomDBGrid *) { ++charted; };
    // Set before the window is made, as its chart button depends on the hook. The hook and the
    // openers below refer to locals and are removed at the end of the test.
    SetDBGridHooks(hooks);
    QStringList words, workbooks;
    SetWordDocumentOpener([&](const QString &file) {
        words << file;
        return true;
    });
    SetExcelWorkbookOpener([&](const QString &file) {
        workbooks << file;
        return true;
    });
    TQzMemTable own;
    own.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 8);
    own.CreateTable();
    own.Open();
    own.AppendRecord({QStringLiteral("X1")});
    {
        TFrmShowResult w(own, QStringLiteral("Code"), false);
        struct Call {
            TQZCustomDBGrid *grid;
            QString title1, title2, foot;
            bool preview;
        };
        QList<Call> calls;
        // The printer of this window takes no page settings, unlike that of the result window. The
        // recorder keeps the texts exactly as they were passed.
        w.setPrinter([&](TQZCustomDBGrid *grid, const QString &t1, const QString &t2, const QString &foot, bool preview) {
            calls << Call{grid, t1, t2, foot, preview};
        });
        // The quotes are part of the text: the line is an expression that evaluates to 合计 10.30.
        // It must reach the printer as it stands, quotes included.
        w.totalLine()->setText(QStringLiteral("'合计 10.30'"));
        w.show();
        QVERIFY(!w.button(QStringLiteral("设置"))->isVisible());
        for (const char *shown : {"图表", "Excel", "Word", "预览", "打印", "退出"})
            QVERIFY2(w.button(QString::fromUtf8(shown))->isVisible(), shown);
        w.button(QStringLiteral("预览"))->click();
        w.button(QStringLiteral("打印"))->click();
        QTest::keyClick(&w, Qt::Key_F9);
        QTest::keyClick(&w, Qt::Key_F10);
        QCOMPARE(calls.size(), 4);
        // In the order sent: the preview button, the print button, F9 previews, F10 prints. The
        // keys mean the same as in the result window, but are pressed in the other order here.
        const QList<bool> previews{true, false, true, false};
        for (int i = 0; i < calls.size(); ++i) {
            QCOMPARE(calls[i].preview, previews[i]);
            QCOMPARE(calls[i].grid, static_cast<TQZCustomDBGrid *>(w.grid()));
            QCOMPARE(calls[i].title1, QString());
            QCOMPARE(calls[i].title2, w.titleLabel()->text());
            QCOMPARE(calls[i].foot, QStringLiteral("'合计 10.30'"));
        }
        w.button(QStringLiteral("Word"))->click();
        QCOMPARE(words.size(), 1);
        QVERIFY(QFileInfo(words[0]).size() > 0);
        w.button(QStringLiteral("Excel"))->click();
        QCOMPARE(workbooks.size(), 1);
        QVERIFY(QFileInfo(workbooks[0]).size() > 0);
        w.button(QStringLiteral("图表"))->click();
        QCOMPARE(charted, 1);
        w.fontSizeEdit()->setValue(15);
        // The size typed in the bar applies to the grid at once, in points.
        QCOMPARE(w.grid()->font().pointSize(), 15);
        QVERIFY(msgs.requests().isEmpty());
        // Word not there: the window's own message.
        SetWordDocumentOpener([](const QString &) { return false; });
        w.button(QStringLiteral("Word"))->click();
        QCOMPARE(msgs.texts(), QStringList{QStringLiteral("Word没有正确安装")});
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
    // Done after the block, when the first window is gone. The second window is made without the
    // chart hook and hides the button.
    SetDBGridHooks({});
    {
        TFrmShowResult w(own, QStringLiteral("Code"), false);
        w.show();
        QVERIFY(!w.button(QStringLiteral("图表"))->isVisible());
    }
    SetWordDocumentOpener(nullptr);
    SetExcelWorkbookOpener(nullptr);
    SetWordExportFolder(QString());
}

// Makes the application object that widgets need and runs the slots above. The moc file is
// included below because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
