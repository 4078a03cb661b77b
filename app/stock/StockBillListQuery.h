#pragma once

#include "app/shell/BoundStatement.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace qz {

class Dialect;

// One footer sum of a bill list: its caption ("金额", "已付" ...) and the
// money expression summed over the listed heads ("TotalAmount",
// "TotalAmount - Payed").
struct BillListTotal {
    QString caption;    // the column alias of the sums query
    QString expression;
    QString label = {};     // the footer's label when it differs from the caption (销售管理: 已付 shown as 已收)
    bool inFooter = true;   // false: in the sums query (and the print) only
};

// The two statements of a bill list: the heads (every column, plus any
// extra columns such as NoReceiv) and one row of footer sums over the
// same heads (empty when the list sums nothing).
struct BillListStatements {
    BoundStatement main;
    BoundStatement totals;
};

// What a list of stock bills reads from its head table: the bills of one
// day, of a find condition, or none (the silent 查询 right refused). The
// day is BillDate >= the day and < the next day, so heads stored with a
// time still show and the index on BillDate serves.
class BillListQuery {
public:
    // `table` must be a plain identifier (it is put into the statements).
    BillListQuery(QString table, QList<BillListTotal> totals, QString extraColumns = QString());

    BillListStatements forDay(const QDate &day) const;
    BillListStatements none() const;
    // Every row (the lists without a day: 期初库存, 库存管理 ...).
    BillListStatements all() const;
    // `where` is the find dialog's " Where ..." (empty: every bill) with its values.
    BillListStatements forCondition(const QString &where, const QVariantList &values) const;

    QString table() const { return m_table; }
    const QList<BillListTotal> &totals() const { return m_totals; }

private:
    BillListStatements build(const QString &where, const QVariantList &values) const;
    QString m_table;
    QList<BillListTotal> m_totals;
    QString m_extra;
};

} // namespace qz
