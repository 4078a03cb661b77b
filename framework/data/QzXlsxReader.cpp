// The open XML workbook (.xlsx): a zip package read with minizip (QzZip),
// its parts with QXmlStreamReader. Every part that is read is read to its
// end, so the zip's checksum of it is checked.

#include "framework/data/QzImportSources.h"
#include "framework/data/QzZip.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>
#include <memory>

namespace qz::importsource {

namespace {

// A part larger than this (unpacked, as the package says) is refused before
// anything of it is read.
constexpr quint64 MaxPartSize = 256ull * 1024 * 1024;
// Excel's own sheet limits, 2^20 rows and 2^14 columns, so the last cell is XFD1048576. A position
// beyond them is reported as damage.
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;

// Reads a little-endian number at any alignment. The uchar casts keep a byte of 0x80 or more from
// being sign-extended over the higher bytes. The caller must have checked that four bytes follow
// `at`. The bytes 50 4B 01 02 give 0x02014b50.
quint32 le32(const QByteArray &b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16
         | quint32(uchar(b[at + 3])) << 24;
}
quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// Checks the zip's own directory against the file before the unzip library
// reads it: the directory lies inside the file, every entry inside the
// directory, every entry's data before the directory. Returns what is wrong,
// or an empty text.
QString zipDirectoryFault(QFile &file)
{
    const qint64 size = file.size();
    constexpr int EndRecordSize = 22;
    if (size < EndRecordSize)
        return QStringLiteral("文件不完整");
    // The end record is 22 bytes plus a comment of up to 65535, so it can't start further from the
    // end than this. A shorter file is read whole.
    const qint64 tailStart = qMax<qint64>(0, size - EndRecordSize - 0xFFFF);
    file.seek(tailStart);
    const QByteArray tail = file.read(size - tailStart);
    // Searched from the back, since the same four bytes may also occur by chance in the packed
    // data ahead of the record.
    const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + EndRecordSize > tail.size())
        return QStringLiteral("找不到压缩包目录");
    const quint16 entries = le16(tail, end + 10);
    const quint32 directorySize = le32(tail, end + 12);
    const quint32 directoryStart = le32(tail, end + 16);
    if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directoryStart == 0xFFFFFFFF)
        return QString(); // the 64-bit form: left to the unzip library
    // Back from an index in the tail to a file offset: with 100000 bytes the tail starts at 34443,
    // and a record found at index 65535 lies at 99978.
    const qint64 endAt = tailStart + end;
    // Summed in 64 bits, because two 32-bit values can wrap around and seem to fit.
    if (qint64(directoryStart) + directorySize > endAt)
        return QStringLiteral("压缩包目录超出文件");
    file.seek(directoryStart);
    const QByteArray directory = file.read(directorySize);
    if (directory.size() != qsizetype(directorySize))
        return QStringLiteral("压缩包目录不完整");
    qsizetype at = 0;
    for (int i = 0; i < entries; ++i) {
        constexpr int EntrySize = 46;
        if (at + EntrySize > directory.size() || le32(directory, at) != 0x02014b50)
            return QStringLiteral("压缩包目录第%1项").arg(i + 1);
        const quint32 packedSize = le32(directory, at + 20);
        const qsizetype entryEnd = at + EntrySize + le16(directory, at + 28) + le16(directory, at + 30)
                                 + le16(directory, at + 32);
        const quint32 localAt = le32(directory, at + 42);
        // The end record was not in the 64-bit form here, so an entry that uses the 64-bit markers
        // counts as a fault.
        if (entryEnd > directory.size() || packedSize == 0xFFFFFFFF || localAt == 0xFFFFFFFF)
            return QStringLiteral("压缩包目录第%1项").arg(i + 1);
        constexpr int LocalHeaderSize = 30;
        file.seek(localAt);
        const QByteArray local = file.read(LocalHeaderSize);
        // The local header has its own name and extra lengths, which may differ from the
        // directory's, so the start of the data is worked out from these.
        if (local.size() != LocalHeaderSize || le32(local, 0) != 0x04034b50
            || qint64(localAt) + LocalHeaderSize + le16(local, 26) + le16(local, 28) + packedSize > directoryStart)
            return QStringLiteral("压缩包第%1项的位置或长度").arg(i + 1);
        at = entryEnd;
    }
    // The entry count and the directory size must agree: bytes left over after the last counted
    // entry are a fault.
    if (at != directory.size())
        return QStringLiteral("压缩包目录长度");
    return QString();
}

