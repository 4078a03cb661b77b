#include "db/AccountSetUpgrade.h"
#include "db/Schema.h"
#include "platform/ColumnLimits.h"
#include "platform/PasswordHash.h"
#include "tests/support/TestSupport.h"

#include <QScopeGuard>
#include <QtTest>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define QZ_HEAP_MEASURED 1
#endif
#endif

using namespace qz;
using namespace qz::test;

// An account set of an older program brought up to the current version,
// its text passwords hashed; a set of a newer program refused.
class TestAccountSetUpgrade : public QObject {
    Q_OBJECT
private slots:
    void olderSetBroughtUpToDate_data() { addEngineRows(); }
    void olderSetBroughtUpToDate();
    void versionOneSetGetsCostTrailAndTemplates_data() { addEngineRows(); }
    void versionOneSetGetsCostTrailAndTemplates();
    void versionTwoSetGetsNewTemplates_data() { addEngineRows(); }
    void versionTwoSetGetsNewTemplates();
    void versionTwoSetRecordsWhichSetItIs_data() { addEngineRows(); }
    void versionTwoSetRecordsWhichSetItIs();
    void administratorGetsTheRightOfEachReport_data() { addEngineRows(); }
    void administratorGetsTheRightOfEachReport();
    void newerSetRefused_data() { addEngineRows(); }
    void newerSetRefused();
    void manyOperatorsHashedInLittleMemory_data() { addEngineRows(); }
    void manyOperatorsHashedInLittleMemory();
};

namespace {

// What a set made before versions were kept looks like: no version table,
// the password column as narrow as the text it held, passwords as text.
void makeOlder(Database &db)
{
    db.execScript(QStringLiteral("DROP TABLE tSchemaVersion;\n"
                                 "DROP TABLE t_UserDB;\n"
                                 "CREATE TABLE t_UserDB (\n"
                                 "  Id {IDENTITY},\n"
                                 "  UserCode VARCHAR(20) NOT NULL,\n"
                                 "  PassWord VARCHAR(30) NULL,\n"
                                 "  Rights VARCHAR(100) NULL,\n"
                                 "  ShopNo VARCHAR(10) NULL,\n"
                                 "  Remark VARCHAR(100) NULL\n"
                                 ");\n"
                                 "CREATE INDEX ixUserDBUserCode ON t_UserDB ({CODEKEY(UserCode)});\n"));
    const QString ins = QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?, ?, ?, ?)");
    db.exec(ins, {schema::administratorCode(), QString(""), QStringLiteral("主-日结"), QStringLiteral("01")});
    db.exec(ins, {schema::administratorCode(), QString(""), QStringLiteral("主-工单管理"), QStringLiteral("01")});
    // Op1's rows disagree (a damaged set): the first row's password counts.
    db.exec(ins, {QStringLiteral("Op1"), QStringLiteral("Abc"), QStringLiteral("主-日结"), QStringLiteral("02")});
    db.exec(ins, {QStringLiteral("Op1"), QStringLiteral("zzz"), QStringLiteral("主-工单管理"), QStringLiteral("02")});
    db.exec(ins, {QStringLiteral("Op2"), QVariant(), QVariant(), QStringLiteral("03")});
    db.exec(ins, {QStringLiteral("O'Neil"), QStringLiteral("it's"), QStringLiteral("主-日结"), QStringLiteral("04")});
}

QStringList rowsOf(Database &db)
{
    QStringList out;
    SqlQuery q(db, QStringLiteral("SELECT Id, UserCode, Rights, ShopNo, PassWord FROM t_UserDB ORDER BY Id"));
    q.exec();
    while (q.next())
        out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                           q.value(4).toString()}
                   .join(QLatin1Char('|'));
    return out;
}

QStringList passwordsOf(Database &db, const QString &user)
{
    QStringList out;
    SqlQuery q(db, QStringLiteral("SELECT PassWord FROM t_UserDB WHERE UserCode = ? ORDER BY Id"));
    q.exec({user});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

bool hasIndex(Database &db, const QString &name)
{
    bool found = false;
    db.scalar(db.dialect().isSQLite() ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?")
                                      : QStringLiteral("SELECT 1 FROM pg_indexes WHERE indexname = lower(?)"),
              {name}, &found);
    return found;
}

} // namespace

