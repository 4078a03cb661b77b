#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace qz {

class Database;

// Which account set a set or a backup is: the database name it was made
// under and when. Unknown (empty) for a set from before this was kept.
struct SetOrigin {
    QString dbName;
    QString madeAt;
    bool known() const { return !dbName.isEmpty(); }
    bool operator==(const SetOrigin &) const = default;
};

// What a backup holds, read as data: the tables it has rows for with their
// columns (lower-case names by lower-case table), the schema version it was
// made at and the set it was made from.
struct BackupContents {
    QHash<QString, QSet<QString>> columns;
    int version = 0;
    SetOrigin origin;
};

// The rows of an embedded engine's backup file. The file is opened
// read-only and only its tables' rows are read: its own triggers, views,
// indexes and checks never become part of a set.
class SqliteBackupRows {
public:
    explicit SqliteBackupRows(QString file) : m_file(std::move(file)) {}
    // Throws DbError when the file cannot be read.
    BackupContents contents() const;
    // Copies the rows of the schema's tables, the columns both have, into
    // the set file `setFile` made from the schema (still empty), in one
    // unit of work. The origin is left out: the set keeps its own.
    // `onRows` is told how many rows are in so far, every few thousand
    // rows and at the end; it may throw to stop the load (nothing of it is
    // then kept).
    void loadInto(const QString &setFile, const std::function<void(qint64 rowsCopied)> &onRows = {}) const;

private:
    QString m_file;
};

// The rows of a PostgreSQL backup, from the text pg_restore makes of the
// archive without a server. Only the data of the schema's tables leaves the
// archive, and it is read as pg_restore writes it: no table, row or value is
// held whole and nothing is written to a temporary file. Only blocks
// "COPY <table> (<columns>) FROM stdin;" are read; every other line of the
// text is passed over, and no text of the archive but the rows' values
// reaches the server.
class PostgresBackupRows {
public:
    // Reads the blocks through once, for their heads and the rows that say
    // which set and version the backup is; throws BackupRefused for text
    // that is not what pg_restore writes of an account set's data.
    explicit PostgresBackupRows(const QString &archive);
    const BackupContents &contents() const { return m_contents; }
    // Brings the rows of the schema's tables (the columns the schema has)
    // into `db`, a set made from the schema, in the caller's unit of work;
    // the numbering of identity columns goes on after the rows brought in.
    // The origin is left out. `onRows` hears the number of rows copied so
    // far every few thousand rows and at the end; what it throws ends the
    // load as it is (the caller's unit of work is then to be rolled back).
    // Throws BackupRefused when a value is longer than its column allows or
    // the server refuses a row.
    void loadInto(Database &db, const std::function<void(qint64 rowsCopied)> &onRows = {});

private:
    QString m_archive;
    BackupContents m_contents;
};

} // namespace qz
