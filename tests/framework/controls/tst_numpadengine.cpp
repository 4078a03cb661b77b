/*
 * Checks the arithmetic and entry rules behind the number pad without any widget. Most cases feed
 * a key string through typeInto(), which sets the opening text, opens the engine and sends the
 * characters one at a time, then compare display, outcome and entry state. Two tests reuse one
 * engine for several openings to show that neither a pending operator nor an error survives into
 * the next field. The rest cover reading and formatting values, change notices and the mapping
 * between buttons and characters.
 */
#include "framework/controls/QzNumPadEngine.h"

#include <QTest>

using namespace qz;

// Test data columns store their values in QVariant, so both enums must be known to the meta-type
// system before addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(QzNumPadEngine::Outcome)
Q_DECLARE_METATYPE(QzNumPadEngine::State)

namespace {

// Opens the engine over a field showing `start` and types `keys`; returns
// the outcome of the last key.
QzNumPadEngine::Outcome typeInto(QzNumPadEngine &pad, const QString &start, const QString &keys)
{
    // The text is set first and Open() then begins a new entry on it, so a first digit replaces
    // the number instead of extending it.
    pad.SetText(start);
    pad.Open();
    // Returned unchanged when there are no keys. Outcomes of earlier keys are overwritten, so a
    // row checks just its final key.
    QzNumPadEngine::Outcome last = QzNumPadEngine::NoAction;
    for (const QChar c : keys)
        last = pad.Key(c);
    return last;
}

} // namespace

class TestNumPadEngine : public QObject {
    Q_OBJECT
private slots:
    void sequences_data();
    void sequences();
    void pendingOperatorNeverCrossesFields();
    void errorNeverCrossesFields();
    void valueOfDisplay_data();
    void valueOfDisplay();
    void formats_data();
    void formats();
    void valueChangeRunsOnlyOnChange();
    void buttons_data();
    void buttons();
};

