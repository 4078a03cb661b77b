/*
 * Manages the catalogue of account sets, a table in the master database, together with the
 * databases its rows name. open() connects the catalogue and creates the store, which does the
 * work on the databases themselves; most other operations need both and throw a connection error
 * without them. Creating or removing a set touches the catalogue and the store, which share no
 * transaction. Each such operation therefore holds the catalogue transaction open around the
 * store's work and undoes that work by hand when a later step fails.
 */
#include "app/shell/AccountSets.h"

#include "app/shell/DmData.h"
#include "app/shell/StorageFailure.h"
#include "db/Schema.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/QzIniFile.h"
#include "platform/Clock.h"
#include "platform/CodeRule.h"
#include "platform/Identifier.h"

#include <QDir>

namespace qz {

// messageOf runs here before any member is initialised, so it may depend on nothing but the kind.
// what() carries that fixed text alone, without detail or cause.
AccountSetError::AccountSetError(Kind kind, const QString &detail, const QString &cause)
    : std::runtime_error(messageOf(kind).toStdString()), m_kind(kind), m_detail(detail), m_cause(cause)
{
}

// The cause, when there is one, follows the fixed text on a new line; the detail is not included
// and has to be read separately.
QString AccountSetError::message() const
{
    return m_cause.isEmpty() ? messageOf(m_kind) : messageOf(m_kind) + QLatin1Char('\n') + m_cause;
}

QString AccountSetError::messageOf(Kind kind)
{
    switch (kind) {
    case Kind::WrongUser:
        return QStringLiteral("用户名称或密码错误,请重新输入!");
    case Kind::WrongPassword:
        return QStringLiteral("用户名称或密码错误,,请重新输入!");
    case Kind::SampleAttached:
        return QStringLiteral("例子帐套已经设置！");
    case Kind::SampleFailed:
        return QStringLiteral("例子帐套设置出错！");
    case Kind::DuplicateAcctName:
        return QStringLiteral("帐套名称重复,请重新输入!");
    case Kind::InvalidDbName:
        return QStringLiteral("数据库名必须输入以英文字母开头的字母或数字!");
    case Kind::DuplicateDbName:
        return QStringLiteral("数据库名重复,请重新输入!");
    case Kind::CreateFailed:
        return QStringLiteral("创建不成功!");
    case Kind::RemoveFailed:
        return QStringLiteral("删除出错！");
    case Kind::RestoreFailed:
        return QStringLiteral("删除出错，帐套没有恢复！");
    case Kind::EmptyAcctName:
        return QStringLiteral("帐套名称不能为空,请重新输入!");
    case Kind::DbNameTooLong:
        return QStringLiteral("数据库名不能超过%1个字符,请重新输入!").arg(AccountSets::MaxDbNameLength);
    case Kind::AcctNameTooLong:
        return QStringLiteral("帐套名称不能超过%1个字符,请重新输入!").arg(AccountSets::MaxAcctNameLength);
    }
    return QString();
}

namespace {

// Progress is optional: an empty callback is skipped, so the operations can report without
// checking.
void report(const ProgressFn &progress, int value)
{
    if (progress)
        progress(value);
}

// Undoes a creation that failed further on; the first failure is the one
// reported.
void dropQuietly(AccountStore &store, bool made, const QString &dbName)
{
    // False means the store's create call never returned. Nothing is dropped then, because a
    // database of that name may have been there before.
    if (!made)
        return;
    try {
        store.dropCreated(dbName);
    } catch (const DbError &e) {
        qWarning("cannot remove %s again: %s", qPrintable(dbName), qPrintable(e.message()));
    }
}

// A creation that failed for want of room or rights names the cause,
// where the store found it (StorageFailure) or where the engine's text
// tells it (`place`: where the sets are kept); never the template.
AccountSetError creationFailed(AccountSetError::Kind kind, const DbError &e, const QString &place)
{
    // A StorageFailure already carries its own cause, so it is asked first. It is found only
    // because the handlers catch by reference, which keeps the exception's real type.
    if (const auto *storage = dynamic_cast<const StorageFailure *>(&e))
        return AccountSetError(kind, storage->detail(), storage->message());
    const StorageFault said = storageFaultOfEngineText(e.message());
    return AccountSetError(kind, e.message(), namesCause(said) ? storageFaultText(said, place) : QString());
}

} // namespace

AccountSets::AccountSets(const ServerConfig &config) : m_config(config) {}

AccountSets::~AccountSets() = default;

void AccountSets::open()
{
    // Starts from nothing, so open() may be called again on an open object. Any failure below
    // closes both halves once more, and isOpen() never reports a half-finished open.
    close();
    try {
        openMasterDatabase(m_catalogue, m_config.requireMasterParams());
        const QString table = QStringLiteral("VuroZededizu");
        if (!m_catalogue.tableExists(table)) {
            try {
                schema::createCatalogue(m_catalogue);
            } catch (const DbError &) {
                // Another counter may have made it meanwhile.
                if (!m_catalogue.tableExists(table))
                    throw;
            }
        }
        m_store = AccountStore::create(m_config);
    } catch (...) {
        close();
        throw;
    }
}

void AccountSets::close()
{
    m_store.reset();
    m_catalogue.close();
}

bool AccountSets::isOpen() const
{
    return m_store && m_catalogue.isOpen();
}

// isOpen() knows only this side's state. A small query makes the round trip that reveals a
// connection lost since open().
bool AccountSets::isReachable()
{
    if (!isOpen())
        return false;
    try {
        m_catalogue.scalar(QStringLiteral("SELECT 1"));
        return true;
    } catch (const DbError &) {
        return false;
    }
}

AccountStore &AccountSets::store()
{
    if (!isOpen())
        throw DbError(DbError::Kind::Connection, QStringLiteral("数据库连接没有打开"));
    return *m_store;
}

// The call to store() is made for its exception alone: it turns use before open() into a
// connection error.
Database &AccountSets::usableCatalogue()
{
    store();
    return m_catalogue;
}

QList<AccountSetRow> AccountSets::rows()
{
    QList<AccountSetRow> out;
    // The values are read by position, so the column order here must match the order of the fields
    // filled below.
    SqlQuery q(usableCatalogue(), QStringLiteral("SELECT Id, DBName, AcctName, Dates FROM VuroZededizu ORDER BY Id"));
    q.exec();
    while (q.next())
        out << AccountSetRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDateTime()};
    return out;
}

