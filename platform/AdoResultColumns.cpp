/*
 * Works out the field type, text length and source table of each result column, and converts
 * driver values into the form kept for a field type. A description starts from the column names,
 * then reads the SQLite statement or PostgreSQL result behind the query, matching columns by
 * index. SQLite names a column's origin at once; PostgreSQL gives only numbers, which
 * resolveOrigins() later turns into names with a query of its own, cached per connection. Where
 * SQLite has no declared type the column stays unknown, and ValueTypeVote can settle it from the
 * values. valueFromDriver() throws EDatabaseError for values it cannot read as the type asked for.
 */
#include "platform/AdoResultColumns.h"

#include "platform/Database.h"
#include "platform/FormatSettings.h"
#include "platform/Money.h"
#include "platform/PgClient.h"

#include <QHash>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QSqlQuery>

#include <sqlite3.h>

namespace qz {

namespace {

// PostgreSQL type numbers (pg_type.oid) of the types a result may carry.
enum PgType : unsigned {
    // PostgreSQL gives its built-in types the same numbers on every server. A type not listed here
    // reaches the default branch of describePostgres() and is treated as text.
    PgBool = 16, PgBytea = 17, PgName = 19, PgInt8 = 20, PgInt2 = 21, PgInt4 = 23, PgText = 25,
    PgOid = 26, PgFloat4 = 700, PgFloat8 = 701, PgBpchar = 1042, PgVarchar = 1043, PgDate = 1082,
    PgTime = 1083, PgTimestamp = 1114, PgTimestampTz = 1184, PgNumeric = 1700
};

// Text of unknown length: wide enough for what such expressions hold;
// longer values widen it after the rows are read.
constexpr int DefaultTextSize = 255;

// Fills type, size and origin by asking SQLite's own statement, reached through the Qt driver's
// handle. `cols` must already hold one entry per result column, in order; without a usable handle
// the entries keep their defaults.
void describeSqlite(QSqlQuery &query, QList<ResultColumn> &cols)
{
    const QVariant h = query.result()->handle();
    // The cast below trusts the variant to hold exactly this pointer type, so its type name is
    // checked first.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return;
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(h.constData());
    if (!stmt)
        return;
    for (int i = 0; i < cols.size(); ++i) {
        ResultColumn &c = cols[i];
        // SQLite gives a declared type only for a column read straight from a table; an expression
        // such as a sum yields null.
        const char *decl = sqlite3_column_decltype(stmt, i);
        if (decl) {
            // A thread's few declared types, parsed once each.
            struct Declared {
                TFieldType type;
                int size;
            };
            // One table per thread needs no lock. The key is a copy of the text, as SQLite's
            // pointer does not outlive the statement.
            thread_local QHash<QByteArray, Declared> parsed;
            const QByteArray key(decl);
            auto it = parsed.constFind(key);
            if (it == parsed.constEnd()) {
                Declared d{TFieldType::ftString, 0};
                d.type = fieldTypeOfDeclared(QString::fromUtf8(decl), &d.size);
                it = parsed.insert(key, d);
            }
            c.type = it->type;
            c.size = it->size;
            // VARCHAR(20) has size 20 and keeps it; a bare VARCHAR has size 0, so its length must
            // come from the rows. TEXT is a memo, not a string type, and is left out.
            c.sizeFromData = isStringType(c.type) && c.size <= 0;
        } else {
            c.type = TFieldType::ftUnknown; // from the first value
        }
        // These are the names in the schema, not the result's: for "SELECT a AS b FROM t" they are
        // t and a. Both are null for an expression, which leaves the origin empty.
        const char *table = sqlite3_column_table_name(stmt, i);
        const char *origin = sqlite3_column_origin_name(stmt, i);
        if (table && origin) {
            c.baseTable = QString::fromUtf8(table);
            c.baseColumn = QString::fromUtf8(origin);
        }
    }
}

// Maps type numbers and modifiers to field types and notes the origin as numbers only. No query is
// sent here, since the connection may still be delivering the rows.
void describePostgres(const PGresult *res, QList<ResultColumn> &cols)
{
    const PgClient &pg = pq();
    for (int i = 0; i < cols.size() && i < pg.PQnfields(res); ++i) {
        ResultColumn &c = cols[i];
        const unsigned oid = pg.PQftype(res, i);
        const int mod = pg.PQfmod(res, i);
        // Both numbers are 0 for an expression; the PgText case below relies on that to tell a
        // table's column from a computed text.
        c.tableOid = pg.PQftable(res, i);
        c.tableColumn = pg.PQftablecol(res, i);
        switch (oid) {
        case PgBool: c.type = TFieldType::ftBoolean; break;
        case PgInt2: c.type = TFieldType::ftSmallint; break;
        case PgInt4: case PgOid: c.type = TFieldType::ftInteger; break;
        case PgInt8: c.type = TFieldType::ftLargeint; break;
        case PgFloat4: case PgFloat8: c.type = TFieldType::ftFloat; break;
        case PgNumeric: {
            // The modifier is (precision << 16 | scale) + 4. NUMERIC(19,4) arrives as 1245192;
            // less 4, its low 16 bits give scale 4. A NUMERIC without precision has modifier -1,
            // giving scale -1 and so currency.
            const int scale = mod >= 4 ? ((mod - 4) & 0xffff) : -1;
            // Money holds a fixed number of decimals; a column declared with more becomes a float
            // instead.
            c.type = scale > Money::Scale ? TFieldType::ftFloat : TFieldType::ftCurrency;
            break;
        }
        case PgDate: c.type = TFieldType::ftDate; break;
        case PgTime: c.type = TFieldType::ftTime; break;
        case PgTimestamp: case PgTimestampTz: c.type = TFieldType::ftDateTime; break;
        case PgBytea: c.type = TFieldType::ftBlob; break;
        case PgText:
            // A table's text column is a memo, as a declared TEXT is on SQLite;
            // the text of an expression is a string.
            c.type = c.tableOid ? TFieldType::ftMemo : TFieldType::ftString;
            c.sizeFromData = !c.tableOid;
            break;
        case PgVarchar: case PgBpchar:
            c.type = TFieldType::ftString;
            // The modifier is the length plus 4: VARCHAR(20) arrives as 24. Without a length it is
            // -1, which gives size 0 and leaves the length to the data.
            c.size = mod > 4 ? mod - 4 : 0;
            c.sizeFromData = c.size <= 0;
            break;
        case PgName:
            c.type = TFieldType::ftString;
            c.size = 64;
            break;
        // Other types, such as uuid or json, are carried as text of no known length.
        default:
            c.type = TFieldType::ftString;
            c.sizeFromData = true;
            break;
        }
    }
}

// Takes the result out of the Qt driver's handle, checking the type name before the cast. The
// result still belongs to the query and is not freed here.
void describePostgres(QSqlQuery &query, QList<ResultColumn> &cols)
{
    const QVariant h = query.result()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "pg_result*") != 0)
        return;
    const PGresult *res = *static_cast<const PGresult *const *>(h.constData());
    if (res)
        describePostgres(res, cols);
}

