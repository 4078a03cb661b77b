// The program's clock: the computer's time unless a test sets it.

#include "platform/Clock.h"

#include <QtTest>

using namespace qz;

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void setAndReset();
};

void TestClock::setAndReset()
{
    QVERIFY(!Clock::isSet());
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(Clock::now() >= before);
    {
        const FixedClock clock(QDateTime(QDate(2030, 7, 14), QTime(23, 59, 59)));
        QVERIFY(Clock::isSet());
        QCOMPARE(Clock::today(), QDate(2030, 7, 14));
        QCOMPARE(Clock::now(), QDateTime(QDate(2030, 7, 14), QTime(23, 59, 59)));
        // A set clock stands still: nothing the tests read moves past midnight.
        QTest::qWait(20);
        QCOMPARE(Clock::now(), QDateTime(QDate(2030, 7, 14), QTime(23, 59, 59)));
    }
    QVERIFY(!Clock::isSet());
    QVERIFY(Clock::now() >= before);
    QVERIFY(Clock::today() != QDate(2030, 7, 14));
}

QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
