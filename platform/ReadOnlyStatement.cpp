#include "platform/ReadOnlyStatement.h"

#include "platform/Database.h"
#include "platform/DriverHandle.h"
#include "platform/PgClient.h"
#include "platform/PgParameters.h"
#include "platform/QueryStatementCheck.h"
#include "platform/ReportReaderRole.h"
#include "platform/StatementCalls.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

#include <poll.h>

#include <sqlite3.h>

namespace qz {

StatementStopped::StatementStopped(Why why, int limitSeconds, const QString &sql)
    : DbError(Kind::Statement,
              why == Why::Cancelled ? QStringLiteral("查询已取消")
                                    : QStringLiteral("查询超过 %1 秒的时限,已停止。请缩小查询范围后再试").arg(limitSeconds),
              sql),
      m_why(why)
{
}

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

// ------------------------------------------------------------ the run

// What the caller's thread and the statement's thread share: the rows
// read so far, and the engine's cancel while the statement's connection
// is open.
class StatementRun {
public:
    StatementRun() = default;
    StatementRun(const StatementRun &) = delete;
    StatementRun &operator=(const StatementRun &) = delete;

    std::atomic<qint64> rows{0};

    // Asks the engine to stop (from the caller's thread); the first reason
    // stays.
    void stop(StatementStopped::Why why)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_why)
            m_why = why;
        m_stopFlag = true;
        if (m_pgCancel) {
            char error[256];
            pq().PQcancel(m_pgCancel, error, int(sizeof error));
        }
        if (m_sqlite)
            sqlite3_interrupt(m_sqlite);
    }
    std::optional<StatementStopped::Why> stopped() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_why;
    }

    // The statement's thread names its connection while it may be stopped;
    // a stop asked for before comes true at once.
    void attachPostgres(PGcancel *cancel)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pgCancel = cancel;
    }
    // SQLite forgets an interrupt that comes before its statement starts:
    // the statement also asks, every thousand steps, whether to stop.
    void attachSqlite(sqlite3 *db)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sqlite = db;
        sqlite3_progress_handler(db, 1000, &StatementRun::sqliteShouldStop, this);
    }
    void detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sqlite)
            sqlite3_progress_handler(m_sqlite, 0, nullptr, nullptr);
        m_pgCancel = nullptr;
        m_sqlite = nullptr;
    }

private:
    static int sqliteShouldStop(void *self) { return static_cast<StatementRun *>(self)->m_stopFlag ? 1 : 0; }

    mutable std::mutex m_mutex;
    std::atomic<bool> m_stopFlag{false};
    std::optional<StatementStopped::Why> m_why;
    PGcancel *m_pgCancel = nullptr;
    sqlite3 *m_sqlite = nullptr;
};

// Thrown on the statement's thread when it ended because it was stopped;
// the caller's thread raises StatementStopped with the reason it gave.
struct EndedByStop {};

// ------------------------------------------------------------ PostgreSQL

QString pgMessage(PGconn *conn, const PGresult *r)
{
    const char *text = r ? pq().PQresultErrorMessage(r) : pq().PQerrorMessage(conn);
    return QString::fromUtf8(text).trimmed();
}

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
// The cancel handle of a connection, named to the run while it lives.
class PgCancelHandle {
public:
    PgCancelHandle(PGconn *conn, StatementRun &run) : m_run(run), m_cancel(pq().PQgetCancel(conn))
    {
        m_run.attachPostgres(m_cancel);
    }
    ~PgCancelHandle()
    {
        m_run.detach();
        if (m_cancel)
            pq().PQfreeCancel(m_cancel);
    }
    // Asks the server again to cancel: a request that came while the
    // statement had not reached it yet was dropped.
    void resend() const
    {
        char error[256];
        if (m_cancel)
            pq().PQcancel(m_cancel, error, int(sizeof error));
    }
    PgCancelHandle(const PgCancelHandle &) = delete;
    PgCancelHandle &operator=(const PgCancelHandle &) = delete;

private:
    StatementRun &m_run;
    PGcancel *m_cancel;
};