int AccountSets::prune()
{
    int removed = 0;
    // rows() has read the whole list before the loop starts, so deleting does not disturb a
    // running query. A row goes only after exists() has answered false; an exception from it ends
    // the loop with that row still listed.
    for (const AccountSetRow &r : rows()) {
        if (store().exists(r.dbName))
            continue;
        m_catalogue.exec(QStringLiteral("DELETE FROM VuroZededizu WHERE Id = ?"), {r.id});
        ++removed;
    }
    return removed;
}

void AccountSets::removeRestoreLeftovers()
{
    // Tidying up must not stop the caller: a database error, including the one store() throws when
    // nothing is open, is logged and dropped.
    try {
        store().removeRestoreLeftovers();
    } catch (const DbError &e) {
        qWarning("restore leftovers not removed: %s", qPrintable(e.message()));
    }
}

// The two zeros are fixed text, not padding: 3 gives Qel003 and 12 gives Qel0012.
QString AccountSets::proposedDbName(int n)
{
    return QStringLiteral("Qel00") + QString::number(n);
}

QString AccountSets::proposedAcctName(int n)
{
    return QStringLiteral("晨帆帐套Qel00") + QString::number(n);
}

bool AccountSets::isValidDbName(const QString &name)
{
    // A leading letter, then letters or digits, the catalogue's length at most.
    return isSqlIdentifier(name, {.maxLength = MaxDbNameLength, .allowUnderscore = false});
}

// Uses neither the catalogue nor the store, so it can be asked before open().
bool AccountSets::canCreateAndRemove() const
{
    return m_config.isOnThisComputer(GetComputerNameText());
}

