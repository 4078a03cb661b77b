// What freexl does not read of an .xls workbook: the last results of
// formula cells. The workbook stream is taken out of its compound document
// here (every sector and chain checked against the file), and the first
// worksheet's FORMULA records (with the STRING records of text results) are
// read, dated by the cell's number format as freexl dates other cells.

#include "framework/data/QzImportSources.h"

#include <QFile>
#include <QHash>
#include <QTextCodec>
#include <QtEndian>

namespace qz::importsource {

namespace {

// Unpacks the named stream from the sector structure of an .xls file, checks the text lengths in
// its records, and collects the stored results of formulas into cells numbered from 1. The data
// passes through two layers: CompoundFile follows sector chains to build one contiguous stream,
// and BiffRecords then walks that stream record by record. Both keep references to their input
// bytes, so those bytes must outlive them. Damage found on the way is thrown as SourceError, while
// a stream without the expected opening record yields no formula cells.
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr qint64 MaxCompoundFile = 512ll * 1024 * 1024;

[[noreturn]] void damaged(const QString &fileName, const QString &what)
{
    throw SourceError(QStringLiteral("文件%1已损坏或不是Excel工作簿(%2)。").arg(quotedFileName(fileName), what));
}

quint16 u16(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32(const QByteArray &b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

// Construction checks the header and loads the allocation table, which stream() needs to follow a
// chain. The bytes are held by reference and must stay alive as long as the object; stream()
// returns data of its own.
class CompoundFile {
public:
    CompoundFile(const QString &fileName, const QByteArray &bytes) : m_fileName(fileName), m_bytes(bytes)
    {
        if (bytes.size() < 512 || u16(bytes, 28) != 0xFFFE || u16(bytes, 32) != 6)
            fail(QStringLiteral("文件头"));
        // The header stores the sector size as a power of two: 9 gives 512 bytes, 12 gives 4096.
        const int shift = u16(bytes, 30);
        if (shift != 9 && shift != 12)
            fail(QStringLiteral("文件头"));
        m_sectorSize = 1 << shift;
        // The header fills the first sector; sectors are numbered from the second.
        m_sectors = bytes.size() / m_sectorSize - 1;
        readFat();
    }

    // The stream of the first directory entry with one of the names.
    QByteArray stream(const QStringList &names) const
    {
        const QByteArray directory = chain(u32(m_bytes, 48), m_fat, [&](quint32 s) { return sector(s); });
        // The name lengths of the whole directory are checked before a name is read, so one bad
        // entry refuses the file even if the wanted stream comes earlier. The limit of 64 bytes
        // keeps each name inside its own field.
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128)
            if (u16(directory, at + 64) > 64 || u16(directory, at + 64) % 2)
                fail(QStringLiteral("目录项名称长度"));
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            // The stored length counts bytes and includes the closing null: "Workbook" has 18, so
            // 18 / 2 - 1 = 8 characters are read. The qMax covers an unused entry whose length is
            // 0.
            const int nameBytes = u16(directory, at + 64);
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(directory.constData() + at),
                                                    qMax(0, nameBytes / 2 - 1));
            if (directory[at + 66] != 2 || !names.contains(name, Qt::CaseInsensitive))
                continue;
            const quint32 start = u32(directory, at + 116);
            const quint32 size = u32(directory, at + 120);
            // Streams below the size limit given in the header lie in 64-byte mini sectors with
            // their own table; larger ones use ordinary sectors. Following a start number through
            // the wrong table would collect unrelated data.
            QByteArray data = size < u32(m_bytes, 56) ? miniStream(directory, start) :
                                                         chain(start, m_fat, [&](quint32 s) { return sector(s); });
            if (data.size() < qsizetype(size))
                fail(QStringLiteral("工作簿流比目录所写的短"));
            // Chains deliver whole sectors, so the padding has to go: a stream of 5000 bytes
            // arrives as ten 512-byte sectors, 5120 bytes, and is cut to 5000.
            data.truncate(size);
            return data;
        }
        fail(QStringLiteral("没有工作簿流"));
    }

private:
    [[noreturn]] void fail(const QString &what) const { damaged(m_fileName, what); }

    // Sector s starts at (s + 1) * m_sectorSize because the header comes first; with 512-byte
    // sectors, sector 2 starts at byte 1536.
    QByteArray sector(quint32 s) const
    {
        if (qint64(s) >= m_sectors)
            fail(QStringLiteral("扇区%1超出文件").arg(s));
        return m_bytes.mid((qsizetype(s) + 1) * m_sectorSize, m_sectorSize);
    }

