/*
 * Checks the helpers that read and write single INI values, cut remarks off values, build
 * application paths and format dates. The INI cases work on real files: a test puts raw bytes into
 * a temporary folder, calls ReadIniValue or WriteIniValue, and then compares the result or the
 * bytes left on disk. Reads are judged by type as well as by value, and writes by what happens to
 * the lines around the one changed. A test with a _data partner runs once per row of that partner,
 * so column names and types there must match the QFETCH lines.
 */
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/QzIniFile.h"
#include "platform/Money.h"
#include "tests/support/StorageLimits.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <QtTest>
#include <unistd.h>

using namespace qz;

// Qt Test finds the cases through the meta-object, so each must stay a private slot without
// arguments; an ordinary member function would compile but not run.
class TstQzFormUtils : public QObject {
    Q_OBJECT

private slots:
    void readTyped_data();
    void readTyped();
    void conversionErrors_data();
    void conversionErrors();
    void missingFileSectionKey();
    void gbkFileIsRead();
    void writeKeepsTheRestOfTheFile();
    void writeReplacesValueAndRemark();
    void writeRefusedOnFileItCannotTake_data();
    void writeRefusedOnFileItCannotTake();
    void stripComment_data();
    void stripComment();
    void appFilePath();
    void dateFormats();
};

// The type of the default picks the conversion, and the expected column fixes both type and value.
// Except in the empty-value row the default differs from the expected result, so a read that just
// hands back the default fails.
void TstQzFormUtils::readTyped_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("flag with blanks and remark") << QStringLiteral("是   # 每天开机提醒") << QVariant(QStringLiteral("否"))
                                                 << QVariant(QStringLiteral("是"));
    QTest::newRow("int cut at star") << QStringLiteral("12*3") << QVariant(int(5)) << QVariant(int(12));
    QTest::newRow("short default gives integer") << QStringLiteral("-7") << QVariant::fromValue<short>(1)
                                                 << QVariant(int(-7));
    // A narrow default does not narrow the result. 200 fits an unsigned byte but not a signed one,
    // and it must come back as int 200.
    QTest::newRow("byte default gives integer") << QStringLiteral("200") << QVariant::fromValue<uchar>(1)
                                                << QVariant(int(200));
    QTest::newRow("bool 1") << QStringLiteral("1") << QVariant(false) << QVariant(true);
    QTest::newRow("bool 0") << QStringLiteral("0") << QVariant(true) << QVariant(false);
    // Being non-zero is not enough for true: 2 reads as false even though the default is true.
    QTest::newRow("bool 2") << QStringLiteral("2") << QVariant(true) << QVariant(false);
    QTest::newRow("double") << QStringLiteral("0.16 #rate") << QVariant(1.0) << QVariant(0.16);
    // Money keeps four decimals as a whole number, so 12.3456 must arrive as raw 123456 with no
    // rounding through a double.
    QTest::newRow("money exact") << QStringLiteral("12.3456") << QVariant::fromValue(Money())
                                 << QVariant::fromValue(Money::fromRaw(123456));
    QTest::newRow("date-time") << QStringLiteral("2008-01-03 14:05") << QVariant(QDateTime())
                               << QVariant(QDateTime(QDate(2008, 1, 3), QTime(14, 5)));
    // The default replaces a value that is stored empty. The next row differs: text that becomes
    // empty only after its remark is cut stays empty text and does not fall back.
    QTest::newRow("empty value gives default") << QString() << QVariant(int(42)) << QVariant(int(42));
    QTest::newRow("remark alone gives empty text") << QStringLiteral("# nothing") << QVariant(QStringLiteral("否"))
                                                   << QVariant(QString());
    // A 64-bit default is not treated as a number, so callers get the text 99 and have to convert
    // it themselves.
    QTest::newRow("64-bit default reads text") << QStringLiteral("99") << QVariant(qint64(1))
                                               << QVariant(QStringLiteral("99"));
    QTest::newRow("semicolon is part of a value") << QStringLiteral("a;b") << QVariant(QString())
                                                  << QVariant(QStringLiteral("a;b"));
}

