// A unit of work the server ended for a deadlock or a serialization failure
// (or that found the SQLite file held by another writer) wrote nothing: it
// is run again whole, and what it books is booked once. On PostgreSQL a
// trigger fails a write of the unit with the server's own error code the
// first n times; on SQLite another connection holds the file for a while.
// Each kind of unit is run as the program runs it, on the program's
// connection: bills, receipts, deletes, stock documents, card writes.

#include "app/customers/CardBooks.h"
#include "app/customers/widgets/CardWindowSupport.h"
#include "app/customers/widgets/CardWindows.h"
#include "app/front/ReceiptService.h"
#include "app/front/SettlementBillService.h"
#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/ServerConfig.h"
#include "app/stock/StockBill.h"
#include "app/stock/widgets/PurchaseWindows.h"
#include "framework/data/QzADODB.h"
#include "platform/Clock.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "platform/PasswordHash.h"
#include "tests/app/front/BillTestSupport.h"

#include <QDateEdit>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace qz;
using namespace qz::test;

class TestUnitRetry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void conflictRetriedWhole_data();
    void conflictRetriedWhole();

private:
    std::unique_ptr<TempAppDir> m_appDir;
};

namespace {

const QDate kDay(2024, 3, 9);
const DocumentContext kContext{kShop, [] { return kDay; }};

// A bill of C1 with a gifted use, a paid line and two of M1, stock on.
SettlementBill billOf(const char *qty, const char *total)
{
    SettlementBill b = newBill(QStringLiteral("C1"), total);
    b.services << serviceLine("S1", "赠送", "0") << serviceLine("S2", "客付", "40");
    b.materials << materialLine("M1", qty, "15");
    return b;
}

// A purchase of `qty` of M1 into W1 as the purchase window saves it.
DocumentSaveResult buy(Database &db, const char *qty, bool approve = false)
{
    StockBill bill(db, StockBillKind::purchaseIn(), kContext);
    bill.WorkDate = kDay;
    bill.LoadBill();
    bill.storageNo = QStringLiteral("W1");
    bill.storageName = QStringLiteral("总仓");
    bill.lines()->Append();
    bill.lines()->FindField(QStringLiteral("ItemCode"))->setText(QStringLiteral("M1"));
    bill.lines()->FindField(QStringLiteral("Qty"))->setText(QString::fromLatin1(qty));
    bill.lines()->FindField(QStringLiteral("CostPrice"))->setText(QStringLiteral("10"));
    bill.lines()->Post();
    return bill.SaveBill(approve);
}

struct Prepared {
    DocumentSaveResult bill;     // a settlement bill of C1
    DocumentSaveResult purchase; // a purchase, approved for "stock approval"
};

// The bill and a purchase saved, the operator u1 allowed the purchase
// list's commands, ready for the unit under test.
Prepared prepare(Database &db, const QString &what)
{
    addBillFixture(db);
    db.exec(QStringLiteral("INSERT INTO tMaterial (ItemCode, ItemName, UnitCode, Price, CostPrice) "
                           "VALUES ('M1', '机油', '个', 50, 9)"));
    db.exec(QStringLiteral("INSERT INTO tStorage (StorageNo, StorageName) VALUES ('W1', '总仓')"));
    db.exec(QStringLiteral("INSERT INTO t_cardtype (CardType, Amount, XZhe, IsTimeCard, MonQty) VALUES ('金卡', 300, 9, 0, 3)"));
    for (const char *right : {"购货管理-查询", "购货管理-删除", "购货管理-取消审核"})
        db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES ('u1', ?, ?, '01')"),
                {PasswordHash::make(QString()), QString::fromUtf8(right)});
    SettlementBillService bills(db, kContext, BillSaveSettings{true, m("0.1")});
    SettlementBill b = billOf("2", "80.30");
    return Prepared{bills.save(BillKind::standard(), b), buy(db, "2", what == "stock approval")};
}

// The purchase list of the day, at the prepared purchase.
std::unique_ptr<TFrmAinBowser> purchaseList(const Prepared &p)
{
    auto list = std::make_unique<TFrmAinBowser>();
    list->show();
    list->dtpDate()->setDate(kDay);
    list->QryMain()->Locate(QStringLiteral("BillNo"), p.purchase.billNo);
    return list;
}

