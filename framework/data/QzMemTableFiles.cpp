/*
 * Turns a memory table into CSV text and back, gives the CSV and binary formats their stream and
 * file entry points, and copies records between datasets. A save walks the records, turns values
 * into quoted text and writes it in blocks; a load cuts the bytes into lines, the lines into
 * values, and takes each line as definition, header or record. Values find their fields by
 * position, so definitions, header and records must leave out the same columns. Scope objects
 * switch the table's state for the duration, and a load counts as failed until its scope is
 * finished with success.
 */
#include "framework/data/QzIndex.h"
#include "framework/data/QzMemTableLoad.h"

#include "platform/ValueStream.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <optional>

namespace qz {

// ------------------------------------------------------------- CSV helpers

QString EscapeCSVText(const QString &text)
{
    // NUL, LF and CR would end the line in LineReader, and the percent sign starts an escape, so
    // just these four are replaced. Quotes are left to quoted().
    bool plain = true;
    for (QChar c : text)
        if (c == QChar(0) || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('%')) {
            plain = false;
            break;
        }
    if (plain)
        return text;
    QString out;
    // An escape adds one character, so there is room for eight of them before the string has to
    // grow.
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0: out += QLatin1String("%0"); break;
        case '\n': out += QLatin1String("%n"); break;
        case '\r': out += QLatin1String("%c"); break;
        case '%': out += QLatin1String("%%"); break;
        default: out += c;
        }
    }
    return out;
}

// Undoes EscapeCSVText in one pass from the left, taking both characters of an escape at once. So
// "%%n" becomes a percent sign and an n, not a percent sign and a line feed.
QString UnescapeCSVText(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            QChar n = text[i + 1];
            if (n == QLatin1Char('%')) { out += QLatin1Char('%'); ++i; continue; }
            if (n == QLatin1Char('0')) { out += QChar(0); ++i; continue; }
            if (n == QLatin1Char('c')) { out += QLatin1Char('\r'); ++i; continue; }
            if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
        }
        // An unknown pair such as "%x", or a percent sign at the very end, is kept as it stands.
        out += c;
    }
    return out;
}

// Packs the bytes into groups of six bits, lowest bits first, and writes each group as the
// character 32 + value, from blank to underscore. The byte 65 gives 65 & 63 = 1, then the
// remaining 1, so "!!". No control character can arise, so EscapeCSVText is not needed; a double
// quote can, and quoted() doubles it.
QString EncodeBlobText(const QByteArray &bytes)
{
    QString out;
    // This is 4/3 of the size rounded up: 1 byte needs 2 characters, 3 bytes need 4.
    out.reserve((bytes.size() * 4 + 2) / 3);
    quint32 acc = 0;
    int bits = 0;
    for (char ch : bytes) {
        acc |= quint32(quint8(ch)) << bits;
        bits += 8;
        // Up to 4 bits can be left from the byte before, so one byte may complete two groups.
        while (bits >= 6) {
            out += QChar(32 + (acc & 0x3F));
            acc >>= 6;
            bits -= 6;
        }
    }
    // The last 2 or 4 bits get a character of their own, filled up with zero bits.
    if (bits > 0)
        out += QChar(32 + (acc & 0x3F));
    return out;
}

// Reverses EncodeBlobText without a stored length: bits that do not fill a byte at the end are the
// encoder's padding and are dropped. "!!" gives 1 + (1 << 6) = 65 and leaves 4 unused bits.
QByteArray DecodeBlobText(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() * 3 / 4);
    quint32 acc = 0;
    int bits = 0;
    for (QChar c : text) {
        acc |= quint32((c.unicode() - 32) & 0x3F) << bits;
        bits += 6;
        // At most 6 bits are waiting when 6 more arrive, so one byte at a time is enough here.
        if (bits >= 8) {
            out += char(acc & 0xFF);
            acc >>= 8;
            bits -= 8;
        }
    }
    return out;
}

namespace {

// Definition lines pass through here twice, first for a label or mask inside and then for the
// whole line, so inner quotes are doubled again. splitValues takes off the outer layer and
// splitCommaText the inner one.
QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    if (text.contains(QLatin1Char('"')))
        out += QString(text).replace(QLatin1Char('"'), QLatin1String("\"\""));
    else
        out += text;
    out += QLatin1Char('"');
    return out;
}

