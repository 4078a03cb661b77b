/*
 * Records vehicle inspections in t_CheckVehicle and copies each saved check date to the vehicle.
 * Save validates and checks its texts first, updates tVehicle, then inserts or updates the
 * inspection and returns its ID. A separate operation moves settlement bills from one customer
 * code to another. The writes run inside the caller's transaction, so the vehicle and the
 * inspection change together.
 */
#include "app/customers/Inspections.h"

#include "app/customers/CustomerError.h"
#include "app/customers/CustomerMasters.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QDateTime>

namespace qz {

namespace {

// An invalid date is stored as NULL; a valid one becomes the start of that day.
QVariant dateValue(const QDate &d)
{
    return d.isValid() ? QVariant(d.startOfDay()) : QVariant();
}

// A null string is stored as NULL, while an empty but non-null one stays an empty text.
QVariant text(const QString &s)
{
    return s.isNull() ? QVariant() : QVariant(s);
}

} // namespace

QVariant InspectionService::save(Transaction &tx, const Inspection &in)
{
    WorkScope work(tx, m_db);
    const QString type = in.checkType.trimmed();
    if ((type != QStringLiteral("年审") && type != QStringLiteral("季审")) || !in.checkDate.isValid())
        throw CustomerError(QStringLiteral("类型和下次审日期不能为空!"));
    // The test above leaves just two types, so the else branch means 季审.
    const QString dateColumn = type == QStringLiteral("年审") ? QStringLiteral("YCheckDate") : QStringLiteral("SCheckDate");
    // This order is shared by the values, the field labels, the twelve placeholders of the insert
    // and the SET list of the update. A new column has to be added to each of them, and the ", "
    // separator is what the splits rely on.
    const QString columns = QStringLiteral("BillDate, ReBillNo, CheckType, VIN, CCode, CName, Model, Checker, BeginDate, "
                                           "EndDate, CheckDate, Remark");
    // Checked as every write checks its texts, before the vehicle is looked up.
    const QVariantList values = ColumnLimits::of(m_db, QStringLiteral("t_CheckVehicle"))
                                    .checked(columns.split(QStringLiteral(", ")),
                                             {dateValue(in.billDate), text(in.reBillNo), type, text(in.vin.trimmed()),
                                              text(in.ccode.trimmed()), text(in.cname), text(in.model),
                                              text(in.checker), dateValue(in.beginDate), dateValue(in.endDate),
                                              dateValue(in.checkDate), text(in.remark)},
                                             {QString(), QStringLiteral("单据编号"), QStringLiteral("类型"),
                                              QStringLiteral("车牌号码"), QStringLiteral("客户编号"),
                                              QStringLiteral("客户名称"), QStringLiteral("车型"), QStringLiteral("负责人"),
                                              QString(), QString(), QString(), QStringLiteral("备注")});
    // Runs after the text checks, so a refused text leaves the vehicle as it was. A plate not in
    // tVehicle matches no row, and the inspection is still saved.
    m_db.exec(QStringLiteral("UPDATE tVehicle SET %1 = ? WHERE ").arg(dateColumn) +
                  m_db.dialect().equalsNoCase(QStringLiteral("VIN"), QStringLiteral("?")),
              {dateValue(in.checkDate), in.vin.trimmed()});

    if (in.id.isNull() || !in.id.isValid()) {
        SqlQuery q(m_db, QStringLiteral("INSERT INTO t_CheckVehicle (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)").arg(columns));
        q.exec(values);
        QVariant id = q.lastInsertId();
        // For a driver that reports no ID, the highest one is taken, which relies on IDs growing
        // with each insert.
        if (!id.isValid() || id.isNull())
            id = m_db.scalar(QStringLiteral("SELECT MAX(ID) FROM t_CheckVehicle"));
        return id;
    }
    QStringList sets;
    for (const QString &c : columns.split(QStringLiteral(", ")))
        sets << c + QStringLiteral(" = ?");
    QVariantList bound = values;
    // The ID goes last because its placeholder follows the twelve of the SET list.
    bound << in.id;
    m_db.exec(QStringLiteral("UPDATE t_CheckVehicle SET %1 WHERE ID = ?").arg(sets.join(QStringLiteral(", "))), bound);
    return in.id;
}

// The date that save put on the vehicle stays there.
void InspectionService::remove(Transaction &tx, const QVariant &id)
{
    WorkScope work(tx, m_db);
    m_db.exec(QStringLiteral("DELETE FROM t_CheckVehicle WHERE ID = ?"), {id});
}

// Moves every bill under oldCode, not a single one, and leaves t_Client alone. Unlike a
// customer-code change, the new code must already belong to a customer. A blank answer changes
// nothing and returns false.
bool InspectionService::renameBillCustomer(Transaction &tx, const QString &oldCode, const QString &answer)
{
    WorkScope work(tx, m_db);
    const QString code = answer.trimmed();
    if (code.isEmpty())
        return false;
    if (!CustomerMaster(m_db).exists(code))
        throw CustomerError(QStringLiteral("此客户号不存在!"));
    m_db.exec(QStringLiteral("UPDATE t_ReceptionMst SET CCode = ? WHERE ") +
                  m_db.dialect().equalsNoCase(QStringLiteral("CCode"), QStringLiteral("?")),
              {code, oldCode.trimmed()});
    return true;
}

} // namespace qz
