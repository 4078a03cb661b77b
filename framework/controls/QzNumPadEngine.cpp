/*
 * Runs a calculator one character at a time: Key filters and translates typed characters, and
 * Calculate edits the display text or hands an operator to ApplyOperator. The display text doubles
 * as the operand and is read back through Value, so numbers in it use the C locale's format. The
 * entry state tells whether the next digit starts a new number, continues one or is refused after
 * a failure. An operator is stored and takes effect when another one follows a typed number.
 */
#include "framework/controls/QzNumPadEngine.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace qz {

namespace {

// One character a button, in button order; the change-sign button shows a
// plus-minus sign and the Backspace button "<-".
const char16_t kCaptions[] = u"789/456*123-0.\u00B1+C<=";

// Enter and "=" count as operators because they too finish the typed number and run the pending
// operation.
bool isOperator(QChar c)
{
    switch (c.unicode()) {
    case u'\r':
    case u'%':
    case u'*':
    case u'+':
    case u'-':
    case u'/':
    case u'=':
        return true;
    default:
        return false;
    }
}

} // namespace

void QzNumPadEngine::SetText(const QString &text)
{
    if (text == m_display)
        return;
    // The text is stored before the callback runs, so a listener that reads the display sees the
    // new one.
    m_display = text;
    if (OnValueChange)
        OnValueChange();
}

double QzNumPadEngine::Value() const
{
    if (m_state == Error)
        return 0;
    const QString text = m_display.trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    // Text such as "inf" converts without an error, so the result must also be finite.
    return ok && std::isfinite(v) ? v : 0;
}

QString QzNumPadEngine::FormatValue(double value)
{
    if (value == 0)
        return QStringLiteral("0"); // also for -0
    const double magnitude = std::fabs(value);
    const int integerDigits = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
    // 1234.5 has 4 integer digits and gets 11 decimals; beyond 15 integer digits the clamp keeps
    // the count at 0.
    const int decimals = std::clamp(15 - integerDigits, 0, 16);
    QString text = QString::number(value, 'f', decimals);
    // Zeros are stripped only when there is a separator; otherwise 100 would become 1.
    if (text.contains(DecimalSeparator)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(DecimalSeparator))
            text.chop(1);
    }
    // A tiny negative such as -1e-20 rounds to "-0.00000000000000" and is stripped down to "-0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString QzNumPadEngine::GeneralText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

void QzNumPadEngine::SetValue(double value)
{
    SetText(FormatValue(value));
}

void QzNumPadEngine::Open()
{
    // Every open starts afresh: the pad is shared by all number fields, and
    // an operator left pending in one of them must not act on the next.
    m_state = Ready;
    m_pending = QLatin1Char('=');
}

void QzNumPadEngine::Clear()
{
    m_state = Ready;
    m_pending = QLatin1Char('=');
    SetText(QStringLiteral("0"));
}

// A ready pad starts a new number from "0". Returns false while the
// display shows a failure.
bool QzNumPadEngine::StartTyping(QString &text)
{
    // This changes the caller's copy of the text; the display follows when the caller passes it to
    // SetText.
    if (m_state == Ready) {
        text = QStringLiteral("0");
        m_state = Typing;
    }
    return m_state == Typing;
}

// With 200 + 10 %, "+" stores 200, then "%" turns 10 into 200 * 10 / 100 = 20 and shows 220. If no
// number was typed since the last operator, the new one merely replaces it, so 2 + * 3 = gives 6.
void QzNumPadEngine::ApplyOperator(QChar op)
{
    if (m_state == Typing) {
        m_state = Ready;
        double operand = Value();
        const char16_t pending = m_pending.unicode();
        if (op == QLatin1Char('%')) {
            if (pending == u'*' || pending == u'/')
                operand = operand / 100;
            else if (pending == u'+' || pending == u'-')
                operand = m_accumulator * operand / 100;
        }
        bool computed = true;
        double result = 0;
        switch (pending) {
        case u'*':
            result = m_accumulator * operand;
            break;
        case u'+':
            result = m_accumulator + operand;
            break;
        case u'-':
            result = m_accumulator - operand;
            break;
        case u'/':
            computed = operand != 0;
            if (computed)
                result = m_accumulator / operand;
            else
                m_state = Error;
            break;
        default:
            computed = false; // "=", none or the previous Enter: nothing pending
            break;
        }
        if (computed && !std::isfinite(result)) { // overflow
            computed = false;
            m_state = Error;
        }
        if (m_state == Error)
            SetText(QStringLiteral("Error"));
        else if (computed)
            SetValue(result);
    }
    m_pending = op;
    m_accumulator = Value();
}

