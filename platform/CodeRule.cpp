#include "platform/CodeRule.h"

#include <algorithm>

namespace qz {

QString foldCodeCase(const QString &text)
{
    const auto lower = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    const auto first = std::find_if(text.cbegin(), text.cend(), lower);
    // Most codes are stored folded already: they are shared, not copied.
    if (first == text.cend())
        return text;
    QString out = text;
    QChar *c = out.data();
    for (qsizetype i = first - text.cbegin(); i < out.size(); ++i)
        if (lower(c[i]))
            c[i] = QChar(c[i].unicode() - 'a' + 'A');
    return out;
}

QString codeKey(const QString &code)
{
    return foldCodeCase(code.trimmed());
}

bool sameCode(const QString &a, const QString &b)
{
    return codeKey(a) == codeKey(b);
}

QString storedCode(const QString &code)
{
    return code.trimmed();
}

bool hasUnpairedSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

bool isCodeColumn(const QString &columnName)
{
    QStringView name(columnName);
    if (!name.isEmpty() && name.back() >= QLatin1Char('0') && name.back() <= QLatin1Char('9'))
        name.chop(1);
    return name.endsWith(QLatin1String("No"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String("Code"), Qt::CaseInsensitive);
}

} // namespace qz
