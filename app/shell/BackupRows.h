#pragma once

#include <QFile>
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

// The rows of a PostgreSQL backup, from the text pg_restore made of the
// archive's data without a server. Only blocks "COPY <table> (<columns>)
// FROM stdin;" are read; every other line of the text is passed over, and
// no text of the archive but the rows' values reaches the server.
class PostgresBackupRows {
public:
    // Reads the blocks' heads; throws BackupRefused for text that is not
    // what pg_restore writes of an account set's data.
    explicit PostgresBackupRows(const QString &dataText);
    const BackupContents &contents() const { return m_contents; }
    // Brings the rows of the schema's tables (the columns the schema has)
    // into `db`, a set made from the schema, in the caller's unit of work;
    // the numbering of identity columns goes on after the rows brought in.
    // The origin is left out. Throws BackupRefused when the server refuses
    // a row. `onRows` is told the rows in so far, as above.
    void loadInto(Database &db, const std::function<void(qint64 rowsCopied)> &onRows = {});

private:
    struct Block {
        QString table;        // lower case, as the archive names it
        QStringList columns;  // likewise, in the rows' order
        qint64 start = 0;     // where its first row begins
    };
    QList<QByteArray> rowsOf(const Block &b);
    QFile m_text;
    QList<Block> m_blocks;
    BackupContents m_contents;
};

} // namespace qz
