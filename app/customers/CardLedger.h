#pragma once

#include "platform/Money.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qz {

class Database;
class Transaction;

// A refusal of the card ledger. `message()` is the text a window shows.
class CardError : public std::runtime_error {
public:
    explicit CardError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// What a card holds, as read.
struct CardBalance {
    Money amount;  // stored value
    Money points;  // AddVal
    QString state; // 使用, 停用, 已完卡, 已审核, 废卡
};

// Gifted counts of one service item of a card.
struct GiftedCount {
    int total = 0; // SZTime
    int left = 0;  // STime
    int used = 0;  // SYTime
};

// The card's balance, points and gifted counts as the bills, receipts,
// recharges and points bills change them. Every change runs inside the
// caller's unit of work: the card row is locked first (PostgreSQL FOR
// UPDATE; SQLite the caller's write transaction), the rules are checked in
// C++ on the values read under that lock, and the columns are written as
// relative updates, so changes from other counters add up. A balance or
// points total past what both engines store exactly is refused, naming it
// and the limit. Card numbers and item codes follow the code rule; one that
// could not be written (a NUL) names no card or row, on both engines. A
// refusal throws CardError and leaves the card as it was (the caller's unit
// then fails).
class CardLedger {
public:
    explicit CardLedger(Database &db);
    ~CardLedger();

    // Locks the cards of the numbers given (unknown ones are skipped) in
    // the order of their numbers (the code rule's), before a unit changes
    // more than one card: every unit takes its card locks in this one
    // order, after its stock rows, so two counters never wait crosswise.
    void lockInOrder(Transaction &tx, const QStringList &cardNos);

    // A card payment: amount > 0; refused for 已完卡 and 废卡 and when the
    // balance is short. A payment leaving exactly 0 makes the card 已完卡.
    void pay(Transaction &tx, const QString &cardNo, Money amount);
    // Gives back a payment of a deleted or re-saved bill: amount > 0. A card
    // that payment had used up (已完卡) is in use again.
    void refund(Transaction &tx, const QString &cardNo, Money amount);

    // A recharge: adds amount (> 0) to the balance; the state stays.
    void deposit(Transaction &tx, const QString &cardNo, Money amount);
    // Takes a recharge back: amount > 0, refused when the balance is short;
    // the state stays.
    void withdraw(Transaction &tx, const QString &cardNo, Money amount);

    // Points: both take points >= 0; taking more than the card holds is refused.
    void addPoints(Transaction &tx, const QString &cardNo, Money points);
    void takePoints(Transaction &tx, const QString &cardNo, Money points);

    // A bill line paid as 赠送 takes one use of the item while STime > 0;
    // false when none was left (or the card has no such row).
    bool drawGiftedUse(Transaction &tx, const QString &cardNo, const QString &itemCode);
    // Gives back a use a bill took (the bill records which lines drew)
    // where the card still holds it: false, and nothing changed, when the
    // card's counts were edited by hand meanwhile (修改赠次) so that the row
    // is gone or shows no used time. The bill is then changed or deleted
    // all the same; its use is not made up out of nothing.
    bool returnGiftedUse(Transaction &tx, const QString &cardNo, const QString &itemCode);
    // Adds n (> 0) to STime and SZTime; a new row goes to the end of the
    // card's ItemIndex. Code and name are checked as every write checks
    // them (ValueRefused).
    void grantGifted(Transaction &tx, const QString &cardNo, const QString &itemCode, const QString &itemName,
                     int n);
    // Takes back n (> 0) granted times from STime and SZTime; refused when
    // fewer than n are left.
    void revokeGifted(Transaction &tx, const QString &cardNo, const QString &itemCode, int n);
    // Grants each gifted service of the card type, in the type's order.
    void grantTypeServices(Transaction &tx, const QString &cardNo, const QString &cardType);

    // The typed password against the stored one, compared exactly (case and
    // blanks count). An unknown card is false; a card without password
    // (NULL or empty) accepts only the empty entry.
    bool checkPassword(const QString &cardNo, const QString &typed);

    // Read without a lock; nullopt for an unknown card or item row.
    std::optional<CardBalance> balance(const QString &cardNo);
    std::optional<GiftedCount> gifted(const QString &cardNo, const QString &itemCode);

private:
    struct Prepared;
    Prepared &q();
    qlonglong lockCard(const QString &cardNo, CardBalance *read);
    Database &m_db;
    std::unique_ptr<Prepared> m_q;
    QString m_lockedNo; // the number of the card lockCard read last
};

} // namespace qz
