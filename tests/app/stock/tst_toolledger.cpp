/*
 * Tests the tool ledger, which keeps two counts per tool and shop, Qty for units held and BQty for
 * units lent, and moves units between them through loans, returns and scraps. ToolFixture sets up
 * tools and loans through ToolLedger itself and reads the tables back as short text such as "3/2".
 * Each change runs in a Transaction that the caller commits, so a refusal, thrown as an exception,
 * must leave counts and records as they were. Further tests cover edits made at two counters,
 * renaming, loan numbers, parallel lending and the lists.
 */
#include "app/documents/ShownRow.h"
#include "app/stock/MasterError.h"
#include "app/stock/ToolLedger.h"
#include "platform/Clock.h"
#include "tests/app/stock/StockTestSupport.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace qz;
using namespace qz::test;

class TestToolLedger : public QObject {
    Q_OBJECT
private slots:
    void loanReturnScrap_data() { addEngineRows(); }
    void loanReturnScrap();
    void refusals_data();
    void refusals();
    void deleteGuard_data();
    void deleteGuard();
    void codeOncePerShop_data() { addEngineRows(); }
    void codeOncePerShop();
    void editorWritesOnlyItsChanges_data();
    void editorWritesOnlyItsChanges();
    void changeCode_data() { addEngineRows(); }
    void changeCode();
    void loanNumbers_data() { addEngineRows(); }
    void loanNumbers();
    void twoCountersLendAtOnce_data() { addEngineRows(); }
    void twoCountersLendAtOnce();
    void lists_data() { addEngineRows(); }
    void lists();
};

namespace {

// Adds tool helpers to the stock fixture. The helpers that write open and commit their own
// Transaction, so they are called while the test has none open on the same database.
struct ToolFixture : StockFixture {
    explicit ToolFixture(const QString &engine) : StockFixture(engine) {}

    // bQty is written as given and no loan record is made for it, so a test can start with units
    // lent but no loan behind them. The price is 5.10 for each tool, which the totals in lists()
    // rely on.
    qlonglong addTool(const QString &code, const char *qty, const char *bQty, const QString &shop = QStringLiteral("S1"))
    {
        ToolRecord t;
        t.tCode = code;
        t.tName = QStringLiteral("扳手");
        t.qty = m(qty);
        t.bQty = m(bQty);
        t.price = m("5.10");
        Transaction tx(db);
        const qlonglong id = ToolLedger(db, shop).saveTool(tx, t);
        tx.commit();
        return id;
    }

    // The tool as its editor reads it.
    ToolRecord stored(qlonglong id)
    {
        SqlQuery q(db, QStringLiteral("SELECT * FROM t_ToolStk WHERE ID = ?"));
        // Quantities and prices are read without going through a double. The policy has to be set
        // before exec() to apply to this query.
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({id});
        ToolRecord t;
        // A missing row gives an empty record. Callers recognise it by the empty tCode.
        if (!q.next())
            return t;
        t.tCode = q.value(QStringLiteral("TCode")).toString();
        t.tName = q.value(QStringLiteral("TName")).toString();
        t.remark = q.value(QStringLiteral("Remark")).toString();
        t.qty = Money::fromVariant(q.value(QStringLiteral("Qty")));
        t.bQty = Money::fromVariant(q.value(QStringLiteral("BQty")));
        t.price = Money::fromVariant(q.value(QStringLiteral("Price")));
        t.inDate = q.value(QStringLiteral("InDate")).toDateTime().date();
        return t;
    }

    // The tool as its editor reads it, with the row as read.
    ToolAsRead asRead(qlonglong id)
    {
        return {ToolLedger(db, QStringLiteral("S1")).storedTool(id).value_or(QVariantMap()), stored(id)};
    }

    // "Qty/BQty" of a tool of a shop.
    QString counts(const QString &code, const QString &shop = QStringLiteral("S1"))
    {
        SqlQuery q(db, QStringLiteral("SELECT Qty, BQty FROM t_ToolStk WHERE TCode = ? AND ShopNo = ?"));
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({code, shop});
        if (!q.next())
            return QStringLiteral("-");
        // plain() drops trailing zeros, so 5.10 reads 5.1 and a whole count reads 3.
        return plain(Money::fromVariant(q.value(0))) + QLatin1Char('/') + plain(Money::fromVariant(q.value(1)));
    }

