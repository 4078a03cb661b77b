#pragma once

// Small value helpers shared by the field classes (not part of the interface).

#include "platform/Money.h"

#include <QString>
#include <QVariant>

namespace qz {

inline bool isMoney(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Money>();
}

// "True", "T", "Yes", "Y", "1" and their opposites, in any case.
inline bool parseBool(const QString &text, bool *out)
{
    const QString t = text.trimmed();
    for (const char *s : {"true", "t", "yes", "y", "1"})
        if (t.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return *out = true, true;
    for (const char *s : {"false", "f", "no", "n", "0"})
        if (t.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return *out = false, true;
    return false;
}

// A money value's plain text: up to four decimals, no trailing zeros ("12.5").
inline QString plainMoneyText(Money m)
{
    QString s = m.toFixed(Money::Scale);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

} // namespace qz
