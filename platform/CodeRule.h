#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qz {

// The one rule for "the same code": codes, document numbers, user codes,
// rights, shop numbers and other names compared as data are equal when
// they are equal after folding the ASCII letters a-z to A-Z. Nothing else
// folds: full-width letters (ａ/Ａ), accented letters (é/É) and every other
// script stay as typed, on both engines, in C++ and in SQL alike
// (Dialect::codeKey, Dialect::equalsNoCase and likeNoCase, and the
// {CODEKEY(...)} unique keys of the schema).
//
// Codes are stored trimmed (every white space QString::trimmed removes,
// the ideographic blank U+3000 among them), so the SQL side folds only;
// a value bound against a code column is trimmed by the caller.

// The text with a-z turned into A-Z and nothing else changed; what
// Dialect::codeKey computes in SQL.
QString foldCodeCase(const QString &text);

// The comparison key of a code: trimmed, then folded.
QString codeKey(const QString &code);

// Whether two codes are the same code (trimmed, ASCII case folded).
bool sameCode(const QString &a, const QString &b);

// A code as it is stored: trimmed.
QString storedCode(const QString &code);

// Whether the text holds half of a UTF-16 surrogate pair without the other
// half: no character at all. The engines would store it changed (SQLite
// joins it with what follows, PostgreSQL writes "?") and a code would no
// longer be itself, so every write refuses such a text (checkedText).
bool hasUnpairedSurrogate(const QString &text);

// Whether a text column holds a code, so a save stores its value trimmed:
// its name ends in "No" or "Code", optionally followed by one digit
// (BillNo, ShopNo, StorageNo2, ItemCode, SCode ...), in any letter case.
bool isCodeColumn(const QString &columnName);

// A code's key as UTF-8 bytes: the code trimmed and its ASCII letters
// folded, as codeKey gives it, for readers that get codes as the engine's
// bytes. A code of plain ASCII (most are) is keyed from its bytes without a
// copy where it needs no folding; any other goes through codeKey, so two
// codes share a key exactly when their codeKeys are equal.
class CodeKeyBytes {
public:
    CodeKeyBytes(const CodeKeyBytes &) = delete;
    CodeKeyBytes &operator=(const CodeKeyBytes &) = delete;
    explicit CodeKeyBytes(QByteArrayView code);
    // Valid while the code's bytes are.
    QByteArrayView bytes() const { return m_key; }
    // The code as stored, trimmed.
    QString shown(QByteArrayView code) const
    {
        return m_ascii ? QString::fromLatin1(m_trimmed) : QString::fromUtf8(code).trimmed();
    }
    // The key as a string; `shown` when the two are alike (shared, not copied).
    QString key(const QString &shown) const
    {
        if (m_ascii && m_key.data() == m_trimmed.data())
            return shown;
        return m_ascii ? QString::fromLatin1(m_key) : QString::fromUtf8(m_key);
    }

private:
    QByteArrayView m_key, m_trimmed;
    QByteArray m_owned;
    bool m_ascii = false;
};

} // namespace qz