// The unit as the program runs it, on the program's connection; what the
// user is told when it fails.
QString operate(const QString &what, const Prepared &p)
{
    Database &db = AccountDatabase();
    ScriptedMessages msgs;
    msgs.answer(MsgOk);
    std::unique_ptr<TFrmAinBowser> list;
    if (what == "stock delete" || what == "stock approval")
        list = purchaseList(p);
    try {
        SettlementBillService bills(db, kContext, BillSaveSettings{true, m("0.1")});
        if (what == "save") {
            SettlementBill b = billOf("3", "90.30");
            b.openBillNo = p.bill.billNo;
            b.openHeadId = p.bill.headId;
            b.head.set("BillNo", p.bill.billNo);
            bills.save(BillKind::standard(), b);
        } else if (what == "receipt") {
            ReceiptService receipts(db, kShop);
            const ReceiptEntry e{p.bill.billNo, QStringLiteral("50"), QStringLiteral("卡付"), QString(), kDay,
                                 QString(), QStringLiteral("C1")};
            receipts.record(BillKind::standard(), e, receipts.plan(e, m("80.30"), m("500")).decide(false));
        } else if (what == "delete") {
            runUnit(db, [&](Transaction &tx) { bills.remove(tx, BillKind::standard(), p.bill.billNo, p.bill.headId); });
        } else if (what == "stock save") {
            buy(db, "3");
        } else if (what == "stock delete") {
            list->DeleteClick();
        } else if (what == "stock approval") {
            list->CancelApprovalClick();
        } else if (what == "recharge") {
            RechargeEntry e;
            e.cardNo = QStringLiteral("C1");
            e.amount = m("100");
            e.billDate = kDay;
            e.shopNo = kShop;
            cardwindows::inUnit([&](Transaction &tx) { RechargeService(db).save(tx, e); });
        } else if (what == "card edit") {
            TFrmACardVinEdit editor;
            editor.show();
            editor.head()->Edit();
            editor.head()->FindField(QStringLiteral("CardNo"))->setText(QStringLiteral("K9"));
            editor.head()->FindField(QStringLiteral("CardType"))->setText(QStringLiteral("金卡"));
            editor.CardTypeExit();
            editor.SaveCard();
        }
    } catch (const DocumentError &e) {
        return e.message();
    } catch (const DbError &e) {
        return e.message();
    }
    QStringList told = msgs.texts();
    told.removeAll(QStringLiteral("是否要删除。"));
    return told.join(QLatin1Char('|'));
}

