/*
 * Guards and changes the two keys of the customer data, the customer code in t_Client and the
 * plate in tVehicle. Checks for a new record refuse a key that is empty, does not fit its column
 * or is already stored. A key change makes the same tests inside the caller's transaction, then
 * rewrites the key's own table and the tables listed as carrying it. The file also supplies input
 * codes, new-vehicle defaults and a saved pane height.
 */
#include "app/customers/CustomerMasters.h"

#include "app/customers/CustomerError.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/QzInputCodes.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

namespace qz {

namespace {

// Compares the trimmed value without regard to case, the same way carryOver finds its rows, so a
// key reported as free cannot match a row there either.
bool valueStored(Database &db, const QString &table, const QString &column, const QString &value)
{
    // Nothing stored holds a text that could not be written.
    if (!isWritableText(value))
        return false;
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(table) +
                         db.dialect().equalsNoCase(column, QStringLiteral("?")),
                     {value.trimmed()})
               .toInt() > 0;
}

// A new key value as every column it goes into takes it, before it is
// looked up or written (ValueRefused naming `field`).
void checkKey(Database &db, const CarriedColumn &own, const QList<CarriedColumn> &carried, const QString &value,
              const QString &field)
{
    // The key's own table comes first, so its limit is the first to refuse. A carried column may
    // be narrower, and the value has to fit there too.
    QList<CarriedColumn> all{own};
    all += carried;
    for (const CarriedColumn &c : all)
        ColumnLimits::of(db, c.table).check(c.column, value, field);
}

// The change of a key value in its own table and in every carried column.
void carryOver(Database &db, const CarriedColumn &own, const QList<CarriedColumn> &carried, const QString &oldValue,
               const QString &newValue)
{
    QList<CarriedColumn> all{own};
    all += carried;
    // Checked like every written text: a value no engine keeps as typed is
    // refused before any row moves.
    for (const CarriedColumn &c : all)
        ColumnLimits::of(db, c.table).check(c.column, newValue);
    // Rows are matched without case but written with one spelling: with old code "c01" and new
    // code "C02", rows holding "c01" and "C01" both end up as "C02". Table and column names are
    // put into the text because a placeholder can stand only for a value.
    for (const CarriedColumn &c : all)
        db.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(c.table, c.column) +
                    db.dialect().equalsNoCase(c.column, QStringLiteral("?")),
                {newValue, oldValue.trimmed()});
}

} // namespace

QVariantHash CustomerMaster::inputCodeColumns(const QString &name)
{
    QString py, wbh, wb;
    // The results are passed in the order PY, WBH, WB; swapping the last two would fill the wrong
    // columns.
    GetInputCodes(name.trimmed(), py, wbh, wb);
    return {{QStringLiteral("PY"), py}, {QStringLiteral("WB"), wb}, {QStringLiteral("WBH"), wbh}};
}

void CustomerMaster::checkNewCode(const QString &code)
{
    if (code.trimmed().isEmpty())
        throw CustomerError(QStringLiteral("客户号不能为空！"));
    // No carried columns are checked, since a new customer's code is written to no other table
    // yet. The limit is tested before the lookup, so a value that does not fit is refused without
    // a query on t_Client.
    checkKey(m_db, {QStringLiteral("t_Client"), QStringLiteral("CCode")}, {}, code.trimmed(), QStringLiteral("客户号"));
    if (exists(code))
        throw CustomerError(QStringLiteral("此客户号已经存在,请重新更改!"));
}

bool CustomerMaster::exists(const QString &code)
{
    return valueStored(m_db, QStringLiteral("t_Client"), QStringLiteral("CCode"), code);
}

bool CustomerMaster::hasVehicles(const QString &code)
{
    return valueStored(m_db, QStringLiteral("tVehicle"), QStringLiteral("CCode"), code);
}

// changeCode uses this one list for both the limit check and the updates, so a table added here
// takes part in both.
const QList<CarriedColumn> &CustomerMaster::carriedCode()
{
    static const QList<CarriedColumn> list{{QStringLiteral("tVehicle"), QStringLiteral("CCode")},
                                           {QStringLiteral("t_Card"), QStringLiteral("CCode")}};
    return list;
}

