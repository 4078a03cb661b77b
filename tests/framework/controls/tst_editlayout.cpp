/*
 * Checks pure rectangle arithmetic for edit controls: the lines that make up a frame, and how the
 * client area is shared between text and button. Each table row gives inputs and exact rectangles,
 * so nothing is painted and no application object is needed.
 */
#include "framework/controls/QzEditLayout.h"

#include <QTest>

using namespace qz;

class TestEditLayout : public QObject {
    Q_OBJECT
private slots:
    void frameLines_data();
    void frameLines();
    void editRects_data();
    void editRects();
};

void TestEditLayout::frameLines_data()
{
    QTest::addColumn<int>("sides");
    QTest::addColumn<QList<QRect>>("lines");
    // A 10 x 6 client area.
    QTest::newRow("top") << int(fsTop) << QList<QRect>{QRect(0, 0, 9, 1)};
    QTest::newRow("bottom") << int(fsBottom) << QList<QRect>{QRect(0, 5, 9, 1)};
    QTest::newRow("left") << int(fsLeft) << QList<QRect>{QRect(0, 0, 1, 5)};
    QTest::newRow("right") << int(fsRight) << QList<QRect>{QRect(9, 0, 1, 5)};
    // Lists are compared in order, so the lines must come as top, bottom, left, right. Each stops
    // one pixel short, 9 of 10 across and 5 of 6 down.
    QTest::newRow("all") << int(AllFrameSides)
                         << QList<QRect>{QRect(0, 0, 9, 1), QRect(0, 5, 9, 1), QRect(0, 0, 1, 5), QRect(9, 0, 1, 5)};
    QTest::newRow("none") << 0 << QList<QRect>{};
}

void TestEditLayout::frameLines()
{
    QFETCH(int, sides);
    QFETCH(QList<QRect>, lines);
    const QList<QRect> got = FrameLineRects(QRect(0, 0, 10, 6), TFrameStyle(sides));
    QCOMPARE(got, lines);
    for (const QRect &l : got)
        QVERIFY(!l.contains(9, 5)); // the bottom-right corner stays free
}

void TestEditLayout::editRects_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QSize>("glyph");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QRect>("button");
    QTest::addColumn<QRect>("text");

    // Client area 100 x 21 at (0, 0); glyphs 13 x 13.
    const QSize g(13, 13);
    QTest::newRow("no border, no button")
        << false << true << false << g << false << QRect() << QRect(2, 3, 97, 18);
    // The button is 13 + 3 = 16 wide and starts at 100 - 16 = 84. The text starts at 2 and runs up
    // to it, 84 - 2 = 82 wide; without a button it is 97 wide.
    QTest::newRow("no border, button")
        << false << true << true << g << false << QRect(84, 1, 16, 19) << QRect(2, 3, 82, 18);
    // With a border the button takes the full height, and the text, 85 wide from 0, overlaps its
    // first column at 84.
    QTest::newRow("border, button")
        << true << true << true << g << false << QRect(84, 0, 16, 21) << QRect(0, 0, 85, 21);
    QTest::newRow("button without a picture")
        << false << true << true << QSize() << false << QRect() << QRect(2, 3, 97, 18);
    // The button keeps its rectangle when disabled, but the text no longer makes room for it.
    QTest::newRow("disabled keeps the whole width")
        << false << false << true << g << false << QRect(84, 1, 16, 19) << QRect(2, 3, 97, 18);
    // The text loses at the bottom what it moves down: 21 - 5 = 16 high instead of 21 - 3 = 18.
    QTest::newRow("fills its parent: text 5 below the top")
        << false << true << false << g << true << QRect() << QRect(2, 5, 97, 16);
}

void TestEditLayout::editRects()
{
    QFETCH(bool, single);
    QFETCH(bool, enabled);
    QFETCH(bool, visible);
    QFETCH(QSize, glyph);
    QFETCH(bool, fill);
    QFETCH(QRect, button);
    QFETCH(QRect, text);
    EditGeometry g;
    g.client = QRect(0, 0, 100, 21);
    g.singleBorder = single;
    g.enabled = enabled;
    g.buttonVisible = visible;
    g.glyph = glyph;
    g.fillParent = fill;
    QCOMPARE(EditButtonRect(g), button);
    QCOMPARE(LinkEditTextRect(g), text);
}

QTEST_APPLESS_MAIN(TestEditLayout)
#include "tst_editlayout.moc"
