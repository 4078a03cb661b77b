#pragma once

#include "app/shell/BackupRows.h"
#include "app/shell/RestoreProgress.h"
#include "app/shell/ServerConfig.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace qz {

// A backup file a restore refuses: not a whole backup, or not of an account
// set of this program (the message says why). The set stays as it was.
class BackupRefused : public DbError {
public:
    explicit BackupRefused(const QString &why) : DbError(DbError::Kind::Usage, why) {}
    // A file that is no whole backup of an account set of this program,
    // with what gave it away.
    static BackupRefused damaged(const QString &detail = QString())
    {
        const QString why = QStringLiteral("不是完整的帐套备份,或文件已损坏");
        return BackupRefused(detail.isEmpty() ? why : why + QLatin1Char('\n') + detail);
    }
};

// A restore the user called off when asked (a backup of another set); the
// set stays as it was.
class RestoreDeclined : public DbError {
public:
    RestoreDeclined() : DbError(DbError::Kind::Usage, QStringLiteral("恢复已取消")) {}
};

// Asked before a backup of another account set replaces this one: where the
// backup comes from and which set this is; true restores it.
using OtherSetQuestion = std::function<bool(const SetOrigin &backup, const SetOrigin &set)>;

// Says that the backup is of another set than this one, each named with
// the date it was made (to the second when one name and one minute would
// not tell them apart).
QString otherSetText(const SetOrigin &backup, const SetOrigin &set);

// A removal that can still be undone until the catalogue has committed.
class PendingRemoval {
public:
    virtual ~PendingRemoval() = default;
    // Puts the account set back (where the engine can); throws DbError,
    // naming where the set is kept, when it cannot.
    virtual void undo() {}
    // Drops what was kept for undo.
    virtual void finish() {}
};

// Where the account-set databases live and how one is made and removed:
// files in the Data folder on the embedded engine, databases on PostgreSQL.
// Every operation throws DbError on failure and leaves nothing half made.
class AccountStore {
public:
    static std::unique_ptr<AccountStore> create(const ServerConfig &config);
    virtual ~AccountStore() = default;

    // The database name of the shipped sample account set.
    static QString sampleName() { return QStringLiteral("Ruzidevud"); }
    static bool isSample(const QString &dbName);

    // Whether the server still holds the account set's database.
    virtual bool exists(const QString &dbName) = 0;
    // Whether the sample account set is attached now.
    virtual bool sampleAttached(Database &catalogue) = 0;
    // Makes a new account set from the template. A database of that name
    // that exists already is left alone and the call fails.
    virtual void createFromTemplate(const QString &dbName) = 0;
    // Attaches the sample account set, as shipped.
    virtual void createSample() = 0;
    // Removes a database this store has just made (a creation that failed
    // further on), and what restores into it kept.
    virtual void dropCreated(const QString &dbName) = 0;
    // Ends the other sessions on the account set and takes it off the
    // server, with what restores kept of it. The sample's own file is
    // never deleted.
    virtual std::unique_ptr<PendingRemoval> remove(const QString &dbName) = 0;

    // The backup file name proposed for a day: "YY" + yymmdd + ".bak".
    static QString proposedBackupName(const QDate &day);
    // Writes a consistent copy of the account set to `file` while other
    // counters may go on working; the file carries its name only when whole.
    // The file is in the engine's own format.
    virtual void backup(const QString &dbName, const QString &file) = 0;
    // Whether `file` is a whole backup of an account set of this engine
    // (read without changing it).
    virtual bool validateBackup(const QString &file) = 0;
    // Puts the account set back to the state of a backup. Only the rows
    // of the tables and columns the program knows are taken from the file,
    // into a set made beside it from the program's own schema; nothing else
    // of the file (functions, checks, triggers, views) reaches the engine.
    // There it is proven: an account set of this program (every table and
    // column of the schema, the administrator among the operators), of
    // this program's version or an older one, which is brought up to date.
    // A backup of another set replaces this one only when `confirm` says so
    // (RestoreDeclined otherwise); without `confirm` it is refused
    // (BackupRefused, saying whose backup it is). An embedded backup is read
    // with the journal that lies beside it (its write-ahead log's committed
    // rows), from a copy: the chosen file is never changed. `progress`, when
    // given, counts the rows brought in and the operators whose text
    // passwords are hashed, and calls the restore off (RestoreCancelled)
    // at any step before the swap: the set is then as it was, and nothing
    // the restore made is left. Only a proven set takes the set's place;
    // the set it replaces is kept beside it under a name never used before,
    // which it returns (empty when there was no set). Throws BackupRefused
    // for a file that is not such a backup and DbError when the swap cannot
    // be made (another connection holds the set on the embedded engine);
    // the set is then untouched.
    virtual QString restore(const QString &dbName, const QString &file, const OtherSetQuestion &confirm = {},
                            RestoreProgress *progress = nullptr) = 0;
    // The replaced sets kept for the account set, oldest first: on the
    // embedded engine files named as the set's file + ".replaced-" +
    // yyyyMMddHHmmss of the restore, on PostgreSQL databases named as the
    // set's database + "_old_" + yyyyMMddHHmmss; a second restore within the
    // same second adds "-2", "-3"... (PostgreSQL: "_2", "_3"...). None is
    // deleted but with the set itself.
    virtual QStringList keptSets(const QString &dbName) = 0;
    // Removes what restores stopped half way (the program ended while it
    // restored) left beside the account sets, and only what the program
    // made: work files in the Data folder on the embedded engine, databases
    // marked as a restore's work on PostgreSQL (a database named so that
    // does not carry the mark is never dropped). One another counter's
    // restore still works in stays. The next restore of a set does the
    // same for that set first.
    virtual void removeRestoreLeftovers() = 0;
    // Gives free space back and checks the set's consistency; throws when
    // the check finds damage.
    virtual void shrink(const QString &dbName) = 0;

protected:
    explicit AccountStore(const ServerConfig &config) : m_config(config) {}
    ServerConfig m_config;
};

} // namespace qz
