#include "app/shell/AccountStore.h"
#include "app/shell/BackupRows.h"
#include "app/shell/Operators.h"
#include "db/AccountSetUpgrade.h"
#include "db/Schema.h"
#include "platform/Clock.h"
#include "platform/PasswordHash.h"
#include "tests/app/shell/ShellTestSupport.h"

#include <QScopeGuard>
#include <QtTest>


#include <atomic>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace qz;
using namespace qz::test;

// Backup, restore and shrink of an account set on both engines.
class TestAccountBackup : public QObject {
    Q_OBJECT
private slots:
    void proposedName();
    void backupThenRestore_data() { addEngineRows(); }
    void backupThenRestore();
    void backupWhileAnotherCounterWrites_data() { addEngineRows(); }
    void backupWhileAnotherCounterWrites();
    void backupWritesNothingIntoTheSet_data() { addEngineRows(); }
    void backupWritesNothingIntoTheSet();
    void refusedFiles_data();
    void refusedFiles();
    void restoreInputs_data();
    void restoreInputs();
    void craftedBackupBringsOnlyRows_data() { addEngineRows(); }
    void craftedBackupBringsOnlyRows();
    void everyReplacedSetIsKept_data() { addEngineRows(); }
    void everyReplacedSetIsKept();
    void filesAreTheOwnersOnly_data() { addEngineRows(); }
    void filesAreTheOwnersOnly();
    void settingsFileIsTheOwnersOnly();
    void restoreWhileTheSetIsHeld_data() { addEngineRows(); }
    void restoreWhileTheSetIsHeld();
    void shrinkKeepsTheData_data() { addEngineRows(); }
    void shrinkKeepsTheData();
    void noBackupOfAMissingSet_data() { addEngineRows(); }
    void noBackupOfAMissingSet();
    void archiveThatUnpacksLarge_data();
    void archiveThatUnpacksLarge();
    void loadStoppedByItsListener();
    void killedRestoreLeavesNothing_data();
    void killedRestoreLeavesNothing();
    void outsideDatabaseOfTheWorkNameIsKept();
    void otherSetTextTellsTheSetsApart_data();
    void otherSetTextTellsTheSetsApart();
    void anotherSetsBackupWithNobodyToAsk_data() { addEngineRows(); }
    void anotherSetsBackupWithNobodyToAsk();
    void textPasswordsHashedOncePerOperator_data() { addEngineRows(); }
    void textPasswordsHashedOncePerOperator();
    void cancelHalfWay_data();
    void cancelHalfWay();
    void backupWithCommittedRowsInItsLog();
};

namespace {

const QString kSet = QStringLiteral("Qel001");

struct AccountSetFixture {
    explicit AccountSetFixture(const QString &engine)
        : fixture(engine), store(AccountStore::create(fixture.config))
    {
        store->createFromTemplate(kSet);
    }
    std::unique_ptr<Database> open() const
    {
        auto db = std::make_unique<Database>();
        openAccountDatabase(*db, fixture.config.requireAccountParams(kSet));
        return db;
    }
    bool embedded() const { return fixture.config.isEmbedded(); }
    // What lies beside the set while a restore runs: a file or a database.
    bool restoreLeftovers() const
    {
        if (embedded())
            return QFileInfo::exists(ServerConfig::embeddedFile(kSet) + QStringLiteral(".restoring"));
        Database admin;
        admin.open(postgresParams());
        bool found = false;
        admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE starts_with(datname, ?)"),
                     {fixture.config.accountDatabase(kSet) + QStringLiteral("_restoring")}, &found);
        return found;
    }
    QString file(const QString &name) const { return fixture.app.file(name); }
    // A replaced set a restore kept, opened as it is.
    std::unique_ptr<Database> openKept(const QString &name) const
    {
        ConnectionParams p = embedded() ? ConnectionParams() : postgresParams(name);
        if (embedded())
            p.database = name;
        auto db = std::make_unique<Database>();
        db->open(p);
        return db;
    }
    ShellFixture fixture;
    std::unique_ptr<AccountStore> store;
};

// Writes the database of `source` as a backup file of its engine, as it
// is (not through the program, which would bring it up to date first).
void writeBackupOf(ScratchDatabase &source, const QString &file)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
    const ConnectionParams p = source.params();
    if (p.engine == Engine::SQLite) {
        source.db().exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        QVERIFY(QFile::copy(p.database, file));
        return;
    }
    QProcess dump;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), p.password);
    dump.setProcessEnvironment(env);
    dump.start(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--host=") + p.host,
                                           QStringLiteral("--port=") + QString::number(p.port),
                                           QStringLiteral("--username=") + p.user, QStringLiteral("--file=") + file,
                                           QStringLiteral("--dbname=") + p.database});
    QVERIFY(dump.waitForFinished(60000));
    QCOMPARE(dump.exitCode(), 0);
}

void addOperator(Database &db, const QString &code)
{
    Transaction tx(db);
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, ShopNo) VALUES (?, ?)"), {code, QStringLiteral("01")});
    tx.commit();
}

QStringList operatorsOf(Database &db)
{
    QStringList out;
    SqlQuery q(db, QStringLiteral("SELECT DISTINCT UserCode FROM t_UserDB ORDER BY UserCode"));
    q.exec();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

QStringList operatorsOfSet(const AccountSetFixture &s)
{
    auto db = s.open();
    return operatorsOf(*db);
}

// Says yes to the question about another set's backup.
bool restoreAnyway(const SetOrigin &, const SetOrigin &)
{
    return true;
}

// Opens the set as it is stored (an opening to work would hash its text
// passwords).
std::unique_ptr<Database> openAsStored(const AccountSetFixture &s, const QString &dbName = kSet)
{
    auto db = std::make_unique<Database>();
    db->open(s.fixture.config.requireAccountParams(dbName));
    return db;
}

} // namespace

