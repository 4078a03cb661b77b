#include "platform/PgRows.h"

#include "platform/Database.h"
#include "platform/DriverHandle.h"
#include "platform/FormatSettings.h"
#include "platform/PgClient.h"
#include "platform/PgParameters.h"
#include "platform/QueryStatementCheck.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <algorithm>
#include <utility>
#include <vector>

namespace qz {

namespace {

// PostgreSQL type numbers (pg_type.oid) read here.
enum PgType : unsigned {
    PgBool = 16, PgBytea = 17, PgInt8 = 20, PgInt2 = 21, PgInt4 = 23, PgFloat4 = 700, PgFloat8 = 701,
    PgDate = 1082, PgTime = 1083, PgTimestamp = 1114, PgTimestampTz = 1184
};

// `count` digits at `from` as a number; -1 when they are not all digits.
int digits(QByteArrayView t, qsizetype from, int count)
{
    if (from + count > t.size())
        return -1;
    int v = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = t[i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "YYYY-MM-DD", as the server writes a date in the ISO style; an invalid
// date when the text has another form.
QDate isoDate(QByteArrayView t)
{
    if (t.size() < 10 || t[4] != '-' || t[7] != '-')
        return {};
    const int y = digits(t, 0, 4), m = digits(t, 5, 2), d = digits(t, 8, 2);
    return y < 0 || m < 0 || d < 0 ? QDate() : QDate(y, m, d);
}

// "HH:MM:SS" with up to three decimals; an invalid time for another form
// (more decimals are left to Qt's own reading, so they round as it rounds).
QTime isoTime(QByteArrayView t)
{
    if (t.size() < 8 || t[2] != ':' || t[5] != ':')
        return {};
    const int h = digits(t, 0, 2), m = digits(t, 3, 2), s = digits(t, 6, 2);
    if (h < 0 || m < 0 || s < 0)
        return {};
    int ms = 0;
    if (t.size() > 8) {
        const qsizetype places = t.size() - 9;
        if (t[8] != '.' || places < 1 || places > 3)
            return {};
        ms = digits(t, 9, int(places));
        if (ms < 0)
            return {};
        for (qsizetype i = places; i < 3; ++i)
            ms *= 10;
    }
    return QTime(h, m, s, ms);
}

DbError::Kind kindOfState(const char *state)
{
    if (state && qstrncmp(state, "23", 2) == 0)
        return DbError::Kind::Constraint;
    if (state && qstrcmp(state, "42501") == 0)
        return DbError::Kind::Permission;
    return DbError::Kind::Statement;
}

// The server ended the session (57P01-57P03) or the connection failed (class 08).
bool sessionEndedState(const char *state)
{
    return state && (qstrncmp(state, "08", 2) == 0 || qstrcmp(state, "57P01") == 0 || qstrcmp(state, "57P02") == 0
                     || qstrcmp(state, "57P03") == 0);
}

// Whether running the statement again changes nothing on the server (a
// read): then it may run once more on a new session.
bool readsOnly(const QString &sql)
{
    static const QRegularExpression lead(QStringLiteral("^[\\s(]*(\\w+)"));
    const QString first = lead.match(sql).captured(1).toUpper();
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH") && first != QLatin1String("VALUES"))
        return false;
    static const QRegularExpression writes(QStringLiteral("\\b(INTO|INSERT|UPDATE|DELETE|MERGE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return !writes.match(sql).hasMatch();
}

// The values bound to a statement, as the server takes them.
QVariantList sentValues(const Database &db, const QVariantList &values)
{
    QVariantList sent;
    sent.reserve(values.size());
    for (const QVariant &v : values)
        sent << db.toSqlValue(v);
    return sent;
}

bool succeeded(const PgClient &pg, const PGresult *r)
{
    const ExecStatusType status = r ? pg.PQresultStatus(r) : PGRES_FATAL_ERROR;
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

// Why a statement failed: its result's message and state, or the
// connection's message where no result came.
struct Failure {
    QString message;
    const char *state = nullptr;
};

Failure failureOf(const PgClient &pg, const PGresult *r, const PGconn *conn)
{
    return {QString::fromUtf8(r ? pg.PQresultErrorMessage(r) : pg.PQerrorMessage(conn)).trimmed(),
            r ? pg.PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr};
}

// Whether the failure ended the session (or the connection failed).
bool sessionEnded(const PgClient &pg, const PGconn *conn, const Failure &f)
{
    return pg.PQstatus(conn) == CONNECTION_BAD || sessionEndedState(f.state);
}

// A statement's failure as SqlQuery reports it, with the login where a
// right was missing.
DbError statementError(const Database &db, const Failure &f, const QString &sql)
{
    DbError error(kindOfState(f.state), f.message, sql);
    if (error.kind() == DbError::Kind::Permission)
        error.withLogin(db.loginName());
    return error;
}

} // namespace

std::optional<PgRows> readRows(Database &db, const QString &sql, const QVariantList &values)
{
    if (!db.dialect().isPostgres() || db.inTransaction())
        return std::nullopt;
    const QByteArray text = dollarParameters(sql).toUtf8();
    const PgParameters p(sentValues(db, values));
    const PgClient &pg = pq();
    for (int attempt = 1;; ++attempt) {
        // A session the server lost is renewed here.
        PGconn *conn = pgHandle(db.handle());
        // A forward-only result of the driver still being fetched keeps the
        // connection busy: the driver's own way waits for it.
        if (!conn || pg.PQtransactionStatus(conn) == PQTRANS_ACTIVE)
            return std::nullopt;
        PgRows rows(pg.PQexecParams(conn, text.constData(), int(p.values.size()), nullptr, p.values.data(),
                                    p.lengths.data(), p.formats.data(), 0));
        if (succeeded(pg, rows.result()))
            return rows;
        const Failure f = failureOf(pg, rows.result(), conn);
        if (sessionEnded(pg, conn, f)) {
            // The next statement finds the session gone and opens a new one.
            if (attempt == 1 && readsOnly(sql))
                continue;
            throw DbError(DbError::Kind::Connection, f.message, sql);
        }
        throw statementError(db, f, sql);
    }
}

namespace {

// What a statement of a pipeline gave: its last result (the rows, or why
// it failed). Rows that came one per result (the driver may leave the
// single-row mode of its last read set for the statement sent first) are
// not all in it: `split` says so.
struct StatementResult {
    PgRows rows;
    bool split = false;
};

StatementResult takeResult(const PgClient &pg, PGconn *conn)
{
    StatementResult out;
    while (PGresult *r = pg.PQgetResult(conn)) {
        out.split = out.split || pg.PQresultStatus(r) == PGRES_SINGLE_TUPLE;
        out.rows = PgRows(r);
    }
    return out;
}

// Reads up to the pipeline's end and leaves it; false when the connection
// failed on the way.
bool endPipeline(const PgClient &pg, PGconn *conn)
{
    for (int tries = 0; tries < 4; ++tries) {
        if (pg.PQexitPipelineMode(conn))
            return true;
        PGresult *r = pg.PQgetResult(conn);
        if (!r && pg.PQstatus(conn) == CONNECTION_BAD)
            return false;
        pg.PQclear(r);
    }
    return pg.PQexitPipelineMode(conn);
}

} // namespace

std::optional<PgRows> Transaction::holdLockThenRead(const QString &name, const QString &sql, const QVariantList &values)
{
    requireOpen();
    if (m_db.engine() != Engine::PostgreSQL)
        return std::nullopt;
    if (!m_db.m_laterWrites.empty())
        m_db.sendLaterWrites(false);
    const PgClient &pg = pq();
    PGconn *conn = pgHandle(m_db.handle());
    // Only in a unit still sound: one a statement failed in refuses both,
    // which the connection's own statements report.
    if (!pg.hasPipelines() || !conn || pg.PQtransactionStatus(conn) != PQTRANS_INTRANS
        || !pg.PQenterPipelineMode(conn)) {
        holdLock(name);
        return std::nullopt;
    }
    const QByteArray key = QByteArray::number(lockKey(name));
    const char *keyValue = key.constData();
    const PgParameters p(sentValues(m_db, values));
    // Both are prepared once a session (a read planned anew each time took
    // longer on the server than the exchange it saves).
    Database &db = m_db;
    using Statement = Database::PipelinedStatement;
    const Statement lock = db.pipelined(QByteArrayLiteral("SELECT pg_advisory_xact_lock(CAST($1 AS BIGINT))"));
    const Statement read = db.pipelined(dollarParameters(sql).toUtf8());
    // Queued in this order: the preparations still owed, the lock, the read.
    // The server runs the read after the lock and (in its own snapshot)
    // sees every unit that held the lock before and has committed.
    std::vector<const Statement *> preparing;
    for (const Statement *s : {&lock, &read})
        if (!s->prepared)
            preparing.push_back(s);
    bool queued = true;
    for (const Statement *s : preparing)
        queued = queued && pg.PQsendPrepare(conn, s->name.constData(), s->text.constData(), 0, nullptr);
    queued = queued && pg.PQsendQueryPrepared(conn, lock.name.constData(), 1, &keyValue, nullptr, nullptr, 0)
             && pg.PQsendQueryPrepared(conn, read.name.constData(), int(p.values.size()), p.values.data(),
                                       p.lengths.data(), p.formats.data(), 0)
             && pg.PQpipelineSync(conn);
    std::vector<StatementResult> results;
    if (queued)
        for (size_t i = 0; i < preparing.size() + 2; ++i)
            results.push_back(takeResult(pg, conn));
    const bool ended = endPipeline(pg, conn);
    for (size_t i = 0; i < preparing.size() && i < results.size(); ++i)
        if (succeeded(pg, results[i].rows.result()))
            db.m_pipelinedStatements.insert(preparing[i]->text, preparing[i]->name);
    // The first statement that failed says why; those after it were not run.
    const auto failed = std::find_if(results.cbegin(), results.cend(),
                                     [&pg](const StatementResult &r) { return !succeeded(pg, r.rows.result()); });
    if (queued && ended && failed == results.cend()) {
        // The lock is held; rows that came apart are read again as usual.
        StatementResult &rows = results.back();
        if (rows.split)
            return std::nullopt;
        return std::move(rows.rows);
    }
    m_db.failUnitExchange(conn, ended, failed == results.cend() ? nullptr : failed->rows.result(), sql);
}

Database::PipelinedStatement Database::pipelined(const QByteArray &text)
{
    if (m_pipelinedSession != m_name) {
        m_pipelinedSession = m_name;
        m_pipelinedStatements.clear();
    }
    if (const auto it = m_pipelinedStatements.constFind(text); it != m_pipelinedStatements.cend())
        return {text, *it, true};
    // A name the driver never gives its own.
    return {text, "qz_pipelined_" + QByteArray::number(qHash(text), 16), false};
}

bool Database::canWriteLater() const
{
    return m_params.engine == Engine::PostgreSQL && m_transaction && m_transaction->m_open
           && m_transaction->m_writesWithCommit && m_transaction->m_depth == 0 && !m_transaction->failed()
           && m_pgConn && !m_lost && pq().hasPipelines();
}

void SqlQuery::execLater(const QVariantList &values)
{
    if (!m_db || !m_db->canWriteLater()) {
        exec(values);
        return;
    }
    if (m_laterText.isEmpty())
        m_laterText = dollarParameters(m_sql).toUtf8();
    m_db->m_laterWrites.push_back({m_sql, m_laterText, values});
}

void Database::sendLaterWrites(bool commit)
{
    std::vector<LaterWrite> writes;
    writes.swap(m_laterWrites);
    const PgClient &pg = pq();
    PGconn *conn = m_pgConn;
    const QString commitText = QStringLiteral("COMMIT");
    const QString &firstSql = writes.empty() ? commitText : writes.front().sql;
    // The driver leaves the end of its last read to its next statement (the
    // client library counts the connection busy till then): taken here as
    // that statement would take it.
    if (conn && pg.PQtransactionStatus(conn) == PQTRANS_ACTIVE)
        while (PGresult *r = pg.PQgetResult(conn))
            pg.PQclear(r);
    if (!conn || sessionGone() || !pg.PQenterPipelineMode(conn)) {
        const QString why = conn ? QString::fromUtf8(pg.PQerrorMessage(conn)).trimmed() : QStringLiteral("连接已断开");
        noteFailure(why);
        throw DbError(DbError::Kind::Connection, why, firstSql);
    }
    // Each statement is prepared once a session: a write planned anew each
    // time took the server longer than the exchange saves.
    struct Step {
        qsizetype write; // -1: COMMIT
        bool preparing;
    };
    std::vector<Step> steps;
    std::vector<PipelinedStatement> statements;
    std::vector<PgParameters> values;
    statements.reserve(writes.size());
    values.reserve(writes.size());
    bool queued = true;
    for (qsizetype i = 0; i < qsizetype(writes.size()) && queued; ++i) {
        const LaterWrite &w = writes[size_t(i)];
        statements.push_back(pipelined(w.text));
        PipelinedStatement &st = statements.back();
        // A text met before in this exchange was prepared there.
        for (qsizetype j = 0; j < i && !st.prepared; ++j)
            if (statements[size_t(j)].text == st.text)
                st.prepared = true;
        if (!st.prepared) {
            queued = pg.PQsendPrepare(conn, st.name.constData(), st.text.constData(), 0, nullptr);
            steps.push_back({i, true});
        }
        values.emplace_back(sentValues(*this, w.values));
        const PgParameters &p = values.back();
        queued = queued && pg.PQsendQueryPrepared(conn, st.name.constData(), int(p.values.size()), p.values.data(),
                                                   p.lengths.data(), p.formats.data(), 0);
        steps.push_back({i, false});
    }
    if (commit && queued) {
        queued = pg.PQsendQueryParams(conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0);
        steps.push_back({-1, false});
    }
    queued = queued && pg.PQpipelineSync(conn);
    std::vector<StatementResult> results;
    if (queued)
        for (size_t i = 0; i < steps.size(); ++i)
            results.push_back(takeResult(pg, conn));
    const bool ended = endPipeline(pg, conn);
    for (size_t i = 0; i < results.size(); ++i)
        if (steps[i].preparing && succeeded(pg, results[i].rows.result()))
            m_pipelinedStatements.insert(statements[size_t(steps[i].write)].text,
                                         statements[size_t(steps[i].write)].name);
    // The first step that failed says why; those after it were not run.
    const auto failed = std::find_if(results.cbegin(), results.cend(),
                                     [&pg](const StatementResult &r) { return !succeeded(pg, r.rows.result()); });
    if (queued && ended && failed == results.cend())
        return;
    const size_t at = failed == results.cend() ? 0 : size_t(failed - results.cbegin());
    QString sql = firstSql;
    if (at < steps.size())
        sql = steps[at].write >= 0 ? writes[size_t(steps[at].write)].sql : commitText;
    failUnitExchange(conn, ended, failed == results.cend() ? nullptr : failed->rows.result(), sql);
}

void Database::failUnitExchange(pg_conn *conn, bool ended, const pg_result *failed, const QString &sql)
{
    const PgClient &pg = pq();
    const Failure f = failureOf(pg, failed, conn);
    noteFailure(f.message);
    // qz::: the check of a failure, not the member of the same name.
    if (!ended || qz::sessionEnded(pg, conn, f))
        throw DbError(DbError::Kind::Connection, f.message, sql);
    DbError error = statementError(*this, f, sql);
    if (f.state && isConflictState(f.state)) {
        error.asConflict();
        m_unitConflicted = true;
    }
    throw error;
}

namespace {

// A pipeline's results still owed, read and let go, and the pipeline left,
// when its reader ends early (a caller's step threw): the driver finds the
// connection as it left it.
class PipelineEnd {
public:
    PipelineEnd(const PgClient &pg, PGconn *conn, int owed) : m_pg(pg), m_conn(conn), m_owed(owed) {}
    ~PipelineEnd()
    {
        if (!m_ended)
            end();
    }
    PipelineEnd(const PipelineEnd &) = delete;
    PipelineEnd &operator=(const PipelineEnd &) = delete;

    StatementResult next()
    {
        --m_owed;
        return takeResult(m_pg, m_conn);
    }
    // False when the connection failed on the way.
    bool end()
    {
        m_ended = true;
        for (; m_owed > 0; --m_owed)
            takeResult(m_pg, m_conn);
        return endPipeline(m_pg, m_conn);
    }

private:
    const PgClient &m_pg;
    PGconn *m_conn;
    int m_owed;
    bool m_ended = false;
};

// The first statement of a pipeline: the settings for the reads after it
// (each set for the pipeline's transaction alone), or none. It is sent in
// any case: the driver may leave the single-row mode of its last read set
// for the first statement of a pipeline, and this one's rows are not read.
PgRead settingsStatement(const QList<std::pair<QString, QString>> &settings)
{
    PgRead set{QStringLiteral("SELECT NULL"), {}};
    QStringList calls;
    for (const auto &[name, value] : settings) {
        calls << QStringLiteral("set_config(?, ?, true)");
        set.values << name << value;
    }
    if (!calls.isEmpty())
        set.sql = QStringLiteral("SELECT ") + calls.join(QStringLiteral(", "));
    return set;
}

} // namespace

bool readRowsInTurn(Database &db, const QList<PgRead> &reads, const std::function<void(int, const PgRows &)> &take,
                    const QList<std::pair<QString, QString>> &settings)
{
    if (!db.dialect().isPostgres() || db.inTransaction() || reads.isEmpty())
        return false;
    const PgClient &pg = pq();
    if (!pg.hasPipelines())
        return false;
    QList<PgRead> statements{settingsStatement(settings)};
    statements << reads;
    std::vector<QByteArray> texts;
    std::vector<PgParameters> values;
    bool rerunnable = true;
    for (const PgRead &s : statements) {
        texts.push_back(dollarParameters(s.sql).toUtf8());
        values.emplace_back(sentValues(db, s.values));
        rerunnable = rerunnable && readsOnly(s.sql);
    }
    for (int attempt = 1;; ++attempt) {
        // A session the server lost is renewed here.
        PGconn *conn = pgHandle(db.handle());
        // A forward-only result of the driver still being fetched keeps the
        // connection busy.
        if (!conn || pg.PQtransactionStatus(conn) != PQTRANS_IDLE || !pg.PQenterPipelineMode(conn))
            return false;
        bool queued = true;
        for (size_t i = 0; i < texts.size() && queued; ++i) {
            const PgParameters &p = values[i];
            // The server sends each read's rows once it is run, not all at
            // the end.
            queued = pg.PQsendQueryParams(conn, texts[i].constData(), int(p.values.size()), nullptr, p.values.data(),
                                          p.lengths.data(), p.formats.data(), 0)
                     && (!pg.PQsendFlushRequest || pg.PQsendFlushRequest(conn));
        }
        queued = queued && pg.PQpipelineSync(conn);
        PipelineEnd pipeline(pg, conn, queued ? int(statements.size()) : 0);
        // Rows are handed over until a statement fails; those after it were
        // not run.
        StatementResult failed; // kept: the failure's state lives in it
        qsizetype at = 0;
        int taken = 0;
        for (; queued && at < statements.size(); ++at) {
            StatementResult r = pipeline.next();
            // Only the first statement's rows may come apart (see above).
            if (!succeeded(pg, r.rows.result()) || (at > 0 && r.split)) {
                failed = std::move(r);
                break;
            }
            if (at > 0) {
                take(int(at - 1), r.rows);
                ++taken;
            }
        }
        const bool ended = pipeline.end();
        if (queued && ended && at == statements.size())
            return true;
        const QString &sql = statements.at(std::min(at, statements.size() - 1)).sql;
        const Failure f = failed.split && succeeded(pg, failed.rows.result())
                              ? Failure{QStringLiteral("the rows of a read came apart"), nullptr}
                              : failureOf(pg, failed.rows.result(), conn);
        if (!ended || sessionEnded(pg, conn, f)) {
            // The next statement finds the session gone and opens a new one.
            if (attempt == 1 && taken == 0 && rerunnable)
                continue;
            throw DbError(DbError::Kind::Connection, f.message, sql);
        }
        throw statementError(db, f, sql);
    }
}

PgRows::PgRows(pg_result *result) : m_result(result), m_pg(&pq())
{
    if (!m_result)
        return;
    const PgClient &pg = *m_pg;
    m_returnsRows = pg.PQresultStatus(m_result) == PGRES_TUPLES_OK;
    if (!m_returnsRows)
        return;
    m_rows = pg.PQntuples(m_result);
    m_columns = pg.PQnfields(m_result);
    m_types.reserve(size_t(m_columns));
    for (int c = 0; c < m_columns; ++c)
        m_types.push_back(pg.PQftype(m_result, c));
}

PgRows::~PgRows()
{
    if (m_result)
        pq().PQclear(m_result);
}

PgRows::PgRows(PgRows &&other) noexcept
    : m_result(std::exchange(other.m_result, nullptr)), m_pg(other.m_pg), m_returnsRows(std::exchange(other.m_returnsRows, false)),
      m_rows(std::exchange(other.m_rows, 0)), m_columns(std::exchange(other.m_columns, 0)),
      m_types(std::move(other.m_types))
{
}

PgRows &PgRows::operator=(PgRows &&other) noexcept
{
    if (this != &other) {
        if (m_result)
            pq().PQclear(m_result);
        m_result = std::exchange(other.m_result, nullptr);
        m_pg = other.m_pg;
        m_returnsRows = std::exchange(other.m_returnsRows, false);
        m_rows = std::exchange(other.m_rows, 0);
        m_columns = std::exchange(other.m_columns, 0);
        m_types = std::move(other.m_types);
    }
    return *this;
}

bool PgRows::isNull(int row, int column) const
{
    return m_pg->PQgetisnull(m_result, row, column);
}

QByteArrayView PgRows::text(int row, int column) const
{
    const PgClient &pg = *m_pg;
    return QByteArrayView(pg.PQgetvalue(m_result, row, column), pg.PQgetlength(m_result, row, column));
}

qlonglong PgRows::integer(int row, int column) const
{
    // The server writes whole numbers as plain decimal digits.
    const QByteArrayView t = text(row, column);
    qlonglong v = 0;
    const bool negative = !t.isEmpty() && t[0] == '-';
    for (qsizetype i = negative ? 1 : 0; i < t.size(); ++i)
        v = v * 10 + (t[i] - '0');
    return negative ? -v : v;
}

QVariant PgRows::value(int row, int column) const
{
    return isNull(row, column) ? QVariant() : presentValue(row, column);
}

QVariant PgRows::presentValue(int row, int column) const
{
    const PgClient &pg = *m_pg;
    const QByteArrayView raw = text(row, column);
    switch (m_types[size_t(column)]) {
    case PgBool:
        return raw == "t";
    case PgInt2: case PgInt4:
        return int(integer(row, column));
    case PgInt8:
        return integer(row, column);
    case PgFloat4: case PgFloat8: {
        bool ok = false;
        const double d = raw.toByteArray().toDouble(&ok);
        return ok ? QVariant(d) : QVariant(QString::fromLatin1(raw));
    }
    case PgDate: {
        const QDate d = raw.size() == 10 ? isoDate(raw) : QDate();
        return d.isValid() ? d : QDate::fromString(QString::fromLatin1(raw), Qt::ISODate);
    }
    case PgTime: {
        const QTime t = isoTime(raw);
        return t.isValid() ? t : QTime::fromString(QString::fromLatin1(raw), Qt::ISODateWithMs);
    }
    case PgTimestamp: {
        // The clock time as stored, with no zone (as every date-time is
        // kept, FormatSettings.h): a local time would ask the system's zone
        // rules, a look at the zone file each time, for every cell.
        if (raw.size() >= 19 && raw[10] == ' ') {
            const QDate d = isoDate(raw.first(10));
            const QTime t = isoTime(raw.sliced(11));
            if (d.isValid() && t.isValid())
                return naiveDateTime(d, t);
        }
        QString t = QString::fromLatin1(raw);
        t.replace(10, 1, QLatin1Char('T'));
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        return dt.isValid() ? QVariant(naiveDateTime(dt)) : QVariant(QString::fromLatin1(raw));
    }
    case PgTimestampTz: { // "+08" or "+05:30" after the time
        QString t = QString::fromLatin1(raw);
        t.replace(10, 1, QLatin1Char('T'));
        const qsizetype sign = qMax(t.lastIndexOf(QLatin1Char('+')), t.lastIndexOf(QLatin1Char('-')));
        if (sign > 10 && t.size() - sign == 3)
            t += QStringLiteral(":00");
        const QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        return dt.isValid() ? QVariant(dt.toLocalTime()) : QVariant(QString::fromLatin1(raw));
    }
    case PgBytea: {
        size_t size = 0;
        unsigned char *bytes = pg.PQunescapeBytea(reinterpret_cast<const unsigned char *>(raw.data()), &size);
        const QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        pg.PQfreemem(bytes);
        return out;
    }
    default: // texts, and numerics as their exact text
        return QString::fromUtf8(raw);
    }
}

} // namespace qz
