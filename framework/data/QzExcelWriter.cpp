#include "framework/data/QzExcelWriter.h"

#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/Money.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <QBuffer>
#include <QMap>
#include <QSaveFile>
#include <QXmlStreamWriter>

#include <quazip.h>
#include <quazipfile.h>

#include <tuple>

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

constexpr int HeaderFill = 15;
constexpr int MarkedFill = 40;
constexpr int MarkedFont = 5;
constexpr int MaxTextLength = 32767; // what one cell holds
constexpr int MaxRows = 1048576;
constexpr int NoColour = -1;

const QString MainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");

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
    return CellKind::Other;
}

// One cell format of the workbook (an entry of cellXfs).
struct Style {
    int numFmt = 0; // 0 General, 49 "@", 164 money, 165 date
    bool bold = false;
    int size = 11;
    int fontColour = NoColour;
    int fill = NoColour;
    bool border = false;
    bool centre = false;
    auto key() const { return std::tuple(numFmt, bold, size, fontColour, fill, border, centre); }
};

// The formats used, each written once into styles.xml.
class Styles {
public:
    Styles() { index(Style{}); } // xf 0: the sheet's default

    int index(const Style &s)
    {
        const auto k = s.key();
        auto it = m_index.find(k);
        if (it != m_index.end())
            return it->second;
        m_styles.append(s);
        return m_index[k] = int(m_styles.size()) - 1;
    }

