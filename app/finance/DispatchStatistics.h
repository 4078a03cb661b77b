#pragma once

#include "app/finance/Period.h"
#include "app/shell/BoundStatement.h"

#include <QStringList>

namespace qz {

class Dialect;

// Labour hours and commissions per worker that dispatch gave to the
// settlement bills entered in a period ("美容派工统计").
class DispatchStatistics {
public:
    explicit DispatchStatistics(const Dialect &dialect) : m_dialect(dialect) {}

    // MainWorker, TimeQty, TimeAmount per worker.
    BoundStatement perWorker(const Period &period) const;
    // TimeQty, TimeAmount over every worker.
    BoundStatement totals(const Period &period) const;

    // 查明细: the report "美容派工统计" of the form "报表中心" with the start,
    // the end and the worker; empty (nothing to run) without a worker.
    static QStringList detailValues(const Period &period, const QString &worker);
    static QString detailFormName() { return QStringLiteral("报表中心"); }
    static QString detailReportName() { return QStringLiteral("美容派工统计"); }

private:
    BoundStatement build(const Period &period, bool perWorker) const;
    const Dialect &m_dialect;
};

} // namespace qz
