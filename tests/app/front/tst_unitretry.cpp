// A unit of work the server ended for a deadlock or a serialization failure
// (or that found the SQLite file held by another writer) wrote nothing: it
// is run again whole, and what it books is booked once. On PostgreSQL a
// trigger fails the unit's last write with the server's own error code the
// first n times; on SQLite another connection holds the file for a while.

#include "app/front/ReceiptService.h"
#include "app/front/SettlementBillService.h"
#include "tests/app/front/BillTestSupport.h"

#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace qz;
using namespace qz::test;

class TestUnitRetry : public QObject {
    Q_OBJECT
private slots:
    void conflictRetriedWhole_data();
    void conflictRetriedWhole();
};

namespace {

const DocumentContext kContext{kShop, [] { return QDate(2024, 3, 9); }};

// A bill of C1 with a gifted use, a paid line and two of M1, stock on.
SettlementBill billOf(const char *qty, const char *total)
{
    SettlementBill b = newBill(QStringLiteral("C1"), total);
    b.services << serviceLine("S1", "赠送", "0") << serviceLine("S2", "客付", "40");
    b.materials << materialLine("M1", qty, "15");
    return b;
}

// The bill saved, ready for the operation under test.
DocumentSaveResult prepare(Database &db)
{
    addBillFixture(db);
    SettlementBillService bills(db, kContext, BillSaveSettings{true, m("0.1")});
    SettlementBill b = billOf("2", "80.30");
    return bills.save(BillKind::standard(), b);
}

// The operation as the windows run it: one whole unit.
void operate(Database &db, const QString &what, const DocumentSaveResult &saved)
{
    SettlementBillService bills(db, kContext, BillSaveSettings{true, m("0.1")});
    if (what == "save") {
        SettlementBill b = billOf("3", "90.30");
        b.openBillNo = saved.billNo;
        b.openHeadId = saved.headId;
        b.head.set("BillNo", saved.billNo);
        bills.save(BillKind::standard(), b);
    } else if (what == "receipt") {
        ReceiptService receipts(db, kShop);
        const ReceiptEntry e{saved.billNo, QStringLiteral("50"), QStringLiteral("卡付"), QString(), QDate(2024, 3, 9),
                             QString(), QStringLiteral("C1")};
        receipts.record(BillKind::standard(), e, receipts.plan(e, m("80.30"), m("500")).decide(false));
    } else {
        runUnit(db, [&](Transaction &tx) { bills.remove(tx, BillKind::standard(), saved.billNo, saved.headId); });
    }
}

// Card, stock, journal, the card's balance and the bill's rows.
QString state(Database &db)
{
    return bookedState(db) + QStringLiteral(" | ") +
           Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")).toString() +
           QStringLiteral(" | %1 %2 %3")
               .arg(db.scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt())
               .arg(db.scalar("SELECT COUNT(*) FROM t_ReceptionDlt2").toInt())
               .arg(db.scalar("SELECT COUNT(*) FROM t_ReceptionDlt3").toInt());
}

// PostgreSQL: the first `times` writes of `event` on `table` fail with `code`.
void injectConflicts(Database &db, const QString &table, const QString &event, const QString &code, int times)
{
    db.exec(QStringLiteral("CREATE SEQUENCE conflicts"));
    db.exec(QStringLiteral("CREATE FUNCTION conflict() RETURNS trigger AS $$ BEGIN "
                           "IF nextval('conflicts') <= %1 THEN RAISE EXCEPTION 'injected' USING ERRCODE = '%2'; END IF; "
                           "RETURN COALESCE(NEW, OLD); END $$ LANGUAGE plpgsql")
                .arg(times)
                .arg(code));
    db.exec(QStringLiteral("CREATE TRIGGER t_conflict BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION conflict()")
                .arg(event, table));
}

} // namespace

void TestUnitRetry::conflictRetriedWhole_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("what");     // save (a re-save), receipt (by card), delete
    QTest::addColumn<QString>("conflict"); // PostgreSQL's code; "busy" on SQLite
    QTest::addColumn<int>("times");        // conflicts met before the unit goes through
    QTest::addColumn<QString>("failure");  // empty: done once
    QTest::addColumn<int>("attempts");     // units run in all (PostgreSQL)
    for (const QString &e : engines()) {
        if (e == QLatin1String("postgres")) {
            engineRow(e, "re-save, a deadlock") << "save" << "40P01" << 1 << "" << 2;
            engineRow(e, "re-save, two serialization failures") << "save" << "40001" << 2 << "" << 3;
            engineRow(e, "card receipt, a deadlock") << "receipt" << "40P01" << 1 << "" << 2;
            engineRow(e, "delete, a serialization failure") << "delete" << "40001" << 1 << "" << 2;
            engineRow(e, "re-save, deadlocks every time") << "save" << "40P01" << 99 << "存盘失败！" << kUnitAttempts;
            engineRow(e, "card receipt, deadlocks every time") << "receipt" << "40P01" << 99 << "存盘失败！"
                                                                << kUnitAttempts;
            engineRow(e, "re-save, another failure is not run again") << "save" << "23514" << 1 << "存盘失败！" << 1;
        } else {
            for (const char *what : {"save", "receipt", "delete"})
                engineRow(e, QStringLiteral("%1, the file held by another writer").arg(QLatin1String(what)))
                    << QString::fromLatin1(what) << "busy" << 1 << "" << 0;
        }
    }
}

void TestUnitRetry::conflictRetriedWhole()
{
    QFETCH(QString, engine);
    QFETCH(QString, what);
    QFETCH(QString, conflict);
    QFETCH(int, times);
    QFETCH(QString, failure);
    QFETCH(int, attempts);

    // What the operation leaves when nothing gets in its way.
    QString done;
    {
        ScratchDatabase reference(engine, true);
        operate(reference.db(), what, prepare(reference.db()));
        done = state(reference.db());
    }

    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const DocumentSaveResult saved = prepare(db);
    const QString before = state(db);
    QVERIFY(done != before);

    std::thread holder;
    std::atomic<bool> holding{false};
    ConnectionParams params = s.params();
    if (conflict == "busy") {
        // Another writer keeps the file for longer than one wait of this
        // connection lasts.
        params.busyTimeoutMs = 100;
        holder = std::thread([p = s.params(), &holding] {
            Database other;
            other.open(p);
            Transaction tx(other);
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(350));
            tx.rollback();
        });
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
        const QString table = what == "receipt" ? QStringLiteral("t_ReceptionDlt3") : QStringLiteral("t_ReceptionDlt2");
        injectConflicts(db, table, what == "delete" ? QStringLiteral("DELETE") : QStringLiteral("INSERT"), conflict,
                        times);
    }

    QString failed;
    {
        Database counter;
        counter.open(params);
        try {
            operate(counter, what, saved);
        } catch (const DocumentError &e) {
            failed = e.message();
        } catch (const DbError &e) {
            failed = e.message();
        }
    }
    if (holder.joinable())
        holder.join();
    QCOMPARE(failed, failure);
    QCOMPARE(state(db), failure.isEmpty() ? done : before);
    if (attempts > 0)
        QCOMPARE(db.scalar("SELECT last_value FROM conflicts").toInt(), attempts);
}

QTEST_GUILESS_MAIN(TestUnitRetry)
#include "tst_unitretry.moc"