// A set of the previous version: no cost trail in the stock journal and the
// opening stock, no list templates, one bill template edited by the shop.
void TestAccountSetUpgrade::versionOneSetGetsCostTrailAndTemplates()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const int templates = db.scalar(QStringLiteral("SELECT COUNT(*) FROM tRctReport")).toInt();
    QVERIFY(templates > 0);
    for (const char *table : {"tGsInOutDlt", "t_FirstIn"})
        for (const char *column : {"CostBefore", "CostAfter"})
            db.exec(QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(table), QLatin1String(column)));
    db.exec(QStringLiteral("DELETE FROM tRctReport WHERE ID <> (SELECT MIN(ID) FROM tRctReport)"));
    db.exec(QStringLiteral("UPDATE tRctReport SET ReportData = ?"), {QByteArray("edited")});
    db.exec(QStringLiteral("UPDATE tSchemaVersion SET Version = 1"));
    QVERIFY(!schema::whyNotAnAccountSet(db).isEmpty());

    schema::bringUpToDate(db);

    QCOMPARE(schema::storedVersion(db), schema::currentVersion());
    QCOMPARE(schema::whyNotAnAccountSet(db), QString());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tRctReport")).toInt(), templates);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tRctReport WHERE ReportData = ?"), {QByteArray("edited")})
                 .toInt(),
             1);
    db.exec(QStringLiteral("INSERT INTO t_FirstIn (ItemCode, StorageNo, CostBefore, CostAfter) VALUES ('M1', 'W1', 1.25, 2.5)"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT CostAfter FROM t_FirstIn")).toString().left(3), QStringLiteral("2.5"));
}

// A set of version 2 holds the templates of its day: it gets the finance
// summary's, and keeps a template the shop edited.
void TestAccountSetUpgrade::versionTwoSetGetsNewTemplates()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const int templates = db.scalar(QStringLiteral("SELECT COUNT(*) FROM tRctReport")).toInt();
    db.exec(QStringLiteral("DELETE FROM tRctReport WHERE ReportClass = ?"), {QStringLiteral("财务统计")});
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tRctReport")).toInt(), templates - 1);
    db.exec(QStringLiteral("UPDATE tRctReport SET ReportData = ? WHERE ReportClass = ?"),
            {QByteArray("edited"), QStringLiteral("入库单")});
    db.exec(QStringLiteral("UPDATE tSchemaVersion SET Version = 2"));

    schema::bringUpToDate(db);

    QCOMPARE(schema::storedVersion(db), schema::currentVersion());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tRctReport")).toInt(), templates);
    QCOMPARE(db.scalar(QStringLiteral("SELECT ReportName FROM tRctReport WHERE ReportClass = ?"),
                       {QStringLiteral("财务统计")})
                 .toString(),
             QStringLiteral("标准财务统计"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ReportData FROM tRctReport WHERE ReportClass = ?"),
                       {QStringLiteral("入库单")})
                 .toByteArray(),
             QByteArray("edited"));
}