void TstQzFormUtils::readTyped()
{
    QFETCH(QString, stored);
    QFETCH(QVariant, defaultValue);
    QFETCH(QVariant, expected);
    test::TempAppDir dir;
    dir.write(QStringLiteral("INC.ini"), QStringLiteral("[参数]\n每日提醒=%1\n").arg(stored).toUtf8());
    const QVariant v = ReadIniValue(dir.file(QStringLiteral("INC.ini")), QStringLiteral("参数"),
                                    QStringLiteral("每日提醒"), defaultValue);
    // The types are compared first because QVariant equality converts between numeric types; an
    // int 200 and a byte 200 would pass the second check alone.
    QCOMPARE(v.metaType(), expected.metaType());
    QCOMPARE(v, expected);
}

// Text that cannot be converted to the type of the default must throw. The default covers what is
// absent or empty, not what is malformed.
void TstQzFormUtils::conversionErrors_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QVariant>("defaultValue");
    QTest::newRow("letters for int") << QStringLiteral("abc") << QVariant(int(3));
    QTest::newRow("letters for bool") << QStringLiteral("是") << QVariant(false);
    QTest::newRow("bad float") << QStringLiteral("1.2.3") << QVariant(1.0);
    QTest::newRow("bad date") << QStringLiteral("2008-13-40") << QVariant(QDateTime());
    // The star cuts the whole value away. Empty text is a valid string result but not a number, so
    // an int default gives an error here rather than 3.
    QTest::newRow("remark alone for int") << QStringLiteral("*5") << QVariant(int(3));
}

void TstQzFormUtils::conversionErrors()
{
    QFETCH(QString, stored);
    QFETCH(QVariant, defaultValue);
    test::TempAppDir dir;
    dir.write(QStringLiteral("a.ini"), QStringLiteral("[S]\nK=%1\n").arg(stored).toUtf8());
    QVERIFY_THROWS_EXCEPTION(IniConversionError,
                             ReadIniValue(dir.file(QStringLiteral("a.ini")), QStringLiteral("S"),
                                          QStringLiteral("K"), defaultValue));
}

void TstQzFormUtils::missingFileSectionKey()
{
    test::TempAppDir dir;
    const QString f = dir.file(QStringLiteral("INC.ini"));
    // The file does not exist yet at this point, and reading it gives the default without an
    // exception.
    QCOMPARE(ReadIniValue(f, QStringLiteral("参数"), QStringLiteral("每日提醒"), QStringLiteral("否")).toString(),
             QStringLiteral("否"));
    dir.write(QStringLiteral("INC.ini"), "[other]\nK=1\n[\xe5\x8f\x82\xe6\x95\xb0]\nX=1\n");
    QCOMPARE(ReadIniValue(f, QStringLiteral("参数"), QStringLiteral("每日提醒"), QStringLiteral("否")).toString(),
             QStringLiteral("否"));
    QCOMPARE(ReadIniValue(f, QStringLiteral("missing"), QStringLiteral("K"), int(9)).toInt(), 9);
    // Names compare without regard to case, keys of another section do not leak.
    QCOMPARE(ReadIniValue(f, QStringLiteral("OTHER"), QStringLiteral("k"), int(9)).toInt(), 1);
    QCOMPARE(ReadIniValue(f, QStringLiteral("参数"), QStringLiteral("K"), int(9)).toInt(), 9);
}

void TstQzFormUtils::gbkFileIsRead()
{
    test::TempAppDir dir;
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // codecForName returns null when the codec is not available, so the test stops here before the
    // pointer is used.
    QVERIFY(gbk);
    dir.write(QStringLiteral("INC.ini"),
              gbk->fromUnicode(QStringLiteral("[联系公司]\r\n车牌前导=粤B #本地\r\n[参数]\r\n启用库存管理=是\r\n")));
    const QString f = dir.file(QStringLiteral("INC.ini"));
    QCOMPARE(ReadIniValue(f, QStringLiteral("联系公司"), QStringLiteral("车牌前导"), QString()).toString(),
             QStringLiteral("粤B"));
    QCOMPARE(ReadIniValue(f, QStringLiteral("参数"), QStringLiteral("启用库存管理"), QString()).toString(),
             QStringLiteral("是"));

    // A write turns the old file into UTF-8 and keeps what it held.
    WriteIniValue(f, QStringLiteral("参数"), QStringLiteral("每日提醒"), QStringLiteral("否"));
    QFile raw(f);
    // The raw bytes are checked as well as the parsed value, since a read accepts both encodings
    // and could not tell whether the file was converted. The line looked for belongs to another
    // section and still carries its remark.
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    QVERIFY(bytes.contains(QStringLiteral("车牌前导=粤B #本地").toUtf8()));
    QCOMPARE(ReadIniValue(f, QStringLiteral("联系公司"), QStringLiteral("车牌前导"), QString()).toString(),
             QStringLiteral("粤B"));
}

