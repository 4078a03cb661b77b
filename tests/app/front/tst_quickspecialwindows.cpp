#include "app/front/widgets/FrontWindows.h"
#include "app/front/widgets/QuickSpecialWindows.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "tests/app/front/BillTestSupport.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestQuickSpecialWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void registered();
    void specialKeys_data();
    void specialKeys();
    void quickKeys_data();
    void quickKeys();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

void TestQuickSpecialWindows::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    RegisterFrontWindows();
}

void TestQuickSpecialWindows::registered()
{
    for (const char *w : {"TFrmDayInQs", "TFrmDayRctOther", "TFrmReceptionRctks", "TFrmRctOtherEdit", "TFrmASelectSItemks"})
        QVERIFY2(IsWindowClassRegistered(QString::fromLatin1(w)), w);
}

void TestQuickSpecialWindows::specialKeys_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("viewOnly");
    QTest::addColumn<int>("stored");
    for (const QString &e : engines()) {
        engineRow(e, "F3 saves and closes") << false << 1;
        engineRow(e, "opened to view: F3 does nothing") << true << 0;
    }
}

void TestQuickSpecialWindows::specialKeys()
{
    QFETCH(QString, engine);
    QFETCH(bool, viewOnly);
    QFETCH(int, stored);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    addItem(f.db(), "S2", "抛光", QString(), QString(), "45.10");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    TFrmRctOtherEdit editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.setViewOnly(viewOnly);
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("特殊美容单"));
    SettlementBillModel *model = editor.model();
    QCOMPARE(model->head()->FieldByName("IsSettle")->AsInteger(), 0);
    model->head()->FieldByName("VIN")->setText("粤A1");
    model->services()->Append();
    model->services()->FieldByName("SItemCode")->setText("S2");
    QTest::keyClick(&editor, Qt::Key_F3);
    for (Qt::Key key : {Qt::Key_F2, Qt::Key_F4, Qt::Key_F9})
        if (viewOnly)
            QTest::keyClick(&editor, key);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_RctOtherMst").toInt(), stored);
    QCOMPARE(editor.isVisible(), viewOnly);
    if (stored)
        QCOMPARE(columnOf(f.db(), "SELECT BillNo || '|' || VIN FROM t_RctOtherMst"), QStringList{"TW240309001|粤A1"});
}

void TestQuickSpecialWindows::quickKeys_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("viewOnly");
    QTest::addColumn<int>("stored");
    for (const QString &e : engines()) {
        engineRow(e, "F3 saves and closes") << false << 1;
        engineRow(e, "opened to view: F3 does nothing") << true << 0;
    }
}

void TestQuickSpecialWindows::quickKeys()
{
    QFETCH(QString, engine);
    QFETCH(bool, viewOnly);
    QFETCH(int, stored);
    ShellServicesFixture f(engine);
    appSession().currentShopNo = kShop;
    addBillFixture(f.db());
    // A set of gifted uses only: nothing is owed, so no receipt follows.
    f.db().exec("INSERT INTO t_SItemqs (SItemqsCode) VALUES ('洗车套')");
    f.db().exec("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, TimeAmount, ItemIndex) VALUES ('洗车套', 'S1', 30.10, 1)");
    ScriptedMessages messages;
    FixedClock clock(QDate(2024, 3, 9));
    TFrmReceptionRctks editor;
    editor.setWorkDate(QDateTime(QDate(2024, 3, 8), QTime()));
    editor.setViewOnly(viewOnly);
    editor.show();
    QCOMPARE(editor.windowTitle(), QStringLiteral("快速美容结算单"));
    editor.chkDec()->setChecked(true);
    editor.model()->head()->FieldByName("CardNo")->setText("C1");
    editor.model()->chooseSet(QStringLiteral("洗车套"));
    QCOMPARE(editor.model()->head()->FieldByName("TotalAmount")->AsCurrency(), Money());
    QTest::keyClick(&editor, Qt::Key_F3);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst WHERE BillNo = 'KX240309001'").toInt(), stored);
    QCOMPARE(columnOf(f.db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'"),
             QStringList{stored ? QStringLiteral("2/1") : QStringLiteral("3/0")});
    QCOMPARE(editor.isVisible(), viewOnly);
}

QTEST_MAIN(TestQuickSpecialWindows)
#include "tst_quickspecialwindows.moc"
