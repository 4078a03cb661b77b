/*
 * Exercises the dialogs a query run shows, first as bare TFrmSetCondition widgets, then through
 * WidgetRunUi, the object RunQueryControl reaches through its context. The condition tests share
 * one pair of rows, the first with an empty value and the second with 2, so an edited value and an
 * untouched one can be told apart. Where a call blocks in a modal dialog or a running statement, a
 * timer is started beforehand and plays the operator from within that call.
 */
#include "control/engine/QueryControl.h"
#include "control/widgets/RunDialogs.h"
#include "platform/MessageService.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace qz;

namespace {

// Each row is name, comparison, value and connector, the order of the grid's columns 0 to 2 for
// the first three.
QList<ConditionRow> wizardRows()
{
    return {{QStringLiteral("商品__名称"), QStringLiteral("等于"), QString(), QStringLiteral("并且")},
            {QStringLiteral("商品__数量"), QStringLiteral("大于"), QStringLiteral("2"), QStringLiteral("结束")}};
}

} // namespace

class TestRunDialogs : public QObject {
    Q_OBJECT
private slots:
    void conditionDialogShowsTheRows();
    void keysOfTheConditionDialog_data();
    void keysOfTheConditionDialog();
    void enterOnTheLastRowMovesToOk();
    void runUiAsksThroughTheDialog_data();
    void runUiAsksThroughTheDialog();
    void progressWindow();
    void messagesGoThroughTheService();
    void cancelReachesTheRunningRule_data() { test::addEngineRows(); }
    void cancelReachesTheRunningRule();
};

void TestRunDialogs::conditionDialogShowsTheRows()
{
    TFrmSetCondition wizard(wizardRows(), true);
    QCOMPARE(wizard.windowTitle(), QStringLiteral("请输入条件值"));
    QCOMPARE(wizard.grid()->rowCount(), 2);
    QCOMPARE(wizard.grid()->item(0, 0)->text(), QStringLiteral("商品__名称"));
    QCOMPARE(wizard.grid()->item(1, 1)->text(), QStringLiteral("大于"));
    // The name is fixed text; the value in column 2 can be edited, and the dialog opens with the
    // current cell in that column.
    QVERIFY(!(wizard.grid()->item(0, 0)->flags() & Qt::ItemIsEditable));
    QVERIFY(wizard.grid()->item(0, 2)->flags() & Qt::ItemIsEditable);
    QCOMPARE(wizard.grid()->currentColumn(), 2);
    QVERIFY(!wizard.grid()->isColumnHidden(1));
    QVERIFY(wizard.findChild<QPushButton *>() != nullptr);

    // An SQL rule's parameters have no comparison.
    TFrmSetCondition sql({{QStringLiteral("开始日期"), QString(), QStringLiteral("Today"), QString()}}, false);
    QVERIFY(sql.grid()->isColumnHidden(1));
}

void TestRunDialogs::keysOfTheConditionDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("F12 confirms") << int(Qt::Key_F12) << true;
    QTest::newRow("Esc cancels") << int(Qt::Key_Escape) << false;
}

// Both keys are sent to the grid, not to the dialog. rows() gives the edited value even after Esc,
// so a caller has to look at the result before using it.
void TestRunDialogs::keysOfTheConditionDialog()
{
    QFETCH(int, key);
    QFETCH(bool, accepted);
    TFrmSetCondition dialog(wizardRows(), true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.grid()->item(0, 2)->setText(QStringLiteral("O'Brien"));
    QTest::keyClick(dialog.grid(), Qt::Key(key));
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.rows().at(0).value, QStringLiteral("O'Brien"));
    QCOMPARE(dialog.rows().at(1).value, QStringLiteral("2"));
}

void TestRunDialogs::enterOnTheLastRowMovesToOk()
{
    TFrmSetCondition dialog(wizardRows(), true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // hasFocus() holds only inside the active window, so the dialog is shown and activated before
    // the key is sent.
    dialog.activateWindow();
    dialog.grid()->setFocus();
    dialog.grid()->setCurrentCell(1, 2);
    QTest::keyClick(dialog.grid(), Qt::Key_Return);
    QVERIFY(dialog.okButton()->hasFocus());
    // Enter on the last row only moves the focus; confirming takes a further key or click.
    QVERIFY(dialog.isVisible());
}

void TestRunDialogs::runUiAsksThroughTheDialog_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("confirmed") << int(Qt::Key_F12) << true;
    QTest::newRow("cancelled") << int(Qt::Key_Escape) << false;
}

