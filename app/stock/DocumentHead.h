#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace qz {

class Database;

// Inside the caller's open transaction: locks the stored head of a document
// number for the rest of the transaction, so two counters saving or deleting
// the same document take turns and each then reads what the other committed
// (PostgreSQL: SELECT ... FOR UPDATE, read again when another counter
// replaced the head meanwhile; SQLite: the write transaction already
// serialises). Returns the head's ShopNo; nullopt when no head is stored.
// Lock it before reading what the stored version booked.
std::optional<QString> lockStoredHead(Database &db, const QString &headTable, const QString &billNo);

// The same lock for an editor's save or delete: the head stored under the
// number the editor loaded counts only while it carries the row identity
// (ID) the editor loaded with it. Numbers are reused (the day's largest
// plus one), IDs never, and a re-save keeps its head's ID; so a missing
// head or one with another ID means the loaded document was deleted
// meanwhile and the number may now be another document's, which the
// caller must leave alone. Returns the head's ShopNo while it is the loaded
// document, nullopt otherwise. A loaded number without an identity is a
// caller's fault and throws DbError.
std::optional<QString> lockLoadedHead(Database &db, const QString &headTable, const QString &billNo, qint64 loadedId);

// The row identity (ID) of the head stored under a number: what an editor
// keeps with the number it loads, and what a save hands back.
std::optional<qint64> storedHeadId(Database &db, const QString &headTable, const QString &billNo);

// Whether a stored row's ShopNo belongs to another shop than the current
// one (an empty ShopNo belongs to every shop).
bool isOtherShop(const QString &storedShop, const QString &currentShop);

} // namespace qz
