#include "app/shell/BackupRows.h"

#include "app/shell/AccountStore.h"
#include "app/shell/ClientTool.h"
#include "db/AccountSetUpgrade.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/PgCopyIn.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <cctype>

namespace qz {

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw DbError(DbError::Kind::Usage, text);
}

bool named(const QString &name, const char *table)
{
    return sameCode(name, QLatin1String(table));
}

// ---------------------------------------------------------------------------
// The embedded engine's file, through SQLite's own library: the file is
// attached read-only and unchangeable, and nothing its schema defines may
// run functions with side effects.

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

QByteArray readOnlyUri(const QString &file)
{
    return (QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded)
            + QStringLiteral("?mode=ro&immutable=1"))
        .toUtf8();
}

class Sqlite {
public:
    Sqlite(const QByteArray &name, int flags)
    {
        if (sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
            check(SQLITE_ERROR);
        exec("PRAGMA trusted_schema=OFF");
    }
    ~Sqlite() { sqlite3_close(m_db); }
    Sqlite(const Sqlite &) = delete;
    Sqlite &operator=(const Sqlite &) = delete;

    void check(int rc) const
    {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail(QStringLiteral("不能读取备份: %1").arg(QString::fromUtf8(sqlite3_errmsg(m_db))));
    }
    void exec(const QString &sql) { check(sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr)); }
    sqlite3 *handle() const { return m_db; }

    // The rows of a statement with bound texts, each row its columns as text
    // (null as a null string).
    QList<QStringList> rows(const QString &sql, const QStringList &values = {})
    {
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr));
        const auto done = qScopeGuard([stmt] { sqlite3_finalize(stmt); });
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray v = values[i].toUtf8();
            check(sqlite3_bind_text(stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT));
        }
        QList<QStringList> out;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                row << (text ? QString::fromUtf8(text) : QString());
            }
            out << row;
        }
        check(rc);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// The file's own tables (no views, no virtual tables) with their stored
// columns (no generated or hidden ones), by lower-case name, in `schemaName`.
QHash<QString, QSet<QString>> sqliteTables(Sqlite &db, const QString &schemaName)
{
    QHash<QString, QSet<QString>> out;
    const QList<QStringList> tables =
        db.rows(QStringLiteral("SELECT name FROM %1.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                               "AND lower(sql) NOT LIKE 'create virtual%'")
                    .arg(schemaName));
    for (const QStringList &t : tables) {
        QSet<QString> &columns = out[t[0].toLower()];
        for (const QStringList &c :
             db.rows(QStringLiteral("SELECT name FROM pragma_table_xinfo(?, ?) WHERE hidden = 0"), {t[0], schemaName}))
            columns.insert(c[0].toLower());
    }
    return out;
}

// Counts the rows copied by the statements that call the function
// qz_row_copied() once per row (in their WHERE), and tells `onRows` every
// few thousand. What `onRows` throws ends the statement; exec() throws it
// again once the statement has failed.
class RowCounter {
public:
    RowCounter(Sqlite &db, const std::function<void(qint64)> &onRows) : m_db(db), m_onRows(onRows)
    {
        // Callable by the program's own statements only, never from the
        // file's schema.
        db.check(sqlite3_create_function_v2(db.handle(), "qz_row_copied", 0, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                                            &RowCounter::count, nullptr, nullptr, nullptr));
    }
    void exec(const QString &sql)
    {
        try {
            m_db.exec(sql);
        } catch (const DbError &) {
            if (m_stop)
                std::rethrow_exception(m_stop);
            throw;
        }
    }
    // Tells the count as it is now.
    void report()
    {
        if (m_onRows)
            m_onRows(m_rows);
    }

private:
    static void count(sqlite3_context *context, int, sqlite3_value **)
    {
        auto *self = static_cast<RowCounter *>(sqlite3_user_data(context));
        if (++self->m_rows % 4096 == 0) {
            try {
                self->report();
            } catch (...) {
                self->m_stop = std::current_exception();
                sqlite3_result_error(context, "stopped", -1);
                return;
            }
        }
        sqlite3_result_int(context, 1);
    }

    Sqlite &m_db;
    const std::function<void(qint64)> &m_onRows;
    qint64 m_rows = 0;
    std::exception_ptr m_stop;
};

} // namespace

