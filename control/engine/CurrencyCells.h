#pragma once

// Money drawn as a paper ledger draws it: the cell of a grid divided into a
// fixed row of narrow digit cells, one character per cell, with a coloured
// rule for the decimal point and every third integer place. This is the
// layout only; the result window's painter draws what it says.

#include <QList>
#include <QRect>
#include <QString>

namespace qz {

// The settings of a money edit drawn as digit cells, with their defaults.
// Colours are 0xRRGGBB.
struct CurrencyCellSettings {
    QString Prefix;                      // a symbol in a cell of its own
    bool PrefixInFirstCell = false;      // always the leftmost cell, else next to the number
    int Decimals = 2;
    unsigned DecimalLineColor = 0xFF0000; // red
    int CellCount = 10;                  // including the decimal cells
    unsigned LineColor = 0xC0C0C0;       // silver
    int LineWidth = 1;
    unsigned ThousandLineColor = 0x000000;
    bool ShowMinus = true;
    int VerticalAlign = 1;               // 0 top, 1 middle, 2 bottom
    bool BlankWhenZero = true;
};

// What the painter needs to know of the font.
struct CurrencyCellMetrics {
    int digitWidth = 0;   // width of "0"
    int digitHeight = 0;  // height of "0"
    int prefixWidth = 0;  // width of the prefix text
};

struct CurrencyCell {
    int left = 0;
    int width = 0;
    QString text;         // empty: the cell is only filled
    int textX = 0;        // where its text starts
    bool isPrefix = false;
};

struct CurrencyRule {
    int x = 0;            // left edge; the rule is LineWidth wide, top to bottom
    unsigned color = 0;
};

struct CurrencyCellLayout {
    QList<CurrencyCell> cells; // leftmost first
    QList<CurrencyRule> rules; // between the cells, left to right
    int textY = 0;             // top of the characters
    int cellWidth = 0;         // every cell but the leftmost
    int spare = 0;             // pixels the leftmost cell has more
    // The cells' characters, leftmost first, " " for an empty cell.
    QString row() const;
};

// The layout of `value` in `rect`. The text is the value (its magnitude when
// negative and ShowMinus is off) with Decimals decimals and "." as point; the
// point itself is not drawn, the decimal rule stands for it. A value that
// does not fit shows asterisks.
CurrencyCellLayout currencyCellLayout(const QRect &rect, double value, const CurrencyCellSettings &settings,
                                      const CurrencyCellMetrics &metrics);

} // namespace qz
