// The grid's spreadsheet export, written by libxlsxwriter: this file only
// lays the data set out (rows, values, formats); the library writes the
// workbook.

#include "framework/data/QzExcelWriter.h"

#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/Money.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <map>
#include <tuple>
#include <utility>

namespace qz {

namespace {

// Excel's default palette, indexes 1 to 56.
constexpr unsigned Palette[56] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
    0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
    0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
    0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
    0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};

// These three are 1-based palette indexes, so format() subtracts 1: HeaderFill 15 reads
// Palette[14], 0xC0C0C0; MarkedFill 40 reads Palette[39], 0xFFCC99; MarkedFont 5 reads Palette[4],
// 0x0000FF.
constexpr int HeaderFill = 15;
constexpr int MarkedFill = 40;
constexpr int MarkedFont = 5;
constexpr int MaxTextLength = 32767; // what one cell holds
constexpr int MaxRows = LXW_ROW_MAX;
constexpr int MaxColumns = LXW_COL_MAX;

// The kind decides two things that must agree: the number format chosen in Workbook::format and
// the way writeValue stores the value.
enum class CellKind { Text, Float, Integer, Date, Other };

CellKind kindOf(const TField *field)
{
    const TFieldType t = field->DataType();
    if (t == TFieldType::ftFloat || t == TFieldType::ftCurrency || t == TFieldType::ftBCD ||
        t == TFieldType::ftFMTBcd)
        return CellKind::Float;
    if (isStringType(t))
        return CellKind::Text;
    if (t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTimeStamp)
        return CellKind::Date;
    if (isIntegerType(t))
        return CellKind::Integer;
    // Types not matched above are written by writeValue as the field's text, under the library's
    // default number format.
    return CellKind::Other;
}

// How a cell looks; one library format per look, made on first use.
struct Look {
    CellKind kind = CellKind::Other; // its number format
    bool bold = false;
    bool big = false; // 12 points instead of 11
    bool marked = false; // tan fill, blue letters
    bool header = false; // grey fill, centred
    bool border = false;
    // Must hold each member that format() reads: a member left out would let two different looks
    // share the format made first.
    auto key() const { return std::tuple(kind, bold, big, marked, header, border); }
};

// A workbook with one sheet, written to fileName when closed. Rows go to
// the file as they are written (constant memory), their texts inline.
class Workbook {
public:
    explicit Workbook(const QString &fileName)
    {
        lxw_workbook_options options{};
        // Constant memory lets go of a row once a later one is begun, so rows have to be written
        // from top to bottom. writeSheet keeps to this with its rising row counter.
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(QFile::encodeName(fileName).constData(), &options);
        // A book that was not created gives a null sheet too, so the one test below covers both
        // failures.
        m_sheet = m_book ? workbook_add_worksheet(m_book, nullptr) : nullptr;
        if (!m_sheet)
            throw EExcelExportError(QStringLiteral("无法建立工作簿"));
    }
    ~Workbook()
    {
        // Still set only when close() was not reached, because an exception left the export early.
        // The result is ignored since a destructor must not throw.
        if (m_book)
            workbook_close(m_book); // a failed export: the file is thrown away
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    void close()
    {
        // workbook_close frees the book even when it reports an error. The member is emptied
        // first, so when check throws the destructor does not close the same book again.
        lxw_workbook *book = std::exchange(m_book, nullptr);
        check(workbook_close(book));
    }

    // The returned format belongs to the workbook and is freed with it, so it must not be used
    // after close().
    lxw_format *format(const Look &look)
    {
        auto it = m_formats.find(look.key());
        if (it != m_formats.end())
            return it->second;
        lxw_format *f = workbook_add_format(m_book);
        format_set_font_name(f, "宋体");
        format_set_font_size(f, look.big ? 12 : 11);
        if (look.bold)
            format_set_bold(f);
        switch (look.kind) {
        case CellKind::Float:
            format_set_num_format(f, "#,##0.00_ ");
            break;
        case CellKind::Text:
            format_set_num_format(f, "@");
            break;
        case CellKind::Date:
            format_set_num_format(f, "yyyy-mm-dd");
            break;
        // Integer and Other keep the library's default number format.
        default:
            break;
        }
        if (look.header) {
            format_set_bg_color(f, Palette[HeaderFill - 1]);
            format_set_align(f, LXW_ALIGN_CENTER);
        }
        if (look.marked) {
            format_set_bg_color(f, Palette[MarkedFill - 1]);
            format_set_font_color(f, Palette[MarkedFont - 1]);
        }
        if (look.border)
            format_set_border(f, LXW_BORDER_THIN);
        m_formats.emplace(look.key(), f);
        return f;
    }

    // Rows and columns count from 1 in this class and from 0 in libxlsxwriter, hence the - 1 here
    // and in the cell writers.
    void width(int col, int characters) { check(worksheet_set_column(m_sheet, col - 1, col - 1, characters, nullptr)); }
    void text(int row, int col, const QString &text, lxw_format *f);
    void number(int row, int col, double value, lxw_format *f)
    {
        check(worksheet_write_number(m_sheet, row - 1, col - 1, value, f));
    }
    void date(int row, int col, const QDateTime &value, lxw_format *f)
    {
        const QDate d = value.date();
        // A value without a valid time is written as midnight.
        const QTime t = value.time().isValid() ? value.time() : QTime(0, 0);
        // Milliseconds go in as a fraction of the second: 5 s and 250 ms become 5.25.
        lxw_datetime when{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
        check(worksheet_write_datetime(m_sheet, row - 1, col - 1, &when, f));
    }
    // A blank cell still carries its format, which is how empty fields keep their border and fill.
    void blank(int row, int col, lxw_format *f) { check(worksheet_write_blank(m_sheet, row - 1, col - 1, f)); }

private:
    // Turns the library's error codes into exceptions, so a failed cell stops the export instead
    // of leaving a gap in the sheet.
    static void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR)
            throw EExcelExportError(QString::fromUtf8(lxw_strerror(e)));
    }

