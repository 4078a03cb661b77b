#include "platform/PgCopyIn.h"

#include "platform/Database.h"
#include "platform/DbError.h"
#include "platform/DriverHandle.h"
#include "platform/PgClient.h"

namespace qz {

namespace {

// Reads the results the statement left until there is none; the first
// failure's text, or empty.
QString drainResults(const PgClient &pg, PGconn *conn)
{
    QString failure;
    while (PGresult *r = pg.PQgetResult(conn)) {
        const ExecStatusType status = pg.PQresultStatus(r);
        if (failure.isEmpty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            failure = QString::fromUtf8(pg.PQresultErrorMessage(r)).trimmed();
        pg.PQclear(r);
    }
    return failure;
}

} // namespace

void pgCopyIn(Database &db, const QString &statement, const std::function<bool(QByteArray &row)> &next)
{
    PGconn *conn = pgHandle(db.handle());
    if (!conn)
        throw DbError(DbError::Kind::Usage, QStringLiteral("COPY 只用于 PostgreSQL 连接"));
    const PgClient &pg = pq();
    const QByteArray sql = statement.toUtf8();
    PGresult *start = pg.PQexec(conn, sql.constData());
    const ExecStatusType status = pg.PQresultStatus(start);
    QString failure;
    if (status != PGRES_COPY_IN)
        failure = QString::fromUtf8(pg.PQresultErrorMessage(start)).trimmed();
    pg.PQclear(start);
    if (status == PGRES_COPY_IN) {
        QByteArray row;
        bool sent = true;
        try {
            while (sent && next(row))
                sent = pg.PQputCopyData(conn, row.constData(), int(row.size())) == 1;
        } catch (...) {
            // The rows' giver gave up: the copy ends as failed and the
            // connection is ready for the caller's rollback.
            pg.PQputCopyEnd(conn, "stopped by the client");
            drainResults(pg, conn);
            throw;
        }
        // A row that could not be sent ends the copy as failed.
        pg.PQputCopyEnd(conn, sent ? nullptr : "rows not sent");
        failure = drainResults(pg, conn);
        if (failure.isEmpty() && !sent)
            failure = QString::fromUtf8(pg.PQerrorMessage(conn)).trimmed();
    } else {
        drainResults(pg, conn);
    }
    if (!failure.isEmpty())
        throw DbError(DbError::Kind::Statement, failure, statement);
}

} // namespace qz
