/*
 * Runs the administration windows against a database for the engine named in the current data row.
 * Each test sets up its fixture, adds the rows it needs with SQL, works a window through its
 * accessors and buttons, and checks what the window shows or what reached the tables. The fixture
 * is declared ahead of the windows, so it is destroyed after them. Some data carries an
 * apostrophe, which would break a statement pasted together from text.
 */
#include "app/admin/widgets/DataWindows.h"
#include "app/admin/widgets/ReminderWindows.h"
#include "app/admin/widgets/RightSet.h"
#include "app/admin/widgets/SetupWindows.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/ADesktop.h"
#include "app/shell/widgets/AMain.h"
#include "framework/data/QzADODB.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtTest>

using namespace qz;
using namespace qz::test;

// The administration windows over the program's data module: the daily
// reminders, the about box and the lookup-table editor.
class TestAdminWindows : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its _data slot by name and runs that first; QFETCH of the engine
    // in the test needs the column set up there.
    void remindersOpenOnTheNextThreeDays_data() { addEngineRows(); }
    void remindersOpenOnTheNextThreeDays();
    void stockTabsFilterByWarehouse_data() { addEngineRows(); }
    void stockTabsFilterByWarehouse();
    void aboutShowsVersionAndCompany_data() { addEngineRows(); }
    void aboutShowsVersionAndCompany();
    void lookupEditorWritesRowsBack_data() { addEngineRows(); }
    void lookupEditorWritesRowsBack();
    void rightsPageGrantsAndSaves_data() { addEngineRows(); }
    void rightsPageGrantsAndSaves();
    void reportRightOfferedOnceReportExists_data() { addEngineRows(); }
    void reportRightOfferedOnceReportExists();
    void clearDataWindow_data();
    void clearDataWindow();
};

void TestAdminWindows::remindersOpenOnTheNextThreeDays()
{
    QFETCH(QString, engine);
    // Fixed before the window is built, because the window's starting dates are checked against
    // this day and not the machine's.
    FixedClock clock(QDate(2011, 5, 3));
    ShellServicesFixture f(engine);
    // The rows fall on 2, 3, 5 and 6 May, one just outside each end of the range 3 to 5 May, so
    // two remain. The time of 8:00 on the last day would be missed by a filter that ended at its
    // midnight.
    for (int d : {-1, 0, 2, 3})
        f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN, SanbaoDate) VALUES (?, ?)"),
                    {QStringLiteral("D%1").arg(d), QDateTime(QDate(2011, 5, 3).addDays(d), QTime(8, 0))});
    TFrmAlerk w;
    QCOMPARE(w.fromDate()->date(), QDate(2011, 5, 3));
    QCOMPARE(w.toDate()->date(), QDate(2011, 5, 5));
    QCOMPARE(w.tabs()->tabText(w.tabs()->currentIndex()), QStringLiteral("养护车"));
    QCOMPARE(w.query()->RecordCount(), 2);
    // Entering one filter empties the other.
    w.nameEdit()->setText(QStringLiteral("张"));
    // Sent straight to the edit because the window is never shown and cannot take real focus;
    // sendEvent() returns after delivery, so the other edit can be checked at once.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(w.codeEdit(), &in);
    QCOMPARE(w.nameEdit()->text(), QString());
}

void TestAdminWindows::stockTabsFilterByWarehouse()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // Both stock rows hold 5.00 against a minimum of 5.10, so the shop is what tells them apart:
    // S1 belongs to shop 01, S2 to shop 02.
    appSession().currentShopNo = QStringLiteral("01");
    f.db().exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, MinStockQty) VALUES ('P1', '5.10')"));
    f.db().exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, Qty) VALUES ('P1', 'S1', '01', '5.00')"));
    f.db().exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ShopNo, Qty) VALUES ('P1', 'S2', '02', '5.00')"));
    TFrmAlerk w;
    // Needed for the visibility checks: a child of a window that was never shown reports
    // isVisible() false, so the first check would pass without proving anything and the last would
    // fail.
    w.show();
    w.tabs()->setCurrentIndex(7);
    QVERIFY(!w.fromDate()->isVisible());
    // Finds the caption through the label's buddy, whatever its place in the window; with no such
    // label the empty text fails the comparison.
    const auto labelOf = [&w](QWidget *edit) {
        for (QLabel *l : w.findChildren<QLabel *>())
            if (l->buddy() == edit)
                return l->text();
        return QString();
    };
    QCOMPARE(labelOf(w.codeEdit()), QStringLiteral("仓库编码"));
    QCOMPARE(w.query()->RecordCount(), 1);
    QCOMPARE(w.query()->FieldByName(QStringLiteral("StorageNo"))->AsString(), QStringLiteral("S1"));
    // Going back to the first tab shows that the dates are hidden for the stock tab and not for
    // good.
    w.tabs()->setCurrentIndex(0);
    QVERIFY(w.fromDate()->isVisible());
}

