/*
 * Follows journal entries from the rule that shapes them to the stored row. DayAccountRule builds
 * a new entry and clears the amount that does not fit its JD; DayAccountService, made for one
 * shop, saves and removes entries inside a Transaction that the caller commits. Saving one entry
 * inserts it and returns the ID, while saving a shown and an edited entry updates the row. A
 * missing date or another shop's row ends in DayAccountError, and a row that no longer matches
 * what was shown in RowChangedElsewhere.
 */
#include "app/documents/ShownRow.h"
#include "app/finance/DayAccount.h"
#include "tests/app/finance/FinanceTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestDayAccount : public QObject {
    Q_OBJECT
private slots:
    void rule_data();
    void rule();
    void newEntry();
    void save_data();
    void save();
    // Adds one data row per engine; the test needs no other input.
    void otherShop_data() { addEngineRows(); }
    void otherShop();
    void editKeepsOtherCounters_data();
    void editKeepsOtherCounters();
};

void TestDayAccount::rule_data()
{
    QTest::addColumn<QString>("jd");
    QTest::addColumn<QString>("kept"); // "J/D" after the rule
    QTest::newRow("income keeps the income") << "收入" << "10.30/0.00";
    QTest::newRow("expense keeps the expense") << "支出" << "0.00/5.20";
    QTest::newRow("expense with blanks") << " 支出 " << "0.00/5.20";
    // Only 支出, with or without blanks around it, makes an expense. Any other text falls back to
    // income and keeps the 10.30.
    QTest::newRow("anything else is income") << "其他" << "10.30/0.00";
    QTest::newRow("empty is income") << "" << "10.30/0.00";
}

void TestDayAccount::rule()
{
    QFETCH(QString, jd);
    QFETCH(QString, kept);
    DayAccountEntry e;
    e.jd = jd;
    // Both amounts are set so that the result shows which one was cleared: 支出 turns 10.30/5.20
    // into 0.00/5.20.
    e.jAmount = *Money::parse(QStringLiteral("10.30"));
    e.dAmount = *Money::parse(QStringLiteral("5.20"));
    DayAccountRule::normalise(e);
    QCOMPARE(e.jAmount.toFixed(2) + QLatin1Char('/') + e.dAmount.toFixed(2), kept);
}

void TestDayAccount::newEntry()
{
    const DayAccountEntry e = DayAccountRule::newEntry(QDate(2003, 7, 9));
    QCOMPARE(e.jd, QStringLiteral("收入"));
    QCOMPARE(e.billDate, QDateTime(QDate(2003, 7, 9), QTime(0, 0)));
}

void TestDayAccount::save_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("withDate");
    // Holds either the stored row joined with '|' or, when no date is given, the message of the
    // refusal.
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // The entry goes in with an income of 10.30 and is stored with 0.00, although the test
        // never calls normalise(): save() applies the rule itself.
        engineRow(e, "expense row") << true << "2003-07-09|支出|0.00|5.20|01";
        engineRow(e, "no date is refused") << false << "日期不能为空!";
    }
}

void TestDayAccount::save()
{
    QFETCH(QString, engine);
    QFETCH(bool, withDate);
    QFETCH(QString, expected);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    DayAccountEntry e = DayAccountRule::newEntry(QDate(2003, 7, 9));
    if (!withDate)
        e.billDate = QDateTime();
    e.jd = QStringLiteral("支出");
    e.jAmount = *Money::parse(QStringLiteral("10.30"));
    e.dAmount = *Money::parse(QStringLiteral("5.20"));
    // The transaction lives inside the try block, so it has ended uncommitted before the handler
    // counts the rows.
    try {
        Transaction tx(db);
        DayAccountService(db, QStringLiteral("01")).save(tx, e);
        tx.commit();
    } catch (const DayAccountError &err) {
        QCOMPARE(err.message(), expected);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_DayAccount")).toInt(), 0);
        return;
    }
    SqlQuery q(db, QStringLiteral("SELECT BillDate, JD, JAmount, DAmount, ShopNo FROM t_DayAccount"));
    q.exec();
    QVERIFY(q.next());
    const QVariant d = q.value(0);
    // A driver may return the date as a QDateTime or as text. The first ten characters of the text
    // are the ISO day, so both forms give 2003-07-09.
    const QString day = d.typeId() == QMetaType::QDateTime ? d.toDateTime().date().toString(Qt::ISODate) : d.toString().left(10);
    QCOMPARE(QStringList({day, q.value(1).toString(), Money::fromVariant(q.value(2)).toFixed(2),
                          Money::fromVariant(q.value(3)).toFixed(2), q.value(4).toString()})
                 .join(QLatin1Char('|')),
             expected);
}