// Compares with the configured login and sends nothing to the server. The user is checked first,
// so a wrong pair is reported as WrongUser.
void AccountSets::checkServerLogin(const QString &userId, const QString &password) const
{
    if (!sameCode(userId, m_config.userId))
        throw AccountSetError(AccountSetError::Kind::WrongUser);
    if (foldCodeCase(password) != foldCodeCase(m_config.password))
        throw AccountSetError(AccountSetError::Kind::WrongPassword);
}

// The column name is put into the statement as text and must be a constant from the code; only the
// value is bound. Case is ignored, so "Abc" counts as taken when "abc" is listed.
bool AccountSets::catalogueHas(const QString &column, const QString &value)
{
    bool found = false;
    usableCatalogue().scalar(QStringLiteral("SELECT 1 FROM VuroZededizu WHERE %1")
                           .arg(m_catalogue.dialect().equalsNoCase(column, QStringLiteral("?"))),
                       {value}, &found);
    return found;
}

// Writes through the catalogue connection, so the row belongs to the transaction the caller has
// open and lasts only if that commits.
void AccountSets::insertRow(const QString &dbName, const QString &acctName)
{
    m_catalogue.exec(QStringLiteral("INSERT INTO VuroZededizu (DBName, AcctName, Dates, IsShow, IsUse, StyleId) "
                                    "VALUES (?, ?, ?, 0, 0, 1)"),
                     {dbName, acctName, Clock::today()});
}

void AccountSets::createSample(const NewAccountRequest &request, const ProgressFn &progress)
{
    QDir().mkpath(AppFilePath(QStringLiteral("Data")));
    checkServerLogin(request.userId, request.password);
    AccountStore &sets = store();
    if (sets.sampleAttached(m_catalogue))
        throw AccountSetError(AccountSetError::Kind::SampleAttached);
    report(progress, 10);
    bool made = false;
    try {
        Transaction t(m_catalogue);
        sets.createSample();
        // Set only once the store's call has returned, so the handler drops nothing that this run
        // did not make.
        made = true;
        report(progress, 50);
        insertRow(AccountStore::sampleName(), sampleAcctName());
        t.commit();
        report(progress, 100);
    } catch (const DbError &e) {
        dropQuietly(sets, made, AccountStore::sampleName());
        throw creationFailed(AccountSetError::Kind::SampleFailed, e, setsPlace());
    }
}

void AccountSets::create(const NewAccountRequest &request, const ProgressFn &progress)
{
    QDir().mkpath(AppFilePath(QStringLiteral("Data")));
    checkServerLogin(request.userId, request.password);
    // Works on a copy so that the trimmed names are the ones checked, stored and used for the
    // database alike: " Shop " is compared and saved as "Shop".
    NewAccountRequest r = request;
    r.dbName = trimBlanks(r.dbName);
    r.acctName = trimBlanks(r.acctName);
    // A set without a name would be a blank row of the list.
    if (r.acctName.isEmpty())
        throw AccountSetError(AccountSetError::Kind::EmptyAcctName);
    // The catalogue keeps no more than this: a longer name would be cut (or
    // refused by the server) and the set made under another name.
    if (r.acctName.size() > MaxAcctNameLength)
        throw AccountSetError(AccountSetError::Kind::AcctNameTooLong);
    // isValidDbName refuses an overlong name too, but as InvalidDbName. Testing the length first
    // gives the user the message that states the limit.
    if (r.dbName.size() > MaxDbNameLength)
        throw AccountSetError(AccountSetError::Kind::DbNameTooLong);
    if (catalogueHas(QStringLiteral("AcctName"), r.acctName))
        throw AccountSetError(AccountSetError::Kind::DuplicateAcctName);
    // The name becomes a file or database name and cannot be bound: only
    // what the window's note allows gets that far.
    if (!isValidDbName(r.dbName))
        throw AccountSetError(AccountSetError::Kind::InvalidDbName);
    if (catalogueHas(QStringLiteral("DBName"), r.dbName))
        throw AccountSetError(AccountSetError::Kind::DuplicateDbName);
    AccountStore &sets = store();
    report(progress, 10);
    bool made = false;
    try {
        Transaction t(m_catalogue);
        report(progress, 20);
        // The database must exist before writeOptionsRow can connect to it. The catalogue row
        // comes last, so a failure at either step leaves a database that the handler can drop by
        // name.
        sets.createFromTemplate(r.dbName);
        made = true;
        report(progress, 60);
        // The options row first: a set never shows in the list without it.
        writeOptionsRow(r);
        insertRow(r.dbName, r.acctName);
        t.commit();
        report(progress, 100);
    } catch (const DbError &e) {
        dropQuietly(sets, made, r.dbName);
        throw creationFailed(AccountSetError::Kind::CreateFailed, e, setsPlace());
    }
}

