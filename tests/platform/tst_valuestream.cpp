/*
 * Checks the binary format that ValueWriter produces and ValueReader takes in: a "TPF0" signature,
 * then values that each start with a tag byte, in lists closed by a 0 byte. Some slots compare
 * written bytes with fixed ones, some read them back, and some hand the reader bytes of other
 * writers, such as GBK texts or currency values. The rest feed it damaged streams, where a
 * StreamError is the expected answer. Small reader buffers are used on purpose, so that values run
 * across a refill. The writer holds bytes back, so its output counts only after flush().
 */
#include "platform/ValueStream.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>
#include <cmath>
#include <limits>

using qz::StreamError;
using qz::ValueReader;
using qz::ValueTag;
using qz::ValueWriter;

namespace {

// Runs fn on a fresh writer and returns the bytes it produced. Without the flush, values still
// held by the writer would be missing from the result.
template <typename Fn>
QByteArray written(Fn fn)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ValueWriter w(&buffer);
    fn(w);
    w.flush();
    return bytes;
}

// Reads a whole stream of the shape "TPF0" + values + a final 0 by skipping
// every value; used to throw damaged copies at the reader.
void readAll(const QByteArray &bytes)
{
    // endOfList() only looks at the next tag, so the closing 0 is still there for readListEnd() to
    // consume. Bytes after that 0 are not looked at.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ValueReader r(&buffer);
    r.readSignature();
    while (!r.endOfList())
        r.skipValue();
    r.readListEnd();
}

// Expected bytes are given as hex digits because many hold zero bytes, and a plain C string would
// end at the first of them.
QByteArray hex(const char *h) { return QByteArray::fromHex(h); }

} // namespace

class TestValueStream : public QObject {
    Q_OBJECT
private slots:
    void integers_data();
    void integers();
    void texts_data();
    void texts();
    void oldEightBitTexts_data();
    void oldEightBitTexts();
    void extendedBytes_data();
    void extendedBytes();
    void floatsRoundTrip_data();
    void floatsRoundTrip();
    void extendedOutsideDoubleRange();
    void foreignFloatTags();
    void goldenStream();
    void identsSetsBinaryCollections();
    void damagedStreams_data();
    void damagedStreams();
    void readerGivesBackUnreadBytes();
    void longBlockThroughSmallBuffer();
    void refusedWriteIsReported();
    void fuzzTruncatedAndFlipped();
};

// The rows sit on both sides of each change of width. The tag is 02 for one byte, 03 for two, 04
// for four and 13 for eight, with the low byte first and negative numbers in two's complement. 128
// no longer fits a signed byte, so it becomes 03 80 00, while -128 still fits and is 02 80.
void TestValueStream::integers_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0") << qint64(0) << hex("0200");
    QTest::newRow("127") << qint64(127) << hex("027f");
    QTest::newRow("-128") << qint64(-128) << hex("0280");
    QTest::newRow("128") << qint64(128) << hex("038000");
    QTest::newRow("-129") << qint64(-129) << hex("037fff");
    QTest::newRow("32767") << qint64(32767) << hex("03ff7f");
    QTest::newRow("-32768") << qint64(-32768) << hex("030080");
    QTest::newRow("32768") << qint64(32768) << hex("0400800000");
    QTest::newRow("-32769") << qint64(-32769) << hex("04ff7fffff");
    QTest::newRow("int32 max") << qint64(2147483647) << hex("04ffffff7f");
    // Written as a subtraction because C++ has no negative literals: 2147483648 would be read
    // first, and it does not fit an int.
    QTest::newRow("int32 min") << qint64(-2147483647 - 1) << hex("0400000080");
    QTest::newRow("int32 max + 1") << qint64(2147483648LL) << hex("130000008000000000");
    QTest::newRow("int64 min") << std::numeric_limits<qint64>::min() << hex("130000000000000080");
}

