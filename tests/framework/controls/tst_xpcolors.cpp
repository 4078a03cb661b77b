/*
 * Checks the colour, size and placement arithmetic of the XP look without creating a widget. Each
 * test takes its rows from its _data partner, calls the function under test and compares the
 * result with numbers fixed in advance, so a failing row points at one rule such as rounding,
 * clamping, fallback or mirroring. The expected derived colours can be traced with the blending
 * and shading that the first two tests pin down, so when several tests fail together, look at
 * those two first.
 */
#include "framework/controls/widgets/QzXPColors.h"

#include <QFontMetrics>
#include <QtTest>

using namespace qz;

Q_DECLARE_METATYPE(qz::XPDerivedColors)

class TestXPColors : public QObject {
    Q_OBJECT
private slots:
    void blendToWhite_data();
    void blendToWhite();
    void shadeDown_data();
    void shadeDown();
    void derivedColors_data();
    void derivedColors();
    void measure_data();
    void measure();
    void separatorIsFourHigh_data();
    void separatorIsFourHigh();
    void gradientLevel_data();
    void gradientLevel();
    void glyphCell_data();
    void glyphCell();
    void glyphPlace_data();
    void glyphPlace();
};

void TestXPColors::blendToWhite_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("expected");
    // Each channel goes the given percentage of its way to 255, and halves round to the even
    // number: 255 * 0.5 = 127.5 becomes 128, while 255 * 0.3 = 76.5 becomes 76.
    QTest::newRow("half way 127.5 to even 128") << 0x000000 << 50 << 0x808080;
    QTest::newRow("76.5 to even 76") << 0x000000 << 30 << 0x4C4C4C;
    QTest::newRow("25.5 to even 26") << 0x000000 << 10 << 0x1A1A1A;
    // 106 goes to 106 + 149 * 0.68 = 207.32, which is 0xCF; 36 goes to 184.92, which is 0xB9; 10
    // goes to 176.6, which is 0xB1.
    QTest::newRow("channels apart") << 0x6A240A << 68 << 0xCFB9B1;
    QTest::newRow("0 keeps") << 0x123456 << 0 << 0x123456;
    QTest::newRow("100 is white") << 0x123456 << 100 << 0xFFFFFF;
    QTest::newRow("past 100 is 100") << 0x123456 << 150 << 0xFFFFFF;
    // A negative percentage moves away from white by a share of the distance to it: 128 - 127 *
    // 0.1 = 115.3, which is 0x73.
    QTest::newRow("negative darkens") << 0x808080 << -10 << 0x737373;
    // 5 - 250 * 0.1 = -20 is held at 0 and must not wrap round or borrow from the next channel.
    QTest::newRow("negative clamps at 0") << 0x050505 << -10 << 0x000000;
}

void TestXPColors::blendToWhite()
{
    QFETCH(int, color);
    QFETCH(int, percent);
    QFETCH(int, expected);
    QCOMPARE(BlendToWhite(color, percent).value, expected);
}

void TestXPColors::shadeDown_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("expected");
    // The outer channels lose n, green loses n - 2: 128 - 10 = 118 (0x76) and 128 - 8 = 120
    // (0x78).
    QTest::newRow("green 2 less") << 0x808080 << 10 << 0x767876;
    QTest::newRow("clamps at 0") << 0x050505 << 10 << 0x000000;
    // With a negative n the same rule leaves green 2 lighter: 0 + 40 = 0x28 and 0 + 42 = 0x2A.
    QTest::newRow("negative lightens") << 0x000000 << -40 << 0x282A28;
    QTest::newRow("clamps at 255") << 0xFAFAFA << -10 << 0xFFFFFF;
    // 200 - 90 = 110, 208 - 88 = 120 and 212 - 90 = 122. The result returns below as the flat
    // border colour.
    QTest::newRow("button face 90") << 0xC8D0D4 << 90 << 0x6E787A;
}

