#include "app/shell/AccountStore.h"

#include "db/Schema.h"
#include "framework/controls/QzFormUtils.h"
#include "platform/CodeRule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qz {

bool AccountStore::isSample(const QString &dbName)
{
    return sameCode(dbName, sampleName());
}

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw DbError(DbError::Kind::Usage, text);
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
        // only when nobody has the file open. Leaving WAL mode needs the
        // only connection; the exclusive lock then keeps newcomers out while
        // the file is moved aside.
        Database db;
        ConnectionParams p = m_config.requireAccountParams(dbName);
        p.busyTimeoutMs = 1000;
        db.open(p);
        const QString mode = db.scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString();
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            fail(QStringLiteral("帐套正在使用"));
        db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        const QString kept = file + QStringLiteral(".removed");
        removeDbFiles(kept);
        if (!QFile::rename(file, kept))
            fail(QStringLiteral("不能删除 %1").arg(file));
        db.exec(QStringLiteral("ROLLBACK"));
        db.close();
        return std::make_unique<FileRemoval>(file, kept);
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
