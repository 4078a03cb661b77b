/*
 * Deletes the rows of chosen tables while leaving the tables themselves in place. clearAll walks
 * the schema's list and leaves out the system tables and those of unticked boxes; clearBusiness
 * walks a fixed list of document tables. Both work on the caller's transaction, check that the
 * database holds a table before emptying it, and return the names they emptied.
 */
#include "app/admin/DataClearing.h"

#include "app/admin/AccountTables.h"
#include "platform/Database.h"

namespace qz {

QString DataClearing::boxCaption(Box box)
{
    // Indexed by the value of Box, so the captions must stay in the order of the enum. BoxCount
    // has no caption and must not be passed.
    static const char *const captions[] = {"车辆档案", "美容项目", "客户档案", "供应商档案", "美容卡资料",
                                           "员工档案", "车  型",   "材料档案", "仓库档案"};
    return QString::fromUtf8(captions[box]);
}

QStringList DataClearing::boxTables(Box box)
{
    // One box can stand for several tables: Cards covers five, Staff one. The spellings need not
    // match the schema's, because clearAll compares them without regard to letter case.
    switch (box) {
    case Vehicles:
        return {QStringLiteral("tVehicle")};
    case ServiceItems:
        return {QStringLiteral("tServiceItem"), QStringLiteral("t_MultiItem"), QStringLiteral("t_MultiItemdlt"),
                QStringLiteral("t_MultiItemdlt2"), QStringLiteral("tServiceSort")};
    case Customers:
        return {QStringLiteral("t_Client")};
    case Suppliers:
        return {QStringLiteral("t_Supplier")};
    case Cards:
        return {QStringLiteral("t_Card"), QStringLiteral("t_CardTime"), QStringLiteral("t_CardVin"),
                QStringLiteral("t_cardtype"), QStringLiteral("t_CardtypeDlt")};
    case Staff:
        return {QStringLiteral("t_MainWorker")};
    case Models:
        return {QStringLiteral("t_Model")};
    case Materials:
        return {QStringLiteral("tMaterial")};
    case Storages:
        return {QStringLiteral("tStorage")};
    case BoxCount:
        break;
    }
    return {};
}

bool DataClearing::isSystemTable(const QString &table)
{
    // A table named here survives clearAll whatever boxes are ticked. clearBusiness does not
    // consult this list; its own list is the whole choice.
    static const QStringList system = {QStringLiteral("t_Setting"),   QStringLiteral("t_SNo"),
                                       QStringLiteral("t_Userdb"),    QStringLiteral("tQueryReport"),
                                       QStringLiteral("tRctReport"),  QStringLiteral("tAccount"),
                                       QStringLiteral("tDictmst"),    QStringLiteral("tDictdlt"),
                                       QStringLiteral("tReportTitle"),
                                       // Not the set's data: what its schema is and
                                       // which set it is.
                                       QStringLiteral("tSchemaVersion"), QStringLiteral("tSetOrigin")};
    return table.startsWith(QLatin1String("V_"), Qt::CaseInsensitive) || system.contains(table, Qt::CaseInsensitive);
}

QStringList DataClearing::businessTables()
{
    // The tables are emptied in this order. Letter case may differ from the schema's, since
    // clearBusiness resolves each name through schemaTable first.
    return {QStringLiteral("t_CheckDlt"),      QStringLiteral("t_CheckMst"),      QStringLiteral("t_CheckVehicle"),
            QStringLiteral("t_DayAccount"),    QStringLiteral("t_indlt"),         QStringLiteral("t_Inmst"),
            QStringLiteral("t_InDlt1"),        QStringLiteral("t_OutMst"),        QStringLiteral("t_Outdlt"),
            QStringLiteral("t_Outdlt1"),       QStringLiteral("t_OutStkDlt"),     QStringLiteral("t_OutStkMst"),
            QStringLiteral("t_paydlt"),        QStringLiteral("t_PayMst"),        QStringLiteral("t_Receptiondlt"),
            QStringLiteral("t_Receptiondlt2"), QStringLiteral("t_ReceptionDlt3"), QStringLiteral("t_Receptionmst"),
            QStringLiteral("t_CardAdd"),       QStringLiteral("tGsInOutdlt"),     QStringLiteral("t_inTdlt"),
            QStringLiteral("t_InTmst"),        QStringLiteral("t_InTDlt1"),       QStringLiteral("t_OutTMst"),
            QStringLiteral("t_OutTdlt"),       QStringLiteral("t_OutTdlt1"),      QStringLiteral("t_Cardzs"),
            QStringLiteral("t_MoveDlt"),       QStringLiteral("t_MoveMst"),       QStringLiteral("t_FirstIn"),
            QStringLiteral("t_Stock"),
            // Lines and bills of the same documents kept by other windows.
            QStringLiteral("t_Receptiondltpg"), QStringLiteral("t_RctOtherDlt"), QStringLiteral("t_RctOtherDlt2"),
            QStringLiteral("t_RctOtherMst"),    QStringLiteral("t_RctPriceDlt"), QStringLiteral("t_RctPriceDlt2"),
            QStringLiteral("t_ToolBorr"),       QStringLiteral("t_Toolrjt")};
}

void DataClearing::empty(const QString &table)
{
    // The name is the schema's own (a plain identifier) and the database
    // holds the table.
    m_db.exec(QStringLiteral("DELETE FROM %1").arg(table));
}

QStringList DataClearing::clearAll(Transaction &tx, const QList<Box> &ticked)
{
    WorkScope work(tx, m_db);
    QStringList kept;
    // Gathers what to keep, not what to delete: with nothing ticked, the tables of all nine boxes
    // stay.
    for (int b = 0; b < BoxCount; ++b)
        if (!ticked.contains(Box(b)))
            kept << boxTables(Box(b));
    // The callback is optional, and calling an empty std::function would throw.
    if (m_progress)
        m_progress(20);
    QStringList emptied;
    for (const QString &table : schemaTables()) {
        // The database is queried last, so only tables that may be emptied cost a query. A schema
        // table that is in neither the system list nor a box is emptied, so a new table holding
        // master data has to be added to one of them.
        if (isSystemTable(table) || kept.contains(table, Qt::CaseInsensitive) || !databaseHasTable(m_db, table))
            continue;
        empty(table);
        emptied << table;
    }
    if (m_progress)
        m_progress(100);
    return emptied;
}

QStringList DataClearing::clearBusiness(Transaction &tx)
{
    WorkScope work(tx, m_db);
    if (m_progress)
        m_progress(40);
    QStringList emptied;
    for (const QString &name : businessTables()) {
        // An unknown name comes back empty and is skipped. A known one takes the schema's
        // spelling, which is also the spelling returned to the caller.
        const QString table = schemaTable(name);
        if (table.isEmpty() || !databaseHasTable(m_db, table))
            continue;
        empty(table);
        emptied << table;
    }
    if (m_progress)
        m_progress(100);
    return emptied;
}

} // namespace qz
