#pragma once

#include <QString>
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

// Whether a stored row's ShopNo belongs to another shop than the current
// one (an empty ShopNo belongs to every shop).
bool isOtherShop(const QString &storedShop, const QString &currentShop);

} // namespace qz
