#include "platform/ReportReaderRole.h"

#include "platform/Database.h"
#include "platform/ReadOnlyStatement.h"

namespace qz {

namespace {

// The operators' table and the column no report may read.
const QString kUserTable = QStringLiteral("t_userdb");
const QString kPasswordColumn = QStringLiteral("password");

// Whether the grants are as they must be: every table and view of the
// schema readable, the operators' table by its columns only, the password
// column not.
bool grantsInPlace(Database &db, const QString &role)
{
    return db
        .scalar(QStringLiteral(
                    "SELECT NOT EXISTS (SELECT 1 FROM pg_class c WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())"
                    " AND c.relkind IN ('r', 'v', 'm', 'p', 'f') AND c.relname <> ?"
                    " AND NOT has_table_privilege(?, c.oid, 'SELECT'))"
                    " AND NOT EXISTS (SELECT 1 FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid"
                    " WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND c.relname = ?"
                    " AND a.attnum > 0 AND NOT a.attisdropped"
                    " AND (has_column_privilege(?, c.oid, a.attnum, 'SELECT') = (a.attname = ?)"
                    " OR has_table_privilege(?, c.oid, 'SELECT')))"),
                {kUserTable, role, kUserTable, role, kPasswordColumn, role})
        .toBool();
}

// The group that owns the set's database, when this login is one of it:
// grants are made as the owner.
QString ownerGroup(Database &db)
{
    bool found = false;
    const QString owner =
        db.scalar(QStringLiteral("SELECT r.rolname FROM pg_database d JOIN pg_roles r ON r.oid = d.datdba "
                                 "WHERE d.datname = current_database() AND NOT r.rolcanlogin AND r.rolname <> current_user "
                                 "AND pg_has_role(r.oid, 'MEMBER')"),
                  {}, &found)
            .toString();
    return found ? owner : QString();
}

// Grants what the role may read, in one unit so no other counter sees it
// half made. Another counter granting at the same moment may make the
// server refuse ours: theirs stands then.
void grantReading(Database &db, const QString &role)
{
    const Dialect &d = db.dialect();
    const QString quotedRole = d.quoteIdentifier(role);
    const QString owner = ownerGroup(db);
    try {
        Transaction unit(db);
        if (!owner.isEmpty())
            db.exec(QStringLiteral("SET LOCAL ROLE %1").arg(d.quoteIdentifier(owner)));
        db.exec(QStringLiteral("GRANT SELECT ON ALL TABLES IN SCHEMA %1 TO %2")
                    .arg(d.quoteIdentifier(db.scalar(QStringLiteral("SELECT current_schema()")).toString()),
                         quotedRole));
        if (db.tableExists(kUserTable)) {
            QStringList columns;
            for (const QString &c : db.columnNames(kUserTable))
                if (c.compare(kPasswordColumn, Qt::CaseInsensitive) != 0)
                    columns << d.quoteIdentifier(c.toLower());
            db.exec(QStringLiteral("REVOKE SELECT ON %1 FROM %2").arg(kUserTable, quotedRole));
            if (!columns.isEmpty())
                db.exec(QStringLiteral("GRANT SELECT (%1) ON %2 TO %3")
                            .arg(columns.join(QStringLiteral(", ")), kUserTable, quotedRole));
        }
        unit.commit();
    } catch (const DbError &e) {
        qWarning("cannot grant the report readers their tables: %s", qPrintable(e.message()));
    }
}

// What the administrator must do, named for this set's group (or login).
[[noreturn]] void cannotTakeRole(Database &db, const QString &role, const QString &why)
{
    QString grantee = ownerGroup(db);
    if (grantee.isEmpty())
        grantee = db.scalar(QStringLiteral("SELECT current_user")).toString();
    throw StatementRefused(QStringLiteral("本登录不能以报表查询的只读角色 %1 执行查询规则(%2)。请管理员在服务器上执行:"
                                          "CREATE ROLE %1 NOLOGIN; GRANT %1 TO %3;")
                               .arg(role, why, db.dialect().quoteIdentifier(grantee)),
                           QString());
}

} // namespace

void provideReportReader(Database &db)
{
    const QString role = reportReaderRoleName();
    bool exists = false;
    db.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}, &exists);
    if (!exists) {
        try {
            db.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(db.dialect().quoteIdentifier(role)));
        } catch (const DbError &e) {
            // Made meanwhile by another counter, or this login may not.
            bool madeMeanwhile = false;
            db.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}, &madeMeanwhile);
            if (!madeMeanwhile)
                cannotTakeRole(db, role, e.message());
        }
    }
    const auto member = [&] {
        return db.scalar(QStringLiteral("SELECT pg_has_role(current_user, ?, 'MEMBER')"), {role}).toBool();
    };
    if (!member()) {
        // The set's owner group first, so every counter of the group may
        // take the role; this login too where it is of no group.
        const QString owner = ownerGroup(db);
        for (const QString &grantee : {owner, QStringLiteral("CURRENT_USER")}) {
            if (grantee.isEmpty() || member())
                continue;
            try {
                db.exec(QStringLiteral("GRANT %1 TO %2")
                            .arg(db.dialect().quoteIdentifier(role),
                                 grantee == QLatin1String("CURRENT_USER") ? grantee
                                                                          : db.dialect().quoteIdentifier(grantee)));
            } catch (const DbError &e) {
                qWarning("cannot grant the report readers' role: %s", qPrintable(e.message()));
            }
        }
        if (!member())
            cannotTakeRole(db, role, QStringLiteral("本登录不是该角色的成员"));
    }
    if (!grantsInPlace(db, role))
        grantReading(db, role);
}

void actAsReportReader(Database &db)
{
    provideReportReader(db);
    db.exec(QStringLiteral("SET ROLE %1").arg(db.dialect().quoteIdentifier(reportReaderRoleName())));
}

} // namespace qz
