#include "ShellWindowSupport.h"
#include "app/shell/LookupQueries.h"
#include "app/shell/widgets/MessageBoxService.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "framework/controls/widgets/QzEdits.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestSharedDialogs : public QObject {
    Q_OBJECT
private slots:
    void lookupChoice_data();
    void lookupChoice();
    void editLookupEnterWritesFirstColumn_data();
    void editLookupEnterWritesFirstColumn();
    void editCodeKeepsTrimmedText();
    void findDialogKeys();
    void messageBoxPresentsOwnDialog();
};

void TestSharedDialogs::lookupChoice_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Remark opens nothing") << "Remark" << "" << false;
    QTest::newRow("BillType of QryMain") << "BillType" << "QryMain" << true;
    QTest::newRow("BillType of another data set") << "BillType" << "QryTemp" << false;
    QTest::newRow("any case") << "cardTYPE" << "" << true;
    QTest::newRow("service item") << "SItemCode" << "" << true;
}

void TestSharedDialogs::lookupChoice()
{
    QFETCH(QString, field);
    QFETCH(QString, dataSet);
    QFETCH(bool, opens);
    QCOMPARE(!fieldLookupQuery(field, dataSet).isEmpty(), opens);
    // Titles only for lists with aliases.
    QVERIFY(lookupShowsTitles(fieldLookupQuery("SItemCode", {})));
    QVERIFY(!lookupShowsTitles(fieldLookupQuery("CardNo", {})));
    QVERIFY(staffLookupQuery("other").isEmpty());
    QVERIFY(staffLookupQuery("SCODE").contains("领料人"));
}

void TestSharedDialogs::editLookupEnterWritesFirstColumn_data()
{
    addEngineColumn();
    for (const QString &e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

void TestSharedDialogs::editLookupEnterWritesFirstColumn()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("CREATE TABLE tServiceItem (SItemCode VARCHAR(20), SItemName VARCHAR(60), "
                               "TimeAmount NUMERIC(19,4))"));
    f.db().exec(QStringLiteral("INSERT INTO tServiceItem VALUES (?,?,?)"), {"X01", "洗车", "25.5"});
    f.db().exec(QStringLiteral("INSERT INTO tServiceItem VALUES (?,?,?)"), {"X02", "打蜡", "80"});
    QLineEdit edit;
    bool titles = false;
    whenShown<TFrmAselect>([&](TFrmAselect *d) {
        titles = !d->grid()->horizontalHeader()->isHidden() && d->rowCount() == 2;
        d->selectRow(1);
        QTest::keyClick(d->grid(), Qt::Key_Return);
    });
    ShowEditLookup("SItemCode", &edit);
    QVERIFY(titles);
    // The first column of the chosen row: the name (aliased lists read with
    // their Chinese titles on both engines).
    QCOMPARE(edit.text(), QStringLiteral("打蜡"));
}

void TestSharedDialogs::editCodeKeepsTrimmedText()
{
    TFrmAEditCode dlg;
    QCOMPARE(dlg.LbCap()->text(), QStringLiteral("材料编码："));
    dlg.show();
    dlg.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.EdtCode()->setFocus();
    dlg.EdtCode()->setText(QStringLiteral("  A-01 "));
    QTest::keyClick(dlg.EdtCode(), Qt::Key_Return);
    QCOMPARE(dlg.NewCode(), QStringLiteral("A-01"));
}

void TestSharedDialogs::findDialogKeys()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    {
        TFrmFind dlg;
        QVERIFY(dlg.setPage("in"));
        QCOMPARE(dlg.page(), QStringLiteral("IN"));
        whenShown<TFrmFind>([](TFrmFind *d) {
            d->valueEdit("单号")->setText("GJ1");
            QTest::keyClick(d, Qt::Key_F12);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        QVERIFY(dlg.Result().text.startsWith(" Where "));
        QCOMPARE(dlg.Result().values, QVariantList{"GJ1"});
    }
    {
        TFrmFind dlg;
        dlg.setPage("Reception");
        whenShown<TFrmFind>([](TFrmFind *d) { QTest::keyClick(d, Qt::Key_Escape); });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        QVERIFY(dlg.Result().isCancelled());
    }
    {
        // A range value that is not a number keeps the dialog open.
        ScriptedMessages msgs;
        TFrmFind dlg;
        dlg.setPage("Reception");
        dlg.valueEdit("合计")->setText("1");
        dlg.secondEdit("合计")->setText("x");
        dlg.BtnOkClick();
        QCOMPARE(msgs.texts(), QStringList{"'x' 不是有效的数值"});
        QVERIFY(dlg.Result().isCancelled());
        dlg.secondEdit("合计")->setText("0");
        dlg.BtnOkClick();
        QCOMPARE(msgs.texts().last(), QStringLiteral("合计费条件输入错误。左边数应小于等于右边数"));
        QCOMPARE(dlg.Result().values.size(), 2);
    }
}

void TestSharedDialogs::messageBoxPresentsOwnDialog()
{
    MessageBoxService service;
    MessageRequest r;
    r.text = QStringLiteral("x");
    int presented = 0;
    r.present = [&] {
        ++presented;
        return int(MsgNo);
    };
    QCOMPARE(service.show(r), int(MsgNo));
    QCOMPARE(presented, 1);
}

QTEST_MAIN(TestSharedDialogs)
#include "tst_shareddialogs.moc"