void TstQzFormUtils::writeKeepsTheRestOfTheFile()
{
    test::TempAppDir dir;
    const QString f = dir.file(QStringLiteral("sub/new.ini"));
    // The folder is made first because a write into a missing folder is refused, while a missing
    // file in an existing folder is created.
    QDir().mkpath(dir.file(QStringLiteral("sub")));
    // The three writes take three different paths: create file and section, add a key to an
    // existing section, and add a second section. Reading all three back shows that no later write
    // dropped an earlier one.
    WriteIniValue(f, QStringLiteral("参数"), QStringLiteral("每日提醒"), QStringLiteral("是"));
    WriteIniValue(f, QStringLiteral("参数"), QStringLiteral("启用库存管理"), QStringLiteral("否"));
    WriteIniValue(f, QStringLiteral("联系公司"), QStringLiteral("车牌前导"), QStringLiteral("京"));
    QCOMPARE(ReadIniValue(f, QStringLiteral("参数"), QStringLiteral("每日提醒"), QString()).toString(),
             QStringLiteral("是"));
    QCOMPARE(ReadIniValue(f, QStringLiteral("参数"), QStringLiteral("启用库存管理"), QString()).toString(),
             QStringLiteral("否"));
    QCOMPARE(ReadIniValue(f, QStringLiteral("联系公司"), QStringLiteral("车牌前导"), QString()).toString(),
             QStringLiteral("京"));

    // Remark lines written by hand survive another key's write.
    dir.write(QStringLiteral("b.ini"), "; installed by hand\n[Server]\nName=db1\n; port below\nUserId=sa\n");
    const QString b = dir.file(QStringLiteral("b.ini"));
    // The lower-case section name must find [Server] instead of adding a second section. The new
    // key goes after the last line of that section, and the semicolon in the value is kept.
    WriteIniValue(b, QStringLiteral("server"), QStringLiteral("Password"), QStringLiteral("x;y"));
    QFile raw(b);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(raw.readAll()),
             QStringLiteral("; installed by hand\n[Server]\nName=db1\n; port below\nUserId=sa\nPassword=x;y\n"));
}

void TstQzFormUtils::writeReplacesValueAndRemark()
{
    test::TempAppDir dir;
    dir.write(QStringLiteral("c.ini"), "[S]\nK=12 # old remark\nL=1\n");
    const QString f = dir.file(QStringLiteral("c.ini"));
    // The key is found without regard to case but keeps its spelling in the file, K. The old
    // remark described the old value, so it goes with it, while L stays untouched.
    WriteIniValue(f, QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("7"));
    QFile raw(f);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(raw.readAll()), QStringLiteral("[S]\nK=7\nL=1\n"));
}

void TstQzFormUtils::writeRefusedOnFileItCannotTake_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only") << int(QFile::ReadOwner) << QStringLiteral("不能写入");
    // Written without its other keys the file would lose them all.
    QTest::newRow("may be written, not read") << int(QFile::WriteOwner) << QStringLiteral("不能读取");
}

