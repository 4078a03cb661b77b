#include "platform/Database.h"

#include "platform/DriverHandle.h"
#include "platform/Money.h"
#include "platform/PgClient.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlResult>
#include <QTime>
#include <algorithm>
#include <chrono>
#include <thread>
#include <poll.h>

namespace qz {

namespace {

QAtomicInt g_connectionCounter;

// Whether something waits to be read on a socket (data, or its end).
bool readable(int socket)
{
    if (socket < 0)
        return false;
    pollfd p{socket, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

DbError::Kind kindOf(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    const QString text = e.text().toLower();
    // PostgreSQL: class 23 integrity violations; SQLite: 19 = SQLITE_CONSTRAINT
    // (the extended codes keep 19 in their low byte).
    if (code.startsWith(QLatin1String("23")))
        return DbError::Kind::Constraint;
    // PostgreSQL: insufficient_privilege (a login outside the owner group).
    if (code == QLatin1String("42501"))
        return DbError::Kind::Permission;
    bool ok = false;
    int n = code.toInt(&ok);
    if (ok && (n & 0xff) == 19 && !code.startsWith(QLatin1Char('0')))
        return DbError::Kind::Constraint;
    if (text.contains(QLatin1String("unique constraint")) || text.contains(QLatin1String("constraint failed")))
        return DbError::Kind::Constraint;
    return DbError::Kind::Statement;
}

// PostgreSQL: see isConflictState; SQLite: SQLITE_BUSY (5) and
// SQLITE_LOCKED (6), extended codes included.
bool isConflict(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    if (isConflictState(code.toLatin1()))
        return true;
    bool ok = false;
    const int n = code.toInt(&ok);
    return ok && !code.startsWith(QLatin1Char('0')) && ((n & 0xff) == 5 || (n & 0xff) == 6);
}

} // namespace

Database::~Database()
{
    close();
    // Statements that outlive their connection refuse to run.
    for (SqlQuery *q : m_statements)
        q->m_db = nullptr;
}

void Database::open(const ConnectionParams &params, SessionSetup setup)
{
    close();
    m_params = params;
    m_setup = std::move(setup);
    m_dialect = Dialect(params.engine);
    try {
        openSession();
    } catch (...) {
        // A first opening that fails leaves the connection closed, not lost.
        close();
        throw;
    }
}

void Database::openSession()
{
    // A library loaded into the program may carry its own copy of the
    // counter: a name in use is never taken over (addDatabase would replace
    // the other connection).
    do
        m_name = QStringLiteral("qzdb_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    while (QSqlDatabase::contains(m_name));
    const ConnectionParams &params = m_params;
    const QString driver = params.engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_name.clear();
            throw DbError(DbError::Kind::Connection, QStringLiteral("数据库驱动 %1 不可用").arg(driver));
        }
        db.setDatabaseName(params.database);
        if (params.engine == Engine::PostgreSQL) {
            if (!params.host.isEmpty())
                db.setHostName(params.host);
            if (params.port > 0)
                db.setPort(params.port);
            if (!params.user.isEmpty())
                db.setUserName(params.user);
            if (!params.password.isEmpty())
                db.setPassword(params.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=5"));
        } else {
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(params.busyTimeoutMs));
        }
        if (!db.open()) {
            QString err = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_name.clear();
            throw DbError(DbError::Kind::Connection, err);
        }
        m_pgConn = pgHandle(db);
    }
    m_lost = false;
    m_opening = true;
    const auto opened = qScopeGuard([this] { m_opening = false; });
    try {
        if (params.engine == Engine::SQLite) {
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(QStringLiteral("PRAGMA foreign_keys=ON"));
            exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(params.busyTimeoutMs));
        } else {
            exec(QStringLiteral("SET client_min_messages TO WARNING"));
            // The counter's statements run for well under a second; compiling
            // one to machine code costs more than it saves (a year's stock
            // summary spent a sixth of its time compiling). Servers before 11
            // have no such setting.
            exec(QStringLiteral("SELECT set_config('jit', 'off', false) FROM pg_settings WHERE name = 'jit'"));
            if (m_bigintSumWanted)
                makeBigintSum();
        }
        if (m_setup)
            m_setup(*this);
    } catch (...) {
        endSession();
        throw;
    }
}

void Database::endSession()
{
    m_laterWrites.clear();
    releaseKeptStatements();
    // Every statement is freed on its own session while that still exists:
    // run later on another session's driver it would crash.
    const std::vector<SqlQuery *> statements = m_statements;
    for (SqlQuery *q : statements)
        q->letGo();
    m_pgConn = nullptr;
    if (m_name.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            if (m_inTransaction)
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

void Database::close()
{
    endSession();
    m_lost = false;
    m_inTransaction = false;
    m_bigintSumWanted = false;
    // A unit of work still held ends with the connection: it is rolled back.
    if (m_transaction) {
        m_transaction->m_open = false;
        m_transaction = nullptr;
    }
}

bool Database::sessionGone() const
{
    return m_pgConn && pq().PQstatus(m_pgConn) == CONNECTION_BAD;
}

bool Database::sessionEnded()
{
    if (!m_pgConn)
        return false;
    if (sessionGone())
        return true;
    // An idle session receives nothing but the server's notices. What the
    // server said last (its notice of shutting down, then the closed
    // connection) is read without waiting, so a statement, a write
    // included, is sent on a live session from the first.
    for (int i = 0; i < 4 && readable(pq().PQsocket(m_pgConn)); ++i)
        if (!pq().PQconsumeInput(m_pgConn) || sessionGone())
            return true;
    return false;
}

bool Database::sessionGone(const QSqlError &e) const
{
    if (!m_pgConn)
        return false;
    // The server's last word may arrive before the client library noticed
    // the connection closing: the server ending the session (57P01-57P03)
    // or a connection exception (class 08) says it as well.
    const QString code = e.nativeErrorCode();
    return sessionGone() || code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01")
           || code == QLatin1String("57P02") || code == QLatin1String("57P03");
}

void Database::dropSession(const QString &why)
{
    qWarning("database server: connection %s lost (%s); the next statement opens a new one", qPrintable(m_name),
             qPrintable(why.trimmed()));
    endSession();
    m_lost = true;
}

void Database::ensureSession()
{
    // A unit of work keeps its session, live or not: it fails as a whole
    // and the session is renewed after it ended.
    if (inUnitOfWork())
        return;
    if (!m_lost && sessionEnded())
        dropSession(QString::fromUtf8(pq().PQerrorMessage(m_pgConn)));
    if (!m_lost)
        return;
    try {
        openSession();
    } catch (const DbError &e) {
        m_lost = true;
        throw DbError(DbError::Kind::Connection, e.message(), e.sql());
    }
    qInfo("database server: connection %s opened again", qPrintable(m_name));
}

QString Database::loginName() const
{
    if (m_pgConn)
        if (const char *user = pq().PQuser(m_pgConn))
            return QString::fromUtf8(user);
    return m_params.user;
}

void Database::detach(SqlQuery *q)
{
    auto it = std::find(m_statements.rbegin(), m_statements.rend(), q);
    if (it != m_statements.rend())
        m_statements.erase(std::next(it).base());
}

bool Database::isOpen() const
{
    // A session the server ended still counts: the next statement renews
    // it (the driver calls such a connection closed).
    return m_lost || !m_name.isEmpty();
}

QSqlDatabase Database::handle() const
{
    // Renewing a lost session changes nothing a caller could see but the
    // session's name.
    const_cast<Database *>(this)->ensureSession();
    return session();
}

QString Database::connectionName() const
{
    if (m_lost)
        const_cast<Database *>(this)->ensureSession();
    return m_name;
}

QSqlDatabase Database::session() const
{
    if (m_name.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("数据库未连接"));
    return QSqlDatabase::database(m_name, false);
}

void Database::begin()
{
    if (m_inTransaction)
        throw DbError(DbError::Kind::Transaction, QStringLiteral("事务已开始,不能再次开始"));
    m_unitConflicted = false;
    exec(m_params.engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void Database::commit()
{
    if (!m_inTransaction)
        throw DbError(DbError::Kind::Transaction, QStringLiteral("没有开始的事务"));
    try {
        // Writes still waiting go with the COMMIT, in one exchange.
        if (!m_laterWrites.empty())
            sendLaterWrites(true);
        else
            exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // A failed commit leaves nothing half done: roll back and report.
        // A session that is gone took its transaction along.
        if (!sessionGone()) {
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
        }
        m_inTransaction = false;
        releaseKeptStatements();
        throw;
    }
    m_inTransaction = false;
    releaseKeptStatements();
}

void Database::rollback()
{
    m_laterWrites.clear();
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    // A session that is gone took its transaction along: the server undid
    // it, nothing is left to roll back. The next statement opens a new one.
    if (sessionGone()) {
        dropSession(QStringLiteral("transaction rolled back by the server"));
        return;
    }
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
        releaseKeptStatements();
        if (m_lost)
            return;
        throw;
    }
    releaseKeptStatements();
}

bool RetryPacing::pauseBeforeNext()
{
    using Clock = std::chrono::steady_clock;
    const auto now = Clock::now();
    if (m_attempts == 0)
        m_firstConflict = now;
    const auto left = m_firstConflict + std::chrono::milliseconds(m_budgetMs) - now;
    if (left <= Clock::duration::zero())
        return false;
    // 5 ms at first, twice as long after each attempt, at most half a second;
    // the pause itself anywhere between half and all of that.
    const int ceiling = std::min(5 << std::min(m_attempts++, 7), 500);
    const auto pause = std::chrono::milliseconds(ceiling / 2 + QRandomGenerator::global()->bounded(ceiling / 2 + 1));
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, left));
    return true;
}

void Database::noteFailure(const QString &what)
{
    if (m_transaction)
        m_transaction->fail(what);
}

void Database::keepUntilTransactionEnds(QSqlQuery &&query)
{
    m_keptStatements.push_back(std::move(query));
}

void Database::releaseKeptStatements()
{
    m_keptStatements.clear();
}

void Database::takeTransactionLock(qint64 key)
{
    if (!m_lockStatement)
        m_lockStatement = std::make_unique<SqlQuery>(*this, QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS BIGINT))"));
    m_lockStatement->exec({static_cast<qlonglong>(key)});
    m_lockStatement->raw().finish();
}

static const QString kBigintSum = QStringLiteral("pg_temp.exact_bigint_sum");

QString Database::bigintSum()
{
    if (!m_dialect.isPostgres())
        return {};
    ensureSession();
    if (m_bigintSumSession == m_name)
        return kBigintSum;
    // A refusal inside a unit of work would fail the unit.
    if (m_bigintSumRefused == m_name || inUnitOfWork())
        return {};
    m_bigintSumWanted = true;
    return makeBigintSum() ? kBigintSum : QString();
}

// The session's own aggregate (gone with the session): int8pl adds and
// fails on an overflow; with it as the combining step too, the workers'
// partial sums pass as plain BIGINTs.
bool Database::makeBigintSum()
{
    try {
        exec(QStringLiteral("CREATE AGGREGATE %1(BIGINT) (SFUNC = int8pl, STYPE = BIGINT, COMBINEFUNC = int8pl, "
                            "PARALLEL = SAFE)")
                 .arg(kBigintSum));
        m_bigintSumSession = m_name;
        return true;
    } catch (const DbError &e) {
        // A read-only server or login, or a server without parallel sums:
        // the plain SUM is as exact, only slower.
        qWarning("database server: summing with SUM (%s)", qPrintable(e.message()));
        m_bigintSumRefused = m_name;
        return false;
    }
}

void Database::exec(const QString &sql, const QVariantList &values)
{
    SqlQuery q(*this, sql);
    q.exec(values);
}

int Database::execCount(const QString &sql, const QVariantList &values)
{
    SqlQuery q(*this, sql);
    q.exec(values);
    return q.numRowsAffected();
}

QVariant Database::scalar(const QString &sql, const QVariantList &values, bool *found)
{
    SqlQuery q(*this, sql);
    q.exec(values);
    bool has = q.next();
    if (found)
        *found = has;
    return has ? q.value(0) : QVariant();
}

void Database::execScript(const QString &script)
{
    // Statements end with ";" at the end of a line; "--" starts a remark line.
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        QString t = line.trimmed();
        if (t.startsWith(QLatin1String("--")) || (t.isEmpty() && current.isEmpty()))
            continue;
        current += line + QLatin1Char('\n');
        if (t.endsWith(QLatin1Char(';'))) {
            current = current.trimmed();
            current.chop(1);
            if (!current.trimmed().isEmpty())
                exec(m_dialect.translateDdl(current));
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        exec(m_dialect.translateDdl(current));
}

bool Database::tableExists(const QString &table) const
{
    const QStringList tables = handle().tables(QSql::AllTables);
    for (const QString &t : tables)
        if (t.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList Database::columnNames(const QString &table) const
{
    QStringList out;
    QSqlRecord rec = handle().record(m_params.engine == Engine::PostgreSQL ? table.toLower() : table);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

QVariant Database::toSqlValue(const QVariant &v) const
{
    if (!v.isValid())
        return v;
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString();
    if (m_params.engine == Engine::SQLite) {
        switch (v.metaType().id()) {
        case QMetaType::QDateTime:
            if (v.isNull())
                return QVariant(QMetaType::fromType<QString>());
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        case QMetaType::QDate:
            if (v.isNull())
                return QVariant(QMetaType::fromType<QString>());
            return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
        case QMetaType::QTime:
            return v.toTime().toString(QStringLiteral("hh:mm:ss"));
        case QMetaType::Bool:
            return v.toBool() ? 1 : 0;
        default:
            break;
        }
    } else if (v.metaType().id() == QMetaType::Bool) {
        return v.toBool() ? 1 : 0;
    } else if (v.metaType().id() == QMetaType::QDateTime && !v.isNull()) {
        // As the text it shows: the driver would send a zoned instant that
        // the server turns into its own time zone's clock time.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    }
    return v;
}

namespace {

// The driver statement of a SqlQuery without a session (the server was
// lost): it only keeps the settings until the statement is bound to a new
// session. Each has its own, so no setting is shared between statements.
class UnboundResult : public QSqlResult {
public:
    UnboundResult() : QSqlResult(nullptr) {}

protected:
    QVariant data(int) override { return {}; }
    bool isNull(int) override { return true; }
    bool reset(const QString &) override { return false; }
    bool fetch(int) override { return false; }
    bool fetchFirst() override { return false; }
    bool fetchLast() override { return false; }
    int size() override { return -1; }
    int numRowsAffected() override { return -1; }
};

QSqlQuery unboundQuery(const QSqlQuery &settingsOf)
{
    QSqlQuery q(new UnboundResult);
    q.setForwardOnly(settingsOf.isForwardOnly());
    q.setNumericalPrecisionPolicy(settingsOf.numericalPrecisionPolicy());
    return q;
}

// Statements that change nothing on the server: run again on a new session
// after the old one was lost, they give what the first run would have given.
bool changesNothing(const QString &sql)
{
    static const QRegularExpression lead(QStringLiteral("^[\\s(]*(\\w+)"));
    const QString first = lead.match(sql).captured(1).toUpper();
    if (first == QLatin1String("BEGIN") || first == QLatin1String("VALUES") || first == QLatin1String("SHOW"))
        return true;
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH"))
        return false;
    // SELECT ... INTO makes a table; WITH may hold a writing statement.
    static const QRegularExpression writes(QStringLiteral("\\b(INTO|INSERT|UPDATE|DELETE|MERGE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !writes.match(sql).hasMatch();
}

} // namespace

// A new statement's driver statement: on the current session, or unbound
// while the session is lost (bound when it runs).
QSqlQuery SqlQuery::firstQuery(const Database &db)
{
    if (!db.isOpen())
        throw DbError(DbError::Kind::Usage, QStringLiteral("数据库未连接"));
    return db.m_name.isEmpty() ? QSqlQuery(new UnboundResult) : QSqlQuery(db.session());
}

SqlQuery::SqlQuery(Database &db) : m_db(&db), m_q(firstQuery(db)), m_session(db.m_name)
{
    m_q.setForwardOnly(true);
    db.attach(this);
}

SqlQuery::SqlQuery(Database &db, const QString &sql) : SqlQuery(db)
{
    prepare(sql);
}

SqlQuery::~SqlQuery()
{
    if (!m_db)
        return;
    if (m_failedInTransaction && m_prepared && m_db->inTransaction() && m_session == m_db->m_name)
        m_db->keepUntilTransactionEnds(std::move(m_q));
    m_db->detach(this);
}

void SqlQuery::bindToSession()
{
    QSqlQuery fresh(m_db->session());
    fresh.setForwardOnly(m_q.isForwardOnly());
    fresh.setNumericalPrecisionPolicy(m_q.numericalPrecisionPolicy());
    m_q = std::move(fresh);
    m_session = m_db->m_name;
    m_prepared = false;
    m_failedInTransaction = false;
    m_rowsLost = false;
}

void SqlQuery::letGo()
{
    m_rowsLost = m_q.isActive() && m_q.isSelect() && m_q.at() != QSql::AfterLastRow;
    m_q = unboundQuery(m_q);
    m_session.clear();
    m_prepared = false;
    m_failedInTransaction = false;
}

void SqlQuery::throwRowsLost() const
{
    throw DbError(DbError::Kind::Connection, QStringLiteral("与数据库服务器的连接已断开, 结果未读完"), m_sql);
}

bool SqlQuery::repeatable() const
{
    return changesNothing(m_sql);
}

void SqlQuery::prepare(const QString &sql)
{
    // Prepared on the first execution that binds values: statements such as
    // SET or CREATE DATABASE cannot be prepared on PostgreSQL.
    m_sql = sql;
    m_values.clear();
    m_prepared = false;
}

void SqlQuery::bind(const QVariantList &values)
{
    m_values = values;
}

void SqlQuery::addBind(const QVariant &value)
{
    m_values << value;
}

bool SqlQuery::runOnce(bool &preparing)
{
    preparing = false;
    if (m_values.isEmpty() && !m_prepared)
        return m_q.exec(m_sql);
    if (!m_prepared) {
        if (!m_q.prepare(m_sql)) {
            preparing = true;
            return false;
        }
        m_prepared = true;
    }
    for (int i = 0; i < m_values.size(); ++i)
        m_q.bindValue(i, m_db->toSqlValue(m_values.at(i)));
    return m_q.exec();
}

void SqlQuery::exec()
{
    if (!m_db)
        throw DbError(DbError::Kind::Usage, QStringLiteral("数据库未连接"), m_sql);
    // What the unit wrote before goes first.
    if (!m_db->m_laterWrites.empty())
        m_db->sendLaterWrites(false);
    m_rowsLost = false;
    for (int attempt = 1;; ++attempt) {
        m_db->ensureSession();
        if (m_session.isEmpty() || m_session != m_db->m_name)
            bindToSession(); // prepared again on this session, never run on another
        bool preparing = false;
        if (runOnce(preparing))
            return;
        const QSqlError e = m_q.lastError();
        if (m_db->sessionGone(e)) {
            if (m_db->inUnitOfWork()) {
                m_db->noteFailure(e.text());
            } else {
                m_db->dropSession(e.text());
                // Once more on a new session, only what changes nothing: a
                // write may have been done before the session went.
                if (attempt == 1 && !m_db->m_opening && (preparing || repeatable()))
                    continue;
            }
            throw DbError(DbError::Kind::Connection, e.text(), m_sql);
        }
        if (!preparing)
            m_failedInTransaction = m_db->engine() == Engine::PostgreSQL && m_db->inTransaction();
        m_db->noteFailure(e.text());
        DbError error(kindOf(e), e.text(), m_sql);
        if (error.kind() == DbError::Kind::Permission)
            error.withLogin(m_db->loginName());
        if (isConflict(e)) {
            error.asConflict();
            m_db->m_unitConflicted = true;
        }
        throw error;
    }
}

QVariant SqlQuery::value(const QString &name) const
{
    if (m_rowsLost)
        throwRowsLost();
    QSqlRecord r = m_q.record();
    int i = r.indexOf(name);
    if (i < 0)
        i = r.indexOf(name.toLower());
    return i < 0 ? QVariant() : m_q.value(i);
}

// ------------------------------------------------------------ unit of work

Transaction::Transaction(Database &db) : m_db(db)
{
    if (db.m_transaction || db.m_inTransaction)
        throw DbError(DbError::Kind::Transaction, QStringLiteral("事务已开始,不能再次开始"));
    db.begin();
    m_open = true;
    db.m_transaction = this;
}

Transaction::~Transaction()
{
    if (m_open) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Transaction::end()
{
    m_open = false;
    if (m_db.m_transaction == this)
        m_db.m_transaction = nullptr;
}

void Transaction::require(const Database &db) const
{
    if (!m_open || &m_db != &db)
        throw DbError(DbError::Kind::Usage, QStringLiteral("须在本连接已开始的事务中进行"));
}

void Transaction::fail(const QString &why)
{
    if (!m_open)
        return;
    if (m_failedLevel < 0 || m_depth < m_failedLevel)
        m_failedLevel = m_depth;
    if (m_failure.isEmpty())
        m_failure = why;
}

void Transaction::requireOpen() const
{
    if (!m_open)
        throw DbError(DbError::Kind::Usage, QStringLiteral("没有开始的事务"));
}

qint64 Transaction::lockKey(const QString &name)
{
    // The server's locks are named by a number: the name's FNV-1a hash,
    // the same in every program (two names sharing one only wait longer).
    quint64 key = 14695981039346656037ULL;
    for (const char c : name.toUtf8()) {
        key ^= static_cast<unsigned char>(c);
        key *= 1099511628211ULL;
    }
    return static_cast<qint64>(key);
}

void Transaction::holdLock(const QString &name)
{
    requireOpen();
    if (m_db.engine() != Engine::PostgreSQL)
        return;
    m_db.takeTransactionLock(lockKey(name));
}

void Transaction::commit()
{
    if (!m_open)
        throw DbError(DbError::Kind::Transaction, QStringLiteral("没有开始的事务"));
    if (failed() || m_depth > 0) {
        const QString why = failed() ? m_failure : QStringLiteral("保存点未结束");
        rollback();
        throw DbError(DbError::Kind::Transaction, QStringLiteral("事务中有操作失败, 已全部撤销: %1").arg(why));
    }
    end();
    m_db.commit(); // a failed commit has rolled back and throws
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    end();
    m_db.rollback();
}

Savepoint::Savepoint(Transaction &tx) : m_tx(tx)
{
    if (!tx.isOpen())
        throw DbError(DbError::Kind::Usage, QStringLiteral("没有开始的事务"));
    m_name = QStringLiteral("qz_sp%1").arg(++tx.m_savepoints);
    tx.m_db.exec(QStringLiteral("SAVEPOINT %1").arg(m_name));
    m_level = ++tx.m_depth;
}

Savepoint::~Savepoint()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
        }
    }
}

void Savepoint::rollback()
{
    if (m_done)
        return;
    m_done = true;
    m_tx.m_depth = m_level - 1;
    if (!m_tx.isOpen())
        return;
    // When this fails the unit cannot go on; the statement failed it.
    m_tx.m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(m_name));
    m_tx.m_db.exec(QStringLiteral("RELEASE SAVEPOINT %1").arg(m_name));
    // Everything inside is undone, failures included.
    if (m_tx.m_failedLevel >= m_level) {
        m_tx.m_failedLevel = -1;
        m_tx.m_failure.clear();
    }
}

void Savepoint::release()
{
    if (m_done)
        throw DbError(DbError::Kind::Usage, QStringLiteral("保存点已结束"));
    if (m_tx.isOpen() && m_tx.m_failedLevel >= m_level) {
        const QString why = m_tx.m_failure;
        rollback();
        throw DbError(DbError::Kind::Transaction, QStringLiteral("保存点中有操作失败, 已撤销: %1").arg(why));
    }
    m_done = true;
    m_tx.m_depth = m_level - 1;
    if (m_tx.isOpen())
        m_tx.m_db.exec(QStringLiteral("RELEASE SAVEPOINT %1").arg(m_name));
}

} // namespace qz
