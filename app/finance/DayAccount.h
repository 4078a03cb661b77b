#pragma once

#include "app/documents/ShownRow.h"
#include "app/shell/RuleRefusal.h"
#include "platform/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace qz {

class Database;
class Transaction;

// One row of other income or expense (t_DayAccount).
struct DayAccountEntry {
    QVariant id; // null for a new row
    QDateTime billDate;
    QString remark;
    QString jd; // 收入 or 支出
    QString billType, charger;
    Money jAmount, dAmount;
};

// The income/expense rule of a row: an expense (支出) keeps only its
// expense amount, anything else only its income amount.
class DayAccountRule {
public:
    static QString income() { return QStringLiteral("收入"); }
    static QString expense() { return QStringLiteral("支出"); }
    // A new row: income, on the day the list shows.
    static DayAccountEntry newEntry(const QDate &listDate);
    static void normalise(DayAccountEntry &e);
};

// A refusal the dialog or the list shows as it is.
class DayAccountError : public RuleRefusal {
public:
    using RuleRefusal::RuleRefusal;
};

// Stores and deletes rows of other income and expenses, each in the
// caller's unit of work. Every save writes the current shop; another
// shop's row is neither changed nor deleted.
class DayAccountService {
public:
    DayAccountService(Database &db, QString shopNo) : m_db(db), m_shopNo(std::move(shopNo)) {}

    // Adds a row (its id null). A row without a date is refused
    // ("日期不能为空!"): it would belong to no day's list nor any total.
    // Returns the row's ID.
    QVariant save(Transaction &tx, DayAccountEntry entry);
    // Stores the edit of the stored row `shown.id`: `shown` as the list read
    // it, `edited` as the operator left it. Only the fields the operator
    // changed are written (an amount corrected at another counter stays
    // when only 经手人 was typed here). A changed field another counter
    // changed too, or a row deleted meanwhile, is refused
    // (RowChangedElsewhere) and nothing is written; 收支 and its two
    // amounts count as one field, so the rule keeps holding.
    void save(Transaction &tx, const DayAccountEntry &shown, DayAccountEntry edited);
    void remove(Transaction &tx, const QVariant &id);

    // An entry by column, as shown and as edited.
    static ShownRow shownRow(const DayAccountEntry &shown, const DayAccountEntry &edited);

    static QString noDateMessage() { return QStringLiteral("日期不能为空!"); }

private:
    // The stored row's shop; throws when the row is gone.
    QString storedShop(const QVariant &id);
    // The entry's values as written, checked as every write checks them.
    QVariantList checkedValues(const DayAccountEntry &e);
    Database &m_db;
    QString m_shopNo;
};

} // namespace qz