    QByteArray xml() const
    {
        QList<std::tuple<bool, int, int>> fonts;
        QList<int> fills{NoColour, -2}; // the two fills every workbook starts with
        QList<int> fontOf, fillOf;
        for (const Style &s : m_styles) {
            const auto f = std::tuple(s.bold, s.size, s.fontColour);
            if (!fonts.contains(f))
                fonts.append(f);
            fontOf.append(int(fonts.indexOf(f)));
            if (s.fill != NoColour && !fills.contains(s.fill))
                fills.append(s.fill);
            fillOf.append(s.fill == NoColour ? 0 : int(fills.indexOf(s.fill)));
        }
        QByteArray out;
        QXmlStreamWriter x(&out);
        x.writeStartDocument(QStringLiteral("1.0"), true);
        x.writeDefaultNamespace(MainNs);
        x.writeStartElement(QStringLiteral("styleSheet"));
        x.writeStartElement(QStringLiteral("numFmts"));
        x.writeAttribute(QStringLiteral("count"), QStringLiteral("2"));
        for (const auto &[id, code] : {std::pair(164, "#,##0.00_ "), std::pair(165, "yyyy-mm-dd")}) {
            x.writeEmptyElement(QStringLiteral("numFmt"));
            x.writeAttribute(QStringLiteral("numFmtId"), QString::number(id));
            x.writeAttribute(QStringLiteral("formatCode"), QString::fromLatin1(code));
        }
        x.writeEndElement();
        x.writeStartElement(QStringLiteral("fonts"));
        x.writeAttribute(QStringLiteral("count"), QString::number(fonts.size()));
        for (const auto &[bold, size, colour] : fonts) {
            x.writeStartElement(QStringLiteral("font"));
            if (bold)
                x.writeEmptyElement(QStringLiteral("b"));
            x.writeEmptyElement(QStringLiteral("sz"));
            x.writeAttribute(QStringLiteral("val"), QString::number(size));
            if (colour != NoColour) {
                x.writeEmptyElement(QStringLiteral("color"));
                x.writeAttribute(QStringLiteral("rgb"), argb(colour));
            }
            x.writeEmptyElement(QStringLiteral("name"));
            x.writeAttribute(QStringLiteral("val"), QStringLiteral("宋体"));
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeStartElement(QStringLiteral("fills"));
        x.writeAttribute(QStringLiteral("count"), QString::number(fills.size()));
        for (int i = 0; i < fills.size(); ++i) {
            x.writeStartElement(QStringLiteral("fill"));
            if (i < 2) {
                x.writeEmptyElement(QStringLiteral("patternFill"));
                x.writeAttribute(QStringLiteral("patternType"), i == 0 ? QStringLiteral("none") : QStringLiteral("gray125"));
            } else {
                x.writeStartElement(QStringLiteral("patternFill"));
                x.writeAttribute(QStringLiteral("patternType"), QStringLiteral("solid"));
                x.writeEmptyElement(QStringLiteral("fgColor"));
                x.writeAttribute(QStringLiteral("rgb"), argb(fills[i]));
                x.writeEmptyElement(QStringLiteral("bgColor"));
                x.writeAttribute(QStringLiteral("indexed"), QStringLiteral("64"));
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeStartElement(QStringLiteral("borders"));
        x.writeAttribute(QStringLiteral("count"), QStringLiteral("2"));
        for (bool thin : {false, true}) {
            x.writeStartElement(QStringLiteral("border"));
            for (const char *side : {"left", "right", "top", "bottom"}) {
                if (!thin) {
                    x.writeEmptyElement(QString::fromLatin1(side));
                    continue;
                }
                x.writeStartElement(QString::fromLatin1(side));
                x.writeAttribute(QStringLiteral("style"), QStringLiteral("thin"));
                x.writeEmptyElement(QStringLiteral("color"));
                x.writeAttribute(QStringLiteral("auto"), QStringLiteral("1"));
                x.writeEndElement();
            }
            x.writeEmptyElement(QStringLiteral("diagonal"));
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeStartElement(QStringLiteral("cellStyleXfs"));
        x.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
        x.writeEmptyElement(QStringLiteral("xf"));
        x.writeAttribute(QStringLiteral("numFmtId"), QStringLiteral("0"));
        x.writeAttribute(QStringLiteral("fontId"), QStringLiteral("0"));
        x.writeAttribute(QStringLiteral("fillId"), QStringLiteral("0"));
        x.writeAttribute(QStringLiteral("borderId"), QStringLiteral("0"));
        x.writeEndElement();
        x.writeStartElement(QStringLiteral("cellXfs"));
        x.writeAttribute(QStringLiteral("count"), QString::number(m_styles.size()));
        for (int i = 0; i < m_styles.size(); ++i) {
            const Style &s = m_styles[i];
            x.writeStartElement(QStringLiteral("xf"));
            x.writeAttribute(QStringLiteral("numFmtId"), QString::number(s.numFmt));
            x.writeAttribute(QStringLiteral("fontId"), QString::number(fontOf[i]));
            x.writeAttribute(QStringLiteral("fillId"), QString::number(fillOf[i]));
            x.writeAttribute(QStringLiteral("borderId"), s.border ? QStringLiteral("1") : QStringLiteral("0"));
            x.writeAttribute(QStringLiteral("xfId"), QStringLiteral("0"));
            if (s.numFmt)
                x.writeAttribute(QStringLiteral("applyNumberFormat"), QStringLiteral("1"));
            if (s.centre) {
                x.writeAttribute(QStringLiteral("applyAlignment"), QStringLiteral("1"));
                x.writeEmptyElement(QStringLiteral("alignment"));
                x.writeAttribute(QStringLiteral("horizontal"), QStringLiteral("center"));
            }
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeEndElement(); // styleSheet
        x.writeEndDocument();
        return out;
    }

private:
    static QString argb(int rgb) { return QStringLiteral("FF%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper(); }

    QList<Style> m_styles;
    std::map<decltype(Style().key()), int> m_index;
};

class RecordWalk {
public:
    explicit RecordWalk(TDataSet *ds) : m_ds(ds), m_saved(ds->GetBookmark()) { m_ds->DisableControls(); }
    ~RecordWalk()
    {
        if (!m_saved.isEmpty() && m_ds->BookmarkValid(m_saved)) {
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

// A text as a cell holds it: within the cell's length, without the control
// characters XML cannot carry.
QString cellText(const QString &text)
{
    QString out = text.left(MaxTextLength);
    out.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'; });
    out.removeIf([](QChar c) { return c.unicode() == 0xFFFE || c.unicode() == 0xFFFF; });
    return out;
}

// The sheet's rows, written as they come.
class SheetWriter {
public:
    explicit SheetWriter(QByteArray *out) : m_x(out) {}

    void begin(const QList<int> &widths)
    {
        m_x.writeStartDocument(QStringLiteral("1.0"), true);
        m_x.writeDefaultNamespace(MainNs);
        m_x.writeStartElement(QStringLiteral("worksheet"));
        m_x.writeStartElement(QStringLiteral("cols"));
        for (int c = 0; c < widths.size(); ++c) {
            m_x.writeEmptyElement(QStringLiteral("col"));
            m_x.writeAttribute(QStringLiteral("min"), QString::number(c + 1));
            m_x.writeAttribute(QStringLiteral("max"), QString::number(c + 1));
            m_x.writeAttribute(QStringLiteral("width"), QString::number(widths[c]));
            m_x.writeAttribute(QStringLiteral("customWidth"), QStringLiteral("1"));
        }
        m_x.writeEndElement();
        m_x.writeStartElement(QStringLiteral("sheetData"));
    }
    void startRow(int row)
    {
        m_row = row;
        m_x.writeStartElement(QStringLiteral("row"));
        m_x.writeAttribute(QStringLiteral("r"), QString::number(row));
    }
    void endRow() { m_x.writeEndElement(); }
    void text(int col, const QString &text, int style)
    {
        startCell(col, style);
        m_x.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
        m_x.writeStartElement(QStringLiteral("is"));
        m_x.writeStartElement(QStringLiteral("t"));
        m_x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        m_x.writeCharacters(cellText(text));
        m_x.writeEndElement();
        m_x.writeEndElement();
        m_x.writeEndElement();
    }
    void number(int col, const QString &value, int style)
    {
        startCell(col, style);
        m_x.writeTextElement(QStringLiteral("v"), value);
        m_x.writeEndElement();
    }
    void blank(int col, int style)
    {
        startCell(col, style);
        m_x.writeEndElement();
    }
    void end()
    {
        m_x.writeEndElement(); // sheetData
        m_x.writeEndElement(); // worksheet
        m_x.writeEndDocument();
    }

private:
    void startCell(int col, int style)
    {
        m_x.writeStartElement(QStringLiteral("c"));
        m_x.writeAttribute(QStringLiteral("r"), ExcelColumnName(col) + QString::number(m_row));
        if (style)
            m_x.writeAttribute(QStringLiteral("s"), QString::number(style));
    }

    QXmlStreamWriter m_x;
    int m_row = 0;
};

// The day number of a date and time as the sheet counts (1900-01-01 is 1,
// with the sheet's 29 February 1900 that never was); -1 before 1900.
double serialOf(const QDateTime &dt)
{
    const QDate d = dt.date();
    if (!d.isValid() || d.year() < 1900)
        return -1;
    qint64 days = QDate(1899, 12, 30).daysTo(d);
    if (days < 61)
        --days;
    const QTime t = dt.time();
    return double(days) + (t.isValid() ? t.msecsSinceStartOfDay() / 86400000.0 : 0.0);
}

QString numberText(double v)
{
    return QString::number(v, 'g', 17);
}

void writeValue(SheetWriter &sheet, int col, const TField *field, CellKind kind, int style)
{
    if (!field || field->IsNull()) {
        sheet.blank(col, style);
        return;
    }
    switch (kind) {
    case CellKind::Float:
        if (field->DataType() == TFieldType::ftFloat)
            sheet.number(col, numberText(field->AsFloat()), style);
        else
            sheet.number(col, field->AsCurrency().toString(), style); // exact to four places
        return;
    case CellKind::Integer:
        sheet.number(col, QString::number(field->AsVariant().toLongLong()), style);
        return;
    case CellKind::Date: {
        const double serial = serialOf(field->AsDateTime());
        if (serial >= 0) {
            sheet.number(col, numberText(serial), style);
            return;
        }
        break; // before 1900 the sheet has no day number: the text
    }
    default:
        break;
    }
    sheet.text(col, field->AsString(), style);
}

void addEntry(QuaZip &zip, const QString &name, const QByteArray &data)
{
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || file.write(data) != data.size())
        throw EExcelExportError(QStringLiteral("%1不能写入工作簿").arg(name));
    file.close();
    if (file.getZipError() != 0)
        throw EExcelExportError(QStringLiteral("%1不能写入工作簿").arg(name));
}

const char ContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";
const char PackageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";
const char Workbook[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const char WorkbookRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
    "Target=\"styles.xml\"/></Relationships>";

} // namespace

QString ExcelColumnName(int n)
{
    if (n < 1 || n > 16384)
        return {};
    QString name;
    while (n > 0) {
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
    if (columns.size() > 16384)
        throw EExcelExportError(QStringLiteral("表格的列超过了电子表格的16384列,无法导出!"));

    QList<TField *> fields;
    QList<CellKind> kinds;
    QList<int> widths;
    for (const TQZExcelColumn &c : columns) {
        TField *f = ds && ds->Active() && !c.fieldName.isEmpty() ? ds->FindField(c.fieldName) : nullptr;
        fields << f;
        kinds << (f ? kindOf(f) : CellKind::Other);
        widths << std::max(0, c.pixelWidth / 6);
    }

    Styles styles;
    auto cellStyle = [&](CellKind kind, int mark, bool a1) {
        Style s;
        s.border = true;
        s.numFmt = kind == CellKind::Float ? 164 : kind == CellKind::Text ? 49 : kind == CellKind::Date ? 165 : 0;
        s.bold = mark >= 1;
        if (mark == 2) {
            s.fill = int(Palette[MarkedFill - 1]);
            s.fontColour = int(Palette[MarkedFont - 1]);
        }
        if (a1)
            s.size = 12;
        return styles.index(s);
    };
    QByteArray sheetXml;
    SheetWriter sheet(&sheetXml);
    sheet.begin(widths);
    int row = 1;
    if (!title.isEmpty()) {
        Style s;
        s.bold = true;
        s.size = 12;
        sheet.startRow(row);
        sheet.text(1, title, styles.index(s));
        sheet.endRow();
        ++row;
    }
    Style header;
    header.bold = true;
    header.centre = true;
    header.fill = int(Palette[HeaderFill - 1]);
    header.border = true;
    const int headerStyle = styles.index(header);
    header.size = 12;
    const int headerA1Style = styles.index(header);
    sheet.startRow(row);
    for (int c = 0; c < columns.size(); ++c)
        sheet.text(c + 1, columns[c].title, row == 1 && c == 0 ? headerA1Style : headerStyle);
    sheet.endRow();
    ++row;
    if (ds && ds->Active()) {
        TField *mark = ds->FindField(QStringLiteral("VostrelID"));
        QList<int> plain[3];
        for (int level = 0; level < 3; ++level)
            for (CellKind k : kinds)
                plain[level] << cellStyle(k, level, false);
        RecordWalk walk(ds);
        for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
            if (row > MaxRows - (footnote.isEmpty() ? 0 : 1))
                throw EExcelExportError(
                    QStringLiteral("文件“%1”未能保存：记录超过了电子表格的%2行。")
                        .arg(QDir::toNativeSeparators(fileName))
                        .arg(MaxRows));
            int level = 0;
            if (mark && !mark->IsNull()) {
                const int v = mark->AsInteger();
                level = v == 3 ? 2 : v > 3 ? 1 : 0;
            }
            sheet.startRow(row);
            for (int c = 0; c < columns.size(); ++c)
                writeValue(sheet, c + 1, fields[c], kinds[c], plain[level][c]);
            sheet.endRow();
        }
    }
    if (!footnote.isEmpty()) {
        sheet.startRow(row);
        sheet.text(1, footnote, 0);
        sheet.endRow();
    }
    sheet.end();

    auto failed = [&](const QString &why) {
        return EExcelExportError(QStringLiteral("文件“%1”未能保存：%2").arg(QDir::toNativeSeparators(fileName), why));
    };
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            throw failed(QStringLiteral("无法建立工作簿"));
        try {
            addEntry(zip, QStringLiteral("[Content_Types].xml"), QByteArray(ContentTypes));
            addEntry(zip, QStringLiteral("_rels/.rels"), QByteArray(PackageRels));
            addEntry(zip, QStringLiteral("xl/workbook.xml"), QByteArray(Workbook));
            addEntry(zip, QStringLiteral("xl/_rels/workbook.xml.rels"), QByteArray(WorkbookRels));
            addEntry(zip, QStringLiteral("xl/styles.xml"), styles.xml());
            addEntry(zip, QStringLiteral("xl/worksheets/sheet1.xml"), sheetXml);
        } catch (const EExcelExportError &e) {
            throw failed(e.message());
        }
        zip.close();
        if (zip.getZipError() != 0)
            throw failed(QStringLiteral("无法建立工作簿"));
    }
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QSaveFile file(fileName);
    const QByteArray bytes = buffer.data();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw failed(file.errorString());
}

} // namespace qz
