/*
 * Exercises the life of account sets: creating, refusing, attaching the sample, removing and
 * pruning, plus the administrator check and the proposed names. Each test builds its own fixture,
 * opens the catalogue through AccountSets and then compares two views that must agree, the
 * catalogue's rows and the databases that really exist. Most tests run once per engine, since the
 * embedded engine keeps a set as a file and the server as a prefixed database. Failures are
 * compared by the kind carried in AccountSetError, and progress callbacks serve both to check the
 * steps and to step in halfway through a removal.
 */
#include "app/shell/AccountSets.h"
#include "app/shell/AppOptions.h"
#include "app/shell/Operators.h"
#include "ShellTestSupport.h"
#include "platform/Clock.h"
#include "platform/PasswordHash.h"

#include <QDir>
#include <QtTest>

using namespace qz;
using Kind = AccountSetError::Kind;

// QtTest pairs a test with the slot of the same name plus "_data". The one-line data slots forward
// to engines_data(), so a new engine reaches those tests without further edits. A test that
// fetches "engine" without such a slot fails at QFETCH.
class TestAccountSets : public QObject {
    Q_OBJECT
private slots:
    void engines_data();
    void createWithOptionsRow();
    void createWithOptionsRow_data() { engines_data(); }
    void createRefusals_data();
    void createRefusals();
    void failedCreateLeavesNothing();
    void failedCreateLeavesNothing_data() { engines_data(); }
    void sampleSet();
    void sampleSet_data() { engines_data(); }
    void newSetShipsReportsAndDictionary();
    void newSetShipsReportsAndDictionary_data() { engines_data(); }
    void removeSelectedRowOnly();
    void removeSelectedRowOnly_data() { engines_data(); }
    void removeWhileInUse();
    void removeWhileInUse_data() { engines_data(); }
    void failedUndoOfRemovalIsReported();
    void pruneGoneDatabases();
    void pruneGoneDatabases_data() { engines_data(); }
    void verifyAdministrator_data();
    void verifyAdministrator();
    void proposals();
};

namespace {

// The server login comes from the configuration, so the request passes the login check unless a
// test changes it. The blanks around the company name and the quote in the address are deliberate:
// createWithOptionsRow() expects the first trimmed and the second stored unchanged.
NewAccountRequest request(const ServerConfig &c, const QString &db, const QString &acct)
{
    NewAccountRequest r;
    r.dbName = db;
    r.acctName = acct;
    r.userId = c.userId;
    r.password = c.password;
    r.corpName = QStringLiteral(" XX汽车美容服务中心 ");
    r.corpTel = QStringLiteral("020-1234");
    r.corpAddr = QStringLiteral("广州'路");
    r.startDate = QDate(2011, 5, 3);
    return r;
}

// The account-set databases the server holds: files in Data (the
// catalogue's included), or the prefixed databases but the catalogue.
QStringList serverDatabases(const test::ShellFixture &f)
{
    // Both branches return a sorted list, so a snapshot taken before an operation can be compared
    // directly with one taken after it. The embedded list also contains the catalogue's file and
    // so is not empty when no sets exist; the server list is.
    if (f.config.isEmbedded())
        return QDir(f.app.file(QStringLiteral("Data"))).entryList(QDir::Files, QDir::Name);
    Database admin;
    admin.open(test::postgresParams());
    SqlQuery q(admin, QStringLiteral("SELECT datname FROM pg_database ORDER BY datname"));
    q.exec();
    QStringList out;
    while (q.next())
        if (q.value(0).toString().startsWith(f.config.databasePrefix) && q.value(0).toString() != f.config.masterDatabase())
            out << q.value(0).toString();
    return out;
}

// Joins each row as "database/account", so one comparison covers both names and the order of the
// rows.
QStringList names(const QList<AccountSetRow> &rows)
{
    QStringList out;
    for (const AccountSetRow &r : rows)
        out << r.dbName + QLatin1Char('/') + r.acctName;
    return out;
}

// Turns an expected failure into a value to compare. Other exception types pass through and fail
// the test, and a call that does not throw ends the run.
Kind failureOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const AccountSetError &e) {
        return e.kind();
    }
    qFatal("no AccountSetError");
}

} // namespace

void TestAccountSets::engines_data()
{
    test::addEngineRows();
}

