#pragma once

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

} // namespace qz
