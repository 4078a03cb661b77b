/*
 * Checks how an amount is laid out over a row of currency cells: which character stands in each
 * cell, where cells, rules and characters lie, and which colour each rule has. Every test passes a
 * rectangle, a value, settings and fixed font measures to currencyCellLayout and compares the
 * result with numbers worked out by hand. Nothing is painted, so the results do not depend on
 * installed fonts.
 */
#include "control/engine/CurrencyCells.h"

#include <QtTest>

using namespace qz;

// Lets the settings travel as a test data column and be read back by QFETCH.
Q_DECLARE_METATYPE(qz::CurrencyCellSettings)

namespace {

// The width adds up as 10 cells * 9 + 9 rules * 1 + 8 spare = 107.
const QRect Cell(40, 10, 107, 20); // ten cells of 9 px, 8 spare pixels
// In the expected positions below, 5 is the width of a digit, 12 the text height and 7 the width
// of the prefix.
const CurrencyCellMetrics Font{5, 12, 7};

CurrencyCellSettings withPrefix(bool firstCell = false)
{
    CurrencyCellSettings s;
    s.Prefix = QStringLiteral("¥");
    s.PrefixInFirstCell = firstCell;
    return s;
}

} // namespace

class TestCurrencyCells : public QObject {
    Q_OBJECT
private slots:
    void characters_data();
    void characters();
    void geometry();
    void ruleColours_data();
    void ruleColours();
    void verticalAlignment_data();
    void verticalAlignment();
    void prefixPosition();
};

// Each expected row has one character per cell, with a space for an empty cell. By default two of
// the ten cells hold decimals, so 1234.5 becomes 123450 behind four spaces.
void TestCurrencyCells::characters_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<CurrencyCellSettings>("settings");
    QTest::addColumn<QString>("row");

    const CurrencyCellSettings defaults;
    CurrencyCellSettings noMinus;
    noMinus.ShowMinus = false;
    CurrencyCellSettings zeroShown;
    zeroShown.BlankWhenZero = false;
    CurrencyCellSettings whole;
    whole.Decimals = 0;

    QTest::newRow("digits right-aligned on the decimal rule") << 1234.5 << defaults << "    123450";
    QTest::newRow("minus in the cell before the number") << -1234.5 << defaults << "   -123450";
    QTest::newRow("minus hidden") << -1234.5 << noMinus << "    123450";
    QTest::newRow("zero leaves every cell empty") << 0.0 << defaults << "          ";
    QTest::newRow("zero shown when asked") << 0.0 << zeroShown << "       000";
    // Blanking looks at the value before rounding: 0.004 prints as 0.00 but is not zero, so its
    // digits stay.
    QTest::newRow("almost zero is not zero") << 0.004 << defaults << "       000";
    QTest::newRow("rounded to a negative zero shows no minus") << -0.004 << defaults << "       000";
    QTest::newRow("exactly ten digits fit") << 99999999.99 << defaults << "9999999999";
    // With two decimals this needs eleven digits, one more than there are cells.
    QTest::newRow("overflow: asterisks both sides of the rule") << 123456789.0 << defaults << "**********";
    QTest::newRow("no decimals") << 1234.0 << whole << "      1234";
    QTest::newRow("no decimals overflow") << 12345678901.0 << whole << "**********";
    QTest::newRow("prefix next to the number") << 1234.5 << withPrefix() << "   ¥123450";
    QTest::newRow("prefix in the first cell") << 1234.5 << withPrefix(true) << "¥   123450";
    QTest::newRow("prefix with exactly one cell free") << 1234567.5 << withPrefix() << "¥123456750";
    // The ten digits 1234567850 would fit alone, but the prefix takes one cell, so the other nine
    // turn to asterisks.
    QTest::newRow("prefix overflow keeps the prefix cell") << 12345678.5 << withPrefix() << "¥*********";
    QTest::newRow("prefix and minus") << -12.3 << withPrefix() << "    ¥-1230";
}

void TestCurrencyCells::characters()
{
    QFETCH(double, value);
    QFETCH(CurrencyCellSettings, settings);
    QFETCH(QString, row);
    const CurrencyCellLayout layout = currencyCellLayout(Cell, value, settings, Font);
    // The cell count stays as set even for blank or overflowing amounts.
    QCOMPARE(layout.cells.size(), settings.CellCount);
    QCOMPARE(layout.row(), row);
}

