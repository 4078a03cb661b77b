#pragma once

#include "app/shell/BoundStatement.h"

#include <QList>
#include <QPair>
#include <QString>

namespace qz {

class Database;
class Transaction;
class Dialect;

// The search of a simple picker over a master table (warehouses,
// suppliers, sales customers): "contains" on each filled filter edit, in
// the given order; every row when none is filled.
BoundStatement masterSearch(const QString &table, const QList<QPair<QString, QString>> &columnAndText,
                            const Dialect &dialect);

// The pickers over suppliers and sales customers are one picker configured
// by its table and columns.
struct PartyPickerKind {
    QString caption;     // "选择供应商" / "选择客户"
    QString table;       // t_Supplier / t_Client
    QString codeColumn;  // SCode / CCode
    QString nameColumn;  // SName / CName
    QString codeCaption; // 供应商编号 / 客户编号
    QString nameCaption; // 供应商名称 / 客户名称
    QString addRightModule; // the right of 新增: 供应商档案 / 客户档案 (operation 增加)
    QString addWindowClass; // the editor 新增 opens
    bool requeryAfterAdd = false;

    static const PartyPickerKind &supplier();
    static const PartyPickerKind &outClient();

    BoundStatement search(const QString &code, const QString &name, const QString &linkman, const Dialect &d) const;
};

// Warehouses (tStorage). Warehouses belong to no shop.
class WarehouseMaster {
public:
    explicit WarehouseMaster(Database &db) : m_db(db) {}
    // CheckCodeUnique: a stored warehouse of that code refuses a new one
    // ("此仓库已经存在,请重新更改!").
    void checkNewCode(const QString &code);

private:
    Database &m_db;
};

// Suppliers (t_Supplier). Suppliers belong to no shop.
class SupplierMaster {
public:
    explicit SupplierMaster(Database &db) : m_db(db) {}
    // CheckCodeUnique: "此供应商号已经存在,请重新更改!".
    void checkNewCode(const QString &code);
    // Whether purchase bills name the supplier (asked before a code change).
    bool hasPurchases(const QString &code);
    // The supplier-code change, in one go over the supplier, the purchase
    // heads and the purchase-return heads. Refuses an empty code
    // ("供应商号不能为空！") and a code another supplier holds
    // ("此供应商号已经存在，请重新修改！").
    void changeCode(Transaction &tx, const QString &oldCode, const QString &newCode);

private:
    Database &m_db;
};

} // namespace qz
