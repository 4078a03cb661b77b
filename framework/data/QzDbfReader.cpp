// dBase tables, read with shapelib's DBF reader. The header's sizes are
// checked against the file and against each other before any record is
// read; values are cut from each record by the field layout and converted
// here, so a damaged value is an error rather than a silent zero.

#include "framework/data/QzImportSources.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTextCodec>
#include <shapefil.h>

namespace qz::importsource {

namespace {

// What the reader's error hook last said (shapelib calls it without context).
thread_local QByteArray lastShapelibError;

// Installed as the Error hook by the DbfFile constructor. The assignment copies the text, so it
// stays readable after shapelib's own buffer is gone, and each thread keeps its own last message.
void keepShapelibError(const char *message)
{
    lastShapelibError = message;
}

class DbfFile {
public:
    // Opens the table or throws. When it throws, m_handle is null and the destructor doesn't run,
    // so nothing is left to close.
    explicit DbfFile(const QString &fileName) : m_fileName(fileName)
    {
        SAHooks hooks;
        // Fills in the default file functions first; only Error is then replaced. Setting Error
        // before this call would lose it.
        SASetupDefaultHooks(&hooks);
        hooks.Error = keepShapelibError;
        // Without this, a failed open that reports nothing would show the message of an earlier
        // file.
        lastShapelibError.clear();
        m_handle = DBFOpenLL(QFile::encodeName(fileName).constData(), "rb", &hooks);
        if (!m_handle)
            damaged(QString::fromLocal8Bit(lastShapelibError));
    }
    ~DbfFile()
    {
        if (m_handle)
            DBFClose(m_handle);
    }
    // The handle has one owner; a copy would close it a second time.
    DbfFile(const DbfFile &) = delete;
    DbfFile &operator=(const DbfFile &) = delete;

    DBFHandle handle() const { return m_handle; }

