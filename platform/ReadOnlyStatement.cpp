#include "platform/ReadOnlyStatement.h"

#include "platform/Database.h"
#include "platform/DriverHandle.h"
#include "platform/QueryStatementCheck.h"
#include "platform/PgClient.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <memory>
#include <optional>

#include <sqlite3.h>

namespace qz {

namespace {

[[noreturn]] void refuse(const QString &reason, const QString &sql)
{
    throw StatementRefused(reason, sql);
}

// A value cannot carry a NUL: PostgreSQL's texts cannot hold one and
// SQLite would compare it unlike what was typed.
void refuseNul(const QVariantList &values, const QString &sql)
{
    for (const QVariant &v : values)
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
            refuse(QStringLiteral("查询的值“%1”含有空字符(NUL)").arg(v.toString().replace(QChar(0), QLatin1Char(' '))),
                   sql);
}

// ------------------------------------------------------------ PostgreSQL

struct PgResultFree {
    void operator()(PGresult *r) const { pq().PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

QString pgMessage(PGconn *conn, const PGresult *r)
{
    const char *text = r ? pq().PQresultErrorMessage(r) : pq().PQerrorMessage(conn);
    return QString::fromUtf8(text).trimmed();
}

// The text form PostgreSQL reads for a value (bytes go as binary).
struct PgParameters {
    std::vector<QByteArray> data;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    PgParameters(const Database &db, const QVariantList &list)
    {
        data.reserve(size_t(list.size()));
        for (const QVariant &original : list) {
            const QVariant v = db.toSqlValue(original);
            const bool null = v.isNull() || !v.isValid();
            int format = 0;
            QByteArray bytes;
            switch (v.typeId()) {
            case QMetaType::QByteArray:
                bytes = v.toByteArray();
                format = 1;
                break;
            case QMetaType::QDate:
                bytes = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
                break;
            case QMetaType::QTime:
                bytes = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8();
                break;
            case QMetaType::Double:
                bytes = QByteArray::number(v.toDouble(), 'g', 17);
                break;
            default:
                bytes = v.toString().toUtf8();
                break;
            }
            data.push_back(bytes);
            values.push_back(null ? nullptr : data.back().constData());
            lengths.push_back(int(data.back().size()));
            formats.push_back(format);
        }
    }
};

// A value as Qt's driver hands it back, so both engines' rows read alike.
QVariant pgValue(const PgClient &pg, const PGresult *r, int row, int column)
{
    if (pg.PQgetisnull(r, row, column))
        return QVariant();
    const char *text = pg.PQgetvalue(r, row, column);
    const int length = pg.PQgetlength(r, row, column);
    const QByteArray raw = QByteArray::fromRawData(text, length);
    switch (pg.PQftype(r, column)) {
    case 16: // bool
        return raw == "t";
    case 21: case 23: // int2, int4
        return raw.toInt();
    case 20: // int8
        return raw.toLongLong();
    case 700: case 701: { // float4, float8
        bool ok = false;
        const double d = raw.toDouble(&ok);
        return ok ? QVariant(d) : QVariant(QString::fromLatin1(raw));
    }
    case 1082: // date
        return QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
    case 1083: // time
        return QTime::fromString(QString::fromLatin1(raw), Qt::ISODateWithMs);
    case 1114: { // timestamp
        QString t = QString::fromLatin1(raw);
        t.replace(10, 1, QLatin1Char('T'));
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        return dt.isValid() ? QVariant(dt) : QVariant(QString::fromLatin1(raw));
    }
    case 1184: { // timestamptz: "+08" or "+05:30" after the time
        QString t = QString::fromLatin1(raw);
        t.replace(10, 1, QLatin1Char('T'));
        const qsizetype sign = qMax(t.lastIndexOf(QLatin1Char('+')), t.lastIndexOf(QLatin1Char('-')));
        if (sign > 10 && t.size() - sign == 3)
            t += QStringLiteral(":00");
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        return dt.isValid() ? QVariant(dt.toLocalTime()) : QVariant(QString::fromLatin1(raw));
    }
    case 17: { // bytea
        size_t size = 0;
        unsigned char *bytes = pg.PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        const QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        pg.PQfreemem(bytes);
        return out;
    }
    default:
        return QString::fromUtf8(raw);
    }
}

// The rule's text as one statement of the extended protocol: the server
// parses it (refusing a second statement), describes it, then runs it
// with the values bound.
StatementRows readPostgres(Database &db, const QString &sql, const QVariantList &values)
{
    PGconn *conn = pgHandle(db.handle());
    if (!conn)
        refuse(QStringLiteral("数据连接不可用"), sql);
    const PgClient &pg = pq();
    const QByteArray text = dollarParameters(sql).toUtf8();
    PgResult prepared(pg.PQprepare(conn, "", text.constData(), 0, nullptr));
    if (pg.PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
        refuse(QStringLiteral("服务器不能把它当作一条查询语句: %1").arg(pgMessage(conn, prepared.get())), sql);
    PgResult described(pg.PQdescribePrepared(conn, ""));
    if (pg.PQresultStatus(described.get()) != PGRES_COMMAND_OK)
        refuse(pgMessage(conn, described.get()), sql);
    if (pg.PQnfields(described.get()) == 0)
        refuse(QStringLiteral("语句不返回数据,不是查询语句"), sql);

    const PgParameters p(db, values);
    PgResult result(pg.PQexecPrepared(conn, "", int(p.values.size()), p.values.data(), p.lengths.data(),
                                      p.formats.data(), 0));
    if (pg.PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        const char *state = pg.PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
        const bool constraint = state && qstrncmp(state, "23", 2) == 0;
        throw DbError(constraint ? DbError::Kind::Constraint : DbError::Kind::Statement,
                      pgMessage(conn, result.get()), sql);
    }
    StatementRows out;
    out.columns = describePostgresResult(result.get());
    const int rows = pg.PQntuples(result.get());
    const int columns = pg.PQnfields(result.get());
    out.rows.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(columns);
        for (int c = 0; c < columns; ++c)
            row << pgValue(pg, result.get(), r, c);
        out.rows.push_back(std::move(row));
    }
    return out;
}

// ---------------------------------------------------------------- SQLite

// While it lives, statements prepared on the connection may read tables and
// call plain functions only; the first refusal is kept as the reason.
class ReadOnlyAuthorizer {
public:
    explicit ReadOnlyAuthorizer(sqlite3 *db) : m_db(db) { sqlite3_set_authorizer(m_db, &ReadOnlyAuthorizer::check, this); }
    ~ReadOnlyAuthorizer() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }
    ReadOnlyAuthorizer(const ReadOnlyAuthorizer &) = delete;
    ReadOnlyAuthorizer &operator=(const ReadOnlyAuthorizer &) = delete;

    QString reason() const { return m_reason; }

private:
    static int check(void *self, int action, const char *a, const char *b, const char *, const char *)
    {
        auto *me = static_cast<ReadOnlyAuthorizer *>(self);
        QString why;
        switch (action) {
        case SQLITE_SELECT: case SQLITE_READ: case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION: {
            // File access and loadable code, where a build offers them.
            static const char *const files[] = {"load_extension", "readfile", "writefile", "edit", "fts3_tokenizer",
                                                "zipfile", "sqlar_compress", "sqlar_uncompress"};
            const QByteArray name = QByteArray(b).toLower();
            for (const char *f : files)
                if (name == f)
                    why = QStringLiteral("语句调用了读写文件的函数(%1)").arg(QString::fromUtf8(b));
            if (why.isEmpty())
                return SQLITE_OK;
            break;
        }
        case SQLITE_ATTACH: case SQLITE_DETACH:
            why = QStringLiteral("语句要附加或分离数据库文件(ATTACH)");
            break;
        case SQLITE_PRAGMA:
            why = QStringLiteral("语句要读写连接的设置(PRAGMA %1)").arg(QString::fromUtf8(a));
            break;
        default:
            why = QStringLiteral("语句会写入数据或改变数据库");
            break;
        }
        if (me->m_reason.isEmpty())
            me->m_reason = why;
        return SQLITE_DENY;
    }

    sqlite3 *m_db;
    QString m_reason;
};

// The statement prepared by SQLite itself under the authorizer (Qt's
// driver refuses a text with a second statement), then asked whether it
// writes and whether it returns columns.
StatementRows readSqlite(Database &db, const QString &sql, const QVariantList &values)
{
    sqlite3 *handle = sqliteHandle(db.handle());
    if (!handle)
        refuse(QStringLiteral("数据连接不可用"), sql);
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    {
        ReadOnlyAuthorizer authorizer(handle);
        if (!q.prepare(sql)) {
            const QString why = authorizer.reason();
            refuse(why.isEmpty() ? QStringLiteral("SQLite 不能把它当作一条查询语句: %1").arg(q.lastError().text()) : why,
                   sql);
        }
    }
    const QVariant h = q.result()->handle();
    sqlite3_stmt *stmt = h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0
        ? *static_cast<sqlite3_stmt *const *>(h.constData())
        : nullptr;
    if (!stmt)
        refuse(QStringLiteral("数据连接不可用"), sql);
    if (!sqlite3_stmt_readonly(stmt))
        refuse(QStringLiteral("语句会写入数据或文件"), sql);
    if (sqlite3_column_count(stmt) == 0)
        refuse(QStringLiteral("语句不返回数据,不是查询语句"), sql);

    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, db.toSqlValue(values.at(i)));
    if (!q.exec())
        throw DbError(DbError::Kind::Statement, q.lastError().text(), sql);
    StatementRows out;
    out.columns = describeResultColumns(db, q);
    const int n = int(out.columns.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        out.rows.push_back(std::move(row));
    }
    return out;
}

// Keeps the connection from writing while the statement runs: a read-only
// transaction on PostgreSQL (rolled back), query_only on SQLite.
class ReadOnlySession {
public:
    ReadOnlySession(Database &db, const QString &sql) : m_db(db)
    {
        if (db.engine() == Engine::SQLite) {
            db.exec(QStringLiteral("PRAGMA query_only = 1"));
            m_sqlite = true;
            return;
        }
        // Inside the caller's unit of work the statement could not be kept
        // from writing (and a failure would fail that unit).
        if (db.inTransaction())
            refuse(QStringLiteral("数据连接正在保存数据(事务中),不能执行查询规则"), sql);
        m_transaction.emplace(db);
        db.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    }
    ~ReadOnlySession()
    {
        try {
            if (m_sqlite)
                m_db.exec(QStringLiteral("PRAGMA query_only = 0"));
            if (m_transaction)
                m_transaction->rollback();
        } catch (...) {
        }
    }
    ReadOnlySession(const ReadOnlySession &) = delete;
    ReadOnlySession &operator=(const ReadOnlySession &) = delete;

private:
    Database &m_db;
    bool m_sqlite = false;
    std::optional<Transaction> m_transaction; // read only: never committed
};

} // namespace

StatementRows readOnlyStatement(Database &db, const QString &sql, const QVariantList &values)
{
    const QString why = readOnlyRefusal(sql, db.engine());
    if (!why.isEmpty())
        refuse(why, sql);
    refuseNul(values, sql);
    ReadOnlySession session(db, sql);
    return db.engine() == Engine::PostgreSQL ? readPostgres(db, sql, values) : readSqlite(db, sql, values);
}

} // namespace qz