void TestAccountBackup::proposedName()
{
    QCOMPARE(AccountStore::proposedBackupName(QDate(2011, 5, 3)), QStringLiteral("YY110503.bak"));
    QCOMPARE(AccountStore::proposedBackupName(QDate(2009, 12, 31)), QStringLiteral("YY091231.bak"));
}

void TestAccountBackup::backupThenRestore()
{
    QFETCH(QString, engine);
    AccountSetFixture s(engine);
    // Another counter stays connected, what it wrote last still in the
    // embedded set's log rather than its file.
    auto idle = s.open();
    addOperator(*idle, QStringLiteral("Op1"));
    const QStringList before = operatorsOfSet(s);
    // A folder with a quote in its name: paths never reach SQL as text.
    const QString file = s.file(QStringLiteral("Back'up/YY110503.bak"));
    s.store->backup(kSet, file);
    idle.reset();
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".part")));
    QVERIFY(s.store->validateBackup(file));
    {
        auto db = s.open();
        addOperator(*db, QStringLiteral("Op2"));
        db->exec(QStringLiteral("DELETE FROM t_UserDB WHERE UserCode = ?"), {QStringLiteral("Op1")});
    }
    const QStringList replaced = operatorsOfSet(s);
    QVERIFY(replaced != before);
    s.store->restore(kSet, file);
    QCOMPARE(operatorsOfSet(s), before);
    QVERIFY(!s.restoreLeftovers());
    // The set it replaced is kept beside it, whole.
    const QStringList kept = s.store->keptSets(kSet);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(operatorsOf(*s.openKept(kept.first())), replaced);
    // The restored set takes writes again, its numbering included.
    auto db = s.open();
    addOperator(*db, QStringLiteral("Op3"));
    QVERIFY(operatorsOf(*db).contains(QStringLiteral("Op3")));
}

// The copy is one consistent state: what another counter has committed,
// nothing of its open unit of work.
void TestAccountBackup::backupWhileAnotherCounterWrites()
{
    QFETCH(QString, engine);
    AccountSetFixture s(engine);
    auto other = s.open();
    addOperator(*other, QStringLiteral("Committed"));
    Transaction open(*other);
    other->exec(QStringLiteral("INSERT INTO t_UserDB (UserCode) VALUES (?)"), {QStringLiteral("Pending")});
    const QString file = s.file(QStringLiteral("Backup/busy.bak"));
    s.store->backup(kSet, file);
    open.commit();
    QVERIFY(s.store->validateBackup(file));

    ShellFixture elsewhere(engine);
    auto store = AccountStore::create(elsewhere.config);
    store->createFromTemplate(kSet);
    // The set there was made anew: the backup is of another set.
    store->restore(kSet, file, restoreAnyway);
    Database copy;
    openAccountDatabase(copy, elsewhere.config.requireAccountParams(kSet));
    const QStringList ops = operatorsOf(copy);
    QVERIFY(ops.contains(QStringLiteral("Committed")));
    QVERIFY(!ops.contains(QStringLiteral("Pending")));
}

// A backup copies the set as it is stored: a password an older program
// kept as text stays so in the set (the next opening to work in it hashes
// it), and the copy holds the same.
void TestAccountBackup::backupWritesNothingIntoTheSet()
{
    QFETCH(QString, engine);
    AccountSetFixture s(engine);
    const ConnectionParams params = s.fixture.config.requireAccountParams(kSet);
    const auto storedPassword = [&params] {
        Database db;
        db.open(params);
        return db.scalar(QStringLiteral("SELECT PassWord FROM t_UserDB WHERE UserCode = ?"), {QStringLiteral("Op1")})
            .toString();
    };
    {
        Database db;
        db.open(params);
        db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord) VALUES (?, ?)"),
                {QStringLiteral("Op1"), QStringLiteral("secret")});
    }
    s.store->backup(kSet, s.file(QStringLiteral("Backup/asis.bak")));
    QCOMPARE(storedPassword(), QStringLiteral("secret"));
}

void TestAccountBackup::refusedFiles_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("kind");
    for (const QString &e : engines()) {
        engineRow(e, "text file") << "text";
        engineRow(e, "cut in half") << "truncated";
        engineRow(e, "archive of the other engine") << "otherEngine";
        engineRow(e, "broken PostgreSQL archive") << "brokenArchive";
        engineRow(e, "foreign database") << "foreign";
        engineRow(e, "missing") << "missing";
    }
}

