#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace qz {

class Database;
class Transaction;

// One table of the older account set: its column names and rows.
struct SourceTable {
    QStringList columns;
    QList<QVariantList> rows;
};

// Where an upgrade reads from: a backup of this system restored as a
// temporary set, or the older edition's Access file.
class UpgradeSource {
public:
    virtual ~UpgradeSource() = default;
    virtual QStringList tables() = 0;
    virtual SourceTable read(const QString &table) = 0;
};

// An account set of this system as a source (the restored temporary set).
class DatabaseSource : public UpgradeSource {
public:
    explicit DatabaseSource(Database &db) : m_db(db) {}
    QStringList tables() override;
    SourceTable read(const QString &table) override;

private:
    Database &m_db;
};

// 升级数据: fills the current account set from an older one, table by
// table, in the caller's unit of work, so a failure leaves the set as it
// was. Only tables the schema and the set have are copied, and only the
// columns the target has (never Id or photo). The administrator's operator
// rows stay; every other operator is replaced.
class DataUpgrade {
public:
    enum class From {
        Backup, // a backup of this system (in place of the server edition's)
        Access, // the older desktop edition's file: lines numbered anew
    };
    using Progress = std::function<void(int position, int count)>;

    DataUpgrade(Database &target, From from, bool from2010, Progress progress = {})
        : m_db(target), m_from(from), m_from2010(from2010), m_progress(std::move(progress))
    {
    }

    // Returns the tables copied.
    QStringList run(Transaction &tx, UpgradeSource &source);

    // The line tables whose ItemIndex the Access path numbers anew, each with
    // the column that groups its lines.
    static QList<std::pair<QString, QString>> numberedTables();

private:
    void emptyTarget(const QString &table);
    void copy(const QString &table, const SourceTable &rows);
    void replaceOptionsRow(const SourceTable &rows);
    void addMaterials(const QStringList &columns, const QVariantList &row);
    Database &m_db;
    From m_from;
    bool m_from2010;
    Progress m_progress;
    QStringList m_materialCodes;
};

} // namespace qz
