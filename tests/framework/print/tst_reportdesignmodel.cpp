// The designer's edits on the template model, without a window: bands and
// items added, sized, moved and removed on the 1 mm grid, the property
// table, undo, and the lists the designer offers.

#include "framework/print/ReportDesignModel.h"
#include "framework/print/ReportTemplate.h"
#include "tests/framework/print/ReportTestData.h"

#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

// Drives ReportDesignModel without a view: each test hands it a Report, which the model edits in
// place, and checks both the call's result and the report itself. Bands are addressed by the name
// the model gave them, such as Detail1, and items by their index within the band. Refused edits
// are told by a false or null result, and the tests check that such calls leave the report or the
// undo history as it was.
class TestReportDesignModel : public QObject {
    Q_OBJECT
private slots:
    void bandsAddSizeRemove();
    void removingBandDropsReferences();
    void itemsSnapToGrid_data();
    void itemsSnapToGrid();
    void itemsAddAndRemove();
    void propertyTable_data();
    void propertyTable();
    void undoEachEdit();
    void loadTemplateKeepsReportOnDamage();
    void listsOfFieldsAndFunctions();
};

void TestReportDesignModel::bandsAddSizeRemove()
{
    Report r;
    ReportDesignModel m(r);
    QCOMPARE(m.addBand(BandKind::Detail)->name, QStringLiteral("Detail1"));
    QCOMPARE(m.addBand(BandKind::Detail)->name, QStringLiteral("Detail2"));
    // 12.4 goes to the nearest whole millimetre, 12.
    QVERIFY(m.setBandHeight(QStringLiteral("Detail1"), 12.4));
    QCOMPARE(r.band(QStringLiteral("Detail1"))->heightMm, 12.0);
    // Never smaller than the least band height; an unknown band is no edit.
    QVERIFY(m.setBandHeight(QStringLiteral("Detail1"), -5));
    QCOMPARE(r.band(QStringLiteral("Detail1"))->heightMm, ReportDesignModel::MinBandMm);
    QVERIFY(!m.setBandHeight(QStringLiteral("Nope"), 5));
    QVERIFY(m.removeBand(QStringLiteral("Detail1")));
    // The name is already gone, so the second removal reports that nothing was done; Detail2 is
    // the one band left.
    QVERIFY(!m.removeBand(QStringLiteral("Detail1")));
    QCOMPARE(int(r.bands.size()), 1);
    QVERIFY(m.isModified());
}

// A band that other bands point at goes with its references, so the saved
// template still loads.
void TestReportDesignModel::removingBandDropsReferences()
{
    Report r;
    ReportDesignModel m(r);
    ReportBand *detail = m.addBand(BandKind::Detail);
    ReportBand *child = m.addBand(BandKind::Child);
    // The link is a name, not a pointer, so removing the band does not clear it by itself. It is
    // set directly on the report here, and the model still has to find it when the child goes.
    detail->child = child->name;
    QVERIFY(m.removeBand(child->name));
    QVERIFY(r.band(QStringLiteral("Detail1"))->child.isEmpty());
    Report back;
    QString why;
    QVERIFY2(reporttemplate::load(reporttemplate::save(r), back, &why), qPrintable(why));
}

void TestReportDesignModel::itemsSnapToGrid_data()
{
    QTest::addColumn<QPointF>("place");
    QTest::addColumn<QPointF>("move");
    QTest::addColumn<QPointF>("at");
    QTest::newRow("whole") << QPointF(2, 3) << QPointF(1, 1) << QPointF(3, 4);
    // Placing snaps first, to (2, 4). The move then leads to (2.7, 3.6), which snaps to (3, 4).
    QTest::newRow("fractions snap") << QPointF(2.4, 3.6) << QPointF(0.7, -0.4) << QPointF(3, 4);
    // 1 - 5 would be -4 on both axes; the move is cut at 0 instead of being refused.
    QTest::newRow("not past the band's left and top") << QPointF(1, 1) << QPointF(-5, -5) << QPointF(0, 0);
}

void TestReportDesignModel::itemsSnapToGrid()
{
    QFETCH(QPointF, place);
    QFETCH(QPointF, move);
    QFETCH(QPointF, at);
    Report r;
    ReportDesignModel m(r);
    m.addBand(BandKind::Title);
    ReportLabel *l = m.addLabel(QStringLiteral("Title1"), place, QStringLiteral("单号"));
    QVERIFY(l);
    QCOMPARE(l->rectMm.topLeft(), QPointF(ReportDesignModel::snap(place.x()), ReportDesignModel::snap(place.y())));
    m.moveItem(QStringLiteral("Title1"), 0, move.x(), move.y());
    QCOMPARE(l->rectMm.topLeft(), at);
    // Sizing keeps at least one grid step.
    QVERIFY(m.resizeItem(QStringLiteral("Title1"), 0, -100, 2.2));
    QCOMPARE(l->rectMm.size(), QSizeF(ReportDesignModel::MinItemMm, 7));
}