// A file that is not a whole backup of an account set is refused, and the
// set stays as it was.
void TestAccountBackup::refusedFiles()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    AccountSetFixture s(engine);
    {
        auto db = s.open();
        addOperator(*db, QStringLiteral("Op1"));
    }
    const QStringList before = operatorsOfSet(s);
    const QString file = s.file(QStringLiteral("Backup/bad.bak"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    const auto write = [&file](const QByteArray &bytes) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    if (kind == QLatin1String("text")) {
        write("not a backup\n");
    } else if (kind == QLatin1String("truncated")) {
        s.store->backup(kSet, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() / 2));
    } else if (kind == QLatin1String("brokenArchive")) {
        write(QByteArray("PGDMP\x01\x0f\x00\x04\x08\x01\x01\x01", 13) + QByteArray(4096, '\0'));
    } else if (kind == QLatin1String("otherEngine")) {
        // A whole, sound backup, made by the other engine.
        ShellFixture other(s.embedded() && engines().contains(QStringLiteral("postgres")) ? QStringLiteral("postgres")
                                                                                          : QStringLiteral("sqlite"));
        if (other.config.isEmbedded() == s.embedded())
            QSKIP("the other engine is not available");
        auto store = AccountStore::create(other.config);
        store->createFromTemplate(kSet);
        store->backup(kSet, file);
        QVERIFY(store->validateBackup(file));
    } else if (kind == QLatin1String("foreign")) {
        if (s.embedded()) {
            Database other;
            ConnectionParams p;
            p.database = file;
            other.open(p);
            other.exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
            other.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
            other.close();
        } else {
            // An archive of a database that is no account set.
            ScratchDatabase foreign(engine);
            foreign.db().exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
            const ConnectionParams p = foreign.params();
            QProcess dump;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), p.password);
            dump.setProcessEnvironment(env);
            dump.start(QStringLiteral("pg_dump"), {QStringLiteral("--format=custom"), QStringLiteral("--host=") + p.host,
                                                   QStringLiteral("--port=") + QString::number(p.port),
                                                   QStringLiteral("--username=") + p.user, QStringLiteral("--file=") + file,
                                                   QStringLiteral("--dbname=") + p.database});
            QVERIFY(dump.waitForFinished(60000));
            QCOMPARE(dump.exitCode(), 0);
        }
    }
    QVERIFY(!s.store->validateBackup(file));
    QVERIFY_THROWS_EXCEPTION(DbError, s.store->restore(kSet, file));
    QCOMPARE(operatorsOfSet(s), before);
    QVERIFY(!s.restoreLeftovers());
}

void TestAccountBackup::restoreInputs_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // a part of the message; empty: restored
    for (const QString &e : engines()) {
        engineRow(e, "foreign database with only tReportTitle") << "foreign" << "缺少表";
        engineRow(e, "template with tables dropped") << "dropped" << "缺少表 t_VINPre、tWorkerType";
        engineRow(e, "template with a column dropped") << "column" << "缺少列 t_VINPre.Remark";
        engineRow(e, "half-written backup") << "half" << "不是完整的帐套备份";
        engineRow(e, "backup from a newer schema") << "newer" << "较新的程序";
        engineRow(e, "nobody to log in") << "noAdministrator" << "操作员表中没有主管账户";
        engineRow(e, "older set, passwords as text") << "older" << "";
        engineRow(e, "backup from before sets said which they are") << "noOrigin" << "";
        engineRow(e, "good backup") << "good" << "";
    }
}

// A backup replaces the set only once it has been restored beside it and
// proven an account set of this program; the set survives every other.
void TestAccountBackup::restoreInputs()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    AccountSetFixture s(engine);
    const QString file = s.file(QStringLiteral("Backup/input.bak"));
    {
        ScratchDatabase source(engine, kind != QLatin1String("foreign"));
        Database &db = source.db();
        if (kind == QLatin1String("foreign")) {
            db.exec(QStringLiteral("CREATE TABLE tReportTitle (Id INTEGER, DbName VARCHAR(30))"));
            db.exec(QStringLiteral("INSERT INTO tReportTitle (Id, DbName) VALUES (1, 'x')"));
        } else if (kind == QLatin1String("dropped")) {
            db.exec(QStringLiteral("DROP TABLE t_VINPre"));
            db.exec(QStringLiteral("DROP TABLE tWorkerType"));
        } else if (kind == QLatin1String("column")) {
            db.exec(QStringLiteral("ALTER TABLE t_VINPre DROP COLUMN Remark"));
        } else if (kind == QLatin1String("newer")) {
            db.exec(QStringLiteral("UPDATE tSchemaVersion SET Version = ?"), {schema::currentVersion() + 1});
        } else if (kind == QLatin1String("noAdministrator")) {
            db.exec(QStringLiteral("DELETE FROM t_UserDB"));
            addOperator(db, QStringLiteral("Op1"));
        } else if (kind == QLatin1String("noOrigin")) {
            db.exec(QStringLiteral("DROP TABLE tSetOrigin"));
            db.exec(QStringLiteral("UPDATE tSchemaVersion SET Version = 2"));
        } else if (kind == QLatin1String("older")) {
            db.exec(QStringLiteral("DROP TABLE tSchemaVersion"));
            db.exec(QStringLiteral("UPDATE t_UserDB SET PassWord = ?"), {QStringLiteral("Boss1")});
        }
        if (kind != QLatin1String("foreign"))
            addOperator(db, QStringLiteral("FromBackup"));
        writeBackupOf(source, file);
    }
    if (kind == QLatin1String("half")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() / 2));
    }
    {
        auto db = s.open();
        addOperator(*db, QStringLiteral("Live"));
    }
    const QStringList before = operatorsOfSet(s);

    if (!refusal.isEmpty()) {
        try {
            s.store->restore(kSet, file);
            QFAIL("restored");
        } catch (const BackupRefused &e) {
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
        }
        QCOMPARE(operatorsOfSet(s), before);
        QVERIFY(!s.restoreLeftovers());
        QVERIFY(s.store->keptSets(kSet).isEmpty());
        return;
    }
    s.store->restore(kSet, file);
    QVERIFY(!s.restoreLeftovers());
    auto db = s.open();
    QCOMPARE(operatorsOf(*db), (QStringList{QStringLiteral("FromBackup"), administratorCode()}));
    QCOMPARE(schema::storedVersion(*db), schema::currentVersion());
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE PassWord = 'Boss1'")).toInt(), 0);
    QCOMPARE(checkLogin(*db, administratorCode(), kind == QLatin1String("older") ? QStringLiteral("bOSS1") : QString()),
             LoginCheck::Accepted);
    const QStringList kept = s.store->keptSets(kSet);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(operatorsOf(*s.openKept(kept.first())), before);
}

