#include "app/shell/AccountStore.h"
#include "tests/app/shell/ShellTestSupport.h"

#include <QtTest>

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
    void refusedFiles_data();
    void refusedFiles();
    void restoreWhileTheSetIsHeld_data() { addEngineRows(); }
    void restoreWhileTheSetIsHeld();
    void shrinkKeepsTheData_data() { addEngineRows(); }
    void shrinkKeepsTheData();
    void noBackupOfAMissingSet_data() { addEngineRows(); }
    void noBackupOfAMissingSet();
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
        admin.scalar(QStringLiteral("SELECT 1 FROM pg_database WHERE datname IN (?, ?)"),
                     {fixture.config.accountDatabase(kSet) + QStringLiteral("_restoring"),
                      fixture.config.accountDatabase(kSet) + QStringLiteral("_replaced")},
                     &found);
        return found;
    }
    QString file(const QString &name) const { return fixture.app.file(name); }
    ShellFixture fixture;
    std::unique_ptr<AccountStore> store;
};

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
    {
        auto db = s.open();
        addOperator(*db, QStringLiteral("Op1"));
    }
    const QStringList before = operatorsOfSet(s);
    // A folder with a quote in its name: paths never reach SQL as text.
    const QString file = s.file(QStringLiteral("Back'up/YY110503.bak"));
    s.store->backup(kSet, file);
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".part")));
    QVERIFY(s.store->validateBackup(file));
    {
        auto db = s.open();
        addOperator(*db, QStringLiteral("Op2"));
        db->exec(QStringLiteral("DELETE FROM t_UserDB WHERE UserCode = ?"), {QStringLiteral("Op1")});
    }
    QVERIFY(operatorsOfSet(s) != before);
    s.store->restore(kSet, file);
    QCOMPARE(operatorsOfSet(s), before);
    QVERIFY(!s.restoreLeftovers());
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
    store->restore(kSet, file);
    Database copy;
    openAccountDatabase(copy, elsewhere.config.requireAccountParams(kSet));
    const QStringList ops = operatorsOf(copy);
    QVERIFY(ops.contains(QStringLiteral("Committed")));
    QVERIFY(!ops.contains(QStringLiteral("Pending")));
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

QTEST_GUILESS_MAIN(TestAccountBackup)
#include "tst_accountbackup.moc"
