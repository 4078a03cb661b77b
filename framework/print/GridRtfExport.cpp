/*
 * Turns the records of a data set into an RTF document in memory and saves it through a whole-file
 * write. gridRtf first settles the rows per page, the font list and the spans of columns, then
 * walks the data set from first to last once per span, so all rows of one span come before the
 * next span begins. Writer gathers the bytes and refers to fonts and colours by their position in
 * the lists that were written as the document's tables. Column alignment is done with blanks, not
 * with RTF paragraph alignment.
 */
#include "framework/print/GridRtfExport.h"

#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/WholeFile.h"

#include <QFontDatabase>
#include <QTextCodec>
#include <cmath>

namespace qz {

namespace {

using gridpx::textHeight;
using gridpx::textWidth;

// RTF measures in twips, 1440 to the inch, so a pixel at 96 dpi is 15 twips and 100 px give 1500.
int twips(double px)
{
    return int(std::lround(px / gridpx::PerInch * 1440));
}

// The same unit from millimetres: the 210 mm of A4 give 11906.
int mmTwips(double mm)
{
    return int(std::lround(mm / 25.4 * 1440));
}

// The 18 colours of the colour table, in order.
const QList<QColor> &colourTable()
{
    // The position in this list is the number behind \cf, so the order must not change. Both greys
    // stand in it twice; a lookup finds the first one, 7 or 8.
    static const QList<QColor> c = {
        QColor(0, 0, 0),       QColor(128, 0, 0),   QColor(0, 128, 0),     QColor(128, 128, 0),
        QColor(0, 0, 128),     QColor(128, 0, 128), QColor(0, 128, 128),   QColor(128, 128, 128),
        QColor(192, 192, 192), QColor(255, 0, 0),   QColor(0, 255, 0),     QColor(255, 255, 0),
        QColor(0, 0, 255),     QColor(255, 0, 255), QColor(0, 255, 255),   QColor(192, 192, 192),
        QColor(128, 128, 128), QColor(255, 255, 255)};
    return c;
}

// Holds references to the input, which must outlive it. Its settings are the caller's, not the
// copy in gridRtf whose FixedCols may be corrected.
struct Writer {
    const GridRtfInput &in;
    const GridPrintSettings &s;
    QStringList fonts;
    QByteArray out;

    explicit Writer(const GridRtfInput &input) : in(input), s(input.settings) {}

    void line(const QByteArray &l) { out += l + "\r\n"; }

    // A family missing from the list falls back to font 0. Sizes go out in half points, so 10.5 pt
    // becomes \fs21. Black (0) and colours outside the table (-1) write no \cf and rely on the
    // \cf0 that the callers put in front.
    QByteArray fontCodes(const ReportFontDef &f) const
    {
        QByteArray b = "\\f" + QByteArray::number(std::max<qsizetype>(0, fonts.indexOf(f.family))) + "\\fs" +
                       QByteArray::number(int(std::lround(2 * f.pointSize)));
        if (f.bold)
            b += "\\b";
        if (f.italic)
            b += "\\i";
        if (f.underline)
            b += "\\ul";
        const qsizetype colour = colourTable().indexOf(f.color);
        if (colour > 0)
            b += "\\cf" + QByteArray::number(colour);
        return b;
    }

    void paragraph(const QString &text, const ReportFontDef &f)
    {
        // \pard resets only the paragraph, so bold, italic, underline and colour are switched off
        // by hand before the font's own codes.
        line("\\pard\\nowidctlpar\\cf0\\i0\\b0\\ul0\\strike0" + fontCodes(f) + " " + rtfText(text) + "\\f0\\par");
    }

    void paragraphs(const QStringList &lines, const ReportFontDef &f)
    {
        // No lines means no output at all, not even an empty paragraph.
        if (lines.isEmpty())
            return;
        QByteArray b = "\\pard\\nowidctlpar\\cf0\\i0\\b0\\ul0\\strike0" + fontCodes(f);
        for (const QString &l : lines)
            b += " " + rtfText(l) + "\\par\r\n";
        out += b;
    }

    // Aligns by leading blanks, counted in characters of the width of X plus one pixel. With 80 px
    // and an X of 7 px there is room for 10 characters: a right-aligned "123" gets 10 - 3 - 1 = 6
    // blanks, a centred one 3. Text longer than the room is passed on uncut.
    QByteArray cell(const QString &text, int widthPx, ReportAlign align, const ReportFontDef &f) const
    {
        const int chars = int(widthPx / (textWidth(f, QStringLiteral("X")) + 1));
        const int length = gbkColumns(text);
        QString t = text;
        if (length < chars) {
            if (align == ReportAlign::Right)
                t = QString(std::max(0, chars - length - 1), QLatin1Char(' ')) + t;
            else if (align == ReportAlign::Center)
                t = QString((chars - length) / 2, QLatin1Char(' ')) + t;
        }
        // The \cell mark is written for blank text too, since a row needs as many of them as its
        // definition has \cellx edges.
        return t.trimmed().isEmpty() ? QByteArray("\\cell") : " " + rtfText(t) + "\\cell";
    }
};

} // namespace

QByteArray rtfText(const QString &text)
{
    // The codec matches the \ansicpg936 in the document's first line; the two must change
    // together.
    static QTextCodec *gbk = QTextCodec::codecForName("GBK");
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += '\\';
            out += char(c.unicode());
        } else if (c.unicode() < 0x80) {
            out += char(c.unicode());
        } else if (gbk && gbk->canEncode(c)) {
            out += gbk->fromUnicode(QString(c));
        } else {
            out += "\\u" + QByteArray::number(qint16(c.unicode())) + "?";
        }
    }
    return out;
}

