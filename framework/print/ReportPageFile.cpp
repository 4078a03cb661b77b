#include "framework/print/ReportPageFile.h"

#include "framework/print/ReportDocument.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <cmath>

namespace qz::reportpagefile {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QZRPAGES");
constexpr int kHashSize = 32;

void writeColor(QDataStream &s, const QColor &c)
{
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

// Every count is checked against the bytes that are left before anything
// is allocated for it.
bool readCount(QDataStream &s, qint64 minBytesEach, quint32 *n)
{
    s >> *n;
    const qint64 left = s.device()->bytesAvailable();
    return s.status() == QDataStream::Ok && qint64(*n) * minBytesEach <= left;
}

bool finite(const QRectF &r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

bool readPayload(const QByteArray &bytes, ReportDocument &doc)
{
    QDataStream s(bytes);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 n = 0;
    s >> doc.title;
    if (!readCount(s, 10, &n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        ReportFontDef f;
        s >> f.family >> f.pointSize >> f.bold >> f.italic >> f.underline;
        f.color = readColor(s);
        if (s.status() != QDataStream::Ok || !(f.pointSize > 0 && f.pointSize <= 1000))
            return false;
        doc.fonts.append(f);
    }
    if (!readCount(s, 4, &n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        QByteArray png;
        s >> png;
        QImage img;
        if (s.status() != QDataStream::Ok || (!png.isEmpty() && !img.loadFromData(png, "PNG")))
            return false;
        doc.images.append(img);
    }
    if (!readCount(s, 20, &n))
        return false;
    for (quint32 i = 0; i < n; ++i) {
        ReportPage p;
        quint32 ops = 0, blocks = 0;
        s >> p.sizeMm;
        if (!(p.sizeMm.width() > 0 && p.sizeMm.width() < 10000 && p.sizeMm.height() > 0 && p.sizeMm.height() < 10000))
            return false;
        if (!readCount(s, 40, &ops))
            return false;
        p.ops.reserve(ops);
        for (quint32 k = 0; k < ops; ++k) {
            ReportDrawOp op;
            quint8 type = 0;
            qint32 font = 0, image = 0;
            s >> type >> op.rect >> op.p1 >> op.p2 >> op.text >> font >> image;
            op.color = readColor(s);
            s >> op.penWidth >> op.filled;
            op.brush = readColor(s);
            op.type = ReportDrawOp::Type(type);
            op.font = font;
            op.image = image;
            if (s.status() != QDataStream::Ok || type > quint8(ReportDrawOp::Type::Image) || !finite(op.rect) ||
                font < -1 || font >= doc.fonts.size() || image < -1 || image >= doc.images.size() ||
                !std::isfinite(op.penWidth))
                return false;
            p.ops.append(op);
        }
        if (!readCount(s, 40, &blocks))
            return false;
        for (quint32 k = 0; k < blocks; ++k) {
            ReportTextBlock b;
            quint8 align = 0;
            s >> b.rect >> b.lines >> align;
            readFrame(s, b.frame);
            if (s.status() != QDataStream::Ok || align > quint8(ReportAlign::Center))
                return false;
            b.alignment = ReportAlign(align);
            p.blocks.append(b);
        }
        doc.pages.append(p);
    }
    return s.status() == QDataStream::Ok && s.atEnd();
}

} // namespace

QByteArray save(const ReportDocument &doc)
{
    const QByteArray body = payload(doc);
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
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
    const qsizetype head = kMagic.size() + 4 + 8;
    if (bytes.size() < head || !bytes.startsWith(kMagic))
        return failed(QStringLiteral("不是报表文件"));
    QDataStream s(bytes.mid(kMagic.size(), 12));
    quint32 version = 0;
    quint64 size = 0;
    s >> version >> size;
    if (version != Version)
        return failed(QStringLiteral("报表文件的版本 %1 不能读取（支持版本 %2）").arg(version).arg(Version));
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
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(save(doc)) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("保存报表文件出错：") + f.errorString();
        return false;
    }
    return true;
}

bool loadFile(const QString &fileName, ReportDocument &doc, QString *error)
{
    QFile f(fileName);
    if (!f.exists()) {
        if (error)
            *error = QStringLiteral("文件不存在！");
        return false;
    }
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