BackupContents SqliteBackupRows::contents() const
{
    Sqlite db(readOnlyUri(m_file), SQLITE_OPEN_READONLY);
    BackupContents out;
    out.columns = sqliteTables(db, QStringLiteral("main"));
    if (out.columns.value(QStringLiteral("tschemaversion")).contains(QStringLiteral("version"))) {
        const auto rows = db.rows(QStringLiteral("SELECT MAX(Version) FROM tSchemaVersion"));
        out.version = rows.isEmpty() ? 0 : rows[0][0].toInt();
    }
    const QSet<QString> origin = out.columns.value(QStringLiteral("tsetorigin"));
    if (origin.contains(QStringLiteral("dbname")) && origin.contains(QStringLiteral("madeat"))) {
        const auto rows = db.rows(QStringLiteral("SELECT DbName, MadeAt FROM tSetOrigin LIMIT 1"));
        if (!rows.isEmpty())
            out.origin = {rows[0][0], rows[0][1]};
    }
    return out;
}

void SqliteBackupRows::loadInto(const QString &setFile, const std::function<void(qint64 rowsCopied)> &onRows) const
{
    Sqlite db(QFile::encodeName(setFile), SQLITE_OPEN_READWRITE);
    RowCounter copied(db, onRows);
    db.rows(QStringLiteral("ATTACH DATABASE ? AS backup"), {QString::fromUtf8(readOnlyUri(m_file))});
    const QHash<QString, QSet<QString>> have = sqliteTables(db, QStringLiteral("backup"));
    db.exec(QStringLiteral("BEGIN"));
    try {
        for (const schema::SchemaTable &t : schema::schemaTables()) {
            if (named(t.name, "tSetOrigin"))
                continue;
            const auto it = have.constFind(t.name.toLower());
            if (it == have.constEnd())
                continue;
            QStringList columns;
            for (const QString &c : t.columns)
                if (it->contains(c.toLower()))
                    columns << quoted(c);
            if (columns.isEmpty())
                continue;
            const QString list = columns.join(QStringLiteral(", "));
            copied.exec(QStringLiteral("INSERT INTO main.%1 (%2) SELECT %2 FROM backup.%1 WHERE qz_row_copied()")
                            .arg(quoted(t.name), list));
            copied.report();
        }
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError &) {
        }
        throw;
    }
    db.exec(QStringLiteral("DETACH DATABASE backup"));
}

// ---------------------------------------------------------------------------
// The text pg_restore makes of a PostgreSQL archive's data.

namespace {

// One identifier of the text: plain (lower case, as the server folds it)
// or double-quoted. Advances `at` past it; empty when there is none.
QString identifierAt(const QString &text, qsizetype &at)
{
    QString out;
    if (at < text.size() && text[at] == QLatin1Char('"')) {
        for (++at; at < text.size(); ++at) {
            if (text[at] == QLatin1Char('"')) {
                if (at + 1 < text.size() && text[at + 1] == QLatin1Char('"')) {
                    out += QLatin1Char('"');
                    ++at;
                    continue;
                }
                ++at;
                return out.isEmpty() ? QString() : out;
            }
            out += text[at];
        }
        return QString(); // unclosed
    }
    while (at < text.size()) {
        const QChar c = text[at];
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || c == QLatin1Char('_') || c == QLatin1Char('$')))
            break;
        out += c;
        ++at;
    }
    return out;
}

// Reads "COPY [schema.]table (col, col, ...) FROM stdin;" into the table's
// and columns' names; false for any other line.
bool copyHead(const QString &line, QString *table, QStringList *columns)
{
    static const QLatin1String head("COPY ");
    static const QLatin1String tail(") FROM stdin;");
    if (!line.startsWith(head) || !line.endsWith(tail))
        return false;
    qsizetype at = head.size();
    *table = identifierAt(line, at);
    if (table->isEmpty())
        return false;
    if (at < line.size() && line[at] == QLatin1Char('.')) {
        ++at;
        *table = identifierAt(line, at);
        if (table->isEmpty())
            return false;
    }
    if (line.mid(at, 2) != QLatin1String(" ("))
        return false;
    at += 2;
    columns->clear();
    const qsizetype end = line.size() - tail.size();
    while (at < end) {
        const QString c = identifierAt(line, at);
        if (c.isEmpty())
            return false;
        *columns << c;
        if (at == end)
            break;
        if (line.mid(at, 2) != QLatin1String(", "))
            return false;
        at += 2;
    }
    return at == end && !columns->isEmpty();
}