void TestRunDialogs::runUiAsksThroughTheDialog()
{
    QFETCH(int, key);
    QFETCH(bool, confirmed);
    WidgetRunUi ui;
    QList<ConditionRow> rows = wizardRows();
    // Queued before the call below, which blocks in the dialog's own event loop; the timer fires
    // there, when the dialog is already the active modal widget.
    QTimer::singleShot(0, [key] {
        auto *dialog = qobject_cast<TFrmSetCondition *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->grid()->item(0, 2)->setText(QStringLiteral("张三"));
        QTest::keyClick(dialog->grid(), Qt::Key(key));
    });
    QCOMPARE(ui.inputConditionValues(rows, true), confirmed);
    // Cancelling leaves the caller's rows as they were, although the text was typed into the grid.
    QCOMPARE(rows.at(0).value, confirmed ? QStringLiteral("张三") : QString());
}

void TestRunDialogs::progressWindow()
{
    WidgetRunUi ui;
    ui.showProgress(QStringLiteral("正在查询数据..."), 0, 0, 4);
    TFrmMsgProcess *window = ui.progressWindow();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("正在处理数据，请稍等..."));
    QVERIFY(window->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(window->label()->text(), QStringLiteral("正在查询数据..."));
    QCOMPARE(window->bar()->maximum(), 0); // busy
    // The second argument is the bar's maximum and the third its value: 10 and 3 here, while the 0
    // above gives a bar without a known end.
    ui.showProgress(QStringLiteral("第二步"), 10, 3, 1);
    QCOMPARE(ui.progressWindow(), window); // one at a time
    QCOMPARE(window->bar()->maximum(), 10);
    QCOMPARE(window->bar()->value(), 3);
    ui.closeProgress();
    QVERIFY(!ui.progressWindow());
}

void TestRunDialogs::messagesGoThroughTheService()
{
    ScriptedMessages msgs;
    WidgetRunUi ui;
    ui.showMessage(QStringLiteral("查询规则设置错误!"));
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("查询规则设置错误!")});
}

void TestRunDialogs::cancelReachesTheRunningRule()
{
    // While a rule's statement runs, the window takes the operator's click
    // on 取消 and the statement ends with the message.
    QFETCH(QString, engine);
    test::ScratchDatabase scratch(engine);
    ScriptedMessages msgs;
    QWidget owner;
    owner.show();
    WidgetRunUi ui(&owner);
    TQZQueryControl rule;
    rule.QueryIndex = 1;
    // Neither statement ends by itself in reasonable time: one sleeps 600 seconds, the other
    // recurses without a bound.
    rule.AnalyzerSQL = engine == QLatin1String("postgres")
        ? QStringLiteral("select pg_sleep(600) AS s")
        : QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT max(x) AS m FROM c");
    QueryRunContext context;
    context.data = &scratch.db();
    context.today = QDate(2026, 12, 12);
    context.ui = &ui;
    // Twice the 60 seconds allowed below, so a statement ended by this limit instead of the click
    // would fail the test.
    context.timeLimitSeconds = 120;

    // Also the mark that the click was made: once it holds text, later ticks of the timer return
    // early.
    QString rowsShown;
    QTimer operatorHand;
    operatorHand.setInterval(20);
    connect(&operatorHand, &QTimer::timeout, this, [&] {
        TFrmMsgProcess *window = ui.progressWindow();
        if (!window || !window->cancelButton()->isVisible() || !rowsShown.isEmpty())
            return;
        // Read before the click, while the window is sure to exist.
        rowsShown = window->rowsLabel()->text();
        QTest::mouseClick(window->cancelButton(), Qt::LeftButton);
    });
    operatorHand.start();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!RunQueryControl(rule, context));
    QVERIFY2(clock.elapsed() < 60000, "the statement was not stopped");
    // Both statements yield their single row only at the end, so none has been read when the click
    // comes.
    QCOMPARE(rowsShown, QStringLiteral("已读取 0 行"));
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("查询已取消")});
    QVERIFY(!ui.progressWindow());
}

// Widgets need a QApplication, which this macro creates before the tests run.
QTEST_MAIN(TestRunDialogs)
#include "tst_rundialogs.moc"
