#include "db/AccountSetUpgrade.h"

#include "db/Schema.h"
#include "platform/Clock.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"
#include "platform/PasswordHash.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <functional>

#include <optional>

namespace qz::schema {

namespace {

constexpr int kCurrentVersion = 3;

QString lower(const QString &s)
{
    return s.toLower();
}

// Every table and view of the database with its columns, by lower-case
// name (PostgreSQL folds the unquoted names of the scripts).
QHash<QString, QSet<QString>> tableColumns(Database &db)
{
    QHash<QString, QSet<QString>> out;
    SqlQuery q(db, db.dialect().isSQLite()
                       ? QStringLiteral("SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                        "WHERE m.type IN ('table', 'view')")
                       : QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                        "WHERE table_schema = current_schema()"));
    q.exec();
    while (q.next())
        out[lower(q.value(0).toString())].insert(lower(q.value(1).toString()));
    return out;
}

bool hasTable(Database &db, const QString &name)
{
    bool found = false;
    db.scalar(db.dialect().isSQLite()
                  ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND lower(name) = ?")
                  : QStringLiteral("SELECT 1 FROM information_schema.tables "
                                   "WHERE table_schema = current_schema() AND table_name = ?"),
              {lower(name)}, &found);
    return found;
}

// The current schema as the scripts make it, built once in a database in
// memory: what a set must hold, and the definitions a rebuilt table takes.
class Reference {
public:
    static const Reference &instance()
    {
        static const Reference r;
        return r;
    }

    struct Table {
        QString name;        // as the script spells it
        QStringList columns; // as the script spells them, in order
        QString create;      // the SQLite CREATE statement
        bool view = false;
        QStringList indexes; // the SQLite CREATE INDEX statements
        QHash<QString, QString> types; // declared type by lower-case column
    };

    QList<Table> tables; // in the order the scripts make them

    const Table &table(const QString &name) const
    {
        for (const Table &t : tables)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return t;
        throw DbError(DbError::Kind::Usage, QStringLiteral("表 %1 不在数据库脚本中").arg(name));
    }

private:
    Reference()
    {
        Database db;
        ConnectionParams p;
        p.engine = Engine::SQLite;
        p.database = QStringLiteral(":memory:");
        db.open(p);
        for (const QString &s : scripts(QStringLiteral("schema")))
            db.execScript(scriptText(s));
        SqlQuery q(db, QStringLiteral("SELECT name, sql, type FROM sqlite_master WHERE type IN ('table', 'view') "
                                      "AND name NOT LIKE 'sqlite%' ORDER BY rowid"));
        q.exec();
        while (q.next())
            tables.append({q.value(0).toString(), {}, q.value(1).toString(),
                           q.value(2).toString() == QLatin1String("view"), {}, {}});
        for (Table &t : tables) {
            SqlQuery c(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"));
            c.exec({t.name});
            while (c.next()) {
                t.columns << c.value(0).toString();
                t.types.insert(lower(c.value(0).toString()), c.value(1).toString());
            }
            SqlQuery i(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                          "AND sql IS NOT NULL ORDER BY rowid"));
            i.exec({t.name});
            while (i.next())
                t.indexes << i.value(0).toString();
        }
    }
};

// SQLite cannot change a column's declared type: the table is made anew
// from the current script, under a passing name, filled from the old one
// and renamed into its place; its indexes follow.
void rebuildSqliteTable(Database &db, const QString &name)
{
    const Reference::Table &t = Reference::instance().table(name);
    const QString next = t.name + QStringLiteral("_next");
    QString create = t.create;
    static const QRegularExpression head(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+\\S+"),
                                         QRegularExpression::CaseInsensitiveOption);
    create.replace(head, QStringLiteral("CREATE TABLE ") + next);
    const QSet<QString> have = tableColumns(db).value(lower(t.name));
    QStringList kept;
    for (const QString &c : t.columns)
        if (have.contains(lower(c)))
            kept << c;
    const QString list = kept.join(QStringLiteral(", "));
    db.exec(create);
    db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(next, list, t.name));
    db.exec(QStringLiteral("DROP TABLE %1").arg(t.name));
    db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(next, t.name));
    for (const QString &index : t.indexes)
        db.exec(index);
}

