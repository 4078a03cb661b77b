#include "app/shell/AccountStoreSupport.h"

#include "app/shell/StorageFailure.h"
#include "db/AccountSetUpgrade.h"
#include "db/Schema.h"
#include "framework/controls/QzFormUtils.h"
#include "platform/DriverHandle.h"
#include "platform/OwnerOnlyFile.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

// Embedded engine: one SQLite file per account set in the Data folder.

namespace qz::accountstore {

namespace {

// Copies the bytes of `source` into a new owner-only file `target`, on the
// disk when it returns true; `writeFailed`, when given, tells a failure to
// write from one to read.
bool copyOwnerOnly(const QString &source, const QString &target, bool *writeFailed = nullptr)
{
    if (writeFailed)
        *writeFailed = false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const auto writing = [writeFailed] {
        if (writeFailed)
            *writeFailed = true;
        return false;
    };
    if (!createOwnerOnlyFile(target))
        return writing();
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return writing();
    QByteArray chunk;
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            return writing();
    if (in.error() != QFileDevice::NoError)
        return false;
    // What the disk did not take shows at the latest when it is synced.
    return (out.flush() && ::fsync(out.handle()) == 0) || writing();
}

// Makes a rename in `folder` lasting: a new name is on the disk only when
// the folder is synced.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qWarning("folder %s not synced: %s", qPrintable(folder), strerror(errno));
    if (fd >= 0)
        ::close(fd);
}

void removeDbFiles(const QString &file)
{
    for (const QString &f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm"),
                             file + QStringLiteral("-journal")})
        QFile::remove(f);
}

// Copies through a temporary name so a broken copy never carries the final
// name, and the copy is on the disk, its name too, before it is put in
// place. With `replace` an earlier file of that name goes; otherwise an
// existing file makes the copy fail and stays as it is. A copy that could
// not be written for want of room or rights says so, naming the folder
// (StorageFailure): no fault of the file copied.
void copyDbFile(const QString &source, const QString &target, bool replace)
{
    if (!QFileInfo::exists(source))
        fail(QStringLiteral("缺少文件 %1").arg(source));
    const QString folder = QFileInfo(target).absolutePath();
    QDir().mkpath(folder);
    if (!replace && QFileInfo::exists(target))
        fail(QStringLiteral("文件 %1 已经存在").arg(target));
    const QString part = target + QStringLiteral(".part");
    bool writeFailed = false;
    if (!copyOwnerOnly(source, part, &writeFailed)) {
        const auto dropPart = qScopeGuard([&part] { QFile::remove(part); });
        if (!writeFailed)
            fail(QStringLiteral("不能复制 %1").arg(source));
        const QString why = QStringLiteral("不能写入 %1").arg(part);
        raiseStorageFailure(why, folder, true, QString(), part);
        fail(why);
    }
    if (replace)
        removeDbFiles(target);
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        fail(QStringLiteral("不能写入 %1").arg(target));
    }
    syncFolder(folder);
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
    QString mode;
    try {
        mode = db.scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString();
    } catch (const DbError &e) {
        // Another counter is writing in it at this moment.
        qWarning("account set busy: %s", qPrintable(e.message()));
    }
    if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
        fail(QStringLiteral("帐套正在使用"));
    db.exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