void TestDayAccount::otherShop()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    DayAccountEntry e = DayAccountRule::newEntry(QDate(2003, 7, 9));
    e.jAmount = *Money::parse(QStringLiteral("40.00"));
    QVariant id;
    {
        Transaction tx(db);
        // The row belongs to shop 02, and its remark is left unset; the count further down relies
        // on both.
        id = DayAccountService(db, QStringLiteral("02")).save(tx, e);
        tx.commit();
    }
    QVERIFY(id.isValid());
    e.id = id;
    // Copied after the ID is set and before the remark changes, so it stands for the row as it was
    // read.
    const DayAccountEntry shown = e;
    e.remark = QStringLiteral("改");
    DayAccountService mine(db, QStringLiteral("01"));
    // The first pass tries to change the row, the second to delete it, each in a transaction of
    // its own that is never committed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Transaction tx(db);
        try {
            if (attempt == 0)
                mine.save(tx, shown, e);
            else
                mine.remove(tx, id);
            QFAIL("another shop's row changed");
        } catch (const DayAccountError &err) {
            QCOMPARE(err.message(), attempt == 0 ? QStringLiteral("非本店数据,不能修改!") : QStringLiteral("非本店数据,不能删除!"));
        }
    }
    // The unset remark was stored as NULL, so one match shows both that the row survived the
    // delete and that the edit was not written.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_DayAccount WHERE Remark IS NULL")).toInt(), 1);
    // Its own shop changes and deletes it.
    DayAccountService theirs(db, QStringLiteral("02"));
    {
        Transaction tx(db);
        theirs.remove(tx, id);
        tx.commit();
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_DayAccount")).toInt(), 0);
}

void TestDayAccount::editKeepsOtherCounters_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("income");    // 收入 as the list read it
    // "delete" is a keyword that the test turns into a DELETE; an empty text means that nobody
    // else wrote.
    QTest::addColumn<QString>("elsewhere"); // SET clause another counter stored after the list read the row
    QTest::addColumn<QString>("here");      // what the dialog changed
    QTest::addColumn<QString>("expected");  // "JD JAmount DAmount Charger" afterwards
    QTest::addColumn<bool>("refused");
    for (const QString &e : engines()) {
        engineRow(e, "nobody else: saved as typed") << "100" << "" << "charger" << "收入 100.00 0.00 张三" << false;
        // The list read 100 and the other counter stored 80. Since only the charger was edited
        // here, 80 stays and 张三 is added; writing the whole entry would bring back 100.
        engineRow(e, "income corrected elsewhere, charger here")
            << "100" << "JAmount = 80" << "charger" << "收入 80.00 0.00 张三" << false;
        engineRow(e, "charger elsewhere, income here")
            << "100" << "Charger = '李四'" << "income" << "收入 90.00 0.00 李四" << false;
        // Both sides changed the income, so the 90 typed here is refused and the other counter's
        // 80 remains. The expected text ends in a blank because the charger is empty.
        engineRow(e, "income at both counters") << "100" << "JAmount = 80" << "income" << "收入 80.00 0.00 " << true;
        // 收支 and its amounts go together: an income typed here over a row
        // made an expense there would break the rule.
        engineRow(e, "made an expense elsewhere, income here")
            << "0" << "JD = '支出', DAmount = 30" << "income" << "支出 0.00 30.00 " << true;
        // Expects an empty text, which is what the read at the end gives when the table has no
        // row.
        engineRow(e, "deleted elsewhere") << "100" << "delete" << "charger" << "" << true;
    }
}

// The list read an income row; another counter stores a change; the dialog
// then saves its own: only the fields it changed are written, and one
// changed at both counters (or a row gone) is refused with nothing written.
void TestDayAccount::editKeepsOtherCounters()
{
    QFETCH(QString, engine);
    QFETCH(QString, income);
    QFETCH(QString, elsewhere);
    QFETCH(QString, here);
    QFETCH(QString, expected);
    QFETCH(bool, refused);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    DayAccountService service(db, QStringLiteral("01"));
    DayAccountEntry shown = DayAccountRule::newEntry(QDate(2003, 7, 9));
    // With an income of 0, the row turned into an expense elsewhere still has a JAmount of 0. The
    // refusal then has to come from JD or DAmount, not from the field edited here.
    shown.jAmount = *Money::parse(income);
    {
        Transaction tx(db);
        // The returned ID goes into `shown`, because both the other counter's statement and the
        // later save need it to find the row.
        shown.id = service.save(tx, shown);
        tx.commit();
    }
    // Goes past the service on purpose: `shown` keeps the old values and is out of date from here
    // on.
    if (elsewhere == QLatin1String("delete"))
        db.exec(QStringLiteral("DELETE FROM t_DayAccount WHERE ID = ?"), {shown.id});
    else if (!elsewhere.isEmpty())
        db.exec(QStringLiteral("UPDATE t_DayAccount SET %1 WHERE ID = ?").arg(elsewhere), {shown.id});
    // Starts as a full copy, so exactly one field differs from `shown` and counts as edited.
    DayAccountEntry edited = shown;
    if (here == QLatin1String("charger"))
        edited.charger = QStringLiteral("张三");
    else
        edited.jAmount = *Money::parse(QStringLiteral("90"));
    try {
        Transaction tx(db);
        service.save(tx, shown, edited);
        tx.commit();
        // Reached only when the save and the commit went through, so a row that expects a refusal
        // fails here instead of passing unnoticed.
        QVERIFY(!refused);
    } catch (const RowChangedElsewhere &e) {
        QVERIFY(refused);
        QCOMPARE(e.message(), changedElsewhereText());
    }
    // Runs after a refusal as well, to show that the other counter's values are still there and
    // nothing of the refused edit was stored.
    SqlQuery q(db, QStringLiteral("SELECT JD, JAmount, DAmount, Charger FROM t_DayAccount"));
    q.exec();
    const QString row = q.next() ? QStringList({q.value(0).toString(), Money::fromVariant(q.value(1)).toFixed(2),
                                                Money::fromVariant(q.value(2)).toFixed(2), q.value(3).toString()})
                                       .join(QLatin1Char(' '))
                                 : QString();
    QCOMPARE(row, expected);
}

QTEST_GUILESS_MAIN(TestDayAccount)
#include "tst_dayaccount.moc"
