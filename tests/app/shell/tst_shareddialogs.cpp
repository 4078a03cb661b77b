/*
 * Drives the shell's shared dialogs with simulated keys and clicks: the lookup lists, the code
 * entry, the find dialog and the message box. The lookup tests turn a field name into query text,
 * give that text to the list dialog, choose a row and check what lands in a data set or a line
 * edit. Where a call blocks until its dialog closes, the action on the dialog is queued before the
 * call. The tests that read a database build their own fixture and fill it themselves, so they do
 * not depend on each other's rows.
 */
#include "ShellWindowSupport.h"
#include "app/shell/LookupQueries.h"
#include "app/shell/widgets/MessageBoxService.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

using namespace qz;
using namespace qz::test;

namespace {

// The lists' tables as far as the lists read them (the account-set schema
// holds some of them already).
void createLookupTables(Database &db)
{
    // IF NOT EXISTS leaves a table the schema already made as it is, with its own columns. t_Stock
    // is not in this list although a row goes into it below, so the schema has to supply it.
    for (const char *ddl : {
             "t_DayAccount (BillType VARCHAR(30))",
             "t_Cardtype (CardType VARCHAR(30))",
             "tVehicle (VIN VARCHAR(20), Model VARCHAR(60), Driver VARCHAR(30), Remark VARCHAR(100))",
             "t_Client (CCode VARCHAR(30), CName VARCHAR(60))",
             "t_Model (Model VARCHAR(60), Remark VARCHAR(100))",
             "t_MainWorker (MainWorker VARCHAR(30), Sex VARCHAR(4), Tel VARCHAR(30), Remark VARCHAR(100))",
             "tServiceItem (SItemCode VARCHAR(20), SItemName VARCHAR(60), TimeAmount NUMERIC(19,4))",
             "t_ClientType (ClientType VARCHAR(30))",
             "t_SupplierType (SupplierType VARCHAR(30))",
             "t_MisInfo (MisInfo VARCHAR(60))",
             "tServiceType (ServiceType VARCHAR(30))",
             "tWorkerType (WorkerType VARCHAR(30), Remark VARCHAR(100))",
             "t_ReceptionMst (CCode VARCHAR(30), Settler VARCHAR(30), YearQty VARCHAR(10), ClientEvent VARCHAR(60))",
             "t_VINPre (VIN VARCHAR(10), Remark VARCHAR(100))",
             "t_Receiver (Receiver VARCHAR(30), Remark VARCHAR(100))",
             "t_Receptiondlt2 (ItemCode VARCHAR(30), ItemName VARCHAR(100))",
         })
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + QString::fromUtf8(ddl));
    // The tests choose by row number: X01 is expected at row 0 and X02 at row 1. Changing these
    // rows or adding others means changing the row numbers and the expected values with them.
    db.exec(QStringLiteral("INSERT INTO tServiceItem (SItemCode, SItemName, TimeAmount) VALUES (?,?,?)"), {"X01", "洗车", "25.5"});
    db.exec(QStringLiteral("INSERT INTO tServiceItem (SItemCode, SItemName, TimeAmount) VALUES (?,?,?)"), {"X02", "打蜡", "80"});
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, Model, Driver, Remark) VALUES (?,?,?,?)"), {"粤A1", "雅阁", "张三", ""});
    db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ItemName, Qty, Price) VALUES (?,?,?,?,?)"),
            {"P1", "001", "机油", 3, "45"});
}

// A bill line as the editors hold it.
std::unique_ptr<TQzMemTable> lineTable()
{
    auto t = std::make_unique<TQzMemTable>();
    // The object name is what doubleClickFillsCompanions hands to fieldLookupQuery as the data
    // set's name.
    t->setObjectName(QStringLiteral("MemDlt"));
    for (const char *f : {"SItemCode", "SItemName", "ItemCode", "ItemName", "Vin", "Model", "Driver"})
        t->FieldDefs().Add(QString::fromLatin1(f), TFieldType::ftString, 60);
    // The one field here that is not text; the test still compares it as text, so 80 has to read
    // "80" whatever the engine's NUMERIC(19,4) delivers.
    t->FieldDefs().Add(QStringLiteral("TimeAmount"), TFieldType::ftCurrency);
    t->CreateTable();
    t->Open();
    // Append and Post leave one stored blank record as the current one. The table is then out of
    // edit mode, so a later dsEdit can only come from the dialog.
    t->Append();
    t->Post();
    return t;
}

} // namespace