    // Returns the loan's bill number, by which loanId() and loanText() find it again.
    QString lend(const QString &code, const char *qty, const QString &shop = QStringLiteral("S1"))
    {
        ToolLoan l;
        l.tCode = code;
        l.qty = m(qty);
        l.borrMan = QStringLiteral("李四");
        l.bDate = fixedDay();
        Transaction tx(db);
        const QString no = ToolLedger(db, shop).applyLoan(tx, l);
        tx.commit();
        return no;
    }

    qlonglong loanId(const QString &billNo)
    {
        return db.scalar(QStringLiteral("SELECT ID FROM t_ToolBorr WHERE BillNo = ?"), {billNo}).toLongLong();
    }

    // "RQty State RetuMan RDate" of a loan.
    QString loanText(const QString &billNo)
    {
        SqlQuery q(db, QStringLiteral("SELECT RQty, State, RetuMan, RDate FROM t_ToolBorr WHERE BillNo = ?"));
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({billNo});
        if (!q.next())
            return QStringLiteral("-");
        // Empty values still leave their separating spaces: a fresh loan reads "0 未还" followed by
        // two spaces, and a closed one has two spaces where the state was.
        return QStringLiteral("%1 %2 %3 %4")
            .arg(plain(Money::fromVariant(q.value(0))), q.value(1).toString(), q.value(2).toString(),
                 q.value(3).toDateTime().date().toString(Qt::ISODate));
    }

    int openLoans()
    {
        // Counts by quantity and not by State, so it checks independently that a loan is closed
        // when everything is back.
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_ToolBorr WHERE Qty > RQty")).toInt();
    }
};

} // namespace

// The counts through a loan, a partial return, an empty return and a scrap.
void TestToolLedger::loanReturnScrap()
{
    QFETCH(QString, engine);
    FixedClock clock(fixedDay());
    ToolFixture f(engine);
    f.addTool(QStringLiteral("T1"), "5", "0");
    // Lent under the lower-case code, yet the units must come off T1: 5/0 becomes 3/2.
    const QString no = f.lend(QStringLiteral("t1"), "2");
    QCOMPARE(f.counts(QStringLiteral("T1")), QStringLiteral("3/2"));
    QCOMPARE(f.loanText(no), QStringLiteral("0 未还  "));
    ToolLedger tools(f.db, QStringLiteral("S1"));
    {
        Transaction t(f.db);
        // One of two units is back: it moves from lent to held, 3/2 to 4/1, and the loan stays
        // open with State unchanged.
        tools.applyReturn(t, ToolReturn{f.loanId(no), m("1"), QDate(2024, 1, 6), QStringLiteral("王五"), QString()});
        t.commit();
    }
    QCOMPARE(f.counts(QStringLiteral("T1")), QStringLiteral("4/1"));
    QCOMPARE(f.loanText(no), QStringLiteral("1 未还 王五 2024-01-06"));
    QCOMPARE(f.openLoans(), 1);
    // An empty quantity stores date and person and moves nothing.
    {
        Transaction t(f.db);
        tools.applyReturn(t, ToolReturn{f.loanId(no), std::nullopt, QDate(2024, 1, 7), QStringLiteral("赵六"), QString()});
        t.commit();
    }
    QCOMPARE(f.counts(QStringLiteral("T1")), QStringLiteral("4/1"));
    QCOMPARE(f.loanText(no), QStringLiteral("1 未还 赵六 2024-01-07"));
    {
        Transaction t(f.db);
        // Scrapping takes a unit out of those held and does not touch the lent ones: 4/1 becomes
        // 3/1, and the total falls from 5 to 4.
        tools.applyScrap(t, ToolScrap{QStringLiteral("T1"), QStringLiteral("扳手"), {}, {}, {}, QStringLiteral("断了"),
                                      m("1"), fixedDay()});
        t.commit();
    }
    QCOMPARE(f.counts(QStringLiteral("T1")), QStringLiteral("3/1"));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_Toolrjt WHERE ShopNo = 'S1' AND TCode = 'T1'")).toInt(), 1);
    // The last unit back closes the loan.
    {
        Transaction t(f.db);
        // RQty reaches the 2 units lent, so State is emptied. Held and lent end at 4/0, one short
        // of the starting 5 because of the scrapped unit.
        tools.applyReturn(t, ToolReturn{f.loanId(no), m("1"), QDate(2024, 1, 8), QStringLiteral("王五"), QString()});
        t.commit();
    }
    QCOMPARE(f.counts(QStringLiteral("T1")), QStringLiteral("4/0"));
    QCOMPARE(f.loanText(no), QStringLiteral("2  王五 2024-01-08"));
    QCOMPARE(f.openLoans(), 0);
}