// One line's values: a bare comma is a null, a quoted value (also an empty
// one) is a text.
QList<std::optional<QString>> splitValues(const QString &line)
{
    // The line "a",,"b" gives a, null, b. A comma after the last value adds nothing, which lets
    // the writer end the header and record lines with one.
    QList<std::optional<QString>> values;
    values.reserve(16);
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        // Characters outside quotes carry no value: 12,"a" reads as a null followed by a.
        while (i < n && line[i] != QLatin1Char('"') && line[i] != QLatin1Char(','))
            ++i;
        if (i >= n)
            break;
        if (line[i] == QLatin1Char(',')) {
            values.append(std::nullopt);
            ++i;
            continue;
        }
        ++i; // opening quote
        QString v;
        for (;;) {
            qsizetype close = line.indexOf(QLatin1Char('"'), i);
            if (close < 0) { // no closing quote: the rest of the line
                v += QStringView(line).mid(i);
                i = n;
                break;
            }
            v += QStringView(line).mid(i, close - i);
            i = close + 1;
            if (i < n && line[i] == QLatin1Char('"')) { // a doubled quote stands for one
                v += QLatin1Char('"');
                ++i;
                continue;
            }
            break;
        }
        if (v.isNull())
            v = QString(QLatin1String("")); // a quoted empty value is an empty text
        values.append(std::move(v));
        // Left in place, this comma would be read as a further null after each text.
        if (i < n)
            ++i; // the separator after the value
    }
    return values;
}

// Comma text: commas, and blanks outside quotes, separate items; double
// quotes group an item (a doubled quote inside stands for one).
QStringList splitCommaText(const QString &text)
{
    // Commas in a row count as one separator, so an empty item keeps its place only when quoted:
    // x,20,"My label","",10 gives five items with an empty fourth. The callers pick items by
    // position and depend on that.
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && (text[i] == QLatin1Char(',') || text[i] == QLatin1Char(' ')))
            ++i;
        if (i >= n)
            break;
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != QLatin1Char(',') && text[i] != QLatin1Char(' '))
                item += text[i++];
        }
        items.append(item);
    }
    return items;
}

// Goes by the ordinal of the type, so the order of the enumeration matters. Both the CSV
// definitions and CopyRecords use this test to decide which fields can hold loaded data.
bool acceptedType(TFieldType t)
{
    int n = int(t);
    return (n >= 1 && n <= 21) || (n >= 23 && n <= 27);
}

// Reads lines separated by CR, LF or NUL, skipping empty ones, one block at a time.
class LineReader {
public:
    // The device is borrowed: it must be open for reading and outlive the reader.
    explicit LineReader(QIODevice *in) : m_in(in) {}
    // Text is decoded only once a line is complete, so a character whose bytes fall into two
    // blocks is not decoded in halves. Returns false when neither the buffer nor the device has
    // anything left.
    bool next(QString &line)
    {
        for (;;) {
            while (m_scan < m_buf.size()) {
                char c = m_buf[m_scan];
                if (c == '\r' || c == '\n' || c == '\0') {
                    qsizetype length = m_scan - m_start;
                    qsizetype from = m_start;
                    // Both positions pass the separator before the length is tested. The LF of a
                    // CR LF pair thus shows up as an empty line and is skipped.
                    m_start = ++m_scan;
                    if (length == 0)
                        continue;
                    line = ValueReader::decodeText(m_buf.mid(from, length));
                    return true;
                }
                ++m_scan;
            }
            // Drops the lines already returned and moves the unfinished one to the front. With
            // m_start 8000 and m_scan 8192, 192 bytes stay and the scan goes on at 192, the first
            // new byte.
            m_buf.remove(0, m_start);
            m_scan -= m_start;
            m_start = 0;
            QByteArray more = m_in->read(8192);
            if (more.isEmpty()) {
                // The last line needs no separator: what is left in the buffer is returned once,
                // and the next call ends the reading.
                if (m_buf.isEmpty())
                    return false;
                line = ValueReader::decodeText(m_buf);
                m_buf.clear();
                m_scan = 0;
                return true;
            }
            m_buf += more;
        }
    }

private:
    QIODevice *m_in;
    QByteArray m_buf;
    qsizetype m_start = 0; // first byte of the line being scanned
    qsizetype m_scan = 0;  // next byte to look at
};

} // namespace

// ------------------------------------------------------------- CSV writer