void TestValueStream::integers()
{
    QFETCH(qint64, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(written([&](ValueWriter &w) { w.writeInteger(value); }).toHex(), bytes.toHex());
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    ValueReader r(&b);
    // A value too wide for 32 bits has to raise an error in readInt32(), not come back cut short.
    // The rows one past the int32 maximum and at the int64 minimum take the other branch.
    if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max()) {
        QCOMPARE(r.readInt32(), int(value));
    } else {
        QVERIFY_THROWS_EXCEPTION(StreamError, r.readInt32());
    }
}

void TestValueStream::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("headerSize"); // tag + length bytes
    // Tag 6 has one length byte, so its header is 2 bytes; tags 12 and 20 have four, which makes
    // 5. Tags 6 and 12 are for ASCII texts, 20 for texts written as UTF-8.
    QTest::newRow("empty") << QString() << 6 << 2;
    QTest::newRow("ascii") << QStringLiteral("FieldName") << 6 << 2;
    // 255 is the largest length a single byte can hold; one more character moves the text to tag
    // 12.
    QTest::newRow("255 bytes") << QString(255, 'a') << 6 << 2;
    QTest::newRow("256 bytes") << QString(256, 'b') << 12 << 5;
    QTest::newRow("long") << QString(70000, 'c') << 12 << 5;
    QTest::newRow("chinese") << QStringLiteral("维修单号") << 20 << 5;
    // 100 characters of three bytes each give a length of 300, which counts bytes and not
    // characters.
    QTest::newRow("chinese over 255 bytes") << QString(100, QChar(0x8F66)) << 20 << 5;
    // This letter would fit one Latin-1 byte, but it is not ASCII, so the text still goes out as
    // UTF-8 under tag 20.
    QTest::newRow("latin-1 accent") << QStringLiteral("caf\u00e9") << 20 << 5;
    QTest::newRow("quotes and breaks") << QStringLiteral("a\"b\r\n%c\t") << 6 << 2;
}

void TestValueStream::texts()
{
    QFETCH(QString, text);
    QFETCH(int, tag);
    QFETCH(int, headerSize);
    const QByteArray bytes = written([&](ValueWriter &w) { w.writeString(text); });
    QCOMPARE(int(quint8(bytes.at(0))), tag);
    // The length is that of the UTF-8 form: the four characters of the "chinese" row take 12
    // bytes, 17 with the header.
    QCOMPARE(bytes.size(), headerSize + text.toUtf8().size());
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    ValueReader r(&b, 64); // a small buffer: long texts cross it
    QCOMPARE(r.readString(), text);
    QCOMPARE(r.bytesLeft(), qint64(0));
}

void TestValueStream::oldEightBitTexts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // Without the codec there is nothing to build the rows from; QVERIFY leaves the function
    // before the null pointer is used.
    QVERIFY(gbk);
    const QByteArray caption = gbk->fromUnicode(QStringLiteral("车牌号码"));
    QTest::newRow("GBK short") << QByteArray("\x06").append(char(caption.size())).append(caption)
                               << QStringLiteral("车牌号码");
    // Tag 12 takes a four-byte length, low byte first. 200 characters of two GBK bytes are 400, or
    // 0x0190, so the length bytes are 90 01 00 00.
    QByteArray lstr("\x0c");
    QByteArray longGbk = gbk->fromUnicode(QString(200, QChar(0x5355)));
    lstr.append(char(longGbk.size() & 0xff)).append(char(longGbk.size() >> 8)).append(2, '\0').append(longGbk);
    QTest::newRow("GBK long") << lstr << QString(200, QChar(0x5355));
    // The same tag 6 carries GBK in the first row and UTF-8 here, so the reader has to tell the
    // two apart from the bytes themselves.
    const QByteArray utf8 = QStringLiteral("客户").toUtf8();
    QTest::newRow("UTF-8 in a short string")
        << QByteArray("\x06").append(char(utf8.size())).append(utf8) << QStringLiteral("客户");
    // The length 2 counts UTF-16 units, not bytes. Each unit has its low byte first: 41 00 is "A"
    // and 8b 53 is U+538B.
    QTest::newRow("wide string") << hex("120200000041008b53") << QStringLiteral("A\u538b");
}

