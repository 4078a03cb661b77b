/*
 * Turns prepared report pages into one binary block and back. The block is a magic word, a
 * version, the body's length, the body and its SHA-256. The body holds title, fonts and images
 * first, then the pages, whose draw operations refer to fonts and images by index. Writing and
 * reading mirror each other field by field, so a change to one needs the same change in the other
 * and in the least-size constants. Loading checks this envelope before it parses the body into a
 * fresh document, which replaces the caller's once everything has been read.
 */
#include "framework/print/ReportPageFile.h"

#include "framework/print/ReportDocument.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QImageReader>
#include <cmath>

namespace qz::reportpagefile {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QZRPAGES");
constexpr int kHashSize = 32;

void writeColor(QDataStream &s, const QColor &c)
{
    // rgba() gives a usable number even for an invalid QColor, so the flag is what lets readColor
    // hand back an invalid one. Four bytes and the flag make the 5 that the size constants count
    // for a colour.
    s << quint32(c.rgba()) << bool(c.isValid());
}

QColor readColor(QDataStream &s)
{
    quint32 rgba = 0;
    bool valid = false;
    s >> rgba >> valid;
    return valid ? QColor::fromRgba(rgba) : QColor();
}

void writeFrame(QDataStream &s, const ReportFrame &f)
{
    s << f.left << f.top << f.right << f.bottom << f.width;
    writeColor(s, f.color);
}

void readFrame(QDataStream &s, ReportFrame &f)
{
    s >> f.left >> f.top >> f.right >> f.bottom >> f.width;
    f.color = readColor(s);
}

QByteArray payload(const ReportDocument &doc)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Fixes how strings, rectangles and the like are encoded, whichever Qt runs. readPayload sets
    // the same version, and the two must change together.
    s.setVersion(QDataStream::Qt_6_4);
    s << doc.title;
    s << quint32(doc.fonts.size());
    for (const ReportFontDef &f : doc.fonts) {
        s << f.family << f.pointSize << f.bold << f.italic << f.underline;
        writeColor(s, f.color);
    }
    s << quint32(doc.images.size());
    for (const QImage &img : doc.images) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // A null image leaves png empty but still takes its place in the list, so the image
        // indexes of the draw operations stay right.
        s << png;
    }
    s << quint32(doc.pages.size());
    for (const ReportPage &p : doc.pages) {
        s << p.sizeMm << quint32(p.ops.size());
        for (const ReportDrawOp &op : p.ops) {
            s << quint8(op.type) << op.rect << op.p1 << op.p2 << op.text << qint32(op.font) << qint32(op.image);
            writeColor(s, op.color);
            s << op.penWidth << op.filled;
            writeColor(s, op.brush);
        }
        s << quint32(p.blocks.size());
        for (const ReportTextBlock &b : p.blocks) {
            s << b.rect << b.lines << quint8(b.alignment);
            writeFrame(s, b.frame);
        }
    }
    return out;
}

// Every count and length is checked against the bytes that are left before
// anything is allocated for it; lists then grow by what was really read.
// The least bytes one entry takes in the file:
constexpr qint64 FontBytes = 4 + 8 + 3 + 5;                     // family, size, three flags, colour
constexpr qint64 ImageBytes = 4;                                // the PNG's length
constexpr qint64 PageBytes = 16 + 4 + 4;                        // size, two counts
// Comes to 96: type, rectangle, two points, text length, font, image, colour, pen width, filled
// flag and brush. A sum above the real minimum would reject good files.
constexpr qint64 OpBytes = 1 + 32 + 16 + 16 + 4 + 4 + 4 + 5 + 8 + 1 + 5;
constexpr qint64 BlockBytes = 32 + 4 + 1 + 4 + 8 + 5;           // rect, line count, alignment, frame
constexpr qint64 LineBytes = 4;                                 // a text's length
// A picture of a page is at most this big once decoded (a small PNG can
// claim a huge picture).
constexpr int MaxImageMegabytes = 64;

