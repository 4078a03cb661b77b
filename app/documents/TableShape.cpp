/*
 * Learns a table's columns from the database and uses that shape to convert and insert records.
 * TableShape::of() reads a table once per connection and caches the result, so later schema
 * changes are not seen. RowWriter turns a record into column indexes and values through
 * valuesOf(), where columnValue() converts each value to its column's kind, and then runs an
 * INSERT that statement() builds once for each combination of columns, row count and tail.
 * insertRows() groups neighbouring rows with equal columns into one statement.
 */
#include "app/documents/TableShape.h"

#include "app/documents/DocumentError.h"
#include "platform/CodeRule.h"
#include "platform/ColumnCaptions.h"
#include "platform/ColumnLimits.h"
#include "platform/DataSetTypes.h"
#include "platform/Database.h"
#include "platform/Identifier.h"

#include <QMutex>
#include <QSqlQuery>
#include <map>

namespace qz {

namespace {

ColumnShape::Kind kindOfSqliteType(const QString &declared)
{
    // SQLite keeps the declared type as free text, so parts of it are matched and the first match
    // wins: "BIGINT" is an Integer, "DECIMAL(18,4)" a Number and "VARCHAR(20)" a Text.
    const QString t = declared.toUpper();
    if (t.contains(QLatin1String("INT")))
        return ColumnShape::Kind::Integer;
    if (t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")) || t.contains(QLatin1String("REAL"))
        || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return ColumnShape::Kind::Number;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return ColumnShape::Kind::DateTime;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return ColumnShape::Kind::Text;
    return ColumnShape::Kind::Other;
}

ColumnShape::Kind kindOfPostgresType(const QString &dataType)
{
    const QString t = dataType.toLower();
    if (t == QLatin1String("smallint") || t == QLatin1String("integer") || t == QLatin1String("bigint"))
        return ColumnShape::Kind::Integer;
    if (t == QLatin1String("numeric") || t == QLatin1String("real") || t == QLatin1String("double precision"))
        return ColumnShape::Kind::Number;
    // The full names run on, as in "timestamp without time zone", so only the beginning is
    // compared.
    if (t.startsWith(QLatin1String("timestamp")) || t == QLatin1String("date"))
        return ColumnShape::Kind::DateTime;
    // Covers both "character varying" and "character".
    if (t.contains(QLatin1String("char")) || t == QLatin1String("text"))
        return ColumnShape::Kind::Text;
    return ColumnShape::Kind::Other;
}

QList<ColumnShape> readColumns(Database &db, const QString &table)
{
    QList<ColumnShape> out;
    if (db.dialect().isSQLite()) {
        // The name notnull is quoted because it is also an SQLite keyword.
        SqlQuery q(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)"));
        q.exec({table});
        while (q.next()) {
            ColumnShape c;
            c.name = q.value(0).toString();
            c.code = isCodeColumn(c.name);
            c.kind = kindOfSqliteType(q.value(1).toString());
            c.required = q.value(2).toInt() != 0;
            c.hasDefault = !q.value(3).isNull();
            // SQLite's pk is the column's place in the primary key counted from 1, and 0 outside
            // it. An integer column in first place is therefore treated as the identity even when
            // it is not called ID.
            c.identity = c.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                         || (q.value(4).toInt() == 1 && c.kind == ColumnShape::Kind::Integer);
            out << c;
        }
    } else {
        SqlQuery q(db, QStringLiteral("SELECT column_name, data_type, is_nullable, column_default, is_identity "
                                      "FROM information_schema.columns "
                                      "WHERE table_schema = current_schema() AND table_name = ? "
                                      "ORDER BY ordinal_position"));
        // PostgreSQL folds unquoted names to lower case, so the catalogue holds the table under
        // its lower-case name.
        q.exec({table.toLower()});
        while (q.next()) {
            ColumnShape c;
            c.name = q.value(0).toString();
            c.code = isCodeColumn(c.name);
            c.kind = kindOfPostgresType(q.value(1).toString());
            c.required = q.value(2).toString() == QLatin1String("NO");
            c.hasDefault = !q.value(3).isNull();
            c.identity = c.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
                         || q.value(4).toString() == QLatin1String("YES");
            out << c;
        }
    }
    // An unknown table raises no error here; it gives an empty list, which TableShape::of() turns
    // into a DbError.
    return out;
}

QString keyOf(const QList<int> &cols)
{
    QString k;
    // The comma after each number keeps lists apart: {1, 23} gives "1,23," and {12, 3} gives
    // "12,3,".
    for (int c : cols)
        k += QString::number(c) + QLatin1Char(',');
    return k;
}

} // namespace

bool isPlainIdentifier(const QString &name)
{
    return isSqlIdentifier(name);
}

const TableShape &TableShape::of(Database &db, const QString &table)
{
    // Shapes live as long as the process; a connection name is never reused.
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<TableShape>> cache;
    // The name is later put into SQL text, where it cannot be bound, so it is checked before
    // anything else.
    if (!isPlainIdentifier(table))
        throw DbError(DbError::Kind::Usage, QStringLiteral("表名不合法: %1").arg(table));
    // Spellings that differ only in letter case share one entry, which keeps the spelling of
    // whoever created it.
    const QString key = db.connectionName() + QLatin1Char('\n') + table.toLower();
    {
        // The lock is released before the database is queried, so one slow read does not hold up
        // callers whose tables are already cached.
        QMutexLocker lock(&mutex);
        auto it = cache.find(key);
        if (it != cache.end())
            return *it->second;
    }
    auto shape = std::make_unique<TableShape>();
    shape->m_table = table;
    shape->m_columns = readColumns(db, table);
    if (shape->m_columns.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("没有表 %1").arg(table));
    const ColumnLimits &limits = ColumnLimits::of(db, table);
    for (ColumnShape &c : shape->m_columns) {
        c.table = table;
        if (const ColumnLimit *l = limits.column(c.name))
            c.maxLength = l->maxLength;
    }
    QMutexLocker lock(&mutex);
    auto &slot = cache[key];
    // Two threads may have read the same table at once. The later one drops its own copy, because
    // references to the first may already be in use; entries are never replaced or removed, which
    // keeps those references valid.
    if (!slot)
        slot = std::move(shape);
    return *slot;
}

const ColumnShape *TableShape::column(const QString &name) const
{
    for (const ColumnShape &c : m_columns)
        if (sameFieldName(c.name, name))
            return &c;
    return nullptr;
}

QVariant columnValue(const ColumnShape &column, const QVariant &value)
{
    // Messages name the column by the caption the windows give it, on both
    // engines; the caption is looked up for a value refused only.
    const auto field = [&] { return columnCaption(column.table, column.name); };
    auto bad = [&] {
        return DocumentError(DocumentError::Kind::BadValue, QStringLiteral("数据格式错误"),
                          QStringLiteral("%1: %2").arg(field(), value.toString()));
    };
    switch (column.kind) {
    case ColumnShape::Kind::Number:
        // The stored form is taken from the Money, not from the caller's value, so a number and
        // its text form are written alike.
        if (const std::optional<Money> m = storableMoney(value))
            return m->toVariant();
        checkedMoney(field(), value); // refuses with its reason what it can read
        throw bad();
    case ColumnShape::Kind::Integer: {
        // Rounding comes before the division, which would otherwise cut off the fraction: 2.60
        // becomes 3.00 and then 3, not 2.
        if (value.metaType() == QMetaType::fromType<Money>())
            return QVariant::fromValue<qlonglong>(value.value<Money>().rounded(0).raw() / Money::Unit);
        bool ok = false;
        const qlonglong n = value.toString().trimmed().toLongLong(&ok);
        // A bool's text is "true" or "false" and never parses as a number, so it is exempt here
        // and becomes 1 or 0 below. A text such as "12.5" is refused.
        if (!ok && value.metaType().id() != QMetaType::Bool)
            throw bad();
        return value.metaType().id() == QMetaType::Bool ? QVariant(value.toBool() ? 1 : 0) : QVariant(n);
    }
    case ColumnShape::Kind::DateTime: {
        // The result is a QDateTime whatever type came in, and an unreadable moment is refused
        // instead of being written as null.
        const QDateTime d = dateTimeOf(value);
        if (!d.isValid())
            throw bad();
        return d;
    }
    case ColumnShape::Kind::Text:
    {
        // Codes are stored trimmed, as the journal and the stock hold them.
        const QString text = value.metaType() == QMetaType::fromType<Money>() ? value.value<Money>().toString()
                             : column.code                                  ? storedCode(value.toString())
                                                                            : value.toString();
        // The caption lookup in field() is reached only when the quick test fails.
        return isTextWrittenAsIs(text, column.maxLength) ? text : checkedText(field(), text, column.maxLength);
    }
    case ColumnShape::Kind::Other:
        break;
    }
    return value;
}

RowWriter::RowWriter(Database &db, const QString &table, const QString &suffix)
    : m_db(db), m_shape(TableShape::of(db, table)), m_suffix(suffix)
{
    // columnValue() already holds texts and amounts to the same limits;
    // a column of another kind is checked as its declared type says.
    const ColumnLimits &limits = ColumnLimits::of(m_db, m_shape.table());
    for (const ColumnShape &c : m_shape.columns()) {
        const ColumnLimit *l = limits.column(c.name);
        const bool checkedByShape = l && ((l->kind == ColumnLimit::Kind::Text && c.kind == ColumnShape::Kind::Text)
                                          || (l->kind == ColumnLimit::Kind::Number
                                              && c.kind == ColumnShape::Kind::Number));
        // One entry is added per column, in the shape's order, because valuesOf() uses the same
        // index for both lists. A null entry means that no further limit applies or that
        // columnValue() already covers it.
        m_limits << (checkedByShape ? nullptr : l);
    }
}

RowWriter::~RowWriter() = default;

RowWriter::Values RowWriter::valuesOf(const DocumentRecord &row, const QVariant &identity) const
{
    Values out;
    const QList<ColumnShape> &columns = m_shape.columns();
    out.columns.reserve(columns.size());
    out.values.reserve(columns.size());
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnShape &c = columns.at(i);
        // A value the record itself carries for an identity column is ignored. The column is
        // written only when the caller passes `identity`; otherwise it is left out and the
        // database assigns it.
        if (c.identity) {
            if (identity.isValid()) {
                out.columns << i;
                out.values << identity;
            }
            continue;
        }
        const QVariant v = row.valueIfSet(c.name);
        // An empty value leaves its column out of the INSERT, so the column's default applies, or
        // null when it has none.
        if (!DocumentRecord::isEmptyValue(v)) {
            out.columns << i;
            // Conversion comes first, so the limit is checked against what will actually be
            // written.
            out.values << ColumnLimits::check(m_limits.at(i), columnValue(c, v));
        } else if (c.required && !c.hasDefault && c.kind == ColumnShape::Kind::Text) {
            // Leaving this column out would store null and break its NOT NULL rule, so a single
            // blank stands for the empty text. Required columns of other kinds get no such filler.
            out.columns << i;
            out.values << QStringLiteral(" ");
        }
    }
    return out;
}

SqlQuery &RowWriter::statement(const QList<int> &cols, int rows, const QString &tail)
{
    // The key holds everything that shapes the SQL: columns 0 and 2 with three rows give "0,2,x3"
    // plus the tail. The suffix is missing from it because it is the same for the whole writer.
    std::shared_ptr<SqlQuery> &q = m_prepared[keyOf(cols) + QLatin1Char('x') + QString::number(rows) + tail];
    if (!q) {
        const QList<ColumnShape> &columns = m_shape.columns();
        QStringList names, marks, tuples;
        for (int i : cols) {
            names << columns.at(i).name;
            marks << QStringLiteral("?");
        }
        const QString tuple = QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
        // Two columns and three rows give "(?,?),(?,?),(?,?)", so six values are expected, row by
        // row.
        for (int r = 0; r < rows; ++r)
            tuples << tuple;
        // DEFAULT VALUES inserts exactly one row whatever `rows` says, so callers must pass 1 when
        // there are no columns.
        const QString sql = cols.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES%2").arg(m_shape.table(), m_suffix + tail)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES %3%4")
                                      .arg(m_shape.table(), names.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')),
                                           m_suffix + tail);
        q = std::make_shared<SqlQuery>(m_db, sql);
    }
    return *q;
}