void TestCurrencyCells::geometry()
{
    // The step from cell to cell is 10: 9 for the cell and 1 for its rule. The value 1.0 fills
    // cells 7 to 9 with 100.
    const CurrencyCellLayout l = currencyCellLayout(Cell, 1.0, CurrencyCellSettings(), Font);
    QCOMPARE(l.cellWidth, 9);
    QCOMPARE(l.spare, 8);
    // The leftmost cell takes the spare pixels.
    QCOMPARE(l.cells[0].left, 40);
    QCOMPARE(l.cells[0].width, 17);
    QCOMPARE(l.cells[1].left, 40 + 8 + 10);
    QCOMPARE(l.cells[9].left, 40 + 8 + 90);
    // Left plus width is used because QRect::right() lies one pixel less far. The last cell must
    // end flush with the rectangle.
    QCOMPARE(l.cells[9].left + l.cells[9].width, Cell.left() + Cell.width());
    QCOMPARE(l.rules.size(), 9);
    QCOMPARE(l.rules[0].x, 40 + 17);
    QCOMPARE(l.rules[8].x, 40 + 8 + 90 - 1);
    // A character is centred on the cell pitch; in cell 0 the spare pixels
    // lie to its left.
    QCOMPARE(l.cells[0].textX, 40 + 8 + 2);
    QCOMPARE(l.cells[7].textX, 40 + 8 + 70 + 2);

    CurrencyCellSettings thick;
    thick.LineWidth = 2;
    const CurrencyCellLayout t = currencyCellLayout(QRect(0, 0, 100, 20), 1.0, thick, Font);
    QCOMPARE(t.cellWidth, 8);  // (100 - 18) / 10
    QCOMPARE(t.spare, 2);
    // Spare 2 plus cell width 8 puts the first rule at x = 10.
    QCOMPARE(t.rules[0].x, 2 + 10 - 2);
}

void TestCurrencyCells::ruleColours_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QList<unsigned>>("colours");
    // Red marks the decimal rule, black a thousands rule and grey the rest.
    const unsigned r = 0xFF0000, k = 0x000000, s = 0xC0C0C0;
    // Rule i stands after cell i-1.
    QTest::newRow("two decimals") << 2 << QList<unsigned>{s, k, s, s, k, s, s, r, s};
    // The red rule is at index 7, with two cells to its right; every third one to its left, 4 and
    // 1, is black.
    QTest::newRow("no decimals") << 0 << QList<unsigned>{k, s, s, k, s, s, k, s, s};
    // Remainders are taken toward zero: the rule three places right of the
    // decimal rule is a thousands rule too.
    QTest::newRow("four decimals") << 4 << QList<unsigned>{s, s, k, s, s, r, s, s, k};
}

void TestCurrencyCells::ruleColours()
{
    QFETCH(int, decimals);
    QFETCH(QList<unsigned>, colours);
    CurrencyCellSettings settings;
    settings.Decimals = decimals;
    // Zero leaves the cells blank, yet the rules keep their colours: they depend on position, not
    // on digits.
    const CurrencyCellLayout l = currencyCellLayout(Cell, 0.0, settings, Font);
    QList<unsigned> got;
    for (const CurrencyRule &rule : l.rules)
        got << rule.color;
    QCOMPARE(got, colours);
}

// The text is 12 high in a cell of 20, which leaves 8 pixels: none, half or all of them go above
// it, and the middle case adds one more.
void TestCurrencyCells::verticalAlignment_data()
{
    QTest::addColumn<int>("align");
    QTest::addColumn<int>("y");
    QTest::newRow("top") << 0 << 10;
    QTest::newRow("middle") << 1 << 10 + 4 + 1;
    QTest::newRow("bottom") << 2 << 10 + 8;
}

void TestCurrencyCells::verticalAlignment()
{
    QFETCH(int, align);
    QFETCH(int, y);
    CurrencyCellSettings settings;
    settings.VerticalAlign = align;
    QCOMPARE(currencyCellLayout(Cell, 5.0, settings, Font).textY, y);
}

// The same amount puts its prefix in cell 0 or, next to the number, in cell 3. Only cell 0
// includes the spare pixels, so the two positions are worked out differently: 45 and 79.
void TestCurrencyCells::prefixPosition()
{
    // In the first cell the prefix is centred over the cell and its spare.
    const CurrencyCellLayout first = currencyCellLayout(Cell, 1234.5, withPrefix(true), Font);
    QVERIFY(first.cells[0].isPrefix);
    QCOMPARE(first.cells[0].textX, 40 + (9 - 7) / 2 + 8 / 2);
    const CurrencyCellLayout next = currencyCellLayout(Cell, 1234.5, withPrefix(), Font);
    QVERIFY(next.cells[3].isPrefix);
    QCOMPARE(next.cells[3].textX, 40 + 8 + 30 + (9 - 7) / 2);
}

// The layout is plain arithmetic, so no application object is created.
QTEST_APPLESS_MAIN(TestCurrencyCells)
#include "tst_currencycells.moc"
