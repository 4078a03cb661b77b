#include "platform/Database.h"
#include "platform/Money.h"
#include "platform/PgRows.h"
#include "platform/SessionSetting.h"
#include "tests/support/TestSupport.h"

#include <QtTest>
#include <cerrno>
#include <csignal>

using namespace qz;

class TestDatabase : public QObject {
    Q_OBJECT
private slots:
    void engines_data();
    void bindAndRead();
    void bindAndRead_data() { engines_data(); }
    void nestedTransactionRefused();
    void nestedTransactionRefused_data() { engines_data(); }
    void guardRollsBack();
    void guardRollsBack_data() { engines_data(); }
    void constraintKind();
    void constraintKind_data() { engines_data(); }
    void failedStatementInTransaction();
    void failedStatementInTransaction_data() { engines_data(); }
    void failedUnitRefusesCommit_data();
    void failedUnitRefusesCommit();
    void savepoints_data() { engines_data(); }
    void savepoints();
    void dialectLikeAndCase();
    void dialectLikeAndCase_data() { engines_data(); }
    void dateOnlyCompare();
    void dateOnlyCompare_data() { engines_data(); }
    void statementsOnReopenedConnection_data() { engines_data(); }
    void statementsOnReopenedConnection();
    void sessionSettingGivenBack_data() { engines_data(); }
    void sessionSettingGivenBack();
    void lostSession_data();
    void lostSession();
    void rowsOfLostSession();
    void bigintSum_data();
    void bigintSum();
    void lockThenRead_data() { engines_data(); }
    void lockThenRead();
    void readsInTurn_data() { engines_data(); }
    void readsInTurn();
    void writesLater_data() { engines_data(); }
    void writesLater();
};

void TestDatabase::engines_data()
{
    test::addEngineRows();
}

static void makeTable(Database &db)
{
    db.execScript(QStringLiteral(
        "CREATE TABLE tT (Id {IDENTITY}, Code VARCHAR(20) NOT NULL UNIQUE, Name VARCHAR(40),\n"
        " Amount NUMERIC(19,4), BillDate TIMESTAMP, Flag SMALLINT);\n"));
}

void TestDatabase::bindAndRead()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    const QString quoted = QStringLiteral("O'Brien; DROP TABLE tT; --");
    db.exec(QStringLiteral("INSERT INTO tT (Code, Name, Amount, BillDate, Flag) VALUES (?,?,?,?,?)"),
            {QStringLiteral("A1"), quoted, Money::parse("12.3456")->toVariant(),
             QDateTime(QDate(2026, 12, 1), QTime(9, 30)), true});
    SqlQuery q(db, QStringLiteral("SELECT Name, Amount, BillDate, Flag FROM tT WHERE Code = ?"));
    q.exec({QStringLiteral("A1")});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), quoted);
    QCOMPARE(Money::fromVariant(q.value(1)).toString(), QStringLiteral("12.3456"));
    QCOMPARE(q.value(2).toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(9, 30)));
    QCOMPARE(q.value(3).toInt(), 1);
    bool found = true;
    db.scalar(QStringLiteral("SELECT Name FROM tT WHERE Code = ?"), {QStringLiteral("none")}, &found);
    QVERIFY(!found);
}

void TestDatabase::nestedTransactionRefused()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    {
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('X')"));
        QVERIFY_THROWS_EXCEPTION(DbError, Transaction{db});
        QVERIFY(db.inTransaction());
        // The refused start left the open unit alone: it still commits.
        QVERIFY(!t.failed());
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 0);
}

void TestDatabase::guardRollsBack()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    try {
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('X')"));
        db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('X')")); // clash
        t.commit();
        QFAIL("duplicate accepted");
    } catch (const DbError &e) {
        QVERIFY(e.isConstraint());
    }
    QVERIFY(!db.inTransaction());
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 0);
}

void TestDatabase::constraintKind()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    makeTable(s.db());
    try {
        s.db().exec(QStringLiteral("INSERT INTO tT (Code) VALUES (NULL)"));
        QFAIL("null accepted");
    } catch (const DbError &e) {
        QVERIFY(e.isConstraint());
    }
    try {
        s.db().exec(QStringLiteral("SELECT nothing FROM nowhere"));
        QFAIL("bad statement accepted");
    } catch (const DbError &e) {
        QVERIFY(!e.isConstraint());
        QVERIFY(!e.sql().isEmpty());
    }
}

