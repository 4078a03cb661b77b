// Page files: prepared pages saved and read back draw the same; cut,
// foreign, newer and bit-flipped files load nothing and keep the pages.
#include "ReportTestData.h"
#include "framework/print/ReportEngine.h"
#include "framework/print/ReportPageFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QRandomGenerator>
#include <atomic>
#include <limits>
#include <QtTest>

using namespace qz;
using namespace qz::reporttest;

namespace {

// Gives a document that puts text, a frame, a picture and a shape into a page file, so the tests
// save every one of these kinds. It serves twice: as the source of good bytes, and as the pages
// already held when a load has to fail.
ReportDocument samplePages()
{
    Report r;
    r.title = QStringLiteral("库存清单");
    r.pageSize = QPageSize(QPageSize::A6);
    ReportBand *d = r.addBand(BandKind::Detail, "d");
    auto *l = d->add<ReportLabel>("remark", QRectF(0, 0, 40, 5));
    // 400 characters in a label 40 mm wide stretch past an A6 page; roundTrip requires the two
    // pages this gives.
    l->caption = QString(400, QChar(0x4FDD)) + QStringLiteral(" end");
    l->autoSize = false;
    l->autoStretch = true;
    l->frame = ReportFrame{true, true, true, true, 0.5, Qt::darkGreen};
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::magenta);
    auto *p = d->add<ReportPicture>("p", QRectF(50, 0, 10, 10));
    p->image = img;
    p->stretch = true;
    d->add<ReportShape>("s", QRectF(62, 0, 8, 8))->shape = ReportShape::Shape::RoundedRectangle;
    ReportEngine engine(r);
    return engine.prepare();
}

// The version follows the 8-byte mark, so it sits at offset 8. QDataStream writes a quint32 as
// four bytes, so nothing behind it moves, and the checksum, taken over the body alone, still
// matches.
QByteArray withVersion(QByteArray bytes, quint32 version)
{
    QByteArray v;
    QDataStream(&v, QIODevice::WriteOnly) << version;
    bytes.replace(8, 4, v);
    return bytes;
}

// A page file around `body` with a right length and checksum, so the
// reader gets as far as the pages.
QByteArray pageFile(const QByteArray &body)
{
    // Header: 8 bytes of mark, 4 of version and 8 of body length, 20 in all. The body follows,
    // then 32 bytes of SHA-256.
    QByteArray out("QZRPAGES");
    QDataStream h(&out, QIODevice::Append);
    h << quint32(1) << quint64(body.size());
    out += body;
    out += QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    return out;
}

// A body written by `write`, then `padding` zero bytes: enough for the
// counts before the crafted one to pass.
template <class Write>
QByteArray crafted(Write write, int padding = 256)
{
    QByteArray body;
    QDataStream s(&body, QIODevice::WriteOnly);
    // Pins how Qt types such as QString and QRectF are encoded, so the crafted bytes don't change
    // with the Qt version the test is built with.
    s.setVersion(QDataStream::Qt_6_4);
    write(s);
    return pageFile(body + QByteArray(padding, '\0'));
}

// The first count claims more entries than there are bytes.
QByteArray hugeCount()
{
    // Without padding the body ends right after the count: 6 bytes of title and 4 of count, in a
    // file of 62 bytes.
    return crafted([](QDataStream &s) { s << QStringLiteral("t") << quint32(0xFFFFFFF0); }, 0);
}

// The bitwise CRC-32 that PNG puts behind a chunk: start with all ones, shift right, invert at the
// end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        // Char may be signed; without the cast a byte from 0x80 up would be sign-extended and
        // disturb the upper 24 bits.
        crc ^= quint8(c);
        // One step a bit: 0 - (crc & 1) is either zero or all ones, so the polynomial is applied
        // only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of a few dozen bytes that claims a picture of width x height
// (its data holds no rows).
QByteArray hugePng(quint32 width, quint32 height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // Order matters: length, type, data, CRC. The length counts the data alone while the CRC
    // covers type and data. With 13, 11 and 0 bytes of data the whole PNG comes to 68 bytes.
    auto chunk = [&](const char *type, const QByteArray &data) {
        QByteArray c(type, 4);
        c += data;
        QDataStream(&png, QIODevice::Append) << quint32(data.size());
        png += c;
        QDataStream(&png, QIODevice::Append) << crc32(c);
    };
    QByteArray header;
    // Eight bits a channel in RGBA make four bytes a pixel, so a claim of 5000 x 5000 stands for
    // 100,000,000 bytes once decoded.
    QDataStream(&header, QIODevice::WriteOnly) << width << height << quint8(8) << quint8(6) << quint8(0) << quint8(0)
                                               << quint8(0);
    chunk("IHDR", header);
    // The data holds zero bytes, so its length is given; taken as a C string it would end at the
    // first one.
    chunk("IDAT", QByteArray("\x78\x01\x01\x00\x00\xff\xff\x00\x00\x00\x01", 11));
    chunk("IEND", QByteArray());
    return png;
}

