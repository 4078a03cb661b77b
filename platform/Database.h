#pragma once

#include "platform/DbError.h"
#include "platform/Dialect.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <vector>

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
};

class SqlQuery;

// One open connection over Qt SQL with explicit transactions. Starting a
// transaction while one is open is an error, never a silent commit.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Opens; throws DbError(Connection) with the driver's text on failure.
    void open(const ConnectionParams &params);
    void close();
    bool isOpen() const;

    const ConnectionParams &params() const { return m_params; }
    Engine engine() const { return m_params.engine; }
    const Dialect &dialect() const { return m_dialect; }
    QSqlDatabase handle() const;
    QString connectionName() const { return m_name; }

    // Write transaction: on SQLite "BEGIN IMMEDIATE" so the write lock is
    // taken first and two counters queue instead of deadlocking.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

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

    // Value conversions so both engines store the same thing: date-times
    // go to SQLite as "YYYY-MM-DD HH:MM:SS" text; money as its decimal text.
    QVariant toSqlValue(const QVariant &v) const;

private:
    friend class SqlQuery;
    // A statement that failed inside a PostgreSQL transaction cannot be
    // deallocated until the transaction ends (the server refuses every
    // command of an aborted transaction); it is kept here and freed then.
    void keepUntilTransactionEnds(QSqlQuery &&query);
    void releaseKeptStatements();

    std::vector<QSqlQuery> m_keptStatements;
    ConnectionParams m_params;
    Dialect m_dialect{Engine::SQLite};
    QString m_name;
    bool m_inTransaction = false;
};

// A prepared statement on a Database. Values are bound, never pasted.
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
    bool next() { return m_q.next(); }
    QVariant value(int i) const { return m_q.value(i); }
    QVariant value(const QString &name) const;
    int numRowsAffected() const { return m_q.numRowsAffected(); }
    QVariant lastInsertId() const { return m_q.lastInsertId(); }
    QSqlQuery &raw() { return m_q; }
    QString sql() const { return m_sql; }

private:
    Database &m_db;
    QSqlQuery m_q;
    QString m_sql;
    QVariantList m_values;
    bool m_prepared = false;
    bool m_failedInTransaction = false;
};

// Rolls back on destruction unless commit() was called. Writers take one
// before their first statement; every early return or throw rolls back.
class Transaction {
public:
    explicit Transaction(Database &db) : m_db(db) { m_db.begin(); }
    ~Transaction()
    {
        if (!m_done) {
            try {
                m_db.rollback();
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_db.commit();
        m_done = true;
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Database &m_db;
    bool m_done = false;
};

} // namespace qz
