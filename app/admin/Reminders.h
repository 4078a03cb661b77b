#pragma once

#include "app/shell/BoundStatement.h"

#include <QDate>
#include <QString>

namespace qz {

class Dialect;

// The daily reminders: what each tab lists for a date range and the one
// filter typed (a customer code or name on the vehicle and bill tabs, a
// warehouse code or name on the stock tabs). Every typed value is bound.
enum class ReminderTab {
    Maintenance, // 养护车: SanbaoDate in the range
    YearlyCheck, // 年审车
    QuarterCheck, // 季审车
    Insurance,   // 保险车
    Birthday,    // 客户生日: day and month of the from date, any year
    Notes,       // 重要事项: bills in the range
    OverStock,   // 库存超上限: this shop
    UnderStock,  // 库存超下限: this shop
};

struct ReminderFilter {
    QDate from;
    QDate to; // both ends included
    QString code;
    QString name;
    QString shopNo;
};

// Whether the tab lists stock (warehouse filters, no dates).
bool isStockReminder(ReminderTab tab);

// The tab's statement and its values.
BoundStatement reminderStatement(const Dialect &dialect, ReminderTab tab, const ReminderFilter &filter);

} // namespace qz
