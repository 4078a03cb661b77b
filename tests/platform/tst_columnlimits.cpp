/*
 * Checks the size limits of table columns in two steps. The first test creates a table on each
 * engine and reads back the length and kind found for its columns. The second needs no database:
 * it passes texts and a limit to checkedText, which either returns the text to write or throws
 * ValueRefused.
 */
#include "platform/ColumnLimits.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

class TestColumnLimits : public QObject {
    Q_OBJECT
private slots:
    // The rows carry nothing but the engine, so the test runs once per engine.
    void declaredSizes_data() { test::addEngineRows(); }
    void declaredSizes();
    void checks_data();
    void checks();
};

// The sizes come from the database's own description of the table, the
// same on both engines.
void TestColumnLimits::declaredSizes()
{
    QFETCH(QString, engine);
    test::ScratchDatabase s(engine);
    s.db().exec(QStringLiteral("CREATE TABLE tLimits (Id INTEGER, Code VARCHAR(6), Flag CHAR(2), Amount NUMERIC(19,4), "
                               "Memo TEXT, Day TIMESTAMP)"));
    // Must stay a reference: the next line compares addresses to show that a name in other letter
    // case finds the same cached entry.
    const ColumnLimits &limits = ColumnLimits::of(s.db(), QStringLiteral("tLimits"));
    QCOMPARE(&ColumnLimits::of(s.db(), QStringLiteral("TLIMITS")), &limits); // cached per connection
    QCOMPARE(limits.column(QStringLiteral("code"))->maxLength, 6);
    QCOMPARE(limits.column(QStringLiteral("Flag"))->maxLength, 2);
    // Zero stands for "no declared size", and checkedText takes a limit of 0 in the same sense.
    QCOMPARE(limits.column(QStringLiteral("Memo"))->maxLength, 0);
    QCOMPARE(int(limits.column(QStringLiteral("Memo"))->kind), int(ColumnLimit::Kind::Text));
    QCOMPARE(int(limits.column(QStringLiteral("Amount"))->kind), int(ColumnLimit::Kind::Number));
    QCOMPARE(int(limits.column(QStringLiteral("Id"))->kind), int(ColumnLimit::Kind::Other));
    QCOMPARE(int(limits.column(QStringLiteral("Day"))->kind), int(ColumnLimit::Kind::Other));
    // An unknown column gives a null pointer, so the result needs a test before use wherever the
    // column may be absent.
    QVERIFY(!limits.column(QStringLiteral("Nothing")));
    // A table the database does not know has nothing to check.
    QCOMPARE(ColumnLimits::of(s.db(), QStringLiteral("tNone")).check(QStringLiteral("x"), QStringLiteral("y")),
             QVariant(QStringLiteral("y")));
}

void TestColumnLimits::checks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("written"); // empty: refused
    QTest::newRow("fits") << "abc" << 3 << "abc";
    QTest::newRow("one too many") << "abcd" << 3 << "";
    QTest::newRow("characters, not bytes") << "汉字汉" << 3 << "汉字汉";
    // A character outside the basic plane is one character (two UTF-16 units).
    QTest::newRow("outside the basic plane") << QString::fromUtf8("a\xF0\x9F\x98\x80" "b") << 3
                                             << QString::fromUtf8("a\xF0\x9F\x98\x80" "b");
    // Five characters against a limit of 3: the two in excess are blanks, so they are dropped and
    // "ab " remains. In the next row the excess ends in "c", and cutting it would lose text.
    QTest::newRow("excess blanks are cut") << "ab   " << 3 << "ab ";
    QTest::newRow("blank then text") << "ab  c" << 3 << "";
    QTest::newRow("no declared size") << QString(9000, QLatin1Char('x')) << 0 << QString(9000, QLatin1Char('x'));
    // Refused even without a size limit, as are the broken pairs below; these checks do not depend
    // on the length.
    QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) << 0 << "";
    // Half a pair is no character: SQLite would join it with the next one,
    // PostgreSQL write "?".
    QTest::newRow("lone high surrogate") << QStringLiteral("M") + QChar(0xD83D) + QStringLiteral("1") << 0 << "";
    QTest::newRow("lone low surrogate") << QStringLiteral("M1") + QChar(0xDE00) << 0 << "";
    QTest::newRow("high surrogate at the end") << QStringLiteral("M1") + QChar(0xD83D) << 0 << "";
    QTest::newRow("pair in the wrong order") << QString(QChar(0xDE00)) + QChar(0xD83D) << 0 << "";
}

void TestColumnLimits::checks()
{
    QFETCH(QString, text);
    QFETCH(int, maxLength);
    QFETCH(QString, written);
    // An empty expected text doubles as the mark for a refusal, so this table cannot describe an
    // empty text that is accepted.
    if (!written.isEmpty()) {
        QCOMPARE(checkedText(QStringLiteral("备注"), text, maxLength), written);
        return;
    }
    try {
        checkedText(QStringLiteral("备注"), text, maxLength);
        // Reached when nothing was thrown; without it a wrongly accepted text would pass the test
        // unnoticed.
        QFAIL("accepted");
    } catch (const ValueRefused &e) {
        // The exception carries the field's name, and its message repeats it, so the user can tell
        // which entry was refused.
        QCOMPARE(e.field(), QStringLiteral("备注"));
        QVERIFY(e.message().contains(QStringLiteral("备注")));
    }
}

QTEST_GUILESS_MAIN(TestColumnLimits)
#include "tst_columnlimits.moc"