void TestAdminWindows::aboutShowsVersionAndCompany()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    // Stored before the window is created, since the labels are read right after construction with
    // no refresh between.
    f.db().exec(QStringLiteral("INSERT INTO tReportTitle (CorpName) VALUES (?)"), {QStringLiteral("晨帆美容'店")});
    Taboutform about;
    QCOMPARE(about.LbDate()->text(), QStringLiteral("版本:201103-110301"));
    QCOMPARE(about.LbName()->text(), QStringLiteral("晨帆美容'店"));
}

// The grid shows the table's own columns under the captions, so a row
// added in it is written to the table.
void TestAdminWindows::lookupEditorWritesRowsBack()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    TFrmAShareBase w;
    w.showTable(1); // 车型
    QCOMPARE(w.lblBillType()->text(), QStringLiteral("车型"));
    // The new row reaches the table at Post(). The check then asks the database itself, so a row
    // held only in the data set would not pass.
    w.query()->Append();
    w.query()->FieldByName(QStringLiteral("Model"))->setAsString(QStringLiteral("奥迪A4"));
    w.query()->FieldByName(QStringLiteral("Remark"))->setAsString(QStringLiteral("德'国"));
    w.query()->Post();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT Remark FROM t_Model WHERE Model = ?"), {QStringLiteral("奥迪A4")}).toString(),
             QStringLiteral("德'国"));
    // The record just posted is still the current one, so this removes it. The count of 0 also
    // relies on t_Model having been empty at the start.
    w.query()->Delete();
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_Model")).toInt(), 0);
}

