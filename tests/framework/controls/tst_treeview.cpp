/*
 * Drives a check tree through mouse and key events, then through the component stream, and
 * compares the check states left on its nodes. TreeForm builds the same parent with two children
 * wherever a widget is needed. The mouse, key and focus tests must first get true from show(),
 * because they need an exposed window and a current item. The stream test builds two such forms
 * and carries the check data from one tree to the other through a buffer.
 */
#include "framework/controls/widgets/QzTreeView.h"
#include "platform/ComponentStream.h"
#include "platform/ValueStream.h"

#include <QBuffer>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace qz;

namespace {

// A tree of a parent with two children, shown with an edit after it.
struct TreeForm {
    // Declared first and parent of the tree and the edit, so the raw pointers below stay valid for
    // as long as the struct lives.
    QWidget form;
    TQZTreeView *tree;
    QLineEdit *next;
    TQZCheckTreeNode *parent, *child1, *child2;

    TreeForm()
    {
        auto *layout = new QVBoxLayout(&form);
        tree = new TQZTreeView(&form);
        next = new QLineEdit(&form);
        layout->addWidget(tree);
        layout->addWidget(next);
        parent = tree->AddNode(nullptr, QStringLiteral("全部客户"));
        child1 = tree->AddNode(parent, QStringLiteral("会员"));
        child2 = tree->AddNode(parent, QStringLiteral("散客"));
        // Gives the three nodes a state image to click on. A node that skips this step has
        // StateIndex() -1, as nodeAddedLaterShowsNoImage checks.
        for (TQZCheckTreeNode *n : {parent, child1, child2})
            tree->SetCheckState(n, csUnchecked, false, false);
        form.resize(300, 300);
    }
    bool show()
    {
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return false;
        tree->setFocus();
        // The key tests act on the current item, so they rely on parent being current from here
        // on.
        tree->setCurrentItem(parent);
        return true;
    }
    QPoint stateImageOf(QTreeWidgetItem *item) { return tree->stateImageRect(item).center(); }
};

} // namespace

class TestTreeView : public QObject {
    Q_OBJECT
private slots:
    void stateImages();
    void clickOnStateImageToggles();
    void doubleClickOnStateImageDoesNotExpand();
    void keys_data();
    void keys();
    void enterMovesToNextControl();
    void nodeAddedLaterShowsNoImage();
    void checkNodesDataThroughTheComponentStream();
};

// Images 1 to 15 are compared pairwise with j starting at i + 1, so none is held against itself
// and the 105 pairs come up once each. Image 0 is left out there because it must be blank.
void TestTreeView::stateImages()
{
    const QVector<QPixmap> &images = TQZTreeView::StateImages();
    QCOMPARE(images.size(), 16);
    QImage empty = images[0].toImage();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            QCOMPARE(qAlpha(empty.pixel(x, y)), 0);
    // Every look of every state is its own picture.
    for (int i = 1; i < 16; ++i)
        for (int j = i + 1; j < 16; ++j)
            QVERIFY2(images[i].toImage() != images[j].toImage(), qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
}

void TestTreeView::clickOnStateImageToggles()
{
    TreeForm f;
    QVERIFY(f.show());
    // An item under a collapsed parent has no visible rectangle, so there would be no point to
    // click for child1.
    f.tree->expandAll();
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.stateImageOf(f.child1));
    QCOMPARE(f.tree->CheckState(f.child1), int(csChecked));
    // With child1 checked and child2 not, the parent has to show the mixed state.
    QCOMPARE(f.tree->CheckState(f.parent), int(csGrayed));
    // A click on the text only selects.
    QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.tree->visualItemRect(f.child2).center() + QPoint(20, 0));
    QCOMPARE(f.tree->CheckState(f.child2), int(csUnchecked));
    QCOMPARE(f.tree->currentItem(), f.child2);
}

void TestTreeView::doubleClickOnStateImageDoesNotExpand()
{
    TreeForm f;
    QVERIFY(f.show());
    // Collapsed first, so that an unwanted expansion would show in isExpanded().
    f.tree->collapseAll();
    QTest::mouseDClick(f.tree->viewport(), Qt::LeftButton, {}, f.stateImageOf(f.parent));
    QVERIFY(!f.parent->isExpanded());
}

