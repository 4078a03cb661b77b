#pragma once

#include <QFlags>
#include <QString>
#include <stdexcept>

namespace qz {

// Behaviour switches of the grid base. The values are bit masks; the bit
// numbers (0 for goFixedVertLine up to 15 for goReceiptMode) are the order in
// which stored form descriptions number the members.
enum TSWGridOption : unsigned {
    goFixedVertLine = 1u << 0,
    goFixedHorzLine = 1u << 1,
    goVertLine = 1u << 2,
    goHorzLine = 1u << 3,
    goRangeSelect = 1u << 4,
    goDrawFocusSelected = 1u << 5,
    goRowSizing = 1u << 6,
    goColSizing = 1u << 7,
    goRowMoving = 1u << 8,
    goColMoving = 1u << 9,
    goEditing = 1u << 10,
    goTabs = 1u << 11,
    goRowSelect = 1u << 12,
    goAlwaysShowEditor = 1u << 13,
    goThumbTracking = 1u << 14,
    goReceiptMode = 1u << 15,
};
Q_DECLARE_FLAGS(TSWGridOptions, TSWGridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSWGridOptions)

// State of a cell handed to drawing.
enum TSWGridDrawStateFlag : unsigned {
    gdSelected = 1u << 0,
    gdFocused = 1u << 1,
    gdFixed = 1u << 2,
};
Q_DECLARE_FLAGS(TSWGridDrawState, TSWGridDrawStateFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSWGridDrawState)

// What the mouse is doing to the grid.
enum class TGridState { Normal, Selecting, RowSizing, ColSizing, RowMoving, ColMoving };

// Directions of one auto-scroll step.
enum TGridScrollDirectionFlag : unsigned { sdLeft = 1, sdRight = 2, sdUp = 4, sdDown = 8 };
Q_DECLARE_FLAGS(TGridScrollDirection, TGridScrollDirectionFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TGridScrollDirection)

enum class TQZScrollStyle { None, Horizontal, Vertical, Both };
enum class TQZBorderStyle { None, Single };

// A cell: X is the column, Y the row.
struct TGridCoord {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TGridCoord &, const TGridCoord &) = default;
};

// A rectangle of cells, both corners included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool contains(int col, int row) const
    {
        return col >= Left && col <= Right && row >= Top && row <= Bottom;
    }
    friend bool operator==(const TGridRect &, const TGridRect &) = default;
};

// Raised for geometry the grid cannot take (a cell outside the grid, a fixed
// count as large as the count, ...).
class EInvalidGridOperation : public std::runtime_error {
public:
    explicit EInvalidGridOperation(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

namespace GridText {
inline QString indexOutOfRange() { return QStringLiteral("Grid index out of range"); }
inline QString fixedColTooBig() { return QStringLiteral("Fixed column count must be less than column count"); }
inline QString fixedRowTooBig() { return QStringLiteral("Fixed row count must be less than row count"); }
inline QString tooManyDeleted() { return QStringLiteral("Too many rows or columns deleted"); }
} // namespace GridText

} // namespace qz