// Qt Test calls a slot ending in _data first, to fill the rows, and then runs the slot it belongs
// to once for each row. The class has no fields, so nothing is carried from one test to the next.
class TestSharedDialogs : public QObject {
    Q_OBJECT
private slots:
    void lookupChoice_data();
    void lookupChoice();
    void listsRunOnBothEngines_data();
    void listsRunOnBothEngines();
    void doubleClickFillsCompanions_data();
    void doubleClickFillsCompanions();
    void editLookupEnterWritesFirstColumn_data();
    void editLookupEnterWritesFirstColumn();
    void editCodeKeepsTrimmedText();
    void findDialogKeys();
    void messageBoxButtonsAreChinese();
    void messageBoxPresentsOwnDialog();
};

void TestSharedDialogs::lookupChoice_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("dataSet");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Remark opens nothing") << "Remark" << "" << false;
    // BillType depends on the data set as well as the field: the same name gives a query for
    // QryMain and none for QryTemp.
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
    // An empty query is how the lookup says that a field has no list.
    QCOMPARE(!fieldLookupQuery(field, dataSet).isEmpty(), opens);
    // Titles only for lists with aliases.
    QVERIFY(lookupShowsTitles(fieldLookupQuery("SItemCode", {})));
    // The choice is made from the query text, not from the field name, so a query whose columns
    // have no aliases gets no titles.
    QVERIFY(!lookupShowsTitles(fieldLookupQuery("CardNo", {})));
    QVERIFY(staffLookupQuery("other").isEmpty());
    QVERIFY(staffLookupQuery("SCODE").contains("领料人"));
}

void TestSharedDialogs::listsRunOnBothEngines_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles"); // empty: the list shows no titles
    // Titles are given in column order. ItemCode and ItemName show the same four columns with the
    // first two swapped.
    const QHash<QString, QStringList> field = {
        {"BillType", {}},
        {"CardType", {"卡类型"}},
        {"VIN", {"车号", "车型", "司机", "备注"}},
        {"CCode", {"客户编号", "客户名称"}},
        {"SCode", {}},
        {"Model", {"车型", "备注"}},
        {"MainWorker", {}},
        {"Charger", {"员工姓名", "性别", "电话"}},
        {"Receiver", {"员工姓名", "性别", "电话"}},
        {"SItemCode", {"项目名称", "项目编号", "工时费"}},
        {"ItemCode", {"材料编号", "材料名称", "数量", "销售价"}},
        {"ItemName", {"材料名称", "材料编号", "数量", "销售价"}},
        {"BusinessNo", {"单号", "进货单位", "金额"}},
        {"CardNo", {}},
        {"ClientType", {"客户类型"}},
        {"SupplierType", {"供应商类型"}},
        {"MisInfo", {"送修原因"}},
        {"ServiceType", {"项目分类"}},
        {"WorkerType", {"员工类型", "备注"}},
        {"ClientEvent", {}},
    };
    // The lists for plain edits come from another function: VIN has four titles as a field and
    // none here. Only SItemCode keeps its titles.
    const QHash<QString, QStringList> edit = {
        {"VIN", {}},        {"SCode", {}},   {"Model", {}},   {"MainWorker", {}},
        {"Receiver", {}},   {"ServiceType", {}}, {"SItemCode", {"项目名称", "项目编号", "工时费"}},
        {"ItemCode", {}},   {"ItemName", {}}, {"CCode", {}},   {"Settler", {}},
        {"YearQty", {}},
    };
    // Each engine gets 34 rows: 20 field lists, 12 edit lists and 2 staff lists. QHash has no
    // fixed order, so the row name carries the key, and "field" or "edit" keeps the two VIN rows
    // apart.
    for (const QString &e : engines()) {
        // QryMain is passed for every field because BillType has no list under another name; with
        // an empty name its row would fail on the empty query.
        for (auto it = field.begin(); it != field.end(); ++it)
            QTest::newRow(qPrintable(e + ": field " + it.key()))
                << e << fieldLookupQuery(it.key(), QStringLiteral("QryMain")) << it.value();
        for (auto it = edit.begin(); it != edit.end(); ++it)
            QTest::newRow(qPrintable(e + ": edit " + it.key())) << e << editLookupQuery(it.key()) << it.value();
        QTest::newRow(qPrintable(e + ": staff Scode")) << e << staffLookupQuery("Scode")
                                                       << QStringList{"领料人", "性别", "电话"};
        QTest::newRow(qPrintable(e + ": staff MainWorker")) << e << staffLookupQuery("mainworker")
                                                            << QStringList{"员工姓名", "性别", "电话"};
    }
}

