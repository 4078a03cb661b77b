#include "platform/ReportReaderRole.h"

#include "platform/Database.h"
#include "platform/ReadOnlyStatement.h"

#include <QRegularExpression>
#include <QSet>

namespace qz {

namespace {

// The operators' table and the column no report may read.
const QString kUserTable = QStringLiteral("t_userdb");
const QString kPasswordColumn = QStringLiteral("password");

// The relations of the set's schema the role is to read: the program's
// own, by the lower-case names PostgreSQL gives them.
QSet<QString> readableNames(const QStringList &readable)
{
    QSet<QString> names;
    for (const QString &n : readable)
        names.insert(n.toLower());
    return names;
}

// A relation of the set's schema, whether the role may select it and
// whether it holds a grant of its own on it.
struct SchemaRelation {
    QString name;
    bool readable = false;
    bool granted = false;
};

QList<SchemaRelation> schemaRelations(Database &db, const QString &role)
{
    SqlQuery q(db, QStringLiteral(
                       "SELECT c.relname, has_table_privilege(r.oid, c.oid, 'SELECT'),"
                       " EXISTS (SELECT 1 FROM aclexplode(c.relacl) a WHERE a.grantee = r.oid)"
                       " FROM pg_class c, pg_roles r WHERE r.rolname = ?"
                       " AND c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema())"
                       " AND c.relkind IN ('r', 'v', 'm', 'p', 'f')"));
    q.exec({role});
    QList<SchemaRelation> out;
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toBool(), q.value(2).toBool()});
    return out;
}

// Whether the grants are as they must be: the program's tables and views
// readable, the operators' table by its columns only, the password column
// not, nothing else of the schema granted to the role; and a temporary
// schema of its own, where the statement's calls are looked at.
bool grantsInPlace(Database &db, const QString &role, const QSet<QString> &readable)
{
    for (const SchemaRelation &r : schemaRelations(db, role)) {
        if (r.name == kUserTable)
            continue;
        if (readable.contains(r.name) ? !r.readable : r.granted)
            return false;
    }
    return db
        .scalar(QStringLiteral(
                    "SELECT has_database_privilege(?, current_database(), 'TEMPORARY')"
                    " AND NOT EXISTS (SELECT 1 FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid"
                    " WHERE c.relnamespace = (SELECT oid FROM pg_namespace WHERE nspname = current_schema()) AND c.relname = ?"
                    " AND a.attnum > 0 AND NOT a.attisdropped"
                    " AND (has_column_privilege(?, c.oid, a.attnum, 'SELECT') = (a.attname = ?)"
                    " OR has_table_privilege(?, c.oid, 'SELECT')))"),
                {role, kUserTable, role, kPasswordColumn, role})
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
void grantReading(Database &db, const QString &role, const QSet<QString> &readable)
{
    const Dialect &d = db.dialect();
    const QString quotedRole = d.quoteIdentifier(role);
    const QString owner = ownerGroup(db);
    try {
        Transaction unit(db);
        if (!owner.isEmpty())
            db.exec(QStringLiteral("SET LOCAL ROLE %1").arg(d.quoteIdentifier(owner)));
        QStringList granted;
        for (const SchemaRelation &r : schemaRelations(db, role)) {
            if (r.name == kUserTable)
                continue;
            if (readable.contains(r.name))
                granted << d.quoteIdentifier(r.name);
            else if (r.granted) // what an older version granted: every table and view
                db.exec(QStringLiteral("REVOKE ALL ON %1 FROM %2").arg(d.quoteIdentifier(r.name), quotedRole));
        }
        if (!granted.isEmpty())
            db.exec(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(granted.join(QStringLiteral(", ")), quotedRole));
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
        db.exec(QStringLiteral("GRANT TEMPORARY ON DATABASE %1 TO %2")
                    .arg(d.quoteIdentifier(db.scalar(QStringLiteral("SELECT current_database()")).toString()),
                         quotedRole));
        unit.commit();
    } catch (const DbError &e) {
        qWarning("cannot grant the report readers their tables: %s", qPrintable(e.message()));
    }
}

// A role's name as the administrator would type it.
QString typedName(Database &db, const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    return plain.match(name).hasMatch() ? name : db.dialect().quoteIdentifier(name);
}

// What the administrator must do, named for this set's group (or login):
// make the role where there is none, and let the group take it.
[[noreturn]] void cannotTakeRole(Database &db, const QString &role, bool exists, const QString &why)
{
    QString grantee = ownerGroup(db);
    if (grantee.isEmpty())
        grantee = db.scalar(QStringLiteral("SELECT current_user")).toString();
    const QString make = exists ? QString() : QStringLiteral("CREATE ROLE %1 NOLOGIN; ").arg(typedName(db, role));
    throw ReaderRoleMissing(QStringLiteral("本登录不能以报表查询的只读角色 %1 执行查询规则(%2)。请管理员在服务器上执行:"
                                           "%3GRANT %1 TO %4;")
                                .arg(typedName(db, role), why, make, typedName(db, grantee)));
}

bool roleExists(Database &db, const QString &role)
{
    bool exists = false;
    db.scalar(QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}, &exists);
    return exists;
}

