/*
 * Exports a data set as delimited text, HTML or dBase, with the quoting and file name helpers this
 * needs. Each SaveToFile checks that the data set is open, settles the columns, reads the records
 * under a RecordWalk and lets WholeFile put the result in place. Text and HTML are built in memory
 * first; dBase goes through a part file beside the target, because the library writes to disk as
 * it goes. Failures of those library writes collect in the thread's dbfWriteError, which is reset
 * when a dBase file is created and must be checked after it is closed.
 */
#include "framework/data/QzDbTrans.h"

#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/Money.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <shapefil.h>

namespace qz {

namespace {

// Walks the data set from its first record and puts it back on the record
// that was current, whatever leaves the walk.
class RecordWalk {
public:
    // The bookmark is taken here, so the object has to be created before the caller moves to the
    // first record.
    explicit RecordWalk(TDataSet *ds) : m_ds(ds)
    {
        m_ds->DisableControls();
        m_saved = m_ds->GetBookmark();
    }
    ~RecordWalk()
    {
        if (!m_saved.isEmpty() && m_ds->BookmarkValid(m_saved)) {
            // An exception leaving a destructor ends the process, so a failed return to the old
            // record is dropped. EnableControls below still runs.
            try {
                m_ds->GotoBookmark(m_saved);
            } catch (...) {
            }
        }
        m_ds->EnableControls();
    }
    RecordWalk(const RecordWalk &) = delete;
    RecordWalk &operator=(const RecordWalk &) = delete;

private:
    TDataSet *m_ds;
    TBookmark m_saved;
};

void checkActive(TDataSet *ds)
{
    if (!ds || !ds->Active())
        throw TQZDBToTextError(QString::fromUtf16(DatasetNotActiveText));
}

// The visible columns with their fields (nullptr for a column bound to none).
struct BoundColumn {
    TQZExportColumn column;
    TField *field;
};
// Keeps the given order and drops invisible columns. A name the data set does not know gives a
// null field, so the column stays in the output with empty cells.
QList<BoundColumn> boundColumns(TDataSet *ds, const QList<TQZExportColumn> &columns)
{
    QList<BoundColumn> out;
    for (const TQZExportColumn &c : columns)
        if (c.visible)
            out.append({c, c.fieldName.isEmpty() ? nullptr : ds->FindField(c.fieldName)});
    return out;
}

// Writes the file whole, its folder made first; the earlier file stays when it cannot be.
void saveOrThrow(const QString &fileName, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    const FileSaveFailure failure = WholeFile::save(fileName, bytes);
    if (failure.failed())
        throw TQZDBToTextError(failure.message());
}

bool hasExtension(const QString &fileName)
{
    return !QFileInfo(fileName).suffix().isEmpty();
}

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped(); // & < > and "
}

// Money is either a currency field or a float field with its currency flag set.
bool isMoneyField(const TField *field)
{
    if (field->DataType() == TFieldType::ftCurrency)
        return true;
    const auto *f = qobject_cast<const TFloatField *>(field);
    return f && f->Currency();
}

QTextCodec *gbk()
{
    // GB18030 extends GBK: ASCII takes one byte, common Chinese characters two and the rest four.
    // Qt owns the codec, so it must not be deleted.
    return QTextCodec::codecForName("GB18030");
}

// The bytes of `text` in GBK, at most `limit` bytes, never half a character.
QByteArray gbkCut(const QString &text, int limit)
{
    QByteArray out;
    QTextCodec *codec = gbk();
    for (int i = 0; i < text.size();) {
        // A surrogate pair is encoded as one character; its halves alone have no encoding.
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray bytes = codec->fromUnicode(text.mid(i, len));
        // With a limit of 5, three Chinese characters of two bytes each give 4 bytes: the third
        // would make 6. The loop ends there, so a shorter character further on is not pulled
        // forward.
        if (out.size() + bytes.size() > limit)
            break;
        out += bytes;
        i += len;
    }
    return out;
}

} // namespace

