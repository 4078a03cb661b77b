#pragma once

#include "app/documents/DocumentRecord.h"

#include <QList>
#include <QString>
#include <optional>

namespace qz {

class Database;
class Transaction;

// A card type as stored: t_cardtype's row and its gifted services
// (t_cardtypedlt) in ItemIndex order.
struct CardTypeRecord {
    DocumentRecord head;
    QList<DocumentRecord> lines;
};

// What a card takes from its type.
struct CardTypePreset {
    Money amount; // 预放金额
    Money xzhe, czhe, rebate;
    bool isTimeCard = false;
    bool isDateCard = false;
    int monQty = 0;
};

// The card types and their gifted services. Names follow the code rule.
class CardTypeStore {
public:
    explicit CardTypeStore(Database &db) : m_db(db) {}

    bool exists(const QString &type);
    // The field rule of 卡类型: a typed name, not the opening one, that a
    // stored type has; the editor then opens that type instead.
    bool isOtherStored(const QString &typed, const QString &opening);
    CardTypeRecord load(const QString &type);
    std::optional<CardTypePreset> preset(const QString &type);
    // Every stored type name, sorted (the lookup of the card editor).
    QStringList names();

    enum class Outcome {
        Saved,
        OtherExists, // the head names another stored type: `opening` now names it, load it
    };
    // Saves the type loaded as `opening` (empty: a new one) under the
    // head's name, with its lines (ItemIndex 1, 2, ...), all inside `tx`.
    // A renamed type replaces the old one and its cards carry the new name.
    // Throws CustomerError "卡类型不能为空!!" or "赠送编码不能为空!" before
    // anything is written.
    Outcome save(Transaction &tx, QString &opening, const DocumentRecord &head, const QList<DocumentRecord> &lines);
    // Deletes the type and its lines; the cards of the type stay as they are.
    void remove(Transaction &tx, const QString &type);

private:
    QString nameIs(const QString &column = QStringLiteral("CardType")) const;
    Database &m_db;
};

// A service item's stored code and name (a line's code typed in the card
// editors); nullopt when tServiceItem lacks it.
std::optional<QPair<QString, QString>> serviceItemOf(Database &db, const QString &code);

// Reads a stored row into a record (every column as the driver gives it).
class SqlQuery;
DocumentRecord recordOfRow(SqlQuery &q);

} // namespace qz