// A bound statement that fails inside a transaction is freed only once the
// transaction has ended: PostgreSQL refuses even the deallocation until then.
void TestDatabase::failedStatementInTransaction()
{
    QFETCH(QString, engine);
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Unable to free statement")));
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES (?)"), {QStringLiteral("A")});
    {
        Transaction t(db);
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES (?)"),
                                                  {QStringLiteral("A")}));
    }
    QVERIFY(!db.inTransaction());
    db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES (?)"), {QStringLiteral("B")});
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 2);
}

void TestDatabase::failedUnitRefusesCommit_data()
{
    test::addEngineColumn();
    QTest::addColumn<QString>("error");
    for (const QString &e : test::engines())
        for (const char *error : {"statement", "exception", "fail"})
            QTest::newRow(qPrintable(e + QLatin1Char(' ') + QLatin1String(error))) << e << QString::fromLatin1(error);
}

// An error inside a unit of work that the caller catches (a failed
// statement, an exception leaving a service's work, a service's own
// verdict) fails the unit: its commit rolls back and throws, and the guard
// is done. On SQLite the failed statement alone would not undo the rest.
void TestDatabase::failedUnitRefusesCommit()
{
    QFETCH(QString, engine);
    QFETCH(QString, error);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    {
        Transaction t(db);
        db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('X')"));
        try {
            if (error == QLatin1String("statement")) {
                db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('X')"));
            } else if (error == QLatin1String("exception")) {
                WorkScope work(t, db);
                db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('Y')"));
                throw std::runtime_error("refused");
            } else {
                t.fail(QStringLiteral("refused"));
            }
        } catch (const std::exception &) {
        }
        QVERIFY(t.failed());
        try {
            t.commit();
            QFAIL("a failed unit committed");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Transaction);
        }
        QVERIFY(!t.isOpen());
        QVERIFY(!db.inTransaction());
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 0);
    // The connection goes on with a new unit.
    Transaction next(db);
    db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('Z')"));
    next.commit();
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 1);
}

// An error inside a savepoint that was rolled back to leaves the unit whole
// (on PostgreSQL the error aborted the transaction until then); one inside a
// savepoint that is released is refused and undone; a work scope outside
// the savepoint fails the unit when the error leaves it.
void TestDatabase::savepoints()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    Transaction t(db);
    db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('A')"));
    {
        Savepoint retry(t);
        db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('B')"));
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('A')")));
        QVERIFY(t.failed());
        retry.rollback();
    }
    QVERIFY(!t.failed());
    {
        Savepoint kept(t);
        db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('C')"));
        {
            Savepoint inner(t);
            QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('C')")));
        } // undone on the way out
        QVERIFY(!t.failed());
        kept.release();
    }
    {
        Savepoint refused(t);
        db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('D')"));
        QVERIFY_THROWS_EXCEPTION(DbError, db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('D')")));
        QVERIFY_THROWS_EXCEPTION(DbError, refused.release());
    }
    QVERIFY(!t.failed());
    t.commit();
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 2); // A and C

    Transaction u(db);
    try {
        WorkScope work(u, db);
        Savepoint step(u);
        db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('A')"));
    } catch (const DbError &) {
    }
    QVERIFY(u.failed());
    QVERIFY_THROWS_EXCEPTION(DbError, u.commit());
}