// Version 1: the operator's password is kept as its hash, which the text
// column of before did not hold; the version is kept from now on.
void upgradeToVersion1(Database &db)
{
    const Reference::Table &users = Reference::instance().table(QStringLiteral("t_UserDB"));
    if (db.dialect().isSQLite())
        rebuildSqliteTable(db, users.name);
    else
        db.exec(QStringLiteral("ALTER TABLE t_UserDB ALTER COLUMN PassWord TYPE %1")
                    .arg(users.types.value(QStringLiteral("password"))));
    if (!hasTable(db, QStringLiteral("tSchemaVersion")))
        db.execScript(scriptText(QStringLiteral(":/db/schema/001_version.sql")));
}

// Version 2: the stock journal and the opening stock keep the average cost
// before and after each movement (a take-back restores it), and the set
// gets the standard print templates it does not hold yet (the lists').
void upgradeToVersion2(Database &db)
{
    const QHash<QString, QSet<QString>> columns = tableColumns(db);
    for (const char *table : {"tGsInOutDlt", "t_FirstIn"})
        for (const char *column : {"CostBefore", "CostAfter"})
            if (!columns.value(lower(QLatin1String(table))).contains(lower(QLatin1String(column))))
                db.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 NUMERIC(19,4)")
                            .arg(QLatin1String(table), QLatin1String(column)));
    addStandardTemplates(db, /*onlyMissing=*/true);
}

// Version 3: the set says which set it is, so that a restore tells a
// backup of another set apart (a set of before is recorded as of now), and
// gets the standard templates added since (the finance summary's), its own
// kept as they are.
void upgradeToVersion3(Database &db)
{
    addStandardTemplates(db, /*onlyMissing=*/true);
    if (!hasTable(db, QStringLiteral("tSetOrigin")))
        db.execScript(scriptText(QStringLiteral(":/db/schema/002_origin.sql")));
    bool found = false;
    db.scalar(QStringLiteral("SELECT 1 FROM tSetOrigin"), {}, &found);
    if (!found)
        writeSetOrigin(db);
}

// What an older version did not have yet: a set of that version lacks it
// and its upgrade adds it.
bool addedAfter(int version, const QString &table, const QString &column)
{
    const auto is = [](const QString &a, const char *b) { return sameCode(a, QLatin1String(b)); };
    if (column.isEmpty())
        return (version < 1 && is(table, "tSchemaVersion")) || (version < 3 && is(table, "tSetOrigin"));
    return version < 2 && (is(table, "tGsInOutDlt") || is(table, "t_FirstIn"))
           && (is(column, "CostBefore") || is(column, "CostAfter"));
}

void writeVersion(Database &db)
{
    db.exec(QStringLiteral("DELETE FROM tSchemaVersion"));
    db.exec(QStringLiteral("INSERT INTO tSchemaVersion (Version) VALUES (?)"), {kCurrentVersion});
}

bool holdsTextPasswords(Database &db)
{
    // One value per operator, as a rule: cheap at every opening.
    SqlQuery q(db, QStringLiteral("SELECT DISTINCT PassWord FROM t_UserDB"));
    q.exec();
    while (q.next())
        if (!PasswordHash::isHash(q.value(0).toString()))
            return true;
    return false;
}

QString someNames(const QStringList &names)
{
    const QString shown = QStringList(names.mid(0, 3)).join(QStringLiteral("、"));
    return names.size() > 3 ? QStringLiteral("%1 等 %2 个").arg(shown).arg(names.size()) : shown;
}

// Work of an opening that can wait: run in a unit of its own when the set
// is free for a moment; while another counter writes in it, a later
// opening does it (`notDone` goes to the log): nobody waits for it, and the
// opening goes on.
void runWhenFree(Database &db, const char *notDone, const std::function<void(Transaction &)> &work)
{
    const bool sqlite = db.dialect().isSQLite();
    if (sqlite)
        db.exec(QStringLiteral("PRAGMA busy_timeout=200"));
    // Whatever stops the work (a listener may), the connection waits as
    // long as before.
    const auto waitAsBefore = qScopeGuard([&db, sqlite] {
        try {
            if (sqlite)
                db.exec(QStringLiteral("PRAGMA busy_timeout=%1").arg(db.params().busyTimeoutMs));
        } catch (const DbError &e) {
            qWarning("busy timeout not set back: %s", qPrintable(e.message()));
        }
    });
    try {
        Transaction tx(db);
        if (!sqlite)
            db.exec(QStringLiteral("SET LOCAL lock_timeout = '2s'"));
        work(tx);
        tx.commit();
    } catch (const DbError &e) {
        qWarning("%s: %s", notDone, qPrintable(e.message()));
    }
}