// A settings file the program may not take as it is stays byte for byte,
// and the refusal names the file and why.
void TstQzFormUtils::writeRefusedOnFileItCannotTake()
{
    QFETCH(int, mode);
    QFETCH(QString, why);
    test::TempAppDir dir;
    // A missing folder is refused whatever the rights, so this check comes before the skips below.
    QVERIFY_THROWS_EXCEPTION(IniWriteError, WriteIniValue(dir.file(QStringLiteral("no/such/dir.ini")),
                                                          QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2")));
    // The superuser's rights check (access()) passes a read-only file
    // whatever the thread put aside.
    if (mode == int(QFile::ReadOwner) && geteuid() == 0)
        QSKIP("root writes read-only files");
    // A non-empty answer is the reason why permission modes have no effect here; without the skip
    // the write could succeed and the case would fail for the wrong cause.
    const QString skip = test::FileModesBind::whyModesDoNotBind(dir.path());
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QByteArray earlier = QStringLiteral("[配置参数]\n启用库存管理=是\n[S]\nK=1\n").toUtf8();
    dir.write(QStringLiteral("INC.ini"), earlier);
    const QString f = dir.file(QStringLiteral("INC.ini"));
    QVERIFY(QFile::setPermissions(f, QFile::Permissions(mode)));
    // Read back from the file system and not taken from mode, because Qt can report further flags,
    // such as the user ones, beside the owner flags that were set.
    const QFile::Permissions set = QFileInfo(f).permissions();
    // Stays empty if the write does not throw, and the check for the file name then fails.
    QString said;
    {
        // Lives for the write alone; its scope ends before the checks, which then run under the
        // usual rights.
        test::FileModesBind bind;
        try {
            WriteIniValue(f, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("2"));
        } catch (const IniWriteError &e) {
            said = e.message();
        }
    }
    QVERIFY2(said.contains(QDir::toNativeSeparators(f)), qPrintable(said));
    QVERIFY2(said.contains(why), qPrintable(said));
    QCOMPARE(QFileInfo(f).permissions(), set);
    // The write-only row could not be opened for the comparison below without its read right, so
    // the rights come back only after they have been compared.
    QVERIFY(QFile::setPermissions(f, QFile::ReadOwner | QFile::WriteOwner));
    QFile kept(f);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), earlier);
}

// Whichever of # and * comes first ends the value, and the blanks and control characters around
// the rest are trimmed: " x *y#z" is cut at the star to " x " and gives x.
void TstQzFormUtils::stripComment_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("hash first") << QStringLiteral("a#b*c") << QStringLiteral("a");
    QTest::newRow("star first") << QStringLiteral(" x *y#z") << QStringLiteral("x");
    QTest::newRow("none, control chars trimmed") << QStringLiteral("\t是 \r") << QStringLiteral("是");
    QTest::newRow("remark only") << QStringLiteral("#") << QString();
}

void TstQzFormUtils::stripComment()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QCOMPARE(StripIniComment(value), expected);
}

void TstQzFormUtils::appFilePath()
{
    test::TempAppDir dir;
    QCOMPARE(AppFilePath(QStringLiteral("Ime.DCT")), dir.path() + QStringLiteral("/Ime.DCT"));
    // An empty name gives the folder with its trailing slash, so callers can append a file name
    // directly.
    QCOMPARE(AppFilePath(QString()), dir.path() + QLatin1Char('/'));
    QCOMPARE(AppFilePath(QStringLiteral("report/CardAddRpt.rmf")), dir.path() + QStringLiteral("/report/CardAddRpt.rmf"));
}

void TstQzFormUtils::dateFormats()
{
    // Set before any formatting, so the texts below do not depend on the locale of the machine.
    SetStdDateFormats();
    const QDateTime t(QDate(2008, 1, 3), QTime(14, 5));
    QCOMPARE(dateText(t.date()), QStringLiteral("2008-01-03"));
    QCOMPARE(timeText(t.time()), QStringLiteral("14:05"));
    QCOMPARE(dateTimeText(t), QStringLiteral("2008-01-03 14:05"));
    // Input is looser than output: single digits are accepted and a missing time means midnight. A
    // day-first date with slashes gives an invalid result instead of a guess.
    QCOMPARE(parseDateTimeText(QStringLiteral("2008-1-3")), QDateTime(QDate(2008, 1, 3), QTime(0, 0)));
    QVERIFY(!parseDateTimeText(QStringLiteral("03/01/2008")).isValid());
    QCOMPARE(SysTableName(QStringLiteral("tRctStr")), QStringLiteral("tRctStr"));
}

// The guiless main creates no GUI application, so these tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstQzFormUtils)
#include "tst_qzformutils.moc"
