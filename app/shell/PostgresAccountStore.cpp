#include "app/shell/AccountStoreSupport.h"

#include "app/shell/ClientTool.h"
#include "app/shell/StorageFailure.h"

#include "db/AccountSetUpgrade.h"
#include "db/Schema.h"
#include "platform/Database.h"
#include "platform/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>

// PostgreSQL: one database per account set, made from the schema scripts.

namespace qz::accountstore {

namespace {

// The longest database name PostgreSQL keeps whole, in bytes.
constexpr int kMaxDatabaseName = 63;

// The comment that marks a database as a restore's work, made by this
// program: only a database that carries it is ever dropped as work left.
const QString kWorkMark = QStringLiteral("Account restore work");

// ---------------------------------------------------------------------------
// The PostgreSQL client tools.

QStringList loginArguments(const ConnectionParams &p)
{
    QStringList args;
    if (!p.host.isEmpty())
        args << QStringLiteral("--host=") + p.host;
    if (p.port > 0)
        args << QStringLiteral("--port=") + QString::number(p.port);
    if (!p.user.isEmpty())
        args << QStringLiteral("--username=") + p.user;
    args << QStringLiteral("--no-password");
    return args;
}

// A whole custom-format archive of an account set: pg_restore reads its
// table of contents and finds the options table in it.
bool isPostgresBackup(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.read(5) != QByteArray("PGDMP"))
        return false;
    f.close();
    const QString path = QFileInfo(file).absoluteFilePath();
    // The contents are read line by line: their names are the file's own,
    // of any length.
    static const QRegularExpression table(QStringLiteral("^\\d+; \\d+ \\d+ TABLE DATA \\S+ treporttitle "),
                                          QRegularExpression::CaseInsensitiveOption);
    ToolText list(QStringLiteral("pg_restore"), {QStringLiteral("--list"), path});
    bool found = false;
    QByteArray line;
    while (!found && list.line(line, 1024))
        found = table.match(QString::fromUtf8(line)).hasMatch();
    if (!list.finish() || !found)
        return false;
    // The contents come first in the archive: a cut file still lists them,
    // so every data block is read through once.
    return runTool(QStringLiteral("pg_restore"), {QStringLiteral("--file=") + QProcess::nullDevice(), path},
                   ConnectionParams())
        .ok;
}

class PostgresStore : public AccountStore {
public:
    explicit PostgresStore(const ServerConfig &config) : AccountStore(config) {}

    bool exists(const QString &dbName) override
    {
        bool found = false;
        admin().scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                       {m_config.accountDatabase(dbName)}, &found);
        return found;
    }

    bool sampleAttached(Database &) override { return exists(sampleName()); }

    void createFromTemplate(const QString &dbName) override { make(dbName, false); }
    void createSample() override { make(sampleName(), true); }

    void dropCreated(const QString &dbName) override
    {
        drop(dbName);
        dropKept(m_config.accountDatabase(dbName));
        dropLeftWork(m_config.accountDatabase(dbName));
    }

    std::unique_ptr<PendingRemoval> remove(const QString &dbName) override
    {
        drop(dbName); // ends every other session on it first
        dropKept(m_config.accountDatabase(dbName));
        dropLeftWork(m_config.accountDatabase(dbName));
        return std::make_unique<PendingRemoval>();
    }

    void removeRestoreLeftovers() override { dropLeftWork(QString()); }

