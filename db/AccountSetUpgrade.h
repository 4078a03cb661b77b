#pragma once

#include "platform/DbError.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace qz {

class Database;

namespace schema {

// The version of the account-set schema this program makes and reads.
// 1: tSchemaVersion kept; operator passwords hashed, t_UserDB.PassWord
//    wide enough for the hash.
// 2: the stock journal and opening stock keep the cost before and after.
// 3: tSetOrigin says which set it is (name and when it was made).
int currentVersion();

// A set made by a newer program: this one would not know what it holds.
class SchemaTooNew : public DbError {
public:
    SchemaTooNew(int stored, int program);
};

// The version the set was made with or brought to; 0 for a set from
// before versions were kept.
int storedVersion(Database &db);

// Told how many operators have had their text passwords hashed so far,
// after each one; it may throw to stop the work (the unit is then left
// for the caller to roll back).
using PasswordsHashed = std::function<void(qint64 operators)>;

// Brings a set of this program up to the current version (the older
// schema's changes, in order) and replaces every operator password still
// kept as text by its hash, in one unit of work of its own; nothing
// happens when there is nothing to do. Gives the administrator the right
// of each report of the report centre it lacks (the administrator holds
// every right), in a unit of its own. Throws SchemaTooNew for a newer
// set. A database without an operator table is no set of this program and
// is left as it is (whyNotAnAccountSet says so).
void bringUpToDate(Database &db, const PasswordsHashed &onHashed = {});

// Replaces the password of every operator that still has a row kept as
// text (an older set, an upgrade from an older edition, a row written by
// an older program) by the hash of the password its first row holds, in
// the caller's unit of work: hashed once per operator, whatever the number
// of its rows, and read a page of rows at a time, so that a set of any
// size is converted in little memory. Returns the operators changed.
qint64 hashTextPasswords(Database &db, const PasswordsHashed &onHashed = {});

// Why the database is not an account set of this program at the current
// version: a table or column of the schema missing, another version, or
// no administrator in the operator table. Empty when it is one.
QString whyNotAnAccountSet(Database &db);

// A table of the current schema (no view), as the scripts spell it.
struct SchemaTable {
    QString name;
    QStringList columns;
};
QList<SchemaTable> schemaTables();
// The names of the current schema's tables and views, as the scripts
// spell them: what a report rule may read.
QStringList schemaRelationNames();

// Why a set of `version` whose tables hold these columns (lower-case names
// by lower-case table) is no account set of this program: a table or column
// that a set of its version already had is missing. Empty when none is.
QString whyNotASetOfVersion(const QHash<QString, QSet<QString>> &have, int version);

// Records `name` (by default the database's own name) and the moment as
// where the set comes from (the one row of tSetOrigin), in the caller's
// unit of work.
void writeSetOrigin(Database &db, const QString &name = QString());

} // namespace schema
} // namespace qz