void TestAccountSetUpgrade::olderSetBroughtUpToDate()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    makeOlder(db);
    QCOMPARE(schema::storedVersion(db), 0);
    QVERIFY(!schema::whyNotAnAccountSet(db).isEmpty());
    QStringList before;
    for (const QString &r : rowsOf(db))
        before << r.section(QLatin1Char('|'), 0, 3);

    schema::bringUpToDate(db);

    QCOMPARE(schema::storedVersion(db), schema::currentVersion());
    QCOMPARE(schema::whyNotAnAccountSet(db), QString());
    // The column holds the hash now, on both engines alike.
    QCOMPARE(ColumnLimits::of(db, QStringLiteral("t_UserDB")).column(QStringLiteral("PassWord"))->maxLength, 128);
    QVERIFY(hasIndex(db, QStringLiteral("ixUserDBUserCode")));
    // Every row is still there, under its own Id; no password is text.
    const QStringList after = rowsOf(db);
    QStringList kept;
    for (const QString &r : after) {
        kept << r.section(QLatin1Char('|'), 0, 3);
        QVERIFY2(PasswordHash::isHash(r.section(QLatin1Char('|'), 4)), qPrintable(r));
    }
    QCOMPARE(kept, before);
    // Each operator's rows agree, with the first row's password, the
    // letter case of Latin letters aside; no password is the empty one.
    const struct {
        const char *user;
        const char *right;
        const char *wrong;
    } logins[] = {{"主管账户", "", "x"}, {"Op1", "aBC", "zzz"}, {"Op2", "", " "}, {"O'Neil", "IT'S", "it’s"}};
    for (const auto &l : logins) {
        const QStringList stored = passwordsOf(db, QString::fromUtf8(l.user));
        QVERIFY(!stored.isEmpty());
        QCOMPARE(QStringList(stored.size(), stored.first()), stored);
        QVERIFY2(PasswordHash::matches(stored.first(), QString::fromUtf8(l.right)), l.user);
        QVERIFY2(!PasswordHash::matches(stored.first(), QString::fromUtf8(l.wrong)), l.user);
    }
    // Each operator got a salt of its own.
    QVERIFY(passwordsOf(db, QStringLiteral("Op2")).first() != passwordsOf(db, schema::administratorCode()).first());
    // Done once: a second opening changes nothing.
    schema::bringUpToDate(db);
    QCOMPARE(rowsOf(db), after);

    // A text password written later (an older program at another counter)
    // is hashed at the next opening.
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord) VALUES (?, ?)"),
            {QStringLiteral("Late"), QStringLiteral("Pw")});
    schema::bringUpToDate(db);
    QVERIFY(PasswordHash::matches(passwordsOf(db, QStringLiteral("Late")).value(0), QStringLiteral("pW")));
}

// A set of before the origin was kept records itself, under its own
// database's name, and is an account set of this program again.
void TestAccountSetUpgrade::versionTwoSetRecordsWhichSetItIs()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    db.exec(QStringLiteral("DROP TABLE tSetOrigin"));
    db.exec(QStringLiteral("UPDATE tSchemaVersion SET Version = 2"));
    QVERIFY(schema::whyNotAnAccountSet(db).contains(QStringLiteral("tSetOrigin")));

    schema::bringUpToDate(db);

    QCOMPARE(schema::whyNotAnAccountSet(db), QString());
    const QString own = db.dialect().isSQLite() ? QFileInfo(s.params().database).completeBaseName() : s.params().database;
    QCOMPARE(db.scalar(QStringLiteral("SELECT DbName FROM tSetOrigin")).toString(), own);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tSetOrigin")).toInt(), 1);
}

// The administrator holds every right: an opening gives it the right of
// each report of the report centre it lacks, as its other rows are (password,
// shop, remark). A right held in another letter case of Latin letters counts;
// rules of other windows ask none; a second opening adds nothing.
void TestAccountSetUpgrade::administratorGetsTheRightOfEachReport()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const QString admin = schema::administratorCode();
    db.exec(QStringLiteral("UPDATE t_UserDB SET ShopNo = ?, Remark = ? WHERE UserCode = ?"),
            {QStringLiteral("07"), QStringLiteral("店长"), admin});
    const QString password =
        db.scalar(QStringLiteral("SELECT PassWord FROM t_UserDB WHERE UserCode = ? ORDER BY Id"), {admin}).toString();
    const QString rule = QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName, OrderIndex) VALUES (?, ?, ?)");
    db.exec(rule, {QStringLiteral("报表中心"), QStringLiteral("Day"), 1});
    db.exec(rule, {QStringLiteral("报表中心"), QStringLiteral("卡消费统计"), 2});
    db.exec(rule, {QStringLiteral("FrmAVehicle"), QStringLiteral("别的窗口"), 3});
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?, ?, ?, ?)"),
            {admin, password, QStringLiteral("   报表中心-DAY"), QStringLiteral("07")});
    const auto reportRights = [&] {
        QStringList out;
        SqlQuery q(db, QStringLiteral("SELECT Rights, PassWord, ShopNo, Remark FROM t_UserDB "
                                      "WHERE UserCode = ? AND Rights LIKE ? ORDER BY Id"));
        q.exec({admin, QStringLiteral("%报表中心-%")});
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString() == password ? "password" : "other",
                               q.value(2).toString(), q.value(3).toString()}
                       .join(QLatin1Char('|'));
        return out;
    };
    const QStringList before = reportRights();

    schema::bringUpToDate(db);

    QCOMPARE(reportRights(), before + QStringList{QStringLiteral("   报表中心-卡消费统计|password|07|店长")});
    const QStringList once = rowsOf(db);
    schema::bringUpToDate(db);
    QCOMPARE(rowsOf(db), once);
}