// A field of a row in COPY's text form as its value; a null string for \N.
QString fieldValue(const QByteArray &field)
{
    if (field == "\\N")
        return QString();
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c != '\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const char e = field[++i];
        switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            int v = 0, n = 0;
            while (n < 2 && i + 1 < field.size() && std::isxdigit(static_cast<unsigned char>(field[i + 1]))) {
                v = v * 16 + QByteArray(1, field[++i]).toInt(nullptr, 16);
                ++n;
            }
            out += n ? char(v) : 'x';
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int v = e - '0', n = 1;
                while (n < 3 && i + 1 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '7') {
                    v = v * 8 + (field[++i] - '0');
                    ++n;
                }
                out += char(v);
            } else {
                out += e;
            }
        }
    }
    return QString::fromUtf8(out);
}

// The values that say which set and version a backup is are read whole:
// longer than any of their columns, a value is refused.
constexpr qint64 kCapturedValue = 1024;
// The rows sent to the server at a time, in bytes.
constexpr qsizetype kChunk = 64 * 1024;
// A line outside the blocks is read that far; the rest is passed over.
constexpr qsizetype kLine = 64 * 1024;
// How often a load tells how far it is.
constexpr qint64 kRowsBetweenReports = 5000;

// The text pg_restore writes of the data of the schema's tables in an
// archive, read block by block and row by row as pg_restore writes it.
class ArchiveRows {
public:
    // How a field of a block's rows is read: passed on in COPY's text form
    // or dropped, and at most `limit` characters long (-1: any length).
    struct Field {
        bool keep = false;
        qint64 limit = -1;
        QString column;
    };
    enum class Read { Room, Row, End };

    explicit ArchiveRows(const QString &archive) : m_text(QStringLiteral("pg_restore"), arguments(archive)) {}

    // Goes to the next block, past what is left of the one before; false
    // at the end of the text. Throws BackupRefused when pg_restore could
    // not read the archive or the text is not in UTF-8.
    bool nextBlock(QString *table, QStringList *columns)
    {
        QByteArray sink;
        while (m_inBlock) {
            sink.resize(0);
            read(sink, kChunk);
        }
        QByteArray line;
        while (m_text.line(line, kLine)) {
            if (line.startsWith("SET client_encoding = ")) {
                m_utf8 = line == "SET client_encoding = 'UTF8';";
                if (!m_utf8)
                    throw BackupRefused(QStringLiteral("备份的字符集不是 UTF8: %1").arg(QString::fromUtf8(line)));
                continue;
            }
            if (!copyHead(QString::fromUtf8(line), table, columns))
                continue;
            if (!m_utf8)
                throw BackupRefused(QStringLiteral("备份的字符集不明"));
            m_table = *table;
            m_fields = QList<Field>(columns->size());
            m_inBlock = true;
            m_rowStart = true;
            return true;
        }
        if (!m_text.finish())
            throw BackupRefused::damaged(m_text.errorText());
        if (!m_utf8)
            throw BackupRefused(QStringLiteral("备份的字符集不明"));
        return false;
    }

    // How the fields of the block's rows are read (all dropped, of any
    // length, unless said otherwise).
    void readAs(const QList<Field> &fields) { m_fields = fields; }

    // Reads on in the block, adding the kept fields to `out` in COPY's text
    // form (separated by tabs, each row ended by a newline): up to the end
    // of a row (Row), of the block (End), or until `out` holds `room` bytes
    // (Room), wherever in a row that is. Throws BackupRefused for a row of
    // the wrong width, a value longer than its column allows or a block cut
    // short.
    Read read(QByteArray &out, qsizetype room)
    {
        for (;;) {
            if (m_rowStart) {
                if (m_text.peek() == '\\' && m_text.peek(1) == '.' && m_text.peek(2) == '\n') {
                    for (int i = 0; i < 3; ++i)
                        m_text.get();
                    m_inBlock = false;
                    return Read::End;
                }
                if (m_text.peek() < 0)
                    throw BackupRefused(QStringLiteral("备份中表 %1 的数据不完整").arg(m_table));
                m_rowStart = false;
                m_kept = false;
                m_field = 0;
                startField(out);
            }
            if (out.size() >= room)
                return Read::Room;
            const Field &f = m_fields[m_field];
            if (plainRun(f, out, room))
                continue;
            const int c = m_text.get();
            if (c < 0)
                throw BackupRefused(QStringLiteral("备份中表 %1 的数据不完整").arg(m_table));
            if (c == '\t') {
                if (++m_field == m_fields.size())
                    throw wrongWidth();
                startField(out);
                continue;
            }
            if (c == '\n') {
                if (m_field + 1 != m_fields.size())
                    throw wrongWidth();
                if (m_kept)
                    out += '\n';
                m_rowStart = true;
                return Read::Row;
            }
            // An escape: one byte of the value.
            if (f.keep)
                out += char(c);
            const int byte = escaped(f.keep ? &out : nullptr);
            if ((byte & 0xC0) != 0x80)
                ++m_chars;
            checkLength(f);
        }
    }

private:
    static QStringList arguments(const QString &archive)
    {
        QStringList args{QStringLiteral("--data-only"), QStringLiteral("--file=-")};
        for (const schema::SchemaTable &t : schema::schemaTables())
            args << QStringLiteral("--table=") + t.name.toLower();
        return args << QFileInfo(archive).absoluteFilePath();
    }