void TestDatabase::dialectLikeAndCase()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    for (const char *c : {"ab%c", "abXc", "AB_1", "ABZ1"})
        db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES (?)"), {QString::fromLatin1(c)});
    const Dialect &d = db.dialect();
    auto count = [&](const QString &where, const QVariant &v) {
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT WHERE ") + where, {v}).toInt();
    };
    QCOMPARE(count(d.likeNoCase(QStringLiteral("Code"), QStringLiteral("?")), Dialect::containsPattern(QStringLiteral("b%"))), 1);
    QCOMPARE(count(d.likeNoCase(QStringLiteral("Code"), QStringLiteral("?")), Dialect::prefixPattern(QStringLiteral("ab_"))), 1);
    QCOMPARE(count(d.equalsNoCase(QStringLiteral("Code"), QStringLiteral("?")), QStringLiteral("abz1")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT Code FROM tT ORDER BY Code") + d.limit(1)).toString(), QStringLiteral("ABZ1")); // byte order: Z < _
}

void TestDatabase::dateOnlyCompare()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    db.exec(QStringLiteral("INSERT INTO tT (Code, BillDate) VALUES ('A', ?)"), {QDateTime(QDate(2026, 5, 4), QTime(23, 59))});
    const Dialect &d = db.dialect();
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT WHERE %1 = %2")
                           .arg(d.dateOf(QStringLiteral("BillDate")), d.dateOf(QStringLiteral("?"))),
                       {QDate(2026, 5, 4)})
                 .toInt(),
             1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT WHERE BillDate >= ? AND BillDate < ?"),
                       {QDateTime(QDate(2026, 5, 4), QTime(0, 0)), QDateTime(QDate(2026, 5, 5), QTime(0, 0))})
                 .toInt(),
             1);
}

// A session setting made for one statement is given back as the session
// had it (not as the server's default); SQLite has none and takes nothing.
void TestDatabase::sessionSettingGivenBack()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    if (db.dialect().isSQLite()) {
        SessionSetting nothing(db, QStringLiteral("work_mem"), QStringLiteral("64MB"));
        return;
    }
    const auto workMem = [&db] { return db.scalar(QStringLiteral("SELECT current_setting('work_mem')")).toString(); };
    db.exec(QStringLiteral("SET work_mem = '8MB'"));
    {
        SessionSetting more(db, QStringLiteral("work_mem"), QStringLiteral("64MB"));
        QCOMPARE(workMem(), QStringLiteral("64MB"));
    }
    // The session's own value, not the server's, comes back.
    QCOMPARE(workMem(), QStringLiteral("8MB"));
}

// Statements kept for re-use belong to the session they were prepared on:
// once the connection was opened again they are prepared anew on the new
// one, never run on the old one.
// A unit's lock and a read asked for in one exchange (PostgreSQL): the
// read's rows, again on a renewed session; a lock that cannot be had fails
// the unit and leaves the session fit for the next one. SQLite reads apart.
void TestDatabase::lockThenRead()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    db.exec(QStringLiteral("INSERT INTO tT (Code, Name) VALUES ('A1', 'a'), ('B1', 'b')"));
    const QString read = QStringLiteral("SELECT Name FROM tT WHERE Code = ?");
    const auto readUnderLock = [&](const QString &code) -> std::optional<QString> {
        Transaction t(db);
        const std::optional<PgRows> rows = t.holdLockThenRead(QStringLiteral("codes"), read, {code});
        t.commit();
        if (!rows)
            return std::nullopt;
        return rows->rowCount() == 1 ? rows->string(0, 0) : QStringLiteral("rows: %1").arg(rows->rowCount());
    };
    const bool server = engine == QLatin1String("postgres");
    // Prepared on the first unit, reused by the second, prepared again on a
    // new session.
    QCOMPARE(readUnderLock(QStringLiteral("A1")), server ? std::optional(QStringLiteral("a")) : std::nullopt);
    QCOMPARE(readUnderLock(QStringLiteral("B1")), server ? std::optional(QStringLiteral("b")) : std::nullopt);
    db.close();
    db.open(s.params());
    QCOMPARE(readUnderLock(QStringLiteral("A1")), server ? std::optional(QStringLiteral("a")) : std::nullopt);
    if (!server)
        return;
    // Another counter holds the lock past this session's patience.
    Database other;
    other.open(s.params());
    Transaction held(other);
    held.holdLock(QStringLiteral("codes"));
    db.exec(QStringLiteral("SET lock_timeout = '100ms'"));
    {
        Transaction t(db);
        QVERIFY_THROWS_EXCEPTION(DbError, t.holdLockThenRead(QStringLiteral("codes"), read, {QStringLiteral("A1")}));
        QVERIFY(t.failed());
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
    }
    held.commit();
    QCOMPARE(readUnderLock(QStringLiteral("B1")), std::optional(QStringLiteral("b")));
}