// Needs a data set that is not null; writeGridRtf checks this before calling.
QByteArray gridRtf(const GridRtfInput &in)
{
    Writer w(in);
    GridPrintSettings s = in.settings;
    const QList<GridPrintColumn> &cols = in.columns;
    // A count out of range means no fixed columns at all, rather than the nearest valid count.
    if (s.FixedCols > cols.size() || s.FixedCols < 0)
        s.FixedCols = 0;

    // Rows per page from the portrait page.
    const TPGPage &page = s.Page;
    QSizeF paper = page.printedSizeMm();
    const double lengthPx = gridpx::fromMm(std::max(paper.width(), paper.height()));
    int rowsPerPage = s.RowsPerPage;
    if (rowsPerPage < 1) {
        double room = lengthPx - gridpx::fromMm(page.TopMargin + page.BottomMargin);
        room -= 1.25 * textHeight(s.PageHeadFont) * s.PageHeadExpr.size();
        room -= 1.25 * textHeight(s.PageFootFont) * s.PageFootExpr.size();
        if (!s.PageTitle1.trimmed().isEmpty())
            room -= 1.25 * textHeight(s.PageTitle1Font);
        if (!s.PageTitle2.trimmed().isEmpty())
            room -= 1.25 * textHeight(s.PageTitle2Font);
        room -= 1.5 * textHeight(s.GridHeadExprFont) * s.GridHeadExpr.size();
        room -= 1.5 * textHeight(s.GridFootExprFont) * s.GridFootExpr.size();
        room -= 1.5 * textHeight(s.GridHeadFont);
        // A row is taken as 1.8 text heights. On A4 with 20 mm margins 971 px remain; column
        // titles of text height 15 take 22.5, and 949 / 27 gives 35 rows. The lower limit of 1
        // also keeps the modulo in the row loop from dividing by zero.
        rowsPerPage = std::max(1, int(room / (1.8 * textHeight(s.DataFont))));
    }
    const double available = gridpx::fromMm(paper.width() - page.LeftMargin - page.RightMargin - 2);

    // Fonts: the screen's, sorted, each once.
    QStringList fonts = in.fontFamilies.isEmpty() ? QFontDatabase::families() : in.fontFamilies;
    for (const ReportFontDef *f : {&s.PageHeadFont, &s.PageFootFont, &s.PageTitle1Font, &s.PageTitle2Font,
                                   &s.GridHeadExprFont, &s.GridFootExprFont, &s.GridHeadFont, &s.DataFont})
        fonts << f->family;
    fonts.sort();
    fonts.removeDuplicates();
    // The writer gets the very list the font table is written from, after sorting, as \f numbers
    // are positions in it.
    w.fonts = fonts;

    w.line("{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052\\deftab720");
    {
        // Default paper is printed as A4.
        const QSizeF portrait(std::min(paper.width(), paper.height()), std::max(paper.width(), paper.height()));
        const int number = page.PaperSize() == TPGPage::Default ? 9 : page.paperNumber();
        w.line("\\paperh" + QByteArray::number(mmTwips(portrait.height())) + "\\paperw" +
               QByteArray::number(mmTwips(portrait.width())) + "\\psz" + QByteArray::number(number));
    }
    w.line("\\margl" + QByteArray::number(mmTwips(page.LeftMargin)) + "\\margr" +
           QByteArray::number(mmTwips(page.RightMargin)) + "\\margt" + QByteArray::number(mmTwips(page.TopMargin)) +
           "\\margb" + QByteArray::number(mmTwips(page.BottomMargin)));
    if (page.Orientation() == QPageLayout::Landscape)
        w.line("\\landscape");
    QByteArray table = "{\\fonttbl";
    for (qsizetype i = 0; i < fonts.size(); ++i)
        table += "{\\f" + QByteArray::number(i) + "\\fnil " + rtfText(fonts[i]) + ";}";
    w.line(table + "}");
    QByteArray colours = "{\\colortbl";
    for (const QColor &c : colourTable())
        colours += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue()).toLatin1();
    w.line(colours + "}");
    w.line("\\deflang2052");
    w.line("\\viewkind4\\uc1");

    // Span pages over the grid's widths, fixed columns first on each.
    QList<QList<std::pair<int, int>>> spans; // (column, zoomed width)
    {
        const int n = int(cols.size());
        const int fixed = s.FixedCols;
        double fixedWidth = 0;
        for (int i = 0; i < fixed; ++i)
            fixedWidth += cols[i].width;
        int i = fixed;
        // The second condition yields one span even when all columns are fixed; the break on end
        // == i then ends the loop.
        while (i < n || spans.isEmpty()) {
            double placed = 0, zoom = 1;
            int end = i;
            // The first column is taken even if it is too wide, otherwise the loop would not
            // advance.
            while (end < n && (end == i || fixedWidth + placed + cols[end].width <= available))
                placed += cols[end++].width;
            // A span followed by another is stretched or shrunk to fill the page. With 672 px
            // available, 100 fixed and three columns of 200, two fit (500) and the third does not
            // (700), so the zoom is 572 / 400 = 1.43 and both become 286 wide. The last span is
            // zoomed only on ZoomToPageWidth.
            if (end < n && placed > 0)
                zoom = (available - fixedWidth) / placed;
            else if (s.ZoomToPageWidth && placed > 0)
                zoom = (available - fixedWidth) / placed;
            QList<std::pair<int, int>> span;
            for (int f = 0; f < fixed; ++f)
                span << std::pair{f, cols[f].width};
            // Taking off 0.49 makes this round down for nearly all fractions, 285.7 to 285, so the
            // sum stays within the page. At least 1 px keeps the cell edges rising.
            for (int k = i; k < end; ++k)
                span << std::pair{k, std::max(1, int(std::round(cols[k].width * zoom - 0.49)))};
            spans << span;
            if (end == i)
                break;
            i = end;
            // Without span pages only the first span is printed, and columns that did not fit are
            // left out.
            if (!s.AllowSpanPage)
                break;
        }
    }

    TDataSet *ds = in.data;
    // Paired with EnableControls at the end; a return added in between would have to undo it.
    ds->DisableControls();
    auto head = [&](const QList<std::pair<int, int>> &span) {
        w.paragraphs(s.PageHeadExpr, s.PageHeadFont);
        if (!s.PageTitle1.trimmed().isEmpty())
            w.paragraph(s.PageTitle1, s.PageTitle1Font);
        if (!s.PageTitle2.trimmed().isEmpty())
            w.paragraph(s.PageTitle2, s.PageTitle2Font);
        w.paragraphs(s.GridHeadExpr, s.GridHeadExprFont);
        QByteArray def = "\\trowd\\trgaph108\\trleft-108";
        double right = 0;
        for (const auto &[col, width] : span) {
            // \cellx wants the right edge of a cell, not its width, so widths are summed: 100 and
            // 50 px give 1500 and 2250.
            right += width;
            def += "\\clbrdrt\\brdrw15\\brdrs\\clbrdrl\\brdrw15\\brdrs\\clbrdrb\\brdrw15\\brdrs\\clbrdrr\\brdrw15\\brdrs"
                   "\\cellx" +
                   QByteArray::number(twips(right));
        }
        w.line(def);
        QByteArray title = "\\pard\\nowidctlpar\\cf0\\lang2052\\i0\\b0\\ul0\\strike0" + w.fontCodes(s.GridHeadFont) +
                           "\\intbl";
        for (const auto &[col, width] : span)
            title += w.cell(cols[col].caption, width, cols[col].titleAlignment, s.GridHeadFont);
        w.line(title + "\\row");
        // The data rows carry no font codes and no \trowd of their own: they use the font set here
        // and the cell edges defined above.
        w.line("\\i0\\b0\\ul0\\strike0" + w.fontCodes(s.DataFont));
    };
    for (const auto &span : spans) {
        head(span);
        int rows = 0;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            // Tested before a row is written, so a count that divides evenly gives no page with
            // titles alone: 70 records at 35 per page break once, before the 36th.
            if (rows > 0 && rows % rowsPerPage == 0) {
                w.paragraphs(s.GridFootExpr, s.GridFootExprFont);
                w.paragraphs(s.PageFootExpr, s.PageFootFont);
                w.line("{\\page}");
                head(span);
            }
            QByteArray row = "\\intbl";
            for (const auto &[col, width] : span) {
                // An unknown field gives an empty cell, which keeps the later columns in place.
                TField *f = ds->FindField(cols[col].field);
                row += w.cell(f ? f->DisplayText() : QString(), width, cols[col].alignment, s.DataFont);
            }
            w.line(row + "\\row");
            ++rows;
        }
        w.paragraphs(s.GridFootExpr, s.GridFootExprFont);
        w.line("{\\page}");
    }
    w.line("}");
    ds->First();
    ds->EnableControls();
    return w.out;
}

// A missing or closed data set returns false without touching the error text. The document is
// complete in memory before the file is begun.
bool writeGridRtf(const GridRtfInput &input, const QString &fileName, QString *error)
{
    if (!input.data || !input.data->Active())
        return false;
    const QByteArray doc = gridRtf(input);
    return WholeFile::save(fileName, doc, error);
}

} // namespace qz
