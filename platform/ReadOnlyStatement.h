#pragma once

// Runs a statement someone typed (the statement of a report rule) so that
// it can only read, keeps nothing behind and cannot hold the program up.
//
// It runs on a connection of its own, opened for the one statement on a
// thread of its own and closed after it: a lock, a setting or a role the
// statement might take ends with that connection and never reaches the
// caller's. The caller's thread waits in an event loop (windows stay
// responsive), is told the rows read so far, may cancel, and the time
// limit cancels it too (the engine's own cancel: PQcancel,
// sqlite3_interrupt); a stopped statement hands back no rows.
//
// What it may read: on PostgreSQL it runs as the role of report readers
// (ReportReaderRole.h), which may select the program's tables and views
// but not the operators' passwords; on SQLite the authorizer reads that
// column as NULL.
//
// Five locks against writing, each enough against what the others miss:
//  - the text check of QueryStatementCheck.h (the kind by its first word,
//    no writing word, no file, program or connection function);
//  - on PostgreSQL, the functions it would call as the server resolves
//    them (StatementCalls.h): only those the server was installed with,
//    so no extension's or login's function runs a text it builds;
//  - the engine's own parse before anything runs: PostgreSQL prepares it
//    as one statement of the extended protocol (the server refuses a
//    second one) and must describe rows for it; SQLite prepares it under
//    an authorizer that allows reading tables and plain functions only
//    (no ATTACH, PRAGMA, writes, file functions), refuses a second
//    statement, and must call it read-only and returning columns;
//  - a read-only transaction (PostgreSQL) or query_only (SQLite) while
//    it runs;
//  - values bound, never pasted: a value with a NUL character is refused.
// The administrator's part is a login that is not a superuser, so the
// server itself refuses the file and program functions.

#include "platform/AdoResultColumns.h"
#include "platform/DbError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace qz {

class Database;

// A statement refused before it ran; the message is the reason.
class StatementRefused : public DbError {
public:
    StatementRefused(const QString &reason, const QString &sql) : DbError(Kind::Usage, reason, sql) {}
};

// A statement the operator cancelled or the time limit ended.
class StatementStopped : public DbError {
public:
    enum class Why { Cancelled, TimedOut };
    StatementStopped(Why why, int limitSeconds, const QString &sql);
    Why why() const { return m_why; }

private:
    Why m_why;
};

// How the caller follows a statement while it runs.
struct StatementWatch {
    int timeLimitSeconds = 300; // 0 or less: no limit
    // Asked on the caller's thread about every 50 ms with the rows read so
    // far; false cancels the statement.
    std::function<bool(qint64 rowsRead)> keepGoing;
};

struct StatementRows {
    QList<ResultColumn> columns;
    std::vector<QVariantList> rows; // as the driver hands them back
};

// Reads the rows of one statement with its "?" values bound, on a
// connection of its own to where `db` goes; on PostgreSQL it may read the
// tables and views named in `readable` (the program's, as its schema
// spells them). Refusals raise StatementRefused (ReaderRoleMissing when the
// login cannot take the readers' role); a cancel or the time limit
// StatementStopped; a failure while it runs DbError. On PostgreSQL `db`
// may not be inside a unit of work (the statement would not see what the
// unit wrote).
StatementRows readOnlyStatement(Database &db, const QString &sql, const QVariantList &values,
                                const QStringList &readable, const StatementWatch &watch = {});

} // namespace qz
