// The template designer offscreen: mouse and arrow keys on the 1 mm grid,
// a band sized by its lower edge, the property table, saving, closing with
// unsaved edits, and the expression builder's function list.

#include "framework/print/ReportModel.h"
#include "framework/print/widgets/ReportDesigner.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace qz;

namespace {

// Opens the designer on a report with one label and works it as a user would, with keys, mouse
// events, table edits and closing, then reads the outcome from the caller's own Report, which the
// designer edits in place. The helpers turn millimetres into canvas pixels and send the events
// straight to the canvas. Questions and errors go to ScriptedMessages, whose answers have to be
// given before the step that asks.
constexpr double kPx = 4.0; // the band view draws 4 pixels a millimetre
// Pixels above the band's content. A point y mm down the first band lies at kCaption + y * kPx:
// the label's top at 2 mm is 16 + 8 = 24.
constexpr int kCaption = 16;

// A report with one title band (20 mm) holding one label at (10, 2) mm.
void makeReport(Report &r)
{
    ReportBand *b = r.addBand(BandKind::Title, QStringLiteral("T"));
    b->heightMm = 20;
    auto *l = b->add<ReportLabel>(QStringLiteral("L"), QRectF(10, 2, 30, 5));
    l->caption = QStringLiteral("单号");
}

// sendEvent delivers at once, so the widget has handled the event when this returns. buttons is
// the state after the event, which is why a release passes none.
void mouse(QWidget *w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Moves in two steps, so a drag is also tried with a stop halfway, which may fall between grid
// lines.
void drag(QWidget *w, QPointF from, QPointF to)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(w, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

// The key sits in the user data of column 0, the value in column 1. The tests use the row
// unchecked, so the key must be one the table shows.
int propertyRow(QTableWidget *t, const QString &key)
{
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, 0)->data(Qt::UserRole).toString() == key)
            return r;
    return -1;
}

} // namespace

class TestReportDesigner : public QObject {
    Q_OBJECT
private slots:
    void arrowKeysMoveAndSize();
    void mouseDragsOnTheGrid();
    void bandLowerEdgeSizesBand();
    void propertyTableEdits();
    void saveAndCloseWithUnsavedEdits();
    void expressionBuilderListsFunctions();
};

void TestReportDesigner::arrowKeysMoveAndSize()
{
    Report r;
    makeReport(r);
    TfrmReportDesigner d(r, {});
    d.show();
    d.select(QStringLiteral("T"), 0);
    QWidget *canvas = d.findChild<QWidget *>(QStringLiteral("DesignCanvas"));
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Right);
    QTest::keyClick(canvas, Qt::Key_Down);
    QTest::keyClick(canvas, Qt::Key_Down);
    // One step right and two down from (10, 2).
    QCOMPARE(r.band("T")->items.at(0)->rectMm.topLeft(), QPointF(11, 4));
    // With Shift the arrows change the size instead: 30 x 5 becomes 31 x 4.
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(canvas, Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(r.band("T")->items.at(0)->rectMm.size(), QSizeF(31, 4));
    // Ctrl+Z takes the last step back.
    QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
    // Only the height returns to 5 and the width stays 31, so each key press is an undo step of
    // its own.
    QCOMPARE(r.band("T")->items.at(0)->rectMm.size(), QSizeF(31, 5));
}

void TestReportDesigner::mouseDragsOnTheGrid()
{
    Report r;
    makeReport(r);
    TfrmReportDesigner d(r, {});
    d.show();
    QWidget *canvas = d.findChild<QWidget *>(QStringLiteral("DesignCanvas"));
    // Three pixels inside the label's top left corner, so the press lands on the label and not on
    // its edge.
    const QPointF on(10 * kPx + 3, kCaption + 2 * kPx + 3);
    // 3.5 mm right and 1.2 mm down: whole steps only.
    drag(canvas, on, on + QPointF(3.5 * kPx, 1.2 * kPx));
    QCOMPARE(d.selectedItem(), 0);
    // 3.5 mm counts as 3 and 1.2 mm as 1, which takes (10, 2) to (13, 3).
    QCOMPARE(r.band("T")->items.at(0)->rectMm.topLeft(), QPointF(13, 3));
    // Not past the band's left edge.
    const QPointF now(13 * kPx + 3, kCaption + 3 * kPx + 3);
    // The label has moved, so the start point is worked out anew. 40 mm to the left would put it
    // at -27; it stops at 0.
    drag(canvas, now, now - QPointF(40 * kPx, 0));
    QCOMPARE(r.band("T")->items.at(0)->rectMm.x(), 0.0);
}

