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