void TestXPColors::shadeDown()
{
    QFETCH(int, color);
    QFETCH(int, n);
    QFETCH(int, expected);
    QCOMPARE(ShadeDown(color, n).value, expected);
}

void TestXPColors::derivedColors_data()
{
    QTest::addColumn<bool>("system");
    QTest::addColumn<bool>("high");
    // item, icon, selection fill, checked fill, checked fill selected, disabled, separator, flat border, flat shadow
    QTest::addColumn<QList<int>>("expected");
    // The three fills are 0x6A240A blended 68, 80 and 50 percent to white. At 50 percent 106
    // becomes 180.5 and rounds to 180 (0xB4), while 36 becomes 145.5 and rounds to 146 (0x92).
    QTest::newRow("system, high colour")
        << true << true << QList<int>{0xF7F8F9, 0xD1D8DB, 0xCFB9B1, 0xE1D3CE, 0xB49284, 0x8D8D8D, 0xA0A0A0, 0x6E787A, 0x7C8688};
    // Without high colour nothing is blended: the fills are plain white, and the greys fall back
    // to the 0x808080 among the system colours.
    QTest::newRow("system, other")
        << true << false << QList<int>{0xFFFFFF, 0xC8D0D4, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x808080, 0x808080, 0x808080, 0x808080};
    // The property colours pass unchanged except for 0xC08040, which is blended 68, 80 and 50
    // percent for the fills. The flat border and shadow still come from the system colours, as in
    // the first row.
    QTest::newRow("properties, high colour")
        << false << true << QList<int>{0x111111, 0x222222, 0xEBD6C2, 0xF2E6D9, 0xE0C0A0, 0x333333, 0x444444, 0x6E787A, 0x7C8688};
    QTest::newRow("properties, other")
        << false << false << QList<int>{0x111111, 0x222222, 0xC08040, 0xFFFFFF, 0xC0C0C0, 0x333333, 0x444444, 0x808080, 0x808080};
}

void TestXPColors::derivedColors()
{
    QFETCH(bool, system);
    QFETCH(bool, high);
    QFETCH(QList<int>, expected);
    // The property values differ from one another, so a wrong result shows which field it was
    // taken from.
    XPColorProperties p{0x111111, 0x222222, 0x555555, 0xC08040, 0x0000FF, 0x00FF00, 0x333333, 0x444444, 0x666666, 0x010101};
    XPSystemColors s{0xC8D0D4, 0x6A240A, 0x808080, 0x000000};
    const XPDerivedColors d = DeriveXPColors(p, s, system, high);
    const QList<int> got{d.itemBack.value, d.iconColumn.value, d.selectFill.value, d.checkedFill.value,
                         d.checkedFillSelected.value, d.disabled.value, d.separator.value, d.flatBorder.value,
                         d.flatShadow.value};
    QCOMPARE(got, expected);
    QCOMPARE(d.selectFrame.value, system ? 0x6A240A : 0x0000FF);
    QCOMPARE(d.checkFrame.value, system ? 0x6A240A : 0x666666);
    QCOMPARE(d.menuBar.value, system ? 0xC8D0D4 : 0x555555);
    QCOMPARE(d.selectedCaption.value, system ? 0x000000 : 0x00FF00);
    // The limit lies exactly at a depth of 16, which itself counts as high colour.
    QVERIFY(IsHighColor(16) && !IsHighColor(15));
}

