#pragma once

#include "app/front/SettlementBillService.h"

namespace qz {

class Database;
class Transaction;

// The save of a quick bill (KX): its service lines are the lines of the
// chosen quick item set (SItemQs), generated inside the save's unit of
// work, then the bill goes through the settlement bill save of the quick
// kind (number, re-save, card uses and points, reversal).
//
// Each line decides once whether it is gifted: in gift mode (the card's
// gifted counts are used and the bill has a card) a line is gifted while
// the card has a use of its item left, counted before anything is taken
// (the uses the stored version took count as given back). A gifted line is
// 赠送 at 0 and takes one use; every other line is 客付 at the price after
// the head's discount (XZhe in 折). The head's totals are the sum of the
// lines that are not gifted: STimesAmount, TimesAmount after XZhe, and
// TotalAmount = TimesAmount; SType is 赠送 in gift mode, else 客付. A 折后价
// the operator typed (SettlementBill::priceTyped) is kept as TimesAmount
// and TotalAmount ("折后价不能小于0!" below 0).
//
// A stored bill whose set is gone (or empty) keeps its stored lines.
class QuickBillService {
public:
    explicit QuickBillService(SettlementBillService &bills);

    DocumentSaveResult save(Transaction &tx, SettlementBill &bill, bool giftMode);
    // The same in a unit of its own, committed.
    DocumentSaveResult save(SettlementBill &bill, bool giftMode);

    // The set's total as the editor shows it before the save: the lines of
    // the set that would not be gifted (read now, without a lock).
    static Money setTotal(Database &db, const QString &setCode, const QString &cardNo, bool giftMode);

private:
    struct SetLine {
        QString code, name;
        Money price, qty;
    };
    static QList<SetLine> setLines(Database &db, const QString &setCode);
    QList<SetLine> storedLines(const QString &billNo);
    // STime of the card's row of the item (0 without one); `used` gets its SYTime.
    static int usesLeft(Database &db, const QString &cardNo, const QString &itemCode, bool lock, int *used = nullptr);

    SettlementBillService &m_bills;
    Database &m_db;
};

} // namespace qz