    // Takes the bytes up to the next tab, newline or escape as they are
    // (kept or dropped, in one piece); false when there are none.
    bool plainRun(const Field &f, QByteArray &out, qsizetype room)
    {
        const QByteArrayView v = m_text.ahead();
        const qsizetype most = f.keep ? std::min(v.size(), room - out.size()) : v.size();
        qsizetype n = 0;
        for (; n < most; ++n) {
            const char c = v[n];
            if (c == '\t' || c == '\n' || c == '\\')
                break;
            if ((c & 0xC0) != 0x80)
                ++m_chars; // a character's first byte
        }
        if (n == 0)
            return false;
        if (f.keep)
            out.append(v.first(n));
        m_text.skip(n);
        checkLength(f);
        return true;
    }

    void checkLength(const Field &f) const
    {
        if (f.limit >= 0 && m_chars > f.limit)
            throw BackupRefused::damaged(
                QStringLiteral("表 %1 的列 %2 中有长于 %3 个字符的值").arg(m_table, f.column).arg(f.limit));
    }

    BackupRefused wrongWidth() const
    {
        return BackupRefused(QStringLiteral("备份中表 %1 有一行的列数不对").arg(m_table));
    }

    void startField(QByteArray &out)
    {
        m_chars = 0;
        if (!m_fields[m_field].keep)
            return;
        if (m_kept)
            out += '\t';
        m_kept = true;
    }

    // The byte an escape stands for, its backslash read; what follows the
    // backslash is added to `out` when given.
    int escaped(QByteArray *out)
    {
        const auto take = [&] {
            const int c = m_text.get();
            if (c < 0)
                throw BackupRefused(QStringLiteral("备份中表 %1 的数据不完整").arg(m_table));
            if (out)
                *out += char(c);
            return c;
        };
        const auto digit = [](int c, int base) {
            if (c >= '0' && c <= '9')
                return c - '0' < base ? c - '0' : -1;
            return base == 16 && std::isxdigit(c) ? std::tolower(c) - 'a' + 10 : -1;
        };
        // The value `v` with up to `most` more digits of `base`.
        const auto more = [&](int v, int base, int most) {
            for (int n = 0, d; n < most && (d = digit(m_text.peek(), base)) >= 0; ++n) {
                take();
                v = v * base + d;
            }
            return v;
        };
        const int e = take();
        switch (e) {
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        case 'x': {
            const int d = digit(m_text.peek(), 16);
            if (d < 0)
                return 'x';
            take();
            return more(d, 16, 1);
        }
        case '.':
            // The end of the data inside a row: the server would read it so.
            throw BackupRefused::damaged(QStringLiteral("表 %1 的数据中有 \\.").arg(m_table));
        default:
            return e >= '0' && e <= '7' ? more(e - '0', 8, 2) & 0xFF : e;
        }
    }

    ToolText m_text;
    QString m_table;
    QList<Field> m_fields;
    bool m_utf8 = false;
    bool m_inBlock = false;
    bool m_rowStart = true;
    bool m_kept = false; // a kept field of the row has begun
    qsizetype m_field = 0;
    qint64 m_chars = 0;
};

const schema::SchemaTable *schemaTable(const QString &lowerName)
{
    static const QList<schema::SchemaTable> tables = schema::schemaTables();
    for (const schema::SchemaTable &t : tables)
        if (t.name.toLower() == lowerName)
            return &t;
    return nullptr;
}

} // namespace