void TestValueStream::oldEightBitTexts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    ValueReader r(&b);
    QCOMPARE(r.readString(), text);
}

// An extended value is ten bytes, low byte first: a 64-bit mantissa whose top bit is the integer
// bit, then 15 bits of exponent with a bias of 16383 and the sign. 200 is 1.5625 times 2 to the
// 7th, so the exponent is 16390, or 0x4006, stored as 06 40, and the mantissa starts with c8.
void TestValueStream::extendedBytes_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("0") << 0.0 << hex("00000000000000000000");
    QTest::newRow("-0") << -0.0 << hex("00000000000000000080");
    QTest::newRow("1") << 1.0 << hex("0000000000000080ff3f");
    QTest::newRow("-2") << -2.0 << hex("000000000000008000c0");
    QTest::newRow("0.5") << 0.5 << hex("0000000000000080fe3f");
    QTest::newRow("200") << 200.0 << hex("00000000000000c80640");
    // A double has 53 significant bits, so the lowest 11 bits of the 64-bit mantissa stay zero
    // instead of continuing the pattern.
    QTest::newRow("0.1") << 0.1 << hex("00d0ccccccccccccfb3f");
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << hex("0000000000000080ff7f");
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << hex("0000000000000080ffff");
    // A denormal double becomes a normal extended value with its integer bit set: 2 to the -1074th
    // gives the exponent 16383 - 1074 = 15309, or 0x3bcd.
    QTest::newRow("smallest denormal") << std::numeric_limits<double>::denorm_min()
                                       << hex("0000000000000080cd3b");
}

void TestValueStream::extendedBytes()
{
    QFETCH(double, value);
    QFETCH(QByteArray, bytes);
    QCOMPARE(qz::doubleToExtended(value).toHex(), bytes.toHex());
    const double back = qz::extendedToDouble(bytes.constData());
    QCOMPARE(back, value);
    // 0.0 and -0.0 compare equal, so a lost sign would pass the comparison above; the sign bit is
    // checked on its own.
    QCOMPARE(std::signbit(back), std::signbit(value));
}

void TestValueStream::floatsRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("pi") << M_PI;
    QTest::newRow("money") << 1234.5678;
    QTest::newRow("date") << 45123.75;
    QTest::newRow("max") << std::numeric_limits<double>::max();
    QTest::newRow("lowest") << std::numeric_limits<double>::lowest();
    QTest::newRow("min normal") << std::numeric_limits<double>::min();
    // Below the smallest normal double, so the writer has to shift the mantissa up to set the
    // integer bit and the reader has to shift it down again.
    QTest::newRow("denormal") << 3.5e-310;
    QTest::newRow("negative tiny") << -1e-300;
    QTest::newRow("epsilon") << 1.0 + std::numeric_limits<double>::epsilon();
}

void TestValueStream::floatsRoundTrip()
{
    QFETCH(double, value);
    const QByteArray bytes = written([&](ValueWriter &w) { w.writeFloat(value); });
    // One tag byte and the ten bytes of the extended value, whatever the number.
    QCOMPARE(bytes.size(), 11);
    QCOMPARE(int(bytes.at(0)), 5);
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    ValueReader r(&b);
    QCOMPARE(r.readFloat(), value);
}

