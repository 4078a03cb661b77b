/*
 * Builds a Word document in memory from paragraphs and table rows and packs it into a zip
 * container. The Add methods append blocks to m_blocks in call order, DocumentXml turns those
 * blocks into the main XML part, ToBytes zips it with two fixed parts, and SaveToFile writes the
 * result to disk. The output methods are const and leave the blocks in place, so a document can be
 * written more than once or extended afterwards. Failures in zipping or saving surface as
 * EDocxError.
 */
#include "framework/data/QzDocxWriter.h"

#include "framework/data/QzZip.h"
#include "platform/WholeFile.h"

#include <QXmlStreamWriter>

namespace qz {

namespace {

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// Text width of an A4 page with Word's default margins, in twentieths of a point.
constexpr int TextWidthTwips = 9026;

// The part name given here must stay the same as the entry name used in ToBytes, apart from the
// leading slash.
const char contentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "</Types>";

// Leads Word from the package to its main part; the target must match the entry name in ToBytes as
// well.
const char packageRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"word/document.xml\"/>"
    "</Relationships>";

// The characters XML 1.0 permits. Most control characters, lone surrogates, 0xFFFE and 0xFFFF fall
// outside; writeParagraph drops them, as a single one would make the document unreadable.
bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// One paragraph holding `text`: tabs and line breaks as Word's own marks.
void writeParagraph(QXmlStreamWriter &x, const QString &text)
{
    x.writeStartElement(W, QStringLiteral("p"));
    // Empty text still gives a paragraph, just without a run; table cells rely on this.
    if (!text.isEmpty()) {
        x.writeStartElement(W, QStringLiteral("r"));
        QString run;
        // Writes the text collected so far as one element. It must run before each tab or break,
        // which are siblings of the text: "a", tab, "b" becomes text, tab, text.
        auto flush = [&] {
            if (run.isEmpty())
                return;
            x.writeStartElement(W, QStringLiteral("t"));
            // Without this, spaces at either end of the text would be lost.
            x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            x.writeCharacters(run);
            x.writeEndElement();
            run.clear();
        };
        // Whole code points, so a character stored as a surrogate pair is tested once instead of
        // being dropped as two halves.
        const QList<uint> points = text.toUcs4();
        for (int i = 0; i < points.size(); ++i) {
            const char32_t c = points[i];
            // Only the CR is skipped; the LF after it writes the break. A CR standing alone makes
            // a break itself.
            if (c == '\r' && i + 1 < points.size() && points[i + 1] == '\n')
                continue; // CR LF is one break
            if (c == '\n' || c == '\r' || c == '\t') {
                flush();
                x.writeEmptyElement(W, c == '\t' ? QStringLiteral("tab") : QStringLiteral("br"));
            } else if (allowedInXml(c)) {
                run += QString::fromUcs4(&c, 1);
            }
        }
        flush();
        x.writeEndElement(); // r
    }
    x.writeEndElement(); // p
}

void writeBorders(QXmlStreamWriter &x)
{
    x.writeStartElement(W, QStringLiteral("tblBorders"));
    for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
        // Attributes written after an empty element still belong to it until the next element
        // begins. The size counts eighths of a point, so 4 is half a point.
        x.writeEmptyElement(W, QLatin1String(side));
        x.writeAttribute(W, QStringLiteral("val"), QStringLiteral("single"));
        x.writeAttribute(W, QStringLiteral("sz"), QStringLiteral("4"));
        x.writeAttribute(W, QStringLiteral("space"), QStringLiteral("0"));
        x.writeAttribute(W, QStringLiteral("color"), QStringLiteral("auto"));
    }
    x.writeEndElement();
}

// The widest row sets the column count and shorter rows are filled up with empty cells, so every
// row has as many cells as the grid has columns. Starting from 1 keeps the division below from
// dividing by zero.
void writeTable(QXmlStreamWriter &x, const QList<QStringList> &rows)
{
    int columns = 1;
    for (const QStringList &r : rows)
        columns = std::max(columns, int(r.size()));
    // Equal widths, rounded down: three columns get 3008 each, 9024 together.
    const int width = TextWidthTwips / columns;

    x.writeStartElement(W, QStringLiteral("tbl"));
    x.writeStartElement(W, QStringLiteral("tblPr"));
    x.writeEmptyElement(W, QStringLiteral("tblW"));
    x.writeAttribute(W, QStringLiteral("w"), QStringLiteral("0"));
    x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("auto"));
    writeBorders(x);
    x.writeEndElement(); // tblPr
    x.writeStartElement(W, QStringLiteral("tblGrid"));
    for (int c = 0; c < columns; ++c) {
        x.writeEmptyElement(W, QStringLiteral("gridCol"));
        x.writeAttribute(W, QStringLiteral("w"), QString::number(width));
    }
    x.writeEndElement(); // tblGrid
    for (const QStringList &r : rows) {
        x.writeStartElement(W, QStringLiteral("tr"));
        for (int c = 0; c < columns; ++c) {
            x.writeStartElement(W, QStringLiteral("tc"));
            x.writeStartElement(W, QStringLiteral("tcPr"));
            x.writeEmptyElement(W, QStringLiteral("tcW"));
            x.writeAttribute(W, QStringLiteral("w"), QString::number(width));
            x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
            x.writeEndElement(); // tcPr
            // A missing cell yields empty text, and so the paragraph that Word requires in every
            // cell.
            writeParagraph(x, r.value(c));
            x.writeEndElement(); // tc
        }
        x.writeEndElement(); // tr
    }
    x.writeEndElement(); // tbl
}