    void backup(const QString &dbName, const QString &file) override
    {
        // pg_dump reads one snapshot, so other counters go on working; the
        // archive carries its name only when whole.
        const ConnectionParams p = m_config.requireAccountParams(dbName);
        const QString part = file + QStringLiteral(".part");
        const QString folder = QFileInfo(file).absolutePath();
        QDir().mkpath(folder);
        // pg_dump writes into the file made for the owner alone.
        if (!createOwnerOnlyFile(part)) {
            raiseStorageFailure(QString(), folder, true);
            fail(QStringLiteral("不能写入 %1").arg(part));
        }
        const ToolResult r =
            runTool(QStringLiteral("pg_dump"),
                    loginArguments(p) << QStringLiteral("--format=custom") << QStringLiteral("--file=") + part
                                      << QStringLiteral("--dbname=") + p.database,
                    p);
        if (!r.ok) {
            const auto dropPart = qScopeGuard([&part] { QFile::remove(part); });
            // The server or the login refused (its socket, a password file
            // that cannot be read: "Permission denied" too) is told as
            // such, not as the backup's folder.
            if (storageFaultOfEngineText(r.err) == StorageFault::ServerRefused)
                throw StorageFailure(StorageFault::ServerRefused, serverPlace(p.host), r.err);
            // A full disk, the size the folder allows for a file or a
            // folder it cannot write in is named as such.
            raiseStorageFailure(r.err, folder, true, QString(), part);
            fail(QStringLiteral("pg_dump: %1").arg(r.err));
        }
        if (!replaceFile(part, file)) {
            QFile::remove(part);
            fail(QStringLiteral("不能写入 %1").arg(file));
        }
    }

    bool validateBackup(const QString &file) override { return isPostgresBackup(file); }