void TestAccountSets::createWithOptionsRow()
{
    QFETCH(QString, engine);
    test::ShellFixture f(engine);
    // The catalogue row takes the day from the program's clock.
    const FixedClock clock(QDate(2030, 7, 14));
    // Constructing the object is not enough: open() must come before the catalogue is read or
    // written, and the tests here keep that order.
    AccountSets sets(f.config);
    sets.open();
    QList<int> progress;
    sets.create(request(f.config, QStringLiteral(" Qel001 "), QStringLiteral("晨帆帐套Qel001 ")),
                [&](int p) { progress << p; });
    // The exact steps are fixed here, so a changed or added step in create() has to be matched in
    // this list.
    QCOMPARE(progress, (QList<int>{10, 20, 60, 100}));
    // The longest name the catalogue holds.
    const QString longest = QStringLiteral("Z") + QString(29, QLatin1Char('9'));
    sets.create(request(f.config, longest, QStringLiteral("第二")));
    // The first set was requested with blanks around its names and comes back without them. The
    // long name is 1 + 29 = 30 characters; createRefusals() shows that 31 are refused.
    QCOMPARE(names(sets.rows()), (QStringList{QStringLiteral("Qel001/晨帆帐套Qel001"), longest + QStringLiteral("/第二")}));
    QCOMPARE(sets.rows().first().dates.date(), QDate(2030, 7, 14));

    auto db = sets.openAccountSet(QStringLiteral("Qel001"));
    SqlQuery q(*db, QStringLiteral("SELECT DbName, AcctName, CorpName, CorpTel, CorpAddr, StartDate, isStock, isHgf, "
                                   "Hgf, IsZdisc, IscZdisc, IsBackup, XfRate FROM tReportTitle"));
    q.exec();
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Qel001"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("晨帆帐套Qel001"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("XX汽车美容服务中心"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("020-1234"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("广州'路"));
    QCOMPARE(q.value(5).toDateTime().date(), QDate(2011, 5, 3));
    QList<int> flags;
    // Columns 6 to 12 of the query are isStock, isHgf, Hgf, IsZdisc, IscZdisc, IsBackup and
    // XfRate, in that order. The loop depends on the select list, so a column added in the middle
    // shifts every index after it.
    for (int i = 6; i <= 12; ++i)
        flags << q.value(i).toInt();
    QCOMPARE(flags, (QList<int>{1, 0, 0, 1, 1, 1, 0}));
    // The options table holds exactly one row per set; a second one would leave its values
    // ambiguous.
    QVERIFY(!q.next());
    // A fresh set has the administrator as its only operator.
    QCOMPARE(operatorCodes(*db), QStringList{administratorCode()});
}

