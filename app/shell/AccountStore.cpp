#include "app/shell/AccountStore.h"

#include "db/Schema.h"
#include "framework/controls/QzFormUtils.h"
#include "platform/CodeRule.h"

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

namespace qz {

bool AccountStore::isSample(const QString &dbName)
{
    return sameCode(dbName, sampleName());
}

QString AccountStore::proposedBackupName(const QDate &day)
{
    return QStringLiteral("YY") + day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".bak");
}

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw DbError(DbError::Kind::Usage, text);
}

// Renames over an existing file in one step (QFile::rename refuses to), so
// the target is always either the old file or the new one.
bool replaceFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

[[noreturn]] void notYet()
{
    fail(QStringLiteral("此数据库上还不能备份、恢复或压缩帐套"));
}

// ---------------------------------------------------------------------------
// Embedded engine: one SQLite file per account set in the Data folder.

void removeDbFiles(const QString &file)
{
    for (const QString &f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                             file + QStringLiteral("-journal")})
        QFile::remove(f);
}

// Copies through a temporary name so a broken copy never carries the final
// name. With `replace` an earlier file of that name goes; otherwise an
// existing file makes the copy fail and stays as it is.
void copyDbFile(const QString &source, const QString &target, bool replace)
{
    if (!QFileInfo::exists(source))
        fail(QStringLiteral("缺少文件 %1").arg(source));
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!replace && QFileInfo::exists(target))
        fail(QStringLiteral("文件 %1 已经存在").arg(target));
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (!QFile::copy(source, part))
        fail(QStringLiteral("不能复制 %1").arg(source));
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
    if (replace)
        removeDbFiles(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        fail(QStringLiteral("不能写入 %1").arg(target));
    }
}

