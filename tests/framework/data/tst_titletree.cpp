/*
 * Tests how underscore-separated column captions become a tree of title bands and what heights the
 * bands get. Each test fills a tree with Rebuild, then compares its shape through describe, which
 * flattens it into one string, or reads sizes from the nodes. Measure receives fakeMeasure in
 * place of font metrics, so the expected pixels can be worked out by hand.
 */
#include "framework/data/widgets/QzTitleTree.h"

#include <QTest>

using namespace qz;

namespace {

// "A[x,y],b": a group with its children in brackets, siblings by commas.
QString describe(const TitleNode *node)
{
    QStringList parts;
    // The caption of the node passed in is never written here, only those below it, so the root
    // stays out of the text and a childless root gives an empty string.
    for (const auto &child : node->children)
        parts << (child->children.empty() ? child->caption : child->caption + '[' + describe(child.get()) + ']');
    return parts.join(',');
}

QList<TQZTitleTree::Column> columnsOf(const QStringList &captions, int width = 50)
{
    QList<TQZTitleTree::Column> columns;
    for (const QString &c : captions)
        columns.append({c, width});
    return columns;
}

// Five pixels a character, ten a line, words never split.
int fakeMeasure(const QString &caption, int width)
{
    if (caption.isEmpty())
        return 0;
    // At least one character a line: a width under five pixels would otherwise divide by zero
    // below.
    const int perLine = std::max(1, width / 5);
    // Rounds up to whole lines: ten characters at 20 pixels make four a line, (10 + 3) / 4 = 3
    // lines, 30 pixels.
    return 10 * int((caption.size() + perLine - 1) / perLine);
}

} // namespace

class TestTitleTree : public QObject {
    Q_OBJECT
private slots:
    void grouping_data();
    void grouping();
    void bandHeights();
    void longCaptionMakesTheRowTaller();
    void operationsOnNodesOutsideTheTree();
};

void TestTitleTree::grouping_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("tree");
    QTest::newRow("adjacent columns share a band") << QStringList{"账套_编号", "账套_名称"} << "账套[编号,名称]";
    QTest::newRow("a column between splits them") << QStringList{"账套_编号", "代码", "账套_名称"}
                                                   << "账套[编号],代码,账套[名称]";
    QTest::newRow("three levels") << QStringList{"A_B_x", "A_B_y", "A_z"} << "A[B[x,y],z]";
    QTest::newRow("plain captions") << QStringList{"a", "b"} << "a,b";
    QTest::newRow("one column alone") << QStringList{"A_x", "b"} << "A[x],b";
    QTest::newRow("different first parts") << QStringList{"A_x", "B_y"} << "A[x],B[y]";
    QTest::newRow("group after a plain column") << QStringList{"a", "B_x", "B_y"} << "a,B[x,y]";
}

void TestTitleTree::grouping()
{
    QFETCH(QStringList, captions);
    TQZTitleTree tree;
    tree.Rebuild(columnsOf(captions), 18);
    // QTEST takes the expected text from the data column named tree, not from the local variable.
    QTEST(describe(tree.root()), "tree");
    QCOMPARE(tree.root()->caption, QStringLiteral("根接点"));
    // Every column keeps its leaf.
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(tree.LeafOf(i)->column, i);
}

void TestTitleTree::bandHeights()
{
    TQZTitleTree tree;
    tree.Rebuild(columnsOf({"A_x", "A_y", "b"}), 18);
    const TitleNode *group = tree.root()->children[0].get();
    QCOMPARE(group->width, 101); // two columns of 50 and the line between
    QCOMPARE(group->height, TQZTitleTree::GroupHeight);
    QCOMPARE(tree.LeafOf(0)->height, 18 - TQZTitleTree::GroupHeight);

    // One line of caption is 10 + 5: the group over its columns is 30 high.
    QCOMPARE(tree.Measure(fakeMeasure), 29);
    QCOMPARE(group->height, 15);
    QCOMPARE(tree.LeafOf(0)->height, 15);
    QCOMPARE(tree.LeafOf(2)->height, 30); // a plain column takes the whole row
    // The offset counts upward from the bottom of the row: 15 for the leaf, 15 + 15 = 30 for the
    // group above it.
    QCOMPARE(TQZTitleTree::BandOffset(group), 30);
    QCOMPARE(TQZTitleTree::BandOffset(tree.LeafOf(0)), 15);
}

void TestTitleTree::longCaptionMakesTheRowTaller()
{
    TQZTitleTree tree;
    tree.Rebuild({{QStringLiteral("abcdefghij"), 24}, {QStringLiteral("k"), 24}}, 18);
    // 20 pixels take four characters a line: three lines.
    QCOMPARE(tree.Measure(fakeMeasure), 34);
    // Three lines of 10 plus 5 give 35, one more than Measure returns, as with 30 and 29 in
    // bandHeights. The short caption gets the full height too.
    QCOMPARE(tree.LeafOf(1)->height, 35);
}

void TestTitleTree::operationsOnNodesOutsideTheTree()
{
    TQZTitleTree tree;
    tree.Rebuild(columnsOf({"a", "b", "c"}), 18);
    TitleNode stranger;
    stranger.caption = QStringLiteral("X");
    // Turns the outcome of a call into text, so a call that does not throw shows up as "no error"
    // in the comparison.
    auto message = [](auto &&fn) {
        try {
            fn();
        } catch (const ETitleTreeError &e) {
            return e.message();
        }
        return QStringLiteral("no error");
    };
    QCOMPARE(message([&] { tree.AddChild(&stranger, "n"); }), "Node not in Tree");
    QCOMPARE(message([&] { tree.AddAfter(&stranger, "n"); }), "X结点不存在");
    QCOMPARE(message([&] { tree.Group(&stranger, &stranger, "g"); }), "Node not in Tree");
    TitleNode *a = tree.root()->children[0].get();
    TitleNode *c = tree.root()->children[2].get();
    // The range runs from the first node to the second in sibling order. Given backwards, the end
    // node is not found, and its caption opens the message.
    QCOMPARE(message([&] { tree.Group(c, a, "g"); }), "a结点没找到");
    // Within the tree they work.
    tree.Group(a, tree.root()->children[1].get(), "g");
    QCOMPARE(describe(tree.root()), "g[a,b],c");
    // The pointer to c dates from before Group, so grouping its neighbours must leave that node
    // object alive.
    tree.AddAfter(c, "d");
    QCOMPARE(describe(tree.root()), "g[a,b],c,d");
}

QTEST_APPLESS_MAIN(TestTitleTree)
#include "tst_titletree.moc"