// Hashes the text passwords found at an opening.
void hashTextPasswordsWhenFree(Database &db, const PasswordsHashed &onHashed)
{
    runWhenFree(db, "operator passwords not hashed yet",
                [&db, &onHashed](Transaction &) { hashTextPasswords(db, onHashed); });
}

// The administrator holds every right: a report of the report centre that
// came without its right (from an older program, another counter whose own
// grant failed, a set taken in) gives it to the administrator at the next
// opening.
void grantCentreReportsWhenLacking(Database &db)
{
    if (!hasTable(db, QStringLiteral("tQueryReport"))
        || reportsTheAdministratorLacks(db, centreReportNames(db)).isEmpty())
        return;
    runWhenFree(db, "administrator's report rights not granted yet",
                [&db](Transaction &tx) { grantReportsToAdministrator(tx, centreReportNames(db)); });
}

// Brings an older set to the current version in one unit of work, its text
// passwords hashed on the way. The set cannot be used before: the opening
// waits for the set as for any write, and fails when it cannot have it.
void upgrade(Database &db, const PasswordsHashed &onHashed)
{
    Transaction tx(db);
    // Another counter opening the same set at this moment waits here and
    // then finds the work done (SQLite: the write lock of the unit).
    if (db.dialect().isPostgres())
        db.exec(QStringLiteral("LOCK TABLE t_UserDB IN ACCESS EXCLUSIVE MODE"));
    const int now = storedVersion(db);
    if (now > kCurrentVersion)
        throw SchemaTooNew(now, kCurrentVersion);
    if (now < 1)
        upgradeToVersion1(db);
    if (now < 2)
        upgradeToVersion2(db);
    if (now < 3)
        upgradeToVersion3(db);
    if (now < kCurrentVersion)
        writeVersion(db);
    hashTextPasswords(db, onHashed);
    tx.commit();
}

} // namespace

int currentVersion()
{
    return kCurrentVersion;
}

SchemaTooNew::SchemaTooNew(int stored, int program)
    : DbError(DbError::Kind::Usage,
              QStringLiteral("帐套来自较新的程序(帐套版本 %1，本程序版本 %2)，请使用新版程序").arg(stored).arg(program))
{
}

int storedVersion(Database &db)
{
    if (!hasTable(db, QStringLiteral("tSchemaVersion")))
        return 0;
    return db.scalar(QStringLiteral("SELECT MAX(Version) FROM tSchemaVersion")).toInt();
}

void bringUpToDate(Database &db, const PasswordsHashed &onHashed)
{
    const int stored = storedVersion(db);
    if (stored > kCurrentVersion)
        throw SchemaTooNew(stored, kCurrentVersion);
    if (!hasTable(db, QStringLiteral("t_UserDB")))
        return;
    if (stored < kCurrentVersion)
        upgrade(db, onHashed);
    else if (holdsTextPasswords(db))
        hashTextPasswordsWhenFree(db, onHashed);
    grantCentreReportsWhenLacking(db);
}

