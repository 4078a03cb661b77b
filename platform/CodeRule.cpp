#include "platform/CodeRule.h"

namespace qz {

QString foldCodeCase(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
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

bool isCodeColumn(const QString &columnName)
{
    QStringView name(columnName);
    if (!name.isEmpty() && name.back() >= QLatin1Char('0') && name.back() <= QLatin1Char('9'))
        name.chop(1);
    return name.endsWith(QLatin1String("No"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String("Code"), Qt::CaseInsensitive);
}

} // namespace qz