    // Collects the numbers of the sectors that hold the allocation table, then joins their entries
    // into m_fat, where entry n names the sector after n. The order of the collected numbers
    // matters, since it fixes each entry's index.
    void readFat()
    {
        const quint32 fatSectors = u32(m_bytes, 44);
        if (fatSectors < 1 || qint64(fatSectors) > m_sectors)
            fail(QStringLiteral("分配表扇区数"));
        QList<quint32> fatAt;
        // The header has room for 109 table sectors. Further numbers come from a chain of extra
        // sectors: with 120 table sectors, 109 are taken here and 11 from the first extra sector.
        for (int i = 0; i < 109 && quint32(fatAt.size()) < fatSectors; ++i)
            fatAt.append(u32(m_bytes, 76 + 4 * i));
        quint32 difat = u32(m_bytes, 68);
        // The guard ends a circular chain of extra sectors, which could otherwise be followed
        // again and again while the count is still short.
        for (qint64 guard = 0; quint32(fatAt.size()) < fatSectors; ++guard) {
            if (difat == EndOfChain || guard > m_sectors)
                fail(QStringLiteral("分配表"));
            const QByteArray d = sector(difat);
            // The last four bytes of an extra sector are the link to the next one, so a 512-byte
            // sector supplies at most 127 numbers.
            for (int i = 0; i + 4 < m_sectorSize && quint32(fatAt.size()) < fatSectors; i += 4)
                fatAt.append(u32(d, i));
            difat = u32(d, m_sectorSize - 4);
        }
        for (quint32 s : fatAt) {
            const QByteArray d = sector(s);
            for (int i = 0; i < m_sectorSize; i += 4)
                m_fat.append(u32(d, i));
        }
    }

    // The sectors of a chain, one after the other; a chain that leaves the
    // table or runs in a circle is damage.
    template <typename Sector>
    QByteArray chain(quint32 start, const QVector<quint32> &table, Sector &&read) const
    {
        QByteArray out;
        for (quint32 s = start, steps = 0; s != EndOfChain; s = table[s], ++steps) {
            // The range check comes before both the read and the table look-up in the loop header,
            // and also catches the special markers other than EndOfChain. A chain cannot have more
            // distinct sectors than the table has entries, so more steps mean a circle.
            if (s >= quint32(table.size()) || steps > quint32(table.size()))
                fail(QStringLiteral("扇区链"));
            out += read(s);
        }
        return out;
    }

    // The first directory entry, the root, points to the container in which the mini sectors lie.
    // Container and mini table are themselves ordinary chains, so both are built through m_fat
    // before the mini chain can be followed.
    QByteArray miniStream(const QByteArray &directory, quint32 start) const
    {
        const QByteArray container = chain(u32(directory, 116), m_fat, [&](quint32 s) { return sector(s); });
        const QByteArray miniFatBytes = chain(u32(m_bytes, 60), m_fat, [&](quint32 s) { return sector(s); });
        QVector<quint32> miniFat;
        for (qsizetype i = 0; i + 4 <= miniFatBytes.size(); i += 4)
            miniFat.append(u32(miniFatBytes, i));
        return chain(start, miniFat, [&](quint32 s) {
            if ((qint64(s) + 1) * 64 > container.size())
                fail(QStringLiteral("小扇区%1超出文件").arg(s));
            return container.mid(qsizetype(s) * 64, 64);
        });
    }