qint64 hashTextPasswords(Database &db, const PasswordsHashed &onHashed)
{
    // Rows are read by Id a page at a time. An operator found with a text
    // row has all its rows set at once, so its rows of later pages read as
    // hashes and it is not hashed again (within the page, the operators
    // done tell). Its first row is looked up by its code alone, which the
    // code index answers: a lookup ordered by Id, or one for every row,
    // made the planner walk the table per row.
    constexpr int kPage = 500;
    const Dialect &d = db.dialect();
    const QString rows = QStringLiteral("SELECT Id, UserCode, PassWord FROM t_UserDB");
    const QString firstPage = rows + QStringLiteral(" ORDER BY Id") + d.limit(kPage);
    const QString nextPage = rows + QStringLiteral(" WHERE Id > ? ORDER BY Id") + d.limit(kPage);
    const QString byCode = d.equalsNoCase(QStringLiteral("UserCode"), QStringLiteral("?"));
    const QString operatorRows = QStringLiteral("SELECT Id, PassWord FROM t_UserDB WHERE %1").arg(byCode);
    const QString update = QStringLiteral("UPDATE t_UserDB SET PassWord = ? WHERE %1").arg(byCode);
    const auto firstPassword = [&](const QString &code) {
        SqlQuery q(db, operatorRows);
        q.exec({code});
        qint64 firstId = 0;
        QString first;
        for (bool any = false; q.next(); any = true) {
            const qint64 id = q.value(0).toLongLong();
            if (!any || id < firstId) {
                firstId = id;
                first = q.value(1).toString();
            }
        }
        return first;
    };
    qint64 changed = 0;
    std::optional<qint64> after;
    while (true) {
        QStringList found; // codes of the page's text rows
        bool any = false;
        {
            SqlQuery q(db, after ? nextPage : firstPage);
            q.exec(after ? QVariantList{*after} : QVariantList());
            while (q.next()) {
                any = true;
                after = q.value(0).toLongLong();
                if (!PasswordHash::isHash(q.value(2).toString()))
                    found.append(q.value(1).toString());
            }
        }
        if (!any)
            break;
        QSet<QString> done;
        for (const QString &code : std::as_const(found)) {
            const QString key = foldCodeCase(code);
            if (done.contains(key))
                continue;
            done.insert(key);
            // The login reads the first row: its password stays the
            // operator's (no password, a null, is the empty one).
            const QString first = firstPassword(code);
            const QString hash = PasswordHash::isHash(first) ? first : PasswordHash::make(first);
            db.exec(update, {hash, code});
            ++changed;
            if (onHashed)
                onHashed(changed);
        }
    }
    return changed;
}

namespace {

// What of the schema (views with `views`) a set of `version` should have
// and `have` lacks.
QString whatIsMissing(const QHash<QString, QSet<QString>> &have, int version, bool views)
{
    QStringList missingTables;
    QStringList missingColumns;
    for (const Reference::Table &t : Reference::instance().tables) {
        if (t.view && !views)
            continue;
        const auto it = have.constFind(lower(t.name));
        if (it == have.constEnd()) {
            if (!addedAfter(version, t.name, QString()))
                missingTables << t.name;
            continue;
        }
        for (const QString &c : t.columns)
            if (!it->contains(lower(c)) && !addedAfter(version, t.name, c))
                missingColumns << t.name + QLatin1Char('.') + c;
    }
    if (!missingTables.isEmpty())
        return QStringLiteral("不是本程序的帐套：缺少表 %1").arg(someNames(missingTables));
    if (!missingColumns.isEmpty())
        return QStringLiteral("不是本程序的帐套：缺少列 %1").arg(someNames(missingColumns));
    return QString();
}

} // namespace

QList<SchemaTable> schemaTables()
{
    QList<SchemaTable> out;
    for (const Reference::Table &t : Reference::instance().tables)
        if (!t.view)
            out.append({t.name, t.columns});
    return out;
}

QStringList schemaRelationNames()
{
    QStringList out;
    for (const Reference::Table &t : Reference::instance().tables)
        out << t.name;
    return out;
}

QString whyNotASetOfVersion(const QHash<QString, QSet<QString>> &have, int version)
{
    return whatIsMissing(have, version, false);
}

void writeSetOrigin(Database &db, const QString &name)
{
    QString own = name;
    if (own.isEmpty())
        own = db.dialect().isSQLite() ? QFileInfo(db.params().database).completeBaseName()
                                      : db.scalar(QStringLiteral("SELECT current_database()")).toString();
    db.exec(QStringLiteral("DELETE FROM tSetOrigin"));
    db.exec(QStringLiteral("INSERT INTO tSetOrigin (DbName, MadeAt) VALUES (?, ?)"),
            {own, Clock::now().toString(Qt::ISODateWithMs)});
}

QString whyNotAnAccountSet(Database &db)
{
    const QString missing = whatIsMissing(tableColumns(db), kCurrentVersion, true);
    if (!missing.isEmpty())
        return missing;
    const int version = storedVersion(db);
    if (version != kCurrentVersion)
        return QStringLiteral("帐套版本为 %1，本程序版本为 %2").arg(version).arg(kCurrentVersion);
    bool found = false;
    db.scalar(QStringLiteral("SELECT 1 FROM t_UserDB WHERE %1")
                  .arg(db.dialect().equalsNoCase(QStringLiteral("UserCode"), QStringLiteral("?"))),
              {administratorCode()}, &found);
    if (!found)
        return QStringLiteral("操作员表中没有%1，无人能够登录").arg(administratorCode());
    return QString();
}

} // namespace qz::schema
