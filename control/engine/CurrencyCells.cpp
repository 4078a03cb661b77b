/*
 * Splits a rectangle into digit cells and sets an amount into them, one character to a cell.
 * currencyCellLayout first works out the cells, the rules and the text height, which depend on the
 * settings and the font but not on the amount. It then formats the amount, swaps it for asterisks
 * when it is too long, and places the prefix, the integer digits and the decimals. Nothing is
 * painted here and nothing is kept between calls.
 */
#include "control/engine/CurrencyCells.h"

#include <algorithm>
#include <cmath>

namespace qz {

QString CurrencyCellLayout::row() const
{
    QString out;
    for (const CurrencyCell &c : cells)
        out += c.text.isEmpty() ? QStringLiteral(" ") : c.text;
    return out;
}

namespace {

// "0" or "0.00..." with "." as point; a value that rounds to zero shows no
// minus sign.
QString formatAmount(double value, int decimals)
{
    QString text = QString::number(value, 'f', std::max(decimals, 0));
    if (text.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (qsizetype i = 1; i < text.size(); ++i)
            if (text.at(i) != QLatin1Char('0') && text.at(i) != QLatin1Char('.'))
                allZero = false;
        if (allZero)
            text.remove(0, 1);
    }
    return text;
}

} // namespace

CurrencyCellLayout currencyCellLayout(const QRect &rect, double value, const CurrencyCellSettings &s,
                                      const CurrencyCellMetrics &m)
{
    CurrencyCellLayout out;
    const int W = rect.width(), H = rect.height(), L = s.LineWidth;
    // Decimals stop at N - 1, so one integer place is left: 3 cells with 5 decimals give D = 2.
    const int N = std::max(s.CellCount, 1), D = std::clamp(s.Decimals, 0, N - 1);
    const int C = (W - L * (N - 1)) / N;
    // The leftmost cell takes the pixels the division leaves over: width 100, 10 cells and line
    // width 1 give C = 9, R = 1 and a first cell 10 wide.
    const int R = W - L * (N - 1) - C * N;
    out.cellWidth = C;
    out.spare = R;
    auto cellLeft = [&](int k) { return k == 0 ? rect.left() : rect.left() + R + k * (C + L); };

    for (int k = 0; k < N; ++k) {
        CurrencyCell cell;
        cell.left = cellLeft(k);
        cell.width = k == 0 ? C + R : C;
        cell.textX = rect.left() + R + k * (C + L) + (C - m.digitWidth) / 2;
        out.cells << cell;
    }
    for (int i = 1; i < N; ++i) {
        CurrencyRule rule;
        rule.x = rect.left() + R + i * (C + L) - L;
        // With 10 cells and 2 decimals rule 8 stands for the point and rules 5 and 2 mark
        // thousands. Without decimals i never reaches N, so no rule gets the decimal colour.
        if (i == N - D)
            rule.color = s.DecimalLineColor;
        else if ((N - D - i) % 3 == 0)
            rule.color = s.ThousandLineColor;
        else
            rule.color = s.LineColor;
        out.rules << rule;
    }
    switch (s.VerticalAlign) {
    case 0: out.textY = rect.top(); break;
    case 2: out.textY = rect.top() + H - m.digitHeight; break;
    default: out.textY = rect.top() + (H - m.digitHeight) / 2 + 1; break;
    }
    // Tests the unrounded value: 0.001 is not blank but shows 0.00.
    if (s.BlankWhenZero && value == 0)
        return out;

    QString text = formatAmount(value < 0 && !s.ShowMinus ? -value : value, D);
    const int P = D > 0 ? 1 : 0;
    int S = int(text.size());
    const bool hasPrefix = !s.Prefix.isEmpty();
    auto stars = [](int n) { return QString(std::max(n, 0), QLatin1Char('*')); };
    // A prefix needs a free cell of its own, so the number turns to asterisks one character sooner
    // than without one.
    if (hasPrefix && N + P - S < 1) {
        text = stars(N - D - 1) + (P ? QStringLiteral(".") : QString()) + stars(D);
        S = N + P - 1;
    } else if (!hasPrefix && N + P - S < 0) {
        text = stars(N - D) + (P ? QStringLiteral(".") : QString()) + stars(D);
        S = N + P;
    }

    const int free = N + P - S; // cells left of the number
    if (hasPrefix) {
        const int at = (s.PrefixInFirstCell || free == 1) ? 0 : free - 1;
        CurrencyCell &cell = out.cells[at];
        cell.text = s.Prefix;
        cell.isPrefix = true;
        cell.textX = at == 0 ? rect.left() + (C - m.prefixWidth) / 2 + R / 2
                             : cellLeft(at) + (C - m.prefixWidth) / 2;
    }
    const int integerChars = S - D - P;
    for (int i = 1; i <= integerChars; ++i) {
        // "12.50" in 10 cells has S = 5 and free = 6: "1" and "2" go to cells 6 and 7, the
        // decimals to 8 and 9, a prefix beside the number to 5. Neither loop reads the point.
        const int k = N + P + i - S - 1;
        if (k >= 0 && k < N)
            out.cells[k].text = text.at(i - 1);
    }
    for (int i = 1; i <= D; ++i)
        out.cells[N - D + i - 1].text = text.at(S - D + i - 1);
    return out;
}

} // namespace qz