// Accepts a count if that many entries of the least size could still fit. With 960 bytes left, 10
// draw operations of 96 bytes pass and 11 fail. The product is taken in 64 bits, where even the
// largest 32-bit count cannot overflow it.
bool readCount(QDataStream &s, qint64 minBytesEach, quint32 *n)
{
    s >> *n;
    const qint64 left = s.device()->bytesAvailable();
    return s.status() == QDataStream::Ok && qint64(*n) * minBytesEach <= left;
}

// A QString or QByteArray as QDataStream writes it: a 32-bit length
// (0xFFFFFFFF for null) before the data.
bool lengthFits(QDataStream &s)
{
    // peek leaves the length in the stream for the >> that follows a successful check.
    const QByteArray head = s.device()->peek(4);
    if (head.size() < 4)
        return false;
    // Big-endian, the default order of QDataStream. The bytes 00 00 00 0A announce 10 bytes, which
    // must lie behind the four of the length itself.
    const quint32 length = (quint32(quint8(head[0])) << 24) | (quint32(quint8(head[1])) << 16)
        | (quint32(quint8(head[2])) << 8) | quint32(quint8(head[3]));
    return length == 0xFFFFFFFFu || qint64(length) <= s.device()->bytesAvailable() - 4;
}

bool readString(QDataStream &s, QString &out)
{
    if (!lengthFits(s))
        return false;
    s >> out;
    return s.status() == QDataStream::Ok;
}

bool readBytes(QDataStream &s, QByteArray &out)
{
    if (!lengthFits(s))
        return false;
    s >> out;
    return s.status() == QDataStream::Ok;
}