// The table and column names behind PostgreSQL's numbers, per connection.
struct PgTableNames {
    QString table;
    QHash<int, QString> columns;
};

// Keyed by connection name, then by table number, because the same number can mean different
// tables in different databases. Entries stay until the program ends.
QHash<QString, QHash<unsigned, PgTableNames>> &pgNameCache()
{
    static QHash<QString, QHash<unsigned, PgTableNames>> cache;
    return cache;
}

// Reads digits at fixed positions. A false return may leave the outputs untouched or holding an
// invalid date or time, so callers must not use them then.
bool parseIsoDateTime(const QString &t, QDate *date, QTime *time)
{
    // "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.zzz]]" or with a "T".
    auto digits = [&](int from, int count, int *out) {
        // The length check lets callers ask for digits past the end of the text: "12:30:4" fails
        // here rather than reading beyond it.
        if (from + count > t.size())
            return false;
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = t.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        *out = v;
        return true;
    };
    int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
    // The length test comes first, as the at() calls after it need those positions to exist.
    if (t.size() < 10 || !digits(0, 4, &y) || t.at(4) != QLatin1Char('-') || !digits(5, 2, &mo)
        || t.at(7) != QLatin1Char('-') || !digits(8, 2, &d))
        return false;
    if (t.size() > 10) {
        // After the date at least " HH:MM" must follow, 16 characters in all; that is tested
        // before position 13 is read.
        if ((t.at(10) != QLatin1Char(' ') && t.at(10) != QLatin1Char('T')) || !digits(11, 2, &h)
            || t.size() < 16 || t.at(13) != QLatin1Char(':') || !digits(14, 2, &mi))
            return false;
        if (t.size() > 16) {
            if (t.at(16) != QLatin1Char(':') || !digits(17, 2, &s))
                return false;
            if (t.size() > 19) {
                if (t.at(19) != QLatin1Char('.'))
                    return false;
                int frac = 0, n = 0;
                // Only three digits count, without rounding: ".1239" gives 123 ms. Fewer are
                // padded by the loop below, so ".5" becomes 5, then 50, then 500.
                for (int i = 20; i < t.size() && n < 3; ++i, ++n) {
                    const QChar c = t.at(i);
                    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                        return false;
                    frac = frac * 10 + (c.unicode() - '0');
                }
                for (; n < 3; ++n)
                    frac *= 10;
                ms = frac;
            }
        }
    }
    *date = QDate(y, mo, d);
    *time = QTime(h, mi, s, ms);
    // Digits in the right places may still name no real day or time: "2024-02-30" or hour 25 is
    // refused here.
    return date->isValid() && time->isValid();
}

