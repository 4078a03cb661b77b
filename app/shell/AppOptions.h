#pragma once

#include "platform/Money.h"

#include <QDate>
#include <QStringList>

namespace qz {

class Database;

// The account set's business switches, loaded from its options row when the
// main form is made and changed again when the system setup saves them.
// They live until the program ends.
struct AppOptions {
    bool UseStock = false;                // isStock: bills move stock
    bool UseMgmtFee = false;              // isHgf: material management fee
    Money MgmtFeeRate;                    // Hgf: the fee rate (0.16 = 16 %)
    bool WorkDiscountOnTotal = false;     // IsZdisc: whole-bill labour discount
    bool MaterialDiscountOnTotal = false; // IscZdisc: whole-bill material discount
    Money PointsRate;                     // XfRate: card points per amount
    bool BackupOnExit = false;            // IsBackup: backup question on exit
    bool ShowDailyReminder = true;        // INC.ini [参数] 每日提醒 = 是
};

AppOptions &appOptions();

// Loads the first row of tReportTitle into the options; an account set
// without a row keeps every switch off.
void LoadOptionsRow(Database &db, AppOptions &options);

// INC.ini [参数] 每日提醒, default "是".
bool ReadShowDailyReminder();

// Stops every date card whose EndDate lies before `today` (a card ending
// today still runs today). Returns the number of cards stopped.
int ExpireDateCards(Database &db, const QDate &today);

// The report centre's rule names for the menu, in their list order.
QStringList ReportCentreRuleNames(Database &db);

// Whether the report centre keeps a rule of that name (blanks around the
// stored name ignored). The query library runs a missing rule silently.
bool ReportCentreHasRule(Database &db, const QString &reportName);

// What the report centre says of a report it does not keep.
QString MissingCentreReportText(const QString &reportName);

// The form name under which the report centre's rules are kept.
inline QString reportCentreFormName() { return QStringLiteral("报表中心"); }

} // namespace qz