    QString m_fileName;
    const QByteArray &m_bytes;
    int m_sectorSize = 512;
    qint64 m_sectors = 0;
    QVector<quint32> m_fat;
};

// The records of a BIFF stream, each checked to lie inside it.
class BiffRecords {
public:
    BiffRecords(const QString &fileName, const QByteArray &stream, qsizetype at)
        : m_fileName(fileName), m_stream(stream), m_at(at) {}
    bool next()
    {
        if (m_at + 4 > m_stream.size())
            return false;
        type = u16(m_stream, m_at);
        const quint16 length = u16(m_stream, m_at + 2);
        if (m_at + 4 + length > m_stream.size())
            damaged(m_fileName, QStringLiteral("记录超出工作簿流"));
        // No copy is made: data points into the stream and changes with the following next(), so
        // whatever is needed later has to be taken out first.
        data = QByteArray::fromRawData(m_stream.constData() + m_at + 4, length);
        m_at += 4 + length;
        return true;
    }
    quint16 peekType() const { return m_at + 2 <= m_stream.size() ? u16(m_stream, m_at) : 0; }
    quint16 type = 0;
    QByteArray data;

private:
    QString m_fileName;
    const QByteArray &m_stream;
    qsizetype m_at;
};

// Up to `count` characters of a BIFF8 string piece at `at`: its flags
// byte (16-bit or 8-bit characters; with `full`, also the rich-text and
// phonetic lengths that follow it), then the characters the piece holds.
QString biff8Piece(const QByteArray &data, qsizetype at, int count, bool full)
{
    if (at >= data.size())
        return QString();
    const quint8 flags = quint8(data[at++]);
    if (full && (flags & 0x08))
        at += 2; // rich-text run count
    if (full && (flags & 0x04))
        at += 4; // phonetic data size
    const qsizetype available = qMax<qsizetype>(0, data.size() - at);
    if (flags & 0x01)
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData() + at),
                                  qMin<qsizetype>(count, available / 2));
    return QString::fromLatin1(data.constData() + at, qMin<qsizetype>(count, available));
}

// A string of `count` characters at `at`: BIFF8's form above, or BIFF5's
// bytes in the workbook's code page.
QString biffString(const QByteArray &data, qsizetype at, int count, bool biff8, QTextCodec *codec)
{
    if (!biff8)
        return codec->toUnicode(data.mid(at, count));
    return biff8Piece(data, at, count, true);
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

// Whether the string of `count` characters at `at` (BIFF8 form with its
// flags byte, or BIFF5 bytes) lies inside the record.
bool stringFits(const QByteArray &data, qsizetype at, int count, bool biff8)
{
    if (!biff8)
        return at + count <= data.size();
    if (at >= data.size())
        return count == 0;
    const quint8 flags = quint8(data[at]);
    const qsizetype start = at + 1 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0);
    return start + qsizetype(count) * ((flags & 0x01) ? 2 : 1) <= data.size();
}

} // namespace

// Walks the entire stream, not just the first sheet, and refuses it when a stated text length
// exceeds its record. A stream without a recognised opening record passes unchecked, as
// xlsFormulaResults() also returns nothing for it.
void checkXlsStrings(const QString &fileName, const QByteArray &workbook)
{
    BiffRecords records(fileName, workbook, 0);
    if (!records.next() || records.type != 0x0809 || records.data.size() < 4)
        return;
    const bool biff8 = u16(records.data, 0) == 0x0600;
    auto check = [&](bool fits) {
        if (!fits)
            damaged(fileName, QStringLiteral("记录%1的文字长度").arg(records.type, 4, 16, QLatin1Char('0')));
    };
    while (records.next()) {
        const QByteArray &d = records.data;
        switch (records.type) {
        case 0x041E: // FORMAT
            check(d.size() >= 3 && (biff8 ? d.size() >= 4 && stringFits(d, 4, u16(d, 2), true)
                                          : stringFits(d, 3, quint8(d[2]), false)));
            break;
        case 0x0085: // BOUNDSHEET
            check(d.size() >= 7 && stringFits(d, 7, quint8(d[6]), biff8));
            break;
        case 0x0031: // FONT
            check(d.size() >= 15 && stringFits(d, 15, quint8(d[14]), biff8));
            break;
        case 0x0204: // LABEL
            check(d.size() >= 8 && stringFits(d, 8, u16(d, 6), biff8));
            break;
        default:
            break;
        }
    }
}

QByteArray readCompoundStream(const QString &fileName, const QStringList &names)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceError(QStringLiteral("无法打开文件%1：%2").arg(quotedFileName(fileName), file.errorString()));
    // The size is tested before readAll(), because the whole file is held in memory while the
    // stream is taken out.
    if (file.size() > MaxCompoundFile)
        throw SourceError(QStringLiteral("文件%1太大，无法读取。").arg(quotedFileName(fileName)));
    const QByteArray bytes = file.readAll();
    return CompoundFile(fileName, bytes).stream(names);
}