// Never returns, so callers need no return of their own after it.
[[noreturn]] void badValue(const QVariant &v, const char *what)
{
    throw EDatabaseError(QStringLiteral("'%1' is not a valid %2").arg(v.toString(), QLatin1String(what)));
}

} // namespace

// Splits the declaration into a name and up to two numbers, then tests the name from the narrow
// cases to the broad ones. "NUMERIC(19,4)" gives NUMERIC, 19 and 4. `size` must not be null: it is
// always written, and stays 0 except for CHAR types with a length.
TFieldType fieldTypeOfDeclared(const QString &declared, int *size)
{
    static const QRegularExpression re(QStringLiteral("^\\s*([A-Za-z ]+?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"));
    *size = 0;
    const auto m = re.match(declared);
    // A declaration the pattern does not fit, such as a name with digits in it, is compared whole
    // and counts as having no length or scale.
    const QString base = (m.hasMatch() ? m.captured(1) : declared).trimmed().toUpper();
    const int first = m.hasMatch() ? m.captured(2).toInt() : 0;
    const int scale = m.hasMatch() && !m.captured(3).isEmpty() ? m.captured(3).toInt() : -1;
    // Matches any name containing CHAR, so VARCHAR, NCHAR and CHARACTER VARYING all land here.
    if (base.contains(QLatin1String("CHAR"))) {
        *size = first;
        return TFieldType::ftString;
    }
    if (base == QLatin1String("TEXT") || base == QLatin1String("CLOB"))
        return TFieldType::ftMemo;
    if (base == QLatin1String("SMALLINT") || base == QLatin1String("TINYINT"))
        return TFieldType::ftSmallint;
    if (base == QLatin1String("BIGINT"))
        return TFieldType::ftLargeint;
    // Must follow the SMALLINT, TINYINT and BIGINT tests, whose names also contain INT and would
    // otherwise all become plain integers.
    if (base.contains(QLatin1String("INT")))
        return TFieldType::ftInteger;
    // Without a scale the value is -1, so a bare NUMERIC is currency, as on PostgreSQL.
    if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL") || base == QLatin1String("MONEY"))
        return scale > Money::Scale ? TFieldType::ftFloat : TFieldType::ftCurrency;
    if (base == QLatin1String("REAL") || base == QLatin1String("FLOAT") || base.startsWith(QLatin1String("DOUBLE")))
        return TFieldType::ftFloat;
    if (base == QLatin1String("DATE"))
        return TFieldType::ftDate;
    if (base == QLatin1String("TIME"))
        return TFieldType::ftTime;
    if (base.startsWith(QLatin1String("TIMESTAMP")) || base == QLatin1String("DATETIME"))
        return TFieldType::ftDateTime;
    if (base == QLatin1String("BLOB") || base == QLatin1String("BYTEA"))
        return TFieldType::ftBlob;
    if (base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL") || base == QLatin1String("BIT"))
        return TFieldType::ftBoolean;
    // An unknown name becomes a string of size 0, which describeSqlite() marks as taking its
    // length from the data.
    return TFieldType::ftString;
}

// The names come first because the engine-specific step only fills entries that already exist.
QList<ResultColumn> describeResultColumns(const Database &db, QSqlQuery &query)
{
    QList<ResultColumn> cols;
    const QSqlRecord rec = query.record();
    for (int i = 0; i < rec.count(); ++i) {
        ResultColumn c;
        c.name = rec.fieldName(i);
        cols << c;
    }
    if (db.engine() == Engine::SQLite)
        describeSqlite(query, cols);
    else
        describePostgres(query, cols);
    return cols;
}

// Serves results obtained without a QSqlQuery. It only reads `res`; the caller keeps ownership.
QList<ResultColumn> describePostgresResult(const pg_result *res)
{
    const PgClient &pg = pq();
    QList<ResultColumn> cols;
    for (int i = 0; i < pg.PQnfields(res); ++i) {
        ResultColumn c;
        c.name = QString::fromUtf8(pg.PQfname(res, i));
        cols << c;
    }
    describePostgres(res, cols);
    return cols;
}

// Looks each table up once per connection name and fetches all its columns together, so further
// columns of that table cost no query. SQLite columns already have their names.
void resolveOrigins(Database &db, QList<ResultColumn> &columns)
{
    if (db.engine() != Engine::PostgreSQL)
        return;
    auto &cache = pgNameCache()[db.connectionName()];
    for (ResultColumn &c : columns) {
        // Expressions have table number 0, and system columns such as ctid have negative column
        // numbers; neither has an origin to write back to.
        if (!c.tableOid || c.tableColumn <= 0)
            continue;
        auto it = cache.find(c.tableOid);
        if (it == cache.end()) {
            PgTableNames names;
            SqlQuery q(db, QStringLiteral("SELECT c.relname, a.attnum, a.attname FROM pg_class c "
                                          "JOIN pg_attribute a ON a.attrelid = c.oid "
                                          "WHERE c.oid = ? AND a.attnum > 0 AND NOT a.attisdropped"));
            // Table numbers are unsigned 32-bit and may exceed what an int holds, hence the 64-bit
            // parameter.
            q.exec({qlonglong(c.tableOid)});
            while (q.next()) {
                names.table = q.value(0).toString();
                names.columns.insert(q.value(1).toInt(), q.value(2).toString());
            }
            // Stored even when the query found nothing, so a missing table is not asked for again.
            it = cache.insert(c.tableOid, names);
        }
        c.baseTable = it->table;
        c.baseColumn = it->columns.value(c.tableColumn);
        // A table without a column would be half an origin; clearing both makes the column look
        // like an expression.
        if (c.baseColumn.isEmpty())
            c.baseTable.clear();
    }
}

// Flags are only ever raised, so the order of the values does not matter. A null casts no vote,
// even when it carries a type.
void ValueTypeVote::add(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        m_whole = !value.isNull() || m_whole;
        break;
    case QMetaType::Double:
        m_fraction = !value.isNull() || m_fraction;
        break;
    case QMetaType::QByteArray:
        m_bytes = !value.isNull() || m_bytes;
        break;
    // Whatever is neither a number nor bytes counts as text, dates and booleans included.
    default:
        m_text = !value.isNull() || m_text;
        break;
    }
}