void TestTreeView::keys_data()
{
    QTest::addColumn<QList<int>>("presses");  // key, modifiers pairs pressed and released in order
    QTest::addColumn<int>("state");
    // The node starts unchecked: csChecked in a row means the press toggled it, csUnchecked that
    // it was ignored.
    QTest::newRow("numeric-pad plus") << QList<int>{Qt::Key_Plus, int(Qt::KeypadModifier)} << int(csChecked);
    QTest::newRow("plain plus") << QList<int>{Qt::Key_Plus, 0} << int(csUnchecked);
    QTest::newRow("lone Ctrl") << QList<int>{Qt::Key_Control, 0} << int(csChecked);
}

void TestTreeView::keys()
{
    QFETCH(QList<int>, presses);
    QFETCH(int, state);
    TreeForm f;
    QVERIFY(f.show());
    // Reads the list two entries at a time, key then modifiers, so its length must be even.
    for (int i = 0; i < presses.size(); i += 2)
        QTest::keyClick(f.tree, Qt::Key(presses[i]), Qt::KeyboardModifiers(presses[i + 1]));
    QCOMPARE(f.tree->CheckState(f.parent), state);

    // Ctrl held for a shortcut toggles nothing.
    TreeForm g;
    QVERIFY(g.show());
    // Another key comes between the press and the release of Ctrl, so this release must not count
    // as the lone Ctrl of the data rows.
    QTest::keyPress(g.tree, Qt::Key_Control);
    QTest::keyClick(g.tree, Qt::Key_S, Qt::ControlModifier);
    QTest::keyRelease(g.tree, Qt::Key_Control);
    QCOMPARE(g.tree->CheckState(g.parent), int(csUnchecked));
}

void TestTreeView::enterMovesToNextControl()
{
    TreeForm f;
    QVERIFY(f.show());
    // focusWidget() reports the focus inside the active window, so the form has to be active
    // before it is compared.
    QApplication::setActiveWindow(&f.form);
    f.tree->setFocus();
    QTest::keyClick(f.tree, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.next);
    QCOMPARE(f.tree->CheckState(f.parent), int(csUnchecked));
}

void TestTreeView::nodeAddedLaterShowsNoImage()
{
    TreeForm f;
    TQZCheckTreeNode *late = f.tree->AddNode(f.parent, QStringLiteral("新类"));
    QCOMPARE(late->StateIndex(), -1);
    QVERIFY(f.tree->stateImageRect(late).isEmpty());
    // Changing the flatness must not hand the late node an image in passing, while child1 keeps a
    // valid index.
    f.tree->SetFlatness(TQZTreeView::cfAlways3d);
    QCOMPARE(late->StateIndex(), -1);
    QCOMPARE(f.child1->StateIndex(), 6);
}

void TestTreeView::checkNodesDataThroughTheComponentStream()
{
    TreeForm f;
    f.tree->setObjectName(QStringLiteral("TreeView1"));
    f.tree->SetCheckType(f.child1, ctRadioButton);
    f.tree->SetCheckType(f.child2, ctNone);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        ValueWriter w(&buffer);
        ComponentWriter cw(w);
        try {
            cw.writeRoot(f.tree);
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // Flushed while the writer still exists, so the buffer is complete when it is searched and
        // read below.
        w.flush();
    }
    QVERIFY(buffer.data().contains("CheckNodesData"));

    // A second form with the same three nodes but no check types set, so the types found later can
    // only come from the stream.
    TreeForm g;
    // Closing and opening again changes the mode to reading and puts the position back to the
    // start.
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    ValueReader r(&buffer);
    ComponentReader cr(r);
    try {
        cr.readRootInto(g.tree);
        cr.finish();
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    // The length is given because the data holds zero bytes; without it the array would end at the
    // first of them.
    QCOMPARE(g.tree->CheckNodesData(), QByteArray("\x01\x00\x02\x00\x00\x00", 6));
    QCOMPARE(g.child1->checkData().checkType, quint8(ctRadioButton));
}

// The test class stands in a .cpp file with Q_OBJECT, so its moc output has to be included after
// it.
QTEST_MAIN(TestTreeView)
#include "tst_treeview.moc"