void TestAccountSets::createRefusals_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("dbName");
    QTest::addColumn<QString>("acctName");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("kind");
    const QString user = QStringLiteral("*"); // the configured login
    struct Case {
        const char *tag;
        QString db, acct, user, password;
        Kind kind;
    };
    // Several rows break two rules at once and so fix the order of the checks. The first repeats
    // both names and must report the account name. The one with 1 + 29 letters and a semicolon is
    // 31 characters long and must report the length, not the bad character. An empty database name
    // counts as invalid, while an empty or blank account name has a kind of its own.
    const QList<Case> cases = {
        {"account name before database name", QStringLiteral("Qel001"), QStringLiteral("晨帆帐套Qel001"), user, user,
         Kind::DuplicateAcctName},
        {"account name ignores blanks and case", QStringLiteral("Qel002"), QStringLiteral(" 晨帆帐套qel001 "), user, user,
         Kind::DuplicateAcctName},
        {"database name ignores case", QStringLiteral("QEL001"), QStringLiteral("新帐套"), user, user,
         Kind::DuplicateDbName},
        {"leading digit", QStringLiteral("1abc"), QStringLiteral("新帐套"), user, user, Kind::InvalidDbName},
        {"blank inside", QStringLiteral("a b"), QStringLiteral("新帐套"), user, user, Kind::InvalidDbName},
        {"quote", QStringLiteral("a'b"), QStringLiteral("新帐套"), user, user, Kind::InvalidDbName},
        {"statement", QStringLiteral("x;DROP"), QStringLiteral("新帐套"), user, user, Kind::InvalidDbName},
        {"path", QStringLiteral("../x"), QStringLiteral("新帐套"), user, user, Kind::InvalidDbName},
        {"underscore", QStringLiteral("qz_master"), QStringLiteral("新帐套"), user, user, Kind::InvalidDbName},
        {"31 characters", QStringLiteral("a") + QString(30, QLatin1Char('b')), QStringLiteral("新帐套"), user, user,
         Kind::DbNameTooLong},
        {"30 characters, then a bad one", QStringLiteral("a") + QString(29, QLatin1Char('b')) + QStringLiteral(";"),
         QStringLiteral("新帐套"), user, user, Kind::DbNameTooLong},
        {"61 character account name", QStringLiteral("Qel002"), QString(61, QChar(0x5E10)), user, user,
         Kind::AcctNameTooLong},
        {"empty", QString(), QStringLiteral("新帐套"), user, user, Kind::InvalidDbName},
        {"empty account name", QStringLiteral("Qel002"), QString(), user, user, Kind::EmptyAcctName},
        {"blank account name", QStringLiteral("Qel002"), QStringLiteral("  "), user, user, Kind::EmptyAcctName},
        {"Chinese", QStringLiteral("帐套一"), QStringLiteral("新帐套"), user, user, Kind::InvalidDbName},
        {"wrong server user", QStringLiteral("Qel002"), QStringLiteral("新帐套"), QStringLiteral("nobody"), user,
         Kind::WrongUser},
        {"wrong server password", QStringLiteral("Qel002"), QStringLiteral("新帐套"), user, QStringLiteral("bad"),
         Kind::WrongPassword},
    };
    // The engine's name leads each tag, so the same case on two engines stays apart in the report
    // and can be run alone.
    for (const QString &e : test::engines())
        for (const Case &c : cases)
            QTest::addRow("%s %s", qPrintable(e), c.tag)
                << e << c.db << c.acct << c.user << c.password << int(c.kind);
}

void TestAccountSets::createRefusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, dbName);
    QFETCH(QString, acctName);
    QFETCH(QString, userId);
    QFETCH(QString, password);
    // The kind travels as an int, which QtTest can store and print without registering the enum.
    QFETCH(int, kind);
    test::ShellFixture f(engine);
    AccountSets sets(f.config);
    sets.open();
    // Only the catalogue takes part in the refusals.
    sets.catalogue().exec(QStringLiteral("INSERT INTO VuroZededizu (DBName, AcctName, IsShow, IsUse, StyleId) "
                                         "VALUES ('Qel001', '晨帆帐套Qel001', 0, 0, 1)"));
    // Taken after the catalogue is open and its row is in, so any difference later comes from the
    // refused create().
    const QStringList before = serverDatabases(f);
    NewAccountRequest r = request(f.config, dbName, acctName);
    // The data function cannot know the login of a fixture that does not exist yet, so "*" keeps
    // what request() filled in and any other value replaces it.
    if (userId != QLatin1String("*"))
        r.userId = userId;
    if (password != QLatin1String("*"))
        r.password = password;
    // A refusal has to come before the first progress report, that is, before any work has begun.
    // The row count and the database list below confirm that nothing was touched.
    bool progressed = false;
    QCOMPARE(int(failureOf([&] { sets.create(r, [&](int) { progressed = true; }); })), kind);
    QVERIFY(!progressed);
    QCOMPARE(sets.rows().size(), 1);
    QCOMPARE(serverDatabases(f), before);
}

void TestAccountSets::failedCreateLeavesNothing()
{
    QFETCH(QString, engine);
    test::ShellFixture f(engine);
    AccountSets sets(f.config);
    sets.open();
    // A catalogue that refuses one account name: the failure comes after the
    // database and its options row were made.
    sets.catalogue().execScript(QStringLiteral(
        "DROP TABLE VuroZededizu;\n"
        "CREATE TABLE VuroZededizu (Id {IDENTITY}, DBName VARCHAR(30) NOT NULL,\n"
        " AcctName VARCHAR(60) NOT NULL CHECK (AcctName <> '坏帐套'), Dates TIMESTAMP NULL,\n"
        " IsShow SMALLINT NOT NULL, IsUse SMALLINT NOT NULL, StyleId SMALLINT NULL);\n"));
    // The snapshot is taken after the catalogue table was rebuilt, so it describes the state that
    // a failed create() must return to.
    const QStringList before = serverDatabases(f);
    QCOMPARE(int(failureOf([&] { sets.create(request(f.config, QStringLiteral("Qel001"), QStringLiteral("坏帐套"))); })),
             int(Kind::CreateFailed));
    // The rejected insert leaves no row by itself. The comparison after it is the stronger one:
    // the database already made has to be dropped again.
    QVERIFY(sets.rows().isEmpty());
    QCOMPARE(serverDatabases(f), before);
    // The same name goes through afterwards.
    sets.create(request(f.config, QStringLiteral("Qel001"), QStringLiteral("好帐套")));
    // Creating the set under the same database name would fail if the first attempt had left a
    // file or database behind.
    QCOMPARE(names(sets.rows()), QStringList{QStringLiteral("Qel001/好帐套")});
}

