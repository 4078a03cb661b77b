#include "ShellWindowSupport.h"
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
    void reportButtonsAskTheReportCentreRight_data();
    void reportButtonsAskTheReportCentreRight();
    void cardReportButtonsAnswer_data();
    void cardReportButtonsAnswer();
};

namespace {

// Keeps a report-centre rule of that name in the set.
void storeCentreReport(ShellServicesFixture &f, const QString &report)
{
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
    QTest::newRow("1280 x 1024 grows") << QSize(1280, 1024) << QSize(int(1280.0 / 1024 * 150), int(1024.0 / 768 * 40));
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
    QCOMPARE(main.ShowDesktop(), desk);
    // It cannot be closed: it stays behind the list windows.
    QVERIFY(!main.mdiArea()->subWindowList().first()->close());
    QCOMPARE(main.childForms(), QList<QWidget *>{desk});
    int count = 0;
    for (const auto *list : {&TFrmADesktop::topButtons(), &TFrmADesktop::centreButtons(), &TFrmADesktop::bottomButtons()})
        for (const auto &def : *list) {
            tQZGifButton *b = desk->button(def.caption);
            QVERIFY2(b, qPrintable(def.caption));
            QCOMPARE(b->Caption(), def.caption);
            QVERIFY(b->Transparent() && b->GlyphsTransparent());
            QCOMPARE(b->Interval(), 2);
            QVERIFY(!b->UpGlyph().isNull() && !b->ActiveGlyph().isNull());
            ++count;
        }
    QCOMPARE(count, 21);
    // Commands whose window is not installed are off; reports are on.
    QVERIFY(!desk->button("工单管理")->isEnabled());
    QVERIFY(!desk->button("会员发卡")->isEnabled());
    QVERIFY(desk->button("卡收入统计")->isEnabled());
}

void TestADesktop::commandButtonAsksItsRight()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    RegisterWindowClass(QStringLiteral("TFrmAVehicle"), [](QWidget *o) { return new TFrmABusinessBase(o); });
    TFrmAMain main;
    TFrmADesktop *desk = main.ShowDesktop();
    ScriptedMessages msgs;
    desk->ButtonClick("车辆档案");
    QCOMPARE(msgs.texts(), QStringList{"对不起你没有 [车辆档案] 的权限"});
    QCOMPARE(main.childForms().size(), 1);
    f.granted << "主-车辆档案";
    desk->ButtonClick("车辆档案");
    QCOMPARE(main.childForms().size(), 2);
    QCOMPARE(main.childForms().last()->objectName(), QStringLiteral("FrmaVehicle"));
    UnregisterWindowClass(QStringLiteral("TFrmAVehicle"));
}

void TestADesktop::reportButtonsAskTheReportCentreRight_data()
{
    QTest::addColumn<QString>("caption");
    for (const char *c : {"美容历史工单别", "美容历史材料别", "美容历史单位别", "美容历史项目别", "卡消费统计", "卡收入统计"})
        QTest::newRow(c) << QString::fromUtf8(c);
}

// A report button asks the right the report centre's menu asks for the
// same report: refused, the report is not run; granted, it is (here the
// library is missing, which its message shows).
void TestADesktop::reportButtonsAskTheReportCentreRight()
{
    QFETCH(QString, caption);
    ShellServicesFixture f(QStringLiteral("sqlite"));
    storeCentreReport(f, caption);
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
    TFrmAMain main;
    TFrmADesktop *desk = main.ShowDesktop();
    ScriptedMessages msgs;
    f.granted << QStringLiteral("主-") + caption;
    desk->ButtonClick(caption);
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("对不起你没有 [%1] 的权限").arg(caption)});
    f.granted << QStringLiteral("   报表中心-") + caption;
    desk->ButtonClick(caption);
    QCOMPARE(msgs.texts().mid(1), QStringList{"在调入[libControl.so]文件时出错！"});
    SetQueryLibraryPath(QString());
}

// A report button whose report the set keeps hands it to the query library
// (here one that cannot load, which says so); one whose report the set
// lacks says the report is missing instead of doing nothing, also to an
// operator without its right (a right nobody can grant before the report
// exists).
void TestADesktop::cardReportButtonsAnswer_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QString>("said");
    for (const QString &e : engines())
        for (const QString &button : {QStringLiteral("卡消费统计"), QStringLiteral("卡收入统计")}) {
            const QString missing = QStringLiteral("对不起报表中心--") + button + QStringLiteral("报表不存在");
            QTest::newRow(qPrintable(e + QLatin1Char(' ') + button + QStringLiteral(" stored")))
                << e << button << true << true << QStringLiteral("在调入[libControl.so]文件时出错！");
            QTest::newRow(qPrintable(e + QLatin1Char(' ') + button + QStringLiteral(" missing")))
                << e << button << false << true << missing;
            QTest::newRow(qPrintable(e + QLatin1Char(' ') + button + QStringLiteral(" missing, no right")))
                << e << button << false << false << missing;
        }
}

void TestADesktop::cardReportButtonsAnswer()
{
    QFETCH(QString, engine);
    QFETCH(QString, button);
    QFETCH(bool, stored);
    QFETCH(bool, granted);
    QFETCH(QString, said);
    ShellServicesFixture f(engine);
    if (stored)
        storeCentreReport(f, button);
    storeCentreReport(f, QStringLiteral("美容历史工单别"));
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
    TFrmAMain main;
    TFrmADesktop *desk = main.ShowDesktop();
    ScriptedMessages msgs;
    if (granted)
        f.granted << QStringLiteral("主-") + button << QStringLiteral("   报表中心-") + button;
    desk->ButtonClick(button);
    QCOMPARE(msgs.texts(), QStringList{said});
    SetQueryLibraryPath(QString());
}

QTEST_MAIN(TestADesktop)
#include "tst_adesktop.moc"