void TestDatabase::statementsOnReopenedConnection()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    db.exec(QStringLiteral("INSERT INTO tT (Code, Name) VALUES ('A1', 'a')"));
    SqlQuery read(db, QStringLiteral("SELECT Name FROM tT WHERE Code = ?"));
    SqlQuery write(db, QStringLiteral("UPDATE tT SET Name = ? WHERE Code = ?"));
    read.exec({QStringLiteral("A1")});
    write.exec({QStringLiteral("b"), QStringLiteral("A1")});
    const QString first = db.connectionName();
    db.close();
    QVERIFY_THROWS_EXCEPTION(DbError, read.exec({QStringLiteral("A1")}));
    db.open(s.params());
    QVERIFY(db.connectionName() != first);
    write.exec({QStringLiteral("c"), QStringLiteral("A1")});
    QCOMPARE(write.numRowsAffected(), 1);
    read.exec({QStringLiteral("A1")});
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toString(), QStringLiteral("c"));
}

namespace {

// Ends the server's side of the session of `db`, as a server stopped and
// started again does, and waits (bounded) until the server process of the
// session is gone (the test server runs on this computer).
void loseSession(Database &db)
{
    const int pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
    Database admin;
    admin.open(test::postgresParams());
    admin.scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    for (int i = 0; i < 500; ++i) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return;
        QTest::qWait(10);
    }
    qFatal("session %d did not end", pid);
}

} // namespace

// The server ends the session under statements kept from the first one:
// ended while idle, the next statement (a write too) runs on a new
// session; ended during a read, the read runs once more on a new one;
// ended during a write, the write is not run again (it fails, the next one
// goes through); a unit of work that lost its session fails whole; a unit
// begins on a new session. The statements "…during" end their own session
// the first time they run after the kept ones were prepared (a sequence
// counts their runs, whatever became of the transaction).
void TestDatabase::lostSession_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("stored"); // the name after the step
    QTest::addColumn<int>("runs");       // runs of the statement that ends its session
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    QTest::newRow("ended while idle, then a write") << "idle write" << "c" << 0;
    QTest::newRow("ended during a read") << "read" << "b" << 2;
    QTest::newRow("ended during a write") << "write" << "b" << 1;
    QTest::newRow("ended in a unit of work") << "unit" << "b" << 0;
    QTest::newRow("ended before a unit begins") << "begin" << "c" << 0;
}

void TestDatabase::lostSession()
{
    QFETCH(QString, step);
    QFETCH(QString, stored);
    QFETCH(int, runs);
    test::ScratchDatabase s(QStringLiteral("postgres"));
    Database &db = s.db();
    makeTable(db);
    db.exec(QStringLiteral("CREATE SEQUENCE sRuns"));
    db.exec(QStringLiteral("INSERT INTO tT (Code, Name) VALUES ('A1', 'a')"));
    // The second run of these ends its own session.
    const QString endsSession = QStringLiteral(
        " AND CASE WHEN nextval('sRuns') = 2 THEN pg_terminate_backend(pg_backend_pid()) ELSE TRUE END");
    SqlQuery read(db, QStringLiteral("SELECT Name FROM tT WHERE Code = ?"));
    SqlQuery write(db, QStringLiteral("UPDATE tT SET Name = ? WHERE Code = ?"));
    SqlQuery endingRead(db, QStringLiteral("SELECT Name FROM tT WHERE Code = ?") + endsSession);
    SqlQuery endingWrite(db, QStringLiteral("UPDATE tT SET Name = ? WHERE Code = ?") + endsSession);
    read.exec({QStringLiteral("A1")});
    write.exec({QStringLiteral("b"), QStringLiteral("A1")});
    (step == QLatin1String("read") ? endingRead : endingWrite)
        .exec(step == QLatin1String("read") ? QVariantList{QStringLiteral("A1")}
                                            : QVariantList{QStringLiteral("b"), QStringLiteral("A1")});
    const QString first = db.connectionName();
    const auto connectionLost = [](SqlQuery &q, const QVariantList &values) {
        try {
            q.exec(values);
            QFAIL("a write ran again on a new session");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Connection);
        }
    };
    if (step == QLatin1String("idle write")) {
        loseSession(db);
        write.exec({QStringLiteral("c"), QStringLiteral("A1")});
        QCOMPARE(write.numRowsAffected(), 1);
    } else if (step == QLatin1String("read")) {
        endingRead.exec({QStringLiteral("A1")});
        QVERIFY(endingRead.next());
        QCOMPARE(endingRead.value(0).toString(), QStringLiteral("b"));
    } else if (step == QLatin1String("write")) {
        connectionLost(endingWrite, {QStringLiteral("c"), QStringLiteral("A1")});
    } else if (step == QLatin1String("unit")) {
        Transaction t(db);
        write.exec({QStringLiteral("c"), QStringLiteral("A1")});
        loseSession(db);
        connectionLost(write, {QStringLiteral("d"), QStringLiteral("A1")});
        QVERIFY(t.failed());
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
    } else {
        loseSession(db);
        Transaction t(db);
        write.exec({QStringLiteral("c"), QStringLiteral("A1")});
        t.commit();
    }
    QVERIFY(!db.inTransaction());
    read.exec({QStringLiteral("A1")});
    QVERIFY(read.next());
    QCOMPARE(read.value(0).toString(), stored);
    QVERIFY(db.connectionName() != first);
    QCOMPARE(db.scalar(QStringLiteral("SELECT last_value FROM sRuns")).toInt() - 1, runs);
    write.exec({QStringLiteral("e"), QStringLiteral("A1")});
    QCOMPARE(write.numRowsAffected(), 1);
}