void TestValueStream::extendedOutsideDoubleRange()
{
    // Values written by an x87 program may carry more precision or range
    // than a double holds: the mantissa rounds to nearest, the range
    // saturates to infinity or zero, NaN stays NaN.
    QCOMPARE(qz::extendedToDouble(hex("ffffffffffffffffff3f").constData()), 2.0);  // 1.111..1b rounds up
    // The lowest 11 bits do not fit a double. Here they are 0x401, just above the half of 0x400,
    // so the value goes up by one step, 2 to the -52nd.
    QCOMPARE(qz::extendedToDouble(hex("0104000000000080ff3f").constData()), 1.0 + std::ldexp(1.0, -52));
    // The exponent 0x5fff stands for 2 to the 8192nd, far above a double's range. The next line
    // has 0x1fff, 2 to the -8192nd, which is far below it.
    QCOMPARE(qz::extendedToDouble(hex("0000000000000080ff5f").constData()), std::numeric_limits<double>::infinity());
    QCOMPARE(qz::extendedToDouble(hex("0000000000000080ff1f").constData()), 0.0);
    QCOMPARE(qz::extendedToDouble(hex("01000000000000000000").constData()), 0.0); // extended denormal
    // The largest exponent with bits set below the integer bit is NaN; with the integer bit alone
    // it is infinity. NaN equals nothing, not even itself, hence isnan.
    QVERIFY(std::isnan(qz::extendedToDouble(hex("00000000000000c0ff7f").constData())));
    QVERIFY(std::isnan(qz::extendedToDouble(qz::doubleToExtended(std::nan("")).constData())));
    // An unnormal (integer bit clear, exponent set) still reads as its value.
    QCOMPARE(qz::extendedToDouble(hex("0000000000000040ff3f").constData()), 0.5);
}

void TestValueStream::foreignFloatTags()
{
    // Single, double, currency and date values of other writers, and
    // integers where a float is expected.
    QBuffer b;
    // In order: 0f is a four-byte single and 15 an eight-byte double. 10 is a currency, an integer
    // count of ten-thousandths, so 0x04d2 = 1234 reads as 0.1234. 11 is a date held as a double,
    // and 02 is the one-byte integer 123.
    b.setData(hex("0f0000c03f" "150000000000000440" "10d204000000000000" "110000000000c0e540" "027b"));
    b.open(QIODevice::ReadOnly);
    ValueReader r(&b);
    QCOMPARE(r.readFloat(), 1.5);
    QCOMPARE(r.readFloat(), 2.5);
    QCOMPARE(r.readFloat(), 0.1234);
    QCOMPARE(r.readFloat(), 44544.0);
    QCOMPARE(r.readFloat(), 123.0);
}

// Fixes the bytes of a whole small stream, so that a change made to writer and reader alike, which
// a round trip would not notice, still shows up.
void TestValueStream::goldenStream()
{
    const QByteArray bytes = written([](ValueWriter &w) {
        w.writeSignature();
        w.writeInteger(200);
        w.writeListBegin();
        w.writeString(QStringLiteral("Code"));
        w.writeBoolean(true);
        w.writeFloat(1.0);
        w.writeString(QStringLiteral("车"));
        w.writeListEnd();
        // No writeListBegin belongs to this one: it writes the final 0 that closes the stream
        // itself. The two zeros at the end of the expected bytes are the inner list's and this
        // one.
        w.writeListEnd();
    });
    QCOMPARE(bytes.toHex(' '),
             QByteArray("54 50 46 30 03 c8 00 01 06 04 43 6f 64 65 09 05 00 00 00 00 00 00 00 80 ff 3f "
                        "14 03 00 00 00 e8 bd a6 00 00"));
}