void TestNumPadEngine::sequences_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QzNumPadEngine::Outcome>("outcome");
    QTest::addColumn<QzNumPadEngine::State>("state");

    using E = QzNumPadEngine;
    // In the key strings "_" changes the sign, "\x1b" is Escape, "\b" Backspace and "\r" Enter.
    // Ready means that the next digit starts a new number; Typing means that it is appended.
    QTest::newRow("12 + 7 Enter accepts 19") << "" << "12+7\r" << "19" << E::Accept << E::Ready;
    // After plus or minus, the percentage is taken of the first operand: 10% of 200 is 20, so the
    // sum is 220. After times or divide it is a plain fraction: 50 * 0.1 = 5 and 50 / 0.1 = 500.
    QTest::newRow("percent of the sum") << "" << "200+10%" << "220" << E::NoAction << E::Ready;
    QTest::newRow("percent of a product") << "" << "50*10%" << "5" << E::NoAction << E::Ready;
    QTest::newRow("percent of a quotient") << "" << "50/10%" << "500" << E::NoAction << E::Ready;
    QTest::newRow("subtracting a percent") << "" << "200-10%" << "180" << E::NoAction << E::Ready;
    // Operators work from left to right as they are typed: the second "*" computes 6, and "=" then
    // gives 6 * 4 = 24.
    QTest::newRow("chain") << "" << "2*3*4=" << "24" << E::NoAction << E::Ready;
    QTest::newRow("second operator replaces the first") << "" << "5+*3=" << "15" << E::NoAction << E::Ready;
    QTest::newRow("negative result") << "" << "9-12=" << "-3" << E::NoAction << E::Ready;
    // In doubles 0.1 + 0.2 comes to 0.30000000000000004, so the display has to round before it
    // drops trailing zeros.
    QTest::newRow("decimal noise is not shown") << "" << "0.1+0.2=" << "0.3" << E::NoAction << E::Ready;
    QTest::newRow("a third") << "" << "1/3=" << "0.33333333333333" << E::NoAction << E::Ready;
    QTest::newRow("division by zero") << "" << "8/0=" << "Error" << E::NoAction << E::Error;
    QTest::newRow("digits ignored after an error") << "" << "8/0=5+" << "Error" << E::NoAction << E::Error;
    // Enter computes first and accepts only a valid result, so the division by zero leaves the pad
    // open with no value handed over.
    QTest::newRow("Enter does not accept an error") << "" << "8/0\r" << "Error" << E::NoAction << E::Error;
    QTest::newRow("C leaves the error") << "" << "8/0=5C" << "0" << E::NoAction << E::Ready;
    QTest::newRow("Esc leaves the error") << "" << "8/0=\x1b" << "0" << E::NoAction << E::Ready;
    // Removing the 7 from -7 would leave a lone minus sign, so the display falls back to 0.
    QTest::newRow("Backspace on -7") << "" << "7_\b" << "0" << E::NoAction << E::Typing;
    QTest::newRow("Backspace on 123") << "" << "123\b" << "12" << E::NoAction << E::Typing;
    // A Ready value is dropped as a whole: 35 becomes 0, not 3.
    QTest::newRow("Backspace when ready resets") << "35" << "\b" << "0" << E::NoAction << E::Typing;
    QTest::newRow("one separator only") << "" << "1.2,3" << "1.23" << E::NoAction << E::Typing;
    QTest::newRow("separator first") << "" << ".5" << "0.5" << E::NoAction << E::Typing;
    QTest::newRow("change sign") << "5" << "_" << "-5" << E::NoAction << E::Ready;
    // Zero must not turn into "-0".
    QTest::newRow("change sign of zero") << "0" << "_" << "0" << E::NoAction << E::Ready;
    QTest::newRow("a digit starts a new number on 35") << "35" << "4" << "4" << E::NoAction << E::Typing;
    QTest::newRow("leading zero dropped") << "0" << "07" << "7" << E::NoAction << E::Typing;
    // Escape works in two stages. On an untouched value it cancels and leaves the display alone;
    // once a digit has been typed it clears to 0, and it takes another Escape to cancel.
    QTest::newRow("Esc right after opening cancels") << "35" << "\x1b" << "35" << E::Cancel << E::Ready;
    QTest::newRow("Esc after a digit only clears") << "35" << "4\x1b" << "0" << E::NoAction << E::Ready;
    QTest::newRow("Enter on the opening value accepts it") << "12.5" << "\r" << "12.5" << E::Accept << E::Ready;
    QTest::newRow("unknown characters ignored") << "" << "1x2 " << "12" << E::NoAction << E::Typing;
    QTest::newRow("lower-case c clears") << "" << "12c" << "0" << E::NoAction << E::Ready;
    // The keys spell a 1 followed by 200 zeros, so the product would be 1e400, beyond the largest
    // double of about 1.8e308. Infinity must show as an error.
    QTest::newRow("overflow is an error")
        << "1e200" << QStringLiteral("*1") + QString(200, QLatin1Char('0')) + QStringLiteral("=") << "Error"
        << E::NoAction << E::Error;
}

void TestNumPadEngine::sequences()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, display);
    QFETCH(QzNumPadEngine::Outcome, outcome);
    QFETCH(QzNumPadEngine::State, state);

    // A new engine for each row, so no operator or error carries over between rows.
    QzNumPadEngine pad;
    QCOMPARE(typeInto(pad, start, keys), outcome);
    QCOMPARE(pad.DisplayText(), display);
    QCOMPARE(pad.EntryState(), state);
}

// One pad serves every number field: "5 +" typed into one field and left
// with Esc must not add 5 to what is typed into the next field.
void TestNumPadEngine::pendingOperatorNeverCrossesFields()
{
    QzNumPadEngine pad;
    QCOMPARE(typeInto(pad, "0", "5+"), QzNumPadEngine::NoAction);
    QCOMPARE(pad.Key(QzNumPadEngine::Escape), QzNumPadEngine::Cancel);

    // The same engine is opened again. Had the "5 +" survived, Enter would accept 8.
    QCOMPARE(typeInto(pad, "0", "3\r"), QzNumPadEngine::Accept);
    QCOMPARE(pad.DisplayText(), QStringLiteral("3"));
    QCOMPARE(pad.Value(), 3.0);
}

void TestNumPadEngine::errorNeverCrossesFields()
{
    QzNumPadEngine pad;
    typeInto(pad, "", "8/0=");
    QCOMPARE(pad.EntryState(), QzNumPadEngine::Error);
    // The field is left while the pad shows the error (focus lost); the
    // next field opens with its own number and computes normally.
    QCOMPARE(typeInto(pad, "12", "+1\r"), QzNumPadEngine::Accept);
    QCOMPARE(pad.DisplayText(), QStringLiteral("13"));
}

