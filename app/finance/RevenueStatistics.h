#pragma once

#include "app/shell/BoundStatement.h"

#include <QDate>
#include <QString>
#include <optional>

namespace qz {

class Dialect;

// The settlement-bill revenue ("统计分析") in three views: the daily
// journal, the days of a month and the months of all years. Each view is
// one statement with bound values; the window shows it as it comes.
class RevenueStatistics {
public:
    explicit RevenueStatistics(const Dialect &dialect) : m_dialect(dialect) {}

    // 日记账: one row per day with bills (only `day` when given), with the
    // day's receipts in cash, cheque and other (of the same shop when one
    // is given).
    BoundStatement dailyJournal(const std::optional<QDate> &day, const QString &shopNo) const;
    // 月营业统计: the days of the month yyyymm.
    BoundStatement month(int yearMonth, const QString &shopNo) const;
    // 年营业统计: one row per month.
    BoundStatement years(const QString &shopNo) const;

    // The month typed into "输入月份": six digits, a month 01 to 12;
    // anything else (such as "2003-7") is nullopt.
    static std::optional<int> parseMonth(const QString &typed);
    // The month proposed: year × 100 + month.
    static int monthOf(const QDate &d) { return d.year() * 100 + d.month(); }
    static QString badMonthMessage();

private:
    QString alias(const QString &name) const;
    QString sums() const;
    const Dialect &m_dialect;
};

} // namespace qz