// Whether `grantee` (CURRENT_USER: this login) may take the role; a
// superuser may take any.
bool mayTake(Database &db, const QString &grantee, const QString &role)
{
    return db
        .scalar(grantee.isEmpty() ? QStringLiteral("SELECT pg_has_role(current_user, ?, 'MEMBER')")
                                  : QStringLiteral("SELECT pg_has_role(?, ?, 'MEMBER')"),
                grantee.isEmpty() ? QVariantList{role} : QVariantList{grantee, role})
        .toBool();
}

// Whether this login may grant the role to others.
bool mayGrant(Database &db, const QString &role)
{
    return db
        .scalar(QStringLiteral("SELECT rolsuper OR rolcreaterole OR pg_has_role(current_user, ?, 'MEMBER WITH ADMIN OPTION')"
                               " FROM pg_roles WHERE rolname = current_user"),
                {role})
        .toBool();
}

} // namespace

ReaderRoleMissing::ReaderRoleMissing(const QString &message) : StatementRefused(message, QString()) {}

void provideReportReader(Database &db, const QStringList &readable)
{
    const QString role = reportReaderRoleName();
    if (!roleExists(db, role)) {
        try {
            db.exec(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(db.dialect().quoteIdentifier(role)));
        } catch (const DbError &e) {
            // Made meanwhile by another counter, or this login may not.
            if (!roleExists(db, role))
                cannotTakeRole(db, role, false, e.message());
        }
    }
    // The set's owner group first, so every counter of the group may take
    // the role (a superuser, who takes any role, still grants it); then
    // this login, where it is of no group.
    const QString owner = ownerGroup(db);
    const auto grant = [&](const QString &grantee) {
        try {
            db.exec(QStringLiteral("GRANT %1 TO %2").arg(db.dialect().quoteIdentifier(role), grantee));
        } catch (const DbError &e) {
            qWarning("cannot grant the report readers' role: %s", qPrintable(e.message()));
        }
    };
    if (!owner.isEmpty() && !mayTake(db, owner, role) && mayGrant(db, role))
        grant(db.dialect().quoteIdentifier(owner));
    if (!mayTake(db, QString(), role))
        grant(QStringLiteral("CURRENT_USER"));
    if (!mayTake(db, QString(), role))
        cannotTakeRole(db, role, true, QStringLiteral("本登录不是该角色的成员"));
    const QSet<QString> names = readableNames(readable);
    if (!grantsInPlace(db, role, names))
        grantReading(db, role, names);
}

void actAsReportReader(Database &db, const QStringList &readable)
{
    provideReportReader(db, readable);
    db.exec(QStringLiteral("SET ROLE %1").arg(db.dialect().quoteIdentifier(reportReaderRoleName())));
}

} // namespace qz