void MemTableCsv::save(TQZCustomMemTable *t, QIODevice *out, TQzMemTableSaveFlags flags)
{
    // load() reads with the file format whatever the flags were here, so values written in the
    // local format are not read back with the settings that wrote them.
    const TFormatSettings fs = flags.testFlag(mtfSaveInLocalFormat) ? defaultFormatSettings()
                                                                     : TFormatSettings::fileFormat();
    // Requires browse mode and remembers the position; its destructor restores position and filter
    // even when a write throws. With mtfSaveFiltered an active filter is switched off during the
    // save.
    MemTableSaveScope scope(t, flags);
    // With an OnCompressSave handler this is a scratch buffer, so everything below must write to
    // target and not to out.
    QIODevice *target = scope.output(out);
    QByteArray block;
    // Collects at least 16384 bytes for each write unless forced. A short write counts as a
    // failure.
    auto flushBlock = [&](bool force) {
        if (block.size() < 16384 && !force)
            return;
        if (target->write(block) != block.size())
            throw EMemTableError(QStringLiteral("Cannot write the file: %1").arg(target->errorString()));
        block.clear();
    };
    auto writeLine = [&](const QString &line) {
        block += line.toUtf8();
        block += "\r\n";
        flushBlock(false);
    };
    const QList<TField *> fields = t->Fields();
    // Runs parallel to fields and is worked out once, as the choice depends on the field and the
    // flags and not on the record.
    QList<bool> selected;
    for (TField *f : fields)
        selected.append(memTableFieldSelected(f, flags));
    // An unselected field either disappears from definitions, header and records alike, or keeps
    // its definition and caption and stays empty in each record.
    const bool skipRest = flags.testFlag(mtfSkipRest);

    if (flags.testFlag(mtfSaveDef)) {
        // The reader skips this line without comparing the number.
        writeLine(quoted(QStringLiteral("@@FILE VERSION@@")) + QLatin1Char(',') + quoted(QStringLiteral("200")));
        writeLine(quoted(QStringLiteral("@@TABLEDEF START@@")));
        for (int i = 0; i < fields.size(); ++i) {
            if (!selected[i] && skipRest)
                continue;
            TField *f = fields[i];
            // Makes a line such as Qty=x,0,"Count","",8,REQ. The reader takes the first five items
            // by position and looks for the markers by their text, so new items may not be put in
            // between.
            QString def = f->FieldName() + QLatin1Char('=') + fieldTypeName(f->DataType()) + QLatin1Char(',')
                        + QString::number(f->Size()) + QLatin1Char(',') + quoted(f->DisplayName())
                        + QLatin1Char(',') + quoted(f->EditMask()) + QLatin1Char(',')
                        + QString::number(f->DisplayWidth());
            if (f->Required())
                def += QLatin1String(",REQ");
            if (f->ReadOnly())
                def += QLatin1String(",RO");
            writeLine(quoted(def));
        }
        // The index block lies inside the table block, so the reader knows the indexes before the
        // end of the table block opens the table.
        if (flags.testFlag(mtfSaveIndexDef)) {
            writeLine(quoted(QStringLiteral("@@INDEXDEF START@@")));
            for (const TIndexDef &d : t->IndexDefs()) {
                // The field list is quoted because splitCommaText would otherwise break it at
                // blanks.
                QString def = d.Name + QLatin1Char('=') + quoted(d.Fields) + QLatin1Char(',') + quoted(d.DisplayName());
                if (d.Options.testFlag(TIndexOption::ixDescending))
                    def += QLatin1String(",DESC");
                if (d.Options.testFlag(TIndexOption::ixCaseInsensitive))
                    def += QLatin1String(",CASE");
                if (d.Options.testFlag(TIndexOption::ixNonMaintained))
                    def += QLatin1String(",NONMT");
                if (d.Options.testFlag(TIndexOption::ixUnique))
                    def += QLatin1String(",UNIQ");
                writeLine(quoted(def));
            }
            writeLine(quoted(QStringLiteral("@@INDEXDEF END@@")));
        }
        writeLine(quoted(QStringLiteral("@@TABLEDEF END@@")));
    }
    QString header;
    for (int i = 0; i < fields.size(); ++i)
        if (selected[i] || !skipRest)
            header += quoted(fields[i]->DisplayName()) + QLatin1Char(',');
    // The reader uses this line only as the end of the definitions and does not compare the
    // captions.
    writeLine(header);

    // Writing runs one record behind, because only the last record goes out without its closing
    // comma and a later record may still be refused by acceptRecord().
    QString pending;
    bool havePending = false;
    for (t->First(); !t->Eof(); t->Next()) {
        if (!scope.acceptRecord())
            continue;
        if (havePending)
            writeLine(pending);
        QString line;
        for (int i = 0; i < fields.size(); ++i) {
            TField *f = fields[i];
            if (!selected[i]) {
                if (!skipRest)
                    line += QLatin1Char(',');
                continue;
            }
            // Runs before the value is looked at, so a change the handler makes to the field is
            // what gets written. Unselected fields do not reach it.
            if (t->OnSaveField)
                t->OnSaveField(t, i, f);
            // A null leaves nothing between the commas, while an empty text is written as a pair
            // of quotes, so the two stay distinct.
            if (!f->IsNull()) {
                if (isTextType(f->DataType()))
                    line += quoted(EscapeCSVText(f->AsString()));
                else if (isBlobType(f->DataType()))
                    line += quoted(EncodeBlobText(f->AsBytes()));
                else {
                    // These values are not escaped, and a NUL inside would end the line for the
                    // reader, so the text is cut there.
                    QString text = f->textWith(fs);
                    qsizetype nul = text.indexOf(QChar(0));
                    if (nul >= 0)
                        text.truncate(nul);
                    line += quoted(text);
                }
            }
            line += QLatin1Char(',');
        }
        pending = line;
        havePending = true;
    }
    if (havePending) {
        pending.chop(1);
        writeLine(pending);
    }
    // Must come before finishOutput(), which hands the scratch buffer to the compression handler.
    flushBlock(true);
    scope.finishOutput(out);
}