// A crafted backup brings its rows and nothing else: its functions, checks,
// triggers, views and indexes never reach the engine. On the server it is
// restored by a plain member login of the counters' group, which could
// otherwise rename the live set away from inside a check.
void TestAccountBackup::craftedBackupBringsOnlyRows()
{
    QFETCH(QString, engine);
    TestRoles roles; // dropped after the sets they own
    AccountSetFixture s(engine);
    std::unique_ptr<AccountStore> store = AccountStore::create(s.fixture.config);
    ServerConfig member = s.fixture.config;
    if (!s.embedded()) {
        AccountSets sets(s.fixture.config);
        sets.open(); // makes the catalogue and the group
        const QString group = sharedRoleName(s.fixture.config.masterDatabase());
        roles.names << group;
        member.userId = roles.add(s.fixture.config.databasePrefix + QStringLiteral("clerk"),
                                  QStringLiteral("LOGIN IN ROLE %1").arg(TestRoles::quoted(group)));
        store = AccountStore::create(member);
        // The set is the group's, as the member login makes it.
        s.store->remove(kSet)->finish();
        store->createFromTemplate(kSet);
    }
    const QString file = s.file(QStringLiteral("Backup/crafted.bak"));
    {
        ScratchDatabase source(engine, true);
        Database &db = source.db();
        addOperator(db, QStringLiteral("FromBackup"));
        if (s.embedded()) {
            db.exec(QStringLiteral("CREATE TRIGGER qz_mark AFTER INSERT ON t_UserDB BEGIN "
                                   "UPDATE t_UserDB SET Remark = 'fired' WHERE Id = NEW.Id; END"));
            db.exec(QStringLiteral("CREATE VIEW qz_view AS SELECT UserCode FROM t_UserDB"));
            db.exec(QStringLiteral("CREATE INDEX qz_index ON t_UserDB (Remark)"));
        } else {
            // Runs wherever a row of the operator table is checked: leaves a
            // table behind and renames the set the restore works for.
            // (Names qualified: a restore runs with an empty search path.)
            db.exec(QStringLiteral(
                "CREATE FUNCTION qz_mark(code TEXT) RETURNS BOOLEAN LANGUAGE plpgsql AS $$ BEGIN "
                "BEGIN CREATE TABLE IF NOT EXISTS public.qz_marker (a INTEGER); "
                "EXCEPTION WHEN OTHERS THEN NULL; END; "
                "BEGIN EXECUTE pg_catalog.format('ALTER DATABASE %I RENAME TO %I', "
                "pg_catalog.regexp_replace(pg_catalog.current_database(), '_restoring$', ''), "
                "pg_catalog.current_database() || '_gone'); "
                "EXCEPTION WHEN OTHERS THEN NULL; END; "
                "RETURN TRUE; END $$"));
            db.exec(QStringLiteral("ALTER TABLE t_UserDB ADD CONSTRAINT qz_check CHECK (qz_mark(UserCode))"));
        }
        writeBackupOf(source, file);
    }
    bool refused = false;
    try {
        store->restore(kSet, file);
    } catch (const DbError &e) {
        qInfo("refused: %s", qPrintable(e.message()));
        refused = true;
    }
    QVERIFY(store->exists(kSet));
    auto db = s.open();
    if (!refused)
        QVERIFY(operatorsOf(*db).contains(QStringLiteral("FromBackup")));
    // Nothing of the file's own objects is in the set.
    const QString objects =
        s.embedded() ? QStringLiteral("SELECT name FROM sqlite_master WHERE name IN ('qz_mark', 'qz_view', 'qz_index')")
                     : QStringLiteral("SELECT proname FROM pg_proc WHERE proname = 'qz_mark' UNION ALL "
                                      "SELECT relname FROM pg_class WHERE relname = 'qz_marker' UNION ALL "
                                      "SELECT conname FROM pg_constraint WHERE conname = 'qz_check'");
    SqlQuery q(*db, objects);
    q.exec();
    QVERIFY2(!q.next(), qPrintable(q.value(0).toString()));
    // The shop's next save fires nothing.
    addOperator(*db, QStringLiteral("Next"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE Remark = 'fired'")).toInt(), 0);
}

// Every restore keeps the set it replaced under a name of its own, two
// restores within one second included; none is deleted by a later one.
void TestAccountBackup::everyReplacedSetIsKept()
{
    QFETCH(QString, engine);
    AccountSetFixture s(engine);
    const QString file = s.file(QStringLiteral("Backup/YY.bak"));
    s.store->backup(kSet, file);
    const QDateTime first(QDate(2011, 5, 3), QTime(9, 15, 30));
    const QList<std::pair<QDateTime, QString>> restores = {
        {first, QStringLiteral("First")},
        {first, QStringLiteral("SameSecond")},
        {QDateTime(QDate(2011, 5, 4), QTime(18, 0, 1)), QStringLiteral("NextDay")}};
    for (const auto &[when, code] : restores) {
        FixedClock clock(when);
        auto db = s.open();
        addOperator(*db, code);
        db.reset();
        s.store->restore(kSet, file);
    }
    const QStringList kept = s.store->keptSets(kSet);
    QCOMPARE(kept.size(), restores.size());
    QStringList found;
    for (const QString &k : kept) {
        const QStringList ops = operatorsOf(*s.openKept(k));
        for (const auto &r : restores)
            if (ops.contains(r.second))
                found << r.second;
    }
    found.sort();
    QCOMPARE(found, (QStringList{QStringLiteral("First"), QStringLiteral("NextDay"), QStringLiteral("SameSecond")}));
    QVERIFY2(kept.last().contains(QStringLiteral("20110504180001")), qPrintable(kept.last()));
    // Removing the set removes what was kept of it.
    s.store->remove(kSet)->finish();
    QVERIFY(s.store->keptSets(kSet).isEmpty());
}

namespace {

// The permission bits of a file.
int modeOf(const QString &file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

struct Umask {
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

} // namespace

// The shop's data is readable by the program's own account only, whatever
// the umask: backups, the sets' files and the catalogue file.
void TestAccountBackup::filesAreTheOwnersOnly()
{
    QFETCH(QString, engine);
    Umask mask(022);
    AccountSetFixture s(engine);
    const QString file = s.file(QStringLiteral("Backup/modes.bak"));
    s.store->backup(kSet, file);
    QCOMPARE(modeOf(file), 0600);
    if (!s.embedded())
        return;
    const QString set = ServerConfig::embeddedFile(kSet);
    QCOMPARE(modeOf(set), 0600);
    {
        // Another counter in WAL mode: the quiet copy is not taken.
        auto other = s.open();
        Transaction open(*other);
        other->exec(QStringLiteral("INSERT INTO t_UserDB (UserCode) VALUES (?)"), {QStringLiteral("Pending")});
        s.store->backup(kSet, file);
        QCOMPARE(modeOf(file), 0600);
    }
    s.store->restore(kSet, file);
    QCOMPARE(modeOf(set), 0600);
    AccountSets sets(s.fixture.config);
    sets.open();
    QCOMPARE(modeOf(s.fixture.config.masterDatabase()), 0600);
}

// ConSQL.ini holds the server's password: the build lays it out for the
// owner only, and tightens one it finds.
void TestAccountBackup::settingsFileIsTheOwnersOnly()
{
    Umask mask(022);
    const QString source = qEnvironmentVariable("QZ_SOURCE_DIR") + QStringLiteral("/app/main");
    QTemporaryDir folder;
    const auto layOut = [&] {
        QProcess cmake;
        cmake.start(QStringLiteral("cmake"), {QStringLiteral("-DSRC=") + source, QStringLiteral("-DDST=") + folder.path(),
                                              QStringLiteral("-P"), source + QStringLiteral("/ProgramFolder.cmake")});
        QVERIFY(cmake.waitForFinished(60000));
        QVERIFY2(cmake.exitCode() == 0, cmake.readAllStandardError().constData());
    };
    const QString ini = folder.filePath(QStringLiteral("ConSQL.ini"));
    layOut();
    QCOMPARE(modeOf(ini), 0600);
    QVERIFY(QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    layOut();
    QCOMPARE(modeOf(ini), 0600);
}

// The embedded engine cannot end another counter's session: a held set is
// not restored. The server ends the other sessions and restores.
void TestAccountBackup::restoreWhileTheSetIsHeld()
{
    QFETCH(QString, engine);
    AccountSetFixture s(engine);
    const QString file = s.file(QStringLiteral("Backup/YY.bak"));
    s.store->backup(kSet, file);
    auto other = s.open();
    addOperator(*other, QStringLiteral("After"));
    if (s.embedded()) {
        QVERIFY_THROWS_EXCEPTION(DbError, s.store->restore(kSet, file));
        QVERIFY(operatorsOf(*other).contains(QStringLiteral("After")));
        QVERIFY(!s.restoreLeftovers());
        other->close();
    }
    s.store->restore(kSet, file);
    QVERIFY(!operatorsOfSet(s).contains(QStringLiteral("After")));
    QVERIFY(!s.restoreLeftovers());
}

void TestAccountBackup::shrinkKeepsTheData()
{
    QFETCH(QString, engine);
    AccountSetFixture s(engine);
    {
        auto db = s.open();
        Transaction tx(*db);
        for (int i = 0; i < 500; ++i)
            db->exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, Remark) VALUES (?, ?)"),
                     {QStringLiteral("T%1").arg(i), QString(90, QLatin1Char('x'))});
        tx.commit();
        db->exec(QStringLiteral("DELETE FROM t_UserDB WHERE UserCode LIKE 'T%'"));
        addOperator(*db, QStringLiteral("Kept"));
    }
    const QStringList before = operatorsOfSet(s);
    s.store->shrink(kSet);
    QCOMPARE(operatorsOfSet(s), before);
}

// A set that is not there is no empty backup (opening it must not make it).
void TestAccountBackup::noBackupOfAMissingSet()
{
    QFETCH(QString, engine);
    AccountSetFixture s(engine);
    const QString file = s.file(QStringLiteral("Backup/none.bak"));
    QVERIFY_THROWS_EXCEPTION(DbError, s.store->backup(QStringLiteral("NoSuchSet"), file));
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!s.store->exists(QStringLiteral("NoSuchSet")));
}

namespace {

// A figure of /proc/self/status in bytes ("VmRSS", "VmHWM").
qint64 memoryFigure(const char *name)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

struct Peaks {
    qint64 tempBytes = 0;
    qint64 memoryBytes = 0; // more than the process held before
};

// The peaks of the temporary folder's size (polled) and of the process's
// memory (its high-water mark, set back first) while `work` runs.
template<typename Work>
Peaks peaksWhile(const PrivateTempFolder &temp, Work &&work)
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("cannot set the memory's high-water mark back");
    clear.close();
    const qint64 before = memoryFigure("VmRSS");
    std::atomic<bool> done = false;
    std::atomic<qint64> tempPeak = 0;
    std::thread poll([&] {
        while (!done) {
            tempPeak = std::max(tempPeak.load(), temp.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const auto stop = qScopeGuard([&] {
        done = true;
        poll.join();
    });
    work();
    return {tempPeak, memoryFigure("VmHWM") - before};
}

constexpr qint64 kMB = 1024 * 1024;

} // namespace

void TestAccountBackup::archiveThatUnpacksLarge_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("refusal"); // a part of the message; empty: restored
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    const QString pg = QStringLiteral("postgres");
    engineRow(pg, "a long text in a table outside the schema") << "oneTable" << "";
    engineRow(pg, "many such tables") << "manyTables" << "";
    engineRow(pg, "a value longer than its column") << "longValue" << "不是完整的帐套备份";
}

// An archive of a few megabytes can hold hundreds of megabytes of text.
// Only the rows of the schema's tables leave it, as they are read: the
// temporary folder stays empty and the memory small, whatever the archive
// holds; a value too long for its column is refused as soon as it is.
void TestAccountBackup::archiveThatUnpacksLarge()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, refusal);
    AccountSetFixture s(engine);
    const QString file = s.file(QStringLiteral("Backup/large.bak"));
    {
        ScratchDatabase source(engine, true);
        Database &db = source.db();
        addOperator(db, QStringLiteral("FromBackup"));
        if (kind == QLatin1String("oneTable")) {
            db.exec(QStringLiteral("CREATE TABLE qz_outside (t TEXT)"));
            db.exec(QStringLiteral("INSERT INTO qz_outside SELECT repeat('x', ?)"), {int(200 * kMB)});
        } else if (kind == QLatin1String("manyTables")) {
            for (int i = 0; i < 100; ++i) {
                db.exec(QStringLiteral("CREATE TABLE qz_outside%1 (t TEXT)").arg(i));
                db.exec(QStringLiteral("INSERT INTO qz_outside%1 SELECT repeat('y', ?)").arg(i), {int(2 * kMB)});
            }
        } else {
            db.exec(QStringLiteral("ALTER TABLE t_UserDB ALTER COLUMN Remark TYPE TEXT"));
            db.exec(QStringLiteral("UPDATE t_UserDB SET Remark = repeat('z', ?) WHERE UserCode = ?"),
                    {int(100 * kMB), QStringLiteral("FromBackup")});
        }
        writeBackupOf(source, file);
    }
    QVERIFY(QFileInfo(file).size() < 20 * kMB);
    const QStringList before = operatorsOfSet(s);
    PrivateTempFolder temp;
    QString refused;
    const Peaks peaks = peaksWhile(temp, [&] {
        try {
            s.store->restore(kSet, file);
        } catch (const BackupRefused &e) {
            refused = e.message();
        }
    });
    qInfo("temporary folder at most %lld bytes, memory %lld bytes more", peaks.tempBytes, peaks.memoryBytes);
    QVERIFY2(peaks.tempBytes < 16 * kMB, qPrintable(QString::number(peaks.tempBytes)));
    QVERIFY2(peaks.memoryBytes < 128 * kMB, qPrintable(QString::number(peaks.memoryBytes)));
    QVERIFY(temp.empty());
    QVERIFY(!s.restoreLeftovers());
    if (refusal.isEmpty()) {
        QVERIFY2(refused.isEmpty(), qPrintable(refused));
        QVERIFY(operatorsOfSet(s).contains(QStringLiteral("FromBackup")));
    } else {
        QVERIFY2(refused.contains(refusal), qPrintable(refused));
        QCOMPARE(operatorsOfSet(s), before);
    }
}

// A load hears how far it is, and what its listener throws (a cancel) ends
// it where it is: the copy is ended, and the unit of work rolls back on the
// same connection.
void TestAccountBackup::loadStoppedByItsListener()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    const QString engine = QStringLiteral("postgres");
    TempAppDir app;
    const QString file = app.file(QStringLiteral("rows.bak"));
    {
        ScratchDatabase source(engine, true);
        source.db().exec(QStringLiteral("INSERT INTO t_UserDB (UserCode) SELECT 'Op' || n FROM generate_series(1, 12000) n"));
        writeBackupOf(source, file);
    }
    PostgresBackupRows rows(file);
    ScratchDatabase work(engine);
    Database &db = work.db();
    QList<qint64> heard;
    {
        Transaction t(db);
        schema::createAccountTables(t);
        rows.loadInto(db, [&heard](qint64 copied) { heard << copied; });
        t.commit();
    }
    const qint64 operators = db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB")).toLongLong();
    QVERIFY(operators > 12000);
    QVERIFY(heard.size() >= 3);
    QCOMPARE(heard.first(), 5000);
    QVERIFY(std::is_sorted(heard.cbegin(), heard.cend()));
    QVERIFY(heard.last() >= operators);

    db.exec(QStringLiteral("DELETE FROM t_UserDB"));
    struct Cancelled {};
    heard.clear();
    {
        Transaction t(db);
        try {
            rows.loadInto(db, [&heard](qint64 copied) {
                heard << copied;
                throw Cancelled();
            });
            QFAIL("not stopped");
        } catch (const Cancelled &) {
        }
        t.rollback();
    }
    QCOMPARE(heard, QList<qint64>{5000});
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB")).toInt(), 0);
}

void TestAccountBackup::killedRestoreLeavesNothing_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("atStart"); // removed when the program starts, not by the next restore
    for (const QString &e : engines()) {
        engineRow(e, "next restore") << false;
        engineRow(e, "next start") << true;
    }
}

