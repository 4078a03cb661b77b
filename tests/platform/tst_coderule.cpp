/*
 * Checks that two codes count as equal by the same rule wherever they are compared: in the C++
 * helpers, in SQL expressions built by the connection's dialect, and in a unique index. Each test
 * function takes its input from the rows of its _data function and runs once per row. The database
 * test creates its table in a scratch database of its own, while the others call plain functions
 * on text. Two further tables settle which column names count as codes and which names are
 * accepted as SQL identifiers.
 */
#include "platform/CodeRule.h"
#include "platform/Database.h"
#include "platform/Identifier.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

// The one rule for "the same code": the C++ helper, the dialect's SQL and a
// unique key made with {CODEKEY(...)} give the same answer on both engines.
class TestCodeRule : public QObject {
    Q_OBJECT
private slots:
    void helperAndSqlAgree_data();
    void helperAndSqlAgree();
    void keyTrimsThenFolds_data();
    void keyTrimsThenFolds();
    void codeColumns_data();
    void codeColumns();
    void identifiers_data();
    void identifiers();
};

void TestCodeRule::helperAndSqlAgree_data()
{
    // Declares the engine column first, because the rows below stream the engine name before a, b
    // and same; the two orders must match.
    test::addEngineColumn();
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    struct Row {
        const char *name;
        const char *a;
        const char *b;
        bool same;
    };
    // Only ASCII letters fold; every other script stays as typed, though
    // Unicode (and PostgreSQL's UPPER) would fold most of them.
    const Row rows[] = {
        {"ascii letters", "Ab1-x", "aB1-X", true},
        {"digits and marks", "X02/7", "X02/7", true},
        {"chinese", "机油A", "机油a", true},
        {"accented text around ascii", "é-ab", "é-AB", true},
        {"ascii differs", "A01", "A02", false},
        {"full-width", "ａ01", "Ａ01", false},
        {"full-width against ascii", "Ａ01", "A01", false},
        {"accented", "é01", "É01", false},
        {"greek", "σ1", "Σ1", false},
        {"cyrillic", "ж1", "Ж1", false},
        {"kelvin sign", "\u212A1", "k1", false},
        {"dotless i", "ı1", "I1", false},
        {"dotted capital I", "İ1", "i1", false},
        {"sharp s", "ß", "SS", false},
        {"ligature", "ﬀ", "FF", false},
    };
    // Crosses the 15 cases with the engines. The engine name in the row's tag keeps tags distinct
    // and shows which database a failure came from.
    for (const QString &engine : test::engines())
        for (const Row &r : rows)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(r.name)))
                << engine << QString::fromUtf8(r.a) << QString::fromUtf8(r.b) << r.same;
}

void TestCodeRule::helperAndSqlAgree()
{
    QFETCH(QString, engine);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    test::ScratchDatabase s(engine);
    Database &db = s.db();
    const Dialect &d = db.dialect();
    // The dialect's functions take a piece of SQL text, so a bind marker fits here just as the
    // column name Code does further down.
    const QString q = QStringLiteral("?");

    QCOMPARE(sameCode(a, b), same);
    // Compares the folded text itself and not just a yes or no, so a difference between SQL and
    // C++ shows even where both would still call the pair equal.
    QCOMPARE(db.scalar(QStringLiteral("SELECT ") + d.codeKey(q), {a}).toString(), foldCodeCase(a));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ") + d.codeKey(q), {b}).toString(), foldCodeCase(b));
    const QString equal = QStringLiteral("SELECT CASE WHEN %1 THEN 1 ELSE 0 END");
    // The marker goes in twice, so two values are bound, a and then b. CASE turns the condition
    // into 1 or 0, which reads the same from both engines.
    QCOMPARE(db.scalar(equal.arg(d.equalsNoCase(q, q)), {a, b}).toInt(), same ? 1 : 0);
    // Same-length rows: "starts with" matches exactly when the codes are the same.
    if (a.size() == b.size())
        QCOMPARE(db.scalar(equal.arg(d.likeNoCase(q, q)), {a, Dialect::prefixPattern(b)}).toInt(), same ? 1 : 0);

    // A unique key on the code key refuses exactly the same codes.
    db.execScript(QStringLiteral("CREATE TABLE tCodes (Code VARCHAR(20) NOT NULL);\n"
                                 "CREATE UNIQUE INDEX uxCodes ON tCodes ({CODEKEY(Code)});\n"));
    // The first code must already be stored, or the insert of b below would have nothing to
    // collide with.
    db.exec(QStringLiteral("INSERT INTO tCodes (Code) VALUES (?)"), {a});
    // ON CONFLICT DO NOTHING turns a refused duplicate into a count of 0 instead of an error:
    // "aB1-X" after "Ab1-x" gives 0, "A02" after "A01" gives 1.
    QCOMPARE(db.execCount(QStringLiteral("INSERT INTO tCodes (Code) VALUES (?) ON CONFLICT DO NOTHING"), {b}),
             same ? 0 : 1);
    // One row is right in both cases: a's row when the codes are the same, b's own new row when
    // they differ.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tCodes WHERE ") + d.equalsNoCase(QStringLiteral("Code"), q),
                       {b})
                 .toInt(),
             1);
}

