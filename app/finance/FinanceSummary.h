#pragma once

#include "app/finance/Period.h"
#include "platform/Money.h"

#include <QList>
#include <QString>
#include <optional>

namespace qz {

class Database;

// One row of the financial statement: a separator (VostrelID 1), a heading
// (a label without amount) or a label with its amount.
struct StatementRow {
    bool separator = false;
    QString remark;
    std::optional<Money> value;

    bool operator==(const StatementRow &) const = default;
};

// The shop's profit-and-cash statement for a period ("财务统计"): the sums
// of the settlement bills, purchases, purchase returns, sales, sales
// returns, other income and expenses, card recharges and receipts, in the
// statement's order with its labels, and the profit. Writes nothing.
class FinanceSummary {
public:
    explicit FinanceSummary(Database &db) : m_db(db) {}

    // Every sum is read in one snapshot; the rows come only when every read
    // succeeded (an error throws and gives none). A missing amount counts
    // as 0, and a sum over no rows is 0.
    QList<StatementRow> compute(const Period &period);

    // The row of the profit ("总利润", ten blanks before it).
    static QString profitLabel();

private:
    Database &m_db;
};

} // namespace qz
