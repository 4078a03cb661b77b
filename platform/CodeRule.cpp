/*
 * Turns codes into comparison keys, either as QString or straight from UTF-8 bytes, and recognises
 * columns that hold codes. Both ways trim first and then fold, and must agree on which codes are
 * equal. The byte version therefore handles ASCII itself and hands anything else to codeKey.
 */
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
        // A high half followed by a low half is one character, so both are stepped over; a half
        // met in any other position is unpaired.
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
    // One digit at most is dropped: "StorageNo12" becomes "StorageNo1" and does not count as a
    // code column.
    if (!name.isEmpty() && name.back() >= QLatin1Char('0') && name.back() <= QLatin1Char('9'))
        name.chop(1);
    return name.endsWith(QLatin1String("No"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String("Code"), Qt::CaseInsensitive);
}

CodeKeyBytes::CodeKeyBytes(QByteArrayView code)
{
    bool ascii = true, lower = false;
    for (const char c : code) {
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
        lower = lower || (c >= 'a' && c <= 'z');
    }
    // Non-ASCII text may carry white space, such as U+3000, that a byte test cannot see, so it is
    // decoded first. The scan stopped early, so `lower` means nothing on this path.
    if (!ascii) {
        m_owned = codeKey(QString::fromUtf8(code)).toUtf8();
        m_key = m_owned;
        return;
    }
    // What QString::trimmed takes off an ASCII text.
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    qsizetype from = 0, to = code.size();
    while (from < to && space(code[from]))
        ++from;
    while (to > from && space(code[to - 1]))
        --to;
    m_trimmed = code.sliced(from, to - from);
    // Without folding, m_key and m_trimmed share one data pointer, which is how key() knows it can
    // return `shown`. Both then point into the caller's bytes.
    m_key = m_trimmed;
    if (lower) {
        m_owned = m_trimmed.toByteArray();
        for (char &c : m_owned)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        m_key = m_owned;
    }
    m_ascii = true;
}

} // namespace qz