void TestValueStream::identsSetsBinaryCollections()
{
    // The step 7 is odd, so the low byte runs through all 256 values before it repeats, zero and
    // the tag values among them. 3000 bytes also need many refills of the 128-byte reader below.
    QByteArray blob(3000, '\0');
    for (int i = 0; i < blob.size(); ++i)
        blob[i] = char(i * 7);
    const QByteArray bytes = written([&](ValueWriter &w) {
        w.writeIdent(QStringLiteral("taCenter"));
        w.writeSet({QStringLiteral("fsBold"), QStringLiteral("fsItalic")});
        w.writeSet({});
        w.writeBinary(blob);
        // A collection is a row of lists, one for each item, holding names with their values. The
        // first writeListEnd closes the item and the second the collection.
        w.writeCollectionBegin();
        w.writeListBegin();
        w.writeName(QStringLiteral("FieldName"));
        w.writeString(QStringLiteral("Code"));
        w.writeListEnd();
        w.writeListEnd();
        w.writeNil();
        w.writeBoolean(false);
    });
    // An ident is tag 7, one length byte and the characters, here 1 + 1 + 8 bytes.
    QCOMPARE(bytes.left(10), QByteArray("\x07\x08taCenter", 10));
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    ValueReader r(&b, 128);
    QCOMPARE(r.readIdent(), QStringLiteral("taCenter"));
    QCOMPARE(r.readSet(), QStringList({"fsBold", "fsItalic"}));
    QCOMPARE(r.readSet(), QStringList());
    QCOMPARE(r.readBinary(), blob);
    QCOMPARE(r.peekTag(), ValueTag::Collection);
    // Has to pass the whole collection with its nested list. If it stopped at the item's closing
    // 0, the next readIdent() would not find "nil".
    r.skipValue();
    // Nil and booleans have tags of their own, but readIdent() gives them back as words.
    QCOMPARE(r.readIdent(), QStringLiteral("nil"));
    QCOMPARE(r.readIdent(), QStringLiteral("False"));
    QCOMPARE(r.bytesLeft(), qint64(0));
}

void TestValueStream::damagedStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << "ends inside the signature";
    QTest::newRow("foreign") << QByteArray("PK\x03\x04....") << "no TPF0 signature";
    // The integer 5 is complete; what is missing is the 0 that closes the stream, so the reader
    // fails when it looks for the next tag.
    QTest::newRow("no end") << QByteArray("TPF0\x02\x05") << "ends inside a value tag";
    QTest::newRow("truncated integer") << QByteArray("TPF0\x04\x01\x02") << "ends inside an integer";
    // The size is given because the data ends in a zero byte, which the constructor for C strings
    // would leave out.
    QTest::newRow("unknown tag") << QByteArray("TPF0\x63\x00", 6) << "unknown value tag 99";
    // The literal is split because a hex escape takes in every hex digit that follows, and a, b
    // and c are hex digits. The length 0x7fffffff is checked against the 3 bytes that are there.
    QTest::newRow("huge text length") << QByteArray("TPF0\x0c\xff\xff\xff\x7f" "abc") << "exceeds the 3 bytes left";
    // Four ff bytes are -1 as a signed length, which needs a check of its own: -1 would not exceed
    // the bytes left.
    QTest::newRow("negative length") << QByteArray("TPF0\x0a\xff\xff\xff\xff\x00", 10) << "negative length";
    QTest::newRow("truncated short string") << QByteArray("TPF0\x06\x09" "abc") << "ends inside a name";
    QTest::newRow("unclosed set") << QByteArray("TPF0\x0b\x02" "ab") << "ends inside a name";
    // 5000 list openings in a row. The reader has to stop at a depth limit of its own, as
    // following each level could otherwise use up the stack.
    QTest::newRow("deep nesting") << QByteArray("TPF0").append(QByteArray(5000, '\x01')) << "nested too deep";
    // Tag 0e opens a collection, where an item has to start with the list tag 01; a text with tag
    // 06 comes instead.
    QTest::newRow("collection item without list") << QByteArray("TPF0\x0e\x06\x01x\x00\x00", 9)
                                                  << "expected a list";
}

void TestValueStream::damagedStreams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        readAll(bytes);
        QFAIL("no error raised");
    } catch (const StreamError &e) {
        // The rows hold only a part of the message, so the words around it may change without
        // touching the table.
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
}