// Turns a refused entry into an exception, so ToBytes needs no check after each call.
void addEntry(zip::ZipWriter &zip, const QString &name, const QByteArray &data)
{
    if (!zip.add(name, data))
        throw EDocxError(QStringLiteral("Cannot write %1 into the document").arg(name));
}

} // namespace

// Also ends a table in progress: the next AddTableRow starts a new one.
void TQzDocxWriter::AddParagraph(const QString &text)
{
    Block b;
    b.paragraph << text;
    m_blocks << b;
}

// Adds to the table that ends the document, or begins one. Row, row, paragraph, row makes two
// tables, the first with two rows, and m_tables grows by 2.
void TQzDocxWriter::AddTableRow(const QStringList &cells)
{
    if (m_blocks.isEmpty() || !m_blocks.last().table) {
        Block b;
        b.table = true;
        m_blocks << b;
        ++m_tables;
    }
    m_blocks.last().rows << cells;
}

QByteArray TQzDocxWriter::DocumentXml() const
{
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    // Declared before the root element so that the prefix lands there once and serves all elements
    // below it.
    x.writeNamespace(W, QStringLiteral("w"));
    x.writeStartElement(W, QStringLiteral("document"));
    x.writeStartElement(W, QStringLiteral("body"));
    for (const Block &b : m_blocks) {
        if (b.table)
            writeTable(x, b.rows);
        else
            writeParagraph(x, b.paragraph.value(0));
    }
    // A document must not end with a table: Word wants a paragraph after it.
    if (!m_blocks.isEmpty() && m_blocks.last().table)
        writeParagraph(x, QString());
    // The section properties must be the last child of the body, after all blocks.
    x.writeStartElement(W, QStringLiteral("sectPr"));
    x.writeEmptyElement(W, QStringLiteral("pgSz"));
    // A4 in twentieths of a point. Less two margins of 1440 this leaves 9026, the width the tables
    // are divided by.
    x.writeAttribute(W, QStringLiteral("w"), QStringLiteral("11906"));
    x.writeAttribute(W, QStringLiteral("h"), QStringLiteral("16838"));
    x.writeEndElement(); // sectPr
    x.writeEndElement(); // body
    x.writeEndElement(); // document
    x.writeEndDocument();
    return out;
}

QByteArray TQzDocxWriter::ToBytes() const
{
    zip::ZipWriter zip;
    addEntry(zip, QStringLiteral("[Content_Types].xml"), QByteArray(contentTypes));
    addEntry(zip, QStringLiteral("_rels/.rels"), QByteArray(packageRels));
    addEntry(zip, QStringLiteral("word/document.xml"), DocumentXml());
    const QByteArray bytes = zip.finish();
    // An empty result counts as failure, since even a document without blocks has three entries.
    if (bytes.isEmpty())
        throw EDocxError(QStringLiteral("Cannot make the document"));
    return bytes;
}

void TQzDocxWriter::SaveToFile(const QString &fileName) const
{
    // The bytes are complete before the file is touched, so a failure while building leaves an
    // existing file as it was.
    const QByteArray bytes = ToBytes();
    const FileSaveFailure failure = WholeFile::save(fileName, bytes);
    if (failure.failed())
        throw EDocxError(failure.message());
}

} // namespace qz
