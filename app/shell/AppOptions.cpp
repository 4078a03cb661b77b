/*
 * Fills the business switches from the account set's database, reads the daily reminder choice
 * from an ini file, stops expired date cards and looks up report centre rules. LoadOptionsRow
 * writes into whichever object it is given, so the shared options change only when appOptions() is
 * passed. ReadShowDailyReminder just returns its answer and stores nothing.
 */
#include "app/shell/AppOptions.h"

#include "db/Schema.h"
#include "framework/controls/QzFormUtils.h"
#include "platform/Database.h"

#include <algorithm>

namespace qz {

AppOptions &appOptions()
{
    static AppOptions options;
    return options;
}

void LoadOptionsRow(Database &db, AppOptions &options)
{
    SqlQuery q(db, QStringLiteral("SELECT isStock, isHgf, Hgf, IsZdisc, IscZdisc, IsBackup, XfRate "
                                  "FROM tReportTitle ORDER BY Id ") + db.dialect().limit(1));
    q.exec();
    const AppOptions defaults;
    if (!q.next()) {
        // Reset field by field: assigning the defaults whole would also overwrite
        // ShowDailyReminder, which does not come from this row.
        options.UseStock = defaults.UseStock;
        options.UseMgmtFee = defaults.UseMgmtFee;
        options.MgmtFeeRate = defaults.MgmtFeeRate;
        options.WorkDiscountOnTotal = defaults.WorkDiscountOnTotal;
        options.MaterialDiscountOnTotal = defaults.MaterialDiscountOnTotal;
        options.BackupOnExit = defaults.BackupOnExit;
        options.PointsRate = defaults.PointsRate;
        return;
    }
    // Values are read by position, so the order here must match the SELECT list; a NULL flag
    // converts to 0 and reads as off.
    options.UseStock = q.value(0).toInt() != 0;
    options.UseMgmtFee = q.value(1).toInt() != 0;
    options.MgmtFeeRate = Money::fromVariant(q.value(2));
    options.WorkDiscountOnTotal = q.value(3).toInt() != 0;
    options.MaterialDiscountOnTotal = q.value(4).toInt() != 0;
    options.BackupOnExit = q.value(5).toInt() != 0;
    options.PointsRate = Money::fromVariant(q.value(6));
}

bool ReadShowDailyReminder()
{
    return ReadIniValue(AppFilePath(QStringLiteral("INC.ini")), QStringLiteral("参数"), QStringLiteral("每日提醒"),
                        QStringLiteral("是"))
               .toString() == QStringLiteral("是");
}

// The comparison is strict, so an EndDate of exactly today's midnight is kept; a NULL EndDate
// matches nothing and is left alone.
int ExpireDateCards(Database &db, const QDate &today)
{
    // EndDate earlier than today's midnight: the card's last day has passed.
    return db.execCount(QStringLiteral("UPDATE t_Card SET State = ? WHERE EndDate < ? AND IsDateCard = 1"),
                        {QStringLiteral("停用"), today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")});
}

QStringList ReportCentreRuleNames(Database &db)
{
    // Only the report centre's own rules: every menu item runs its rule under
    // that form name.
    return schema::centreReportNames(db);
}

bool ReportCentreHasRule(Database &db, const QString &reportName)
{
    const QStringList names = ReportCentreRuleNames(db);
    // Both sides are trimmed but letter case still counts; an empty list gives false.
    return std::any_of(names.begin(), names.end(),
                       [&](const QString &n) { return n.trimmed() == reportName.trimmed(); });
}

QString MissingCentreReportText(const QString &reportName)
{
    return QStringLiteral("对不起") + reportCentreFormName() + QStringLiteral("--") + reportName +
           QStringLiteral("报表不存在");
}

} // namespace qz