bool readLines(QDataStream &s, QStringList &out)
{
    quint32 n = 0;
    if (!readCount(s, LineBytes, &n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        QString line;
        if (!readString(s, line))
            return false;
        out.append(line);
    }
    return true;
}

bool readImage(const QByteArray &png, QImage &img)
{
    // The counterpart of a null image in payload: img stays null and the entry is still counted.
    if (png.isEmpty())
        return true;
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    // Must be set before read, which then refuses a larger picture instead of allocating its
    // pixels.
    reader.setAllocationLimit(MaxImageMegabytes);
    return reader.read(&img);
}

bool finite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Leaves doc partly filled when it fails, so it needs a document that can be thrown away, as load
// gives it. Fonts and images are complete before the first page is read, because the draw
// operations' indexes are checked against those lists.
bool readPayload(const QByteArray &bytes, ReportDocument &doc)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 n = 0;
    if (!readString(s, doc.title) || !readCount(s, FontBytes, &n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        ReportFontDef f;
        if (!readString(s, f.family))
            return false;
        s >> f.pointSize >> f.bold >> f.italic >> f.underline;
        f.color = readColor(s);
        // The stream keeps its first error status, so one test covers the reads before it. The
        // range is a negated match so that NaN, for which both comparisons are false, is rejected
        // too.
        if (s.status() != QDataStream::Ok || !(f.pointSize > 0 && f.pointSize <= 1000))
            return false;
        doc.fonts.append(f);
    }
    if (!readCount(s, ImageBytes, &n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        QByteArray png;
        QImage img;
        if (!readBytes(s, png) || !readImage(png, img))
            return false;
        doc.images.append(img);
    }
    if (!readCount(s, PageBytes, &n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        ReportPage p;
        quint32 ops = 0, blocks = 0;
        s >> p.sizeMm;
        if (!(p.sizeMm.width() > 0 && p.sizeMm.width() < 10000 && p.sizeMm.height() > 0 && p.sizeMm.height() < 10000))
            return false;
        if (!readCount(s, OpBytes, &ops))
            return false;
        // readCount has already bounded ops by the bytes left divided by 96, so a forged count
        // cannot reserve more than that.
        p.ops.reserve(ops);
        for (quint32 k = 0; k < ops; ++k) {
            ReportDrawOp op;
            quint8 type = 0;
            qint32 font = 0, image = 0;
            s >> type >> op.rect >> op.p1 >> op.p2;
            if (!readString(s, op.text))
                return false;
            s >> font >> image;
            op.color = readColor(s);
            s >> op.penWidth >> op.filled;
            op.brush = readColor(s);
            op.type = ReportDrawOp::Type(type);
            op.font = font;
            op.image = image;
            // The type is tested as the raw byte because the cast above takes any value. With 3
            // fonts loaded, an index from -1 to 2 passes.
            if (s.status() != QDataStream::Ok || type > quint8(ReportDrawOp::Type::Image) || !finite(op.rect) ||
                font < -1 || font >= doc.fonts.size() || image < -1 || image >= doc.images.size() ||
                !std::isfinite(op.penWidth))
                return false;
            p.ops.append(op);
        }
        if (!readCount(s, BlockBytes, &blocks))
            return false;
        p.blocks.reserve(blocks);
        for (quint32 k = 0; k < blocks; ++k) {
            ReportTextBlock b;
            quint8 align = 0;
            s >> b.rect;
            if (!readLines(s, b.lines))
                return false;
            s >> align;
            readFrame(s, b.frame);
            if (s.status() != QDataStream::Ok || align > quint8(ReportAlign::Center))
                return false;
            b.alignment = ReportAlign(align);
            p.blocks.append(b);
        }
        doc.pages.append(p);
    }
    // Bytes left over mean that the body does not have the layout read here, so they count as
    // damage.
    return s.status() == QDataStream::Ok && s.atEnd();
}

} // namespace

QByteArray save(const ReportDocument &doc)
{
    const QByteArray body = payload(doc);
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    // Raw, without the length that << would put before a QByteArray, because load compares the
    // first bytes with the magic directly.
    s.writeRawData(kMagic.constData(), int(kMagic.size()));
    s << Version << quint64(body.size());
    s.writeRawData(body.constData(), int(body.size()));
    const QByteArray hash = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    s.writeRawData(hash.constData(), kHashSize);
    return out;
}

bool load(const QByteArray &bytes, ReportDocument &doc, QString *error)
{
    auto failed = [error](const QString &what) {
        if (error)
            *error = what;
        return false;
    };
    // 8 bytes of magic, 4 of version and 8 of body length: the body starts at byte 20.
    const qsizetype head = kMagic.size() + 4 + 8;
    if (bytes.size() < head || !bytes.startsWith(kMagic))
        return failed(QStringLiteral("不是报表文件"));
    QDataStream s(bytes.mid(kMagic.size(), 12));
    quint32 version = 0;
    quint64 size = 0;
    s >> version >> size;
    // Tested before length and checksum, so a file of another version is reported as such and not
    // as damaged.
    if (version != Version)
        return failed(QStringLiteral("报表文件的版本 %1 不能读取（支持版本 %2）").arg(version).arg(Version));
    // A file of 1000 bytes must announce a body of 1000 - 20 - 32 = 948.
    if (size != quint64(bytes.size() - head - kHashSize))
        return failed(QStringLiteral("报表文件已损坏（长度不符）"));
    const QByteArray body = bytes.mid(head, qsizetype(size));
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha256) != bytes.right(kHashSize))
        return failed(QStringLiteral("报表文件已损坏（校验不符）"));
    ReportDocument fresh;
    if (!readPayload(body, fresh))
        return failed(QStringLiteral("报表文件已损坏，不能读取"));
    doc = std::move(fresh);
    return true;
}

bool saveFile(const ReportDocument &doc, const QString &fileName, QString *error)
{
    return WholeFile::save(fileName, save(doc), error);
}

bool loadFile(const QString &fileName, ReportDocument &doc, QString *error)
{
    QFile f(fileName);
    // Tested ahead of open so that a missing file gets this fixed message instead of the system's
    // error text.
    if (!f.exists()) {
        if (error)
            *error = QStringLiteral("文件不存在！");
        return false;
    }
    // The size is looked at before readAll brings the whole file into memory.
    if (f.size() > MaxBytes) {
        if (error)
            *error = QStringLiteral("报表文件太大");
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return load(f.readAll(), doc, error);
}

} // namespace qz::reportpagefile
