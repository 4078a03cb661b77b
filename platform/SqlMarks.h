#pragma once

// The marks values are bound to in a statement: "?,?,?" for the values of
// one row, "(?,?),(?,?)" for the rows of a multi-row INSERT.

#include <QString>

namespace qz {

inline QString valueMarks(int count)
{
    QString out;
    out.reserve(2 * count);
    for (int i = 0; i < count; ++i)
        out += i ? QLatin1String(",?") : QLatin1String("?");
    return out;
}

inline QString rowMarks(int rows, int columns)
{
    const QString row = QLatin1Char('(') + valueMarks(columns) + QLatin1Char(')');
    QString out;
    out.reserve(rows * (row.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r)
            out += QLatin1Char(',');
        out += row;
    }
    return out;
}

} // namespace qz