// The largest single allocation the process asked for while watched: the
// sanitizers' allocation hook, or the C library's allocator wrapped.
namespace allocations {
// Constant-initialized, so it can be read by allocations that happen before main. It stays false
// outside the load under test.
std::atomic<bool> watching{false};
std::atomic<size_t> largest{0};
// Runs inside the allocator, possibly on several threads, so it must not allocate itself: that
// would call it again without end.
void note(size_t n)
{
    if (!watching.load(std::memory_order_relaxed))
        return;
    size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange puts the current maximum into `seen`; the loop ends once n is stored or
    // another thread has stored at least as much.
    while (n > seen && !largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
}
} // namespace allocations

} // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QZ_ADDRESS_SANITIZER)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                          void (*)(const volatile void *));
namespace {
void onMalloc(const volatile void *, size_t n) { allocations::note(n); }
void onFree(const volatile void *) {}
// The variable exists for its initializer, which installs the hooks before main runs.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
} // namespace
#else
extern "C" {
// glibc's own entry points. The wrappers below must call these, since calling malloc from malloc
// would recurse.
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void *malloc(size_t n)
{
    allocations::note(n);
    return __libc_malloc(n);
}
void *calloc(size_t count, size_t n)
{
    allocations::note(count * n);
    return __libc_calloc(count, n);
}
void *realloc(void *p, size_t n)
{
    // Notes the full new size and not the growth, so a buffer enlarged step by step counts with
    // its final length.
    allocations::note(n);
    return __libc_realloc(p, n);
}
}
#endif

namespace {

} // namespace

class TestReportPageFile : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void damaged_data();
    void damaged();
    void flippedBits();
    void craftedCountsAllocateNothingLarge_data();
    void craftedCountsAllocateNothingLarge();
    void missingFileKeepsThePages();
};

void TestReportPageFile::roundTrip()
{
    const ReportDocument doc = samplePages();
    QVERIFY(doc.pageCount() >= 2);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pages.QRP"));
    QString error;
    QVERIFY2(reportpagefile::saveFile(doc, file, &error), qPrintable(error));
    ReportDocument back;
    QVERIFY2(reportpagefile::loadFile(file, back, &error), qPrintable(error));
    QCOMPARE(back.pageCount(), doc.pageCount());
    QVERIFY(back.pages == doc.pages);
    QCOMPARE(back.title, doc.title);
    // Equal pages could still draw differently, so the renderings are compared pixel by pixel as
    // well.
    for (int p = 0; p < doc.pageCount(); ++p)
        QCOMPARE(back.renderPage(p, 120), doc.renderPage(p, 120));
}

void TestReportPageFile::damaged_data()
{
    const QByteArray good = reportpagefile::save(samplePages());
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QByteArray() << "不是报表文件";
    QTest::newRow("foreign") << QByteArray("PK\x03\x04 something else entirely") << "不是报表文件";
    // Ten bytes hold the whole mark but only half of the version.
    QTest::newRow("cut in the header") << good.left(10) << "不是报表文件";
    QTest::newRow("cut in the pages") << good.left(good.size() / 2) << "长度不符";
    QTest::newRow("cut at the end") << good.chopped(1) << "长度不符";
    QTest::newRow("newer version") << withVersion(good, 2) << "版本 2";
    QTest::newRow("count beyond the bytes") << hugeCount() << "不能读取";
}

