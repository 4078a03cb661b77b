#include "platform/SqliteRows.h"

#include "platform/DbError.h"

#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>

#include <cstring>

namespace qz {

SqliteRows::SqliteRows(QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant h = result ? result->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        m_stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
    m_sql = query.lastQuery();
}

bool SqliteRows::next()
{
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default: {
        sqlite3 *db = sqlite3_db_handle(m_stmt);
        const int code = sqlite3_extended_errcode(db);
        const QString text = QString::fromUtf8(sqlite3_errmsg(db));
        const bool lost = (code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_CORRUPT
                          || (code & 0xff) == SQLITE_NOTADB;
        throw DbError(lost ? DbError::Kind::Connection : DbError::Kind::Statement, text, m_sql);
    }
    }
}

QVariant SqliteRows::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const char *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(bytes, sqlite3_column_bytes(m_stmt, column)));
    }
    default: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)));
    }
    }
}

QByteArrayView SqliteRows::text(int column) const
{
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

std::optional<qint64> SqliteRows::integer(int column) const
{
    if (sqlite3_column_type(m_stmt, column) != SQLITE_INTEGER)
        return std::nullopt;
    return sqlite3_column_int64(m_stmt, column);
}

void SqliteKeptRows::keep(const SqliteRows &rows)
{
    sqlite3_stmt *stmt = rows.m_stmt;
    for (int c = 0; c < m_width; ++c) {
        Cell cell{0, 0, sqlite3_column_type(stmt, c)};
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.data = sqlite3_column_int64(stmt, c);
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_column_double(stmt, c);
            std::memcpy(&cell.data, &d, sizeof d);
            break;
        }
        case SQLITE_NULL:
            break;
        default: {
            const char *bytes = cell.type == SQLITE_BLOB ? static_cast<const char *>(sqlite3_column_blob(stmt, c))
                                                         : reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
            cell.size = sqlite3_column_bytes(stmt, c);
            cell.data = m_bytes.size();
            m_bytes.append(bytes, cell.size);
            break;
        }
        }
        m_cells.push_back(cell);
    }
}

QVariant SqliteKeptRows::value(int row, int column) const
{
    const Cell &cell = m_cells[size_t(row) * size_t(m_width) + size_t(column)];
    switch (cell.type) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(cell.data));
    case SQLITE_FLOAT: {
        double d;
        std::memcpy(&d, &cell.data, sizeof d);
        return QVariant(d);
    }
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: // SQLite gives no bytes for an empty blob
        return QVariant(cell.size ? QByteArray(m_bytes.constData() + cell.data, cell.size) : QByteArray());
    default:
        return QVariant(QString::fromUtf8(m_bytes.constData() + cell.data, cell.size));
    }
}

} // namespace qz
