/*
 * Decides whether a name has the form of an unquoted SQL identifier, checking its length first and
 * then each character.
 */
#include "platform/Identifier.h"

namespace qz {

bool isSqlIdentifier(const QString &name, IdentifierLimits limits)
{
    if (name.isEmpty() || name.size() > limits.maxLength)
        return false;
    // The ranges are spelled out because QChar::isLetter would also accept letters such as "é".
    auto letter = [](QChar c) {
        return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
    };
    auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const QChar underscore = QLatin1Char('_');
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool ok = letter(c) || (i > 0 && digit(c)) || (limits.allowUnderscore && c == underscore);
        if (!ok)
            return false;
    }
    return true;
}

} // namespace qz