void TestToolLedger::refusals_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("message");
    for (const QString &e : engines()) {
        // Two units are open on the loan, so 2.5 is more than can come back.
        engineRow(e, "return above the open quantity") << "return" << "2.5" << "归还数量大于未还数量!";
        engineRow(e, "negative return") << "return" << "-1" << "归还数量不能小于0!";
        engineRow(e, "negative loan") << "loan" << "-1" << "借出数量必须大于0!";
        engineRow(e, "zero scrap") << "scrap" << "0" << "报废数量必须大于0!";
        // T9 exists in shop S2 alone. For a ledger of S1 the code is simply missing, so the
        // message is the one for an unknown number.
        engineRow(e, "loan of a tool missing in this shop") << "loan other" << "1" << "此编号不存在,请重新录入!";
        engineRow(e, "scrap of a tool missing in this shop") << "scrap other" << "1" << "此编号不存在,请重新录入!";
        // A return names the loan by its ID, which does exist, so this case has its own message
        // about another shop's data.
        engineRow(e, "return of another shop's loan") << "return other" << "1" << "非本店数据,不能操作";
    }
}

// Refused inside the unit of work: nothing moves.
void TestToolLedger::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, action);
    QFETCH(QString, qty);
    QFETCH(QString, message);
    FixedClock clock(fixedDay());
    ToolFixture f(engine);
    f.addTool(QStringLiteral("T1"), "5", "0");
    f.addTool(QStringLiteral("T9"), "5", "0", QStringLiteral("S2"));
    // The loans made here set the starting counts that must survive each refusal: 5/0 becomes 3/2
    // for T1 and 4/1 for T9.
    const QString no = f.lend(QStringLiteral("T1"), "2");
    const QString other = f.lend(QStringLiteral("T9"), "1", QStringLiteral("S2"));
    const Money q = m(qPrintable(qty));
    // The first word of action picks the operation, and the ending "other" switches to the tool
    // and loan of S2.
    const QString code = action.endsWith(QLatin1String("other")) ? QStringLiteral("T9") : QStringLiteral("T1");
    ToolLedger tools(f.db, QStringLiteral("S1"));
    try {
        // Declared inside the try block, so it is destroyed, uncommitted, before the handler runs
        // and before the counts are read.
        Transaction t(f.db);
        if (action.startsWith(QLatin1String("return")))
            tools.applyReturn(t, ToolReturn{f.loanId(code == QLatin1String("T9") ? other : no), q, fixedDay(), {}, {}});
        else if (action.startsWith(QLatin1String("loan")))
            tools.applyLoan(t, ToolLoan{code, {}, {}, {}, {}, {}, {}, q, fixedDay()});
        else
            tools.applyScrap(t, ToolScrap{code, {}, {}, {}, {}, {}, q, fixedDay()});
        t.commit();
        QFAIL("not refused");
    } catch (const MasterError &e) {
        QCOMPARE(e.message(), message);
    }
    // The checks cover both shops, because a wrong return could just as well move units of S2.
    QCOMPARE(f.counts(QStringLiteral("T1")), QStringLiteral("3/2"));
    QCOMPARE(f.counts(QStringLiteral("T9"), QStringLiteral("S2")), QStringLiteral("4/1"));
    QCOMPARE(f.count(QStringLiteral("t_ToolBorr")), 2);
    QCOMPARE(f.count(QStringLiteral("t_Toolrjt")), 0);
    QCOMPARE(f.loanText(no), QStringLiteral("0 未还  "));
}