// A reader may fetch more from the device than it hands out. Once it is gone, the device has to
// stand right after the last value read, so that other code can go on from there: 4 bytes of
// signature and 2 of integer make position 6.
void TestValueStream::readerGivesBackUnreadBytes()
{
    QBuffer b;
    b.setData(QByteArray("TPF0\x02\x07" "tail", 10));
    b.open(QIODevice::ReadOnly);
    {
        ValueReader r(&b);
        r.readSignature();
        QCOMPARE(r.readInteger(), qint64(7));
        QCOMPARE(r.position(), qint64(6));
    }
    QCOMPARE(b.pos(), qint64(6));
    QCOMPARE(b.readAll(), QByteArray("tail"));
}

void TestValueStream::longBlockThroughSmallBuffer()
{
    QByteArray blob(100000, 'x');
    // The last byte differs from the rest, so a tail that is lost or filled from the wrong part of
    // the buffer shows.
    blob[99999] = 'y';
    const QByteArray bytes = written([&](ValueWriter &w) {
        w.writeInteger(1);
        w.writeBinary(blob);
        w.writeInteger(2);
    });
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    // The block is a thousand times the size of this buffer. The integers on both sides show that
    // reading starts and stops exactly at its edges.
    ValueReader r(&b, 100);
    QCOMPARE(r.readInteger(), qint64(1));
    QCOMPARE(r.readBinary(), blob);
    QCOMPARE(r.readInteger(), qint64(2));
}

void TestValueStream::refusedWriteIsReported()
{
    QByteArray target;
    QBuffer readOnly(&target);
    readOnly.open(QIODevice::ReadOnly);
    // Qt warns when a device not open for writing is written to. The warning is expected here, and
    // the test fails if it does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("QIODevice::write"));
    ValueWriter w(&readOnly);
    w.writeString(QStringLiteral("lost"));
    // writeString() above raises nothing, as the short text is still held by the writer; the
    // refusal appears when flush() passes it to the device. Code that leaves out the flush would
    // not learn of the loss.
    QVERIFY_THROWS_EXCEPTION(StreamError, w.flush());
}

void TestValueStream::fuzzTruncatedAndFlipped()
{
    const QByteArray good = written([](ValueWriter &w) {
        w.writeSignature();
        w.writeInteger(200);
        w.writeInteger(-70000);
        w.writeListBegin();
        w.writeString(QString(300, 'L'));
        w.writeString(QStringLiteral("收款单"));
        w.writeFloat(-12.25);
        w.writeBoolean(true);
        w.writeListEnd();
        w.writeIdent(QStringLiteral("cbsEllipsis"));
        w.writeSet({QStringLiteral("fsBold")});
        w.writeBinary(QByteArray(40, '\x5a'));
        w.writeCollectionBegin();
        w.writeListBegin();
        w.writeName(QStringLiteral("Width"));
        w.writeInteger(64);
        w.writeListEnd();
        w.writeListEnd();
        w.writeListEnd();
    });
    // The undamaged stream has to read through first, otherwise the errors below would prove
    // nothing about the damage.
    readAll(good);
    // Every shorter copy lacks at least the final 0, so each one has to raise an error, wherever
    // the cut falls.
    for (int cut = 0; cut < good.size(); ++cut)
        QVERIFY_THROWS_EXCEPTION(StreamError, readAll(good.left(cut)));
    // A fixed seed gives the same damage in each run, so a failure can be repeated.
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        // One to four single bits are flipped. Two flips may hit the same bit and cancel each
        // other out, which does no harm here.
        const int flips = 1 + int(rng.bounded(4));
        for (int f = 0; f < flips; ++f)
            bad[int(rng.bounded(bad.size()))] ^= char(1 << rng.bounded(8));
        // A flip inside a text or number can leave a readable stream, so both success and
        // StreamError are accepted. Another kind of exception, a crash or an endless loop is what
        // these rounds would bring to light.
        try {
            readAll(bad);
        } catch (const StreamError &) {
        }
    }
}

QTEST_GUILESS_MAIN(TestValueStream)
#include "tst_valuestream.moc"