void TestNumPadEngine::valueOfDisplay_data()
{
    QTest::addColumn<QString>("display");
    QTest::addColumn<double>("value");
    QTest::newRow("number") << " 12.5 " << 12.5;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("not a number") << "12a" << 0.0;
    QTest::newRow("infinity is not a number here") << "inf" << 0.0;
    QTest::newRow("negative") << "-0.25" << -0.25;
}

void TestNumPadEngine::valueOfDisplay()
{
    QFETCH(QString, display);
    QFETCH(double, value);
    QzNumPadEngine pad;
    pad.SetText(display);
    // QCOMPARE allows doubles a small relative tolerance. With 0.0 expected that tolerance shrinks
    // to nothing, so those rows need an exact zero.
    QCOMPARE(pad.Value(), value);
}

void TestNumPadEngine::formats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("general");
    QTest::newRow("integer") << 19.0 << "19" << "19";
    QTest::newRow("fraction") << 12.5 << "12.5" << "12.5";
    QTest::newRow("minus zero") << -0.0 << "0" << "0";
    QTest::newRow("nine digits and a fraction") << 123456789.123 << "123456789.123" << "123456789.123";
    // This row tells the two formats apart: the display writes out all the digits, while the
    // general text switches to an exponent.
    QTest::newRow("large") << 1e20 << "100000000000000000000" << "1e+20";
    QTest::newRow("negative") << -2.5 << "-2.5" << "-2.5";
    QTest::newRow("small") << 0.000125 << "0.000125" << "0.000125";
}

void TestNumPadEngine::formats()
{
    QFETCH(double, value);
    QFETCH(QString, display);
    QFETCH(QString, general);
    QCOMPARE(QzNumPadEngine::FormatValue(value), display);
    QCOMPARE(QzNumPadEngine::GeneralText(value), general);
}

void TestNumPadEngine::valueChangeRunsOnlyOnChange()
{
    QzNumPadEngine pad;
    QStringList seen;
    pad.OnValueChange = [&] { seen << pad.DisplayText(); };
    pad.SetText("35");
    pad.Open();
    // Setting the same text again must stay silent, as must Open() above; 35 is therefore recorded
    // once.
    pad.SetText("35");
    for (const QChar c : QStringLiteral("4+1\r"))
        pad.Key(c);
    // One notice per new display; "+" changes nothing shown.
    QCOMPARE(seen, (QStringList{"35", "4", "1", "5"}));
}

void TestNumPadEngine::buttons_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QChar>("enters");
    QTest::newRow("7") << 0 << "7" << QChar('7');
    QTest::newRow("divide") << 3 << "/" << QChar('/');
    QTest::newRow("0") << 12 << "0" << QChar('0');
    QTest::newRow("separator") << 13 << "." << QChar('.');
    // The sign button enters "_" because "-" already stands for subtraction.
    QTest::newRow("change sign") << 14 << QString(QChar(0x00B1)) << QChar('_');
    QTest::newRow("plus") << 15 << "+" << QChar('+');
    QTest::newRow("clear") << 16 << "C" << QChar('C');
    QTest::newRow("backspace") << 17 << "<-" << QChar('\b');
    // The "=" button enters Enter, so clicking it accepts the result, whereas a typed "=" computes
    // and leaves the pad open.
    QTest::newRow("equals") << 18 << "=" << QChar('\r');
}

void TestNumPadEngine::buttons()
{
    QFETCH(int, button);
    QFETCH(QString, caption);
    QFETCH(QChar, enters);
    QCOMPARE(QzNumPadEngine::Caption(button), caption);
    QCOMPARE(QzNumPadEngine::CharOfButton(button), enters);
    // The mapping must also work backwards, so that a typed key can find the button to show
    // pressed. Lower-case c and "=" are further keys for buttons 16 and 18; "%" is a valid key
    // without a button.
    QCOMPARE(QzNumPadEngine::ButtonOfChar(enters), button);
    QCOMPARE(QzNumPadEngine::ButtonOfChar('c'), 16);
    QCOMPARE(QzNumPadEngine::ButtonOfChar('='), 18);
    QCOMPARE(QzNumPadEngine::ButtonOfChar('%'), int(QzNumPadEngine::NoButton));
}

// The engine needs no window system, so a core application is enough.
QTEST_GUILESS_MAIN(TestNumPadEngine)
#include "tst_numpadengine.moc"
