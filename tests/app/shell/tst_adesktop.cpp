/*
 * Checks the desktop of picture buttons inside the main window: how its spacers follow the screen,
 * which buttons it carries and what a press leads to. The spacer test calls the size function
 * alone; the others build a TFrmAMain on a ShellServicesFixture and take the desktop from
 * ShowDesktop(). A press goes through ButtonClick with the caption as key: a command asks for a
 * right and opens a registered window, while a report goes to the query library. Window registry
 * and library path outlive a test, so a test that sets them clears them at its end.
 */
#include "ShellWindowSupport.h"
#include "app/shell/Operators.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/ADesktop.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/widgets/QzGifButton.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestADesktop : public QObject {
    Q_OBJECT
private slots:
    void spacers_data();
    void spacers();
    void buttons();
    void commandButtonAsksItsRight();
    void reportButtonsOpenForEveryOperator_data();
    void reportButtonsOpenForEveryOperator();
};

namespace {

// Keeps a report-centre rule of that name in the set.
void storeCentreReport(ShellServicesFixture &f, const QString &report)
{
    // ReportName has to equal the button's caption, since the caption is all that ButtonClick is
    // given to find the report by.
    f.db().exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName, GroupCode) VALUES (?, ?, ?)"),
                {QStringLiteral("报表中心"), report, QStringLiteral("统计")});
}

} // namespace

void TestADesktop::spacers_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("expected"); // Panel6 width, Panel5 height
    QTest::newRow("1024 x 768 keeps the design") << QSize(1024, 768) << QSize(150, 40);
    QTest::newRow("800 x 600 has none") << QSize(800, 600) << QSize(0, 0);
    // Each side grows in proportion and is cut to a whole number: 1280 / 1024 * 150 = 187.5 gives
    // 187, and 1024 / 768 * 40 = 53.3 gives 53. The .0 matters, as whole-number division would
    // turn both factors into 1.
    QTest::newRow("1280 x 1024 grows") << QSize(1280, 1024) << QSize(int(1280.0 / 1024 * 150), int(1024.0 / 768 * 40));
    // The two sides are judged separately: a height of 600 takes away the height of Panel5, while
    // the width of 1024 keeps the full 150.
    QTest::newRow("600 high only") << QSize(1024, 600) << QSize(150, 0);
    QTest::newRow("800 wide only") << QSize(800, 768) << QSize(0, 40);
}

void TestADesktop::spacers()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, expected);
    QCOMPARE(desktopSpacerSize(screen, TFrmADesktop::DesignedPanel6Width, TFrmADesktop::DesignedPanel5Height),
             expected);
}

void TestADesktop::buttons()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    TFrmAMain main;
    TFrmADesktop *desk = main.ShowDesktop();
    // A second call gives back the same desktop and does not build another.
    QCOMPARE(main.ShowDesktop(), desk);
    // It cannot be closed: it stays behind the list windows.
    QVERIFY(!main.mdiArea()->subWindowList().first()->close());
    QCOMPARE(main.childForms(), QList<QWidget *>{desk});
    int count = 0;
    for (const auto *list : {&TFrmADesktop::topButtons(), &TFrmADesktop::centreButtons(), &TFrmADesktop::bottomButtons()})
        for (const auto &def : *list) {
            tQZGifButton *b = desk->button(def.caption);
            // The pointer is checked before its first use below, and the message names the caption
            // that has no button.
            QVERIFY2(b, qPrintable(def.caption));
            QCOMPARE(b->Caption(), def.caption);
            QVERIFY(b->Transparent() && b->GlyphsTransparent());
            QCOMPARE(b->Interval(), 2);
            QVERIFY(!b->UpGlyph().isNull() && !b->ActiveGlyph().isNull());
            ++count;
        }
    // The loop alone would also pass with a definition missing from the tables; the total over all
    // three catches that.
    QCOMPARE(count, 21);
    // Commands whose window is not installed are off; reports are on.
    QVERIFY(!desk->button("工单管理")->isEnabled());
    QVERIFY(!desk->button("会员发卡")->isEnabled());
    QVERIFY(desk->button("卡收入统计")->isEnabled());
}