void TestReportDesignModel::itemsAddAndRemove()
{
    Report r;
    ReportDesignModel m(r);
    m.addBand(BandKind::Detail);
    const QString band = QStringLiteral("Detail1");
    QVERIFY(m.addLabel(band, {}, QStringLiteral("a")));
    // The dotted name is split: the part before the dot becomes the data set link, the part after
    // it the field.
    ReportDataText *f = m.addField(band, {40, 0}, QStringLiteral("DltDataset1.ItemName"));
    QCOMPARE(f->link, QStringLiteral("DltDataset1"));
    QCOMPARE(f->field, QStringLiteral("ItemName"));
    QCOMPARE(m.addExpression(band, {80, 0}, QStringLiteral("SUM(Amount)"))->expression, QStringLiteral("SUM(Amount)"));
    QVERIFY(m.addLine(band, {}));
    QVERIFY(m.addShape(band, {}));
    // An unknown band yields a null item, so callers must check the result before using it.
    QVERIFY(!m.addLabel(QStringLiteral("Nope"), {}, QStringLiteral("x")));
    // Names are unique across the report.
    QStringList names;
    for (const auto &i : r.band(band)->items)
        names << i->name;
    // Numbering runs per kind of item, so five different kinds all get 1. The list also fixes the
    // order: new items go to the end of the band.
    QCOMPARE(names, (QStringList{"Label1", "Field1", "Expr1", "Line1", "Shape1"}));
    // Index 1 is Field1. The items behind it move down by one, so Expr1 is at index 1 afterwards
    // and an index kept from before the removal points at another item.
    QVERIFY(m.removeItem(band, 1));
    QVERIFY(!m.removeItem(band, 9));
    QCOMPARE(int(r.band(band)->items.size()), 4);
    QCOMPARE(m.item(band, 1)->name, QStringLiteral("Expr1"));
}

// "taken" is what setProperty returns and "shown" is what the property table reads back. In
// refused rows "shown" is the value the item had before, such as width 30 or alignment left.
void TestReportDesignModel::propertyTable_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("shown");
    QTest::newRow("left snaps") << "left" << QVariant(QStringLiteral("12.6")) << true << "13";
    // Typed values are stricter than dragging: a negative left is refused here, while moveItem
    // cuts it to 0.
    QTest::newRow("negative left") << "left" << QVariant(-1) << false << "0";
    QTest::newRow("width not a number") << "width" << QVariant(QStringLiteral("宽")) << false << "30";
    QTest::newRow("expression") << "expression" << QVariant(QStringLiteral("Mstdataset.BillNo")) << true
                                << "Mstdataset.BillNo";
    QTest::newRow("alignment") << "alignment" << QVariant(QStringLiteral("right")) << true << "right";
    QTest::newRow("unknown alignment") << "alignment" << QVariant(QStringLiteral("up")) << false << "left";
    QTest::newRow("font size") << "fontSize" << QVariant(12) << true << "12";
    // The inner margin does not go through the 1 mm grid: 0.8 stays 0.8, where a left of 12.6
    // becomes 13.
    QTest::newRow("inner margin") << "padding" << QVariant(QStringLiteral("0.8")) << true << "0.8";
    QTest::newRow("negative inner margin") << "padding" << QVariant(-1) << false << "0";
    // An expression item has no caption entry in its table, so the search in the test finds no key
    // and the shown text stays empty.
    QTest::newRow("caption is not an expression's") << "caption" << QVariant(QStringLiteral("x")) << false << "";
}

void TestReportDesignModel::propertyTable()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, taken);
    QFETCH(QString, shown);
    Report r;
    ReportDesignModel m(r);
    m.addBand(BandKind::Title);
    m.addExpression(QStringLiteral("Title1"), {}, QStringLiteral("1+1"));
    QCOMPARE(m.setProperty(QStringLiteral("Title1"), 0, key, value), taken);
    QString now;
    for (const auto &p : m.properties(QStringLiteral("Title1"), 0))
        if (p.key == key)
            now = p.value.toString();
    QCOMPARE(now, shown);
    // The band's own table: its height goes through the grid too.
    QVERIFY(m.setProperty(QStringLiteral("Title1"), -1, QStringLiteral("height"), QStringLiteral("20.2")));
    QCOMPARE(r.band(QStringLiteral("Title1"))->heightMm, 20.0);
    // The name can't be changed through the table; bands refer to each other by name, as child
    // does.
    QVERIFY(!m.setProperty(QStringLiteral("Title1"), -1, QStringLiteral("name"), QStringLiteral("X")));
}