    QString restore(const QString &dbName, const QString &file, const OtherSetQuestion &confirm,
                    RestoreProgress *progress) override
    {
        if (!isPostgresBackup(file))
            throw BackupRefused::damaged();
        PostgresBackupRows rows(file);
        checkContents(rows.contents());
        stopWhenCancelled(progress);

        const QString target = m_config.accountDatabase(dbName);
        const QString kept = freeKeptName(target);
        SetOrigin recorded;
        if (exists(dbName)) {
            Database live;
            live.open(m_config.requireAccountParams(dbName));
            recorded = recordedOrigin(live);
        }
        const SetOrigin origin = originFor(dbName, recorded, rows.contents().origin, confirm);
        // Made aside from the schema, as a new set is, and filled with the
        // backup's rows; the set itself is touched only once that is proven.
        dropLeftWork(target);
        const QString aside = makeWorkDatabase(target);
        try {
            try {
                ConnectionParams p = m_config.requireAccountParams(dbName);
                p.database = aside;
                {
                    Database copy;
                    copy.open(p);
                    // What is made belongs to the group that owns the set.
                    actAsOwnerGroup(copy);
                    {
                        Transaction t(copy);
                        schema::createAccountTables(t);
                        rows.loadInto(copy, rowsCountedIn(progress));
                        writeOrigin(copy, origin);
                        t.commit();
                    }
                    proveRestoredSet(copy, progress);
                }
            } catch (const DbError &e) {
                // The server's disk full, or its files not writable: no
                // fault of the backup, nor of another counter.
                raiseStorageFailure(e.message(), QString(), false, serverPlace(m_config.host()));
                throw;
            }
            // The last moment it can be called off: the swap is not.
            stopWhenCancelled(progress);
            swapIn(target, aside, kept);
        } catch (...) {
            try {
                admin().exec(QStringLiteral("RESET ROLE"));
                admin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                 .arg(admin().dialect().quoteIdentifier(aside)));
            } catch (const DbError &) {
            }
            throw;
        }
        unmarkWork(target);
        return kept;
    }

    QStringList keptSets(const QString &dbName) override { return keptDatabases(m_config.accountDatabase(dbName)); }

    void shrink(const QString &dbName) override
    {
        Database db;
        openAccountDatabase(db, m_config.requireAccountParams(dbName));
        // The set's own tables: the server's shared catalogues are not the
        // set's to clean.
        QStringList tables;
        {
            SqlQuery q(db, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1"));
            q.exec();
            while (q.next())
                tables << q.value(0).toString();
        }
        for (const QString &t : tables)
            db.exec(QStringLiteral("VACUUM (ANALYZE) %1").arg(db.dialect().quoteIdentifier(t)));
    }

private:
    Database &admin()
    {
        if (!m_admin.isOpen())
            openMasterDatabase(m_admin, m_config.requireMasterParams());
        return m_admin;
    }

    // The databases restores kept of the database `target`.
    QStringList keptDatabases(const QString &target)
    {
        const QRegularExpression name(
            QStringLiteral("^%1_old_\\d{14}(_\\d+)?$").arg(QRegularExpression::escape(target)));
        QStringList out;
        SqlQuery q(admin(), QStringLiteral("SELECT datname FROM pg_database WHERE starts_with(datname, ?) ORDER BY 1"));
        q.exec({target});
        while (q.next())
            if (name.match(q.value(0).toString()).hasMatch())
                out << q.value(0).toString();
        return out;
    }

    // A name for the set a restore replaces that no database has: dated,
    // and numbered after a restore within the same second.
    QString freeKeptName(const QString &target)
    {
        const QString stamped = target + QStringLiteral("_old_") + keptStamp();
        QString name = stamped;
        for (int n = 2;; ++n) {
            // The server would cut a longer name and the kept set could not
            // be found again: refused before anything is made.
            if (name.toUtf8().size() > kMaxDatabaseName)
                fail(QStringLiteral("帐套数据库名 %1 过长，不能保留原帐套").arg(target));
            bool taken = false;
            admin().scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}, &taken);
            if (!taken)
                return name;
            name = stamped + QLatin1Char('_') + QString::number(n);
        }
    }

    // A restore's work database: beside the set, under a name no set can
    // take (the set's database + "_restoring", numbered after one that is
    // taken), marked as made here the moment it is made. Returns the name.
    QString makeWorkDatabase(const QString &target)
    {
        const QString base = target + QStringLiteral("_restoring");
        QString name = base;
        for (int n = 2;; name = base + QLatin1Char('_') + QString::number(n++)) {
            bool taken = false;
            admin().scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}, &taken);
            if (!taken)
                break;
        }
        if (name.toUtf8().size() > kMaxDatabaseName)
            fail(QStringLiteral("帐套数据库名 %1 过长，不能恢复").arg(target));
        const QString quoted = admin().dialect().quoteIdentifier(name);
        actAsOwnerGroup(admin());
        admin().exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(quoted));
        try {
            admin().exec(QStringLiteral("COMMENT ON DATABASE %1 IS '%2'").arg(quoted, kWorkMark));
        } catch (...) {
            admin().exec(QStringLiteral("RESET ROLE"));
            admin().exec(QStringLiteral("DROP DATABASE %1").arg(quoted));
            throw;
        }
        admin().exec(QStringLiteral("RESET ROLE"));
        return name;
    }

    // The restored set carries the mark no more (a set keeping it is never
    // taken for work: its name is a set's).
    void unmarkWork(const QString &target)
    {
        try {
            actAsOwnerGroup(admin());
            admin().exec(
                QStringLiteral("COMMENT ON DATABASE %1 IS NULL").arg(admin().dialect().quoteIdentifier(target)));
            admin().exec(QStringLiteral("RESET ROLE"));
        } catch (const DbError &e) {
            qWarning("restored set %s still marked as work: %s", qPrintable(target), qPrintable(e.message()));
        }
    }

    // The work databases restores of the database `target` (of every set
    // of this configuration when empty) made and left, stopped half way:
    // named as work and carrying the mark. A database of such a name made
    // by anyone else is not among them.
    QStringList leftWork(const QString &target)
    {
        const QString set = target.isEmpty()
                                ? QRegularExpression::escape(m_config.databasePrefix) + QStringLiteral("[a-z][a-z0-9]*")
                                : QRegularExpression::escape(target);
        const QRegularExpression name(QStringLiteral("^%1_restoring(_\\d+)?$").arg(set));
        QStringList out;
        SqlQuery q(admin(), QStringLiteral("SELECT datname FROM pg_database WHERE starts_with(datname, ?) "
                                           "AND shobj_description(oid, 'pg_database') = ? ORDER BY 1"));
        q.exec({target.isEmpty() ? m_config.databasePrefix : target, kWorkMark});
        while (q.next())
            if (name.match(q.value(0).toString()).hasMatch())
                out << q.value(0).toString();
        return out;
    }

    // Drops what restores stopped half way left; a work database another
    // counter's restore still works in stays (the server refuses to drop a
    // database in use once the sessions it waits for have not ended).
    void dropLeftWork(const QString &target)
    {
        for (const QString &w : leftWork(target)) {
            try {
                admin().exec(QStringLiteral("RESET ROLE"));
                admin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(admin().dialect().quoteIdentifier(w)));
            } catch (const DbError &e) {
                qWarning("restore work %s not removed: %s", qPrintable(w), qPrintable(e.message()));
            }
        }
    }

    // Ends the other sessions on the set and renames the restored database
    // into its place; the set it replaces takes the name `old`, which no
    // database has.
    void swapIn(const QString &target, const QString &aside, const QString &old)
    {
        const Dialect &d = admin().dialect();
        const auto rename = [&](const QString &from, const QString &to) {
            // Renamed as the group that owns the sets, as they are made.
            actAsOwnerGroup(admin());
            admin().exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(d.quoteIdentifier(from), d.quoteIdentifier(to)));
            admin().exec(QStringLiteral("RESET ROLE"));
        };
        for (int attempt = 0;; ++attempt) {
            // Other sessions are ended as the login itself: the server
            // judges that by the login.
            admin().exec(QStringLiteral("RESET ROLE"));
            admin().exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                        "WHERE datname = ? AND pid <> pg_backend_pid()"),
                         {target});
            try {
                rename(target, old);
                break;
            } catch (const DbError &) {
                // A counter that connected again in between: end it again.
                if (attempt >= 5)
                    throw;
                QThread::msleep(200);
            }
        }
        try {
            rename(aside, target);
        } catch (...) {
            rename(old, target);
            throw;
        }
    }

    // Drops the sets restores kept of the database `target`, but `except`.
    void dropKept(const QString &target, const QString &except = QString())
    {
        for (const QString &k : keptDatabases(target)) {
            if (k == except)
                continue;
            try {
                admin().exec(QStringLiteral("RESET ROLE"));
                admin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                 .arg(admin().dialect().quoteIdentifier(k)));
            } catch (const DbError &e) {
                // What is left of an older set is only space.
                qWarning("kept set %s not removed: %s", qPrintable(k), qPrintable(e.message()));
            }
        }
    }

    QString quoted(const QString &dbName) { return admin().dialect().quoteIdentifier(m_config.accountDatabase(dbName)); }

    void drop(const QString &dbName)
    {
        // As the login itself: the server judges the ending of other
        // sessions by it (a superuser's session only a superuser may end);
        // the set belongs to the group, of which the login is a member.
        admin().exec(QStringLiteral("RESET ROLE"));
        admin().exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(quoted(dbName)));
    }

    void make(const QString &dbName, bool withSample)
    {
        // Made as the group, so that every member login may use it.
        actAsOwnerGroup(admin());
        // Fails, making nothing, when the database exists already.
        admin().exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(quoted(dbName)));
        try {
            Database db;
            openAccountDatabase(db, m_config.requireAccountParams(dbName));
            Transaction t(db);
            schema::createAccountSet(t);
            schema::writeSetOrigin(db, dbName);
            schema::addShippedContent(db);
            if (withSample)
                schema::loadSample(db);
            t.commit();
        } catch (const DbError &e) {
            try {
                drop(dbName);
            } catch (const DbError &) {
            }
            // The server's disk full, or its files not writable: said so,
            // not blamed on the set's schema.
            raiseStorageFailure(e.message(), QString(), false, serverPlace(m_config.host()));
            throw;
        } catch (...) {
            try {
                drop(dbName);
            } catch (const DbError &) {
            }
            throw;
        }
    }

    Database m_admin;
};

} // namespace

std::unique_ptr<AccountStore> makePostgresStore(const ServerConfig &config)
{
    return std::make_unique<PostgresStore>(config);
}

} // namespace qz::accountstore
