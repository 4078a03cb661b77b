#pragma once

// What the text of a statement someone typed (the statement of a report
// rule) says about its kind, read by the lexical rules of the engine it is
// for: PostgreSQL's E'...' and $tag$...$tag$ strings and nested comments,
// SQLite's [..] and `..` names. Nothing is guessed from a quote that the
// engine would read differently: the first word must come before any
// quote, and a name that could hide a file or program function is looked
// for in the whole text, strings and comments included.
//
// This is one of several locks (the engine's own parse, a read-only
// transaction are the others, see ReadOnlyStatement.h); it gives a clear
// reason before the statement reaches the server.

#include "platform/Dialect.h"

#include <QString>

namespace qz {

// Why the statement may not run as a read (a short Chinese reason), or an
// empty text when it may: it must begin, after blanks, comments and "(",
// with SELECT, WITH or VALUES (TABLE on PostgreSQL); it may not name a
// writing or session word (INSERT, UPDATE, DELETE, INTO, COPY, ATTACH,
// VACUUM, PRAGMA, COMMIT ...) outside strings, quoted names and comments,
// nor, anywhere, a function that reaches files, programs, other
// connections or runs a statement held in a text (pg_read_file, lo_import,
// dblink, query_to_xml ...); a PostgreSQL name written with Unicode
// escapes (U&"...") is refused, as it could spell one of those.
QString readOnlyRefusal(const QString &sql, Engine engine);

// PostgreSQL: the start of `name` (a function's name) that names a file,
// program, connection, session or statement-in-a-text function the check
// refuses, or an empty text.
QString serverFunctionNamed(const QString &name);
// The reason given for calling such a function.
QString serverFunctionRefusal(const QString &function);

// PostgreSQL: the "?" positions of a statement (outside strings, quoted
// names and comments, read by PostgreSQL's rules) numbered $1, $2, ...;
// `count` receives how many there were.
QString dollarParameters(const QString &sql, int *count = nullptr);

} // namespace qz