// The rule's text as one statement of the extended protocol: the server
// parses it (refusing a second statement), describes it, then runs it
// with the values bound, its rows taken one by one so the caller sees
// how many have come.
StatementRows readPostgres(Database &db, const QString &sql, const QVariantList &values, StatementRun &run,
                           int limitSeconds)
{
    // The server ends it by itself too, should the cancel not reach it.
    if (limitSeconds > 0)
        db.exec(QStringLiteral("SET statement_timeout = %1").arg(qint64(limitSeconds) * 1000));
    PGconn *conn = pgHandle(db.handle());
    if (!conn)
        refuse(QStringLiteral("数据连接不可用"), sql);
    const PgClient &pg = pq();
    // From here a cancel reaches the server (a parse may take long too).
    PgCancelHandle cancel(conn, run);
    const QByteArray text = dollarParameters(sql).toUtf8();
    // The server parses it as one statement (refusing a second) and must
    // describe rows for it.
    const auto prepare = [&] {
        PgResult prepared(pg.PQprepare(conn, "", text.constData(), 0, nullptr));
        if (pg.PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
            refuse(QStringLiteral("服务器不能把它当作一条查询语句: %1").arg(pgMessage(conn, prepared.get())), sql);
        PgResult described(pg.PQdescribePrepared(conn, ""));
        if (pg.PQresultStatus(described.get()) != PGRES_COMMAND_OK)
            refuse(pgMessage(conn, described.get()), sql);
        if (pg.PQnfields(described.get()) == 0)
            refuse(QStringLiteral("语句不返回数据,不是查询语句"), sql);
        return described;
    };
    {
        // What it would call, asked before anything of it runs, in a unit
        // never committed.
        Transaction probe(db);
        const PgResult described = prepare();
        QList<unsigned> types;
        for (int i = 0; i < pg.PQnparams(described.get()); ++i)
            types << pg.PQparamtype(described.get(), i);
        const QString why = refusedCall(db, text, types);
        if (!why.isEmpty())
            refuse(why, sql);
    }
    Transaction readOnly(db); // never committed
    db.exec(QStringLiteral("SET TRANSACTION READ ONLY"));
    prepare();

    const PgParameters p(values);
    if (run.stopped())
        throw EndedByStop();
    if (!pg.PQsendQueryPrepared(conn, "", int(p.values.size()), p.values.data(), p.lengths.data(),
                                p.formats.data(), 0))
        throw DbError(DbError::Kind::Statement, pgMessage(conn, nullptr), sql);
    pg.PQsetSingleRowMode(conn);

    // Waits for the server's next result, sending the cancel again every
    // half second while the run is stopped and the server goes on.
    QElapsedTimer sinceCancel;
    const auto awaitResult = [&] {
        while (pg.PQisBusy(conn)) {
            if (run.stopped() && (!sinceCancel.isValid() || sinceCancel.hasExpired(500))) {
                cancel.resend();
                sinceCancel.start();
            }
            pollfd socket{pg.PQsocket(conn), POLLIN, 0};
            ::poll(&socket, 1, 100);
            if (!pg.PQconsumeInput(conn))
                return; // the connection failed: PQgetResult says so
        }
    };

    StatementRows out;
    std::optional<DbError> failure;
    bool timedOut = false;
    // Every result is taken, a failure's too, so the connection ends idle.
    for (;;) {
        awaitResult();
        PgResult r{pg.PQgetResult(conn)};
        if (!r)
            break;
        const ExecStatusType status = pg.PQresultStatus(r.get());
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            if (failure || run.stopped())
                continue;
            if (out.columns.isEmpty())
                out.columns = describePostgresResult(r.get());
            const int columns = pg.PQnfields(r.get());
            for (int row = 0; row < pg.PQntuples(r.get()); ++row) {
                QVariantList values;
                values.reserve(columns);
                for (int c = 0; c < columns; ++c)
                    values << pgValue(pg, r.get(), row, c);
                out.rows.push_back(std::move(values));
                ++run.rows;
            }
        } else if (!failure) {
            const char *state = pg.PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
            timedOut = state && qstrcmp(state, "57014") == 0;
            const bool constraint = state && qstrncmp(state, "23", 2) == 0;
            failure.emplace(constraint ? DbError::Kind::Constraint : DbError::Kind::Statement,
                            pgMessage(conn, r.get()), sql);
        }
    }
    if (run.stopped())
        throw EndedByStop();
    if (timedOut) // the server's own limit came first
        run.stop(StatementStopped::Why::TimedOut);
    if (run.stopped())
        throw EndedByStop();
    if (failure)
        throw *failure;
    return out;
}

// ---------------------------------------------------------------- SQLite

// While it lives, statements prepared on the connection may read tables and
// call plain functions only; the first refusal is kept as the reason. The
// operators' passwords read as NULL.
class ReadOnlyAuthorizer {
public:
    explicit ReadOnlyAuthorizer(sqlite3 *db) : m_db(db) { sqlite3_set_authorizer(m_db, &ReadOnlyAuthorizer::check, this); }
    ~ReadOnlyAuthorizer() { sqlite3_set_authorizer(m_db, nullptr, nullptr); }
    ReadOnlyAuthorizer(const ReadOnlyAuthorizer &) = delete;
    ReadOnlyAuthorizer &operator=(const ReadOnlyAuthorizer &) = delete;

    QString reason() const { return m_reason; }

private:
    static bool named(const char *text, const char *name) { return text && qstricmp(text, name) == 0; }