// Rows a lost session took along are not read silently short: the read
// being walked says the connection was lost.
void TestDatabase::rowsOfLostSession()
{
    QZ_SKIP_WITHOUT_ENGINE("postgres");
    test::ScratchDatabase s(QStringLiteral("postgres"));
    Database &db = s.db();
    makeTable(db);
    db.exec(QStringLiteral("INSERT INTO tT (Code) VALUES ('A1'), ('A2')"));
    SqlQuery rows(db, QStringLiteral("SELECT Code FROM tT ORDER BY Code"));
    rows.exec();
    QVERIFY(rows.next());
    loseSession(db);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 2); // on a new session
    try {
        rows.next();
        QFAIL("rows of the lost session read short");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Connection);
    }
    rows.exec();
    QVERIFY(rows.next() && rows.next());
    QVERIFY(!rows.next());
}

// Reads sent at once come back in turn, each under the settings given for
// them alone; a read that fails, a caller that stops on the way or a lost
// session leave the session fit for the next statement. SQLite, and a unit
// of work, read one by one (nothing sent).
void TestDatabase::readsInTurn()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    db.exec(QStringLiteral("INSERT INTO tT (Code, Name) VALUES ('A1', 'a'), ('B1', 'b'), ('C1', 'c')"));
    const QList<PgRead> reads{{QStringLiteral("SELECT Name FROM tT WHERE Code > ? ORDER BY Code"), {QStringLiteral("A1")}},
                              {QStringLiteral("SELECT current_setting('parallel_setup_cost')"), {}},
                              {QStringLiteral("SELECT COUNT(*) FROM tT WHERE Name = ?"), {QStringLiteral("c")}}};
    const QList<std::pair<QString, QString>> settings{{QStringLiteral("parallel_setup_cost"), QStringLiteral("12345")}};
    const auto readAll = [&](const QList<PgRead> &list) -> std::optional<QStringList> {
        QStringList got;
        const bool sent = readRowsInTurn(
            db, list,
            [&](int read, const PgRows &rows) {
                QStringList cells;
                for (int r = 0; r < rows.rowCount(); ++r)
                    cells << rows.string(r, 0);
                got << QStringLiteral("%1: %2").arg(read).arg(cells.join(QLatin1Char(' ')));
            },
            settings);
        if (!sent)
            return std::nullopt;
        return got;
    };
    if (engine == QLatin1String("sqlite")) {
        QCOMPARE(readAll(reads), std::nullopt);
        return;
    }
    const QString before = db.scalar(QStringLiteral("SELECT current_setting('parallel_setup_cost')")).toString();
    QVERIFY(before != QLatin1String("12345"));
    const QStringList expected{QStringLiteral("0: b c"), QStringLiteral("1: 12345"), QStringLiteral("2: 1")};
    QCOMPARE(readAll(reads), expected);
    QCOMPARE(db.scalar(QStringLiteral("SELECT current_setting('parallel_setup_cost')")).toString(), before);

    // A failing read: the ones before it were taken, the session goes on.
    QList<PgRead> failing = reads;
    failing.insert(1, {QStringLiteral("SELECT NoSuchColumn FROM tT"), {}});
    QStringList taken;
    QVERIFY_THROWS_EXCEPTION(DbError, readRowsInTurn(db, failing, [&](int read, const PgRows &) {
                                 taken << QString::number(read);
                             }));
    QCOMPARE(taken, QStringList{QStringLiteral("0")});
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 3);
    QCOMPARE(db.scalar(QStringLiteral("SELECT current_setting('parallel_setup_cost')")).toString(), before);

    // The caller stops at the first rows.
    struct Stop {};
    QVERIFY_THROWS_EXCEPTION(Stop, readRowsInTurn(db, reads, [](int, const PgRows &) { throw Stop(); }, settings));
    QCOMPARE(readAll(reads), expected);

    // A session the server ended is renewed before anything was taken.
    loseSession(db);
    QCOMPARE(readAll(reads), expected);

    {
        Transaction t(db);
        QCOMPARE(readAll(reads), std::nullopt);
        t.commit();
    }
}