void TestAccountSets::sampleSet()
{
    QFETCH(QString, engine);
    test::ShellFixture f(engine);
    AccountSets sets(f.config);
    sets.open();
    // The sample brings its own names, so both are left empty here; create() would refuse the same
    // request. The login is still checked.
    NewAccountRequest wrong = request(f.config, QString(), QString());
    wrong.userId = QStringLiteral("nobody");
    QCOMPARE(int(failureOf([&] { sets.createSample(wrong); })), int(Kind::WrongUser));

    QList<int> progress;
    sets.createSample(request(f.config, QString(), QString()), [&](int p) { progress << p; });
    // Attaching reports three steps where create() reports four.
    QCOMPARE(progress, (QList<int>{10, 50, 100}));
    QCOMPARE(names(sets.rows()), QStringList{QStringLiteral("Ruzidevud/晨帆汽车美容例子帐套")});
    auto db = sets.openAccountSet(QStringLiteral("Ruzidevud"));
    QCOMPARE(db->scalar(QStringLiteral("SELECT CorpName FROM tReportTitle")).toString(),
             QStringLiteral("XX汽车美容服务公司"));
    // Our own session is closed first, so the second attempt is made with no connection of this
    // test in the sample.
    db.reset();
    QCOMPARE(int(failureOf([&] { sets.createSample(request(f.config, QString(), QString())); })),
             int(Kind::SampleAttached));
    // The refused second attempt must not add another row for the same database.
    QCOMPARE(sets.rows().size(), 1);
}

// A new shop's set, from the template file or made on the server, comes
// with the report centre's record reports and the data dictionary.
void TestAccountSets::newSetShipsReportsAndDictionary()
{
    QFETCH(QString, engine);
    test::ShellFixture f(engine);
    AccountSets sets(f.config);
    sets.open();
    sets.create(request(f.config, QStringLiteral("Qel001"), QStringLiteral("一号")));
    auto db = sets.openAccountSet(QStringLiteral("Qel001"));
    // Compared as an ordered list, so the sequence of the reports counts as well as their names.
    QCOMPARE(ReportCentreRuleNames(*db),
             (QStringList{QStringLiteral("美容历史工单别"), QStringLiteral("美容历史项目别"), QStringLiteral("美容历史材料别"),
                          QStringLiteral("美容历史单位别")}));
    // Every shipped report must name its database; one row with a null there fails the test.
    QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM tQueryReport WHERE ReportDB IS NULL")).toInt(), 0);
    QVERIFY(db->scalar(QStringLiteral("SELECT COUNT(*) FROM tDictMst WHERE TableName = ?"), {QStringLiteral("t_ReceptionMst")})
                .toInt() == 1);
}