TFieldType ValueTypeVote::type() const
{
    if (m_text)
        return TFieldType::ftString;
    if (m_bytes)
        return TFieldType::ftBlob;
    // An expression over money columns (a sum, a difference) is exact
    // money, as the server engine types such expressions.
    if (m_fraction)
        return TFieldType::ftCurrency;
    if (m_whole)
        return TFieldType::ftLargeint;
    return TFieldType::ftString;
}

// Must agree with valueFromDriver(): a type may be listed here only if that method returns values
// of this kind unchanged, or callers would skip a conversion that is needed. Memos report unknown
// although their bytes come back as they are, so they just take the longer way through
// valueFromDriver().
int storedFormId(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString: case TFieldType::ftFixedChar: case TFieldType::ftWideString:
        return QMetaType::QString;
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
        return QMetaType::Int;
    case TFieldType::ftLargeint:
        return QMetaType::LongLong;
    case TFieldType::ftCurrency: case TFieldType::ftBCD: case TFieldType::ftFMTBcd:
        return QMetaType::fromType<Money>().id();
    default:
        return QMetaType::UnknownType;
    }
}

QVariant valueFromDriver(const QVariant &v, TFieldType type)
{
    // A null of any type becomes an invalid variant, so typed nulls from a driver are not carried
    // on.
    if (v.isNull())
        return QVariant();
    const int id = v.metaType().id();
    switch (type) {
    case TFieldType::ftString: case TFieldType::ftFixedChar: case TFieldType::ftWideString:
        return id == QMetaType::QString ? v : QVariant(v.toString());
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftAutoInc: {
        if (id == QMetaType::Int)
            return v;
        bool ok = false;
        // Text is accepted when it reads as a number: "42" gives 42, while "abc" raises the error
        // below.
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            badValue(v, "integer value");
        return int(n);
    }
    case TFieldType::ftLargeint: {
        if (id == QMetaType::LongLong)
            return v;
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            badValue(v, "integer value");
        return n;
    }
    case TFieldType::ftBoolean:
        // Text needs its own test because QVariant::toBool() takes "f", PostgreSQL's false, for
        // true. Here only empty text, "0", "f" and "false" are false, whatever the case or
        // surrounding spaces.
        if (id == QMetaType::QString) {
            const QString t = v.toString().trimmed().toLower();
            return !(t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("f") || t == QLatin1String("false"));
        }
        return v.toBool();
    case TFieldType::ftFloat: {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            badValue(v, "floating point value");
        return d;
    }
    case TFieldType::ftCurrency: case TFieldType::ftBCD: case TFieldType::ftFMTBcd: {
        if (id == QMetaType::fromType<Money>().id())
            return v;
        // A stored amount that cannot be read exactly is an error, never zero.
        bool ok = true;
        QString why;
        const Money m = Money::fromVariant(v, &ok, &why);
        if (!ok)
            throw EDatabaseError(why.isEmpty() ? QStringLiteral("“%1”不是有效的数值").arg(v.toString()) : why);
        return QVariant::fromValue(m);
    }
    // Every source is first split into a date and a time, then cut down to what the field holds:
    // "2024-05-01 08:30" gives the day to a date field, 08:30 to a time field and both to a
    // date-time field.
    case TFieldType::ftDate: case TFieldType::ftTime: case TFieldType::ftDateTime: {
        QDate d;
        QTime t;
        if (id == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            d = dt.date();
            t = dt.time();
        } else if (id == QMetaType::QDate) {
            d = v.toDate();
            t = QTime(0, 0);
        } else if (id == QMetaType::QTime) {
            // Day zero of OLE automation dates stands in for the missing day, so 08:30 in a
            // date-time field becomes 1899-12-30 08:30.
            d = QDate(1899, 12, 30);
            t = v.toTime();
        } else if (!parseIsoDateTime(v.toString(), &d, &t)) {
            // A bare "08:30:00" has no date and fails the parser above. It is accepted for a time
            // field only; for a date or date-time field it is an error.
            const QTime only = QTime::fromString(v.toString(), Qt::ISODate);
            if (type != TFieldType::ftTime || !only.isValid())
                badValue(v, "date and time");
            return only;
        }
        if (type == TFieldType::ftDate)
            return d;
        if (type == TFieldType::ftTime)
            return t;
        return naiveDateTime(d, t);
    }
    case TFieldType::ftBlob: case TFieldType::ftGraphic: case TFieldType::ftTypedBinary:
    case TFieldType::ftBytes: case TFieldType::ftVarBytes:
        return id == QMetaType::QString ? QVariant(v.toString().toUtf8()) : QVariant(v.toByteArray());
    case TFieldType::ftMemo: case TFieldType::ftFmtMemo:
        // Memos are kept as UTF-8 bytes, not as strings; a value of another kind, such as the
        // number 12, goes through its text first.
        return id == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
    // Types without a rule here, ftUnknown among them, keep the driver's value.
    default:
        return v;
    }
}

} // namespace qz