int RowWriter::insert(const DocumentRecord &row)
{
    return insertAll({row});
}

std::optional<qint64> RowWriter::insertUnlessTaken(const DocumentRecord &row, const QVariant &identity)
{
    const ColumnShape *id = nullptr;
    for (const ColumnShape &c : m_shape.columns())
        if (c.identity)
            id = &c;
    // The statement below needs an identity column to return, and its tail brings a RETURNING of
    // its own that would follow the writer's suffix.
    if (!id || !m_suffix.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("%1: 无法判断是否已写入").arg(m_shape.table()));
    const Values v = valuesOf(row, identity);
    // One exchange with the server: no savepoint to roll back to when the
    // key is taken, and the new row's identity comes back with it.
    SqlQuery &q = statement(v.columns, 1, QStringLiteral(" ON CONFLICT DO NOTHING RETURNING ") + id->name);
    q.exec(v.values);
    std::optional<qint64> written;
    // A conflict skips the insert and returns no row, so nullopt means that the key was taken. Any
    // unique constraint counts, not only the identity.
    if (q.next())
        written = q.value(0).toLongLong();
    // The statement stays in m_prepared for the next call, so its result is closed here.
    q.raw().finish();
    return written;
}

int RowWriter::insertAll(const QList<DocumentRecord> &rows, const QList<Checked> &checked)
{
    return insertRows(rows, checked, false);
}