// Runs on a connection of its own to the new set and commits there, before the caller's catalogue
// transaction does. If the caller fails afterwards, this row is not rolled back but goes with the
// dropped database.
void AccountSets::writeOptionsRow(const NewAccountRequest &r)
{
    auto db = openAccountSet(r.dbName);
    Transaction t(*db);
    // Clears a row already stored under this name, so the insert below leaves exactly one.
    db->exec(QStringLiteral("DELETE FROM tReportTitle WHERE %1")
                 .arg(db->dialect().equalsNoCase(QStringLiteral("DbName"), QStringLiteral("?"))),
             {r.dbName});
    // A new set starts with stock management on, no management fee, both
    // whole-bill discounts on and the backup question on exit.
    db->exec(QStringLiteral("INSERT INTO tReportTitle (DbName, AcctName, CorpName, CorpTel, CorpAddr, StartDate, "
                            "isStock, isHgf, Hgf, IsZdisc, IscZdisc, IsBackup) "
                            "VALUES (?, ?, ?, ?, ?, ?, 1, 0, 0, 1, 1, 1)"),
             {r.dbName, r.acctName, trimBlanks(r.corpName), trimBlanks(r.corpTel), trimBlanks(r.corpAddr),
              r.startDate});
    t.commit();
}

std::unique_ptr<Database> AccountSets::openAccountSet(const QString &dbName) const
{
    auto db = std::make_unique<Database>();
    openAccountDatabase(*db, m_config.requireAccountParams(dbName));
    return db;
}

// Names the place for failure messages: the Data folder for the embedded engine, otherwise a text
// made from the server's host.
QString AccountSets::setsPlace() const
{
    return m_config.isEmbedded() ? AppFilePath(QStringLiteral("Data")) : serverPlace(m_config.host());
}

// Only the embedded engine keeps a set in a file this program can test; with a server the call
// does nothing.
void AccountSets::checkWritable(const QString &dbName) const
{
    if (m_config.isEmbedded())
        checkSetWritable(ServerConfig::embeddedFile(dbName));
}

void AccountSets::remove(const AccountSetRow &row, const ProgressFn &progress)
{
    // Declared outside the try block because the handler needs it to undo and the code after the
    // commit needs it to finish.
    std::unique_ptr<PendingRemoval> pending;
    try {
        AccountStore &sets = store();
        Transaction t(m_catalogue);
        pending = sets.remove(row.dbName);
        report(progress, 30);
        report(progress, 60);
        // The selected row only: another set may carry the same name.
        m_catalogue.exec(QStringLiteral("DELETE FROM VuroZededizu WHERE Id = ?"), {row.id});
        report(progress, 70);
        t.commit();
    } catch (const DbError &e) {
        // Still null when the store's own remove() threw or was never reached; there is then
        // nothing to put back, and RemoveFailed is reported directly.
        if (pending) {
            try {
                pending->undo();
            } catch (const DbError &u) {
                // The set is neither removed nor back in place: the user
                // must hear where its database is kept.
                throw AccountSetError(AccountSetError::Kind::RestoreFailed, u.message() + QLatin1Char('\n') + e.message());
            }
        }
        throw AccountSetError(AccountSetError::Kind::RemoveFailed, e.message());
    }
    // Reached only after the catalogue row's deletion is committed. Finishing earlier would take
    // away the undo that the handler relies on if the delete or the commit fails.
    pending->finish();
    report(progress, 100);
}

} // namespace qz