void TestToolLedger::deleteGuard_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("bQty");
    QTest::addColumn<QString>("loan");     // the quantity of a loan of the tool, empty: none
    QTest::addColumn<QString>("returned"); // returned of it
    QTest::addColumn<bool>("deleted");
    for (const QString &e : engines()) {
        engineRow(e, "no loans") << "3" << "0" << "" << "" << true;
        // Refused because of BQty alone, as no loan record of this shop exists.
        engineRow(e, "units on loan") << "0" << "1" << "" << "" << false;
        // The opposite case: BQty is 0, but 2 lent and 1.5 returned leave 0.5 open. Either sign of
        // an open loan is enough to refuse.
        engineRow(e, "open loan") << "3" << "0" << "2" << "1.5" << false;
        engineRow(e, "loan returned") << "3" << "0" << "2" << "2" << true;
    }
}

void TestToolLedger::deleteGuard()
{
    QFETCH(QString, engine);
    QFETCH(QString, qty);
    QFETCH(QString, bQty);
    QFETCH(QString, loan);
    QFETCH(QString, returned);
    QFETCH(bool, deleted);
    ToolFixture f(engine);
    const qlonglong id = f.addTool(QStringLiteral("T1"), qPrintable(qty), qPrintable(bQty));
    if (!loan.isEmpty())
        f.db.exec(QStringLiteral("INSERT INTO t_ToolBorr (BillNo, TCode, Qty, RQty, ShopNo) VALUES ('JC240105001', "
                                 "'t1', ?, ?, 'S1')"),
                  {m(qPrintable(loan)).toVariant(), m(qPrintable(returned)).toVariant()});
    // Another shop's open loan of the same code does not count.
    f.db.exec(QStringLiteral("INSERT INTO t_ToolBorr (BillNo, TCode, Qty, RQty, ShopNo) VALUES ('JC240105002', "
                             "'T1', 1, 0, 'S2')"));
    Transaction t(f.db);
    try {
        ToolLedger(f.db, QStringLiteral("S1")).deleteTool(t, id);
        t.commit();
        QVERIFY(deleted);
    } catch (const MasterError &e) {
        QVERIFY(!deleted);
        QCOMPARE(e.message(), QStringLiteral("此工具还有借出未还,不能删除!"));
    }
    // One row is expected after a refusal: the tool is still there.
    QCOMPARE(f.count(QStringLiteral("t_ToolStk")), deleted ? 0 : 1);
}

void TestToolLedger::codeOncePerShop()
{
    QFETCH(QString, engine);
    ToolFixture f(engine);
    const qlonglong id = f.addTool(QStringLiteral("T1"), "1", "0");
    f.addTool(QStringLiteral("T1"), "1", "0", QStringLiteral("S2"));
    ToolLedger tools(f.db, QStringLiteral("S1"));
    // Case and a trailing space make no difference to whether a code is taken.
    QVERIFY(tools.codeTaken(QStringLiteral("t1 ")));
    // Passing the tool's own ID leaves it out of the search. Otherwise a tool could not be saved
    // again under its own code.
    QVERIFY(!tools.codeTaken(QStringLiteral("T1"), id));
    ToolRecord t;
    t.tCode = QStringLiteral("t1");
    t.qty = m("2.5");
    {
        Transaction tx(f.db);
        try {
            // A save without an ID is a new tool, so t1 collides with the T1 already in S1,
            // although the same code in S2 was accepted above.
            tools.saveTool(tx, t);
            QFAIL("second T1 in the shop");
        } catch (const MasterError &e) {
            QCOMPARE(e.message(), QStringLiteral("此编号已经存在请重新录入!"));
        }
    }
    // Editing the tool itself keeps its code.
    {
        Transaction tx(f.db);
        // The same record is accepted as an edit of the tool itself, and its quantity of 2.5
        // replaces the 1.
        tools.saveTool(tx, id, f.asRead(id), t);
        tx.commit();
    }
    QCOMPARE(f.counts(QStringLiteral("t1")), QStringLiteral("2.5/0"));
    // Another shop's tool is not edited from here.
    const qlonglong other = f.db.scalar(QStringLiteral("SELECT ID FROM t_ToolStk WHERE ShopNo = 'S2'")).toLongLong();
    Transaction tx(f.db);
    QVERIFY_THROWS_EXCEPTION(MasterError, tools.saveTool(tx, other, f.asRead(other), t));
}