// Two passes: the workbook's general records give code page, date base, number formats and the
// sheet's offset; the sheet's own records are then read from that offset.
SheetCells xlsFormulaResults(const QString &fileName, const QByteArray &workbook, int maxRow, int maxColumn)
{
    SheetCells cells;
    BiffRecords globals(fileName, workbook, 0);
    if (!globals.next() || globals.type != 0x0809 || globals.data.size() < 4)
        return cells; // before BIFF5 (freexl reads those whole)
    const bool biff8 = u16(globals.data, 0) == 0x0600;
    QTextCodec *codec = QTextCodec::codecForName("windows-1252");
    bool base1904 = false;
    QHash<int, QString> formats;
    QList<int> xfFormats;
    qint64 sheetAt = -1;
    while (globals.next() && globals.type != 0x000A) {
        const QByteArray &d = globals.data;
        if (globals.type == 0x0042 && d.size() >= 2) {
            if (QTextCodec *c = QTextCodec::codecForName("CP" + QByteArray::number(u16(d, 0))))
                codec = c;
        } else if (globals.type == 0x0022 && d.size() >= 2) {
            base1904 = u16(d, 0) == 1;
        } else if (globals.type == 0x041E && d.size() >= 4) {
            const int count = biff8 ? u16(d, 2) : quint8(d[2]);
            formats.insert(u16(d, 0), biffString(d, biff8 ? 4 : 3, count, biff8, codec));
        } else if (globals.type == 0x00E0 && d.size() >= 4) {
            // A cell refers to its format by position in this list, so the record order must be
            // kept.
            xfFormats.append(u16(d, 2));
        } else if (globals.type == 0x0085 && d.size() >= 6 && sheetAt < 0 && quint8(d[5]) == 0) {
            sheetAt = u32(d, 0);
        }
    }
    if (sheetAt < 0 || sheetAt >= workbook.size())
        return cells;
    auto dateKindOf = [&](int xf) {
        if (xf < 0 || xf >= xfFormats.size())
            return DateKind::None;
        const int id = xfFormats[xf];
        // A format code stored in the workbook takes precedence over the built-in meaning of its
        // number. With no stored code, number 14 counts as a date.
        return formats.contains(id) ? formatCodeKind(formats.value(id)) : builtInFormatKind(id);
    };

    BiffRecords sheet(fileName, workbook, sheetAt);
    int depth = 0;
    int pendingRow = -1, pendingColumn = -1; // a text result waits for its STRING record
    while (sheet.next()) {
        const QByteArray &d = sheet.data;
        if (sheet.type == 0x0809) {
            // Embedded parts such as charts have their own start and end records. Counting the
            // depth keeps their contents out and prevents their end record from ending the sheet.
            ++depth;
        } else if (sheet.type == 0x000A) {
            if (--depth <= 0)
                break;
        } else if (depth == 1 && sheet.type == 0x0006 && d.size() >= 14) {
            const int row = u16(d, 0) + 1, column = u16(d, 2) + 1;
            // Cleared before the range test, so the text of a formula outside the limits cannot
            // land in an earlier cell.
            pendingRow = -1;
            if (row > maxRow || column > maxColumn)
                continue;
            // 0xFFFF in the last two bytes of the result marks something other than a number, and
            // byte 6 then tells which kind. Otherwise the eight bytes are a double: 45292 in a
            // date format with the 1900 base becomes 2024-01-01.
            if (u16(d, 12) != 0xFFFF) {
                const double value = qFromLittleEndian<double>(d.constData() + 6);
                const DateKind kind = dateKindOf(u16(d, 4));
                cells.set(row, column, kind == DateKind::None ? sheetNumberText(value)
                                                             : serialDateText(value, kind, base1904));
            } else if (quint8(d[6]) == 0) {
                pendingRow = row;
                pendingColumn = column;
            } else if (quint8(d[6]) == 1) {
                cells.set(row, column, d[8] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            } else if (quint8(d[6]) == 2) {
                cells.set(row, column, errorText(quint8(d[8])));
            }
        } else if (sheet.type == 0x0207 && pendingRow > 0 && d.size() >= 2) {
            const int count = u16(d, 0);
            QString text = biffString(d, 2, count, biff8, codec);
            // A long text goes on in CONTINUE records, each with its own flags byte.
            while (biff8 && text.size() < count && sheet.peekType() == 0x003C && sheet.next()) {
                const QString piece = biff8Piece(sheet.data, 0, count - int(text.size()), false);
                if (piece.isEmpty())
                    break;
                text += piece;
            }
            cells.set(pendingRow, pendingColumn, text);
            pendingRow = -1;
        }
    }
    return cells;
}

} // namespace qz::importsource