void TestReportPageFile::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    // Starts with pages, so a load that cleared the document before failing would show in the
    // count below.
    ReportDocument doc = samplePages();
    const int pages = doc.pageCount();
    QString error;
    QVERIFY(!reportpagefile::load(bytes, doc, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(doc.pageCount(), pages);
}

void TestReportPageFile::craftedCountsAllocateNothingLarge_data()
{
    // Files of a few hundred bytes whose counts and lengths claim far more
    // than there is; each is refused before room is reserved for it.
    QTest::addColumn<QByteArray>("bytes");
    // 0xFFFFFFF0 and not 0xFFFFFFFF, which QDataStream reads as a null string instead of a length.
    QTest::newRow("title length") << crafted([](QDataStream &s) { s << quint32(0xFFFFFFF0); });
    QTest::newRow("font count") << hugeCount();
    QTest::newRow("font name length") << crafted([](QDataStream &s) { s << QString() << quint32(1) << quint32(0x7FFFFFF0); });
    QTest::newRow("image length") << crafted([](QDataStream &s) {
        s << QString() << quint32(0) << quint32(1) << quint32(0xFFFFFFF0);
    });
    // The array's own length is true and the body ends exactly after a page count of zero, so the
    // picture's claimed size is the thing left to refuse.
    QTest::newRow("image claiming a huge picture") << crafted([](QDataStream &s) {
        s << QString() << quint32(0) << quint32(1) << hugePng(5000, 5000) << quint32(0);
    }, 0);
    // Title, no fonts, no images, one page and its size: the rows below go on inside that page,
    // with the draw steps first and then the text blocks.
    auto onePage = [](QDataStream &s) { s << QString() << quint32(0) << quint32(0) << quint32(1) << QSizeF(210, 297); };
    QTest::newRow("draw step count") << crafted([&](QDataStream &s) {
        onePage(s);
        s << quint32(0xFFFFFFF0);
    });
    QTest::newRow("draw step text length") << crafted([&](QDataStream &s) {
        onePage(s);
        s << quint32(1) << quint8(1) << QRectF(0, 0, 10, 10) << QPointF() << QPointF() << quint32(0xFFFFFFF0);
    });
    QTest::newRow("text block line count") << crafted([&](QDataStream &s) {
        onePage(s);
        s << quint32(0) << quint32(1) << QRectF(0, 0, 10, 10) << quint32(0xFFFFFFF0);
    });
    QTest::newRow("text block line length") << crafted([&](QDataStream &s) {
        onePage(s);
        s << quint32(0) << quint32(1) << QRectF(0, 0, 10, 10) << quint32(1) << quint32(0xFFFFFFF0);
    });
}

void TestReportPageFile::craftedCountsAllocateNothingLarge()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(bytes.size() < 1024);
    ReportDocument doc = samplePages();
    const int pages = doc.pageCount();
    QString error;
    // Reset before watching starts, and after samplePages has run, so that preparing the pages
    // isn't measured.
    allocations::largest = 0;
    allocations::watching = true;
    // Starts true so that a load that throws counts as not refused and fails the check below.
    bool loaded = true;
    try {
        loaded = reportpagefile::load(bytes, doc, &error);
    } catch (const std::bad_alloc &) {
        allocations::largest = std::numeric_limits<size_t>::max();
    }
    // Switched off before the checks, whose messages allocate too.
    allocations::watching = false;
    QVERIFY(!loaded);
    QVERIFY2(error.contains(QStringLiteral("不能读取")), qPrintable(error));
    QCOMPARE(doc.pageCount(), pages);
    // A file this small never needs a megabyte.
    QVERIFY2(allocations::largest < 1024 * 1024, qPrintable(QString::number(allocations::largest)));
}

void TestReportPageFile::flippedBits()
{
    const QByteArray good = reportpagefile::save(samplePages());
    // A fixed seed gives the same sequence of draws on each run, so a failing position can be
    // found again.
    QRandomGenerator rng(7031);
    for (int trial = 0; trial < 300; ++trial) {
        QByteArray bad = good;
        const qsizetype at = qsizetype(rng.bounded(quint32(bad.size())));
        // XOR with a single set bit changes the byte for certain, so `bad` never equals `good`.
        // The position may fall in the mark, version, length, body or checksum.
        bad[at] = char(bad.at(at) ^ char(1 << rng.bounded(8)));
        ReportDocument doc;
        QString error;
        QVERIFY2(!reportpagefile::load(bad, doc, &error), qPrintable(QString::number(at)));
        QVERIFY(!error.isEmpty());
        QCOMPARE(doc.pageCount(), 0);
    }
}

void TestReportPageFile::missingFileKeepsThePages()
{
    ReportDocument doc = samplePages();
    const int pages = doc.pageCount();
    QString error;
    QVERIFY(!reportpagefile::loadFile(QStringLiteral("/nonexistent/pages.QRP"), doc, &error));
    QCOMPARE(error, QStringLiteral("文件不存在！"));
    QCOMPARE(doc.pageCount(), pages);
}

QTEST_MAIN(TestReportPageFile)
#include "tst_reportpagefile.moc"