PostgresBackupRows::PostgresBackupRows(const QString &archive) : m_archive(archive)
{
    ArchiveRows text(m_archive);
    QString table;
    QStringList columns;
    QByteArray row;
    while (text.nextBlock(&table, &columns)) {
        if (m_contents.columns.contains(table))
            throw BackupRefused(QStringLiteral("备份中表 %1 的数据出现了两次").arg(table));
        const QSet<QString> names(columns.cbegin(), columns.cend());
        if (names.size() != columns.size())
            throw BackupRefused(QStringLiteral("备份中表 %1 的列重复").arg(table));
        m_contents.columns.insert(table, names);
        // The rows are read through; of the few that say which set and
        // version the backup is, the values are kept.
        const bool version = table == QLatin1String("tschemaversion");
        const bool origin = table == QLatin1String("tsetorigin");
        QStringList kept;
        QList<ArchiveRows::Field> fields(columns.size());
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QString &c = columns[i];
            if ((version && c == QLatin1String("version"))
                || (origin && (c == QLatin1String("dbname") || c == QLatin1String("madeat")))) {
                fields[i] = {true, kCapturedValue, c};
                kept << c;
            }
        }
        text.readAs(fields);
        for (;;) {
            row.resize(0);
            if (text.read(row, kChunk) == ArchiveRows::Read::End)
                break;
            if (kept.isEmpty())
                continue;
            row.chop(1);
            const QList<QByteArray> values = row.split('\t');
            const auto value = [&](const char *column) {
                const qsizetype i = kept.indexOf(QLatin1String(column));
                return i >= 0 ? fieldValue(values[i]) : QString();
            };
            if (version)
                m_contents.version = std::max(m_contents.version, value("version").toInt());
            if (origin && !m_contents.origin.known())
                m_contents.origin = {value("dbname"), value("madeat")};
        }
    }
}

void PostgresBackupRows::loadInto(Database &db, const std::function<void(qint64 rowsCopied)> &onRows)
{
    const Dialect &d = db.dialect();
    ArchiveRows text(m_archive);
    QString table;
    QStringList columns;
    QSet<QString> seen;
    qint64 copied = 0;
    qint64 told = 0;
    while (text.nextBlock(&table, &columns)) {
        if (seen.contains(table))
            throw BackupRefused(QStringLiteral("备份中表 %1 的数据出现了两次").arg(table));
        seen.insert(table);
        const schema::SchemaTable *t = schemaTable(table);
        if (!t || named(t->name, "tSetOrigin"))
            continue;
        // The fields of the schema's columns, in the block's order.
        QList<ArchiveRows::Field> fields(columns.size());
        QStringList names;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            for (const QString &c : t->columns) {
                if (c.toLower() == columns[i]) {
                    const ColumnLimit *limit = ColumnLimits::of(db, t->name).column(c);
                    fields[i] = {true, limit && limit->maxLength > 0 ? limit->maxLength : -1, columns[i]};
                    names << d.quoteIdentifier(columns[i]);
                    break;
                }
            }
        }
        if (names.isEmpty())
            continue;
        text.readAs(fields);
        bool ended = false;
        bool stoppedHere = false; // by the reader or `onRows`, not the server
        const auto next = [&](QByteArray &chunk) {
            try {
                chunk.resize(0);
                while (!ended && chunk.size() < kChunk) {
                    const ArchiveRows::Read r = text.read(chunk, kChunk);
                    if (r == ArchiveRows::Read::End)
                        ended = true;
                    if (r == ArchiveRows::Read::Row && ++copied - told >= kRowsBetweenReports && onRows) {
                        told = copied;
                        onRows(copied);
                    }
                }
                return !chunk.isEmpty();
            } catch (...) {
                stoppedHere = true;
                throw;
            }
        };
        try {
            pgCopyIn(db,
                     QStringLiteral("COPY %1 (%2) FROM STDIN")
                         .arg(d.quoteIdentifier(table), names.join(QStringLiteral(", "))),
                     next);
        } catch (const DbError &e) {
            if (stoppedHere)
                throw;
            throw BackupRefused(QStringLiteral("备份中表 %1 的数据不能载入: %2").arg(t->name, e.message()));
        }
    }
    if (onRows)
        onRows(copied);
    // The numbering of identity columns goes on after the rows brought in.
    QList<QStringList> identities;
    {
        SqlQuery q(db, QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                      "WHERE table_schema = current_schema() AND is_identity = 'YES'"));
        q.exec();
        while (q.next())
            identities << QStringList{q.value(0).toString(), q.value(1).toString()};
    }
    for (const QStringList &i : std::as_const(identities))
        db.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), "
                               "COALESCE((SELECT MAX(%2) FROM %1), 0) + 1, false)")
                    .arg(d.quoteIdentifier(i[0]), d.quoteIdentifier(i[1])),
                {d.quoteIdentifier(i[0]), i[1]});
}

} // namespace qz
