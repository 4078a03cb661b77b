#pragma once

#include "app/shell/BoundStatement.h"

#include <QDate>
#include <QString>

namespace qz {

class Dialect;

// The history of a vehicle and its customer while a bill is written
// (美容历史查询): four tabs over the bills, their service lines, their
// material lines and the customer's bills within a date range. Each tab has
// its right in the report centre; a tab whose right is refused runs nothing.
class ServiceHistory {
public:
    enum Tab { Bills = 0, ServiceLines = 1, MaterialLines = 2, CustomerBills = 3 };

    // 车辆美容历史, 项目美容历史, 材料美容历史, 客户美容历史.
    static QString caption(Tab tab);
    // The tab's operation in module 报表中心 (美容历史工单别 ...).
    static QString right(Tab tab);
    // The range a new window starts with: the same day of the previous
    // month (the month's last day when it has no such day) to today.
    static QDate defaultFrom(const QDate &today) { return today.addMonths(-1); }

    // The tab's statement: dates compared by day, bound; the plate and the
    // customer code by the code rule. The bill tabs carry NoReceiv =
    // TotalAmount - Received - DecAmount.
    static BoundStatement statement(Tab tab, const QString &plate, const QString &customer, const QDate &from,
                                    const QDate &to, const Dialect &d);
};

} // namespace qz
