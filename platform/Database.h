#pragma once

#include "platform/DbError.h"
#include "platform/Dialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

struct pg_conn;
struct pg_result;

namespace qz {

// Where a connection goes. For SQLite `database` is the file path; for
// PostgreSQL it is the database name and host may be a socket folder.
struct ConnectionParams {
    Engine engine = Engine::SQLite;
    QString host;     // PostgreSQL host name or socket folder
    int port = 0;     // 0: the default port
    QString user;     // empty with PostgreSQL: the operating-system login
    QString password;
    QString database; // SQLite file or PostgreSQL database name
    int busyTimeoutMs = 10000;
    // How long runUnit() goes on running a unit again after its first
    // conflict before the conflict is reported.
    int unitRetryBudgetMs = 10000;
};

class PgRows;
class SqlQuery;
class Transaction;
class Savepoint;
class TADOQuery;
class TADOConnection;

// One open connection over Qt SQL. Writes go through a unit of work, the
// Transaction guard below: it is the only way to begin, commit or roll back.
// Starting one while one is open is an error, never a silent commit.
//
// A database server may go away under a running program (stopped,
// restarted, the network). The connection then opens a new session by
// itself, outside a unit of work only: the next statement finds the session
// gone and runs on a new one. Every statement belongs to the session it was
// prepared on and is prepared again on the new one, never run on another.
// A statement that changes nothing (a read, BEGIN) and failed because the
// session was gone is run once more on the new session; a write is not: it
// fails, and whoever asked for it may ask again. A unit of work that lost its
// session fails as a whole; the session is renewed after it ended.
class Database {
public:
    // What a new session needs beyond the connection itself (e.g. acting as
    // the owner group); run after every opening, a renewal included.
    using SessionSetup = std::function<void(Database &)>;

    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens; throws DbError(Connection) with the driver's text on failure.
    void open(const ConnectionParams &params, SessionSetup setup = {});
    void close();
    // Open for use: a live session, or one the server lost that the next
    // statement renews.
    bool isOpen() const;

    const ConnectionParams &params() const { return m_params; }
    Engine engine() const { return m_params.engine; }
    const Dialect &dialect() const { return m_dialect; }
    // The current session's connection; a lost session is renewed first
    // (outside a unit of work). Throws DbError when closed or unreachable.
    QSqlDatabase handle() const;
    // The current session's name, a new one for every session (caches of
    // what a session read are kept by it); a lost session is renewed first.
    QString connectionName() const;
    // The login the session runs as (the server's name for it).
    QString loginName() const;

    // Whether a unit of work is open on this connection. For checks and
    // tests only: a writer takes the Transaction it works in as a parameter.
    bool inTransaction() const { return m_inTransaction; }
    // Whether the last unit of work begun on this connection was ended by
    // the server for a deadlock or a serialization failure (or found the
    // file busy): see runUnit().
    bool unitConflicted() const { return m_unitConflicted; }

    // Runs one statement with bound values; throws DbError on failure.
    void exec(const QString &sql, const QVariantList &values = {});
    // Runs a statement and returns rows affected.
    int execCount(const QString &sql, const QVariantList &values = {});
    // First column of the first row; `found` tells an empty result apart.
    QVariant scalar(const QString &sql, const QVariantList &values = {}, bool *found = nullptr);
    // Runs a text of several statements separated by ";" at line ends.
    void execScript(const QString &script);

    bool tableExists(const QString &table) const;
    QStringList columnNames(const QString &table) const;

    // An aggregate summing BIGINT values exactly in 64 bits (an overflow is
    // an error), for sums of whole ten-thousandths over many rows: PostgreSQL's
    // own SUM of BIGINT adds in 128 bits and hands its parallel workers'
    // partial sums over as NUMERIC, several times the work. Made for the
    // session when first asked for and again on every renewed session; its
    // name, or empty where the session cannot have it (SQLite, a server that
    // refuses it, a unit of work asking first): then SUM serves.
    QString bigintSum();

    // Value conversions so both engines store the same thing: date-times
    // go to SQLite as "YYYY-MM-DD HH:MM:SS" text; money as its decimal text.
    QVariant toSqlValue(const QVariant &v) const;

private:
    friend class SqlQuery;
    friend class Transaction;
    friend class Savepoint;
    // The framework's connection and updatable query follow the ADO rules:
    // their writes join the unit of work open on the connection.
    friend class TADOQuery;
    friend class TADOConnection;