void TestSharedDialogs::listsRunOnBothEngines()
{
    QFETCH(QString, engine);
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    QVERIFY(!query.isEmpty());
    ShellServicesFixture f(engine);
    createLookupTables(f.db());
    TFrmAselect dlg;
    dlg.setQuery(query);
    // isHidden reports the header's own flag. isVisible would be false for every list here, since
    // the dialog is never shown.
    QCOMPARE(dlg.grid()->horizontalHeader()->isHidden(), titles.isEmpty());
    if (titles.isEmpty())
        return;
    QStringList shown;
    for (int c = 0; c < dlg.grid()->model()->columnCount(); ++c)
        shown << dlg.grid()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(shown, titles);
}

void TestSharedDialogs::doubleClickFillsCompanions_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariantMap>("expected");
    for (const QString &e : engines()) {
        QTest::newRow(qPrintable(e + ": service item"))
            << e << "SItemCode" << 1
            << QVariantMap{{"SItemCode", "X02"}, {"SItemName", "打蜡"}, {"TimeAmount", "80"}};
        QTest::newRow(qPrintable(e + ": service name"))
            << e << "SItemName" << 0
            << QVariantMap{{"SItemCode", "X01"}, {"SItemName", "洗车"}, {"TimeAmount", "25.5"}};
        QTest::newRow(qPrintable(e + ": material by name"))
            << e << "ItemName" << 0 << QVariantMap{{"ItemCode", "P1"}, {"ItemName", "机油"}};
        // The plate list has a fourth column, 备注, for which the line table has no field; the three
        // it does have are checked.
        QTest::newRow(qPrintable(e + ": plate")) << e << "Vin" << 0
                                                 << QVariantMap{{"Vin", "粤A1"}, {"Model", "雅阁"}, {"Driver", "张三"}};
    }
}

void TestSharedDialogs::doubleClickFillsCompanions()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(int, row);
    QFETCH(QVariantMap, expected);
    ShellServicesFixture f(engine);
    createLookupTables(f.db());
    auto lines = lineTable();
    // The field belongs to the line table, which is declared before the dialog and so outlives it.
    TField *target = lines->FieldByName(field);
    // A name field has no list of its own: its code's list fills it.
    const QString listOf = field == QLatin1String("SItemName") ? QStringLiteral("SItemCode") : field;
    TFrmAselect dlg;
    dlg.setQuery(fieldLookupQuery(listOf, lines->objectName()));
    dlg.setTarget(target);
    // Shown rather than executed, so the test keeps control; the cell needs a laid-out grid before
    // its rectangle can be clicked.
    dlg.show();
    const QModelIndex cell = dlg.grid()->model()->index(row, 0);
    const QPoint at = dlg.grid()->visualRect(cell).center();
    // An item view accepts a double click only on the cell last pressed, so a single click on the
    // same spot goes first.
    QTest::mouseClick(dlg.grid()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(dlg.grid()->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The data set is left in edit mode for the caller to post.
    QCOMPARE(lines->State(), TDataSetState::dsEdit);
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QCOMPARE(lines->FieldByName(it.key())->AsString(), it.value().toString());
}

void TestSharedDialogs::editLookupEnterWritesFirstColumn_data()
{
    addEngineRows();
}

void TestSharedDialogs::editLookupEnterWritesFirstColumn()
{
    QFETCH(QString, engine);
    ShellServicesFixture f(engine);
    f.db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS tServiceItem (SItemCode VARCHAR(20), SItemName VARCHAR(60), "
                               "TimeAmount NUMERIC(19,4))"));
    f.db().exec(QStringLiteral("INSERT INTO tServiceItem (SItemCode, SItemName, TimeAmount) VALUES (?,?,?)"), {"X01", "洗车", "25.5"});
    f.db().exec(QStringLiteral("INSERT INTO tServiceItem (SItemCode, SItemName, TimeAmount) VALUES (?,?,?)"), {"X02", "打蜡", "80"});
    QLineEdit edit;
    // Kept in a flag and checked after the call, because a failing QVERIFY inside the lambda would
    // leave only the lambda.
    bool titles = false;
    // Queued before ShowEditLookup, which returns only once the list is closed. Row 1 is the
    // second item, X02, so the edit should receive 打蜡 and not the code.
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
    // Focus changes reach the edit only in an active window, and the second half of the test
    // relies on the edit losing focus.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    dlg.EdtCode()->setFocus();
    dlg.EdtCode()->setText(QStringLiteral("  A-01 "));
    QTest::keyClick(dlg.EdtCode(), Qt::Key_Return);
    QCOMPARE(dlg.NewCode(), QStringLiteral("A-01"));
    // Typed and confirmed with the mouse: leaving the edit stores it too.
    dlg.EdtCode()->setFocus();
    dlg.EdtCode()->setText(QStringLiteral(" B-02  "));
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("BtnOk")), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(dlg.NewCode(), QStringLiteral("B-02"));
}