void TestToolLedger::editorWritesOnlyItsChanges_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("elsewhere"); // what another counter does after the editor loaded the tool
    QTest::addColumn<QString>("edited");    // what the operator changes besides 备注
    QTest::addColumn<QString>("stored");    // "Qty/BQty Price Remark" afterwards; "-": no tool
    QTest::addColumn<bool>("refused");
    for (const QString &e : engines()) {
        engineRow(e, "nobody else: saved as typed") << "" << "Qty" << "12/0 5.1 新" << false;
        // A loan of 3 turned 10/0 into 7/3 after the editor had read 10/0. Writing the whole
        // record back would undo the loan, so only the remark may be written.
        engineRow(e, "loan elsewhere, remark here") << "lend" << "" << "7/3 5.1 新" << false;
        engineRow(e, "price corrected elsewhere, remark here") << "price" << "" << "10/0 6 新" << false;
        // The count changed at both counters, to 7 by the loan and to 12 by the operator. The
        // whole save is refused, which the old remark shows.
        engineRow(e, "loan elsewhere, count here") << "lend" << "Qty" << "7/3 5.1 旧" << true;
        // The other counter's 6 stays and the typed 7 is not written, nor is the remark that was
        // saved with it.
        engineRow(e, "price at both counters") << "price" << "Price" << "10/0 6 旧" << true;
        engineRow(e, "deleted elsewhere") << "delete" << "" << "-" << true;
    }
}

// 编辑工具 opened on 10/0; another counter lends, corrects the price or
// deletes the tool; the editor then saves 备注 (and a count or the price):
// only the changed columns are written, and a column changed at both
// counters (or a tool gone) is refused with nothing written.
void TestToolLedger::editorWritesOnlyItsChanges()
{
    QFETCH(QString, engine);
    QFETCH(QString, elsewhere);
    QFETCH(QString, edited);
    QFETCH(QString, stored);
    QFETCH(bool, refused);
    FixedClock clock(fixedDay());
    ToolFixture f(engine);
    const qlonglong id = f.addTool(QStringLiteral("T1"), "10", "0");
    // Gives the remark a known old value, so a refused save can be told from one that wrote the
    // remark.
    f.db.exec(QStringLiteral("UPDATE t_ToolStk SET Remark = '旧' WHERE ID = ?"), {id});
    // Taken before anything happens elsewhere: saveTool compares against this reading to find out
    // what the operator changed and what others did.
    const ToolAsRead loaded = f.asRead(id);
    if (elsewhere == QLatin1String("lend"))
        f.lend(QStringLiteral("T1"), "3");
    else if (elsewhere == QLatin1String("price"))
        f.db.exec(QStringLiteral("UPDATE t_ToolStk SET Price = 6 WHERE ID = ?"), {id});
    else if (elsewhere == QLatin1String("delete"))
        f.db.exec(QStringLiteral("DELETE FROM t_ToolStk WHERE ID = ?"), {id});
    // Starts from the values as loaded, so fields the operator leaves alone equal what was read
    // and do not count as edits.
    ToolRecord now = loaded.shown;
    now.remark = QStringLiteral("新");
    if (edited == QLatin1String("Qty"))
        now.qty = m("12");
    else if (edited == QLatin1String("Price"))
        now.price = m("7");
    try {
        Transaction tx(f.db);
        ToolLedger(f.db, QStringLiteral("S1")).saveTool(tx, id, loaded, now);
        tx.commit();
        QVERIFY(!refused);
    } catch (const RowChangedElsewhere &e) {
        QVERIFY(refused);
        QCOMPARE(e.message(), changedElsewhereText());
    }
    const ToolRecord after = f.stored(id);
    const QString text = after.tCode.isEmpty() ? QStringLiteral("-")
                                               : QStringLiteral("%1 %2 %3").arg(f.counts(QStringLiteral("T1")),
                                                                                plain(after.price), after.remark);
    QCOMPARE(text, stored);
}