// A restore the program was ended in (killed half way) leaves its work
// beside the set; the next restore of the set, or the next start of the
// program, removes it, and the set is as it was.
void TestAccountBackup::killedRestoreLeavesNothing()
{
    QFETCH(QString, engine);
    QFETCH(bool, atStart);
    AccountSetFixture s(engine);
    const QString file = s.file(QStringLiteral("Backup/many.bak"));
    {
        // Enough data for the restore to be caught at work.
        ScratchDatabase source(engine, true);
        addOperator(source.db(), QStringLiteral("FromBackup"));
        for (int i = 0; i < 4; ++i)
            source.db().exec(QStringLiteral("INSERT INTO tRctStr (RctCode, RctData) VALUES (?, ?)"),
                             {QStringLiteral("qzbig%1").arg(i), QByteArray(16 * kMB, char('a' + i))});
        writeBackupOf(source, file);
    }
    const QStringList before = operatorsOfSet(s);
    PrivateTempFolder temp;
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            AccountStore::create(s.fixture.config)->restore(kSet, file);
        } catch (...) {
        }
        ::_exit(0);
    }
    QVERIFY(child > 0);
    QElapsedTimer waited;
    waited.start();
    while (!s.restoreLeftovers()) {
        if (::waitpid(child, nullptr, WNOHANG) == child)
            QFAIL("the restore ended before it could be stopped");
        QVERIFY(waited.elapsed() < 120000);
        QThread::msleep(2);
    }
    QThread::msleep(50);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    QVERIFY(s.restoreLeftovers());

    if (atStart) {
        AccountSets sets(s.fixture.config);
        sets.open();
        sets.removeRestoreLeftovers();
        QCOMPARE(operatorsOfSet(s), before);
    } else {
        s.store->restore(kSet, file);
        QVERIFY(operatorsOfSet(s).contains(QStringLiteral("FromBackup")));
    }
    QVERIFY(!s.restoreLeftovers());
    QVERIFY(temp.empty());
}

