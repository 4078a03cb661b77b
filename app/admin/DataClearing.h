#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace qz {

class Database;
class Transaction;

// 清理数据: empties the account set in the caller's unit of work, so a
// failure leaves every table as it was. Table names come only from the
// schema's list; a table the schema or the database lacks is skipped.
class DataClearing {
public:
    // The master data that 清理全部数据 empties only when its box is ticked.
    enum Box { Vehicles, ServiceItems, Customers, Suppliers, Cards, Staff, Models, Materials, Storages, BoxCount };
    static QString boxCaption(Box box);
    static QStringList boxTables(Box box);

    // Never emptied: the system tables and the options row.
    static bool isSystemTable(const QString &table);
    // The document tables 清理业务数据 empties, in order: stock quantities
    // go with the documents, and the lines other windows hang on those
    // documents (dispatch lines, special bills, price changes, tool loans
    // and scrapping) go with them, so no line outlives its head.
    static QStringList businessTables();

    using Progress = std::function<void(int)>;
    explicit DataClearing(Database &db, Progress progress = {}) : m_db(db), m_progress(std::move(progress)) {}

    // 清理全部数据: every table but the system tables and the unticked
    // boxes' tables. Returns the tables emptied.
    QStringList clearAll(Transaction &tx, const QList<Box> &ticked);
    // 清理业务数据.
    QStringList clearBusiness(Transaction &tx);

private:
    void empty(const QString &table);
    Database &m_db;
    Progress m_progress;
};

} // namespace qz