void TestToolLedger::changeCode()
{
    QFETCH(QString, engine);
    FixedClock clock(fixedDay());
    ToolFixture f(engine);
    const qlonglong id = f.addTool(QStringLiteral("T1"), "5", "0");
    // S2 has a T1 with a loan of its own, which a rename in S1 must leave alone.
    f.addTool(QStringLiteral("T1"), "5", "0", QStringLiteral("S2"));
    f.addTool(QStringLiteral("T7"), "5", "0", QStringLiteral("S2"));
    f.lend(QStringLiteral("T1"), "1");
    f.lend(QStringLiteral("T1"), "1", QStringLiteral("S2"));
    {
        Transaction t(f.db);
        ToolLedger(f.db, QStringLiteral("S1")).applyScrap(t, ToolScrap{QStringLiteral("T1"), {}, {}, {}, {}, {}, m("1"), fixedDay()});
        t.commit();
    }
    ToolLedger tools(f.db, QStringLiteral("S1"));
    // T7 exists in S2 alone and is still refused. Renaming checks the code across shops and
    // without regard to case, unlike saveTool, which lets two shops use the same code. The text is
    // decoded from UTF-8 because these are narrow literals.
    for (const auto &[code, message] : {std::pair{"", "编号不能为空！"}, std::pair{"t7", "此编号已经存在，请重新录入！"}}) {
        Transaction t(f.db);
        try {
            tools.changeCode(t, id, QString::fromUtf8(code));
            QFAIL("not refused");
        } catch (const MasterError &e) {
            QCOMPARE(e.message(), QString::fromUtf8(message));
        }
    }
    {
        Transaction t(f.db);
        // The spaces are trimmed before the code is stored, and the tool's loans and scraps of the
        // same shop follow it to T2.
        tools.changeCode(t, id, QStringLiteral(" T2 "));
        t.commit();
    }
    auto codes = [&](const QString &table) {
        QStringList out;
        // A table name cannot be bound as a parameter, so it is put into the text. The order is
        // fixed because the result is compared as one string.
        SqlQuery q(f.db, QStringLiteral("SELECT ShopNo, TCode FROM %1 ORDER BY ShopNo, TCode").arg(table));
        q.exec();
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out.join(QLatin1Char(','));
    };
    QCOMPARE(codes(QStringLiteral("t_ToolStk")), QStringLiteral("S1:T2,S2:T1,S2:T7"));
    QCOMPARE(codes(QStringLiteral("t_ToolBorr")), QStringLiteral("S1:T2,S2:T1"));
    QCOMPARE(codes(QStringLiteral("t_Toolrjt")), QStringLiteral("S1:T2"));
}

void TestToolLedger::loanNumbers()
{
    QFETCH(QString, engine);
    FixedClock clock(fixedDay());
    ToolFixture f(engine);
    f.addTool(QStringLiteral("T1"), "5", "0");
    f.addTool(QStringLiteral("T1"), "5", "0", QStringLiteral("S2"));
    QCOMPARE(f.lend(QStringLiteral("T1"), "1"), QStringLiteral("JC240105001"));
    // The serial runs across shops: S2's first loan of the day is 002, not 001.
    QCOMPARE(f.lend(QStringLiteral("T1"), "1", QStringLiteral("S2")), QStringLiteral("JC240105002"));
    // A second fixed clock takes over while the first still exists. With the new day the date part
    // becomes 240106 and the serial starts again at 001.
    FixedClock next(QDate(2024, 1, 6));
    QCOMPARE(f.lend(QStringLiteral("T1"), "1"), QStringLiteral("JC240106001"));
}