    static int check(void *self, int action, const char *a, const char *b, const char *, const char *)
    {
        auto *me = static_cast<ReadOnlyAuthorizer *>(self);
        QString why;
        switch (action) {
        case SQLITE_READ:
            if (named(a, "t_UserDB") && named(b, "PassWord"))
                return SQLITE_IGNORE;
            // The file's raw pages, where a build offers them, hold every
            // column, the passwords too.
            if (named(a, "sqlite_dbpage")) {
                why = QStringLiteral("语句要读取数据库文件的原始页(sqlite_dbpage)");
                break;
            }
            return SQLITE_OK;
        case SQLITE_SELECT: case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_UPDATE:
            // A table function of the engine (pragma_table_info ...) is
            // declared to the statement as it is prepared, which SQLite
            // announces as an update of its schema table; the statement
            // itself still must be read-only (below) and query_only holds.
            if (named(a, "sqlite_master") || named(a, "sqlite_schema"))
                return SQLITE_OK;
            why = QStringLiteral("语句会写入数据或改变数据库");
            break;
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
StatementRows readSqlite(Database &db, const QString &sql, const QVariantList &values, StatementRun &run)
{
    sqlite3 *handle = sqliteHandle(db.handle());
    if (!handle)
        refuse(QStringLiteral("数据连接不可用"), sql);
    db.exec(QStringLiteral("PRAGMA query_only = 1"));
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
        q.bindValue(i, values.at(i));
    struct Attached {
        StatementRun &run;
        Attached(StatementRun &r, sqlite3 *h) : run(r) { run.attachSqlite(h); }
        ~Attached() { run.detach(); }
    } attached(run, handle);
    if (!q.exec()) {
        if (run.stopped())
            throw EndedByStop();
        throw DbError(DbError::Kind::Statement, q.lastError().text(), sql);
    }
    StatementRows out;
    out.columns = describeResultColumns(db, q);
    const int n = int(out.columns.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        out.rows.push_back(std::move(row));
        ++run.rows;
        if (run.stopped())
            throw EndedByStop();
    }
    // An interrupted step ends the rows as if there were no more.
    if (run.stopped())
        throw EndedByStop();
    if (q.lastError().isValid())
        throw DbError(DbError::Kind::Statement, q.lastError().text(), sql);
    return out;
}

// ---------------------------------------------------------------- running

// The statement on a connection of its own, opened and closed on the
// statement's thread (a Qt SQL connection is used on the thread that made
// it).
StatementRows readOnOwnConnection(const ConnectionParams &params, const QString &sql, const QVariantList &values,
                                  const QStringList &readable, StatementRun &run, int limitSeconds)
{
    Database own;
    own.open(params);
    if (params.engine == Engine::PostgreSQL) {
        actAsReportReader(own, readable);
        return readPostgres(own, sql, values, run, limitSeconds);
    }
    return readSqlite(own, sql, values, run);
}

// Runs `work` on a thread of its own while this thread waits in an event
// loop (or, without an application, in short waits), asking the watch
// and minding the time limit.
StatementRows runWatched(const std::function<StatementRows()> &work, StatementRun &run, const StatementWatch &watch)
{
    StatementRows out;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> thread(QThread::create([&] {
        try {
            out = work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    }));
    QElapsedTimer clock;
    clock.start();
    const auto look = [&] {
        if (watch.timeLimitSeconds > 0 && clock.hasExpired(qint64(watch.timeLimitSeconds) * 1000))
            run.stop(StatementStopped::Why::TimedOut);
        else if (watch.keepGoing && !run.stopped() && !watch.keepGoing(run.rows.load()))
            run.stop(StatementStopped::Why::Cancelled);
    };
    thread->start();
    if (QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(50);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (done)
                loop.quit();
            else
                look();
        });
        QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
        tick.start();
        if (!done)
            loop.exec();
    } else {
        while (!thread->wait(50))
            look();
    }
    // The loop may have been left for another reason (the program ends):
    // the statement is not waited for to its end then.
    if (!done)
        run.stop(StatementStopped::Why::Cancelled);
    thread->wait();
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const EndedByStop &) {
        } catch (const DbError &) {
            if (!run.stopped())
                throw;
        }
    }
    return out;
}

} // namespace

StatementRows readOnlyStatement(Database &db, const QString &sql, const QVariantList &values,
                                const QStringList &readable, const StatementWatch &watch)
{
    const QString why = readOnlyRefusal(sql, db.engine());
    if (!why.isEmpty())
        refuse(why, sql);
    refuseNul(values, sql);
    // It would not see what the unit wrote, and would wait for its locks.
    if (db.engine() == Engine::PostgreSQL && db.inTransaction())
        refuse(QStringLiteral("数据连接正在保存数据(事务中),不能执行查询规则"), sql);
    QVariantList bound;
    bound.reserve(values.size());
    for (const QVariant &v : values)
        bound << db.toSqlValue(v);
    const ConnectionParams params = db.params();
    StatementRun run;
    StatementRows out = runWatched(
        [&] { return readOnOwnConnection(params, sql, bound, readable, run, watch.timeLimitSeconds); }, run, watch);
    if (const auto stopped = run.stopped())
        throw StatementStopped(*stopped, watch.timeLimitSeconds, sql);
    return out;
}

} // namespace qz
