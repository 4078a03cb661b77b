#include "app/shell/AccountStore.h"
#include "tests/app/shell/ShellTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

// Backup, restore and shrink of an embedded account set.
class TestAccountBackup : public QObject {
    Q_OBJECT
private slots:
    void proposedName();
    void backupThenRestore();
    void backupWhileAnotherCounterWrites();
    void refusedFiles_data();
    void refusedFiles();
    void restoreWhileTheSetIsHeld();
    void shrinkKeepsTheData();
};

namespace {

const QString kSet = QStringLiteral("Qel001");

struct EmbeddedSet {
    EmbeddedSet() : fixture(QStringLiteral("sqlite")), store(AccountStore::create(fixture.config))
    {
        store->createFromTemplate(kSet);
    }
    std::unique_ptr<Database> open() const
    {
        auto db = std::make_unique<Database>();
        db->open(fixture.config.requireAccountParams(kSet));
        return db;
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

QStringList operatorsOfSet(const EmbeddedSet &s)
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
    EmbeddedSet s;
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
    // The restored set takes writes again.
    auto db = s.open();
    addOperator(*db, QStringLiteral("Op3"));
}

// The copy is one consistent state: what another counter has committed,
// nothing of its open unit of work.
void TestAccountBackup::backupWhileAnotherCounterWrites()
{
    EmbeddedSet s;
    auto other = s.open();
    addOperator(*other, QStringLiteral("Committed"));
    Transaction open(*other);
    other->exec(QStringLiteral("INSERT INTO t_UserDB (UserCode) VALUES (?)"), {QStringLiteral("Pending")});
    const QString file = s.file(QStringLiteral("Backup/busy.bak"));
    s.store->backup(kSet, file);
    open.commit();
    QVERIFY(s.store->validateBackup(file));

    ShellFixture elsewhere(QStringLiteral("sqlite"));
    auto store = AccountStore::create(elsewhere.config);
    store->createFromTemplate(kSet);
    store->restore(kSet, file);
    Database copy;
    copy.open(elsewhere.config.requireAccountParams(kSet));
    const QStringList ops = operatorsOf(copy);
    QVERIFY(ops.contains(QStringLiteral("Committed")));
    QVERIFY(!ops.contains(QStringLiteral("Pending")));
}

void TestAccountBackup::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("text file") << "text";
    QTest::newRow("cut in half") << "truncated";
    QTest::newRow("PostgreSQL archive") << "postgres";
    QTest::newRow("other SQLite database") << "foreign";
    QTest::newRow("missing") << "missing";
}

// A file that is not a whole backup of an account set is refused, and the
// set stays as it was.
void TestAccountBackup::refusedFiles()
{
    QFETCH(QString, kind);
    EmbeddedSet s;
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
    } else if (kind == QLatin1String("postgres")) {
        write(QByteArray("PGDMP\x01\x0f\x00\x04\x08\x01\x01\x01", 13) + QByteArray(4096, '\0'));
    } else if (kind == QLatin1String("foreign")) {
        Database other;
        ConnectionParams p;
        p.database = file;
        other.open(p);
        other.exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
        other.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        other.close();
    }
    QVERIFY(!s.store->validateBackup(file));
    QVERIFY_THROWS_EXCEPTION(DbError, s.store->restore(kSet, file));
    QCOMPARE(operatorsOfSet(s), before);
    QVERIFY(!QFileInfo::exists(ServerConfig::embeddedFile(kSet) + QStringLiteral(".restoring")));
}

void TestAccountBackup::restoreWhileTheSetIsHeld()
{
    EmbeddedSet s;
    const QString file = s.file(QStringLiteral("Backup/YY.bak"));
    s.store->backup(kSet, file);
    auto other = s.open();
    addOperator(*other, QStringLiteral("After"));
    QVERIFY_THROWS_EXCEPTION(DbError, s.store->restore(kSet, file));
    QVERIFY(operatorsOf(*other).contains(QStringLiteral("After")));
    QVERIFY(!QFileInfo::exists(ServerConfig::embeddedFile(kSet) + QStringLiteral(".restoring")));
    other->close();
    s.store->restore(kSet, file);
    QVERIFY(!operatorsOfSet(s).contains(QStringLiteral("After")));
}

void TestAccountBackup::shrinkKeepsTheData()
{
    EmbeddedSet s;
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

QTEST_GUILESS_MAIN(TestAccountBackup)
#include "tst_accountbackup.moc"