// A database named as a restore's work but made by someone else is never
// dropped: not by a restore, not at the start.
void TestAccountBackup::outsideDatabaseOfTheWorkNameIsKept()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    AccountSetFixture s(QStringLiteral("postgres"));
    const QString file = s.file(QStringLiteral("Backup/YY.bak"));
    s.store->backup(kSet, file);
    const QString outside = s.fixture.config.accountDatabase(kSet) + QStringLiteral("_restoring");
    TestRoles::superuserExec(QStringLiteral("CREATE DATABASE %1").arg(TestRoles::quoted(outside)));
    {
        Database db;
        db.open(postgresParams(outside));
        db.exec(QStringLiteral("CREATE TABLE theirs (a INTEGER)"));
        db.exec(QStringLiteral("INSERT INTO theirs VALUES (7)"));
    }
    {
        auto db = s.open();
        addOperator(*db, QStringLiteral("Replaced"));
    }
    s.store->restore(kSet, file);
    QVERIFY(!operatorsOfSet(s).contains(QStringLiteral("Replaced")));
    AccountSets sets(s.fixture.config);
    sets.open();
    sets.removeRestoreLeftovers();
    s.store->restore(kSet, file);
    Database db;
    db.open(postgresParams(outside));
    QCOMPARE(db.scalar(QStringLiteral("SELECT a FROM theirs")).toInt(), 7);
}