    lxw_workbook *m_book = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::map<decltype(Look().key()), lxw_format *> m_formats;
};

// A text as a cell holds it: within the cell's length, without the control
// characters XML cannot carry.
QString cellText(const QString &text)
{
    // The cut comes before the removals, which only shorten the text further, so the limit holds
    // at the end. Length is counted in UTF-16 units.
    QString out = text.left(MaxTextLength);
    out.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    out.removeIf([](QChar c) { return c.unicode() == 0xFFFE || c.unicode() == 0xFFFF; });
    return out;
}

void Workbook::text(int row, int col, const QString &text, lxw_format *f)
{
    // The string writer is used on purpose for texts: a value such as "=1+2" stays those four
    // characters and is not taken for a formula.
    check(worksheet_write_string(m_sheet, row - 1, col - 1, cellText(text).toUtf8().constData(), f));
}

// Guards a walk over the data set: remembers the current record, switches the controls off, and
// undoes both in the destructor, so an exception in the middle of an export leaves the data set
// usable.
class RecordWalk {
public:
    explicit RecordWalk(TDataSet *ds) : m_ds(ds), m_saved(ds->GetBookmark()) { m_ds->DisableControls(); }
    ~RecordWalk()
    {
        if (!m_saved.isEmpty() && m_ds->BookmarkValid(m_saved)) {
            // An exception must not leave a destructor, least of all while another one is
            // unwinding. Failing to return to the record is swallowed so that EnableControls below
            // still runs and balances DisableControls.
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

// Writes the typed value where the sheet can hold it. A case that breaks out of the switch falls
// through to the field's text at the end.
void writeValue(Workbook &book, int row, int col, const TField *field, CellKind kind, lxw_format *f)
{
    if (!field || field->IsNull()) {
        book.blank(row, col, f);
        return;
    }
    switch (kind) {
    case CellKind::Float: {
        // Only ftFloat is read as a double directly; the currency and BCD types go through the
        // money value first.
        const double v = field->DataType() == TFieldType::ftFloat ? field->AsFloat() : field->AsCurrency().toDouble();
        if (std::isfinite(v)) {
            book.number(row, col, v, f);
            return;
        }
        break; // no number the sheet can hold: the text
    }
    case CellKind::Integer:
        book.number(row, col, double(field->AsVariant().toLongLong()), f);
        return;
    case CellKind::Date: {
        const QDateTime when = field->AsDateTime();
        // A date in 1899, for example, fails this range and is written as text.
        if (when.date().isValid() && when.date().year() >= 1900 && when.date().year() <= 9999) {
            book.date(row, col, when, f);
            return;
        }
        break; // outside the sheet's calendar: the text
    }
    default:
        break;
    }
    book.text(row, col, field->AsString(), f);
}

// Lays the data set out in the workbook.
void writeSheet(Workbook &book, TDataSet *ds, const QList<TQZExcelColumn> &columns, const QString &title,
                const QString &footnote)
{
    // fields and kinds run parallel to columns. A null field (data set closed, name empty or not
    // found) still gets its header, and its cells stay blank.
    QList<TField *> fields;
    QList<CellKind> kinds;
    for (const TQZExcelColumn &c : columns) {
        TField *f = ds && ds->Active() && !c.fieldName.isEmpty() ? ds->FindField(c.fieldName) : nullptr;
        fields << f;
        kinds << (f ? kindOf(f) : CellKind::Other);
    }
    // Six pixels count as one character, rounded down: 64 pixels give a width of 10. A negative
    // width becomes 0.
    for (int c = 0; c < columns.size(); ++c)
        book.width(c + 1, std::max(0, columns[c].pixelWidth / 6));

    // The next row to write. With a title the header lands on row 2 and the records start on row
    // 3; without one they are on rows 1 and 2.
    int row = 1;
    if (!title.isEmpty()) {
        book.text(row, 1, title, book.format({.bold = true, .big = true}));
        ++row;
    }
    for (int c = 0; c < columns.size(); ++c) {
        // True only without a title row. The sheet's first cell is therefore in 12 points either
        // way, as title or as first caption.
        const bool a1 = row == 1 && c == 0;
        book.text(row, c + 1, columns[c].title, book.format({.bold = true, .big = a1, .header = true, .border = true}));
    }
    ++row;
    if (ds && ds->Active()) {
        TField *mark = ds->FindField(QStringLiteral("VostrelID"));
        RecordWalk walk(ds);
        for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
            // A footnote needs a row of its own, so the last row is held back for it: of 1048576
            // rows, records may then use rows up to 1048575.
            if (row > MaxRows - (footnote.isEmpty() ? 0 : 1))
                throw EExcelExportError(QStringLiteral("记录超过了电子表格的%1行。").arg(MaxRows));
            // VostrelID 3 marks a row bold in tan with blue letters, above 3 bold.
            int level = 0;
            if (mark && !mark->IsNull()) {
                const int v = mark->AsInteger();
                // Level 2 is bold and marked, level 1 only bold: 3 gives 2, 5 gives 1, 2 gives 0.
                // A missing or null field also gives 0.
                level = v == 3 ? 2 : v > 3 ? 1 : 0;
            }
            for (int c = 0; c < columns.size(); ++c) {
                const Look look{.kind = kinds[c], .bold = level >= 1, .marked = level == 2, .border = true};
                writeValue(book, row, c + 1, fields[c], kinds[c], book.format(look));
            }
        }
    }
    if (!footnote.isEmpty())
        book.text(row, 1, footnote, book.format({}));
}

} // namespace

QString ExcelColumnName(int n)
{
    if (n < 1 || n > MaxColumns)
        return {};
    QString name;
    while (n > 0) {
        // Letters have no zero digit, so 1 is subtracted before dividing. For n = 28: 27 % 26 = 1
        // gives "B", n becomes 27 / 26 = 1, then 0 gives "A", and the result is "AB".
        const int d = (n - 1) % 26;
        name.prepend(QChar(u'A' + d));
        n = (n - 1) / 26;
    }
    return name;
}

unsigned ExcelPaletteColour(int index)
{
    return index >= 1 && index <= 56 ? Palette[index - 1] : 0;
}

void WriteDataSetToXlsx(TDataSet *ds, const QList<TQZExcelColumn> &columns, const QString &fileName,
                        const QString &title, const QString &footnote)
{
    if (columns.isEmpty())
        throw EExcelExportError(QString::fromUtf16(NoVisibleColumnText));
    if (columns.size() > MaxColumns)
        throw EExcelExportError(QStringLiteral("表格的列超过了电子表格的16384列,无法导出!"));

    // Builds the exception without throwing it, so that callers write "throw failed(...)" and the
    // message names the target file rather than the temporary one.
    auto failed = [&](const QString &why) {
        return EExcelExportError(fileNotSavedText({fileName}, why));
    };
    // The library writes a file of its own; it replaces the old one only
    // once it is whole.
    QTemporaryFile workbook(QDir::temp().filePath(QStringLiteral("qz-export-XXXXXX.xlsx")));
    // The temporary file gets its real name only when opened; the library then writes to it under
    // that name.
    if (!workbook.open())
        throw failed(workbook.errorString());
    try {
        Workbook book(workbook.fileName());
        writeSheet(book, ds, columns, title, footnote);
        // Closing explicitly, inside the try, is what reports errors of the final write; the
        // destructor would drop them.
        book.close();
    } catch (const EExcelExportError &e) {
        throw failed(e.message());
    }
    // This handle was opened before the library wrote the workbook, so reading starts from the
    // beginning explicitly.
    workbook.seek(0);
    const QByteArray bytes = workbook.readAll();
    if (bytes.isEmpty())
        throw failed(QStringLiteral("无法建立工作簿"));
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    const FileSaveFailure failure = WholeFile::save(fileName, bytes);
    // The failure's own message is passed on as it is, without the wrapping of failed().
    if (failure.failed())
        throw EExcelExportError(failure.message());
}

} // namespace qz
