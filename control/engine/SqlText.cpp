/*
 * Plain text work on SQL, without a parser. hasPlaceholder and ReplaceSQLPlaceholder search the
 * raw text and so also see names inside quotes and comments. The functions that look for clauses,
 * list items, semicolons or parameters share one walker, scanSql, which hands their lambdas the
 * positions outside quotes and comments with the bracket depth; a lambda records its finds in
 * captured locals and returns false to stop. selectListNames walks twice, for SELECT and for the
 * end of its list, then names the items through itemName.
 */
#include "control/engine/SqlText.h"

#include <QRegularExpression>
#include <QStringList>

namespace qz {

namespace {

// Decides where a name ends, for keywords and placeholders alike. Letters and digits of any script
// count, so a Chinese character right after a word makes it part of a longer name.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Walks a statement, telling for each position whether it lies outside
// quotes and comments, and the bracket depth there.
template <class Visit>
void scanSql(const QString &sql, Visit visit)
{
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype close = sql.indexOf(c, i + 1);
            // A doubled quote needs no case of its own: in 'it''s' the first string closes at the
            // second quote and the next character opens another, so nothing of it is visited. An
            // unclosed quote hides the rest.
            i = close < 0 ? n : close;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            const qsizetype eol = sql.indexOf(QLatin1Char('\n'), i);
            i = eol < 0 ? n : eol;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (!visit(i, depth))
            return;
    }
}

bool keywordAt(const QString &sql, qsizetype i, QLatin1String word)
{
    if (i + word.size() > sql.size() || sql.mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const bool before = i == 0 || !isIdentChar(sql.at(i - 1));
    const qsizetype end = i + word.size();
    const bool after = end >= sql.size() || !isIdentChar(sql.at(end));
    return before && after;
}

} // namespace

bool hasPlaceholder(const QString &text, const QString &name)
{
    const QString token = QLatin1Char(':') + name;
    for (qsizetype at = text.indexOf(token); at >= 0; at = text.indexOf(token, at + 1)) {
        const qsizetype end = at + token.size();
        if (end >= text.size() || !isIdentChar(text.at(end)))
            return true;
    }
    return false;
}

QString ReplaceSQLPlaceholder(const QString &text, const QString &name, const QString &replacement)
{
    // An empty name would make the token a bare colon, and the first colon of a cast such as
    // x::date would be replaced.
    if (name.isEmpty())
        return text;
    const QString token = QLatin1Char(':') + name;
    // The blanks keep the value apart from its neighbours: "a=:d+1" with 5 for d becomes "a= 5
    // +1".
    const QString with = QLatin1Char(' ') + replacement + QLatin1Char(' ');
    QString out = text;
    qsizetype at = out.indexOf(token);
    while (at >= 0) {
        const qsizetype end = at + token.size();
        if (end < out.size() && isIdentChar(out.at(end))) {
            at = out.indexOf(token, at + 1);
            continue;
        }
        out.replace(at, token.size(), with);
        // Go on after the replacement, so a replacement naming the
        // placeholder again cannot loop.
        at = out.indexOf(token, at + with.size());
    }
    return out;
}

QString CutAfterLastBracket(const QString &text)
{
    if (text.endsWith(QLatin1Char(')')))
        return text;
    const qsizetype last = text.lastIndexOf(QLatin1Char(')'));
    return text.left(last + 1);
}

QString WrapSQLText(const QString &text, QChar lineBreak)
{
    QStringList lines;
    qsizetype pos = 0;
    for (int line = 1; pos < text.size(); ++line) {
        const int width = line == 1 ? 78 : (line % 80 == 0 ? 80 : 79);
        lines << text.mid(pos, width);
        pos += width;
    }
    QString out = lines.join(lineBreak);
    qsizetype from = 0, to = out.size();
    while (from < to && out.at(from) <= QLatin1Char(' '))
        ++from;
    while (to > from && out.at(to - 1) <= QLatin1Char(' '))
        --to;
    return out.mid(from, to - from);
}

qsizetype firstTopLevelFrom(const QString &sql)
{
    qsizetype found = -1;
    // In "SELECT (SELECT a FROM t) FROM u" the inner FROM is met at depth 1 and passed over; the
    // second one is returned.
    scanSql(sql, [&](qsizetype i, int depth) {
        if (depth == 0 && keywordAt(sql, i, QLatin1String("FROM"))) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

namespace {

// Words after which an expression goes on, or that end one without naming
// it: the last word of an item after one of these is no alias.
bool continuesExpression(const QString &word)
{
    static const QStringList words{QStringLiteral("AND"),     QStringLiteral("OR"),      QStringLiteral("NOT"),
                                   QStringLiteral("IS"),      QStringLiteral("IN"),      QStringLiteral("LIKE"),
                                   QStringLiteral("BETWEEN"), QStringLiteral("CASE"),    QStringLiteral("WHEN"),
                                   QStringLiteral("THEN"),    QStringLiteral("ELSE"),    QStringLiteral("ESCAPE"),
                                   QStringLiteral("DISTINCT"), QStringLiteral("COLLATE"), QStringLiteral("SELECT")};
    return words.contains(word, Qt::CaseInsensitive);
}

bool endsExpression(const QString &word)
{
    static const QStringList words{QStringLiteral("END"),  QStringLiteral("NULL"),  QStringLiteral("TRUE"),
                                   QStringLiteral("FALSE"), QStringLiteral("CURRENT_DATE"),
                                   QStringLiteral("CURRENT_TIME"), QStringLiteral("CURRENT_TIMESTAMP")};
    return words.contains(word, Qt::CaseInsensitive);
}

QString unquoted(const QString &name)
{
    if (name.size() >= 2
        && ((name.front() == QLatin1Char('"') && name.back() == QLatin1Char('"'))
            || (name.front() == QLatin1Char('[') && name.back() == QLatin1Char(']'))
            || (name.front() == QLatin1Char('`') && name.back() == QLatin1Char('`'))))
        return name.mid(1, name.size() - 2);
    return name;
}

// The name one item of a SELECT list gives its column.
QString itemName(const QString &item)
{
    static const QString part = QStringLiteral("(?:\\\"[^\\\"]*\\\"|\\[[^\\]]*\\]|`[^`]*`|[\\w]+)");
    static const QRegularExpression reference(QStringLiteral("^(?:%1\\s*\\.\\s*)*(%1)$").arg(part),
                                              QRegularExpression::UseUnicodePropertiesOption);
    // The lazy head leaves the last name to group 3 and the blanks before it to group 2. Empty
    // blanks mean the last name is joined to what precedes it, as in "a+b", so it is no alias.
    static const QRegularExpression tail(QStringLiteral("^(.*?)(\\s*)(%1)$").arg(part),
                                         QRegularExpression::UseUnicodePropertiesOption
                                             | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch ref = reference.match(item);
    // "b.Plate" gives Plate. The digit test keeps a number such as 1.5 from being read as column 5
    // of table 1.
    if (ref.hasMatch() && !item.front().isDigit())
        return unquoted(ref.captured(1));
    const QRegularExpressionMatch t = tail.match(item);
    if (t.hasMatch() && !t.captured(2).isEmpty()) {
        const QString before = t.captured(1).trimmed();
        const QString last = t.captured(3);
        const qsizetype space = before.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
        const QString previous = before.mid(space + 1);
        // After AS the name is taken whatever it is: "SUM(x) AS total" splits into "SUM(x) AS" and
        // total, and previous is AS.
        if (previous.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
            return unquoted(last);
        const QChar end = before.isEmpty() ? QChar() : before.back();
        // Without AS the last word is an alias only after something that can end an operand.
        // "SUM(x) total" gives total; "a + b" fails at the plus sign, "a AND b" at the word AND,
        // "CASE WHEN a THEN 1 END" at END, and these three keep their full text as name.
        const bool afterOperand = end == QLatin1Char(')') || end == QLatin1Char('\'') || end == QLatin1Char('"')
                                  || end == QLatin1Char(']') || isIdentChar(end);
        if (afterOperand && !continuesExpression(previous) && !endsExpression(last) && !last.front().isDigit())
            return unquoted(last);
    }
    return item;
}

} // namespace

QStringList selectListNames(const QString &sql)
{
    qsizetype select = -1;
    // Depth 0 passes over the queries of a WITH clause: in "WITH c AS (SELECT a FROM t) SELECT b
    // FROM c" the list found is b.
    scanSql(sql, [&](qsizetype i, int depth) {
        if (depth == 0 && keywordAt(sql, i, QLatin1String("SELECT"))) {
            select = i;
            return false;
        }
        return true;
    });
    if (select < 0)
        return {};
    qsizetype start = select + 6;
    for (const QLatin1String word : {QLatin1String("DISTINCT"), QLatin1String("ALL")}) {
        qsizetype j = start;
        while (j < sql.size() && sql.at(j).isSpace())
            ++j;
        if (keywordAt(sql, j, word))
            start = j + word.size();
    }
    // The list ends at the next clause of its own level, or with the statement.
    qsizetype end = sql.size();
    QList<qsizetype> commas;
    scanSql(sql, [&](qsizetype i, int depth) {
        // The walk begins at the start of the statement again so that quotes and brackets are
        // counted right, and ignores what lies before the list. Commas inside brackets, as in
        // COALESCE(a, b), separate no items.
        if (i < start || depth != 0)
            return true;
        static const QList<QLatin1String> ends{QLatin1String("FROM"),  QLatin1String("WHERE"),
                                               QLatin1String("GROUP"), QLatin1String("ORDER"),
                                               QLatin1String("UNION"), QLatin1String("INTERSECT"),
                                               QLatin1String("EXCEPT"), QLatin1String("LIMIT"),
                                               QLatin1String("INTO")};
        for (const QLatin1String word : ends)
            if (keywordAt(sql, i, word)) {
                end = i;
                return false;
            }
        if (sql.at(i) == QLatin1Char(';')) {
            end = i;
            return false;
        }
        if (sql.at(i) == QLatin1Char(','))
            commas << i;
        return true;
    });
    QStringList names;
    qsizetype from = start;
    commas << end;
    for (const qsizetype comma : commas) {
        const QString item = sql.mid(from, comma - from).trimmed();
        // A star stands for a number of columns the text does not tell, so the names could not be
        // matched by position; the whole list is given up. COUNT(*) ends in a bracket and passes.
        if (item.isEmpty() || item == QLatin1String("*") || item.endsWith(QLatin1String(".*")))
            return {};
        names << itemName(item);
        from = comma + 1;
    }
    return names;
}

bool isSingleStatement(const QString &sql)
{
    qsizetype semicolon = -1;
    scanSql(sql, [&](qsizetype i, int) {
        if (sql.at(i) == QLatin1Char(';')) {
            semicolon = i;
            return false;
        }
        return true;
    });
    // Only blanks may follow the first semicolon; a second one or a comment there makes the answer
    // false. Empty text counts as one statement.
    return semicolon < 0 || sql.mid(semicolon + 1).trimmed().isEmpty();
}

qsizetype topLevelOrderBy(const QString &sql)
{
    qsizetype found = -1;
    scanSql(sql, [&](qsizetype i, int depth) {
        if (depth == 0 && keywordAt(sql, i, QLatin1String("ORDER"))) {
            qsizetype j = i + 5;
            while (j < sql.size() && sql.at(j).isSpace())
                ++j;
            if (j > i + 5 && keywordAt(sql, j, QLatin1String("BY")))
                found = i;
        }
        // Goes on after a hit, so the last ORDER BY at this depth wins; the one in OVER (ORDER BY
        // x) lies at depth 1 and is not seen.
        return true;
    });
    return found;
}

PositionalStatement bindNamedParameters(const QString &sql, const QHash<QString, QVariant> &valuesByUpperName)
{
    PositionalStatement out;
    qsizetype copied = 0;
    qsizetype skipUntil = -1;
    scanSql(sql, [&](qsizetype i, int) {
        if (i < skipUntil || sql.at(i) != QLatin1Char(':'))
            return true;
        // Of the two colons in "x::date" the first is caught by castAfter and the second by
        // castBefore. A colon before a digit, as in a slice [1:2], is no parameter either.
        const bool castBefore = i > 0 && sql.at(i - 1) == QLatin1Char(':');
        const bool castAfter = i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char(':');
        if (castBefore || castAfter || i + 1 >= sql.size()
            || !(sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_')))
            return true;
        qsizetype end = i + 1;
        while (end < sql.size() && isIdentChar(sql.at(end)))
            ++end;
        const QString name = sql.mid(i + 1, end - i - 1);
        // The stretch since the last parameter is copied untouched, quoted text included. "a=:d
        // AND b=:D" becomes "a=? AND b=?" with two values and the names d and D: a repeated
        // parameter is bound once per position. The keys of the hash must be upper case already.
        out.text += sql.mid(copied, i - copied) + QLatin1Char('?');
        out.values << valuesByUpperName.value(name.toUpper());
        out.names << name;
        copied = end;
        skipUntil = end;
        return true;
    });
    out.text += sql.mid(copied);
    return out;
}

} // namespace qz