void RowWriter::insertAllLater(const QList<DocumentRecord> &rows, const QList<Checked> &checked)
{
    // The count is dropped because deferred statements add nothing to it.
    insertRows(rows, checked, true);
}

int RowWriter::insertRows(const QList<DocumentRecord> &rows, const QList<Checked> &checked, bool later)
{
    // `checked` pairs with `rows` by index and may be shorter. Its values are reused only while
    // the record is still an unchanged copy of the one checked; otherwise they are worked out
    // again.
    const auto valuesAt = [&](qsizetype i) {
        return i < checked.size() && rows.at(i).isUnchangedCopyOf(checked.at(i).row) ? checked.at(i).values
                                                                                       : valuesOf(rows.at(i));
    };
    // Consecutive rows with the same columns go into one statement.
    constexpr int kBatch = 50;
    int affected = 0;
    // With 120 rows of equal columns the statements take 50, 50 and 20 rows. Values are converted
    // batch by batch, so a bad value in row 60 throws after the first 50 have been handed over.
    for (int i = 0; i < rows.size();) {
        const Values first = valuesAt(i);
        QVariantList values = first.values;
        int n = 1;
        // A row without columns stays alone, since DEFAULT VALUES cannot carry several rows.
        for (; i + n < rows.size() && n < kBatch && !first.columns.isEmpty(); ++n) {
            Values next = valuesAt(i + n);
            // The row that differs is not consumed; it opens the next batch, which keeps the rows
            // in the caller's order.
            if (next.columns != first.columns)
                break;
            values << next.values;
        }
        SqlQuery &q = statement(first.columns, n);
        if (later) {
            q.execLater(values);
        } else {
            q.exec(values);
            affected += q.numRowsAffected();
        }
        i += n;
    }
    return affected;
}

} // namespace qz
