/*
 * Exercises the check-state rules of a tree without a widget, by running the rule template on a
 * small node type made for the test. The template reaches nodes through their check data, parent
 * and child accessors, and the tests drive it by toggling nodes or changing type, look, enabled
 * flag and hot node. They then read back either the logical state or the image index in which it
 * is stored. A toggle spreads down to descendants and up to ancestors, so many tests look at
 * relatives of the node they touched. The last test covers the byte form of types and reserved
 * values.
 */
#include "framework/controls/QzCheckTree.h"

#include <QtTest>
#include <memory>
#include <vector>

using namespace qz;

namespace {

// The least a node type must offer to CheckTreeRules: the four accessors below. add() is just for
// building test trees.
struct Node {
    CheckNodeData data;
    Node *parent = nullptr;
    // Held by pointer so that nodes keep their address when the vector grows; parent links and the
    // raw pointers in Tree depend on that.
    std::vector<std::unique_ptr<Node>> kids;

    CheckNodeData &checkData() { return data; }
    Node *parentCheckNode() const { return parent; }
    int checkChildCount() const { return int(kids.size()); }
    Node *checkChild(int i) const { return kids[size_t(i)].get(); }
    Node *add(quint8 type = ctCheckBox, bool withImage = true)
    {
        kids.push_back(std::make_unique<Node>());
        Node *n = kids.back().get();
        n->parent = this;
        n->data.checkType = type;
        // Without an image the index keeps its default, which nodeAddedLaterHasNoImage expects to
        // be -1.
        if (withImage)
            n->data.stateIndex = BaseCheckImage(type, csUnchecked);
        return n;
    }
};

using Rules = CheckTreeRules<Node>;

// root
//  +- a          (a1, a2, a3 below it)
//  +- b
struct Tree {
    // The first-level nodes hold the address of this member, so a Tree has to stay where it was
    // built; moving it would leave their parent links pointing at the old place.
    Node root;
    Rules rules;
    Node *a, *b, *a1, *a2, *a3;
    Tree()
    {
        // The root isn't made by add(), so it gets the flat unchecked box image by hand.
        root.data.stateIndex = 1;
        a = root.add();
        b = root.add();
        a1 = a->add();
        a2 = a->add();
        a3 = a->add();
    }
    int state(Node *n) const { return Rules::checkState(n); }
    QList<Node *> roots() { return {&root}; }
};

} // namespace

class TestCheckTree : public QObject {
    Q_OBJECT
private slots:
    void stateOfIndex_data();
    void stateOfIndex();
    void checkingParentChecksChildren();
    void disabledChildKeepsState();
    void childrenDecideParent_data();
    void childrenDecideParent();
    void grayedTogglesToChecked();
    void radioSiblings();
    void radioAtTopLevelHasNoPartners();
    void customAndDisabledDoNotToggle();
    void nodeAddedLaterHasNoImage();
    void lookDecidesImage_data();
    void lookDecidesImage();
    void hotTracking();
    void checkNodesDataRoundTrip();
};

// Indexes run in groups of five: 1 to 5 flat, 6 to 10 three-dimensional, 11 to 15 disabled. Within
// a group come box unchecked, checked and grayed, then radio unchecked and checked. Thus 7 is 5 +
// 2, a checked box, and 14 is 10 + 4, an unchecked radio button. The values -1 and 0 read as
// unchecked, while anything outside -1 to 15 falls through to grayed.
void TestCheckTree::stateOfIndex_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("state");
    for (int i : {2, 5, 7, 10, 12, 15})
        QTest::addRow("checked %d", i) << i << int(csChecked);
    for (int i : {3, 8, 13})
        QTest::addRow("grayed %d", i) << i << int(csGrayed);
    for (int i : {-1, 0, 1, 4, 6, 9, 11, 14})
        QTest::addRow("unchecked %d", i) << i << int(csUnchecked);
    QTest::newRow("beyond the list") << 16 << int(csGrayed);
    QTest::newRow("below -1") << -2 << int(csGrayed);
}

void TestCheckTree::stateOfIndex()
{
    QFETCH(int, index);
    QFETCH(int, state);
    QCOMPARE(CheckStateOfIndex(index), state);
}

void TestCheckTree::checkingParentChecksChildren()
{
    Tree t;
    // A grandchild shows that the check goes down the whole branch, not one level.
    Node *deep = t.a1->add();
    t.rules.toggle(t.a);
    QCOMPARE(t.state(t.a), int(csChecked));
    for (Node *n : {t.a1, t.a2, t.a3, deep})
        QCOMPARE(t.state(n), int(csChecked));
    QCOMPARE(t.state(t.b), int(csUnchecked));
    QCOMPARE(t.state(&t.root), int(csGrayed)); // a checked, b not
}

