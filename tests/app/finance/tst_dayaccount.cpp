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
    void otherShop_data() { addEngineRows(); }
    void otherShop();
};

void TestDayAccount::rule_data()
{
    QTest::addColumn<QString>("jd");
    QTest::addColumn<QString>("kept"); // "J/D" after the rule
    QTest::newRow("income keeps the income") << "收入" << "10.30/0.00";
    QTest::newRow("expense keeps the expense") << "支出" << "0.00/5.20";
    QTest::newRow("expense with blanks") << " 支出 " << "0.00/5.20";
    QTest::newRow("anything else is income") << "其他" << "10.30/0.00";
    QTest::newRow("empty is income") << "" << "10.30/0.00";
}

void TestDayAccount::rule()
{
    QFETCH(QString, jd);
    QFETCH(QString, kept);
    DayAccountEntry e;
    e.jd = jd;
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
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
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
        id = DayAccountService(db, QStringLiteral("02")).save(tx, e);
        tx.commit();
    }
    QVERIFY(id.isValid());
    e.id = id;
    e.remark = QStringLiteral("改");
    DayAccountService mine(db, QStringLiteral("01"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        Transaction tx(db);
        try {
            if (attempt == 0)
                mine.save(tx, e);
            else
                mine.remove(tx, id);
            QFAIL("another shop's row changed");
        } catch (const DayAccountError &err) {
            QCOMPARE(err.message(), attempt == 0 ? QStringLiteral("非本店数据,不能修改!") : QStringLiteral("非本店数据,不能删除!"));
        }
    }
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

QTEST_GUILESS_MAIN(TestDayAccount)
#include "tst_dayaccount.moc"
