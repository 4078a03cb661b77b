#pragma once

// The connection component every query and command of a window runs on,
// over one Database. Its connection string is the program's own text form
// (platform/ConnectionString.h). Closing it closes the data sets on it.
// Transactions are explicit: BeginTrans opens the connection's unit of
// work (a Transaction guard it holds), and starting one while one is open
// is refused.

#include "platform/AdoParameters.h"
#include "platform/Database.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

namespace qz {

class TADOQuery;
class TDataSet;

class TADOConnection : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ConnectionString READ ConnectionString WRITE setConnectionString)
    Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE setLoginPrompt)
    Q_PROPERTY(bool Connected READ Connected WRITE setConnected STORED false)

public:
    explicit TADOConnection(QObject *owner = nullptr);
    ~TADOConnection() override;

    QString ConnectionString() const { return m_connectionString; }
    // Closes the connection first when it is open.
    void setConnectionString(const QString &text);
    // The connection string of a set of connection values.
    void setParams(const ConnectionParams &params);
    ConnectionParams params() const;
    // Kept for the stored form descriptions; nobody is ever asked to log in.
    bool LoginPrompt() const { return m_loginPrompt; }
    void setLoginPrompt(bool on) { m_loginPrompt = on; }

    bool Connected() const { return m_db.isOpen(); }
    void setConnected(bool on) { on ? Open() : Close(); }
    // Opens with the connection string; throws DbError(Connection). The
    // data sets held by CloseKeepingDataSets read their rows again (one
    // that cannot is closed, and its error thrown after the others).
    void Open();
    void Close();
    // Closes the connection for a while (a backup or a restore works on the
    // database meanwhile): the queries open on it stay open on the rows they
    // read, and Open reads each again with the same statement, back on the
    // row that was current where it still is. Their fields and what the
    // windows set on them stay; an edit not posted is cancelled, as closing
    // would drop it. Close or another connection string closes them instead.
    void CloseKeepingDataSets();
    // Opens the connection anew after its server was lost (a stopped or
    // restarted server leaves the driver's connection looking open). An
    // open unit of work is gone with the old session; the data sets that
    // were open are opened again, their rows read anew. Throws
    // DbError(Connection) when the server still cannot be reached; the data
    // sets are closed then.
    void Reconnect();
    // Whether the connection is open and its server answers (a session the
    // server ended is opened again first, see Database).
    bool Reachable();
    // How the database is opened (e.g. refusing a missing account-set
    // file); by default Database::open.
    void setOpener(std::function<void(Database &, const ConnectionParams &)> opener) { m_opener = std::move(opener); }

    // The open database; throws DbError(Connection) when not connected.
    Database &database();
    const Dialect &dialect() const { return m_db.dialect(); }

    // Explicit transactions, through the same unit of work as every writer.
    // BeginTrans throws when one is already open: it never commits or joins
    // someone else's work. CommitTrans refuses (rolls back and throws) when
    // an error happened inside the unit.
    void BeginTrans();
    void CommitTrans();
    // Rolls back when a transaction is open; nothing otherwise.
    void RollbackTrans();
    bool InTransaction() const { return m_db.inTransaction(); }
    // The unit of work BeginTrans opened, for services called between
    // BeginTrans and CommitTrans; throws DbError(Transaction) when none is open.
    Transaction &CurrentTrans();

    // Runs one statement; :Name and ? take the values in order. Returns
    // the number of rows it changed.
    int Execute(const QString &sql, const QVariantList &values = {});

private:
    friend class TADOQuery;
    void attach(TDataSet *ds);
    void detach(TDataSet *ds);

    Database m_db;
    // Declared after m_db: it rolls back before the connection goes.
    std::unique_ptr<Transaction> m_transaction;
    QString m_connectionString;
    bool m_loginPrompt = false;
    std::function<void(Database &, const ConnectionParams &)> m_opener;
    QList<QPointer<TDataSet>> m_dataSets;
    // The queries CloseKeepingDataSets held, read again by the next Open.
    QList<QPointer<TADOQuery>> m_held;
};

// A statement component: CommandText with :Name parameters, run on a
// connection (the data module's commands for maintenance statements).
class TADOCommand : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString CommandText READ CommandText WRITE setCommandText)

public:
    explicit TADOCommand(QObject *owner = nullptr);

    TADOConnection *Connection() const { return m_connection; }
    void setConnection(TADOConnection *c) { m_connection = c; }
    QString CommandText() const { return m_text; }
    void setCommandText(const QString &text);
    TParameters &Parameters() { return m_params; }
    // Runs the text; returns the number of rows changed. Throws DbError.
    int Execute();

private:
    QPointer<TADOConnection> m_connection;
    QString m_text;
    ParsedSql m_parsed;
    TParameters m_params;
};

} // namespace qz
