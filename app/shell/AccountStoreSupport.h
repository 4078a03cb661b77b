#pragma once

// What the account stores of both engines share (AccountStore.cpp and the
// engines' own files; nothing else includes this).

#include "app/shell/AccountStore.h"

#include <functional>
#include <memory>

namespace qz {

class Database;

namespace accountstore {

// The stores of the two engines, as AccountStore::create makes them.
std::unique_ptr<AccountStore> makeSqliteStore(const ServerConfig &config);
std::unique_ptr<AccountStore> makePostgresStore(const ServerConfig &config);

// Throws the store's failure (DbError) with `text`.
[[noreturn]] void fail(const QString &text);
// Renames over an existing file in one step.
bool replaceFile(const QString &from, const QString &to);
// The date and time a replaced set's name carries.
QString keptStamp();
// A new empty file readable by its owner only; fails when it cannot be made.
void makeOwnerOnlyFile(const QString &file);
// A restored copy brought up to date and proven an account set of this
// program; BackupRefused saying why not.
void proveRestoredSet(Database &db, RestoreProgress *progress);

// What every restore does with what a backup holds, whatever the engine.
void checkContents(const BackupContents &contents);
SetOrigin recordedOrigin(Database &db);
SetOrigin originFor(const QString &dbName, const SetOrigin &recorded, const SetOrigin &backup,
                    const OtherSetQuestion &confirm);
void writeOrigin(Database &db, const SetOrigin &origin);
std::function<void(qint64)> rowsCountedIn(RestoreProgress *progress);
void stopWhenCancelled(RestoreProgress *progress);

} // namespace accountstore

} // namespace qz