// A write sent later is in the unit for every statement after it and is
// committed with it; one that fails fails the unit as a whole, where it
// is found (the next statement or the commit), and leaves the session fit.
// Rolled back, it was never written. SQLite, a unit that does not send its
// writes with its commit, and a savepoint write now.
void TestDatabase::writesLater()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    makeTable(db);
    db.exec(QStringLiteral("INSERT INTO tT (Code, Name) VALUES ('A1', 'a')"));
    SqlQuery insert(db, QStringLiteral("INSERT INTO tT (Code, Name) VALUES (?, ?)"));
    const auto count = [&] { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(); };
    const bool server = engine == QLatin1String("postgres");
    {
        Transaction t(db);
        t.sendWritesWithCommit();
        insert.execLater({QStringLiteral("B1"), QStringLiteral("b")});
        QCOMPARE(count(), 2);
        insert.execLater({QStringLiteral("C1"), QStringLiteral("c")});
        insert.execLater({QStringLiteral("D1"), QStringLiteral("d")});
        t.commit();
    }
    std::unique_ptr<Database> other = s.connectAgain();
    QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM tT")).toInt(), 4);
    {
        Transaction t(db);
        t.sendWritesWithCommit();
        insert.execLater({QStringLiteral("E1"), QStringLiteral("e")});
        t.rollback();
    }
    QCOMPARE(count(), 4);

    // A taken code, found by the commit (on SQLite at once).
    {
        Transaction t(db);
        t.sendWritesWithCommit();
        db.exec(QStringLiteral("UPDATE tT SET Name = 'x'"));
        try {
            insert.execLater({QStringLiteral("F1"), QStringLiteral("f")});
            insert.execLater({QStringLiteral("A1"), QStringLiteral("again")});
            QVERIFY(server);
            t.commit();
            QFAIL("a unit with a failed write committed");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Constraint);
        }
    }
    QCOMPARE(count(), 4);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tT WHERE Name = 'x'")).toInt(), 0);

    // Found by the next statement: the unit is failed whatever catches it.
    {
        Transaction t(db);
        t.sendWritesWithCommit();
        try {
            insert.execLater({QStringLiteral("A1"), QStringLiteral("again")});
            QVERIFY(server);
            db.scalar(QStringLiteral("SELECT 1"));
            QFAIL("a failed write went unnoticed");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Kind::Constraint);
        }
        QVERIFY(t.failed());
        QVERIFY_THROWS_EXCEPTION(DbError, t.commit());
    }

    // A unit handed to a service hears of its failures from it: the write
    // is made at once.
    {
        Transaction t(db);
        QVERIFY_THROWS_EXCEPTION(DbError, insert.execLater({QStringLiteral("A1"), QStringLiteral("again")}));
    }

    // In a savepoint the write is made at once, its failure undone with it.
    {
        Transaction t(db);
        t.sendWritesWithCommit();
        {
            Savepoint sp(t);
            QVERIFY_THROWS_EXCEPTION(DbError, insert.execLater({QStringLiteral("A1"), QStringLiteral("again")}));
            sp.rollback();
        }
        insert.execLater({QStringLiteral("G1"), QStringLiteral("g")});
        t.commit();
    }
    QCOMPARE(count(), 5);
}