    [[noreturn]] void damaged(const QString &what) const
    {
        throw SourceError(QStringLiteral("文件%1已损坏或不是dBase表%2。")
                              .arg(quotedFileName(m_fileName), what.isEmpty() ? QString() : QStringLiteral("(%1)").arg(what)));
    }

private:
    QString m_fileName;
    DBFHandle m_handle = nullptr;
};

// Where a field lies in a record and how it is read. The offset counts from the record's first
// byte, the deletion mark, so the first field starts at 1.
struct FieldLayout {
    char kind = 'C';
    int offset = 0;
    int width = 0;
    int decimals = 0;
    int column = -1; // in the table read, -1 for a field left out
};

// The fixed part of the header: record count, header and record length.
struct DbfHeader {
    quint32 records = 0;
    quint16 headerLength = 0;
    quint16 recordLength = 0;
};

// Reads the first 32 bytes directly, before shapelib opens the file, and throws unless the file is
// at least as long as its header claims. Extra bytes after the last record are accepted.
DbfHeader readHeader(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceError(QStringLiteral("无法打开文件%1：%2").arg(quotedFileName(fileName), file.errorString()));
    const QByteArray head = file.read(32);
    if (head.size() < 32)
        throw SourceError(QStringLiteral("文件%1已损坏或不是dBase表(文件头不完整)。").arg(quotedFileName(fileName)));
    // dBase III to V, FoxPro and Visual FoxPro, with and without memo files.
    static const QByteArray versions = QByteArray::fromHex("02030405073031324363838b8ecbe5f5fb");
    if (!versions.contains(head[0]))
        throw SourceError(QStringLiteral("文件%1不是dBase表。").arg(quotedFileName(fileName)));
    // Low byte first: 0x41 0x01 gives 65 + 256 = 321. The uchar casts keep bytes from 0x80 up from
    // turning negative and spoiling the result.
    auto u16 = [&](int at) { return quint16(uchar(head[at]) | uchar(head[at + 1]) << 8); };
    DbfHeader h;
    h.records = quint32(u16(4)) | quint32(u16(6)) << 16;
    h.headerLength = u16(8);
    h.recordLength = u16(10);
    // One descriptor (32 bytes) and the terminator at least; a record holds its deletion mark.
    if (h.headerLength < 65 || h.recordLength < 2)
        throw SourceError(QStringLiteral("文件%1已损坏或不是dBase表(文件头长度不对)。").arg(quotedFileName(fileName)));
    // Worked out in 64 bits, because record count times record length can exceed 32. A 97-byte
    // header with 10 records of 21 bytes needs 97 + 210 = 307 bytes.
    const qint64 needed = qint64(h.headerLength) + qint64(h.records) * h.recordLength;
    if (file.size() < needed)
        throw SourceError(QStringLiteral("文件%1不完整：文件头写有%2条记录，文件只有%3字节，应有%4字节。")
                              .arg(quotedFileName(fileName))
                              .arg(h.records)
                              .arg(file.size())
                              .arg(needed));
    return h;
}

// Picks the codec for both field names and texts. Whatever isn't recognised as UTF-8, a missing
// code page included, is read as GB18030.
QTextCodec *textCodecOf(DBFHandle handle)
{
    const QByteArray codePage = QByteArray(DBFGetCodePage(handle)).trimmed().toUpper();
    if (codePage == "UTF-8" || codePage == "UTF8" || codePage == "65001")
        return QTextCodec::codecForName("UTF-8");
    return QTextCodec::codecForName("GB18030"); // GBK and GB2312 are parts of it
}

// A null value with ok true means there is no number; ok false means the text is not a number of
// this type. "   42" in an integer column gives 42, while "4x" fails.
QVariant numberValue(const QByteArray &raw, TFieldType type, bool *ok)
{
    const QByteArray text = raw.trimmed();
    *ok = true;
    if (text.isEmpty() || text.startsWith('*')) // blank or too large for the column: no value
        return QVariant();
    if (type == TFieldType::ftFloat) {
        const double v = text.toDouble(ok);
        return *ok ? QVariant(v) : QVariant();
    }
    const qlonglong v = text.toLongLong(ok);
    if (!*ok)
        return QVariant();
    // The cast to int loses nothing: fieldTypeOf gives ftInteger only up to 9 characters, at most
    // 999999999.
    return type == TFieldType::ftInteger ? QVariant(int(v)) : QVariant(v);
}

// Converts one field's bytes to a value that owns its data, since raw may point into a buffer that
// is reused. Blank fields give a null value with ok left true.
QVariant fieldValue(const QByteArray &raw, const FieldLayout &field, TFieldType type, QTextCodec *codec, bool *ok)
{
    *ok = true;
    switch (field.kind) {
    case 'C': {
        // Only the padding on the right goes; leading spaces belong to the text. "AB  " becomes
        // "AB", and a field of nothing but padding becomes null, not an empty string.
        qsizetype end = raw.size();
        while (end > 0 && (raw[end - 1] == ' ' || raw[end - 1] == '\0'))
            --end;
        if (end == 0)
            return QVariant();
        return codec->toUnicode(raw.constData(), int(end));
    }
    case 'N':
    case 'F':
        return numberValue(raw, type, ok);
    case 'D': {
        const QByteArray text = raw.trimmed();
        if (text.isEmpty() || text == "00000000")
            return QVariant();
        // Digits that form no real day, such as 20230230, give an invalid date and so fail.
        const QDate d = QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyyMMdd"));
        *ok = d.isValid();
        return *ok ? QVariant(d) : QVariant();
    }
    case 'L':
        switch (raw.isEmpty() ? ' ' : raw[0]) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        case '?': case ' ': return QVariant();
        default: *ok = false; return QVariant();
        }
    default:
        return QVariant();
    }
}

// Character, numeric, float, date and logical columns are read; memo and
// the binary kinds of later dBase versions are left out.
bool readableKind(char kind)
{
    return kind == 'C' || kind == 'N' || kind == 'F' || kind == 'D' || kind == 'L';
}

TFieldType fieldTypeOf(const FieldLayout &field)
{
    switch (field.kind) {
    case 'C': return TFieldType::ftString;
    case 'D': return TFieldType::ftDate;
    case 'L': return TFieldType::ftBoolean;
    default:
        // 18 digits still fit a 64-bit integer, but 19 may not, so wider columns become floats, as
        // do those with decimals. Width 9 without decimals gives ftInteger, width 10 ftLargeint,
        // and width 12 with 2 decimals ftFloat.
        if (field.decimals > 0 || field.width > 18)
            return TFieldType::ftFloat;
        return field.width <= 9 ? TFieldType::ftInteger : TFieldType::ftLargeint;
    }
}

} // namespace