// An open package. The constructor either leaves a zip that can be read or throws SourceError, so
// the other methods need not ask whether it is open.
class XlsxPackage {
public:
    explicit XlsxPackage(const QString &fileName) : m_fileName(fileName), m_file(fileName)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            throw SourceError(QStringLiteral("无法打开文件%1：%2").arg(quotedFileName(fileName), m_file.errorString()));
        if (const QString fault = zipDirectoryFault(m_file); !fault.isEmpty())
            damaged(fault);
        // The directory check leaves the file position wherever its last read ended.
        m_file.seek(0);
        m_zip = std::make_unique<zip::ZipReader>(&m_file);
        if (!m_zip->isOpen())
            damaged(QStringLiteral("不是完整的压缩包"));
    }

    // Declared as not returning, so callers can end a branch with it and need no value to return
    // there.
    [[noreturn]] void damaged(const QString &what) const
    {
        throw SourceError(QStringLiteral("文件%1已损坏或不是Excel工作簿(%2)。").arg(quotedFileName(m_fileName), what));
    }

    // Reads the part through `read`; false when the package has no such part.
    bool parse(const QString &partName, const std::function<void(QXmlStreamReader &)> &read)
    {
        if (!m_zip->locate(partName))
            return false;
        if (m_zip->currentSize() > MaxPartSize)
            throw SourceError(QStringLiteral("文件%1太大，无法读取。").arg(quotedFileName(m_fileName)));
        QIODevice *file = m_zip->openCurrent();
        if (!file)
            damaged(partName);
        QXmlStreamReader xml(file);
        read(xml);
        // `read` may stop before the end of the document. Going on to the end still finds an XML
        // error in the rest.
        while (!xml.atEnd() && !xml.hasError())
            xml.readNext();
        // The callbacks just leave their loops on an XML error. It is reported here, and the
        // exception keeps their half-filled results from being used.
        if (xml.hasError())
            damaged(QStringLiteral("%1: %2").arg(partName, xml.errorString()));
        // The XML reader can finish with bytes of the part still unread. They are drained because
        // minizip compares the checksum only for an entry read to its end.
        char rest[4096];
        qint64 got;
        while ((got = file->read(rest, sizeof rest)) > 0) {
        }
        if (got < 0)
            damaged(partName);
        if (!m_zip->closeCurrent())
            damaged(QStringLiteral("%1: 校验错误").arg(partName));
        return true;
    }

private:
    QString m_fileName;
    QFile m_file;
    // Declared after m_file so that it is destroyed first: closing the zip must not find its
    // device gone.
    std::unique_ptr<zip::ZipReader> m_zip;
};

struct Relationship {
    QString type;
    QString target; // part name, resolved against the source part's folder
};

// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
QString relationshipsPartOf(const QString &partName)
{
    // Without a slash lastIndexOf gives -1, so left(0) is empty and mid(0) the whole name. An
    // empty name thus gives "_rels/.rels", the relationships of the package itself.
    const qsizetype slash = partName.lastIndexOf(QLatin1Char('/'));
    return partName.left(slash + 1) + QStringLiteral("_rels/") + partName.mid(slash + 1) + QStringLiteral(".rels");
}

