#pragma once

// The rows of one read from PostgreSQL taken straight from its client
// library (see Database::readRows): the whole result in one exchange, as
// the server wrote it (text), each cell turned into a value only when the
// caller asks for it. Qt's driver reads a forward-only result a row per
// message and makes a variant of every cell it is asked for; over a few
// hundred rows of forty columns that costs three times the read itself.

#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct pg_result;

namespace qz {

class Database;
class PgRows;
struct PgClient;

// PostgreSQL: the rows of a read taken straight from the client library,
// the statement ("?" marks) parsed, bound and run unnamed in one exchange.
// Reads only: a read the lost session took along is run once more on a new
// session, as SqlQuery runs a read; a failure throws DbError as SqlQuery's
// do. Nothing on SQLite, inside a unit of work (a failure there must fail
// the unit, which the connection's own statements see to), or while a
// result of the driver is still being fetched on the session: the caller
// reads through SqlQuery then.
std::optional<PgRows> readRows(Database &db, const QString &sql, const QVariantList &values = {});

// A read: its statement ("?" marks) and the values bound to them.
struct PgRead {
    QString sql;
    QVariantList values;
};

// PostgreSQL: reads sent to the server in one exchange (one transaction of
// their own), each read's rows handed to `take` (its place in `reads`, its
// rows) as soon as they have come, in turn: the caller works on one read's
// rows while the server runs the next. `settings` (name, value) hold for
// these reads alone. False, with nothing sent, where readRows reads
// nothing, or with a client library that cannot send several statements at
// once: the caller reads one by one then. A failure throws DbError as
// readRows does; a session lost before the first rows were taken is renewed
// and the reads sent once more.
bool readRowsInTurn(Database &db, const QList<PgRead> &reads, const std::function<void(int, const PgRows &)> &take,
                    const QList<std::pair<QString, QString>> &settings = {});

class PgRows {
public:
    PgRows() = default;
    explicit PgRows(pg_result *result);
    ~PgRows();
    PgRows(PgRows &&other) noexcept;
    PgRows &operator=(PgRows &&other) noexcept;
    PgRows(const PgRows &) = delete;
    PgRows &operator=(const PgRows &) = delete;

    // Whether the statement returned rows (a SELECT of none included).
    bool returnsRows() const { return m_returnsRows; }
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    bool isNull(int row, int column) const;
    // The cell as the server wrote it; empty for NULL.
    QByteArrayView text(int row, int column) const;
    // A text cell as a string (UTF-8).
    QString string(int row, int column) const { return QString::fromUtf8(text(row, column)); }
    // A whole-number cell (int2, int4, int8); 0 for NULL.
    qlonglong integer(int row, int column) const;
    // The cell as Qt's driver hands it back (numerics as their exact text,
    // dates and times as QDate / QTime / QDateTime, whole numbers as int or
    // qlonglong), so the rows read alike whichever way they came; only a
    // timestamp comes as the clock time it holds, without a zone
    // (naiveDateTime), as the values read from it are kept.
    QVariant value(int row, int column) const;
    // The value of a cell known not to be NULL, as value() gives it.
    QVariant presentValue(int row, int column) const;
    const pg_result *result() const { return m_result; }

private:
    pg_result *m_result = nullptr;
    const PgClient *m_pg = nullptr; // the client library's calls, looked up once
    bool m_returnsRows = false;
    int m_rows = 0;
    int m_columns = 0;
    std::vector<unsigned> m_types; // per column
};

} // namespace qz