QString QuoteValue(const QString &value, QChar quote)
{
    QString doubled = value;
    // Doubling lets a reader tell a quote in the text from the closing one: a"b becomes "a""b".
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

QString JoinQuotedValues(const QStringList &values, QChar delimiter, QChar quote)
{
    QStringList quoted;
    quoted.reserve(values.size());
    // Empty values get their pair of quotes too, so every record keeps the same number of entries.
    for (const QString &v : values)
        quoted << QuoteValue(v, quote);
    return quoted.join(delimiter);
}

void CutFileExt(QString &fileName)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const int separator = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    // A dot counts only after the last separator: "dir.x/name" stays whole, while "dir.x/name.txt"
    // loses ".txt". With neither dot nor separator both positions are -1 and nothing is cut.
    if (dot > separator)
        fileName.truncate(dot);
}

// The extension is given without its dot, which is added here.
void SetFileExt(QString &fileName, const QString &ext)
{
    CutFileExt(fileName);
    fileName += QLatin1Char('.') + ext;
}

// Returns the name actually written, which has ".txt" added when the given one had no extension.
// Blob contents go to a side file of the same name with the extension "mem", and the text holds
// their sizes instead.
QString TQZDatasetToText::SaveToFile(TDataSet *ds, const QList<TQZExportColumn> &columns,
                                     const QString &fileName) const
{
    checkActive(ds);
    const QList<BoundColumn> bound = boundColumns(ds, columns);
    QByteArray text;
    QByteArray side;
    {
        // The block ends the walk before any file is written, so the data set is back on its
        // record even if saving fails.
        RecordWalk walk(ds);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList values;
            for (const BoundColumn &c : bound) {
                if (!c.field) {
                    values << QString();
                } else if (isBlobType(c.field->DataType())) {
                    // Blobs are joined without separators, in record and then column order, so the
                    // sizes alone tell where each begins. Sizes "3" and "5" mean a side file of 8
                    // bytes whose second blob starts at offset 3.
                    const QByteArray data = c.field->AsBytes();
                    values << QString::number(data.size());
                    side += data;
                } else {
                    values << c.field->AsString();
                }
            }
            text += JoinQuotedValues(values, Delimiter, QLatin1Char('"')).toUtf8();
            text += "\r\n";
        }
    }
    QString name = fileName;
    if (!hasExtension(name))
        name += QStringLiteral(".txt");
    // Blob columns that are all empty add no bytes, so they need no side file and appear as "0".
    if (side.isEmpty()) {
        saveOrThrow(name, text);
        return name;
    }
    // The text file names the sizes of the data in its side file: the two
    // are replaced together or not at all, the side file put in place first.
    QString sideName = name;
    SetFileExt(sideName, QStringLiteral("mem"));
    QDir().mkpath(QFileInfo(name).absolutePath());
    const FileSaveFailure failure = WholeFile::saveTogether({{sideName, side}, {name, text}});
    if (failure.failed())
        throw TQZDBToTextError(failure.message());
    return name;
}

