/*
 * Steps a SQLite statement that Qt's driver has prepared and run, and turns its cells into values.
 * One cell() call reads SQLite's type and then the number or the byte pointer; valueOf() makes the
 * QVariant, whether the cell is still SQLite's or a kept copy. The first row is the driver's
 * doing, so a reader looks at the current row before calling next(). Kept rows copy the bytes
 * behind each pointer, since SQLite's own last just until the next step.
 */
#include "platform/SqliteRows.h"

#include "platform/DbError.h"

#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

#include <cstring>
#include <utility>

namespace qz {

SqliteRows::SqliteRows(QSqlQuery &query)
{
    // The statement stays the query's: it is borrowed here, so the query must outlive these rows
    // and must not be run again or finished meanwhile.
    const QSqlResult *result = query.result();
    const QVariant h = result ? result->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        m_stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
    m_sql = query.lastQuery();
}

bool SqliteRows::next()
{
    // Once this has returned false the caller must stop: SQLite starts a finished statement again
    // from its first row when it is stepped once more.
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default: {
        sqlite3 *db = sqlite3_db_handle(m_stmt);
        const int code = sqlite3_extended_errcode(db);
        const QString text = QString::fromUtf8(sqlite3_errmsg(db));
        // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266
        // & 0xff is 10, SQLITE_IOERR. Failures of the file itself count as a lost connection,
        // others as the statement's.
        const bool lost = (code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_CORRUPT
                          || (code & 0xff) == SQLITE_NOTADB;
        throw DbError(lost ? DbError::Kind::Connection : DbError::Kind::Statement, text, m_sql);
    }
    }
}

QVariant SqliteRows::value(int column) const
{
    return valueOf(cell(column));
}

SqliteRows::Cell SqliteRows::cell(int column) const
{
    Cell cell;
    cell.type = sqlite3_column_type(m_stmt, column);
    cell.size = 0;
    switch (cell.type) {
    case SQLITE_INTEGER:
        cell.number = sqlite3_column_int64(m_stmt, column);
        break;
    case SQLITE_FLOAT:
        cell.real = sqlite3_column_double(m_stmt, column);
        break;
    case SQLITE_NULL:
        cell.bytes = nullptr;
        break;
    default:
        // SQLite gives no bytes for an empty blob; the bytes' length is
        // asked for after them, as SQLite wants.
        cell.bytes = cell.type == SQLITE_BLOB ? static_cast<const char *>(sqlite3_column_blob(m_stmt, column))
                                              : reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        cell.size = sqlite3_column_bytes(m_stmt, column);
        break;
    }
    return cell;
}

QVariant SqliteRows::valueOf(const Cell &cell)
{
    switch (cell.type) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(cell.number));
    case SQLITE_FLOAT:
        return QVariant(cell.real);
    case SQLITE_NULL:
        // A null variant that still has the type QString, not an invalid one.
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(cell.bytes, cell.size));
    default:
        return QVariant(QString::fromUtf8(cell.bytes, cell.size));
    }
}

QByteArrayView SqliteRows::text(int column) const
{
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    // The pointer is taken before the length, as the conversion to text is what settles the number
    // of bytes.
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

std::optional<qint64> SqliteRows::integer(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(m_stmt, column);
}

SqliteKeptRows::~SqliteKeptRows()
{
    for (Cell *b : m_cellBlocks)
        giveKeptBlock(b);
    for (void *b : m_byteBlocks)
        giveKeptBlock(b);
}

// The blocks themselves stay where they are, so the byte pointers inside the kept cells remain
// good. The source goes back to no cells and no free space, and its destructor has no block to
// give back twice.
SqliteKeptRows::SqliteKeptRows(SqliteKeptRows &&other) noexcept
    : m_width(other.m_width),
      m_count(std::exchange(other.m_count, 0)),
      m_cellBlocks(std::move(other.m_cellBlocks)),
      m_byteBlocks(std::move(other.m_byteBlocks)),
      m_free(std::exchange(other.m_free, nullptr)),
      m_freeSize(std::exchange(other.m_freeSize, 0)),
      m_long(std::move(other.m_long))
{
    other.m_cellBlocks.clear();
    other.m_byteBlocks.clear();
}

const char *SqliteKeptRows::copied(const char *bytes, int size)
{
    const size_t n = size_t(size);
    if (n == 0)
        return ""; // an empty text, not a missing one
    // Bytes longer than a block get an allocation of their own, and the current block keeps its
    // free space for later cells.
    if (n > KeptBlockBytes) {
        m_long.push_back(std::make_unique<char[]>(n));
        std::memcpy(m_long.back().get(), bytes, n);
        return m_long.back().get();
    }
    // What is left of the old block stays unused: with 100 bytes free, a text of 150 starts a new
    // block.
    if (n > m_freeSize) {
        m_byteBlocks.push_back(takeKeptBlock());
        m_free = static_cast<char *>(m_byteBlocks.back());
        m_freeSize = KeptBlockBytes;
    }
    char *at = m_free;
    std::memcpy(at, bytes, n);
    m_free += n;
    m_freeSize -= n;
    return at;
}

void SqliteKeptRows::keep(const SqliteRows &rows)
{
    for (int c = 0; c < m_width; ++c, ++m_count) {
        // A row may run over two blocks. If a block held 100 cells and rows were 40 wide, the
        // third row would be cells 80 to 119, and cell 100 would open the second block.
        if (m_count % CellsPerBlock == 0)
            m_cellBlocks.push_back(static_cast<Cell *>(takeKeptBlock()));
        Cell &cell = m_cellBlocks.back()[m_count % CellsPerBlock];
        cell = rows.cell(c);
        if (cell.type != SQLITE_INTEGER && cell.type != SQLITE_FLOAT && cell.bytes)
            cell.bytes = copied(cell.bytes, cell.size);
    }
}

QVariant SqliteKeptRows::value(int row, int column) const
{
    // Cells lie row after row: at width 40, row 2, column 5 is cell 85.
    return SqliteRows::valueOf(cellAt(size_t(row) * size_t(m_width) + size_t(column)));
}

} // namespace qz