void TestCheckTree::disabledChildKeepsState()
{
    Tree t;
    t.rules.setEnabled(t.a2, false);
    // Flat unchecked is 1, and the disabled group starts ten higher: 1 + 10 = 11.
    QCOMPARE(t.a2->data.stateIndex, 11); // the disabled look of an unchecked box
    t.rules.toggle(t.a);
    QCOMPARE(t.state(t.a1), int(csChecked));
    QCOMPARE(t.state(t.a2), int(csUnchecked));
    // a1 and a3 took the check but the disabled a2 did not, so the mixed children turn a gray
    // although a itself was the node toggled.
    QCOMPARE(t.state(t.a), int(csGrayed));
    t.rules.toggle(t.a2); // a disabled node does not toggle
    QCOMPARE(t.state(t.a2), int(csUnchecked));
}

void TestCheckTree::childrenDecideParent_data()
{
    QTest::addColumn<QList<int>>("checkedChildren"); // which of a1..a3 end checked
    QTest::addColumn<int>("parent");
    QTest::newRow("none") << QList<int>{} << int(csUnchecked);
    QTest::newRow("one of three") << QList<int>{1} << int(csGrayed);
    QTest::newRow("all") << QList<int>{0, 1, 2} << int(csChecked);
}

void TestCheckTree::childrenDecideParent()
{
    QFETCH(QList<int>, checkedChildren);
    QFETCH(int, parent);
    Tree t;
    Node *kids[] = {t.a1, t.a2, t.a3};
    // Check all, then uncheck those not listed: the last uncheck decides.
    t.rules.toggle(t.a);
    // For the row "one of three", a1 and a3 are unchecked and a2 stays, which leaves a grayed. For
    // "all" nothing is unchecked, so the result of the first toggle stands.
    for (int i = 0; i < 3; ++i)
        if (!checkedChildren.contains(i))
            t.rules.toggle(kids[i]);
    QCOMPARE(t.state(t.a), parent);
}

void TestCheckTree::grayedTogglesToChecked()
{
    Tree t;
    t.rules.toggle(t.a1);
    QCOMPARE(t.state(t.a), int(csGrayed));
    // A toggle from grayed goes to checked, not to unchecked, and fills in the children that were
    // still unchecked.
    t.rules.toggle(t.a);
    QCOMPARE(t.state(t.a), int(csChecked));
    QCOMPARE(t.state(t.a3), int(csChecked));
}

void TestCheckTree::radioSiblings()
{
    Node root;
    Rules rules;
    Node *p = root.add();
    Node *q = root.add();
    Node *r1 = p->add(ctRadioButton), *r2 = p->add(ctRadioButton), *box = p->add(ctCheckBox);
    Node *other = q->add(ctRadioButton);
    rules.toggle(other);
    rules.toggle(box);
    rules.toggle(r1);
    // Checking r2 has to clear r1 and nothing else: partners are radio buttons under the same
    // parent.
    rules.toggle(r2);
    QCOMPARE(Rules::checkState(r2), int(csChecked));
    QCOMPARE(Rules::checkState(r1), int(csUnchecked));
    QCOMPARE(Rules::checkState(box), int(csChecked)); // not a radio partner
    QCOMPARE(Rules::checkState(other), int(csChecked)); // another parent
    rules.toggle(r2); // a checked radio stays checked
    QCOMPARE(Rules::checkState(r2), int(csChecked));
}

void TestCheckTree::radioAtTopLevelHasNoPartners()
{
    // Neither node has a parent through which siblings could be found, so checking the second
    // leaves the first checked.
    Node top1, top2;
    top1.data = {true, ctRadioButton, 0, 0, true, true, 4};
    top2.data = top1.data;
    Rules rules;
    rules.toggle(&top1);
    rules.toggle(&top2);
    QCOMPARE(Rules::checkState(&top1), int(csChecked));
    QCOMPARE(Rules::checkState(&top2), int(csChecked));
}

void TestCheckTree::customAndDisabledDoNotToggle()
{
    Tree t;
    t.rules.toggle(t.a1);
    t.rules.setCheckType(t.a1, ctCustom);
    // CheckStateOfIndex reads -1 as unchecked, so the state of a custom node can't come from its
    // image index and has to be kept apart from it.
    QCOMPARE(t.a1->data.stateIndex, -1);
    QCOMPARE(t.state(t.a1), int(csChecked)); // kept as the custom state
    t.rules.toggle(t.a1);
    QCOMPARE(t.state(t.a1), int(csChecked));
    // A null node has to be accepted and ignored.
    t.rules.toggle(nullptr);
    // Back to a check box: the state shows again and cascades up.
    t.rules.setCheckType(t.a1, ctCheckBox);
    QCOMPARE(t.a1->data.stateIndex, 2);
    // One checked child of three makes the parent gray.
    QCOMPARE(t.state(t.a), int(csGrayed));
}

