/*
 * Runs runStartup on steps that log their names, then checks how far it got and which exit code it
 * returned. A data row names the step that returns false, or none, and the names expected in the
 * log, in order.
 */
#include "app/shell/StartupSequence.h"

#include <QtTest>

using namespace qz;

class TestStartupSequence : public QObject {
    Q_OBJECT
private slots:
    void order_data();
    void order();
};

void TestStartupSequence::order_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QStringList>("ran");
    QTest::addColumn<int>("exitCode");
    const QStringList all{QStringLiteral("splash"), QStringLiteral("server"), QStringLiteral("select"),
                          QStringLiteral("data"), QStringLiteral("main"), QStringLiteral("loop")};
    QTest::newRow("everything") << QString() << all << 7;
    // The failing step logs itself before it returns false, so mid(0, 2) keeps splash and server,
    // and 0 comes back in place of the loop's 7.
    QTest::newRow("server test fails") << QStringLiteral("server") << all.mid(0, 2) << 0;
    QTest::newRow("selection cancelled") << QStringLiteral("select") << all.mid(0, 3) << 0;
    QTest::newRow("login fails") << QStringLiteral("main") << all.mid(0, 5) << 0;
}

void TestStartupSequence::order()
{
    QFETCH(QString, failing);
    QFETCH(QStringList, ran);
    QFETCH(int, exitCode);
    QStringList log;
    auto step = [&](const QString &name) {
        // name is copied because the returned lambda outlives the call to step.
        return [&log, &failing, name] {
            log << name;
            return name != failing;
        };
    };
    StartupSteps s;
    s.showSplash = [&] { log << QStringLiteral("splash"); };
    s.readServerConfig = step(QStringLiteral("server"));
    s.selectAccountSet = step(QStringLiteral("select"));
    s.afterSelection = {step(QStringLiteral("data")), step(QStringLiteral("main"))};
    s.runMessageLoop = [&] {
        log << QStringLiteral("loop");
        return 7;
    };
    QCOMPARE(runStartup(s), exitCode);
    QCOMPARE(log, ran);
}

QTEST_GUILESS_MAIN(TestStartupSequence)
#include "tst_startupsequence.moc"