void TestXPColors::measure_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<bool>("bar");
    QTest::addColumn<QString>("measuredText"); // what the width is taken of
    QTest::addColumn<int>("extra");            // added to its width + 5
    QTest::newRow("plain") << "会员卡管理" << "" << QSize() << false << "会员卡管理" << 24;
    // The three W's are measured in the item's own font, so the room between caption and shortcut
    // grows with it.
    QTest::newRow("shortcut adds WWW") << "保存" << "Ctrl+S" << QSize() << false << "保存Ctrl+SWWW" << 24;
    QTest::newRow("& not counted") << "文件(&F)" << "" << QSize() << false << "文件(F)" << 24;
    QTest::newRow("small picture counts IconWidth") << "积分换礼" << "" << QSize(16, 16) << false << "积分换礼" << 24;
    // The larger of the icon column and the picture counts, here 40 over 24.
    QTest::newRow("wide picture counts itself") << "积分换礼" << "" << QSize(40, 16) << false << "积分换礼" << 40;
    QTest::newRow("bar item +8") << "会员管理" << "" << QSize() << true << "会员管理" << 8;
    // 16 for the picture plus 8 for the bar. That this equals the icon column of 24 is a
    // coincidence of the numbers.
    QTest::newRow("bar item picture as is") << "会员管理" << "" << QSize(16, 16) << true << "会员管理" << 24;
}

void TestXPColors::measure()
{
    QFETCH(QString, caption);
    QFETCH(QString, shortcut);
    QFETCH(QSize, picture);
    QFETCH(bool, bar);
    QFETCH(QString, measuredText);
    QFETCH(int, extra);
    QFont font;
    font.setPixelSize(12);
    const QFontMetrics fm(font);
    // A default QSize is -1 x -1, so a missing picture is passed as 0 x 0 to keep the negative
    // sides out of the sums.
    XPMeasureItem item{caption, shortcut, false, picture.isValid() ? picture : QSize(0, 0), bar};
    const QSize size = MeasureXPItem(item, font, 24);
    // "&" is not counted; otherwise the text as measured by the font.
    const int textWidth = caption.contains('&') ? fm.horizontalAdvance(caption) - fm.horizontalAdvance('&')
                                                : fm.horizontalAdvance(measuredText);
    QCOMPARE(size.width(), textWidth + 5 + extra);
    const int th = fm.height();
    // The text height plus three quarters of it, or the picture plus 6 if that is more. Text 16
    // high gives 16 + 12 = 28, which beats the 22 of a 16 pixel picture.
    const int expectedHeight = std::max(th + int(std::nearbyint(th * 0.75)), (picture.isValid() ? picture.height() : 0) + 6);
    QCOMPARE(size.height(), expectedHeight);
}

void TestXPColors::separatorIsFourHigh_data()
{
    QTest::addColumn<int>("pixels");
    QTest::newRow("small") << 9;
    QTest::newRow("large") << 40;
}

void TestXPColors::separatorIsFourHigh()
{
    QFETCH(int, pixels);
    QFont font;
    font.setPixelSize(pixels);
    XPMeasureItem item;
    item.caption = QStringLiteral("-");
    item.separator = true;
    // The height must stay the same for a font of 9 pixels and one of 40, since a separator has no
    // text to fit.
    QCOMPARE(MeasureXPItem(item, font, 24).height(), 4);
}

void TestXPColors::gradientLevel_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("iconWidth");
    QTest::addColumn<int>("level");
    QTest::newRow("icon side") << 0 << 24 << 0;
    QTest::newRow("3 a column in the icon column") << 10 << 24 << 30;
    // The steep part runs up to column iconWidth + 5: 29 * 3 = 87, and from there one a column
    // gives 89 at column 31.
    QTest::newRow("last steep column") << 29 << 24 << 87;
    QTest::newRow("1 a column after it") << 31 << 24 << 89;
    // 96 is reached at column 38, as 87 + 9, and holds from there on.
    QTest::newRow("at most 96") << 200 << 24 << 96;
    // The bend moves with the icon column: steep up to column 9, which gives 27, then three single
    // steps to 30.
    QTest::newRow("narrow icon column") << 12 << 4 << 30;
}

void TestXPColors::gradientLevel()
{
    QFETCH(int, column);
    QFETCH(int, iconWidth);
    QFETCH(int, level);
    QCOMPARE(XPGradientLevel(column, iconWidth), level);
}