// The value a PRAGMA without argument reads on a connection; empty when
// it reads none.
QByteArray pragmaValue(sqlite3 *db, const char *pragma)
{
    QByteArray value;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

// A chosen backup file as SQLite reads it: with the journal that lies
// beside it (the committed rows of a write-ahead log, the undoing of an
// unfinished transaction), which reading the file alone would pass over.
// Both are copied into a folder of the owner's own and the copy is made
// one whole file there, so neither the chosen file nor its journal is
// changed. Without a journal the file is read as it is.
class SqliteBackupFile {
public:
    explicit SqliteBackupFile(const QString &chosen) : m_path(chosen)
    {
        QStringList journals;
        for (const QString &side : {QStringLiteral("-wal"), QStringLiteral("-journal")})
            if (QFileInfo::exists(chosen + side))
                journals << side;
        if (journals.isEmpty())
            return;
        m_folder = std::make_unique<QTemporaryDir>();
        m_place = QDir::tempPath();
        if (!m_folder->isValid())
            fail(QStringLiteral("不能建立临时文件夹: %1").arg(m_folder->errorString()));
        m_path = m_folder->filePath(QStringLiteral("backup.db"));
        if (!copy(chosen, m_path))
            throw BackupRefused(QStringLiteral("不能读取 %1").arg(chosen));
        for (const QString &side : std::as_const(journals))
            if (!copy(chosen + side, m_path + side))
                throw BackupRefused(QStringLiteral("不能读取备份旁的日志文件 %1").arg(chosen + side));
        const QString why = takeInJournal();
        if (!why.isEmpty()) {
            // The temporary folder without room for the file the journal
            // makes of the backup: no fault of the backup.
            raiseStorageFailure(why, m_folder->path(), true, m_place, m_path);
            throw BackupRefused(
                QStringLiteral("备份旁的日志文件 %1 不能并入备份: %2").arg(chosen + journals.first(), why));
        }
    }
    // The file to read: the chosen one, or the copy with its journal in.
    const QString &path() const { return m_path; }

private:
    // Copies into the temporary folder; a copy that could not be written
    // there is no fault of the backup (StorageFailure naming the temporary
    // folder when it has no room, takes no file that large or cannot be
    // written).
    bool copy(const QString &from, const QString &to) const
    {
        bool writeFailed = false;
        if (copyOwnerOnly(from, to, &writeFailed))
            return true;
        if (writeFailed) {
            raiseStorageFailure(QString(), m_folder->path(), true, m_place, to);
            fail(QStringLiteral("不能写入 %1").arg(to));
        }
        return false;
    }

    // Opens the copy as SQLite opens a set, which takes its journal in, and
    // leaves it one file in rollback-journal mode; nothing of the file's
    // own runs (no row is written). Why it could not; empty when it could.
    QString takeInJournal() const
    {
        sqlite3 *db = nullptr;
        const QByteArray name = QFile::encodeName(m_path);
        int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(db, "PRAGMA trusted_schema=OFF; SELECT count(*) FROM sqlite_master", nullptr, nullptr,
                              nullptr);
        QString why = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
        if (why.isEmpty() && pragmaValue(db, "PRAGMA journal_mode=DELETE").compare("delete", Qt::CaseInsensitive) != 0)
            why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return why;
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_place; // the temporary folder, as the staff know it
    QString m_path;
};

// Copies the file of the set `source` has open as it is, when that file
// alone is the set at one moment and stays so while it is read: a read
// transaction keeps writers out of a set with a rollback journal; in WAL
// mode the log is first moved into the file and emptied, and the copy goes
// on only when the read transaction then begins on an empty log (nothing is
// moved into the file while a snapshot older than the log is read). False,
// having written nothing, when the set was not that quiet.
bool copyQuietFile(sqlite3 *source, const QString &target)
{
    const char *path = sqlite3_db_filename(source, "main");
    if (!path || !*path)
        return false;
    const QString file = QFile::decodeName(path);
    const bool wal = pragmaValue(source, "PRAGMA journal_mode").compare("wal", Qt::CaseInsensitive) == 0;
    if (wal) {
        // Another counter writing or reading an older state: no waiting for
        // it, the pages are copied instead.
        const int waited = pragmaValue(source, "PRAGMA busy_timeout").toInt();
        sqlite3_busy_timeout(source, 0);
        int logFrames = -1, moved = -1;
        const int rc = sqlite3_wal_checkpoint_v2(source, "main", SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &moved);
        sqlite3_busy_timeout(source, waited);
        if (rc != SQLITE_OK || logFrames != 0)
            return false;
    }
    if (sqlite3_exec(source, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(source, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }
    const auto endRead = qScopeGuard([source] { sqlite3_exec(source, "COMMIT", nullptr, nullptr, nullptr); });
    // A writer came between the emptying and the read: its pages are in the
    // log, not the file.
    if (wal && QFileInfo(file + QStringLiteral("-wal")).size() != 0)
        return false;
    if (!copyOwnerOnly(file, target)) {
        QFile::remove(target);
        return false;
    }
    return true;
}

// Copies every page of the open set into a new file `target` in one step
// of the online backup (the set's snapshot while others go on writing).
void backupPages(sqlite3 *source, const QString &target)
{
    // An empty file is an empty database to SQLite: made first, the copy is
    // the owner's alone.
    makeOwnerOnlyFile(target);
    sqlite3 *dest = nullptr;
    const QByteArray name = QFile::encodeName(target);
    if (sqlite3_open_v2(name.constData(), &dest, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(dest));
        sqlite3_close(dest);
        fail(QStringLiteral("不能写入 %1: %2").arg(target, why));
    }
    // The copy needs no journal of its own: a failed copy is deleted whole.
    // It is flushed to the disk once, at the end.
    sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    int rc = SQLITE_ERROR;
    if (sqlite3_backup *b = sqlite3_backup_init(dest, "main", source, "main")) {
        do {
            rc = sqlite3_backup_step(b, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                sqlite3_sleep(50);
        } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(b);
    }
    const QString why = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close(dest);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("备份失败: %1").arg(why));
}

// Copies the open set into a new file `target`: the file itself when the
// set is quiet, else page by page; the copy is left in rollback-journal
// mode, so it is one whole file, and is on the disk when this returns.
void copyPages(Database &db, const QString &target)
{
    sqlite3 *source = sqliteHandle(db.handle());
    if (!source)
        fail(QStringLiteral("不能备份：连接不是 SQLite"));
    if (!copyQuietFile(source, target))
        backupPages(source, target);
    sqlite3 *dest = nullptr;
    const QByteArray name = QFile::encodeName(target);
    int rc = sqlite3_open_v2(name.constData(), &dest, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(dest, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    const QString why = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close(dest);
    if (rc != SQLITE_OK)
        fail(QStringLiteral("备份失败: %1").arg(why));
    QFile f(target);
    if (!f.open(QIODevice::ReadWrite) || ::fsync(f.handle()) != 0)
        fail(QStringLiteral("不能写入 %1").arg(target));
}

// The files restores kept of the set `file`, by their dated names.
QStringList keptFiles(const QString &file)
{
    const QFileInfo info(file);
    const QRegularExpression name(QStringLiteral("^%1\\.replaced-\\d{14}(-\\d+)?$")
                                      .arg(QRegularExpression::escape(info.fileName())));
    QStringList out;
    for (const QString &f : info.dir().entryList({info.fileName() + QStringLiteral(".replaced-*")}, QDir::Files,
                                                 QDir::Name))
        if (name.match(f).hasMatch())
            out << info.dir().filePath(f);
    return out;
}

void removeKeptFiles(const QString &file, const QString &except = QString())
{
    for (const QString &f : keptFiles(file))
        if (f != except)
            removeDbFiles(f);
}

// Whether another connection works in the SQLite file now (holds a lock
// on it), found without waiting.
bool inUse(const QString &file)
{
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(file);
    int rc = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN EXCLUSIVE; ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

class FileRemoval : public PendingRemoval {
public:
    FileRemoval(QString file, QString kept) : m_file(std::move(file)), m_kept(std::move(kept)) {}
    void undo() override
    {
        if (!QFile::rename(m_kept, m_file))
            fail(QStringLiteral("不能恢复 %1，帐套文件现在是 %2").arg(m_file, m_kept));
    }
    void finish() override
    {
        removeDbFiles(m_kept);
        removeKeptFiles(m_file);
    }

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
        recordMade(dbName);
    }

    void createSample() override
    {
        copyDbFile(AppFilePath(QStringLiteral("example/Ruzidevud.db")), ServerConfig::embeddedFile(sampleName()),
                   true);
        recordMade(sampleName());
    }

    void dropCreated(const QString &dbName) override
    {
        if (isSample(dbName))
            return;
        removeDbFiles(ServerConfig::embeddedFile(dbName));
        removeKeptFiles(ServerConfig::embeddedFile(dbName));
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
        // The online backup copies the pages of one snapshot of the set
        // (one read transaction), so other counters may go on writing; the
        // copy carries its final name only when whole. The set is copied as
        // it is stored: a backup upgrades nothing (a restore does).
        Database db;
        const ConnectionParams params = m_config.requireAccountParams(dbName);
        try {
            openAccountDatabaseAsStored(db, params);
        } catch (const DbError &e) {
            // The set itself, on a full disk or in a folder it cannot
            // write in, cannot even be read in its journal mode.
            raiseStorageFailure(e.message(), QFileInfo(params.database).absolutePath(), true);
            throw;
        }
        const QString part = file + QStringLiteral(".part");
        const QString folder = QFileInfo(file).absolutePath();
        QDir().mkpath(folder);
        removeDbFiles(part);
        try {
            copyPages(db, part);
        } catch (const DbError &e) {
            // A copy that met a full disk, the size the folder allows for a
            // file or a folder it cannot write in says so, naming the
            // folder. The engine may say no more than "disk I/O error": the
            // copy, as far as it got, is asked first.
            const auto dropPart = qScopeGuard([&part] { removeDbFiles(part); });
            raiseStorageFailure(e.message(), folder, true, QString(), part);
            throw;
        } catch (...) {
            removeDbFiles(part);
            throw;
        }
        db.close();
        if (!replaceFile(part, file)) {
            const int error = errno;
            QFile::remove(part);
            if (namesCause(storageFaultOfErrno(error)))
                throw StorageFailure(storageFaultOfErrno(error), folder);
            fail(QStringLiteral("不能写入 %1").arg(file));
        }
    }

    bool validateBackup(const QString &file) override
    {
        try {
            return isSqliteBackup(SqliteBackupFile(file).path());
        } catch (const DbError &e) {
            qWarning("backup not readable: %s", qPrintable(e.message()));
            return false;
        }
    }

    QString restore(const QString &dbName, const QString &file, const OtherSetQuestion &confirm,
                    RestoreProgress *progress) override
    {
        const QString target = ServerConfig::embeddedFile(dbName);
        const SqliteBackupFile backup(file);
        if (!isSqliteBackup(backup.path()))
            throw BackupRefused::damaged();
        const SqliteBackupRows rows(backup.path());
        BackupContents contents;
        try {
            contents = rows.contents();
        } catch (const DbError &e) {
            throw BackupRefused::damaged(e.message());
        }
        checkContents(contents);
        stopWhenCancelled(progress);
        SetOrigin recorded;
        if (QFileInfo::exists(target)) {
            Database live;
            live.open(m_config.requireAccountParams(dbName));
            recorded = recordedOrigin(live);
        }
        const SetOrigin origin = originFor(dbName, recorded, contents.origin, confirm);
        // The set is made beside the live one from the schema and filled
        // with the backup's rows, then proven; the live set changes only by
        // the renames, made while nobody else holds it.
        const QString aside = target + QStringLiteral(".restoring");
        const QString folder = QFileInfo(target).absolutePath();
        removeDbFiles(aside);
        QString kept;
        try {
            if (!createOwnerOnlyFile(aside)) {
                raiseStorageFailure(QString(), folder, true);
                fail(QStringLiteral("不能写入 %1").arg(aside));
            }
            ConnectionParams p = m_config.requireAccountParams(dbName);
            p.database = aside;
            {
                Database copy;
                copy.open(p);
                Transaction t(copy);
                schema::createAccountTables(t);
                t.commit();
                // One whole file, so that the rows go into it directly.
                copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            }
            try {
                rows.loadInto(aside, rowsCountedIn(progress));
            } catch (const DbError &e) {
                // The backup was read; writing the rows into the set made
                // beside the live one failed, for want of room or of the
                // right to write.
                raiseStorageFailure(e.message(), folder, true);
                throw BackupRefused(QStringLiteral("备份中的数据不能载入: %1").arg(e.message()));
            }
            {
                Database copy;
                copy.open(p);
                writeOrigin(copy, origin);
                proveRestoredSet(copy, progress);
                // One whole file again, without a write-ahead log beside it.
                copy.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            }
            // The last moment it can be called off: the swap is not.
            stopWhenCancelled(progress);
            kept = swapIn(dbName, target, aside);
        } catch (const StorageFailure &) {
            removeDbFiles(aside);
            throw;
        } catch (const BackupRefused &) {
            removeDbFiles(aside);
            throw;
        } catch (const DbError &e) {
            removeDbFiles(aside);
            // Making the set beside the live one (its tables, its origin,
            // bringing it up to date) met a full disk or a folder it cannot
            // write in: no fault of the backup, nor of another counter.
            raiseStorageFailure(e.message(), folder, true);
            throw;
        } catch (...) {
            removeDbFiles(aside);
            throw;
        }
        return kept;
    }

    QStringList keptSets(const QString &dbName) override { return keptFiles(ServerConfig::embeddedFile(dbName)); }

    void removeRestoreLeftovers() override
    {
        // "<set>.db.restoring": no set's file is named so.
        const QDir data(QFileInfo(ServerConfig::embeddedFile(QStringLiteral("x"))).absolutePath());
        for (const QString &f : data.entryList({QStringLiteral("*.db.restoring")}, QDir::Files)) {
            const QString work = data.filePath(f);
            if (!inUse(work))
                removeDbFiles(work);
        }
    }

    void shrink(const QString &dbName) override
    {
        Database db;
        openAccountDatabase(db, m_config.requireAccountParams(dbName));
        db.exec(QStringLiteral("VACUUM"));
        const QString check = db.scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (check != QLatin1String("ok"))
            fail(QStringLiteral("帐套文件已损坏: %1").arg(check));
    }

private:
    // A set just copied from the template or the sample records that it
    // is this set, made now.
    void recordMade(const QString &dbName)
    {
        const QString file = ServerConfig::embeddedFile(dbName);
        try {
            Database db;
            db.open(m_config.requireAccountParams(dbName));
            Transaction t(db);
            schema::writeSetOrigin(db, dbName);
            t.commit();
        } catch (const DbError &e) {
            // The set's disk without room: said so, not blamed on the
            // template.
            const auto drop = qScopeGuard([&] { dropCreated(dbName); });
            raiseStorageFailure(e.message(), QFileInfo(file).absolutePath(), true, QString(), file);
            throw;
        } catch (...) {
            dropCreated(dbName);
            throw;
        }
    }

    // Puts the proven copy `aside` in the set's place and keeps the set it
    // replaces under a dated name never used before, which it returns
    // (empty when there was no set). Fails, changing nothing, while another
    // counter holds the set.
    QString swapIn(const QString &dbName, const QString &target, const QString &aside)
    {
        if (!QFileInfo::exists(target)) {
            if (!replaceFile(aside, target))
                fail(QStringLiteral("不能写入 %1").arg(target));
            return QString();
        }
        Database db;
        ConnectionParams p = m_config.requireAccountParams(dbName);
        p.busyTimeoutMs = 1000;
        db.open(p);
        holdAlone(db);
        // Nobody else has the set open and it has left WAL mode: what lies
        // beside it belongs to the old file.
        for (const char *side : {"-wal", "-shm", "-journal"})
            QFile::remove(target + QLatin1String(side));
        const QString stamped = target + QStringLiteral(".replaced-") + keptStamp();
        QString kept = stamped;
        for (int n = 2; QFileInfo::exists(kept) || QFileInfo::exists(kept + QStringLiteral("-journal"))
                        || QFileInfo::exists(kept + QStringLiteral("-wal"));
             ++n)
            kept = stamped + QLatin1Char('-') + QString::number(n);
        if (!replaceFile(target, kept))
            fail(QStringLiteral("不能保留原帐套 %1").arg(target));
        if (!replaceFile(aside, target)) {
            replaceFile(kept, target);
            fail(QStringLiteral("不能写入 %1").arg(target));
        }
        db.exec(QStringLiteral("ROLLBACK"));
        db.close();
        return kept;
    }
};

} // namespace

std::unique_ptr<AccountStore> makeSqliteStore(const ServerConfig &config)
{
    return std::make_unique<SqliteStore>(config);
}

} // namespace qz::accountstore