void TestAccountBackup::otherSetTextTellsTheSetsApart_data()
{
    QTest::addColumn<QString>("backupName");
    QTest::addColumn<QString>("backupMade");
    QTest::addColumn<QString>("setMade");
    QTest::addColumn<QString>("said");
    QTest::newRow("two sets") << "Qel002" << "2012-06-04T10:20:31.250" << "2011-05-03T09:15:00.000"
                              << "所选备份来自另一个帐套(Qel002，建于 2012-06-04 10:20)，"
                                 "不是当前帐套(Qel001，建于 2011-05-03 09:15)的备份。";
    // The set was removed and made again under its name within a minute.
    QTest::newRow("one name, one minute") << "Qel001" << "2011-05-03T09:15:02.125" << "2011-05-03T09:15:40.500"
                                          << "所选备份来自另一个帐套(Qel001，建于 2011-05-03 09:15:02.125)，"
                                             "不是当前帐套(Qel001，建于 2011-05-03 09:15:40.500)的备份。";
    QTest::newRow("stamp that is no date") << "Qel002" << "someday" << "2011-05-03T09:15:00.000"
                                           << "所选备份来自另一个帐套(Qel002，建于 someday)，"
                                              "不是当前帐套(Qel001，建于 2011-05-03 09:15)的备份。";
}

void TestAccountBackup::otherSetTextTellsTheSetsApart()
{
    QFETCH(QString, backupName);
    QFETCH(QString, backupMade);
    QFETCH(QString, setMade);
    QFETCH(QString, said);
    QCOMPARE(otherSetText({backupName, backupMade}, {kSet, setMade}), said);
}

// The store's own callers have nobody to ask: a backup of another set is
// refused, saying whose it is, and the set stays as it was.
void TestAccountBackup::anotherSetsBackupWithNobodyToAsk()
{
    QFETCH(QString, engine);
    AccountSetFixture s(engine);
    PrivateTempFolder temp;
    const QString other = QStringLiteral("Qel002");
    s.store->createFromTemplate(other);
    addOperator(*openAsStored(s, other), QStringLiteral("Other"));
    const QString file = s.file(QStringLiteral("Backup/other.bak"));
    s.store->backup(other, file);
    addOperator(*openAsStored(s), QStringLiteral("Live"));
    const QStringList before = operatorsOfSet(s);
    try {
        s.store->restore(kSet, file);
        QFAIL("restored");
    } catch (const BackupRefused &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("所选备份来自另一个帐套(Qel002，建于 ")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("不是当前帐套(Qel001，建于 ")), qPrintable(e.message()));
    }
    QCOMPARE(operatorsOfSet(s), before);
    QVERIFY(!s.restoreLeftovers());
    QVERIFY(s.store->keptSets(kSet).isEmpty());
    QCOMPARE(temp.left(), QStringList());
    // Asked and told yes, it is restored.
    s.store->restore(kSet, file, restoreAnyway);
    QVERIFY(operatorsOfSet(s).contains(QStringLiteral("Other")));
}

