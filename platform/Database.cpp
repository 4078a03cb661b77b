#include "platform/Database.h"

#include "platform/Money.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>
#include <QTime>

namespace qz {

namespace {

QAtomicInt g_connectionCounter;

DbError::Kind kindOf(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    const QString text = e.text().toLower();
    // PostgreSQL: class 23 integrity violations; SQLite: 19 = SQLITE_CONSTRAINT
    // (the extended codes keep 19 in their low byte).
    if (code.startsWith(QLatin1String("23")))
        return DbError::Kind::Constraint;
    bool ok = false;
    int n = code.toInt(&ok);
    if (ok && (n & 0xff) == 19 && !code.startsWith(QLatin1Char('0')))
        return DbError::Kind::Constraint;
    if (text.contains(QLatin1String("unique constraint")) || text.contains(QLatin1String("constraint failed")))
        return DbError::Kind::Constraint;
    return DbError::Kind::Statement;
}

} // namespace

Database::~Database()
{
    close();
}

void Database::open(const ConnectionParams &params)
{
    close();
    m_params = params;
    m_dialect = Dialect(params.engine);
    // A library loaded into the program may carry its own copy of the
    // counter: a name in use is never taken over (addDatabase would replace
    // the other connection).
    do
        m_name = QStringLiteral("qzdb_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
    while (QSqlDatabase::contains(m_name));
    const QString driver = params.engine == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
        if (!db.isValid())
            throw DbError(DbError::Kind::Connection, QStringLiteral("数据库驱动 %1 不可用").arg(driver));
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
    }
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
    }
}

void Database::close()
{
    releaseKeptStatements();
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
    m_inTransaction = false;
    // A unit of work still held ends with the connection: it is rolled back.
    if (m_transaction) {
        m_transaction->m_open = false;
        m_transaction = nullptr;
    }
}

bool Database::isOpen() const
{
    return !m_name.isEmpty() && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Database::handle() const
{
    if (m_name.isEmpty())
        throw DbError(DbError::Kind::Usage, QStringLiteral("数据库未连接"));
    return QSqlDatabase::database(m_name, false);
}

void Database::begin()
{
    if (m_inTransaction)
        throw DbError(DbError::Kind::Transaction, QStringLiteral("事务已开始,不能再次开始"));
    exec(m_params.engine == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void Database::commit()
{
    if (!m_inTransaction)
        throw DbError(DbError::Kind::Transaction, QStringLiteral("没有开始的事务"));
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // A failed commit leaves nothing half done: roll back and report.
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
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
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    try {
        exec(QStringLiteral("ROLLBACK"));
    } catch (...) {
        releaseKeptStatements();
        throw;
    }
    releaseKeptStatements();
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

SqlQuery::SqlQuery(Database &db) : m_db(db), m_q(db.handle())
{
    m_q.setForwardOnly(true);
}

SqlQuery::SqlQuery(Database &db, const QString &sql) : SqlQuery(db)
{
    prepare(sql);
}

SqlQuery::~SqlQuery()
{
    if (m_failedInTransaction && m_prepared && m_db.inTransaction())
        m_db.keepUntilTransactionEnds(std::move(m_q));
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

void SqlQuery::exec()
{
    bool ok;
    if (m_values.isEmpty() && !m_prepared) {
        ok = m_q.exec(m_sql);
    } else {
        if (!m_prepared) {
            if (!m_q.prepare(m_sql)) {
                QSqlError e = m_q.lastError();
                m_db.noteFailure(e.text());
                throw DbError(kindOf(e), e.text(), m_sql);
            }
            m_prepared = true;
        }
        for (int i = 0; i < m_values.size(); ++i)
            m_q.bindValue(i, m_db.toSqlValue(m_values.at(i)));
        ok = m_q.exec();
    }
    if (!ok) {
        m_failedInTransaction = m_db.engine() == Engine::PostgreSQL && m_db.inTransaction();
        QSqlError e = m_q.lastError();
        m_db.noteFailure(e.text());
        throw DbError(kindOf(e), e.text(), m_sql);
    }
}

QVariant SqlQuery::value(const QString &name) const
{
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

void Transaction::holdLock(const QString &name)
{
    if (!m_open)
        throw DbError(DbError::Kind::Usage, QStringLiteral("没有开始的事务"));
    if (m_db.engine() != Engine::PostgreSQL)
        return;
    // The server's locks are named by a number: the name's FNV-1a hash,
    // the same in every program (two names sharing one only wait longer).
    quint64 key = 14695981039346656037ULL;
    for (const char c : name.toUtf8()) {
        key ^= static_cast<unsigned char>(c);
        key *= 1099511628211ULL;
    }
    m_db.exec(QStringLiteral("SELECT pg_advisory_xact_lock(CAST(? AS BIGINT))"), {static_cast<qlonglong>(key)});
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