// Header and Footer, when set, replace the built-in page start and end as a whole, so they must
// supply the html and body tags themselves.
void TQZDataSetToHTML::SaveToFile(TDataSet *ds, const QList<TQZExportColumn> &columns,
                                  const QString &fileName) const
{
    checkActive(ds);
    const QList<BoundColumn> bound = boundColumns(ds, columns);
    QStringList lines;
    if (Header.isEmpty())
        lines << QStringLiteral("<html>")
              << QStringLiteral("<head> <meta charset=\"utf-8\"> <title> DataSet </title> </head>")
              << QStringLiteral("<body>");
    else
        lines << Header;
    // The count covers the records only, not the heading row.
    lines << QStringLiteral("<table border = \"1\" rows = \"") + QString::number(ds->RecordCount()) +
                 QStringLiteral("\" bordercolor=\"#000000\" cellspacing=\"0\" cellpadding=\"2\">");
    // Writes one cell after OnFormatCell had its chance to add attributes or change the content.
    // Both are put into the page as the handler leaves them: data arrives already escaped, and
    // text a handler adds must be escaped by it.
    auto cell = [&](const QString &tag, const QString &open, int row, int column, const QString &field,
                    QString data) {
        QString attrs;
        if (OnFormatCell)
            OnFormatCell(row, column, field, attrs, data);
        lines << open + attrs + QStringLiteral(" >") + data + QStringLiteral(" </") + tag + QLatin1Char('>');
    };
    lines << QStringLiteral("<tr>");
    // The heading is row 1 and records start at row 2. Columns count from 1 among the visible ones
    // only.
    for (int c = 0; c < bound.size(); ++c)
        cell(QStringLiteral("th"), QStringLiteral("<th "), 1, c + 1, bound[c].column.fieldName,
             htmlEscaped(bound[c].column.title));
    lines << QStringLiteral("</tr>");
    {
        RecordWalk walk(ds);
        int row = 2;
        for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
            lines << QStringLiteral("<tr>");
            for (int c = 0; c < bound.size(); ++c) {
                const TField *field = bound[c].field;
                QString text;
                // A null amount skips the currency format, which would otherwise show it as a sum
                // of zero.
                if (field && isMoneyField(field) && !field->IsNull())
                    text = Locale.toCurrencyString(field->AsCurrency().rounded(2).toDouble(), QString(), 2);
                else if (field)
                    text = field->AsString();
                // The blank entity must bypass the escaping, which would turn its & into &amp; and
                // show it as text.
                text = text.isEmpty() ? QStringLiteral("&nbsp;") : htmlEscaped(text);
                cell(QStringLiteral("td"), QStringLiteral("<td nowrap "), row, c + 1, bound[c].column.fieldName,
                     text);
            }
            lines << QStringLiteral("</tr>");
        }
    }
    lines << QStringLiteral("</table>");
    if (Footer.isEmpty())
        lines << QStringLiteral("</body>") << QStringLiteral("</html>");
    else
        lines << Footer;
    saveOrThrow(fileName, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

// Gives each field a name of at most 10 bytes in GBK that is unique without regard to case. The
// result has the same order and length as the input, which writeDbf relies on to match names with
// columns.
QStringList DbfFieldNames(const QStringList &names)
{
    QStringList out;
    QSet<QByteArray> taken;
    for (const QString &name : names) {
        QByteArray cut = gbkCut(name, 10);
        // A name with nothing left becomes F, and a second such one F1.
        if (cut.isEmpty())
            cut = "F";
        QByteArray candidate = cut;
        // Each attempt starts again from the cut name, so suffixes do not pile up. CustomerName
        // and CustomerNameX are both cut to CustomerNa; the second then gives up one byte for its
        // suffix and becomes CustomerN1.
        for (int n = 1; taken.contains(candidate.toUpper()); ++n) {
            const QByteArray suffix = QByteArray::number(n);
            candidate = gbkCut(gbk()->toUnicode(cut), 10 - int(suffix.size())) + suffix;
        }
        taken.insert(candidate.toUpper());
        out << gbk()->toUnicode(candidate);
    }
    return out;
}

namespace {

// One dBase column with the field that feeds it. The width is in bytes and, for numbers, includes
// sign and decimal point.
struct DbfColumn {
    TField *field;
    char kind; // C, N, L, D
    int width;
    int decimals;
};

// Chooses the dBase type and width for a field; a null field in the result tells writeDbf to leave
// it out.
DbfColumn dbfColumnOf(TField *field)
{
    const TFieldType t = field->DataType();
    if (t == TFieldType::ftBoolean)
        return {field, 'L', 1, 0};
    if (t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTimeStamp)
        return {field, 'D', 8, 0};
    // The widths fit the longest values: -2147483648 has 11 characters and -9223372036854775808
    // has 20.
    if (isIntegerType(t))
        return {field, 'N', t == TFieldType::ftLargeint ? 20 : 11, 0};
    // 20 places with 4 decimals leave 15 before the point, sign included. The 24 and 8 used for
    // floats below leave 15 as well.
    if (t == TFieldType::ftCurrency || t == TFieldType::ftBCD || t == TFieldType::ftFMTBcd)
        return {field, 'N', 20, 4};
    if (t == TFieldType::ftFloat)
        return {field, 'N', 24, 8};
    if (t == TFieldType::ftTime)
        return {field, 'C', 8, 0};
    // Sizes count characters, and a Chinese one usually takes two bytes: size 50 gives 100, size
    // 200 gives 400 and is held to 254. Text without a declared length gets the full 254.
    if (isTextType(t) || t == TFieldType::ftGuid)
        return {field, 'C', std::clamp(isStringType(t) ? field->Size() * 2 : 254, 1, 254), 0};
    return {nullptr, 0, 0, 0}; // binary large objects and the rest: no dBase column
}

// A number right-aligned in its column; "*" fills it when it does not fit.
QByteArray numberText(const QString &text, int width)
{
    QByteArray bytes = text.toLatin1();
    // Cut digits would read as a different number, so the whole column is starred instead.
    if (bytes.size() > width)
        return QByteArray(width, '*');
    return QByteArray(width - bytes.size(), ' ') + bytes;
}

// Expects a field that is not null, since nulls are written separately by writeDbf. The bytes
// returned suit the column's kind and width.
QByteArray dbfValue(const DbfColumn &c)
{
    TField *f = c.field;
    switch (c.kind) {
    case 'L':
        return f->AsBoolean() ? "T" : "F";
    case 'D':
        // Only the date is kept; a D column has no room for a time of day.
        return f->AsDateTime().date().toString(QStringLiteral("yyyyMMdd")).toLatin1();
    case 'N':
        if (c.decimals == 0)
            return numberText(QString::number(f->AsVariant().toLongLong()), c.width);
        // Four decimals mark the money columns, which are formatted from the currency value and
        // not by way of a double.
        if (c.decimals == 4)
            return numberText(f->AsCurrency().toFixed(4), c.width);
        return numberText(QString::number(f->AsFloat(), 'f', c.decimals), c.width);
    default: {
        const QString text = f->DataType() == TFieldType::ftTime
                                 ? f->AsDateTime().time().toString(QStringLiteral("HH:mm:ss"))
                                 : f->AsString();
        // Cut to whole characters, so a long text cannot end in half of one.
        return gbkCut(text, c.width);
    }
    }
}

// The dBase library's own file calls check nothing when it closes the file
// (its last flush may fail on a full disk): these note the first write,
// seek (which flushes), flush or close that failed, with its error number.
thread_local int dbfWriteError = 0;

void noteDbfError(bool failed)
{
    // Keeps the first error, as later ones are often just its consequences. EIO stands in when the
    // system gave no number, because 0 means no error here.
    if (failed && dbfWriteError == 0)
        dbfWriteError = errno ? errno : EIO;
}

SAOffset dbfWrite(void *p, SAOffset size, SAOffset count, SAFile file)
{
    // Cleared first because a successful call does not reset errno, and an old number would
    // otherwise be noted as this failure's cause.
    errno = 0;
    const size_t written = fwrite(p, size, count, reinterpret_cast<FILE *>(file));
    noteDbfError(written != count);
    return written;
}

SAOffset dbfSeek(SAFile file, SAOffset offset, int whence)
{
    errno = 0;
    const int result = fseek(reinterpret_cast<FILE *>(file), long(offset), whence);
    noteDbfError(result != 0);
    return SAOffset(result);
}

int dbfFlush(SAFile file)
{
    errno = 0;
    const int result = fflush(reinterpret_cast<FILE *>(file));
    noteDbfError(result != 0);
    return result;
}

int dbfClose(SAFile file)
{
    errno = 0;
    // Closing writes out what is still buffered, so a full disk may show up only here.
    const int result = fclose(reinterpret_cast<FILE *>(file));
    noteDbfError(result != 0);
    return result;
}

SAHooks checkedDbfHooks()
{
    SAHooks hooks;
    // The defaults fill every hook, and only the four below are then replaced; opening and reading
    // stay with the library.
    SASetupDefaultHooks(&hooks);
    hooks.FWrite = dbfWrite;
    hooks.FSeek = dbfSeek;
    hooks.FFlush = dbfFlush;
    hooks.FClose = dbfClose;
    return hooks;
}

// Owns the library's handle. The destructor closes the file when writing is abandoned by an
// exception, which happens before SaveToFile removes the part file.
class DbfFile {
public:
    explicit DbfFile(const QString &path) : m_handle(create(path)) {}
    ~DbfFile()
    {
        if (m_handle)
            DBFClose(m_handle);
    }
    DbfFile(const DbfFile &) = delete;
    DbfFile &operator=(const DbfFile &) = delete;
    DBFHandle handle() const { return m_handle; }
    void close()
    {
        DBFClose(m_handle);
        // Cleared so that the destructor does not close the same handle again.
        m_handle = nullptr;
    }

private:
    static DBFHandle create(const QString &path)
    {
        // Reset before the library's first write, so an earlier failed export on this thread does
        // not count against this file.
        dbfWriteError = 0;
        SAHooks hooks = checkedDbfHooks();
        return DBFCreateLL(QFile::encodeName(path).constData(), "LDID/77", &hooks);
    }

    DBFHandle m_handle;
};

// 文件“…”未能保存：<why>, for a cause the writer knows itself.
TQZDBToTextError notSaved(const QString &target, const QString &why)
{
    return TQZDBToTextError(fileNotSavedText({target}, why));
}

// Writes the data set as the dBase file `part`, which is to replace `target`.
void writeDbf(TDataSet *ds, const QString &part, const QString &target)
{
    QList<DbfColumn> columns;
    QStringList names;
    // Unsuitable fields are dropped before the names are made, so positions in columns and names
    // agree and also serve as the dBase field numbers below.
    for (TField *field : ds->Fields()) {
        const DbfColumn c = dbfColumnOf(field);
        if (c.field) {
            columns << c;
            names << field->FieldName();
        }
    }
    if (columns.isEmpty())
        throw notSaved(target, QStringLiteral("数据集没有可写入dBase文件的字段"));
    names = DbfFieldNames(names);
    DbfFile dbf(part);
    // Told that writing failed, place supplies the failure whose text is raised here; the same is
    // done for a failed record write.
    if (!dbf.handle())
        throw TQZDBToTextError(WholeFile::place(part, target, false, errno).message());
    // All columns are added before the first record is written, because they fix the record
    // layout.
    for (int i = 0; i < columns.size(); ++i)
        if (DBFAddNativeFieldType(dbf.handle(), gbk()->fromUnicode(names[i]).constData(), columns[i].kind,
                                  columns[i].width, columns[i].decimals) < 0)
            throw notSaved(target, QStringLiteral("字段“%1”不能建立").arg(names[i]));
    RecordWalk walk(ds);
    int row = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
        for (int i = 0; i < columns.size(); ++i) {
            QByteArray value = columns[i].field->IsNull() ? QByteArray() : dbfValue(columns[i]);
            // A null goes through its own call, so a missing amount or date stays apart from 0 or
            // a real day.
            const bool ok = columns[i].field->IsNull() ? DBFWriteNULLAttribute(dbf.handle(), row, i)
                                                       : DBFWriteAttributeDirectly(dbf.handle(), row, i, value.data());
            // A noted error number means the disk refused the data, so the system's reason is
            // reported. Without one the library turned the value down, and the record is named,
            // counted from 1.
            if (!ok && dbfWriteError)
                throw TQZDBToTextError(WholeFile::place(part, target, false, dbfWriteError).message());
            if (!ok)
                throw notSaved(target, QStringLiteral("第%1条记录写入失败").arg(row + 1));
        }
    }
    // The closing flush can still fail without an exception; it is noted in dbfWriteError, which
    // SaveToFile passes to place.
    dbf.close();
}

} // namespace

void TQZDataSetToDBF::SaveToFile(const QString &fileName) const
{
    // Checked before a folder or part file is made, so a closed data set leaves nothing behind.
    checkActive(DataSet);
    QString target = fileName;
    if (!hasExtension(target))
        target += QStringLiteral(".dbf");
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Beside the file it replaces (a link's target), so that it can take its place.
    const QString part = WholeFile::partBeside(target, QStringLiteral(".dbf"));
    try {
        writeDbf(DataSet, part, target);
    } catch (const TQZDBToTextError &) {
        QFile::remove(part);
        throw;
    } catch (const EAbort &) {
        // Passed on with its own type, so the caller can still tell an abort from a failed export.
        QFile::remove(part);
        throw;
    } catch (const std::exception &e) {
        // A value that could not be had (a calculated field that failed).
        QFile::remove(part);
        throw notSaved(target, QString::fromUtf8(e.what()));
    }
    // Renamed over the target only when the library wrote, flushed and closed it whole.
    const FileSaveFailure failure = WholeFile::place(part, target, dbfWriteError == 0, dbfWriteError);
    if (failure.failed())
        throw TQZDBToTextError(failure.message());
}

} // namespace qz