// Two counters lend the same tool at the same time: every unit is counted
// once and every loan has its own number.
void TestToolLedger::twoCountersLendAtOnce()
{
    QFETCH(QString, engine);
    FixedClock clock(fixedDay());
    ToolFixture f(engine);
    f.addTool(QStringLiteral("T1"), "100", "0");
    constexpr int kLoans = 25;
    std::atomic<int> failures{0};
    // Each thread opens its own connection inside the lambda, because a Qt SQL connection may be
    // used only in the thread that created it.
    auto counter = [&] {
        try {
            auto db = f.scratch.connectAgain();
            ToolLedger tools(*db, QStringLiteral("S1"));
            for (int i = 0; i < kLoans; ++i) {
                // One transaction per loan makes the two threads take turns loan by loan. If both
                // read 100 and each wrote 98.5, one loan would be lost from the counts.
                Transaction t(*db);
                tools.applyLoan(t, ToolLoan{QStringLiteral("T1"), {}, {}, {}, {}, {}, {}, m("1.5"), fixedDay()});
                t.commit();
            }
        } catch (...) {
            ++failures;
        }
    };
    std::thread a(counter), b(counter);
    // Both threads use the fixture and the counter by reference, so they must have finished before
    // anything is read or destroyed.
    a.join();
    b.join();
    QCOMPARE(failures.load(), 0);
    // Two threads with 25 loans of 1.5 units lend 75 of the 100. Whole numbers at the end make a
    // lost loan easy to spot.
    QCOMPARE(f.counts(QStringLiteral("T1")), QStringLiteral("25/75"));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(DISTINCT BillNo) FROM t_ToolBorr")).toInt(), 2 * kLoans);
}

// The lists keep their own filter under a find condition; the totals cover
// the rows the condition selects.
void TestToolLedger::lists()
{
    QFETCH(QString, engine);
    FixedClock clock(fixedDay());
    ToolFixture f(engine);
    f.addTool(QStringLiteral("T1"), "2", "0");
    f.addTool(QStringLiteral("T2"), "0", "1");
    // T3 belongs to S2 and is still expected in the lists, so they are not limited to one shop.
    f.addTool(QStringLiteral("T3"), "1.5", "0.5", QStringLiteral("S2"));
    f.db.exec(QStringLiteral("UPDATE t_ToolStk SET TName = '钳子' WHERE TCode = 'T3'"));
    // Leaves T1 at 0/2 with a loan record. T2 and T3 also have units lent, but only as a count
    // with no loan behind them.
    f.lend(QStringLiteral("T1"), "2");
    auto codes = [&](const BoundStatement &st) {
        QStringList out;
        SqlQuery q(f.db, st.sql);
        q.exec(st.values);
        while (q.next())
            out << q.value(QStringLiteral("TCode")).toString();
        // Sorted here, so the test does not depend on the order in which the lists return their
        // rows.
        out.sort();
        return out.join(QLatin1Char(','));
    };
    const QueryCondition none{QStringLiteral("1"), {}};
    // A condition comes either as a bare expression like the "1" above or with its own leading
    // Where. The statements have to accept both forms.
    const QueryCondition byName{QStringLiteral(" Where TName = ?"), {QStringLiteral("扳手")}};
    QCOMPARE(codes(toolListStatement(ToolList::Stock, none)), QStringLiteral("T1,T2,T3"));
    // T1 and T2 hold nothing, which leaves T3 with 1.5 units as the only tool that can be lent.
    QCOMPARE(codes(toolListStatement(ToolList::Lending, none)), QStringLiteral("T3"));
    // T3 has the other name, and T1 and T2 have nothing to lend. If the find condition replaced
    // the list's own filter, those two would appear.
    QCOMPARE(codes(toolListStatement(ToolList::Lending, byName)), QString());
    QCOMPARE(codes(toolListStatement(ToolList::Stock, byName)), QStringLiteral("T1,T2"));
    // Only T1 has an open loan record. The lent counts of T2 and T3 are not enough to list them.
    QCOMPARE(codes(toolListStatement(ToolList::Returns, none)), QStringLiteral("T1"));
    const BoundStatement totals = toolTotalsStatement(byName);
    SqlQuery q(f.db, totals.sql);
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(totals.values);
    QVERIFY(q.next());
    // T1 0 held, 2 lent; T2 0 held, 1 lent; price 5.10.
    QCOMPARE(plain(Money::fromVariant(q.value(0))), QStringLiteral("0"));
    QCOMPARE(plain(Money::fromVariant(q.value(1))), QStringLiteral("0"));
    // The value of the lent units: (2 + 1) × 5.10 = 15.30, printed without the trailing zero. Had
    // the condition been ignored, T3 would add 0.5 × 5.10.
    QCOMPARE(plain(Money::fromVariant(q.value(2))), QStringLiteral("15.3"));
}

// Runs under a QCoreApplication, which is enough for database tests. The moc include has to follow
// because the test class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestToolLedger)
#include "tst_toolledger.moc"