// ------------------------------------------------------------- CSV reader

void MemTableCsv::load(TQZCustomMemTable *t, QIODevice *in)
{
    const TFormatSettings fs = TFormatSettings::fileFormat();
    // Turns index upkeep and persistence off while records come in. Each way out below reports its
    // result through finish(), which restores both.
    MemTableLoadScope scope(t);
    try {
        QIODevice *source = scope.input(in);
        LineReader lines(source);
        QString line;
        enum { Free, Fields, Indexes } mode = Free;
        // Once the header has been seen this stays false, so a record whose first value looks like
        // a block marker is still read as data.
        bool defsPhase = true;
        bool structureReset = false;
        // Opens the table only after a definition block has closed it, so the repeated calls below
        // do no harm. structureRead() comes first because index definitions over missing fields
        // have to go before opening.
        auto openNew = [&] {
            if (structureReset && !t->Active()) {
                scope.structureRead();
                t->Open();
            }
        };
        while (lines.next(line)) {
            const QList<std::optional<QString>> values = splitValues(line);
            const QString first = values.value(0).value_or(QString());
            if (defsPhase) {
                if (first == QLatin1String("@@FILE VERSION@@"))
                    continue;
                if (first == QLatin1String("@@TABLEDEF START@@")) {
                    scope.replaceStructure();
                    structureReset = true;
                    mode = Fields;
                    continue;
                }
                if (first == QLatin1String("@@TABLEDEF END@@")) {
                    mode = Free;
                    openNew();
                    continue;
                }
                if (first == QLatin1String("@@INDEXDEF START@@")) {
                    // A file without an index block leaves the table's own index definitions in
                    // place, as far as their fields still exist.
                    scope.replaceIndexDefs();
                    mode = Indexes;
                    continue;
                }
                // The index block ends inside the table block, so more field lines may follow.
                if (first == QLatin1String("@@INDEXDEF END@@")) {
                    mode = Fields;
                    scope.indexDefsRead();
                    continue;
                }
                if (mode == Indexes) {
                    qsizetype eq = first.indexOf(QLatin1Char('='));
                    QString name = first.left(eq);
                    QStringList items = splitCommaText(first.mid(eq + 1));
                    // Options are recognised by their marker, so their order in the line does not
                    // matter.
                    TIndexOptions options;
                    if (first.contains(QLatin1String(",CASE")))
                        options |= TIndexOption::ixCaseInsensitive;
                    if (first.contains(QLatin1String(",NONMT")))
                        options |= TIndexOption::ixNonMaintained;
                    if (first.contains(QLatin1String(",DESC")))
                        options |= TIndexOption::ixDescending;
                    if (first.contains(QLatin1String(",UNIQ")))
                        options |= TIndexOption::ixUnique;
                    // The display name, when present, becomes the name of the index; the name
                    // before the equals sign is only the fallback.
                    QString display = items.value(1);
                    t->IndexDefs().Add(display.isEmpty() ? name : display, items.value(0), options);
                    continue;
                }
                if (mode == Fields) {
                    qsizetype eq = first.indexOf(QLatin1Char('='));
                    QString name = first.left(eq);
                    QStringList items = splitCommaText(first.mid(eq + 1));
                    bool ok = false;
                    TFieldType type = fieldTypeFromName(items.value(0), &ok);
                    // One bad type fails the whole load: the handlers below call finish(true),
                    // which brings the previous field structure back.
                    if (!ok || !acceptedType(type))
                        throw EMemTableError(QStringLiteral("Unknown field type (%1) in CSV file. (%2)")
                                                 .arg(items.value(0), first));
                    // Missing items are tolerated: an absent size becomes 0, an absent width -1,
                    // an absent label or mask an empty text.
                    MemTableStructure::addField(t, name, type, items.value(1).toInt(), items.value(2),
                                                items.value(3), items.value(4).isEmpty() ? -1 : items.value(4).toInt(),
                                                first.contains(QLatin1String(",REQ")),
                                                first.contains(QLatin1String(",RO")),
                                                !first.contains(QLatin1String(",INV")));
                    continue;
                }
                // The first line outside a block is taken as the header whatever it holds, so a
                // file without a header loses its first record.
                defsPhase = false; // the header line
                openNew();
                // Without a definition block nothing has opened the table, so it must have been
                // open before.
                t->CheckActive();
                continue;
            }
            // A record line.
            const QList<TField *> fields = t->Fields();
            t->Append();
            // Surplus values are ignored, and fields beyond the last value stay as Append() left
            // them.
            for (int i = 0; i < values.size() && i < fields.size(); ++i) {
                TField *f = fields[i];
                const std::optional<QString> &v = values[i];
                if (!v)
                    f->Clear();
                else if (isTextType(f->DataType()))
                    f->setAsString(UnescapeCSVText(*v));
                else if (isBlobType(f->DataType()))
                    f->setAsBytes(DecodeBlobText(*v));
                else
                    f->setTextWith(*v, fs);
                // Runs after the value is set, nulls included, so the handler can still replace it
                // before the record is posted.
                if (t->OnLoadField)
                    t->OnLoadField(t, i, f);
            }
            scope.endRecord();
        }
        // Covers a stream that ends after its definitions with neither an end marker nor a header.
        openNew();
    } catch (const EMemTableError &) {
        // The undo happens before the error leaves. The scope's destructor calls finish(true)
        // again, which then does nothing.
        scope.finish(true);
        throw;
    } catch (const EDatabaseError &e) {
        scope.finish(true);
        // Callers of a load thus meet other database errors as EMemTableError too, with the
        // message kept.
        throw EMemTableError(e.message());
    } catch (...) {
        scope.finish(true);
        throw;
    }
    // Without this call the destructor would undo the load. It also rebuilds the indexes, and
    // records that break a unique one undo everything and throw from here.
    scope.finish(false);
}