void TestAccountSets::removeSelectedRowOnly()
{
    QFETCH(QString, engine);
    test::ShellFixture f(engine);
    AccountSets sets(f.config);
    sets.open();
    // The sample is attached without a name check, so two sets can share
    // one account name.
    sets.create(request(f.config, QStringLiteral("Qel001"), AccountSets::sampleAcctName()));
    sets.createSample(request(f.config, QString(), QString()));
    QCOMPARE(sets.rows().size(), 2);

    QList<int> progress;
    // Both rows carry the same account name, so a removal that went by that name could hit the
    // sample too. The first row is Qel001, the set created first, and the sample must be the one
    // left.
    sets.remove(sets.rows().first(), [&](int p) { progress << p; });
    QCOMPARE(progress, (QList<int>{30, 60, 70, 100}));
    QCOMPARE(names(sets.rows()), QStringList{QStringLiteral("Ruzidevud/晨帆汽车美容例子帐套")});
    // Letter case is ignored and a substring is enough, because the server's name for the set
    // carries a prefix and may differ in case.
    QVERIFY(!serverDatabases(f).join(QLatin1Char(' ')).contains(QLatin1String("qel001"), Qt::CaseInsensitive));

    // Called without a progress callback, which is optional.
    sets.remove(sets.rows().first());
    QVERIFY(sets.rows().isEmpty());
    // The embedded sample's file stays; the server's sample database goes.
    if (f.config.isEmbedded())
        QVERIFY(QFile::exists(f.app.file(QStringLiteral("Data/Ruzidevud.db"))));
    else
        QVERIFY(serverDatabases(f).isEmpty());
    // And it can be attached again.
    sets.createSample(request(f.config, QString(), QString()));
    QCOMPARE(sets.rows().size(), 1);
}

void TestAccountSets::removeWhileInUse()
{
    QFETCH(QString, engine);
    test::ShellFixture f(engine);
    AccountSets sets(f.config);
    sets.open();
    sets.create(request(f.config, QStringLiteral("Qel001"), QStringLiteral("一号")));
    auto counter = sets.openAccountSet(QStringLiteral("Qel001")); // another counter works in it
    // Running a query makes sure the second session is really at work in the set, and the count
    // shows its data can be read.
    QCOMPARE(counter->scalar(QStringLiteral("SELECT COUNT(DISTINCT UserCode) FROM t_UserDB")).toInt(), 1);
    if (f.config.isEmbedded()) {
        // The embedded engine cannot end another session: it refuses.
        QCOMPARE(int(failureOf([&] { sets.remove(sets.rows().first()); })), int(Kind::RemoveFailed));
        // A refused removal must leave both halves in place, the catalogue row and the file.
        QCOMPARE(sets.rows().size(), 1);
        QVERIFY(QFile::exists(f.app.file(QStringLiteral("Data/Qel001.db"))));
        // Releases the embedded file, so the removal below can succeed. On the server this branch
        // is skipped and the session is still open when remove() is called.
        counter.reset();
    }
    // The server ends the session and removes the set.
    sets.remove(sets.rows().first());
    QVERIFY(sets.rows().isEmpty());
    QCOMPARE(serverDatabases(f).filter(QStringLiteral("qel001"), Qt::CaseInsensitive), QStringList());
}

void TestAccountSets::failedUndoOfRemovalIsReported()
{
    // Only the embedded engine moves a set's file aside and back; a server
    // database is dropped for good before the catalogue row goes.
    test::ShellFixture f(QStringLiteral("sqlite"));
    AccountSets sets(f.config);
    sets.open();
    sets.create(request(f.config, QStringLiteral("Qel001"), QStringLiteral("一号")));
    // The catalogue refuses the delete, and by then a file has taken the
    // set's name, so the file moved aside cannot go back.
    sets.catalogue().exec(QStringLiteral("CREATE TRIGGER keep_sets BEFORE DELETE ON VuroZededizu "
                                         "BEGIN SELECT RAISE(ABORT, 'kept'); END"));
    const QString file = f.app.file(QStringLiteral("Data/Qel001.db"));
    QString detail;
    // Starts with a kind other than the expected one, so a removal that throws nothing fails the
    // comparison below instead of passing unnoticed.
    Kind kind = Kind::RemoveFailed;
    try {
        // The callback is used as a hook into the middle of the removal. At 30 the set's file has
        // already been moved aside, so writing a file under its old name blocks the way back. The
        // trigger then refuses the catalogue delete, the undo starts and finds the name taken. If
        // the steps of remove() are renumbered, the 30 here has to follow.
        sets.remove(sets.rows().first(), [&](int p) {
            if (p == 30)
                f.app.write(QStringLiteral("Data/Qel001.db"), "in the way");
        });
    } catch (const AccountSetError &e) {
        kind = e.kind();
        detail = e.detail();
    }
    // A kind apart from RemoveFailed, because here the set is not back in its place and the user
    // must be told where its file lies.
    QCOMPARE(int(kind), int(Kind::RestoreFailed));
    QVERIFY2(detail.contains(QStringLiteral("Qel001.db.removed")), qPrintable(detail));
    // The set's database is kept where the message says.
    QVERIFY(QFile::exists(file + QStringLiteral(".removed")));
    // The trigger aborted the delete, so the row is still in the catalogue.
    QCOMPARE(sets.rows().size(), 1);
}