    // Write transaction: on SQLite "BEGIN IMMEDIATE" so the write lock is
    // taken first and two counters queue instead of deadlocking.
    void begin();
    void commit();
    void rollback();
    Transaction *openTransaction() const { return m_transaction; }
    // A statement failed: the open unit of work (if any) is failed.
    void noteFailure(const QString &what);
    bool inUnitOfWork() const { return m_inTransaction || m_transaction; }

    // Connects with m_params and prepares the session; throws DbError(Connection).
    void openSession();
    // The current session's connection as it is; throws DbError(Usage) without one.
    QSqlDatabase session() const;
    // Before a statement: a session found gone is let go and a lost one
    // renewed, never inside a unit of work (that one fails as a whole).
    // Throws DbError(Connection) while the server is away.
    void ensureSession();
    // Whether the server side of the session is gone (PostgreSQL only: the
    // client library marked the connection bad after a failed exchange).
    bool sessionGone() const;
    // The same, or the failure `e` of the last statement says so.
    bool sessionGone(const QSqlError &e) const;
    // Before a statement: whether the server ended the session meanwhile.
    bool sessionEnded();
    // Lets the session go: its statements are freed on it first, then the
    // connection is closed; the next statement renews the session.
    void dropSession(const QString &why);
    // Frees every statement on the session and ends it.
    void endSession();
    void attach(SqlQuery *q) { m_statements.push_back(q); }
    void detach(SqlQuery *q);

    // A statement that failed inside a PostgreSQL transaction cannot be
    // deallocated until the transaction ends (the server refuses every
    // command of an aborted transaction); it is kept here and freed then.
    void keepUntilTransactionEnds(QSqlQuery &&query);
    void releaseKeptStatements();
    // Takes the server's transaction lock of that number (PostgreSQL).
    void takeTransactionLock(qint64 key);
    // A write of the open unit waiting for the unit's next exchange with
    // the server (see SqlQuery::execLater).
    struct LaterWrite {
        QString sql;
        QByteArray text; // as the client library takes it ($n marks)
        QVariantList values;
    };
    // Whether a write may wait for the unit's next exchange: PostgreSQL, a
    // unit of work open and sound that lets its writes wait for its commit,
    // no savepoint open.
    bool canWriteLater() const;
    // Sends the writes waiting, and then COMMIT when `commit`, in one
    // exchange. A failure fails the unit (as a whole) and throws DbError.
    void sendLaterWrites(bool commit);
    // Fails the open unit for one of our pipelined exchanges that failed
    // (`failed`: the first failing result, or none when the connection
    // failed; `ended`: whether the pipeline was left): notes why, counts a
    // deadlock or serialization failure as a conflict and throws DbError,
    // a connection error when the session was lost.
    [[noreturn]] void failUnitExchange(pg_conn *conn, bool ended, const pg_result *failed, const QString &sql);
    // A statement of ours sent in a pipeline, prepared once a session.
    struct PipelinedStatement {
        QByteArray text, name;
        bool prepared;
    };
    PipelinedStatement pipelined(const QByteArray &text);
    bool makeBigintSum();

    std::vector<QSqlQuery> m_keptStatements;
    std::vector<SqlQuery *> m_statements; // every statement object on this connection
    // Prepared once: every document number takes a lock, and a statement
    // prepared for one use costs two more exchanges with the server.
    std::unique_ptr<SqlQuery> m_lockStatement;
    ConnectionParams m_params;
    SessionSetup m_setup;
    Dialect m_dialect{Engine::SQLite};
    QString m_name;
    pg_conn *m_pgConn = nullptr; // the PostgreSQL session's client connection
    bool m_lost = false;
    bool m_opening = false; // the session's own settings are being made
    bool m_inTransaction = false;
    bool m_unitConflicted = false;
    bool m_bigintSumWanted = false;  // made again on every renewed session
    QString m_bigintSumSession;      // the session that has it
    QString m_bigintSumRefused;      // the session that refused it
    // Statements a unit's lock and read prepared (see
    // Transaction::holdLockThenRead), by text, and the session they are on.
    QHash<QByteArray, QByteArray> m_pipelinedStatements;
    QString m_pipelinedSession;
    std::vector<LaterWrite> m_laterWrites;
    Transaction *m_transaction = nullptr;
};

// A prepared statement on a Database. Values are bound, never pasted. It
// belongs to the session it was prepared on: on a renewed session it is
// prepared again (see Database). Rows a lost session took along are not
// read silently short: next() and value() throw DbError(Connection) then.
class SqlQuery {
public:
    explicit SqlQuery(Database &db);
    SqlQuery(Database &db, const QString &sql);
    ~SqlQuery();
    SqlQuery(const SqlQuery &) = delete;
    SqlQuery &operator=(const SqlQuery &) = delete;