void TestReportDesigner::bandLowerEdgeSizesBand()
{
    Report r;
    makeReport(r);
    TfrmReportDesigner d(r, {});
    d.show();
    QWidget *canvas = d.findChild<QWidget *>(QStringLiteral("DesignCanvas"));
    // The band's lower edge, 16 + 20 * 4 = 96 pixels down and well below the label, so the press
    // can't pick the label up.
    const QPointF edge(100, kCaption + 20 * kPx);
    drag(canvas, edge, edge + QPointF(0, 6 * kPx));
    QCOMPARE(r.band("T")->heightMm, 26.0);
    // -1 means that no item is selected.
    QCOMPARE(d.selectedItem(), -1);
}

void TestReportDesigner::propertyTableEdits()
{
    ScriptedMessages messages;
    Report r;
    makeReport(r);
    TfrmReportDesigner d(r, {});
    d.select(QStringLiteral("T"), 0);
    QTableWidget *t = d.propertyTable();
    t->item(propertyRow(t, QStringLiteral("left")), 1)->setText(QStringLiteral("25"));
    // Lets anything the edit has queued run before the report is read. The row is also looked up
    // again for each edit, so the test doesn't rely on the table keeping its rows.
    QCoreApplication::processEvents();
    QCOMPARE(r.band("T")->items.at(0)->rectMm.x(), 25.0);
    t->item(propertyRow(t, QStringLiteral("caption")), 1)->setText(QStringLiteral("日期"));
    QCoreApplication::processEvents();
    QCOMPARE(static_cast<ReportLabel *>(r.band("T")->items.at(0).get())->caption, QStringLiteral("日期"));
    QVERIFY(messages.requests().isEmpty());
    // A value that does not fit is said and changes nothing.
    t->item(propertyRow(t, QStringLiteral("width")), 1)->setText(QStringLiteral("宽"));
    QCoreApplication::processEvents();
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(r.band("T")->items.at(0)->rectMm.width(), 30.0);
    // The cell goes back to the value still in force, so the table and the report agree again.
    QCOMPARE(t->item(propertyRow(t, QStringLiteral("width")), 1)->text(), QStringLiteral("30"));
}

void TestReportDesigner::saveAndCloseWithUnsavedEdits()
{
    ScriptedMessages messages;
    Report r;
    makeReport(r);
    int saves = 0;
    // Counts the calls and returns true, which tells the designer that the save worked.
    TfrmReportDesigner d(r, [&](const Report &) { return ++saves > 0; });
    d.show();
    // Nothing changed: closing asks nothing.
    QVERIFY(d.close());
    QVERIFY(messages.requests().isEmpty());
    d.show();
    // Changes the report through the model, which is enough to mark it as modified.
    d.model().moveItem(QStringLiteral("T"), 0, 1, 0);
    messages.answer(MsgCancel);
    QVERIFY(!d.close());
    QVERIFY(d.isVisible());
    messages.answer(MsgYes);
    QVERIFY(d.close());
    // One save over both closes: Cancel kept the window open without calling the callback.
    QCOMPARE(saves, 1);
    QVERIFY(!d.model().isModified());
    // A save the caller refused keeps the window open.
    TfrmReportDesigner refusing(r, [](const Report &) { return false; });
    refusing.show();
    refusing.model().moveItem(QStringLiteral("T"), 0, 1, 0);
    messages.answer(MsgYes);
    QVERIFY(!refusing.close());
    // No closes the window although this callback never accepts a save.
    messages.answer(MsgNo);
    QVERIFY(refusing.close());
}

void TestReportDesigner::expressionBuilderListsFunctions()
{
    int functions = 0;
    QString description;
    // buildExpression blocks in its dialog, so this is queued beforehand and runs once the
    // dialog's event loop turns. It must end with accept, or the call below would not return.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("frmExpression") || !w->isVisible())
                continue;
            auto *list = w->findChild<QListWidget *>(QStringLiteral("LstFunctions"));
            functions = list->count();
            list->setCurrentItem(list->findItems(QStringLiteral("RMB"), Qt::MatchExactly).value(0));
            description = w->findChild<QLabel *>(QStringLiteral("LblDescription"))->text();
            auto *fields = w->findChild<QListWidget *>(QStringLiteral("LstFields"));
            emit fields->itemDoubleClicked(fields->item(0));
            static_cast<QDialog *>(w)->accept();
        }
    });
    const QString built = buildExpression({QStringLiteral("Mstdataset.TotalAmount")}, QStringLiteral("RMB("));
    // The number of functions the builder lists; it has to change when one is added or removed.
    QCOMPARE(functions, 31);
    QVERIFY(description.contains(QStringLiteral("货币")));
    // The double-clicked field is added after the starting text, and no closing bracket is
    // supplied.
    QCOMPARE(built, QStringLiteral("RMB(Mstdataset.TotalAmount"));
}

QTEST_MAIN(TestReportDesigner)
#include "tst_reportdesigner.moc"