// 授权 shows the operator's rights and the catalogue without them;
// <<全部 and 确定 store every entry, and the page goes back to the list.
void TestAdminWindows::rightsPageGrantsAndSaves()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.granted << QStringLiteral("主-日结");
    TFrmRightSet w;
    const QList<QTableWidgetItem *> found = w.operatorGrid()->findItems(QStringLiteral("u1"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    // The row is looked up by the operator's code, not assumed, and made current before 授权 is
    // pressed, so that the page opens for u1.
    w.operatorGrid()->setCurrentCell(found.first()->row(), 0);
    w.grantClick();
    QCOMPARE(w.pages()->currentIndex(), 1);
    QCOMPARE(w.grantedList()->count(), 1);
    QVERIFY(w.catalogueList()->findItems(QStringLiteral("主-日结"), Qt::MatchExactly).isEmpty());
    // Counted before the move, which empties most of the list.
    const int offered = w.catalogueList()->count();
    // The button's object name is its caption. findChild() returns null when no button has that
    // name, so the two must change together.
    w.findChild<QPushButton *>(QStringLiteral("<<全部"))->click();
    // The catalogue ends with three empty entries; the list takes that text
    // once, so two stay behind.
    QCOMPARE(w.catalogueList()->count(), 2);
    w.confirmClick();
    QCOMPARE(w.pages()->currentIndex(), 0);
    // Every non-empty entry is a row; the three empty entries are none.
    const int stored = f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE UserCode = 'u1'")).toInt();
    // With 10 entries offered, 8 move (7 with text and one empty) and join the one already
    // granted; the 9 in the list less the empty one make 8 rows, which is 10 + 1 - 3.
    QCOMPARE(stored, offered + 1 - 3);
}

// A desktop card report the set does not keep says so; once the report is
// stored the rights editor offers its right, and the button, granted it,
// hands the report to the query library (here one that cannot load).
void TestAdminWindows::reportRightOfferedOnceReportExists()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    const QString report = QStringLiteral("卡消费统计");
    // The three leading spaces are part of the right's text, and the exact matches below depend on
    // them.
    const QString right = QStringLiteral("   报表中心-") + report;
    f.granted << QStringLiteral("主-日结");
    SetQueryLibraryPath(QStringLiteral("/nonexistent/libControl.so"));
    // QCOMPARE and QVERIFY leave the function on failure; the guard resets the path even then, so
    // later tests do not inherit it.
    auto resetLibrary = qScopeGuard([] { SetQueryLibraryPath(QString()); });
    TFrmAMain main;
    TFrmADesktop *desk = main.ShowDesktop();
    ScriptedMessages msgs;
    desk->ButtonClick(report);
    QCOMPARE(msgs.texts(), QStringList{QStringLiteral("对不起报表中心--卡消费统计报表不存在")});

    TFrmRightSet w;
    const QList<QTableWidgetItem *> found = w.operatorGrid()->findItems(QStringLiteral("u1"), Qt::MatchExactly);
    QCOMPARE(found.size(), 1);
    w.operatorGrid()->setCurrentCell(found.first()->row(), 0);
    w.grantClick();
    QVERIFY(w.catalogueList()->findItems(right, Qt::MatchExactly).isEmpty());
    // Leaves the rights page without saving, so that it can be opened afresh once the report is
    // stored.
    w.cancelClick();

    f.db().exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName, GroupCode) VALUES (?, ?, ?)"),
                {QStringLiteral("报表中心"), report, QStringLiteral("统计")});
    // The same window is used again, so the right can only appear if the catalogue is built anew
    // on each opening.
    w.grantClick();
    const QList<QListWidgetItem *> offered = w.catalogueList()->findItems(right, Qt::MatchExactly);
    QCOMPARE(offered.size(), 1);
    w.catalogueList()->setCurrentItem(offered.first());
    w.findChild<QPushButton *>(QStringLiteral("<<增权"))->click();
    QCOMPARE(w.grantedList()->findItems(right, Qt::MatchExactly).size(), 1);
    w.confirmClick();

    // The desktop was created before the right was granted, so the click has to take the new right
    // into account.
    desk->ButtonClick(report);
    // The texts add up over the whole test; mid(1) skips the one from the first click. The loading
    // error proves that the click got as far as the library.
    QCOMPARE(msgs.texts().mid(1), QStringList{QStringLiteral("在调入[libControl.so]文件时出错！")});
}

void TestAdminWindows::clearDataWindow_data()
{
    addEngineColumn();
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<int>("vehiclesLeft");
    // Two rows per engine: a cancelled question leaves the one vehicle and shows no second
    // message, a confirmed one leaves none and reports success.
    for (const QString &e : engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" cancelled"))) << e << int(MsgCancel)
                                                                   << QStringList{"是否要清除所有的数据。"} << 1;
        QTest::newRow(qPrintable(e + QStringLiteral(" cleared"))) << e << int(MsgOk)
                                                                 << QStringList{"是否要清除所有的数据。", "清理成功!"} << 0;
    }
}

void TestAdminWindows::clearDataWindow()
{
    QFETCH(QString, engine);
    QFETCH(int, answer);
    QFETCH(QStringList, said);
    QFETCH(int, vehiclesLeft);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("INSERT INTO tVehicle (VIN) VALUES ('粤A1')"));
    ScriptedMessages messages;
    // Set before confirmClick(), which asks its question during the call.
    messages.answer(answer);
    TFrmClearData w;
    w.findChild<QCheckBox *>(QStringLiteral("车辆档案"))->setChecked(true);
    w.confirmClick();
    QCOMPARE(messages.texts(), said);
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tVehicle")).toInt(), vehiclesLeft);
}

// Supplies main() with the application object that widgets need. The moc file is included because
// the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestAdminWindows)
#include "tst_adminwindows.moc"