// Zip entry names have no leading slash, so an absolute target only loses its own. From
// xl/workbook.xml, "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and cleanPath
// resolves any "../".
QString resolveTarget(const QString &sourcePart, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const qsizetype slash = sourcePart.lastIndexOf(QLatin1Char('/'));
    return QDir::cleanPath(sourcePart.left(slash + 1) + target);
}

// Maps relationship ids to targets. When the package has no such part the table stays empty, and
// the callers handle that as a relationship not found. A repeated id keeps its last entry.
QHash<QString, Relationship> readRelationships(XlsxPackage &package, const QString &sourcePart)
{
    QHash<QString, Relationship> relationships;
    package.parse(relationshipsPartOf(sourcePart), [&](QXmlStreamReader &xml) {
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship"))
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            // An external target is an address outside the package and must not be resolved as a
            // part name.
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            relationships.insert(a.value(QLatin1String("Id")).toString(),
                                 {a.value(QLatin1String("Type")).toString(),
                                  resolveTarget(sourcePart, a.value(QLatin1String("Target")).toString())});
        }
    });
    return relationships;
}

// Compares just the end of the type, because the strict and the transitional form of the format
// put different namespaces before it. A QHash has no fixed order, so with several matches any of
// them may be returned: use it for types that occur once.
QString targetOfType(const QHash<QString, Relationship> &relationships, QLatin1String typeSuffix)
{
    for (const Relationship &r : relationships)
        if (r.type.endsWith(typeSuffix))
            return r.target;
    return QString();
}

// The r:id attribute, whichever relationships namespace the file uses.
QString relationshipId(const QXmlStreamAttributes &attributes)
{
    // name() is the local name without the prefix, so "r:id" and another prefix both match. The
    // namespace test leaves out a plain id attribute.
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == QLatin1String("id") && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return QString();
}

// The two spellings of true in XML Schema. A missing attribute gives an empty view and so counts
// as false.
bool xmlTrue(QStringView value)
{
    return value == QLatin1String("1") || value == QLatin1String("true");
}

// Control characters are stored as "_xHHHH_".
QString unescapeText(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escaped(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    // "_x000D_" becomes a carriage return. A literal "_x000D_" is stored as "_x005F_x000D_": the
    // first match yields "_" and uses up the underscore after it, so the rest no longer matches
    // and is copied as it stands.
    for (auto it = escaped.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    return out + text.mid(from);
}

// The text of a rich or plain string element (<si>, <is>): its <t> runs,
// without the phonetic guide (<rPh>).
QString readStringItem(QXmlStreamReader &xml)
{
    // Must be called with the reader on the start tag, and leaves it on the matching end tag,
    // where the caller's loop goes on. The name is copied because the reader's view of it changes
    // with the next token.
    const QString element = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == element)
                break;
        }
    }
    // Decoded once, after the runs are joined. Decoding a second time would turn an escaped
    // underscore and what follows it into a control character.
    return unescapeText(text);
}

// The date kind of every cell style (the s attribute indexes this list).
QVector<DateKind> readStyles(XlsxPackage &package, const QString &partName)
{
    // Number formats precede cellXfs in a styles part, so this table is filled by the time the
    // cell styles look their ids up.
    QHash<int, QString> customFormats;
    QVector<DateKind> styles;
    package.parse(partName, [&](QXmlStreamReader &xml) {
        // xf elements also occur in cellStyleXfs, which cells do not index. Appending those would
        // shift every style number.
        bool inCellXfs = false;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs"))
                inCellXfs = false;
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                customFormats.insert(a.value(QLatin1String("numFmtId")).toInt(),
                                     a.value(QLatin1String("formatCode")).toString());
            } else if (xml.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // A format defined in the file goes before the built-in one of the same id. An xf
                // without numFmtId reads as id 0, the general format.
                styles.append(customFormats.contains(id) ? formatCodeKind(customFormats.value(id))
                                                         : builtInFormatKind(id));
            }
        }
    });
    return styles;
}