void TestADesktop::commandButtonAsksItsRight()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    // Gives the command a window to open. Without a registered class the second press below could
    // add no child.
    RegisterWindowClass(QStringLiteral("TFrmAVehicle"), [](QWidget *o) { return new TFrmABusinessBase(o); });
    TFrmAMain main;
    TFrmADesktop *desk = main.ShowDesktop();
    ScriptedMessages msgs;
    desk->ButtonClick("车辆档案");
    QCOMPARE(msgs.texts(), QStringList{"对不起你没有 [车辆档案] 的权限"});
    // The one child is the desktop itself, so the refused press opened nothing.
    QCOMPARE(main.childForms().size(), 1);
    // Granted after the desktop was built, and the next press succeeds, so the right is asked at
    // each press and not remembered. Its name is 主- followed by the caption.
    f.granted << "主-车辆档案";
    desk->ButtonClick("车辆档案");
    QCOMPARE(main.childForms().size(), 2);
    QCOMPARE(main.childForms().last()->objectName(), QStringLiteral("FrmaVehicle"));
    // The registry is not tied to the main window, so the class has to be taken out by hand.
    UnregisterWindowClass(QStringLiteral("TFrmAVehicle"));
}

// The report buttons ask no right: a report the set keeps is handed to the
// query library (here one that cannot load, which says so) for an operator
// without any right and for the administrator alike, also for a report
// stored after the set was opened; one the set lacks is named missing.
void TestADesktop::reportButtonsOpenForEveryOperator_data()
{
    // This column comes first, so the rows must give the engine before user, button, stored and
    // said.
    addEngineColumn();
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("said");
    const QString run = QStringLiteral("在调入[libControl.so]文件时出错！");
    const auto missing = [](const QString &button) {
        return QStringLiteral("对不起报表中心--") + button + QStringLiteral("报表不存在");
    };
    const QString admin = administratorCode();
    // Twelve rows for each engine: six stored reports for u1, then for each of the two card
    // reports one stored row for the administrator and a missing one for both users.
    for (const QString &e : engines()) {
        // Fills the first three columns and hands back the row, so that the caller adds stored and
        // said. Engine, user, button and state all go into the name, which keeps the names
        // distinct.
        const auto row = [&e](const QString &user, const QString &button, const char *what) -> QTestData & {
            const QString name = e + QLatin1Char(' ') + user + QLatin1Char(' ') + button + QLatin1Char(' ') +
                                 QString::fromUtf8(what);
            return QTest::newRow(qPrintable(name)) << e << user << button;
        };
        for (const char *c : {"美容历史工单别", "美容历史材料别", "美容历史单位别", "美容历史项目别", "卡消费统计", "卡收入统计"})
            row(QStringLiteral("u1"), QString::fromUtf8(c), "stored") << true << run;
        for (const QString &button : {QStringLiteral("卡消费统计"), QStringLiteral("卡收入统计")}) {
            row(admin, button, "stored") << true << run;
            row(QStringLiteral("u1"), button, "missing") << false << missing(button);
            row(admin, button, "missing") << false << missing(button);
        }
    }
}

void TestADesktop::reportButtonsOpenForEveryOperator()
{
    QFETCH(QString, engine);
    QFETCH(QString, user);
    QFETCH(QString, button);
    QFETCH(bool, stored);
    QFETCH(QString, said);
    ShellServicesFixture f(engine);
    appSession().currentUserCode = user;
    if (stored)
        storeCentreReport(f, button);
    // Another report kept does not stand in for the one asked.
    if (button != QStringLiteral("美容历史工单别"))
        storeCentreReport(f, QStringLiteral("美容历史工单别"));
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
    TFrmAMain main;
    TFrmADesktop *desk = main.ShowDesktop();
    ScriptedMessages msgs;
    desk->ButtonClick(button);
    // Exactly one message: a refusal for want of a right would show here in place of the expected
    // text.
    QCOMPARE(msgs.texts(), QStringList{said});
    // Drops the path set above so that it does not reach the next row.
    SetQueryLibraryPath(QString());
}

QTEST_MAIN(TestADesktop)
#include "tst_adesktop.moc"
