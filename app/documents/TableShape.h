#pragma once

#include "app/documents/DocumentRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace qz {

class Database;
class SqlQuery;
struct ColumnLimit;

// The columns of one table as the account set declares them, read once per
// connection. The document saves copy "every column except ID that the
// record also has", so they need the real column list, its types and which
// columns must not stay empty.
struct ColumnShape {
    enum class Kind { Text, Number, Integer, DateTime, Other };
    QString name;
    Kind kind = Kind::Other;
    bool required = false;   // NOT NULL
    bool hasDefault = false;
    bool identity = false;   // the row's ID: never written by the program
    int maxLength = 0;       // characters of a sized text column (ColumnLimits); 0: no size
    bool code = false;       // a code column (isCodeColumn): its texts are stored trimmed
    QString table;           // the table as the program names it, for the column's caption
};

class TableShape {
public:
    // The shape of a table on this connection (cached). The name must be a
    // plain identifier of an existing table; anything else throws DbError.
    static const TableShape &of(Database &db, const QString &table);

    QString table() const { return m_table; }
    const QList<ColumnShape> &columns() const { return m_columns; }
    const ColumnShape *column(const QString &name) const;

private:
    QString m_table;
    QList<ColumnShape> m_columns;
};

// Converts a record value for a column of the given kind (text, money,
// whole number, date-time); the text of a code column (isCodeColumn,
// platform/CodeRule.h) is trimmed. Throws DocumentError(BadValue) when it does
// not fit, ValueRefused for a text with a NUL or too long for its column
// and an amount that cannot be stored (the checks of ColumnLimits); both
// name the column by its caption (columnCaption).
QVariant columnValue(const ColumnShape &column, const QVariant &value);

// Inserts records into one table, the way the document saves do: every
// column except the identity takes the record's same-named value when it is
// given; a required text column without a value or default gets a single
// blank. Statements are prepared once per set of columns and reused.
class RowWriter {
public:
    RowWriter(Database &db, const QString &table, const QString &suffix = QString());
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    // Returns the rows affected (0 when the suffix "ON CONFLICT DO NOTHING" skipped it).
    int insert(const DocumentRecord &row);
    // Writes the row unless a unique key of the table holds its values
    // already (the engine skips it: no error, nothing to roll back) and
    // returns the identity of the row written; nothing when it was skipped.
    // A valid `identity` is written into the identity column: a re-saved
    // head keeps the ID of the row it replaces.
    std::optional<qint64> insertUnlessTaken(const DocumentRecord &row, const QVariant &identity = QVariant());
private:
    struct Values {
        QList<int> columns;
        QVariantList values;
    };

public:
    // A row with its values as an insert writes them, checked.
    class Checked {
        friend class RowWriter;
        Checked(DocumentRecord r, Values v) : row(std::move(r)), values(std::move(v)) {}
        DocumentRecord row;
        Values values;
    };
    // The checks an insert makes of each value (ColumnLimits), without
    // writing: a save refuses a bad line before it books anything. The
    // values are kept for insertAll().
    Checked check(const DocumentRecord &row) const { return {row, valuesOf(row)}; }
    // Several rows, with one statement for each run of rows that give the
    // same columns. Returns the rows written. A row that is still the one
    // checked at the same place of `checked` (a copy nothing has changed
    // since) is written with the values checked then.
    int insertAll(const QList<DocumentRecord> &rows, const QList<Checked> &checked = {});
    // The same, sent with the unit's next exchange with the server where it
    // can wait (see SqlQuery::execLater): for rows nothing reads back before
    // the unit goes on.
    void insertAllLater(const QList<DocumentRecord> &rows, const QList<Checked> &checked = {});
    const TableShape &shape() const { return m_shape; }

private:
    int insertRows(const QList<DocumentRecord> &rows, const QList<Checked> &checked, bool later);
    Values valuesOf(const DocumentRecord &row, const QVariant &identity = QVariant()) const;
    SqlQuery &statement(const QList<int> &columns, int rows, const QString &tail = QString());
    Database &m_db;
    const TableShape &m_shape;
    QList<const ColumnLimit *> m_limits; // of each column of the shape, found once
    QString m_suffix;
    QHash<QString, std::shared_ptr<SqlQuery>> m_prepared;
};

// A plain identifier (letters, digits, underscore; not starting with a
// digit): the only table or column names the document services put into SQL.
bool isPlainIdentifier(const QString &name);

} // namespace qz
