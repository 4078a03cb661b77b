#include "platform/StatementCalls.h"

#include "platform/Database.h"
#include "platform/DriverHandle.h"
#include "platform/PgClient.h"
#include "platform/QueryStatementCheck.h"

#include <QStringList>

namespace qz {

namespace {

// Objects made when the server's cluster was set up have identifiers
// below this (PostgreSQL's FirstNormalObjectId); whatever an extension or
// a login makes later gets one at or above it.
constexpr qint64 kFirstObjectMadeLater = 16384;

// The functions the probe refers to, followed through what runs with them:
// a view's select rule, a table's row security policies, a domain's checks,
// an operator's function. The server records no reference to objects it
// pins (most built-in functions): those are found by the text check.
const char kReachedFunctions[] =
    "WITH RECURSIVE reached(classid, objid) AS ("
    " SELECT d.refclassid, d.refobjid FROM pg_depend d"
    "  WHERE d.classid = 'pg_proc'::regclass AND d.objid = $1::oid"
    " UNION"
    " SELECT n.classid, n.objid FROM reached r CROSS JOIN LATERAL ("
    "  SELECT d.refclassid, d.refobjid FROM pg_rewrite w"
    "   JOIN pg_depend d ON d.classid = 'pg_rewrite'::regclass AND d.objid = w.oid"
    "   WHERE r.classid = 'pg_class'::regclass AND w.ev_class = r.objid AND w.ev_type = '1'"
    "  UNION ALL"
    "  SELECT d.refclassid, d.refobjid FROM pg_policy p"
    "   JOIN pg_depend d ON d.classid = 'pg_policy'::regclass AND d.objid = p.oid"
    "   WHERE r.classid = 'pg_class'::regclass AND p.polrelid = r.objid"
    "  UNION ALL"
    "  SELECT d.refclassid, d.refobjid FROM pg_constraint c"
    "   JOIN pg_depend d ON d.classid = 'pg_constraint'::regclass AND d.objid = c.oid"
    "   WHERE r.classid = 'pg_type'::regclass AND c.contypid = r.objid"
    "  UNION ALL"
    "  SELECT 'pg_proc'::regclass, o.oprcode FROM pg_operator o"
    "   WHERE r.classid = 'pg_operator'::regclass AND o.oid = r.objid"
    " ) AS n(classid, objid))"
    " SELECT p.oid, n.nspname, p.proname FROM reached r"
    " JOIN pg_proc p ON r.classid = 'pg_proc'::regclass AND p.oid = r.objid"
    " JOIN pg_namespace n ON n.oid = p.pronamespace"
    " WHERE p.oid <> $1::oid ORDER BY p.oid DESC";

class Probe {
public:
    explicit Probe(Database &db) : m_conn(pgHandle(db.handle())) {}

    // One statement of the extended protocol (never two), its values as text.
    PgResult run(const QByteArray &sql, const QList<QByteArray> &values = {}) const
    {
        std::vector<const char *> v;
        for (const QByteArray &value : values)
            v.push_back(value.constData());
        return PgResult(pq().PQexecParams(m_conn, sql.constData(), int(v.size()), nullptr, v.data(), nullptr,
                                          nullptr, 0));
    }
    bool failed(const PgResult &r, ExecStatusType ok) const { return pq().PQresultStatus(r.get()) != ok; }
    QString message(const PgResult &r) const
    {
        return QString::fromUtf8(r ? pq().PQresultErrorMessage(r.get()) : pq().PQerrorMessage(m_conn)).trimmed();
    }
    QString value(const PgResult &r, int row, int column) const
    {
        return QString::fromUtf8(pq().PQgetvalue(r.get(), row, column));
    }
    bool connected() const { return m_conn; }

private:
    PGconn *m_conn;
};

QString cannotCheck(const QString &why)
{
    return QStringLiteral("服务器不能检查语句调用的函数: %1").arg(why);
}

} // namespace

QString refusedCall(Database &db, const QByteArray &statement, const QList<unsigned> &parameterTypes)
{
    const Probe probe(db);
    if (!probe.connected())
        return QStringLiteral("数据连接不可用");
    QStringList typeOids;
    for (unsigned t : parameterTypes)
        typeOids << QString::number(t);
    const PgResult types = probe.run("SELECT format_type(t, NULL) FROM unnest($1::oid[]) WITH ORDINALITY AS u(t, n) "
                                     "ORDER BY n",
                                     {(QLatin1Char('{') + typeOids.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8()});
    if (probe.failed(types, PGRES_TUPLES_OK))
        return cannotCheck(probe.message(types));
    QStringList signature;
    for (int i = 0; i < pq().PQntuples(types.get()); ++i)
        signature << probe.value(types, i, 0);

    // The line breaks end a comment the statement may close with; its own
    // ";" at the end stays a statement end.
    const PgResult made = probe.run("CREATE FUNCTION pg_temp.qz_rule_probe(" + signature.join(QStringLiteral(", ")).toUtf8()
                                    + ") RETURNS SETOF record LANGUAGE sql BEGIN ATOMIC\n" + statement + "\n; END");
    if (probe.failed(made, PGRES_COMMAND_OK))
        return cannotCheck(probe.message(made));
    const PgResult own = probe.run("SELECT oid FROM pg_proc WHERE proname = 'qz_rule_probe' "
                                   "AND pronamespace = pg_my_temp_schema()");
    if (probe.failed(own, PGRES_TUPLES_OK) || pq().PQntuples(own.get()) != 1)
        return cannotCheck(probe.message(own));
    const PgResult reached = probe.run(kReachedFunctions, {pq().PQgetvalue(own.get(), 0, 0)});
    if (probe.failed(reached, PGRES_TUPLES_OK))
        return cannotCheck(probe.message(reached));
    for (int i = 0; i < pq().PQntuples(reached.get()); ++i) {
        const QString name = probe.value(reached, i, 1) + QLatin1Char('.') + probe.value(reached, i, 2);
        if (probe.value(reached, i, 0).toLongLong() >= kFirstObjectMadeLater)
            return QStringLiteral("语句调用了服务器自带以外的函数 %1(查询规则只能调用服务器自带的函数)").arg(name);
        if (!serverFunctionNamed(probe.value(reached, i, 2)).isEmpty())
            return serverFunctionRefusal(name);
    }
    return QString();
}

} // namespace qz