// A backup of the embedded engine: a whole SQLite file (its size is the one
// its header gives, so a cut file is refused) that passes the integrity
// check and holds the options table of an account set. Opened read-only.
bool isSqliteBackup(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(100);
    if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return false;
    const auto be32 = [&head](int at) {
        return (quint32(quint8(head[at])) << 24) | (quint32(quint8(head[at + 1])) << 16)
               | (quint32(quint8(head[at + 2])) << 8) | quint32(quint8(head[at + 3]));
    };
    const quint32 rawPage = (quint32(quint8(head[16])) << 8) | quint32(quint8(head[17]));
    const qint64 pageSize = rawPage == 1 ? 65536 : rawPage;
    const quint32 pages = be32(28);
    if (pageSize < 512 || pages == 0 || be32(92) != be32(24) || f.size() != pageSize * qint64(pages))
        return false;
    f.close();

    const QString name = QStringLiteral("qz-backup-check-%1").arg(quintptr(&f));
    bool good = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        db.setDatabaseName(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded)
                           + QStringLiteral("?mode=ro&immutable=1"));
        if (db.open()) {
            QSqlQuery q(db);
            good = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next()
                   && q.value(0).toString() == QLatin1String("ok");
            if (good) {
                q.finish();
                good = q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = ?"))
                       && (q.addBindValue(QStringLiteral("treporttitle")), q.exec()) && q.next();
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return good;
}

// Makes `db` the set's only connection and holds it so (the removal and the
// restore): leaving WAL mode needs the only connection, the exclusive lock
// then keeps newcomers out. Ends with the lock held; the caller rolls back.
void holdAlone(Database &db)
{
    const QString mode = db.scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString();
    if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("帐套正在使用"));
    db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

class FileRemoval : public PendingRemoval {
public:
    FileRemoval(QString file, QString kept) : m_file(std::move(file)), m_kept(std::move(kept)) {}
    void undo() override
    {
        if (!QFile::rename(m_kept, m_file))
            fail(QStringLiteral("不能恢复 %1，帐套文件现在是 %2").arg(m_file, m_kept));
    }
    void finish() override { removeDbFiles(m_kept); }

private:
    QString m_file;
    QString m_kept;
};

class SqliteStore : public AccountStore {
public:
    explicit SqliteStore(const ServerConfig &config) : AccountStore(config) {}

    bool exists(const QString &dbName) override { return QFileInfo::exists(ServerConfig::embeddedFile(dbName)); }

    bool sampleAttached(Database &catalogue) override
    {
        // The sample's file stays in Data when the sample is removed, so
        // only the catalogue tells whether it is attached.
        bool found = false;
        catalogue.scalar(QStringLiteral("SELECT 1 FROM VuroZededizu WHERE %1")
                             .arg(catalogue.dialect().equalsNoCase(QStringLiteral("DBName"), QStringLiteral("?"))),
                         {sampleName()}, &found);
        return found;
    }

    void createFromTemplate(const QString &dbName) override
    {
        copyDbFile(AppFilePath(QStringLiteral("Ruzidevud.db")), ServerConfig::embeddedFile(dbName), false);
    }

    void createSample() override
    {
        copyDbFile(AppFilePath(QStringLiteral("example/Ruzidevud.db")), ServerConfig::embeddedFile(sampleName()),
                   true);
    }

    void dropCreated(const QString &dbName) override
    {
        if (!isSample(dbName))
            removeDbFiles(ServerConfig::embeddedFile(dbName));
    }

    std::unique_ptr<PendingRemoval> remove(const QString &dbName) override
    {
        const QString file = ServerConfig::embeddedFile(dbName);
        if (isSample(dbName) || !QFileInfo::exists(file))
            return std::make_unique<PendingRemoval>();
        // SQLite cannot end another counter's session: the removal goes on
        // only when nobody has the file open.
        Database db;
        ConnectionParams p = m_config.requireAccountParams(dbName);
        p.busyTimeoutMs = 1000;
        db.open(p);
        holdAlone(db);
        const QString kept = file + QStringLiteral(".removed");
        removeDbFiles(kept);
        if (!QFile::rename(file, kept))
            fail(QStringLiteral("不能删除 %1").arg(file));
        db.exec(QStringLiteral("ROLLBACK"));
        db.close();
        return std::make_unique<FileRemoval>(file, kept);
    }

    void backup(const QString &dbName, const QString &file) override
    {
        // VACUUM INTO reads one snapshot of the set, so other counters may
        // go on writing; the copy carries its final name only when whole.
        Database db;
        db.open(m_config.requireAccountParams(dbName));
        const QString part = file + QStringLiteral(".part");
        QDir().mkpath(QFileInfo(file).absolutePath());
        removeDbFiles(part);
        try {
            db.exec(QStringLiteral("VACUUM INTO ?"), {part});
        } catch (...) {
            removeDbFiles(part);
            throw;
        }
        db.close();
        if (!replaceFile(part, file)) {
            QFile::remove(part);
            fail(QStringLiteral("不能写入 %1").arg(file));
        }
    }

    bool validateBackup(const QString &file) override { return isSqliteBackup(file); }

    void restore(const QString &dbName, const QString &file) override
    {
        const QString target = ServerConfig::embeddedFile(dbName);
        if (!isSqliteBackup(file))
            fail(QStringLiteral("选择的文件无效,请检查!"));
        // The backup is copied beside the set first; the set changes only
        // by the rename, made while nobody else holds it.
        const QString aside = target + QStringLiteral(".restoring");
        removeDbFiles(aside);
        if (!QFile::copy(file, aside))
            fail(QStringLiteral("不能复制 %1").arg(file));
        QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
        try {
            if (!isSqliteBackup(aside))
                fail(QStringLiteral("不能复制 %1").arg(file));
            Database db;
            ConnectionParams p = m_config.requireAccountParams(dbName);
            p.busyTimeoutMs = 1000;
            db.open(p);
            holdAlone(db);
            // Nobody else has the set open and it has left WAL mode: what
            // lies beside it belongs to the old file.
            for (const char *side : {"-wal", "-shm", "-journal"})
                QFile::remove(target + QLatin1String(side));
            if (!replaceFile(aside, target))
                fail(QStringLiteral("不能写入 %1").arg(target));
            db.exec(QStringLiteral("ROLLBACK"));
            db.close();
        } catch (...) {
            removeDbFiles(aside);
            throw;
        }
    }

    void shrink(const QString &dbName) override
    {
        Database db;
        db.open(m_config.requireAccountParams(dbName));
        db.exec(QStringLiteral("VACUUM"));
        const QString check = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (check != QLatin1String("ok"))
            fail(QStringLiteral("帐套文件已损坏: %1").arg(check));
    }
};

// ---------------------------------------------------------------------------
// PostgreSQL: one database per account set, made from the schema scripts.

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

    void dropCreated(const QString &dbName) override { drop(dbName); }

    std::unique_ptr<PendingRemoval> remove(const QString &dbName) override
    {
        drop(dbName); // ends every other session on it first
        return std::make_unique<PendingRemoval>();
    }

    // Backups on this engine go through pg_dump and pg_restore, which are
    // not wired in yet: every call says so rather than doing part of it.
    void backup(const QString &, const QString &) override { notYet(); }
    bool validateBackup(const QString &) override { return false; }
    void restore(const QString &, const QString &) override { notYet(); }
    void shrink(const QString &) override { notYet(); }

private:
    Database &admin()
    {
        if (!m_admin.isOpen())
            openMasterDatabase(m_admin, m_config.requireMasterParams());
        return m_admin;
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
            schema::addShippedContent(db);
            if (withSample)
                schema::loadSample(db);
            t.commit();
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

std::unique_ptr<AccountStore> AccountStore::create(const ServerConfig &config)
{
    if (config.isEmbedded())
        return std::make_unique<SqliteStore>(config);
    return std::make_unique<PostgresStore>(config);
}

} // namespace qz
