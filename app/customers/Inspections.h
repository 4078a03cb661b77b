#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace qz {

class Database;
class Transaction;

// One row of t_CheckVehicle.
struct Inspection {
    QVariant id; // null for a new row
    QDate billDate;
    QString reBillNo;
    QString checkType; // 年审 or 季审
    QString vin, ccode, cname, model, checker, remark;
    QDate beginDate, endDate;
    QDate checkDate; // the next inspection date
};

// Vehicle inspections: the row and the vehicle's next due date are written
// in one unit of work.
class InspectionService {
public:
    explicit InspectionService(Database &db) : m_db(db) {}

    // 保存 (and 增加, which saves the same way before starting the next row):
    // a missing type or next date is refused ("类型和下次审日期不能为空!");
    // 年审 writes tVehicle.YCheckDate, 季审 SCheckDate (a plate not on file
    // changes no vehicle); then the row is inserted or updated. Returns the
    // row's ID.
    QVariant save(Transaction &tx, const Inspection &inspection);
    void remove(Transaction &tx, const QVariant &id);

    // 辅助: rewrites the customer code of the settlement-bill heads. An empty
    // answer changes nothing (returns false); an answer that is no customer
    // code of t_Client is refused ("此客户号不存在!").
    bool renameBillCustomer(Transaction &tx, const QString &oldCode, const QString &answer);

private:
    Database &m_db;
};

} // namespace qz
