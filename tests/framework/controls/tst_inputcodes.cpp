/*
 * Checks how names are turned into pinyin, stroke and wubi codes, and how the input mode picks the
 * column to search. Most cases build a dictionary from bytes in memory or in a temporary folder,
 * so the expected letters can be read off smallDictionary(); one set loads the dictionary that the
 * build generates. Each of those cases uses an ImeDictionary of its own. The shared dictionary and
 * the mode settings live as long as the process, so the cases that use them depend on no earlier
 * case having touched them.
 */
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/QzImeLookup.h"
#include "framework/controls/QzImeSettings.h"
#include "framework/controls/QzInputCodes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QTextCodec>

using namespace qz;

namespace {

// A dictionary line: the character in GB2312, then letters at the three
// positions (a blank leaves a position empty).
QByteArray dctLine(const QString &ch, char wubi, char stroke, char pinyin)
{
    // The column constants count from 1, hence the - 1 in each index. Pinyin is the last position,
    // so padding with blanks up to it gives the full line length.
    QByteArray line = QTextCodec::codecForName("GB2312")->fromUnicode(ch);
    line.resize(ImeDictionary::PinyinColumn, ' ');
    line[ImeDictionary::WubiColumn - 1] = wubi;
    line[ImeDictionary::StrokeColumn - 1] = stroke;
    line[ImeDictionary::PinyinColumn - 1] = pinyin;
    return line + "\r\n";
}

// Letters as the generated dictionary has them (wubi, first stroke, pinyin).
QByteArray smallDictionary()
{
    // The arguments run wubi, stroke, pinyin, whereas InputCodes is built as pinyin, stroke, wubi.
    return dctLine(QStringLiteral("张"), 'X', 'Z', 'Z') + dctLine(QStringLiteral("王"), 'G', 'H', 'W')
           + dctLine(QStringLiteral("柱"), 'S', 'H', 'Z') + dctLine(QStringLiteral("垫"), 'R', 'H', 'D')
           + dctLine(QStringLiteral("片"), 'T', 'P', 'P') + dctLine(QStringLiteral("漆"), 'I', 'N', 'Q')
           + dctLine(QStringLiteral("车"), 'L', 'H', 'C');
}

QString generatedDictionary()
{
    // The build environment names the folder. Without the variable, QDir stands for the current
    // directory and the file is looked for there.
    return QDir(qEnvironmentVariable("QZ_BUILD_APP_DIR")).filePath(QStringLiteral("Ime.DCT"));
}

} // namespace

class TestInputCodes : public QObject {
    Q_OBJECT

private slots:
    void namesGetCodesPerCharacter_data();
    void namesGetCodesPerCharacter();
    void dictionaryLines_data();
    void dictionaryLines();
    void missingOrDamagedDictionary_data();
    void missingOrDamagedDictionary();
    void programFolderDictionaryIsReadOncePerProcess();
    void generatedDictionaryHasWellKnownCodes_data();
    void generatedDictionaryHasWellKnownCodes();
    void modeCyclesAndPicksTheSearchColumn();
};

void TestInputCodes::namesGetCodesPerCharacter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("py");
    QTest::addColumn<QString>("wbh");
    QTest::addColumn<QString>("wb");

    QTest::newRow("two characters") << QStringLiteral("张王") << "ZW" << "ZH" << "XG";
    // 三 isn't in the small dictionary and adds nothing, so a code may be shorter than its name.
    QTest::newRow("one known, one not") << QStringLiteral("张三") << "Z" << "Z" << "X";
    // A is copied into all three codes, then each character adds its own letter: 柱 S/H/Z, 垫 R/H/D
    // and 片 T/P/P. Wubi becomes A+S+R+T and pinyin A+Z+D+P.
    QTest::newRow("leading letter keeps the pairing") << QStringLiteral("A柱垫片") << "AZDP" << "AHHP" << "ASRT";
    QTest::newRow("digit and letter") << QStringLiteral("3M漆") << "3MQ" << "3MN" << "3MI";
    QTest::newRow("lower-case letters") << QStringLiteral("abc车") << "ABCC" << "ABCH" << "ABCL";
    // Full-width forms are folded to plain ASCII before they are copied.
    QTest::newRow("full-width letter and digit") << QStringLiteral("Ａ１车") << "A1C" << "A1H" << "A1L";
    QTest::newRow("blanks and punctuation add nothing")
        << QStringLiteral(" 张-王（车）") << "ZWC" << "ZHH" << "XGL";
    QTest::newRow("GBK character outside GB2312") << QStringLiteral("鎏车") << "C" << "H" << "L";
    // This character takes two UTF-16 units. Neither may add a letter, and the 车 after them must
    // still be found.
    QTest::newRow("character beyond the BMP") << QStringLiteral("𠮷车") << "C" << "H" << "L";
    // Half of such a pair, followed by an ordinary character: the half is skipped without
    // swallowing 车.
    QTest::newRow("lone surrogate") << QString(QChar(0xD842)) + QStringLiteral("车") << "C" << "H" << "L";
    QTest::newRow("empty") << QString() << "" << "" << "";
}