// Makes four edits and takes them back in reverse order, checking after each undo that only the
// latest one is gone. Items are looked up again after every undo instead of through a kept
// pointer.
void TestReportDesignModel::undoEachEdit()
{
    Report r;
    ReportDesignModel m(r);
    QVERIFY(!m.canUndo());
    m.addBand(BandKind::Detail);
    m.addLabel(QStringLiteral("Detail1"), {5, 1}, QStringLiteral("a"));
    m.moveItem(QStringLiteral("Detail1"), 0, 3, 0);
    // Size, orientation and margins count as a single edit, so one undo restores the portrait A4
    // page.
    m.setPage(QPageSize(QPageSize::A5), QPageLayout::Landscape, QMarginsF(5, 5, 5, 5));
    QVERIFY(m.undo()); // page
    QCOMPARE(r.orientation, QPageLayout::Portrait);
    QCOMPARE(r.pageSize.id(), QPageSize::A4);
    QCOMPARE(m.item(QStringLiteral("Detail1"), 0)->rectMm.x(), 8.0);
    QVERIFY(m.undo()); // move
    QCOMPARE(m.item(QStringLiteral("Detail1"), 0)->rectMm.x(), 5.0);
    QVERIFY(m.undo()); // label
    QVERIFY(!m.item(QStringLiteral("Detail1"), 0));
    QVERIFY(m.undo()); // band
    QVERIFY(r.bands.empty());
    // With the history used up, undo returns false and changes nothing.
    QVERIFY(!m.undo());
    // A move that does not move is no edit to undo.
    m.addBand(BandKind::Detail);
    m.addLabel(QStringLiteral("Detail1"), {}, QStringLiteral("a"));
    // From (0, 0) a move by (0.2, 0.3) snaps back to (0, 0), so it reports false. Had it been
    // recorded, the next undo would take back that empty step and leave the label in place.
    QVERIFY(!m.moveItem(QStringLiteral("Detail1"), 0, 0.2, 0.3));
    QVERIFY(m.undo());
    QVERIFY(!m.item(QStringLiteral("Detail1"), 0));
}

void TestReportDesignModel::loadTemplateKeepsReportOnDamage()
{
    Report other;
    other.addBand(BandKind::Summary, QStringLiteral("S"));
    QByteArray bytes = reporttemplate::save(other);
    Report r;
    r.title = QStringLiteral("入库单");
    ReportDesignModel m(r);
    m.addBand(BandKind::Detail);
    QString why;
    // Cutting off the last 10 bytes damages the template. The load must fail with a reason and
    // leave the bands alone, which means nothing of the report may be replaced before the whole
    // template has been read.
    QVERIFY(!m.loadTemplate(bytes.left(bytes.size() - 10), &why));
    QVERIFY(!why.isEmpty());
    QCOMPARE(r.bands.front()->name, QStringLiteral("Detail1"));
    QVERIFY(m.loadTemplate(bytes, &why));
    QCOMPARE(r.bands.front()->name, QStringLiteral("S"));
    // A load replaces the bands but keeps the title the report already had.
    QCOMPARE(r.title, QStringLiteral("入库单"));
    // The whole load is one undo step, and the refused load before it added none: a single undo
    // brings Detail1 back.
    QVERIFY(m.undo());
    QCOMPARE(r.bands.front()->name, QStringLiteral("Detail1"));
}

void TestReportDesignModel::listsOfFieldsAndFunctions()
{
    auto head = table({{"BillNo", TFieldType::ftString, 20}}, {{QStringLiteral("GJ1")}});
    // This table has no rows; the field list comes from the column definitions, so the designer
    // can offer fields before there is data.
    auto lines = table({{"ItemCode", TFieldType::ftString, 20}, {"Qty", TFieldType::ftCurrency}}, {});
    Report r;
    r.setDataSet(QStringLiteral("Mstdataset"), head.get());
    r.setDataSet(QStringLiteral("DltDataset2"), lines.get());
    ReportDesignModel m(r);
    // The data sets appear in the order they were set, not by alphabet, and their fields in column
    // order.
    QCOMPARE(m.fieldList(), (QStringList{"Mstdataset.BillNo", "DltDataset2.ItemCode", "DltDataset2.Qty"}));
    const auto functions = ReportDesignModel::functionList();
    // An exact count: adding or removing an expression function means changing this number too.
    QCOMPARE(functions.size(), 31);
    bool rmb = false;
    for (const auto &[name, description] : functions)
        rmb = rmb || (name == QLatin1String("RMB") && description.contains(QStringLiteral("货币")));
    QVERIFY(rmb);
}

QTEST_MAIN(TestReportDesignModel)
#include "tst_reportdesignmodel.moc"