    void prepare(const QString &sql);
    void bind(const QVariantList &values);
    void addBind(const QVariant &value);
    // Executes; throws DbError on failure.
    void exec();
    void exec(const QVariantList &values)
    {
        bind(values);
        exec();
    }
    // A write whose result nobody reads (no rows, no count), sent with the
    // unit's next exchange with the server instead of now: the next
    // statement on the connection, or the commit, carries it. Its failure
    // fails the unit as a whole then. Where a write cannot wait (SQLite,
    // outside a unit, a unit that does not send its writes with its commit,
    // in a savepoint) it runs now.
    void execLater(const QVariantList &values);
    bool next()
    {
        if (m_rowsLost)
            throwRowsLost();
        return m_q.next();
    }
    QVariant value(int i) const
    {
        if (m_rowsLost)
            throwRowsLost();
        return m_q.value(i);
    }
    QVariant value(const QString &name) const;
    int numRowsAffected() const { return m_q.numRowsAffected(); }
    QVariant lastInsertId() const { return m_q.lastInsertId(); }
    QSqlQuery &raw() { return m_q; }
    QString sql() const { return m_sql; }

private:
    friend class Database;
    static QSqlQuery firstQuery(const Database &db);
    // A new driver statement on the current session, with the settings of
    // the old one (precision, forward only).
    void bindToSession();
    // The session ends: the driver statement is freed while it still can be.
    void letGo();
    // Prepares (when needed) and runs once; false on failure, `preparing`
    // tells whether the preparation failed.
    bool runOnce(bool &preparing);
    // Whether running the statement again changes nothing on the server.
    bool repeatable() const;
    [[noreturn]] void throwRowsLost() const;

    Database *m_db; // null once the connection object is gone
    QSqlQuery m_q;
    QString m_session; // the connection m_q belongs to; empty: none yet
    QString m_sql;
    QByteArray m_laterText; // m_sql with $n marks, made for the first write sent later
    QVariantList m_values;
    bool m_prepared = false;
    bool m_failedInTransaction = false;
    bool m_rowsLost = false;
};

// The unit of work: every write of business code runs inside one. It
// begins on construction and rolls back on destruction unless commit() was
// called, so every early return or throw leaves nothing half written.
// Services that write take the caller's unit as a parameter
// (`save(Transaction &tx, ...)`) and never open their own inside it.
//
// Any error inside the unit fails it: a statement on its connection that
// fails, or an exception that leaves a service's work (WorkScope), or
// fail(). commit() of a failed unit refuses: it rolls back and throws, so a
// caller that caught an error can never commit a half-done save. Work that
// may fail and be retried goes into a Savepoint: an error inside a savepoint
// that was rolled back to does not fail the unit.
class Transaction {
public:
    // Begins; throws DbError(Transaction) when a unit is open on `db` already.
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Commits. A failed unit (or one with a savepoint still open) is rolled
    // back instead and DbError(Transaction) is thrown.
    void commit();
    // Undoes everything now; the guard is done.
    void rollback();
    // Marks the unit failed: it can only be rolled back.
    void fail(const QString &why);
    // Takes the lock of that name and holds it until the unit ends (or the
    // savepoint it was taken in is rolled back to): another counter asking
    // for the same name waits until then. For work that reads and then
    // writes what no row can be locked for, such as the next document
    // number. SQLite needs none: its write transaction already keeps every
    // other writer out.
    void holdLock(const QString &name);
    // Holds the lock of that name as holdLock does and, on PostgreSQL, runs
    // the read `sql` right after it in the same exchange with the server:
    // the rows it read once the lock was held. Where the two cannot go
    // together (SQLite, an older client library) the lock is held all the
    // same and nothing is returned: the caller reads as usual.
    std::optional<PgRows> holdLockThenRead(const QString &name, const QString &sql, const QVariantList &values);

