#pragma once

#include "platform/DbError.h"

#include <QString>

namespace qz {

class Database;

namespace schema {

// The version of the account-set schema this program makes and reads.
// 1: tSchemaVersion kept; operator passwords hashed, t_UserDB.PassWord
//    wide enough for the hash.
int currentVersion();

// A set made by a newer program: this one would not know what it holds.
class SchemaTooNew : public DbError {
public:
    SchemaTooNew(int stored, int program);
};

// The version the set was made with or brought to; 0 for a set from
// before versions were kept.
int storedVersion(Database &db);

// Brings a set of this program up to the current version (the older
// schema's changes, in order) and replaces every operator password still
// kept as text by its hash, in one unit of work of its own; nothing
// happens when there is nothing to do. Throws SchemaTooNew for a newer
// set. A database without an operator table is no set of this program and
// is left as it is (whyNotAnAccountSet says so).
void bringUpToDate(Database &db);

// Replaces the password of every operator that still has a row kept as
// text (an older set, an upgrade from an older edition, a row written by
// an older program) by the hash of the password its first row holds, in
// the caller's unit of work. Returns the operators changed.
int hashTextPasswords(Database &db);

// Why the database is not an account set of this program at the current
// version: a table or column of the schema missing, another version, or
// no administrator in the operator table. Empty when it is one.
QString whyNotAnAccountSet(Database &db);

} // namespace schema
} // namespace qz