QStringList readSharedStrings(XlsxPackage &package, const QString &partName)
{
    QStringList strings;
    package.parse(partName, [&](QXmlStreamReader &xml) {
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            // Each si adds one entry, even an empty one, because cells refer to the strings by
            // position.
            if (xml.isStartElement() && xml.name() == QLatin1String("si"))
                strings.append(readStringItem(xml));
        }
    });
    return strings;
}

// "BC12" -> column 55, row 12; false when the text is no cell reference.
bool parseCellReference(QStringView ref, int *column, int *row)
{
    qsizetype i = 0;
    qint64 c = 0;
    // Limited to ASCII, as the arithmetic below holds for A to Z alone.
    while (i < ref.size() && ref[i].isLetter() && ref[i].unicode() < 128) {
        // Base 26 with digits 1 to 26 and no zero: for "BC", B gives 2 and C then 2 * 26 + 3 = 55.
        // "Z" is 26 and "AA" 27.
        c = c * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
        // Tested after each letter, so that a long run of letters can't overflow c.
        if (c > MaxColumns)
            return false;
        ++i;
    }
    // The first character after the letters must be a digit, since toInt would also accept a sign,
    // as in "A+5". The outputs are written only on success, so a failed call leaves the caller's
    // position alone.
    if (i == 0 || i == ref.size() || !ref[i].isDigit())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1 || r > MaxRows)
        return false;
    *column = int(c);
    *row = r;
    return true;
}

// What turning raw cell values into text needs. The string and style tables and the date base must
// be filled before any cell is read. The package is held by reference and has to outlive the
// context.
struct SheetContext {
    XlsxPackage &package;
    QStringList sharedStrings;
    QVector<DateKind> styles;
    bool base1904 = false;
};

QString cellValueText(const SheetContext &context, QStringView type, int style, const QString &value)
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const int index = value.trimmed().toInt(&ok);
        // An index that is no number or lies outside the table is damage, never an empty cell.
        if (!ok || index < 0 || index >= context.sharedStrings.size())
            context.package.damaged(QStringLiteral("共享字符串%1").arg(value));
        return context.sharedStrings[index];
    }
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (type == QLatin1String("inlineStr"))
        return value; // read by readStringItem
    // A formula's text result, an error value and an ISO date are already text and are passed on
    // without number formatting.
    if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d"))
        return unescapeText(value);
    if (value.isEmpty())
        return value;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        context.package.damaged(QStringLiteral("数值%1").arg(value));
    // A cell without a style (-1) or with one beyond the list is shown as a plain number.
    const DateKind kind = style >= 0 && style < context.styles.size() ? context.styles[style] : DateKind::None;
    // A date is stored as a day count that only its style marks as a date. The two date systems
    // lie 1462 days apart, so base1904 has to go along.
    return kind == DateKind::None ? sheetNumberText(number) : serialDateText(number, kind, context.base1904);
}

