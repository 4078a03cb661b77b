/*
 * Runs SQL for queries and commands over one Database and carries the attached data sets along
 * when the connection closes, reopens or is held. Statement text goes through parseSqlParameters,
 * and the values are laid out in placeholder order before execCount runs it. Execute, the commands
 * and the begin and commit of a transaction reach the session through database(), which throws
 * when it is closed. Both ways of closing deal with the data sets first, then the transaction
 * guard, and the Database last.
 */
#include "platform/AdoConnection.h"

#include "platform/AdoQuery.h"
#include "platform/ConnectionString.h"
#include "platform/DataSet.h"

#include <exception>
#include <utility>

namespace qz {

namespace {

// Values for the driver text's placeholders: value i belongs to the i-th
// distinct parameter of the text.
QVariantList placeholderValues(const ParsedSql &parsed, const QVariantList &values)
{
    // The caller gives one value per distinct parameter, not per placeholder. For ":A, ?, :a"
    // there are 2 names and the positions are 0, 1, 0, so the values 5 and 7 go out as 5, 7, 5.
    if (values.size() != parsed.names.size())
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("语句有 %1 个参数, 给出了 %2 个值").arg(parsed.names.size()).arg(values.size()));
    QVariantList out;
    out.reserve(parsed.positions.size());
    for (int i : parsed.positions)
        out << values.at(i);
    return out;
}

} // namespace

TADOConnection::TADOConnection(QObject *owner) : QObject(owner) {}

TADOConnection::~TADOConnection()
{
    // An exception leaving a destructor would end the program.
    try {
        Close();
    } catch (...) {
        // Nothing to report to while being freed.
    }
}

void TADOConnection::setConnectionString(const QString &text)
{
    if (text == m_connectionString)
        return;
    // Runs even when the connection is already shut, so that queries held on rows of the old
    // database are closed too.
    Close();
    m_connectionString = text;
}

void TADOConnection::setParams(const ConnectionParams &params)
{
    setConnectionString(connectionString(params));
}

ConnectionParams TADOConnection::params() const
{
    return parseConnectionString(m_connectionString);
}

void TADOConnection::Open()
{
    if (Connected())
        return;
    // A throw while opening leaves m_held as it was, and the held queries wait for the next Open.
    const ConnectionParams p = params();
    if (m_opener)
        m_opener(m_db, p);
    else
        m_db.open(p);
    // The queries held while the connection was closed show what is stored
    // now. One that cannot be read again closes rather than show rows as
    // if they were current.
    const QList<QPointer<TADOQuery>> held = std::exchange(m_held, {});
    std::exception_ptr failure;
    for (const QPointer<TADOQuery> &q : held) {
        // Since it was held, a query may have been freed, closed or moved to another connection.
        if (!q || !q->Active() || q->Connection() != this)
            continue;
        try {
            q->readRowsAgain();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            try {
                q->Close();
            } catch (...) {
                // Closed as far as it goes; the first failure is reported.
            }
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TADOConnection::CloseKeepingDataSets()
{
    for (const QPointer<TDataSet> &ds : std::as_const(m_dataSets)) {
        auto *q = qobject_cast<TADOQuery *>(ds.data());
        // A second call before the next Open finds the same queries still active; the contains
        // check keeps each in the list once.
        if (q && q->Active() && !m_held.contains(q)) {
            q->holdRows();
            m_held << q;
        }
    }
    // The guard rolls back through the database, so it goes while that is still open.
    m_transaction.reset();
    m_db.close();
}

void TADOConnection::Close()
{
    m_held.clear();
    // The data sets close first, as the platform's connection closes them.
    const QList<QPointer<TDataSet>> sets = m_dataSets;
    // Closing a data set can run code that attaches or detaches others, so the loop walks a copy;
    // a pointer turns null if its data set is freed meanwhile.
    for (const QPointer<TDataSet> &ds : sets)
        if (ds && ds->Active())
            ds->Close();
    m_transaction.reset();
    m_db.close();
}

void TADOConnection::Reconnect()
{
    // Noted before Close, which leaves none of them active.
    QList<QPointer<TDataSet>> wereOpen;
    for (const QPointer<TDataSet> &ds : std::as_const(m_dataSets))
        if (ds && ds->Active())
            wereOpen << ds;
    Close();
    Open();
    for (const QPointer<TDataSet> &ds : std::as_const(wereOpen))
        if (ds)
            ds->Open();
}

bool TADOConnection::Reachable()
{
    if (!Connected())
        return false;
    try {
        m_db.scalar(QStringLiteral("SELECT 1"));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

Database &TADOConnection::database()
{
    if (!Connected())
        throw DbError(DbError::Kind::Connection, QStringLiteral("数据库连接没有打开"));
    return m_db;
}

void TADOConnection::BeginTrans()
{
    Database &db = database();
    if (m_transaction && m_transaction->isOpen())
        throw DbError(DbError::Kind::Transaction, QStringLiteral("事务已开始,不能再次开始"));
    // A finished guard goes first: the assignment alone would build the new one before destroying
    // the old.
    m_transaction.reset();
    m_transaction = std::make_unique<Transaction>(db);
}

void TADOConnection::CommitTrans()
{
    database();
    // Moved to a local, the guard is gone from the connection however the commit ends, so a failed
    // commit does not block the next BeginTrans.
    std::unique_ptr<Transaction> tx = std::move(m_transaction);
    if (!tx || !tx->isOpen())
        throw DbError(DbError::Kind::Transaction, QStringLiteral("没有开始的事务"));
    tx->commit();
}

void TADOConnection::RollbackTrans()
{
    m_transaction.reset();
}

Transaction &TADOConnection::CurrentTrans()
{
    if (!m_transaction || !m_transaction->isOpen())
        throw DbError(DbError::Kind::Transaction, QStringLiteral("没有开始的事务"));
    return *m_transaction;
}

int TADOConnection::Execute(const QString &sql, const QVariantList &values)
{
    const ParsedSql parsed = parseSqlParameters(sql);
    return database().execCount(parsed.driverText, placeholderValues(parsed, values));
}

void TADOConnection::attach(TDataSet *ds)
{
    if (!m_dataSets.contains(ds))
        m_dataSets << ds;
}

void TADOConnection::detach(TDataSet *ds)
{
    // m_held is left alone; Open passes over a held query that is no longer on this connection.
    m_dataSets.removeAll(ds);
}

// ------------------------------------------------------------------ command

TADOCommand::TADOCommand(QObject *owner) : QObject(owner) {}

void TADOCommand::setCommandText(const QString &text)
{
    m_text = text;
    m_parsed = parseSqlParameters(text);
    // The positions index the parameter list, so the parsed text and the parameters have to change
    // together.
    m_params.rebuild(m_parsed.names, m_parsed.positions);
}

int TADOCommand::Execute()
{
    // The pointer turns null when the connection is freed. A closed connection is not opened here;
    // database() throws instead.
    if (!m_connection)
        throw DbError(DbError::Kind::Usage, QStringLiteral("命令没有连接"));
    return m_connection->database().execCount(m_parsed.driverText, m_params.boundValues());
}

} // namespace qz
