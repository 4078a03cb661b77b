#pragma once

// Runs a statement someone typed (the statement of a report rule) so that
// it can only read. Four locks, each enough against what the others miss:
//  - the text check of QueryStatementCheck.h (the kind by its first word,
//    no writing word, no file, program or connection function);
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
#include <QVariant>
#include <vector>

namespace qz {

class Database;

// A statement refused before it ran; the message is the reason.
class StatementRefused : public DbError {
public:
    StatementRefused(const QString &reason, const QString &sql) : DbError(Kind::Usage, reason, sql) {}
};

struct StatementRows {
    QList<ResultColumn> columns;
    std::vector<QVariantList> rows; // as the driver hands them back
};

// Reads the rows of one statement with its "?" values bound. Refusals
// raise StatementRefused; a failure while it runs raises DbError.
// PostgreSQL: the connection may not be inside a unit of work (a
// statement there could not be kept from writing).
StatementRows readOnlyStatement(Database &db, const QString &sql, const QVariantList &values);

} // namespace qz
