#pragma once

// Text work on the statements of query rules: placeholders, the first FROM
// of a statement, named parameters turned into bound positions, and the
// wrapping of a statement for a message.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qz {

// Replaces every :name written as a whole identifier (":qqDate" never
// touches ":qqDate2") by " " + replacement + " ".
QString ReplaceSQLPlaceholder(const QString &text, const QString &name, const QString &replacement);
// Whether the text holds :name as a whole identifier.
bool hasPlaceholder(const QString &text, const QString &name);

// Everything after the last ")" removed (everything when there is none).
QString CutAfterLastBracket(const QString &text);

// Broken by `lineBreak` into lines of 78, then 79 characters (80 for every
// 80th line), then trimmed of blanks and control characters at both ends.
QString WrapSQLText(const QString &text, QChar lineBreak = QLatin1Char('\r'));

// Position of the first FROM keyword at bracket depth 0 outside quotes and
// comments; -1 when none.
qsizetype firstTopLevelFrom(const QString &sql);
// Whether the text is one statement: no ";" outside quotes and comments
// other than at its end.
bool isSingleStatement(const QString &sql);

// The names the columns of a statement's result take as its own text writes
// them, one per item of the outermost SELECT list: the alias (with or
// without AS, quotes taken off), else the column of a (qualified) column
// reference, else the expression as written. This is what SQLite reports;
// PostgreSQL folds unquoted names to lower case and names an expression
// after its function or "?column?", so the result takes these instead.
// Empty when the list cannot be told (no SELECT, a "*").
QStringList selectListNames(const QString &sql);

// Position of a trailing ORDER BY at depth 0 outside quotes; -1 when none.
qsizetype topLevelOrderBy(const QString &sql);

// A statement with :Name parameters as positional "?" and the values in
// their order; names compare without regard to ASCII case, an unknown name
// is bound NULL. "::" (a cast) and text in quotes or comments are left alone.
struct PositionalStatement {
    QString text;
    QVariantList values;
    QStringList names; // the parameter of each position
};
PositionalStatement bindNamedParameters(const QString &sql, const QHash<QString, QVariant> &valuesByUpperName);

} // namespace qz