    // Lets writes that can wait (SqlQuery::execLater) wait for the unit's
    // commit, for a unit committed right after its work (see runUnit): a
    // unit handed to a service hears of the service's failures from the
    // service itself.
    void sendWritesWithCommit() { m_writesWithCommit = true; }

    bool isOpen() const { return m_open; }
    bool failed() const { return m_failedLevel >= 0; }
    // Why it failed (the first error), for a log or a detail line.
    QString failure() const { return m_failure; }
    Database &database() const { return m_db; }
    // Throws DbError(Usage) unless this unit is open and runs on `db`: a
    // service checks the unit it was handed before its first statement.
    void require(const Database &db) const;

private:
    friend class Database;
    friend class Savepoint;
    void end();
    void requireOpen() const;
    // The server's number for a lock's name.
    static qint64 lockKey(const QString &name);
    Database &m_db;
    bool m_open = false;
    int m_depth = 0;        // savepoints open
    int m_savepoints = 0;   // savepoints made, for their names
    int m_failedLevel = -1; // the outermost level (0 = the unit, k = k-th savepoint) that failed
    bool m_writesWithCommit = false;
    QString m_failure;
};

// A savepoint of a unit of work: undone on destruction unless released.
// Savepoints nest strictly. Rolling back to it undoes its work and clears
// any failure inside it (on PostgreSQL it also ends the aborted state an
// error left); releasing it keeps its work in the unit.
class Savepoint {
public:
    explicit Savepoint(Transaction &tx);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;

    // Keeps the work. When something inside failed it is rolled back to
    // instead and DbError(Transaction) is thrown.
    void release();
    // Undoes the work now; the unit goes on.
    void rollback();

private:
    Transaction &m_tx;
    QString m_name;
    int m_level = 0;
    bool m_done = false;
};

// A service's work inside the caller's unit: an exception that leaves the
// scope (a refusal such as "此单已存在!" after rows were already written, a
// bad value, anything) fails the unit, so its commit refuses. Also checks
// that the unit is open on the service's connection.
class WorkScope {
public:
    WorkScope(Transaction &tx, const Database &db) : m_tx(tx), m_exceptions(std::uncaught_exceptions())
    {
        tx.require(db);
    }
    ~WorkScope()
    {
        if (std::uncaught_exceptions() > m_exceptions && m_tx.isOpen())
            m_tx.fail(QStringLiteral("操作未完成"));
    }
    WorkScope(const WorkScope &) = delete;
    WorkScope &operator=(const WorkScope &) = delete;

private:
    Transaction &m_tx;
    int m_exceptions;
};

// Paces the attempts of runUnit() after a conflict: a random pause, longer
// after each attempt, so two counters that collided do not collide again in
// step; none once the budget from the first conflict is spent.
class RetryPacing {
public:
    explicit RetryPacing(int budgetMs) : m_budgetMs(budgetMs) {}
    // After a failed attempt: pauses and answers true while the budget
    // allows another attempt; false (at once) when it does not.
    bool pauseBeforeNext();

private:
    int m_budgetMs;
    int m_attempts = 0;
    std::chrono::steady_clock::time_point m_firstConflict;
};

// Runs work(tx) as a whole unit of work of its own and commits it. A unit
// the server ended for a deadlock or a serialization failure (or that met
// a busy SQLite file) wrote nothing: it is run again from the start, work
// reading everything again, for up to the connection's unitRetryBudgetMs
// after the first conflict. Any other failure, and a conflict once the
// budget is spent, is thrown as it came (however the work reported it: the
// connection remembers the conflict). work must not keep anything of a
// failed attempt but what it reads again.
template <class F>
auto runUnit(Database &db, F &&work) -> decltype(work(std::declval<Transaction &>()))
{
    RetryPacing pacing(db.params().unitRetryBudgetMs);
    for (;;) {
        try {
            Transaction tx(db);
            tx.sendWritesWithCommit();
            if constexpr (std::is_void_v<decltype(work(tx))>) {
                work(tx);
                tx.commit();
                return;
            } else {
                auto result = work(tx);
                tx.commit();
                return result;
            }
        } catch (...) {
            // A unit begun inside another one that is still open (refused)
            // is never run again: its failure is the outer unit's.
            if (!db.unitConflicted() || db.inTransaction() || !pacing.pauseBeforeNext())
                throw;
        }
    }
}

} // namespace qz