// The session's 64-bit sum adds exactly past what a double or a 32-bit
// integer holds, in a parallel plan too, gives NULL for no rows and fails
// on an overflow instead of wrapping round; a renewed session has it again
// before a statement that uses it runs once more. Where the session cannot
// have it (SQLite, a read-only login, a unit of work asking first) there
// is no name, and the session or unit goes on unharmed.
void TestDatabase::bigintSum_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("situation");
    QTest::newRow("sqlite") << "sqlite" << "";
    if (!test::engines().contains(QStringLiteral("postgres")))
        return;
    QTest::newRow("postgres") << "postgres" << "";
    QTest::newRow("postgres, read-only login") << "postgres" << "read-only";
    QTest::newRow("postgres, asked first in a unit") << "postgres" << "unit";
    QTest::newRow("postgres, session renewed") << "postgres" << "renewed";
}

void TestDatabase::bigintSum()
{
    QFETCH(QString, engine);
    QFETCH(QString, situation);
    test::ScratchDatabase s(engine);
    if (situation == QLatin1String("read-only"))
        s.db().open(s.params(),
                    [](Database &db) { db.exec(QStringLiteral("SET default_transaction_read_only = on")); });
    Database &db = s.db();
    if (situation == QLatin1String("unit")) {
        Transaction t(db);
        QVERIFY(db.bigintSum().isEmpty());
        QCOMPARE(db.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
        QVERIFY(!t.failed());
        t.commit();
    }
    if (engine == QLatin1String("sqlite") || situation == QLatin1String("read-only")) {
        QVERIFY(db.bigintSum().isEmpty());
        QCOMPARE(db.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
        return;
    }
    const QString sum = db.bigintSum();
    QVERIFY(!sum.isEmpty());
    QCOMPARE(db.bigintSum(), sum); // made once per session
    // 2^53 + 1 and 2^31: lost in a double, too big for 32 bits.
    db.exec(QStringLiteral("CREATE TABLE tN (G INTEGER, V BIGINT)"));
    db.exec(QStringLiteral("INSERT INTO tN SELECT i % 3, CASE WHEN i = 1 THEN 9007199254740993 ELSE 2147483648 END "
                           "FROM generate_series(1, 30000) i"));
    db.exec(QStringLiteral("ANALYZE tN"));
    const QString grouped = QStringLiteral("SELECT G, %1(V) FROM tN GROUP BY G ORDER BY G").arg(sum);
    const auto sums = [&] {
        QStringList out;
        SqlQuery q(db, grouped);
        q.exec();
        while (q.next())
            out << q.value(1).toString();
        return out.join(QLatin1Char(' '));
    };
    const QString expected = QStringLiteral("21474836480000 9028671943737345 21474836480000");
    if (situation == QLatin1String("renewed")) {
        SqlQuery q(db, QStringLiteral("SELECT %1(V) FROM tN WHERE G = 1").arg(sum));
        q.exec();
        loseSession(db);
        q.exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("9028671943737345"));
        QCOMPARE(db.bigintSum(), sum);
        return;
    }
    QCOMPARE(sums(), expected);
    {
        // Workers' partial sums combined.
        SessionSetting a(db, QStringLiteral("parallel_setup_cost"), QStringLiteral("0"));
        SessionSetting b(db, QStringLiteral("parallel_tuple_cost"), QStringLiteral("0"));
        SessionSetting c(db, QStringLiteral("min_parallel_table_scan_size"), QStringLiteral("0"));
        SqlQuery plan(db, QStringLiteral("EXPLAIN ") + grouped);
        plan.exec();
        QString steps;
        while (plan.next())
            steps += plan.value(0).toString();
        QVERIFY2(steps.contains(QLatin1String("Partial")), qPrintable(steps));
        QCOMPARE(sums(), expected);
    }
    QVERIFY(db.scalar(QStringLiteral("SELECT %1(V) FROM tN WHERE G > 5").arg(sum)).isNull());
    try {
        db.scalar(QStringLiteral("SELECT %1(V) FROM (VALUES (9223372036854775807), (1)) x(V)").arg(sum));
        QFAIL("an overflowing sum gave a figure");
    } catch (const DbError &) {
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
