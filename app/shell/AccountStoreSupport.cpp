#include "app/shell/AccountStoreSupport.h"

#include "app/shell/StorageFailure.h"
#include "db/AccountSetUpgrade.h"
#include "db/Schema.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/OwnerOnlyFile.h"

#include <cstdio>

#include <QDateTime>
#include <QFile>

namespace qz::accountstore {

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

// The date and time a replaced set's name carries.
QString keptStamp()
{
    return Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

void makeOwnerOnlyFile(const QString &file)
{
    if (!createOwnerOnlyFile(file))
        fail(QStringLiteral("不能写入 %1").arg(file));
}

// Proves a restored copy (opened beside the set) before it replaces the
// set: brought up to date when it is older, then an account set of this
// program. Throws BackupRefused saying why not.
void proveRestoredSet(Database &db, RestoreProgress *progress)
{
    try {
        schema::PasswordsHashed counted;
        if (progress)
            counted = [progress](qint64 operators) { progress->setOperatorsConverted(operators); };
        schema::bringUpToDate(db, counted);
    } catch (const schema::SchemaTooNew &e) {
        throw BackupRefused(e.message());
    } catch (const DbError &e) {
        // A full disk or a set that cannot be written is no fault of the
        // backup: the restore names it.
        if (namesCause(storageFaultOfEngineText(e.message())))
            throw;
        throw BackupRefused(QStringLiteral("备份中的帐套不能升级: %1").arg(e.message()));
    }
    const QString why = schema::whyNotAnAccountSet(db);
    if (!why.isEmpty())
        throw BackupRefused(why);
}

// Refuses a backup whose rows cannot make an account set of this program:
// from a newer program, or without a table or column its version had.
void checkContents(const BackupContents &contents)
{
    if (contents.version > schema::currentVersion())
        throw BackupRefused(schema::SchemaTooNew(contents.version, schema::currentVersion()).message());
    const QString why = schema::whyNotASetOfVersion(contents.columns, contents.version);
    if (!why.isEmpty())
        throw BackupRefused(why);
}

// The origin a set records, read from the open set; unknown when it keeps
// none.
SetOrigin recordedOrigin(Database &db)
{
    if (!db.tableExists(QStringLiteral("tSetOrigin")))
        return {};
    SqlQuery q(db, QStringLiteral("SELECT DbName, MadeAt FROM tSetOrigin"));
    q.exec();
    if (!q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

// Which set the restored one is: the set it replaces, as that recorded it,
// or as of now. A backup of another set (both recorded and not the same)
// goes on only when the user says so; with nobody to ask it is refused.
SetOrigin originFor(const QString &dbName, const SetOrigin &recorded, const SetOrigin &backup,
                    const OtherSetQuestion &confirm)
{
    if (recorded.known()) {
        if (backup.known() && backup != recorded) {
            if (!confirm)
                throw BackupRefused(otherSetText(backup, recorded));
            if (!confirm(backup, recorded))
                throw RestoreDeclined();
        }
        return recorded;
    }
    return {dbName, Clock::now().toString(Qt::ISODateWithMs)};
}

void writeOrigin(Database &db, const SetOrigin &origin)
{
    db.exec(QStringLiteral("DELETE FROM tSetOrigin"));
    db.exec(QStringLiteral("INSERT INTO tSetOrigin (DbName, MadeAt) VALUES (?, ?)"), {origin.dbName, origin.madeAt});
}

// What a row loader tells, counted into the restore's progress (none
// without one).
std::function<void(qint64)> rowsCountedIn(RestoreProgress *progress)
{
    if (!progress)
        return {};
    return [progress](qint64 rows) { progress->setRowsCopied(rows); };
}

void stopWhenCancelled(RestoreProgress *progress)
{
    if (progress)
        progress->stopWhenCancelled();
}

} // namespace qz::accountstore
