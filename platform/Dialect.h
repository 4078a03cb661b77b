#pragma once

#include <QString>

namespace qz {

enum class Engine { SQLite, PostgreSQL };

// What differs between the two engines, in one place. Everything else is
// written once in portable SQL.
class Dialect {
public:
    explicit Dialect(Engine e) : m_engine(e) {}
    Engine engine() const { return m_engine; }
    bool isSQLite() const { return m_engine == Engine::SQLite; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }

    // "Top n": appended after ORDER BY ("LIMIT n"). limit(0) fetches the
    // columns without rows.
    QString limit(int n) const;
    // Today's date as a date-time at midnight, and now.
    QString today() const;
    QString now() const;
    // The date part of a date-time column, comparable with a bound date text
    // "YYYY-MM-DD" (SQLite) or a bound QDate (PostgreSQL); use with dateParam().
    QString dateOf(const QString &expr) const;
    // The day of the month and the month (1-12) of a date-time, as integers.
    QString dayOf(const QString &expr) const;
    QString monthOf(const QString &expr) const;
    // expr + n days (n an SQL expression or literal integer).
    QString addDays(const QString &expr, const QString &days) const;
    // The comparison key of a code in SQL: ASCII letters a-z folded to
    // A-Z, nothing else (full-width and accented letters stay), whatever
    // the engine's collation; the same answer as qz::foldCodeCase
    // (platform/CodeRule.h). SQLite: its built-in UPPER(), which folds
    // ASCII only; PostgreSQL: TRANSLATE() of the 26 letters, whose UPPER()
    // would fold every script.
    QString codeKey(const QString &expr) const;
    // An ORDER BY term giving rows in the order of their code keys as
    // characters (the order of foldCodeCase(a) < foldCodeCase(b), but for
    // characters beyond U+FFFF), not by the server's language rules.
    QString codeKeyOrder(const QString &expr) const;
    // Equality of codes by the code rule: codeKey(a) = codeKey(b).
    QString equalsNoCase(const QString &a, const QString &b) const;
    // codeKey(a) LIKE codeKey(b) ESCAPE '\'; pair with likePattern().
    QString likeNoCase(const QString &a, const QString &b) const;
    // Escapes %, _ and \ in typed text for a LIKE pattern with ESCAPE '\'.
    static QString escapeLike(const QString &typed);
    // The pattern for "contains", "starts with".
    static QString containsPattern(const QString &typed) { return QLatin1Char('%') + escapeLike(typed) + QLatin1Char('%'); }
    static QString prefixPattern(const QString &typed) { return escapeLike(typed) + QLatin1Char('%'); }
    // ISNULL(a, b)
    QString ifNull(const QString &a, const QString &b) const;
    // String concatenation of SQL expressions.
    QString concat(const QStringList &parts) const;
    // Column type for an auto-increment primary key.
    QString identityPrimaryKey() const;
    // Column type for binary data.
    QString blobType() const;
    // Text of a quoted identifier (for aliases with blanks or Chinese text).
    QString quoteIdentifier(const QString &name) const;
    // Clause appended to a SELECT that reads a row to be updated in the
    // same transaction ("FOR UPDATE" on PostgreSQL, nothing on SQLite where
    // the write transaction is taken at BEGIN).
    QString forUpdate() const;
    // Cast an expression to text / to an integer.
    QString castText(const QString &expr) const;
    QString castInt(const QString &expr) const;
    // Substring (1-based) of an expression.
    QString substr(const QString &expr, int start, int len) const;
    // The year and month of a date-time as the integer yyyymm (200307).
    QString yearMonth(const QString &expr) const;

    // A money or quantity expression rounded to four decimals in SQL:
    // "ROUND(CAST((expr) AS NUMERIC), 4)". SQLite keeps NUMERIC(19,4) as a
    // double, so a bill of 10.30 paid 5.10 + 5.20 leaves
    // `TotalAmount - Received - DecAmount` at 8.9e-16, not 0; rounded, it
    // is 0 on both engines (PostgreSQL's NUMERIC is exact and unchanged).
    // Every comparison, sum or difference of money or quantity columns
    // written in SQL goes through it, on both sides where both are
    // computed: `money("TotalAmount - Payed") + " <= 0"`,
    // `money("SUM(Amount)")`, `"Qty = " + money("Qty + ?")`. The text is
    // the same on both engines, so it may stand in tables built before the
    // engine is known. Where possible, compare money in C++ (qz::Money).
    static QString money(const QString &expr);

    // Replaces the schema tokens {IDENTITY}, {BLOB}, {NOW},
    // {CODEKEY(expr)} (codeKey(expr): unique keys on codes),
    // {YEARMONTH(expr)} (yearMonth) and {DAYTEXT(expr)} (dateOf) in a DDL text.
    QString translateDdl(QString ddl) const;
    // Replaces only the tokens with an expression, {CODEKEY(expr)},
    // {YEARMONTH(expr)} and {DAYTEXT(expr)}: stored query rules compare codes
    // with them, so they run on either engine.
    QString expandExpressionTokens(QString text) const;

private:
    Engine m_engine;
};

} // namespace qz