void TestSharedDialogs::findDialogKeys()
{
    ShellServicesFixture f(QStringLiteral("sqlite"));
    {
        TFrmFind dlg;
        // The page name is taken in any case and reported in capitals: "in" becomes "IN".
        QVERIFY(dlg.setPage("in"));
        QCOMPARE(dlg.page(), QStringLiteral("IN"));
        whenShown<TFrmFind>([](TFrmFind *d) {
            d->valueEdit("单号")->setText("GJ1");
            QTest::keyClick(d, Qt::Key_F12);
        });
        QCOMPARE(dlg.exec(), int(QDialog::Accepted));
        // The condition comes back in two parts: the clause, with a leading space so it can follow
        // a SELECT, and the typed values in a list of their own.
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
        // The handler is called directly, so the dialog needs no event loop and can be tried twice
        // with different values.
        dlg.BtnOkClick();
        QCOMPARE(msgs.texts(), QStringList{"'x' 不是有效的数值"});
        QVERIFY(dlg.Result().isCancelled());
        // Now both ends are numbers but reversed, 1 to 0. The message differs, and unlike the
        // first attempt the result holds both values.
        dlg.secondEdit("合计")->setText("0");
        dlg.BtnOkClick();
        QCOMPARE(msgs.texts().last(), QStringLiteral("合计费条件输入错误。左边数应小于等于右边数"));
        QCOMPARE(dlg.Result().values.size(), 2);
    }
}

void TestSharedDialogs::messageBoxButtonsAreChinese()
{
    MessageBoxService service;
    QStringList captions;
    // show blocks in the box's own event loop, so the timer is set beforehand and fires inside
    // that loop. The captions are read before the click, while the box is still there.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (QAbstractButton *b : box->buttons())
            captions << b->text();
        box->button(QMessageBox::No)->click();
    });
    MessageRequest r;
    r.caption = QStringLiteral("提示！");
    r.text = QStringLiteral("确定退出晨帆汽车美容快修管理系统？");
    r.kind = MsgKind::Confirmation;
    r.buttons = MsgYes | MsgNo;
    QCOMPARE(service.show(r), int(MsgNo));
    // Button order follows the platform's style, so the captions are sorted; 否 sorts before 是 by
    // code point.
    captions.sort();
    QCOMPARE(captions, (QStringList{"否(&N)", "是(&Y)"}));
}

void TestSharedDialogs::messageBoxPresentsOwnDialog()
{
    MessageBoxService service;
    MessageRequest r;
    r.text = QStringLiteral("x");
    int presented = 0;
    // With present set, the service returns that function's answer. Nothing here would close a box
    // of the service's own, so showing one would hang the test; the counter also rules out a
    // second call.
    r.present = [&] {
        ++presented;
        return int(MsgNo);
    };
    QCOMPARE(service.show(r), int(MsgNo));
    QCOMPARE(presented, 1);
}

// Supplies main with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestSharedDialogs)
#include "tst_shareddialogs.moc"
