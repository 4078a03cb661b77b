/*
 * Builds the searches of the master pickers and guards the codes of warehouses and suppliers. The
 * pickers differ only in a PartyPickerKind, whose table and columns feed masterSearch. The code
 * checks all go through codeStored, which compares trimmed and without regard to case, and they
 * refuse by throwing MasterError.
 */
#include "app/stock/PartyMasters.h"

#include "app/stock/MasterError.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

namespace qz {

namespace {

// Table and column are pasted into the SQL text and only the code is bound, so the names must come
// from constants in the code.
bool codeStored(Database &db, const QString &table, const QString &column, const QString &code)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ").arg(table) +
                         db.dialect().equalsNoCase(column, QStringLiteral("?")),
                     {code.trimmed()})
               .toInt() > 0;
}

} // namespace

BoundStatement masterSearch(const QString &table, const QList<QPair<QString, QString>> &columnAndText, const Dialect &d)
{
    BoundStatement out{QStringLiteral("SELECT * FROM ") + table, {}};
    QStringList conditions;
    // Conditions and values are added in pairs, so placeholders and bound values keep the same
    // order. With an empty code and the name "AB" only the name condition and one value remain.
    // The text is not trimmed here, so a single blank counts as filled.
    for (const auto &[column, text] : columnAndText) {
        if (text.isEmpty())
            continue;
        conditions << d.likeNoCase(column, QStringLiteral("?"));
        out.values << Dialect::containsPattern(text);
    }
    if (!conditions.isEmpty())
        out.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return out;
}

const PartyPickerKind &PartyPickerKind::supplier()
{
    // Built once on first use; the values follow the order of the member declarations in the
    // struct.
    static const PartyPickerKind kind{QStringLiteral("选择供应商"), QStringLiteral("t_Supplier"), QStringLiteral("SCode"),
                                      QStringLiteral("SName"), QStringLiteral("供应商编号"), QStringLiteral("供应商名称"),
                                      QStringLiteral("供应商档案"), QStringLiteral("TFrmASupplierFileEdit"), false};
    return kind;
}

const PartyPickerKind &PartyPickerKind::outClient()
{
    static const PartyPickerKind kind{QStringLiteral("选择客户"), QStringLiteral("t_Client"), QStringLiteral("CCode"),
                                      QStringLiteral("CName"), QStringLiteral("客户编号"), QStringLiteral("客户名称"),
                                      QStringLiteral("客户档案"), QStringLiteral("TFrmAClientFileEdit"), true};
    return kind;
}

BoundStatement PartyPickerKind::search(const QString &code, const QString &name, const QString &linkman,
                                       const Dialect &d) const
{
    return masterSearch(table, {{codeColumn, code}, {nameColumn, name}, {QStringLiteral("LinkMen"), linkman}}, d);
}

void WarehouseMaster::checkNewCode(const QString &code)
{
    if (codeStored(m_db, QStringLiteral("tStorage"), QStringLiteral("StorageNo"), code))
        throw MasterError(QStringLiteral("此仓库已经存在,请重新更改!"));
}

void SupplierMaster::checkNewCode(const QString &code)
{
    if (codeStored(m_db, QStringLiteral("t_Supplier"), QStringLiteral("SCode"), code))
        throw MasterError(QStringLiteral("此供应商号已经存在,请重新更改!"));
}

bool SupplierMaster::hasPurchases(const QString &code)
{
    // Only t_InMst is asked here, not t_InTMst.
    return codeStored(m_db, QStringLiteral("t_InMst"), QStringLiteral("SCode"), code);
}

void SupplierMaster::changeCode(Transaction &tx, const QString &oldCode, const QString &newCode)
{
    WorkScope work(tx, m_db);
    const QString code = newCode.trimmed();
    if (code.isEmpty())
        throw MasterError(QStringLiteral("供应商号不能为空！"));
    // The row being renamed is not left out of the check, so changing only the case of a code,
    // "s01" to "S01", is refused as already stored.
    if (codeStored(m_db, QStringLiteral("t_Supplier"), QStringLiteral("SCode"), code))
        throw MasterError(QStringLiteral("此供应商号已经存在，请重新修改！"));
    ColumnLimits::of(m_db, QStringLiteral("t_Supplier")).check(QStringLiteral("SCode"), code);
    // The bills carry the code itself, so all three tables change in the caller's transaction;
    // otherwise bills would name a supplier code that no longer exists.
    for (const char *table : {"t_Supplier", "t_InMst", "t_InTMst"})
        m_db.exec(QStringLiteral("UPDATE %1 SET SCode = ? WHERE ").arg(QLatin1String(table)) +
                      m_db.dialect().equalsNoCase(QStringLiteral("SCode"), QStringLiteral("?")),
                  {code, oldCode.trimmed()});
}

} // namespace qz
