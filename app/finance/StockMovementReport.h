#pragma once

#include "platform/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <map>

namespace qz {

class Database;

// What the stock statistics cover: whole days, and optionally one item (an
// item code wins over a category), the items of a category and its
// sub-categories (tMaterial.SortKey prefix), a shop and a warehouse.
struct StockFilter {
    QDate from, to;
    QString itemCode;
    QString sortKey;
    QString shopNo;
    QString storageNo;
};

// One item of the summary ("进销存汇总统计"): opening, in, out and closing
// quantity and value at cost.
struct StockSummaryRow {
    QString itemCode, itemName, unitCode, model;
    Money firstQty, firstSum, inQty, inSum, outQty, outSum, stkQty, stkSum;
};

// One row of the detail ("进销存明细统计"): per item an opening row "期初",
// its movements by date and entry with the running balance, and "期末".
struct StockDetailRow {
    QString itemCode;
    QString opType;
    QDateTime dates;
    QString billNo;
    Money inQty, inPrice, inSum, outQty, outPrice, outSum, stkQty, stkSum;
    QString brief;
};

// The stock movement of a period, computed per call from the opening stock
// (t_FirstIn) and the stock journal, so two counters never see each
// other's results. Values are at cost: in = purchases, stocktaking
// differences (signed) and transfers in less purchase returns, plus the
// value of cost changes; out = sales, repairs and transfers out less sales
// returns. Only journal rows that moved stock count, and cost changes.
// Opening = t_FirstIn plus the movements before the period; closing =
// opening + in - out. A reversed period (isReversedPeriod) gives no rows.
class StockMovementReport {
public:
    explicit StockMovementReport(Database &db) : m_db(db) {}

    QList<StockSummaryRow> summary(const StockFilter &filter);
    QList<StockDetailRow> detail(const StockFilter &filter);

    // The footer: the column sums of a summary.
    static StockSummaryRow totals(const QList<StockSummaryRow> &rows);

    static QString openingWord() { return QStringLiteral("期初"); }
    static QString closingWord() { return QStringLiteral("期末"); }

private:
    Database &m_db;
};

} // namespace qz

// Texts and exact amounts only: a list of summary rows grows by moving its
// memory, not row by row.
Q_DECLARE_TYPEINFO(qz::StockSummaryRow, Q_RELOCATABLE_TYPE);
