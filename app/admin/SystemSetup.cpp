/*
 * Moves the system setup between its two stores, the first row of tReportTitle and the settings
 * file, and fills missing input codes. SystemSetup::load merges both stores into one SetupValues.
 * SystemSetup::save goes the other way in a fixed order: check, write the row through writeRow in
 * one unit of work, write the file, then update the running program's AppOptions. Since the row
 * goes first, a settings file that cannot be written does not undo it. GenerateInputCodes shares
 * no state with the class and works in a transaction its caller owns.
 */
#include "app/admin/SystemSetup.h"

#include "app/shell/AppOptions.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/QzIniFile.h"
#include "framework/controls/QzInputCodes.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <vector>

namespace qz {

namespace {

const QString kPlateSection = QStringLiteral("联系公司");
const QString kPlateKey = QStringLiteral("车牌前导");
const QString kParamSection = QStringLiteral("参数");
const QString kReminderKey = QStringLiteral("每日提醒");
const QString kMainSection = QStringLiteral("主界面");
const QString kHomeKey = QStringLiteral("主页");

// Turns a failed read into the fallback, so load still gives usable values when the settings file
// cannot be read.
QString iniText(const QString &file, const QString &section, const QString &key, const QString &fallback)
{
    try {
        return ReadIniValue(file, section, key, fallback).toString();
    } catch (const std::exception &) {
        return fallback;
    }
}

// A null column converts to 0 and so reads as false, as does text that is not a number.
bool isTrue(const QVariant &v)
{
    return v.toInt() != 0;
}

} // namespace

SetupValues SystemSetup::load()
{
    SetupValues v;
    // The member's own initial value goes in as the fallback, so the defaults are kept in one
    // place, the SetupValues struct.
    v.platePrefix = iniText(m_ini, kPlateSection, kPlateKey, v.platePrefix);
    // Only the exact text 是 switches the reminder on; 否 or other text switches it off. With 是 as
    // the fallback, a failed read leaves it on.
    v.dailyReminder = iniText(m_ini, kParamSection, kReminderKey, QStringLiteral("是")) == QStringLiteral("是");
    v.homePage = iniText(m_ini, kMainSection, kHomeKey, v.homePage);
    // Columns are read by position below, so this list and the indexes 0 to 11 must change
    // together. The ordering and limit match those in writeRow, so the row shown is the row that
    // save overwrites.
    SqlQuery q(m_db, QStringLiteral("SELECT isStock, isHgf, Hgf, IsZdisc, IscZdisc, IsBackup, XfRate, CorpName, "
                                    "CorpTel, CorpFax, CorpAddr, LinkMen FROM tReportTitle ORDER BY Id ")
                         + m_db.dialect().limit(1));
    q.exec();
    // With no row yet, the defaults of SetupValues stand, and the first save inserts one.
    if (q.next()) {
        v.useStock = isTrue(q.value(0));
        v.mgmtFee = isTrue(q.value(1));
        v.rateText = Money::fromVariant(q.value(2)).toString();
        v.workDiscountOnTotal = isTrue(q.value(3));
        v.materialDiscountOnTotal = isTrue(q.value(4));
        v.backupOnExit = isTrue(q.value(5));
        v.pointsRateText = Money::fromVariant(q.value(6)).toString();
        v.corpName = q.value(7).toString();
        v.corpTel = q.value(8).toString();
        v.corpFax = q.value(9).toString();
        v.corpAddr = q.value(10).toString();
        v.linkMen = q.value(11).toString();
    }
    return v;
}

// Overwrites the first row by Id, or inserts one when the table is empty. The rates come in
// already parsed, because v still holds them as typed text.
void SystemSetup::writeRow(Transaction &tx, const SetupValues &v, const Money &rate, const Money &pointsRate)
{
    WorkScope work(tx, m_db);
    bool found = false;
    // The found flag, not the id, decides between update and insert.
    const QVariant id = m_db.scalar(QStringLiteral("SELECT Id FROM tReportTitle ORDER BY Id ") + m_db.dialect().limit(1),
                                    {}, &found);
    // The order is that of the column lists in both statements below. INSERT takes these twelve
    // values as they are; UPDATE adds the id as a thirteenth for its WHERE. The ticks are stored
    // as 0 or 1, which isTrue reads back.
    const QVariantList values = {v.corpName, v.corpTel, v.corpFax, v.corpAddr, v.linkMen, int(v.useStock),
                                 int(v.mgmtFee), QVariant::fromValue(rate), int(v.workDiscountOnTotal),
                                 int(v.materialDiscountOnTotal), int(v.backupOnExit), QVariant::fromValue(pointsRate)};
    if (found) {
        m_db.exec(QStringLiteral("UPDATE tReportTitle SET CorpName = ?, CorpTel = ?, CorpFax = ?, CorpAddr = ?, "
                                 "LinkMen = ?, isStock = ?, isHgf = ?, Hgf = ?, IsZdisc = ?, IscZdisc = ?, "
                                 "IsBackup = ?, XfRate = ? WHERE Id = ?"),
                  values + QVariantList{id});
    } else {
        m_db.exec(QStringLiteral("INSERT INTO tReportTitle (CorpName, CorpTel, CorpFax, CorpAddr, LinkMen, isStock, "
                                 "isHgf, Hgf, IsZdisc, IscZdisc, IsBackup, XfRate) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                  values);
    }
}

QString SystemSetup::save(const SetupValues &v, AppOptions &options)
{
    // Everything is checked before anything is written.
    QString why;
    // Text of blanks only becomes "0" and " 5 " becomes "5" before parsing, so an empty box is not
    // refused as a bad number.
    const QString rateText = v.rateText.trimmed().isEmpty() ? QStringLiteral("0") : v.rateText.trimmed();
    const std::optional<Money> rate = Money::parse(rateText, &why);
    if (!rate)
        return why;
    const QString pointsText = v.pointsRateText.trimmed().isEmpty() ? QStringLiteral("0") : v.pointsRateText.trimmed();
    const std::optional<Money> points = Money::parse(pointsText, &why);
    if (!points)
        return why;
    // Texts too long for their columns are refused alike on both engines.
    try {
        const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("tReportTitle"));
        const std::pair<const char *, QString> texts[] = {{"CorpName", v.corpName}, {"CorpTel", v.corpTel},
                                                          {"CorpFax", v.corpFax},   {"CorpAddr", v.corpAddr},
                                                          {"LinkMen", v.linkMen}};
        for (const auto &[column, text] : texts)
            limits.check(QLatin1String(column), text);
        // A rate that parses can still be refused by its column, so the parsed amounts are checked
        // here too, before the transaction starts.
        limits.check(QStringLiteral("Hgf"), QVariant::fromValue(*rate));
        limits.check(QStringLiteral("XfRate"), QVariant::fromValue(*points));
    } catch (const ValueRefused &e) {
        return e.message();
    }

    // A database error is not caught here: it leaves save before the settings file or the options
    // are touched.
    runUnit(m_db, [&](Transaction &tx) { writeRow(tx, v, *rate, *points); });

    // The three settings of the settings file in one write: all of them or
    // none, the earlier file kept whole when it cannot be written.
    QString unsaved;
    try {
        QzIniFile ini(m_ini);
        ini.setValue(kMainSection, kHomeKey, v.homePage);
        ini.setValue(kParamSection, kReminderKey, v.dailyReminder ? QStringLiteral("是") : QStringLiteral("否"));
        ini.setValue(kPlateSection, kPlateKey, v.platePrefix);
        ini.save();
        // Set only after ini.save() has returned, so the running program does not take a reminder
        // setting that the file failed to keep.
        options.ShowDailyReminder = v.dailyReminder;
    } catch (const IniWriteError &e) {
        unsaved = e.message();
    }

    // These follow the committed row, so they are applied even when the settings file was refused
    // and unsaved carries the reason.
    options.UseStock = v.useStock;
    options.UseMgmtFee = v.mgmtFee;
    options.MgmtFeeRate = v.mgmtFee ? *rate : Money();
    options.WorkDiscountOnTotal = v.workDiscountOnTotal;
    options.MaterialDiscountOnTotal = v.materialDiscountOnTotal;
    options.BackupOnExit = v.backupOnExit;
    return unsaved;
}

int GenerateInputCodes(Transaction &tx, Database &db)
{
    WorkScope work(tx, db);
    // One table to fill; a limit of 0 means all its rows are read.
    struct Source {
        QString table;
        QString key; // the row's unique key
        QString name;
        QString order;
        int limit;
    };
    // In t_Model the name is its own key, so Model is both read for the codes and used to find the
    // row again.
    const Source sources[] = {
        {QStringLiteral("t_Stock"), QStringLiteral("ID"), QStringLiteral("ItemName"), QStringLiteral(" ORDER BY ID"), 100000},
        {QStringLiteral("tServiceItem"), QStringLiteral("SItemCode"), QStringLiteral("SItemName"), QString(), 100000},
        {QStringLiteral("t_Model"), QStringLiteral("Model"), QStringLiteral("Model"), QString(), 0}};
    const ImeDictionary &dict = ImeDictionary::shared();
    int filled = 0;
    for (const Source &s : sources) {
        // The rows to fill are read first, then written with one prepared
        // statement.
        QString sql = QStringLiteral("SELECT %1, %2, PY FROM %3").arg(s.key, s.name, s.table) + s.order;
        if (s.limit)
            sql += db.dialect().limit(s.limit);
        std::vector<std::pair<QVariant, InputCodes>> rows;
        {
            // The inner block ends the reading query before the first update runs on the same
            // table.
            SqlQuery q(db, sql);
            q.exec();
            while (q.next()) {
                const QString name = q.value(1).toString();
                // Testing the text here treats a null PY and an empty one alike. Rows skipped here
                // still count towards the limit, which the SELECT applies.
                if (name.isEmpty() || !q.value(2).toString().isEmpty())
                    continue;
                rows.emplace_back(q.value(0), dict.codes(name));
            }
        }
        // Table and key names come from the fixed list above; the codes and the row's key are
        // bound as parameters.
        SqlQuery update(db, QStringLiteral("UPDATE %1 SET PY = ?, WBH = ?, WB = ? WHERE %2 = ?").arg(s.table, s.key));
        for (const auto &[id, codes] : rows)
            update.exec({codes.py, codes.wbh, codes.wb, id});
        filled += int(rows.size());
    }
    return filled;
}

} // namespace qz