// Checks the header, then the field layout, and only then reads records, because the record loop
// cuts fields by offset without further bounds checks. An exception on the way closes the file
// through DbfFile and returns no partial table.
SourceTable readDbfTable(const QString &fileName)
{
    const DbfHeader header = readHeader(fileName);
    DbfFile dbf(fileName);
    DBFHandle h = dbf.handle();
    const int fieldCount = DBFGetFieldCount(h);
    // Shapelib's reading of the header must agree with readHeader's, or the file-size check made
    // there would not cover the records read below.
    if (fieldCount < 1 || DBFGetRecordCount(h) != int(header.records) || h->nRecordLength != header.recordLength)
        dbf.damaged(QStringLiteral("文件头"));
    // 32 fixed bytes, 32 for each field and the terminator: two fields need at least 97.
    if (header.headerLength < 32 + 32 * fieldCount + 1)
        dbf.damaged(QStringLiteral("文件头长度不对"));
    QTextCodec *codec = textCodecOf(h);

    SourceTable table;
    QList<FieldLayout> layout;
    int offset = 1; // after the deletion mark
    for (int i = 0; i < fieldCount; ++i) {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h, i, name, &width, &decimals);
        FieldLayout field;
        field.kind = DBFGetNativeFieldType(h, i);
        field.offset = offset;
        field.width = width;
        field.decimals = decimals;
        // Shapelib's own offset must match the running sum of widths, so both sides agree on where
        // each field starts.
        if (width < 1 || h->panFieldOffset[i] != offset)
            dbf.damaged(QStringLiteral("第%1个字段的宽度").arg(i + 1));
        // Advanced for fields that are left out too, since they still take up bytes in every
        // record.
        offset += width;
        if ((field.kind == 'D' && width != 8) || (field.kind == 'L' && width != 1))
            dbf.damaged(QStringLiteral("第%1个字段的宽度").arg(i + 1));
        if (readableKind(field.kind)) {
            const QString fieldName = codec->toUnicode(name).trimmed();
            if (fieldName.isEmpty())
                dbf.damaged(QStringLiteral("第%1个字段没有名称").arg(i + 1));
            // Names differing only in case count as duplicates; fields left out are not compared.
            for (const SourceColumn &c : table.columns)
                if (c.name.compare(fieldName, Qt::CaseInsensitive) == 0)
                    dbf.damaged(QStringLiteral("字段名%1重复").arg(fieldName));
            field.column = int(table.columns.size());
            const TFieldType type = fieldTypeOf(field);
            table.columns.append({fieldName, type, type == TFieldType::ftString ? width : 0});
        }
        layout.append(field);
    }
    // Two fields of 10 bytes end at 1 + 10 + 10 = 21, which must be the record length. From here
    // on every slice lies inside its record.
    if (offset != header.recordLength)
        dbf.damaged(QStringLiteral("记录长度与字段不符"));
    if (table.columns.isEmpty())
        dbf.damaged(QStringLiteral("没有可读的字段"));

    for (quint32 r = 0; r < header.records; ++r) {
        // Points into shapelib's own record buffer, which the next read overwrites, so the values
        // must be converted within this pass.
        const char *record = DBFReadTuple(h, int(r));
        if (!record)
            dbf.damaged(QStringLiteral("第%1条记录").arg(r + 1));
        // Deleted records are skipped, so the table may have fewer rows than the header counts.
        // The record numbers in error messages still include them.
        if (record[0] == '*')
            continue; // deleted
        if (record[0] != ' ')
            dbf.damaged(QStringLiteral("第%1条记录的删除标记").arg(r + 1));
        QVector<QVariant> values(table.columns.size());
        for (const FieldLayout &field : layout) {
            if (field.column < 0)
                continue;
            // A view without a copy, valid only as long as the record is.
            const QByteArray raw = QByteArray::fromRawData(record + field.offset, field.width);
            bool ok = true;
            values[field.column] = fieldValue(raw, field, table.columns[field.column].type, codec, &ok);
            // One bad value ends the whole import, with the record, field and raw text named.
            if (!ok)
                dbf.damaged(QStringLiteral("第%1条记录的字段%2: %3")
                                .arg(r + 1)
                                .arg(table.columns[field.column].name, QString::fromLatin1(raw)));
        }
        table.rows.append(values);
    }
    return table;
}

} // namespace qz::importsource