// Card, stock, journal, the card's balance, the bill's rows, the purchases
// with their states, the recharges and the cards.
QString state(Database &db)
{
    auto count = [&](const char *table) {
        return QString::number(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt());
    };
    return bookedState(db) + QStringLiteral(" | ") +
           Money::fromVariant(db.scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")).toString() +
           QStringLiteral(" | %1 %2 %3 | %4 %5 [%6] %7 | %8 %9")
               .arg(count("t_ReceptionMst"), count("t_ReceptionDlt2"), count("t_ReceptionDlt3"), count("t_InMst"),
                    count("t_Indlt"),
                    columnOf(db, QStringLiteral("SELECT COALESCE(State, '') FROM t_InMst ORDER BY BillNo")).join(','),
                    Money::fromVariant(db.scalar("SELECT SUM(InQty) FROM tGsInOutDlt")).toString(), count("t_CardAdd"),
                    count("t_Card"));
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

// The write of each unit a conflict is injected into: "event table".
QString conflictedWrite(const QString &what)
{
    static const QHash<QString, QString> writes{
        {"save", "INSERT t_ReceptionDlt2"},  {"receipt", "INSERT t_ReceptionDlt3"}, {"delete", "DELETE t_ReceptionDlt2"},
        {"stock save", "INSERT t_Indlt"},    {"stock delete", "DELETE t_InMst"},    {"stock approval", "UPDATE t_InMst"},
        {"recharge", "INSERT t_CardAdd"},    {"card edit", "INSERT t_Card"}};
    return writes.value(what);
}

} // namespace

void TestUnitRetry::initTestCase()
{
    m_appDir = std::make_unique<TempAppDir>();
    Clock::set(QDateTime(kDay, QTime(9, 0)));
}

void TestUnitRetry::conflictRetriedWhole_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("what");     // the unit: see operate()
    QTest::addColumn<QString>("conflict"); // PostgreSQL's code; "busy" on SQLite
    QTest::addColumn<int>("times");        // conflicts met before the unit goes through
    QTest::addColumn<QString>("failure");  // empty: done once
    QTest::addColumn<int>("attempts");     // units run in all (PostgreSQL); -1: several
    const QStringList units{"save",         "receipt",        "delete",   "stock save",
                            "stock delete", "stock approval", "recharge", "card edit"};
    for (const QString &e : engines()) {
        if (e == QLatin1String("postgres")) {
            for (const QString &what : units)
                engineRow(e, QStringLiteral("%1, a deadlock").arg(what)) << what << "40P01" << 1 << "" << 2;
            engineRow(e, "re-save, two serialization failures") << "save" << "40001" << 2 << "" << 3;
            engineRow(e, "stock save, six serialization failures") << "stock save" << "40001" << 6 << "" << 7;
            engineRow(e, "recharge, six deadlocks") << "recharge" << "40P01" << 6 << "" << 7;
            engineRow(e, "re-save, deadlocks every time") << "save" << "40P01" << 999 << "存盘失败！" << -1;
            engineRow(e, "card receipt, deadlocks every time") << "receipt" << "40P01" << 999 << "存盘失败！" << -1;
            engineRow(e, "re-save, another failure is not run again") << "save" << "23514" << 1 << "存盘失败！" << 1;
        } else {
            for (const QString &what : units)
                engineRow(e, QStringLiteral("%1, the file held by another writer").arg(what))
                    << what << "busy" << 1 << "" << 0;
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
    appSession() = AppSession();
    appSession().currentUserCode = QStringLiteral("u1");
    appSession().currentShopNo = kShop;
    appOptions() = AppOptions();

    // What the unit leaves when nothing gets in its way (once a kind).
    static QHash<QString, QString> left;
    QString &done = left[engine + QLatin1Char(' ') + what];
    if (done.isEmpty()) {
        ScratchDatabase reference(engine, true);
        const Prepared p = prepare(reference.db(), what);
        TdmdataUnit dm(reference.params(), std::nullopt);
        QCOMPARE(operate(what, p), QString());
        done = state(reference.db());
    }

    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const Prepared p = prepare(db, what);
    const QString before = state(db);
    QVERIFY(done != before);

    // The program's connection; a unit that cannot go through gives up soon.
    ConnectionParams params = s.params();
    params.unitRetryBudgetMs = failure.isEmpty() ? 10000 : 300;
    if (conflict == "busy")
        params.busyTimeoutMs = 20;
    TdmdataUnit dm(params, std::nullopt);
    // Its session opened again with this wait and budget (a connection
    // text carries neither).
    Database &program = AccountDatabase();
    program.close();
    openAccountDatabase(program, params);

    std::thread holder;
    std::atomic<bool> holding{false};
    if (conflict == "busy") {
        // Another writer keeps the file many times longer than this
        // connection waits for it.
        holder = std::thread([p = s.params(), &holding] {
            Database other;
            other.open(p);
            Transaction tx(other);
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            tx.rollback();
        });
        while (!holding)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
        const QStringList write = conflictedWrite(what).split(QLatin1Char(' '));
        injectConflicts(db, write.at(1), write.at(0), conflict, times);
    }

    const QString failed = operate(what, p);
    if (holder.joinable())
        holder.join();
    QCOMPARE(failed, failure);
    QCOMPARE(state(db), failure.isEmpty() ? done : before);
    if (attempts > 0)
        QCOMPARE(db.scalar("SELECT last_value FROM conflicts").toInt(), attempts);
    else if (attempts < 0)
        QVERIFY(db.scalar("SELECT last_value FROM conflicts").toInt() > 2);
}

QTEST_MAIN(TestUnitRetry)
#include "tst_unitretry.moc"
