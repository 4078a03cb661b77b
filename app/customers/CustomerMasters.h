#pragma once

#include <QString>
#include <QStringList>
#include <QVariantHash>
#include <QVariantMap>

namespace qz {

class Database;
class Transaction;

// A column that carries a customer code or a plate into another table: the
// code and plate changes rewrite it. Later modules add their tables here.
struct CarriedColumn {
    QString table;
    QString column;
};

// Customers (t_Client).
class CustomerMaster {
public:
    explicit CustomerMaster(Database &db) : m_db(db) {}

    // CheckCodeUnique of the editor: an empty code ("客户号不能为空！") and a
    // stored one ("此客户号已经存在,请重新更改!") are refused.
    void checkNewCode(const QString &code);
    // Whether vehicles carry the code (asked before a code change).
    bool hasVehicles(const QString &code);
    bool exists(const QString &code);

    // The customer-code change in the caller's unit of work: the customer
    // row and every carried column. Refuses an empty code ("客户号不能为空！")
    // and a code held by any customer, the old one included
    // ("此客户号已经存在，请重新修改！"); the test runs inside the unit.
    void changeCode(Transaction &tx, const QString &oldCode, const QString &newCode);

    // The input codes of a customer name (PY, WB, WBH), made as for the
    // other masters so the pickers find a customer by its pinyin.
    static QVariantHash inputCodeColumns(const QString &name);

    // Where a customer code is carried: vehicles and the cards' owners.
    // Inspections, bills and other history keep the code they were made with.
    static const QList<CarriedColumn> &carriedCode();

private:
    Database &m_db;
};

// Vehicles (tVehicle), keyed by plate (VIN).
class VehicleMaster {
public:
    explicit VehicleMaster(Database &db) : m_db(db) {}

    // CheckPlateUnique of the editor: an empty plate ("车号不能为空！") and a
    // stored one ("此车号已经存在,请重新更改!") are refused.
    void checkNewPlate(const QString &plate);
    // Whether settlement bills name the plate (asked before a plate change).
    bool hasBills(const QString &plate);

    // The plate change in the caller's unit of work: the vehicle and every
    // carried column. Refuses an empty plate ("车号不能为空！") and a plate
    // held by any vehicle, the old one included ("此车号已经存在，请重新修改！").
    void changePlate(Transaction &tx, const QString &oldPlate, const QString &newPlate);

    // Where a plate is carried: the settlement-bill heads (quick bills share
    // them). Inspections and special bills keep the plate they were made with.
    static const QList<CarriedColumn> &carriedPlate();

    // Values of a new vehicle: MileageUnit "公里", VIN the plate prefix of
    // INC.ini [联系公司] 车牌前导 (empty when the key is missing).
    static QVariantMap newVehicleDefaults(const QString &incIniPath);

    // The vehicle list's lower-pane height, kept in INC.ini [配置参数]
    // 车辆档案高度: read on show (the designed height when the key is missing
    // or holds no positive number), written on close.
    static int readPaneHeight(const QString &incIniPath, int designed);
    static void writePaneHeight(const QString &incIniPath, int height);

private:
    Database &m_db;
};

} // namespace qz