void TestInputCodes::namesGetCodesPerCharacter()
{
    QFETCH(QString, name);
    QFETCH(QString, py);
    QFETCH(QString, wbh);
    QFETCH(QString, wb);
    ImeDictionary dict;
    QCOMPARE(dict.loadBytes(smallDictionary()), ImeDictionary::Status::Loaded);
    QCOMPARE(dict.codes(name), (InputCodes{py, wbh, wb}));
}

void TestInputCodes::dictionaryLines_data()
{
    // The columns run wb, wbh, py, which is not the order of InputCodes; the test function
    // rearranges them.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("wb");
    QTest::addColumn<QString>("wbh");
    QTest::addColumn<QString>("py");

    const QByteArray zhang = QTextCodec::codecForName("GB2312")->fromUnicode(QStringLiteral("张"));
    QTest::newRow("full line") << dctLine(QStringLiteral("张"), 'X', 'Z', 'Z') << "X" << "Z" << "Z";
    QTest::newRow("lower case and LF") << dctLine(QStringLiteral("张"), 'x', 'z', 'z').replace("\r\n", "\n")
                                       << "X" << "Z" << "Z";
    QTest::newRow("blank stroke") << dctLine(QStringLiteral("张"), 'X', ' ', 'Z') << "X" << "" << "Z";
    // Two bytes of character and four blanks put X at position 7, and five more blanks put Z at
    // position 13. The line ends there, so pinyin stays empty.
    QTest::newRow("line too short for pinyin") << zhang + "    X     Z" << "X" << "Z" << "";
    QTest::newRow("character only") << zhang << "" << "" << "";
    QTest::newRow("first line counts") << dctLine(QStringLiteral("张"), 'X', 'Z', 'Z')
                                                 + dctLine(QStringLiteral("张"), 'A', 'B', 'C')
                                       << "X" << "Z" << "Z";
    // The bare first line already registers 张 without letters, and the later line doesn't fill the
    // gaps.
    QTest::newRow("first line counts also when blank")
        << zhang + "\n" + dctLine(QStringLiteral("张"), 'A', 'B', 'C') << "" << "" << "";
    // The lone lead byte must not take the line break as its second byte, or the valid line after
    // it would be lost.
    QTest::newRow("lead byte at the end of a line")
        << QByteArray("\xD5\n") + dctLine(QStringLiteral("张"), 'X', 'Z', 'Z') << "X" << "Z" << "Z";
    // The header begins with no Chinese character and is skipped. In the second line the repeated
    // 张 covers position 7, where its byte is no letter, so wubi stays empty; Z at position 13 is
    // still read.
    QTest::newRow("header and GB2312 bytes at a position")
        << QByteArray("Ime dictionary\n") + zhang + "    " + zhang + "    Z" << "" << "Z" << "";
}

void TestInputCodes::dictionaryLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, wb);
    QFETCH(QString, wbh);
    QFETCH(QString, py);
    ImeDictionary dict;
    QCOMPARE(dict.loadBytes(bytes), ImeDictionary::Status::Loaded);
    QCOMPARE(dict.size(), 1);
    QCOMPARE(dict.codes(QStringLiteral("张")), (InputCodes{py, wbh, wb}));
}

void TestInputCodes::missingOrDamagedDictionary_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<ImeDictionary::Status>("status");

    QTest::newRow("missing") << QByteArray() << false << ImeDictionary::Status::Missing;
    // An empty file loads as a dictionary with no entries, while a file that has text but no
    // character line counts as damaged.
    QTest::newRow("empty file") << QByteArray() << true << ImeDictionary::Status::Loaded;
    // Seven good lines precede the zero bytes, yet the file is refused as a whole and leaves no
    // entries behind.
    QTest::newRow("binary") << smallDictionary() + QByteArray(10, '\0') << true << ImeDictionary::Status::Damaged;
    QTest::newRow("no character lines") << QByteArray("hello\nworld\n") << true << ImeDictionary::Status::Damaged;
    QTest::newRow("far too large") << QByteArray(ImeDictionary::MaxFileSize + 1, 'a') << true
                                   << ImeDictionary::Status::Damaged;
}