void CustomerMaster::changeCode(Transaction &tx, const QString &oldCode, const QString &newCode)
{
    WorkScope work(tx, m_db);
    const QString code = newCode.trimmed();
    if (code.isEmpty())
        throw CustomerError(QStringLiteral("客户号不能为空！"));
    checkKey(m_db, {QStringLiteral("t_Client"), QStringLiteral("CCode")}, carriedCode(), code, QStringLiteral("客户号"));
    // Must run before carryOver, or two customers could end up sharing a code. It also finds the
    // customer's own row, so changing "c01" to "C01" is refused.
    if (exists(code))
        throw CustomerError(QStringLiteral("此客户号已经存在，请重新修改！"));
    carryOver(m_db, {QStringLiteral("t_Client"), QStringLiteral("CCode")}, carriedCode(), oldCode, code);
}

void VehicleMaster::checkNewPlate(const QString &plate)
{
    if (plate.trimmed().isEmpty())
        throw CustomerError(QStringLiteral("车号不能为空！"));
    checkKey(m_db, {QStringLiteral("tVehicle"), QStringLiteral("VIN")}, {}, plate.trimmed(), QStringLiteral("车号"));
    if (valueStored(m_db, QStringLiteral("tVehicle"), QStringLiteral("VIN"), plate))
        throw CustomerError(QStringLiteral("此车号已经存在,请重新更改!"));
}

bool VehicleMaster::hasBills(const QString &plate)
{
    return valueStored(m_db, QStringLiteral("t_ReceptionMst"), QStringLiteral("VIN"), plate);
}

const QList<CarriedColumn> &VehicleMaster::carriedPlate()
{
    // The card's vehicles follow so that V_CardVin finds the card by the new plate.
    static const QList<CarriedColumn> list{{QStringLiteral("t_CardVin"), QStringLiteral("VIN")},
                                           {QStringLiteral("t_ReceptionMst"), QStringLiteral("VIN")}};
    return list;
}

// Follows the same steps as changeCode: empty, limits, already stored, then the rewrite. A failure
// in any of the tests comes before the first row is changed.
void VehicleMaster::changePlate(Transaction &tx, const QString &oldPlate, const QString &newPlate)
{
    WorkScope work(tx, m_db);
    const QString plate = newPlate.trimmed();
    if (plate.isEmpty())
        throw CustomerError(QStringLiteral("车号不能为空！"));
    checkKey(m_db, {QStringLiteral("tVehicle"), QStringLiteral("VIN")}, carriedPlate(), plate, QStringLiteral("车号"));
    if (valueStored(m_db, QStringLiteral("tVehicle"), QStringLiteral("VIN"), plate))
        throw CustomerError(QStringLiteral("此车号已经存在，请重新修改！"));
    carryOver(m_db, {QStringLiteral("tVehicle"), QStringLiteral("VIN")}, carriedPlate(), oldPlate, plate);
}

QVariantMap VehicleMaster::newVehicleDefaults(const QString &incIniPath)
{
    return {{QStringLiteral("MileageUnit"), QStringLiteral("公里")},
            {QStringLiteral("VIN"),
             ReadIniValue(incIniPath, QStringLiteral("联系公司"), QStringLiteral("车牌前导"), QString()).toString()}};
}

int VehicleMaster::readPaneHeight(const QString &incIniPath, int designed)
{
    bool ok = false;
    const int h = ReadIniValue(incIniPath, QStringLiteral("配置参数"), QStringLiteral("车辆档案高度"), QString())
                      .toString()
                      .toInt(&ok);
    // A stored "320" gives 320, while a missing key, "abc", "0" or "-5" gives the designed height.
    return ok && h > 0 ? h : designed;
}

// Section and key must stay the same as in readPaneHeight, which parses this decimal text.
void VehicleMaster::writePaneHeight(const QString &incIniPath, int height)
{
    WriteIniValue(incIniPath, QStringLiteral("配置参数"), QStringLiteral("车辆档案高度"), QString::number(height));
}

} // namespace qz