void TestXPColors::glyphCell_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("mouseDown");
    QTest::addColumn<bool>("down");
    QTest::addColumn<int>("cell");
    QTest::newRow("normal") << 4 << true << false << false << 0;
    QTest::newRow("disabled") << 4 << false << false << false << 1;
    QTest::newRow("mouse down") << 4 << true << true << false << 2;
    QTest::newRow("down") << 4 << true << false << true << 3;
    // Disabled is tested before the pressed states, so a button that is both down and disabled
    // takes cell 1.
    QTest::newRow("disabled wins over down") << 4 << false << false << true << 1;
    // A strip of three has cells 0 to 2, so the wanted cell 3 does not exist and the first one is
    // used.
    QTest::newRow("down, strip of three") << 3 << true << false << true << 0;
    QTest::newRow("mouse down, strip of two") << 2 << true << true << false << 0;
    QTest::newRow("disabled, one cell") << 1 << false << false << false << 0;
}

void TestXPColors::glyphCell()
{
    QFETCH(int, cells);
    QFETCH(bool, enabled);
    QFETCH(bool, mouseDown);
    QFETCH(bool, down);
    QFETCH(int, cell);
    QCOMPARE(XPGlyphCell(cells, enabled, mouseDown, down), cell);
}

void TestXPColors::glyphPlace_data()
{
    // A 100 x 40 client at (10, 5), a 16 x 16 glyph, a 30 x 12 caption,
    // spacing 4: the pair is 50 wide or 32 high, centred.
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<bool>("caption");
    QTest::addColumn<QPoint>("glyph");
    QTest::addColumn<QPoint>("text");
    // The pair starts at x = 10 + (100 - 50) / 2 = 35 and the text follows at 35 + 16 + 4 = 55.
    // Each part is centred by itself in height: 5 + (40 - 16) / 2 = 17 and 5 + (40 - 12) / 2 = 19.
    QTest::newRow("left") << int(XPGlyphLayout::Left) << false << true << QPoint(35, 17) << QPoint(55, 19);
    QTest::newRow("right") << int(XPGlyphLayout::Right) << false << true << QPoint(69, 17) << QPoint(35, 19);
    // The stack starts at y = 5 + (40 - 32) / 2 = 9 and the text follows at 9 + 16 + 4 = 29.
    // Across, the glyph stands at 10 + 42 = 52 and the text at 10 + 35 = 45.
    QTest::newRow("top") << int(XPGlyphLayout::Top) << false << true << QPoint(52, 9) << QPoint(45, 29);
    QTest::newRow("bottom") << int(XPGlyphLayout::Bottom) << false << true << QPoint(52, 25) << QPoint(45, 9);
    // Reading right to left swaps the sides, so this row has the same places as the plain "right"
    // row.
    QTest::newRow("left read right to left") << int(XPGlyphLayout::Left) << true << true << QPoint(69, 17)
                                             << QPoint(35, 19);
    QTest::newRow("right read right to left") << int(XPGlyphLayout::Right) << true << true << QPoint(35, 17)
                                              << QPoint(55, 19);
    QTest::newRow("top keeps its side") << int(XPGlyphLayout::Top) << true << true << QPoint(52, 9)
                                        << QPoint(45, 29);
    QTest::newRow("no caption, no spacing") << int(XPGlyphLayout::Left) << false << false << QPoint(52, 17)
                                            << QPoint(68, 25);
}

void TestXPColors::glyphPlace()
{
    QFETCH(int, layout);
    QFETCH(bool, rtl);
    QFETCH(bool, caption);
    QFETCH(QPoint, glyph);
    QFETCH(QPoint, text);
    const XPGlyphPlace place = PlaceXPGlyph(QRect(10, 5, 100, 40), QSize(16, 16), caption ? QSize(30, 12) : QSize(),
                                            XPGlyphLayout(layout), 4, rtl);
    QCOMPARE(place.glyph, glyph);
    QCOMPARE(place.text.topLeft(), text);
}

QTEST_MAIN(TestXPColors)
#include "tst_xpcolors.moc"
