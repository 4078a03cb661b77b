#pragma once

#include <QString>
#include <QVariant>
#include <optional>

namespace qz {

class Database;

// A stored document head as a save, delete or payment finds it: its
// current number and its shop.
struct StoredHead {
    QString billNo;
    QString shopNo;
};

// Inside the caller's open transaction: locks the head an editor (or a
// payment dialog) loaded for the rest of the transaction, so two counters
// saving, paying or deleting one document take turns and each then reads
// what the other committed (PostgreSQL: SELECT ... FOR UPDATE, read again
// when another counter replaced the head meanwhile; SQLite: the write
// transaction already serialises).
//
// The document is its row identity (ID), which a re-save keeps and which is
// never reused, not its number: numbers are reused (the day's largest plus
// one) and another counter may have renumbered it. So the head is found by
// the ID loaded with it, under whatever number it carries now; nullopt when
// no head carries that ID any more (the document was deleted meanwhile, and
// its old number may now be another document's, which the caller must
// leave alone). A loaded number without an identity is a caller's fault and
// throws DbError.
std::optional<StoredHead> lockLoadedHead(Database &db, const QString &headTable, const QString &billNo, qint64 loadedId);

// The row identity (ID) of the head stored under a number: what an editor
// keeps with the number it loads, and what a save hands back.
std::optional<qint64> storedHeadId(Database &db, const QString &headTable, const QString &billNo);

// Whether a stored row's ShopNo belongs to another shop than the current
// one (an empty ShopNo belongs to every shop).
bool isOtherShop(const QString &storedShop, const QString &currentShop);

} // namespace qz