void TestAccountSetUpgrade::newerSetRefused()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    db.exec(QStringLiteral("UPDATE tSchemaVersion SET Version = ?"), {schema::currentVersion() + 1});
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord) VALUES (?, ?)"),
            {QStringLiteral("Op1"), QStringLiteral("text")});
    QVERIFY_THROWS_EXCEPTION(schema::SchemaTooNew, schema::bringUpToDate(db));
    // Nothing of it was touched.
    QCOMPARE(passwordsOf(db, QStringLiteral("Op1")), QStringList{QStringLiteral("text")});
    QVERIFY(schema::whyNotAnAccountSet(db).contains(QString::number(schema::currentVersion() + 1)));
}

// Many operators with text passwords, two rows each: each is hashed once,
// and the memory the work takes does not grow with them (a set may hold
// millions of rows).
void TestAccountSetUpgrade::manyOperatorsHashedInLittleMemory()
{
#ifndef QZ_HEAP_MEASURED
    QSKIP("the heap is measured in the sanitized build only");
#else
    QFETCH(QString, engine);
    constexpr int kOperators = 10000;
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    addTextPasswordOperators(db, kOperators);
    // SQLite's own page cache grows by up to 2 MB as the hashes widen the
    // rows: kept small, what is measured is the work's own.
    if (db.dialect().isSQLite())
        db.exec(QStringLiteral("PRAGMA cache_size = -64"));
    const int iterations = PasswordHash::iterations();
    PasswordHash::setIterationsForTesting(1);
    const auto iterationsBack = qScopeGuard([iterations] { PasswordHash::setIterationsForTesting(iterations); });

    const quint64 roundsBefore = PasswordHash::roundsRun();
    const qint64 heapBefore = qint64(__sanitizer_get_current_allocated_bytes());
    qint64 heapPeak = heapBefore;
    qint64 told = 0;
    Transaction tx(db);
    const qint64 changed = schema::hashTextPasswords(db, [&](qint64 operators) {
        told = operators;
        heapPeak = std::max(heapPeak, qint64(__sanitizer_get_current_allocated_bytes()));
    });
    tx.commit();

    QCOMPARE(changed, qint64(kOperators + 1)); // and the administrator
    QCOMPARE(told, changed);
    QCOMPARE(PasswordHash::roundsRun() - roundsBefore, quint64(changed));
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE PassWord = 'Pw'")).toInt(), 0);
    const QStringList boss = passwordsOf(db, schema::administratorCode());
    QCOMPARE(QStringList(boss.size(), boss.first()), boss);
    QVERIFY(PasswordHash::matches(passwordsOf(db, QStringLiteral("Op9999")).value(1), QStringLiteral("pw")));
    // Holding every operator's rows would take megabytes here.
    QVERIFY2(heapPeak - heapBefore < 1'000'000, qPrintable(QString::number(heapPeak - heapBefore)));
#endif
}

QTEST_GUILESS_MAIN(TestAccountSetUpgrade)
#include "tst_accountsetupgrade.moc"
