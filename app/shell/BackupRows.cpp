#include "app/shell/BackupRows.h"

#include "app/shell/AccountStore.h"
#include "db/AccountSetUpgrade.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"
#include "platform/PgCopyIn.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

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

QByteArray withoutLineEnd(QByteArray line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    return line;
}

} // namespace

PostgresBackupRows::PostgresBackupRows(const QString &dataText) : m_text(dataText)
{
    if (!m_text.open(QIODevice::ReadOnly))
        fail(QStringLiteral("不能读取 %1").arg(dataText));
    bool utf8 = false;
    while (!m_text.atEnd()) {
        const QByteArray line = withoutLineEnd(m_text.readLine());
        if (line.startsWith("SET client_encoding = ")) {
            utf8 = line == "SET client_encoding = 'UTF8';";
            if (!utf8)
                throw BackupRefused(QStringLiteral("备份的字符集不是 UTF8: %1").arg(QString::fromUtf8(line)));
            continue;
        }
        Block b;
        if (!copyHead(QString::fromUtf8(line), &b.table, &b.columns))
            continue;
        b.start = m_text.pos();
        if (m_contents.columns.contains(b.table))
            throw BackupRefused(QStringLiteral("备份中表 %1 的数据出现了两次").arg(b.table));
        QSet<QString> columns(b.columns.cbegin(), b.columns.cend());
        if (columns.size() != b.columns.size())
            throw BackupRefused(QStringLiteral("备份中表 %1 的列重复").arg(b.table));
        m_contents.columns.insert(b.table, columns);
        m_blocks << b;
        // The rows are read through to the block's end, the few that say
        // which set and version the backup is kept.
        const bool version = b.table == QLatin1String("tschemaversion");
        const bool origin = b.table == QLatin1String("tsetorigin");
        const QList<QByteArray> rows = rowsOf(b);
        for (const QByteArray &row : rows) {
            const QList<QByteArray> fields = row.split('\t');
            const auto value = [&](const char *column) {
                const qsizetype i = b.columns.indexOf(QLatin1String(column));
                return i >= 0 && i < fields.size() ? fieldValue(fields[i]) : QString();
            };
            if (version)
                m_contents.version = std::max(m_contents.version, value("version").toInt());
            if (origin && !m_contents.origin.known())
                m_contents.origin = {value("dbname"), value("madeat")};
        }
    }
    if (!utf8)
        throw BackupRefused(QStringLiteral("备份的字符集不明"));
}

QList<QByteArray> PostgresBackupRows::rowsOf(const Block &b)
{
    // Only the few rows of the small tables are held; the others are sent
    // as they are read (loadInto).
    QList<QByteArray> rows;
    m_text.seek(b.start);
    const bool keep = b.table == QLatin1String("tschemaversion") || b.table == QLatin1String("tsetorigin");
    while (true) {
        if (m_text.atEnd())
            throw BackupRefused(QStringLiteral("备份中表 %1 的数据不完整").arg(b.table));
        const QByteArray line = withoutLineEnd(m_text.readLine());
        if (line == "\\.")
            break;
        if (keep)
            rows << line;
    }
    return rows;
}

void PostgresBackupRows::loadInto(Database &db, const std::function<void(qint64 rowsCopied)> &onRows)
{
    const Dialect &d = db.dialect();
    qint64 copied = 0;
    for (const schema::SchemaTable &t : schema::schemaTables()) {
        if (named(t.name, "tSetOrigin"))
            continue;
        const QString table = t.name.toLower();
        const auto block = std::find_if(m_blocks.cbegin(), m_blocks.cend(),
                                        [&table](const Block &b) { return b.table == table; });
        if (block == m_blocks.cend())
            continue;
        // The fields of the schema's columns, in the block's order.
        QList<qsizetype> kept;
        QStringList names;
        for (qsizetype i = 0; i < block->columns.size(); ++i) {
            for (const QString &c : t.columns) {
                if (c.toLower() == block->columns[i]) {
                    kept << i;
                    names << d.quoteIdentifier(block->columns[i]);
                    break;
                }
            }
        }
        if (kept.isEmpty())
            continue;
        m_text.seek(block->start);
        const qsizetype width = block->columns.size();
        QString refused;
        const auto next = [&](QByteArray &row) {
            if (m_text.atEnd()) {
                refused = QStringLiteral("备份中表 %1 的数据不完整").arg(t.name);
                return false;
            }
            const QByteArray line = withoutLineEnd(m_text.readLine());
            if (line == "\\.")
                return false;
            const QList<QByteArray> fields = line.split('\t');
            if (fields.size() != width) {
                refused = QStringLiteral("备份中表 %1 有一行的列数不对").arg(t.name);
                return false;
            }
            row.clear();
            for (qsizetype k = 0; k < kept.size(); ++k) {
                if (k)
                    row += '\t';
                row += fields[kept[k]];
            }
            row += '\n';
            ++copied;
            return true;
        };
        try {
            pgCopyIn(db,
                     QStringLiteral("COPY %1 (%2) FROM STDIN")
                         .arg(d.quoteIdentifier(table), names.join(QStringLiteral(", "))),
                     next);
        } catch (const DbError &e) {
            throw BackupRefused(QStringLiteral("备份中表 %1 的数据不能载入: %2").arg(t.name, e.message()));
        }
        if (!refused.isEmpty())
            throw BackupRefused(refused);
        // Told between the tables: a stop thrown from here leaves no copy
        // half sent.
        if (onRows)
            onRows(copied);
    }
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