bool readSheetCells(const SheetContext &context, const QString &partName, int maxRow, int maxColumn,
                    SheetCells &cells)
{
    return context.package.parse(partName, [&](QXmlStreamReader &xml) {
        // The position of the last row and cell seen, from which elements without an r attribute
        // are counted on.
        int row = 0, column = 0;
        while (!xml.atEnd() && !xml.hasError()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == QLatin1String("row")) {
                const QStringView r = a.value(QLatin1String("r"));
                bool ok = true;
                // A row without a number follows the one before: after row 3 it is row 4, and at
                // the start row 1.
                row = r.isEmpty() ? row + 1 : r.toInt(&ok);
                if (!ok || row < 1 || row > MaxRows)
                    context.package.damaged(QStringLiteral("行号%1").arg(r));
                // The first cell of a row without a reference thus counts up to column 1.
                column = 0;
            } else if (xml.name() == QLatin1String("c")) {
                const QStringView ref = a.value(QLatin1String("r"));
                // A reference sets both column and row, so it overrides the row element's number.
                // A cell without one after C5 is D5.
                if (ref.isEmpty()) {
                    ++column;
                } else if (!parseCellReference(ref, &column, &row)) {
                    context.package.damaged(QStringLiteral("单元格%1").arg(ref));
                }
                // Catches what parseCellReference hasn't checked: a cell ahead of any row, and a
                // column counted past the limit.
                if (row < 1 || column > MaxColumns)
                    context.package.damaged(QStringLiteral("单元格位置"));
                const QString type = a.value(QLatin1String("t")).toString();
                const int style = a.hasAttribute(QLatin1String("s")) ? a.value(QLatin1String("s")).toInt() : -1;
                QString value;
                // Runs up to the cell's own end tag. Other children, such as the formula, are
                // skipped whole so that nothing inside them is taken for the value.
                while (!xml.atEnd() && !xml.hasError()) {
                    xml.readNext();
                    if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                        break;
                    if (!xml.isStartElement())
                        continue;
                    if (xml.name() == QLatin1String("v"))
                        value = xml.readElementText();
                    else if (xml.name() == QLatin1String("is"))
                        value = readStringItem(xml);
                    else
                        xml.skipCurrentElement();
                }
                // Cells outside the wanted area have their position checked but their value is not
                // looked up. The loop does not stop at maxRow, since the part must be read to its
                // end.
                if (row <= maxRow && column <= maxColumn)
                    cells.set(row, column, cellValueText(context, type, style, value));
            }
        }
    });
}

} // namespace

// Follows the relationships from the package to the workbook and on to its first worksheet, then
// loads the styles and strings before the cells, which are converted as they are read. Throws
// SourceError on failure.
SheetCells readXlsxSheet(const QString &fileName, int maxRow, int maxColumn)
{
    XlsxPackage package(fileName);
    QString workbookPart = targetOfType(readRelationships(package, QString()), QLatin1String("/officeDocument"));
    // The usual place of the workbook, tried when the package's relationships name none.
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");

    SheetContext context{package, {}, {}, false};
    QStringList sheetIds;
    if (!package.parse(workbookPart, [&](QXmlStreamReader &xml) {
            while (!xml.atEnd() && !xml.hasError()) {
                xml.readNext();
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("workbookPr"))
                    context.base1904 = xmlTrue(xml.attributes().value(QLatin1String("date1904")));
                else if (xml.name() == QLatin1String("sheet"))
                    sheetIds.append(relationshipId(xml.attributes()));
            }
        }))
        package.damaged(QStringLiteral("没有工作簿"));

    const QHash<QString, Relationship> relationships = readRelationships(package, workbookPart);
    QString sheetPart;
    // sheetIds keeps the workbook's order. Chart sheets have another type and are passed over, and
    // an unknown id gives an empty Relationship that doesn't match.
    for (const QString &id : sheetIds) {
        const Relationship r = relationships.value(id);
        if (r.type.endsWith(QLatin1String("/worksheet"))) {
            sheetPart = r.target;
            break;
        }
    }
    if (sheetPart.isEmpty())
        throw SourceError(QStringLiteral("文件%1中没有工作表。").arg(quotedFileName(fileName)));

    // Styles and shared strings are optional parts. Without styles, dates come out as plain
    // numbers; without strings, a cell in the area that refers to one is damage.
    const QString stylesPart = targetOfType(relationships, QLatin1String("/styles"));
    if (!stylesPart.isEmpty())
        context.styles = readStyles(package, stylesPart);
    const QString stringsPart = targetOfType(relationships, QLatin1String("/sharedStrings"));
    if (!stringsPart.isEmpty())
        context.sharedStrings = readSharedStrings(package, stringsPart);

    SheetCells cells;
    // The relationship named a part that the package doesn't hold.
    if (!readSheetCells(context, sheetPart, maxRow, maxColumn, cells))
        package.damaged(sheetPart);
    return cells;
}

} // namespace qz::importsource