// ------------------------------------------------------------- the table

void TQZCustomMemTable::SaveToCSVStream(QIODevice *stream, TQzMemTableSaveFlags flags)
{
    CheckActive();
    MemTableCsv::save(this, stream, flags);
}

void TQZCustomMemTable::LoadFromCSVStream(QIODevice *stream)
{
    // No CheckActive() here: a closed table may be opened by the definitions in the stream.
    MemTableCsv::load(this, stream);
}

void TQZCustomMemTable::SaveToBinaryStream(QIODevice *stream, TQzMemTableSaveFlags flags)
{
    CheckActive();
    MemTableBinary::save(this, stream, flags);
}

void TQZCustomMemTable::LoadFromBinaryStream(QIODevice *stream)
{
    MemTableBinary::load(this, stream);
}

namespace {

template <typename Writer>
void saveFile(TQZCustomMemTable *t, const QString &fileName, int kind, Writer &&write)
{
    // Written beside the old file and renamed over it: a failed save keeps it.
    WholeFile file(fileName);
    if (!file.open())
        throw EMemTableError(file.failure().message());
    // The handler gets the device before the table data is written, so anything it writes stands
    // in front.
    if (t->OnSave)
        t->OnSave(t, kind, file.device());
    write(file.device());
    // An exception from write() skips this step, so the new contents are not committed.
    if (!file.commit())
        throw EMemTableError(file.failure().message());
}

template <typename Reader>
void loadFile(TQZCustomMemTable *t, const QString &fileName, int kind, Reader &&read)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EMemTableError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // Runs before the table data is read, so the handler can take up what an OnSave handler put in
    // front.
    if (t->OnLoad)
        t->OnLoad(t, kind, &file);
    read(&file);
}

} // namespace