void TestCodeRule::keyTrimsThenFolds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("key");
    QTest::newRow("blanks") << QStringLiteral("  x02 ") << QStringLiteral("X02");
    // This blank and the no-break one below lie outside ASCII and take several bytes in UTF-8, so
    // the byte version of the rule has to recognise whole characters.
    QTest::newRow("ideographic blank") << QStringLiteral("x02\u3000") << QStringLiteral("X02");
    QTest::newRow("tab and new line") << QStringLiteral("\tgj01\n") << QStringLiteral("GJ01");
    QTest::newRow("inner blank kept") << QStringLiteral("a b") << QStringLiteral("A B");
    // The outer blank goes but the full-width letter stays small, since folding touches ASCII
    // letters alone.
    QTest::newRow("full-width kept") << QStringLiteral(" ａ01") << QStringLiteral("ａ01");
    QTest::newRow("no-break blank") << QStringLiteral("\u00a0gj01") << QStringLiteral("GJ01");
    QTest::newRow("chinese") << QStringLiteral("机油a ") << QStringLiteral("机油A");
    QTest::newRow("as stored") << QStringLiteral("GJ01") << QStringLiteral("GJ01");
    // A null text gives an empty key; QString's comparison treats null and empty as equal.
    QTest::newRow("empty") << QString() << QString();
}

void TestCodeRule::keyTrimsThenFolds()
{
    QFETCH(QString, code);
    QFETCH(QString, key);
    QCOMPARE(codeKey(code), key);
    // Holds with the blanks still on the code, so sameCode ignores outer blanks as well as letter
    // case.
    QVERIFY(sameCode(code, key));
    // The stored form is trimmed but keeps the case as typed: "  x02 " is stored as "x02", though
    // its key is "X02".
    QCOMPARE(storedCode(code), code.trimmed());
    // The same rule on the code's UTF-8 bytes, as a reader gets them.
    const QByteArray bytes = code.toUtf8();
    // For "  x02 " the key bytes are "X02", the shown text is "x02", and the key taken from that
    // shown text is "X02" again.
    const CodeKeyBytes fromBytes(bytes);
    QCOMPARE(fromBytes.bytes().toByteArray(), key.toUtf8());
    const QString shown = fromBytes.shown(bytes);
    QCOMPARE(shown, code.trimmed());
    QCOMPARE(fromBytes.key(shown), key);
}

void TestCodeRule::codeColumns_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<bool>("code");
    QTest::newRow("number") << QStringLiteral("BillNo") << true;
    QTest::newRow("upper case") << QStringLiteral("BNO") << true;
    // A digit after the ending does not hide it: "No2" still marks a code column.
    QTest::newRow("numbered") << QStringLiteral("StorageNo2") << true;
    QTest::newRow("code") << QStringLiteral("ItemCode") << true;
    QTest::newRow("short code") << QStringLiteral("SCode") << true;
    // Shares its beginning with ItemCode, so the ending decides and not the first word.
    QTest::newRow("name") << QStringLiteral("ItemName") << false;
    QTest::newRow("remark") << QStringLiteral("Remark") << false;
    QTest::newRow("index") << QStringLiteral("ItemIndex") << false;
    QTest::newRow("location") << QStringLiteral("Location") << false;
}

void TestCodeRule::codeColumns()
{
    QFETCH(QString, column);
    QFETCH(bool, code);
    QCOMPARE(isCodeColumn(column), code);
}

void TestCodeRule::identifiers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("underscore");
    QTest::addColumn<bool>("valid");
    QTest::newRow("table") << QStringLiteral("t_InMst") << 63 << true << true;
    QTest::newRow("leading underscore") << QStringLiteral("_x1") << 63 << true << true;
    QTest::newRow("leading digit") << QStringLiteral("1abc") << 63 << true << false;
    QTest::newRow("empty") << QString() << 63 << true << false;
    QTest::newRow("blank") << QStringLiteral("a b") << 63 << true << false;
    QTest::newRow("quote") << QStringLiteral("a\"b") << 63 << true << false;
    QTest::newRow("semicolon") << QStringLiteral("t;DROP") << 63 << true << false;
    // Letters outside ASCII are refused, although Unicode counts them as letters.
    QTest::newRow("full-width letter") << QStringLiteral("ａbc") << 63 << true << false;
    QTest::newRow("accented letter") << QStringLiteral("éa") << 63 << true << false;
    // The limit is inclusive: 63 characters pass and 64 fail. The database names below test the
    // same edge at 30 and 31.
    QTest::newRow("63 characters") << QString(63, QLatin1Char('a')) << 63 << true << true;
    QTest::newRow("64 characters") << QString(64, QLatin1Char('a')) << 63 << true << false;
    // Database names follow a stricter form of the rule, with a shorter limit and no underscore;
    // digits after the first letter stay allowed.
    QTest::newRow("database name") << QStringLiteral("Shop2") << 30 << false << true;
    QTest::newRow("database name underscore") << QStringLiteral("Shop_2") << 30 << false << false;
    QTest::newRow("database name 30") << QString(30, QLatin1Char('d')) << 30 << false << true;
    QTest::newRow("database name 31") << QString(31, QLatin1Char('d')) << 30 << false << false;
}

void TestCodeRule::identifiers()
{
    QFETCH(QString, name);
    QFETCH(int, maxLength);
    QFETCH(bool, underscore);
    QFETCH(bool, valid);
    QCOMPARE(isSqlIdentifier(name, {.maxLength = maxLength, .allowUnderscore = underscore}), valid);
}

QTEST_GUILESS_MAIN(TestCodeRule)
#include "tst_coderule.moc"