void TestCheckTree::nodeAddedLaterHasNoImage()
{
    Tree t;
    Node *late = t.b->add(ctCheckBox, false);
    // Changing the look redraws nodes that have an image, 1 becoming 6 for a1, but gives none to a
    // node that had -1.
    t.rules.setFlatness(TCheckFlatness::cfAlways3d, t.roots());
    QCOMPARE(late->data.stateIndex, -1);
    QCOMPARE(t.a1->data.stateIndex, 6);
    t.rules.setCheckState(late, csChecked, true, true);
    // Setting a state does give the node an image, in the look now in force: checked box 2 + 5 =
    // 7.
    QCOMPARE(late->data.stateIndex, 7);
}

// The flatness column holds 0 for flat and 1 for three-dimensional. Disabled wins over either
// look: a disabled grayed box is 3 + 10 = 13 although its row asks for 1.
void TestCheckTree::lookDecidesImage_data()
{
    QTest::addColumn<int>("flatness");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("index");
    QTest::newRow("flat box grayed") << 0 << int(ctCheckBox) << int(csGrayed) << true << 3;
    QTest::newRow("3-D box checked") << 1 << int(ctCheckBox) << int(csChecked) << true << 7;
    QTest::newRow("disabled box grayed") << 1 << int(ctCheckBox) << int(csGrayed) << false << 13;
    QTest::newRow("flat radio checked") << 0 << int(ctRadioButton) << int(csChecked) << true << 5;
    // Radio buttons have no grayed image, so the unchecked one is used: 4 + 5 = 9.
    QTest::newRow("3-D radio grayed shows unchecked") << 1 << int(ctRadioButton) << int(csGrayed) << true << 9;
    QTest::newRow("disabled radio checked") << 0 << int(ctRadioButton) << int(csChecked) << false << 15;
}

void TestCheckTree::lookDecidesImage()
{
    QFETCH(int, flatness);
    QFETCH(int, type);
    QFETCH(int, state);
    QFETCH(bool, enabled);
    QFETCH(int, index);
    Node n;
    n.data.checkType = quint8(type);
    n.data.enabled = enabled;
    Rules rules;
    // The field is set directly because the single node has no image yet that would need
    // refreshing; setCheckState picks it up.
    rules.flatness = TCheckFlatness(flatness);
    rules.setCheckState(&n, state, false, false);
    QCOMPARE(n.data.stateIndex, index);
}

void TestCheckTree::hotTracking()
{
    Tree t;
    t.rules.hotTracking = true;
    t.rules.setFlatness(TCheckFlatness::cfHotTrack, t.roots());
    // The hot node takes the three-dimensional image, 1 + 5 = 6, while the others stay flat.
    t.rules.setHotNode(t.a1);
    QCOMPARE(t.a1->data.stateIndex, 6);
    QCOMPARE(t.a2->data.stateIndex, 1);
    // Moving the hot node must also put the former one back to its flat image; passing null later
    // does just that second half.
    t.rules.setHotNode(t.a2);
    QCOMPARE(t.a1->data.stateIndex, 1);
    QCOMPARE(t.a2->data.stateIndex, 6);
    t.rules.setHotNode(nullptr);
    QCOMPARE(t.a2->data.stateIndex, 1);
}

void TestCheckTree::checkNodesDataRoundTrip()
{
    Tree t;
    t.rules.setCheckType(t.a2, ctRadioButton);
    t.rules.setCheckType(t.b, ctNone);
    t.a3->data.reserved = 7;
    const QByteArray bytes = Rules::checkNodesData(t.roots());
    // Two bytes a node, check type then reserved value, parents before children: root, a, a1, a2,
    // a3, b. So a2 gives 02 00, a3 gives 01 07 and b gives 00 00. The explicit length is needed
    // because the literal contains zero bytes, at which a plain conversion would stop.
    QCOMPARE(bytes, QByteArray("\x01\x00\x01\x00\x01\x00\x02\x00\x01\x07\x00\x00", 12));

    Tree copy;
    QVERIFY(Rules::setCheckNodesData(copy.roots(), bytes));
    QCOMPARE(Rules::checkNodesData(copy.roots()), bytes);
    QCOMPARE(copy.a2->data.checkType, quint8(ctRadioButton));

    // Another length or an unknown type changes nothing.
    Tree other;
    // Ten bytes describe five nodes, but this tree has six.
    QVERIFY(!Rules::setCheckNodesData(other.roots(), bytes.left(10)));
    QByteArray bad = bytes;
    // The first byte is the root's type. The rest still holds a2 as a radio button, so if data
    // were applied despite the bad type, the comparison at the end would show it.
    bad[0] = 9;
    QVERIFY(!Rules::setCheckNodesData(other.roots(), bad));
    QCOMPARE(Rules::checkNodesData(other.roots()), QByteArray("\x01\x00\x01\x00\x01\x00\x01\x00\x01\x00\x01\x00", 12));
}

QTEST_MAIN(TestCheckTree)
#include "tst_checktree.moc"