void TQZCustomMemTable::SaveToFile(const QString &fileName, TQzMemTableSaveFlags flags)
{
    saveFile(this, fileName, mtstCSVFile, [&](QIODevice *d) { SaveToCSVStream(d, flags); });
}

void TQZCustomMemTable::SaveToBinaryFile(const QString &fileName, TQzMemTableSaveFlags flags)
{
    saveFile(this, fileName, mtstBinaryFile, [&](QIODevice *d) { SaveToBinaryStream(d, flags); });
}

void TQZCustomMemTable::LoadFromFile(const QString &fileName)
{
    loadFile(this, fileName, mtstCSVFile, [&](QIODevice *d) { LoadFromCSVStream(d); });
}

void TQZCustomMemTable::LoadFromBinaryFile(const QString &fileName)
{
    loadFile(this, fileName, mtstBinaryFile, [&](QIODevice *d) { LoadFromBinaryStream(d); });
}

// ----------------------------------------------------------------- copying

int TQZCustomMemTable::CopyRecords(TDataSet *source, TDataSet *destination, int count)
{
    // Copying a dataset into itself would append to the very records being walked.
    if (!source || !destination || source == destination)
        return 0;
    const QList<TField *> destFields = destination->Fields();
    // Parallel to destFields, matched by name. A null entry means no field of that name in the
    // source, or a destination field that cannot take data.
    QList<TField *> map;
    for (TField *f : destFields) {
        bool storable = (f->FieldKind() == TFieldKind::fkData || f->FieldKind() == TFieldKind::fkCalculated)
                     && acceptedType(f->DataType());
        map.append(storable ? source->FindField(f->FieldName()) : nullptr);
    }
    const bool fromHere = source == this;
    const bool intoHere = destination == this;
    // A counter rather than a flag, so loads can nest; each way out has to lower it again.
    if (intoHere)
        ++m_loading;
    int copied = 0;
    try {
        source->First();
        while (!source->Eof()) {
            // A record refused here does not count towards count.
            if (fromHere && OnSaveRecord) {
                bool accept = true;
                OnSaveRecord(this, accept);
                if (!accept) {
                    source->Next();
                    continue;
                }
            }
            destination->Append();
            for (int i = 0; i < destFields.size(); ++i) {
                if (fromHere && OnSaveField)
                    OnSaveField(this, i, source->Fields().value(i));
                // Auto-increment fields are not copied, so the destination keeps its own
                // numbering.
                if (map[i] && destFields[i]->DataType() != TFieldType::ftAutoInc)
                    destFields[i]->setAsVariant(map[i]->AsVariant());
                if (intoHere && OnLoadField)
                    OnLoadField(this, i, destFields[i]);
            }
            bool accept = true;
            if (intoHere && OnLoadRecord)
                OnLoadRecord(this, accept);
            if (accept)
                destination->Post();
            else
                destination->Cancel();
            // Records cancelled by OnLoadRecord count too. A count of 0 or less means no limit;
            // with 2 the loop stops after the second record and the source stays on it.
            ++copied;
            if (count > 0 && copied >= count)
                break;
            source->Next();
        }
    } catch (...) {
        if (intoHere)
            --m_loading;
        // Unlike a failed load, nothing is undone here: records already posted remain in the
        // destination.
        throw;
    }
    if (intoHere)
        --m_loading;
    return copied;
}

int LoadDataSetToMemTable(TQZCustomMemTable *table, TDataSet *source, TDataSet *destination, int count)
{
    // The table's own edit, post, delete and scroll handlers stay out of the copy.
    TDataSetNotifyEvent *hooks[] = {&table->BeforeEdit, &table->AfterEdit, &table->AfterInsert,
                                    &table->BeforePost, &table->AfterPost, &table->BeforeDelete,
                                    &table->AfterDelete, &table->BeforeScroll, &table->AfterScroll};
    // Same order as hooks, so restore() can put each handler back by its index.
    std::vector<TDataSetNotifyEvent> saved;
    for (TDataSetNotifyEvent *h : hooks) {
        saved.push_back(*h);
        *h = nullptr;
    }
    auto restore = [&] {
        for (size_t i = 0; i < saved.size(); ++i)
            *hooks[i] = saved[i];
    };
    try {
        // The OnLoad and OnSave handlers for records and fields are not among the hooks, so they
        // still run during the copy.
        table->CopyRecords(source, destination, count);
    } catch (...) {
        // The handlers must be back before the error leaves, or the table would stay without them.
        restore();
        throw;
    }
    restore();
    return 0;
}

} // namespace qz
