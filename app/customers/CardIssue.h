#pragma once

#include "app/customers/CardTypes.h"
#include "app/documents/DocumentRecord.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace qz {

class Database;
class Transaction;

// The rules of the card editor's head: what a card type and the kind boxes
// set. Each answers the fields to change (names of t_Card's columns).
class CardHeadRules {
public:
    // The head of a new card: issue date and start today, a year of
    // validity, in use, value card, the current shop.
    static DocumentRecord newCard(const QDate &today, const QString &shopNo);
    // A type chosen: FirstSum, discounts, Rebate and the kind flags from the
    // type; the balance 0 for a times or period card, else the preset; a
    // period card's EndDate today + the type's months.
    static DocumentRecord typeApplied(const CardTypePreset &type, const QDate &today);
    // A kind box changed by the user: 卡余额 0 when either box is ticked,
    // else 预收金额; with a stored type, EndDate today + its months for a
    // period card, else a year.
    static DocumentRecord kindApplied(bool timeCard, bool dateCard, Money firstSum,
                                      const std::optional<CardTypePreset> &type, const QDate &today);
};

// What the card editor hands to the save.
struct CardEdit {
    QString openingNo;          // the stored card being edited; "" for a new one
    DocumentRecord loadedHead;  // t_Card's row as the editor loaded it; empty for a new card
    DocumentRecord head;        // t_Card's columns as edited
    QList<DocumentRecord> vehicles;
    QString confirmPassword;    // 确认密码
    QString shopNo;             // the current shop
};

// The save of the card editor, in one unit of work:
// - a new card is inserted; a stored card gets only the columns the editor
//   owns (never AddVal), and a 卡余额 the operator changed goes in as the
//   difference to what was loaded, so payments made meanwhile stay;
// - the vehicles are written anew;
// - a card without gifted counts gets its type's;
// - the issue row "美容卡预收" is written anew with the card's balance as
//   stored now;
// - the customer's CardNo names the card; a previous customer's is cleared
//   where it named this card.
// A check that fails throws CustomerError with the editor's message before
// anything is written; so does a value no engine gives back as typed (a
// number or text with half a surrogate pair, a balance past what Money
// stores), naming the field.
class CardStore {
public:
    explicit CardStore(Database &db) : m_db(db) {}

    bool exists(const QString &cardNo);
    // The field rule of 卡号: a number another stored card has (the edited
    // card's own number is accepted).
    bool isOtherStored(const QString &typed, const QString &openingNo);
    // 卡号 after a customer was picked into the head: the customer's recorded
    // card number while no stored card has it yet (the card recorded for
    // the customer is the one being issued); otherwise 卡号 keeps what it
    // held: a customer who holds a card gets a second one under the number
    // typed, a customer without a recorded number leaves the typed number,
    // and a stored card keeps its own.
    QString numberAfterCustomerPick(const QString &held, const QString &recorded, const QString &openingNo);
    // The stored card's row and its vehicles in ItemIndex order.
    DocumentRecord loadCard(const QString &cardNo);
    QList<DocumentRecord> loadVehicles(const QString &cardNo);

    void save(Transaction &tx, const CardEdit &edit);

private:
    QString cardIs(const QString &column = QStringLiteral("CardNo")) const;
    void check(const CardEdit &edit);
    void write(Transaction &tx, const CardEdit &edit);
    void insertCard(const DocumentRecord &head);
    // The stored card's row, locked; nullopt when there is none.
    std::optional<QVariantMap> lockStored(const QString &cardNo);
    // Checks the locked card against the editor's copy and writes what the
    // operator changed.
    void updateCard(const CardEdit &edit, const QVariantMap &stored);
    Database &m_db;
};

} // namespace qz