QzNumPadEngine::Outcome QzNumPadEngine::Calculate(QChar c)
{
    c = c.toUpper();
    if (m_state == Error && c != QLatin1Char('C'))
        return NoAction;
    QString text = m_display;
    if (c == DecimalSeparator) {
        StartTyping(text);
        if (!text.contains(DecimalSeparator))
            text += DecimalSeparator;
        SetText(text);
    } else if (c == Backspace) {
        StartTyping(text);
        // Deleting the last digit of "5" or "-5" leaves "0", not an empty text or a lone minus.
        if (text.size() <= 1 || (text.size() == 2 && text.startsWith(QLatin1Char('-'))))
            text = QStringLiteral("0");
        else
            text.chop(1);
        SetText(text);
    } else if (c.isDigit() && c.unicode() < 128) {
        StartTyping(text);
        if (text == QLatin1String("0"))
            text.clear();
        if (!text.contains(QLatin1Char('E')))
            text += c;
        SetText(text);
    } else if (isOperator(c)) {
        ApplyOperator(c);
        // ApplyOperator has already finished the pending operation, so 2 + 3 Enter shows 5 and
        // accepts it at once. After a division by zero the state is Error and nothing is accepted;
        // "=" shows a result without accepting it.
        if (c == Enter && m_state == Ready)
            return Accept;
    } else if (c == QLatin1Char('C')) {
        Clear();
    } else if (c == ChangeSign) {
        SetValue(-Value());
    }
    return NoAction;
}

QzNumPadEngine::Outcome QzNumPadEngine::Key(QChar c)
{
    if (c == Escape) {
        if (m_state == Ready)
            return Cancel;
        Clear();
        return NoAction;
    }
    if (c == QLatin1Char(',') || c == QLatin1Char('.'))
        return Calculate(DecimalSeparator);
    if (isOperator(c) || (c.isDigit() && c.unicode() < 128) || c == QLatin1Char('C')
        || c == QLatin1Char('c') || c == ChangeSign || c == Backspace)
        return Calculate(c);
    return NoAction;
}

QString QzNumPadEngine::Caption(int button)
{
    if (button < 0 || button >= ButtonCount)
        return {};
    if (button == 17)
        return QStringLiteral("<-");
    return QString(QChar(kCaptions[button]));
}

QChar QzNumPadEngine::CharOfButton(int button)
{
    // These buttons enter something other than their caption; the one captioned "=" sends Enter
    // and so accepts.
    switch (button) {
    case 13:
        return DecimalSeparator;
    case 14:
        return ChangeSign;
    case 17:
        return Backspace;
    case 18:
        return Enter;
    default:
        return button >= 0 && button < ButtonCount ? QChar(kCaptions[button]) : QChar();
    }
}

int QzNumPadEngine::ButtonOfChar(QChar c)
{
    if (c == QLatin1Char('c'))
        c = QLatin1Char('C');
    if (c == QLatin1Char(','))
        c = DecimalSeparator;
    // No button enters "=" itself, so that key is shown on the Enter button.
    if (c == QLatin1Char('='))
        c = Enter;
    for (int b = 0; b < ButtonCount; ++b) {
        if (CharOfButton(b) == c)
            return b;
    }
    return NoButton;
}

} // namespace qz
