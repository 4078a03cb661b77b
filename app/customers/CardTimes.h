#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace qz {

class Database;
class Transaction;

// One gifted service count of a card as the count editor shows it.
struct GiftedLine {
    QString code;  // SItemCode
    QString name;  // SItemName
    int total = 0; // SZTime
    int left = 0;  // STime
    int used = 0;  // SYTime
};

// The hand editor of a card's gifted counts. The save, under the card's
// lock, writes each row the operator changed as the difference to what the
// editor loaded (its name only when the operator changed it), deletes the
// rows removed and adds the new ones, so a bill's draw made meanwhile stays.
// A loaded row another counter removed meanwhile is not added back; when the
// operator changed it, or changed a name another counter changed too, the
// save is refused with RowChangedElsewhere before anything is written. The
// counts are stored as entered (no relation between them is kept), but never
// below 0.
class CardTimeStore {
public:
    explicit CardTimeStore(Database &db) : m_db(db) {}

    QList<GiftedLine> load(const QString &cardNo);
    // Throws CustomerError: "卡号不能为空!!", "配件编码不能为空!", a count
    // below 0 "赠送次数不能小于0!" (also when the result of the difference
    // would be), a code twice "赠送项目重复!".
    // `cardId`, when given, is the ID of the card the editor read: a card
    // deleted and issued again under its number since is not that card, and
    // the save is refused (RowChangedElsewhere).
    void save(Transaction &tx, const QString &cardNo, const QList<GiftedLine> &loaded, const QList<GiftedLine> &edited,
              const QVariant &cardId = QVariant());

private:
    Database &m_db;
};

} // namespace qz