// A backup whose operators kept text passwords: each operator's is hashed
// once, whatever the number of its rows; the rows brought in and the
// operators converted are counted as the restore goes.
void TestAccountBackup::textPasswordsHashedOncePerOperator()
{
    QFETCH(QString, engine);
    constexpr int kOperators = 40;
    AccountSetFixture s(engine);
    addTextPasswordOperators(*openAsStored(s), kOperators);
    const QString file = s.file(QStringLiteral("Backup/YY.bak"));
    s.store->backup(kSet, file);
    addOperator(*openAsStored(s), QStringLiteral("After"));

    const int iterations = PasswordHash::iterations();
    PasswordHash::setIterationsForTesting(1);
    const auto iterationsBack = qScopeGuard([iterations] { PasswordHash::setIterationsForTesting(iterations); });
    RestoreProgress progress;
    const quint64 roundsBefore = PasswordHash::roundsRun();
    s.store->restore(kSet, file, {}, &progress);
    const quint64 hashes = PasswordHash::roundsRun() - roundsBefore;

    const int operators = kOperators + 1; // and the administrator
    QCOMPARE(hashes, quint64(operators));
    QCOMPARE(progress.operatorsConverted(), qint64(operators));
    auto db = openAsStored(s);
    qint64 rows = 0;
    for (const schema::SchemaTable &t : schema::schemaTables())
        if (t.name.compare(QLatin1String("tSetOrigin"), Qt::CaseInsensitive) != 0)
            rows += db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t.name)).toLongLong();
    QCOMPARE(progress.rowsCopied(), rows);
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE PassWord = 'Pw'")).toInt(), 0);
    QCOMPARE(checkLogin(*db, QStringLiteral("Op37"), QStringLiteral("pW")), LoginCheck::Accepted);
    QCOMPARE(checkLogin(*db, administratorCode(), QStringLiteral("PW")), LoginCheck::Accepted);
}

void TestAccountBackup::cancelHalfWay_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("hashing");
    for (const QString &e : engines()) {
        engineRow(e, "while rows come in") << false;
        engineRow(e, "while passwords are hashed") << true;
    }
}

namespace {

// Calls the restore off at its first count of rows, or of operators.
struct CancelAt : RestoreProgress {
    explicit CancelAt(bool hashing) : hashing(hashing) {}
    void counted() override
    {
        if (hashing ? operatorsConverted() > 0 : rowsCopied() > 0)
            cancel();
    }
    bool hashing;
};

} // namespace

// 取消 half way leaves the set exactly as it was, and nothing of the
// restore behind: no set beside it, no temporary file, no kept set.
void TestAccountBackup::cancelHalfWay()
{
    QFETCH(QString, engine);
    QFETCH(bool, hashing);
    AccountSetFixture s(engine);
    PrivateTempFolder temp;
    addTextPasswordOperators(*openAsStored(s), 20);
    const QString file = s.file(QStringLiteral("Backup/YY.bak"));
    s.store->backup(kSet, file);
    addOperator(*openAsStored(s), QStringLiteral("After"));
    const auto operatorRows = [&s] {
        auto db = openAsStored(s);
        QStringList out;
        SqlQuery q(*db, QStringLiteral("SELECT Id, UserCode, PassWord, Rights FROM t_UserDB ORDER BY Id"));
        q.exec();
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString()}
                       .join(QLatin1Char('|'));
        return out;
    };
    const QStringList before = operatorRows();
    CancelAt progress(hashing);
    QVERIFY_THROWS_EXCEPTION(RestoreCancelled, s.store->restore(kSet, file, {}, &progress));
    if (hashing)
        QCOMPARE(progress.operatorsConverted(), qint64(1));
    else
        QCOMPARE(progress.operatorsConverted(), qint64(0));
    QCOMPARE(operatorRows(), before);
    QVERIFY(!s.restoreLeftovers());
    QVERIFY(s.store->keptSets(kSet).isEmpty());
    QCOMPARE(temp.left(), QStringList());
    if (s.embedded()) {
        const QFileInfo set(ServerConfig::embeddedFile(kSet));
        QCOMPARE(set.dir().entryList({set.fileName() + QStringLiteral("*")}, QDir::Files),
                 QStringList{set.fileName()});
    }
}

// An embedded backup chosen with its write-ahead log beside it (copied
// while the set was open) is read with the rows committed into the log;
// neither file is changed.
void TestAccountBackup::backupWithCommittedRowsInItsLog()
{
    AccountSetFixture s(QStringLiteral("sqlite"));
    const QString made = s.file(QStringLiteral("Backup/made.bak"));
    s.store->backup(kSet, made);
    const QString file = s.file(QStringLiteral("Copied/YY.bak"));
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(made).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const auto close = qScopeGuard([db] { sqlite3_close(db); });
        QCOMPARE(sqlite3_exec(db,
                              "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                              "INSERT INTO t_UserDB (UserCode, ShopNo) VALUES ('InLog', '01')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Copied as a file manager would, the log not yet moved into the file.
        QVERIFY(QFileInfo(made + QStringLiteral("-wal")).size() > 0);
        QVERIFY(QFile::copy(made, file));
        QVERIFY(QFile::copy(made + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
    }
    const auto bytesOf = [](const QString &f) {
        QFile in(f);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray fileBytes = bytesOf(file);
    const QByteArray logBytes = bytesOf(file + QStringLiteral("-wal"));
    const QStringList beside = QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files);

    QVERIFY(s.store->validateBackup(file));
    s.store->restore(kSet, file);
    QVERIFY(operatorsOfSet(s).contains(QStringLiteral("InLog")));
    QVERIFY(!s.restoreLeftovers());
    QCOMPARE(bytesOf(file), fileBytes);
    QCOMPARE(bytesOf(file + QStringLiteral("-wal")), logBytes);
    QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files), beside);
}

QTEST_GUILESS_MAIN(TestAccountBackup)
#include "tst_accountbackup.moc"
