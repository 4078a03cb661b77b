#pragma once

// The rows of a SQLite read after the first, stepped straight through
// SQLite's own interface on the statement Qt's driver prepared and ran.
// The driver turns every text cell into UTF-16 (SQLite stores UTF-8), keeps
// the row in a cache of its own and hands each cell out as a copy: over a
// day's list of forty columns that costs as much again as the read itself.
// The cells come out as the driver makes them, so the rows read alike
// whichever way they came.

#include "platform/KeptBlocks.h"

#include <QByteArrayView>
#include <QVariant>

#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;
struct sqlite3_stmt;

namespace qz {

class SqliteRows {
public:
    // The statement of `query`, run and moved by the driver onto its first
    // row (exec, then one next() that returned true); invalid when `query`
    // is not a SQLite read.
    explicit SqliteRows(QSqlQuery &query);
    bool isValid() const { return m_stmt != nullptr; }
    // Moves to the next row: false after the last; throws DbError when
    // SQLite fails (an interrupted or damaged read is never taken as its
    // end).
    bool next();
    // The cell as the driver hands it back: whole numbers as qlonglong,
    // reals as double, texts as QString, blobs as QByteArray, NULL as a null
    // string.
    QVariant value(int column) const;
    // A text cell's UTF-8 bytes, as stored, without a copy: valid until the
    // next call of next(). Empty for NULL; other cells as SQLite writes them
    // out as text.
    QByteArrayView text(int column) const;
    // A whole-number cell's value; nothing for any other cell.
    std::optional<qint64> integer(int column) const;

private:
    friend class SqliteKeptRows;
    // A cell as SQLite hands it: its type and number, or its bytes (valid
    // until the next call of next(); none for NULL or an empty blob).
    struct Cell {
        union {
            qint64 number;
            double real;
            const char *bytes;
        };
        qint32 size; // of the bytes
        qint32 type; // SQLite's
    };
    Cell cell(int column) const;
    // The cell's value as value() gives it.
    static QVariant valueOf(const Cell &cell);

    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
};

// Rows read through SqliteRows kept as SQLite hands them (texts and blobs
// as their bytes), in blocks the thread keeps (KeptBlocks.h), a cell made
// into its value only when asked for, as SqliteRows::value makes it: most
// cells of a day's list are never looked at, and a string each costs as
// much as the read.
class SqliteKeptRows {
public:
    explicit SqliteKeptRows(int width) : m_width(width) {}
    ~SqliteKeptRows();
    SqliteKeptRows(SqliteKeptRows &&other) noexcept;
    SqliteKeptRows &operator=(SqliteKeptRows &&) = delete;
    SqliteKeptRows(const SqliteKeptRows &) = delete;
    SqliteKeptRows &operator=(const SqliteKeptRows &) = delete;

    // Keeps the row `rows` is on.
    void keep(const SqliteRows &rows);
    int rowCount() const { return m_width > 0 ? int(m_count / size_t(m_width)) : 0; }
    QVariant value(int row, int column) const;

private:
    using Cell = SqliteRows::Cell;
    static constexpr size_t CellsPerBlock = KeptBlockBytes / sizeof(Cell);
    const Cell &cellAt(size_t i) const { return m_cellBlocks[i / CellsPerBlock][i % CellsPerBlock]; }
    // A copy of a text's or blob's bytes that lives as long as the rows.
    const char *copied(const char *bytes, int size);

    int m_width;
    size_t m_count = 0; // cells kept
    std::vector<Cell *> m_cellBlocks;
    std::vector<void *> m_byteBlocks;
    char *m_free = nullptr; // in the last byte block
    size_t m_freeSize = 0;
    std::vector<std::unique_ptr<char[]>> m_long; // bytes longer than a block
};

} // namespace qz
