// Breaking a printable's text into lines: Unicode line breaking, runs
// wider than the printable going on in the next line, auto size and
// texts without word wrap.
#include "framework/print/ReportText.h"

#include <QtTest>

using namespace qz;

class TestReportLines : public QObject {
    Q_OBJECT
private slots:
    void wrapKeepsEveryCharacter_data();
    void wrapKeepsEveryCharacter();
    void narrowLabel();
    void withoutWordWrap();
    void paragraphs_data();
    void paragraphs();
};

namespace {
QFont testFont()
{
    ReportFontDef def;
    def.pointSize = 9;
    return def.toFont();
}
} // namespace

void TestReportLines::wrapKeepsEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("widthMm");
    QTest::addColumn<int>("minLines");
    QTest::newRow("chinese without spaces") << QStringLiteral("客户车辆保养后请于三个月内回厂复查轮胎气压与刹车片磨损情况") << 20.0 << 3;
    QTest::newRow("latin words") << QStringLiteral("the quick brown fox jumps over the lazy dog") << 15.0 << 3;
    QTest::newRow("a run wider than the printable")
        << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJ") << 10.0 << 3;
    QTest::newRow("mixed") << QStringLiteral("粤A12345 更换机油(5W-30)及机滤，下次保养里程 35000km") << 18.0 << 3;
}

void TestReportLines::wrapKeepsEveryCharacter()
{
    QFETCH(QString, text);
    QFETCH(double, widthMm);
    QFETCH(int, minLines);
    const QFont f = testFont();
    const double width = reportunits::fromMm(widthMm);
    const QStringList lines = formatReportLines(text, f, width, false, true);
    QVERIFY2(lines.size() >= minLines, qPrintable(lines.join(QLatin1Char('|'))));
    for (const QString &line : lines)
        QVERIFY2(reportTextWidth(f, line) <= width + 1e-6, qPrintable(line));
    // Nothing is lost: the lines hold every character but the blanks at the breaks.
    QString joined = lines.join(QString());
    QString expected = text;
    joined.remove(QLatin1Char(' '));
    expected.remove(QLatin1Char(' '));
    QCOMPARE(joined, expected);
}

void TestReportLines::narrowLabel()
{
    // Narrower than "ab cd": the first word, the second, then the long
    // word over as many lines as it needs.
    const QFont f = testFont();
    const double width = reportTextWidth(f, QStringLiteral("ab c"));
    const QStringList lines = formatReportLines(QStringLiteral("ab cd longwordlongword"), f, width, false, true);
    QVERIFY(lines.size() >= 4);
    QCOMPARE(lines.at(0), QStringLiteral("ab"));
    QCOMPARE(lines.at(1), QStringLiteral("cd"));
    QCOMPARE(lines.mid(2).join(QString()), QStringLiteral("longwordlongword"));
}

void TestReportLines::withoutWordWrap()
{
    const QFont f = testFont();
    const double width = reportTextWidth(f, QStringLiteral("abc de"));
    const QStringList lines = formatReportLines(QStringLiteral("abc def ghi\rsec"), f, width, false, false);
    QCOMPARE(lines, QStringList({QStringLiteral("abc de"), QStringLiteral("sec")}));
}

void TestReportLines::paragraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("cr lf") << QStringLiteral("a\r\nb") << QStringList({"a", "b"});
    QTest::newRow("cr") << QStringLiteral("a\rb") << QStringList({"a", "b"});
    QTest::newRow("lf") << QStringLiteral("a\nb") << QStringList({"a", "b"});
    QTest::newRow("empty paragraph kept") << QStringLiteral("a\r\n\r\nb") << QStringList({"a", "", "b"});
    QTest::newRow("long line in auto size") << QString(300, QChar(0x8F66)) << QStringList({QString(300, QChar(0x8F66))});
}

void TestReportLines::paragraphs()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    // Auto size: one line per paragraph, however wide.
    QCOMPARE(formatReportLines(text, testFont(), 10, true, true), lines);
}

QTEST_MAIN(TestReportLines)
#include "tst_reportlines.moc"