void TestInputCodes::missingOrDamagedDictionary()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(ImeDictionary::Status, status);
    test::TempAppDir dir;
    if (exists)
        dir.write(QStringLiteral("Ime.DCT"), bytes);
    ImeDictionary dict;
    QCOMPARE(dict.load(dir.file(QStringLiteral("Ime.DCT"))), status);
    QCOMPARE(dict.size(), 0); // nothing of a damaged file
    // A missing file is no error worth a text; only the damaged state sets one.
    QCOMPARE(dict.errorText().isEmpty(), status != ImeDictionary::Status::Damaged);
    // Without entries, letters and digits still pass through, so a name keeps a partial code.
    QCOMPARE(dict.codes(QStringLiteral("张A1")), (InputCodes{"A1", "A1", "A1"}));
}

void TestInputCodes::programFolderDictionaryIsReadOncePerProcess()
{
    test::TempAppDir dir;
    dir.write(QStringLiteral("Ime.DCT"), smallDictionary());
    QString py, wbh, wb;
    // This has to be the first use of the shared dictionary in the process; an earlier one would
    // have fixed its content before the file was written.
    GetInputCodes(QStringLiteral("张王"), py, wbh, wb);
    QCOMPARE((InputCodes{py, wbh, wb}), (InputCodes{"ZW", "ZH", "XG"}));

    dir.write(QStringLiteral("Ime.DCT"), dctLine(QStringLiteral("张"), 'A', 'A', 'A'));
    // Reading the new file would give "A" for 张 and nothing for 王. The old codes prove that the
    // first content was kept.
    QCOMPARE(GetInputCodes(QStringLiteral("张王")), (InputCodes{"ZW", "ZH", "XG"}));
    QCOMPARE(ImeDictionary::shared().status(), ImeDictionary::Status::Loaded);
}

void TestInputCodes::generatedDictionaryHasWellKnownCodes_data()
{
    QTest::addColumn<QString>("ch");
    QTest::addColumn<QString>("wb");
    QTest::addColumn<QString>("wbh");
    QTest::addColumn<QString>("py");

    // Wubi from the full code (不 is "GII", its one-key code "I" is not the
    // first root); first stroke in the mainland order; pinyin of the
    // customary reading.
    QTest::newRow("王") << "王" << "G" << "H" << "W";
    QTest::newRow("张") << "张" << "X" << "Z" << "Z";
    QTest::newRow("车") << "车" << "L" << "H" << "C";
    QTest::newRow("漆") << "漆" << "I" << "N" << "Q";
    QTest::newRow("胎") << "胎" << "E" << "P" << "T";
    QTest::newRow("不") << "不" << "G" << "H" << "B";
    QTest::newRow("艾 (横 first on the mainland)") << "艾" << "A" << "H" << "A";
    QTest::newRow("出 (折 first on the mainland)") << "出" << "B" << "Z" << "C";
    QTest::newRow("行 (xíng)") << "行" << "T" << "P" << "X";
    QTest::newRow("长 (zhǎng)") << "长" << "T" << "P" << "Z";
    QTest::newRow("齄 (last GB2312 character)") << "齄" << "T" << "P" << "Z";
}

void TestInputCodes::generatedDictionaryHasWellKnownCodes()
{
    QFETCH(QString, ch);
    QFETCH(QString, wb);
    QFETCH(QString, wbh);
    QFETCH(QString, py);
    ImeDictionary dict;
    QCOMPARE(dict.load(generatedDictionary()), ImeDictionary::Status::Loaded);
    // GB2312 defines 6763 Chinese characters, so the generated file must cover the whole set with
    // no duplicates counted.
    QCOMPARE(dict.size(), 6763);
    QCOMPARE(dict.codes(ch), (InputCodes{py, wbh, wb}));
}

void TestInputCodes::modeCyclesAndPicksTheSearchColumn()
{
    ImeSettings &s = imeSettings();
    // The cycle starts from pinyin, so no earlier case may leave another mode set.
    QCOMPARE(s.imeType(), imePinyin);
    QSignalSpy changed(&s, &ImeSettings::imeTypeChanged);
    QStringList captions, columns;
    for (int i = 0; i < 4; ++i) {
        // The column is read before the mode advances and the caption after it, so the two lists
        // are one step apart: PY goes with the caption 五笔 of the next mode.
        columns << ImeSearchColumn(QStringLiteral("icname"), s.imeType());
        captions << ImeModeCaption(NextImeMode());
    }
    QCOMPARE(captions, (QStringList{"五笔", "五笔划", "标准", "拼音"}));
    QCOMPARE(columns, (QStringList{"PY", "WB", "WBH", "CName"}));
    // Four steps close the circle and leave the shared setting as it was found.
    QCOMPARE(s.imeType(), imePinyin);
    QCOMPARE(changed.count(), 4);
    // Standard mode searches the name column itself, so an unknown kind must give an empty result
    // instead of passing its text on as a column.
    QVERIFY(ImeSearchColumn(QStringLiteral("CName; DROP TABLE tClient"), imeStandard).isEmpty());
}

QTEST_GUILESS_MAIN(TestInputCodes)
#include "tst_inputcodes.moc"