void TestAccountSets::pruneGoneDatabases()
{
    QFETCH(QString, engine);
    test::ShellFixture f(engine);
    AccountSets sets(f.config);
    sets.open();
    sets.create(request(f.config, QStringLiteral("Qel001"), QStringLiteral("一号")));
    sets.create(request(f.config, QStringLiteral("Qel002"), QStringLiteral("二号")));
    // Qel001's database goes behind the catalogue's back.
    if (f.config.isEmbedded()) {
        QVERIFY(QFile::remove(f.app.file(QStringLiteral("Data/Qel001.db"))));
    } else {
        // A separate connection drops the database, so AccountSets has no part in it.
        // accountDatabase() turns the set's name into the one the server uses.
        Database admin;
        admin.open(test::postgresParams());
        admin.exec(QStringLiteral("DROP DATABASE %1").arg(f.config.accountDatabase(QStringLiteral("Qel001"))));
    }
    // The result is the number of rows dropped: one for Qel001, while Qel002 still has its
    // database and stays. The second call finds nothing more to drop and returns 0.
    QCOMPARE(sets.prune(), 1);
    QCOMPARE(names(sets.rows()), QStringList{QStringLiteral("Qel002/二号")});
    QCOMPARE(sets.prune(), 0);
}

void TestAccountSets::verifyAdministrator_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("verified");
    for (const QString &e : test::engines()) {
        // The tag is built as a QByteArray, which converts to the const char pointer that newRow()
        // takes; QtTest copies the text.
        const QByteArray p = e.toLatin1() + ' ';
        QTest::newRow(p + "administrator") << e << administratorCode() << QStringLiteral("Secret1") << true;
        QTest::newRow(p + "letter case ignored") << e << administratorCode() << QStringLiteral("sECRET1") << true;
        QTest::newRow(p + "wrong password") << e << administratorCode() << QStringLiteral("Secret2") << false;
        QTest::newRow(p + "empty password") << e << administratorCode() << QString() << false;
        // This operator has the same password as the administrator, so only the user code can
        // cause the refusal.
        QTest::newRow(p + "other operator") << e << QStringLiteral("收银员") << QStringLiteral("Secret1") << false;
        QTest::newRow(p + "no user code") << e << QString() << QStringLiteral("Secret1") << false;
    }
}

void TestAccountSets::verifyAdministrator()
{
    QFETCH(QString, engine);
    QFETCH(QString, userCode);
    QFETCH(QString, password);
    QFETCH(bool, verified);
    // Works on a bare account database without a catalogue, as the check needs only the operator
    // table.
    test::ScratchDatabase s(engine, true);
    Database &db = s.db();
    // Stored as the program keeps passwords: hashed.
    db.exec(QStringLiteral("UPDATE t_UserDB SET PassWord = ? WHERE UserCode = ?"),
            {PasswordHash::make(QStringLiteral("Secret1")), administratorCode()});
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?, ?, '', '01')"),
            {QStringLiteral("收银员"), PasswordHash::make(QStringLiteral("Secret1"))});
    // The qualifier is needed: inside the class the plain name finds the test slot, which takes no
    // arguments, and hides the function under test.
    QCOMPARE(qz::verifyAdministrator(db, userCode, password), verified);
    // The administrator and the one added above; checking a password must not add or remove
    // operators.
    QCOMPARE(operatorCodes(db).size(), 2);
}

void TestAccountSets::proposals()
{
    QCOMPARE(AccountSets::proposedDbName(1), QStringLiteral("Qel001"));
    // The number is appended to a fixed "Qel00" and not padded to a width, so 1 gives Qel001 and
    // 10 gives Qel0010, not Qel010.
    QCOMPARE(AccountSets::proposedDbName(10), QStringLiteral("Qel0010"));
    QCOMPARE(AccountSets::proposedAcctName(10), QStringLiteral("晨帆帐套Qel0010"));
}

// Runs with a QCoreApplication and so needs no display; a test that opens a widget would have to
// change this macro.
QTEST_GUILESS_MAIN(TestAccountSets)
#include "tst_accountsets.moc"
