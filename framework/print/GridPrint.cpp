/*
 * Turns a data set and a set of print settings into a banded report in which a table too wide for
 * the page runs on over further sets of pages, here called spans. GridReport::build() settles
 * columns and paper first, then for each span opens its bands, places the columns one by one and
 * closes it with footers and a row count. The bands carry callbacks that share the counters of
 * GridReport: they fill short pages with blank rows, force page breaks and restart page numbers
 * per span. Those counters go back to zero before a run, while the layout made by build() stays.
 * Measures are held in grid pixels and become millimetres when an item or band height is set.
 */
#include "framework/print/GridPrint.h"

#include "framework/print/ReportText.h"
#include "platform/DataSet.h"
#include "platform/Field.h"

#include <QPageSize>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>

namespace qz {

// ---------------------------------------------------------------- page

namespace {

// Gives the portrait size, short side first; SetPaperSize turns it for landscape. Default and
// Custom have no size here and yield an invalid one, so callers must sort them out first.
QSizeF paperMm(TPGPage::TPaperSize size)
{
    switch (size) {
    case TPGPage::Letter: return QPageSize(QPageSize::Letter).size(QPageSize::Millimeter);
    case TPGPage::Legal: return QPageSize(QPageSize::Legal).size(QPageSize::Millimeter);
    case TPGPage::Executive: return QPageSize(QPageSize::Executive).size(QPageSize::Millimeter);
    case TPGPage::A3: return {297, 420};
    case TPGPage::A4: return {210, 297};
    case TPGPage::A5: return {148, 210};
    case TPGPage::B4: return {250, 353};
    case TPGPage::B5: return {176, 250};
    default: return {};
    }
}

} // namespace

// For a named size this overwrites width and length from the table, turned when landscape. Default
// and Custom leave the stored numbers alone, so switching from A4 to Custom starts from 210 by
// 297.
void TPGPage::SetPaperSize(TPaperSize size)
{
    m_paperSize = size;
    if (size == Default || size == Custom)
        return;
    QSizeF mm = paperMm(size);
    if (m_orientation == QPageLayout::Landscape)
        mm.transpose();
    m_width = mm.width();
    m_length = mm.height();
}

void TPGPage::SetOrientation(QPageLayout::Orientation orientation)
{
    m_orientation = orientation;
    // Setting the same paper again derives width and length anew for the new orientation. With
    // Custom nothing is swapped: the width and length given by the caller stand as they are.
    SetPaperSize(m_paperSize);
}

void TPGPage::SetWidth(double mm)
{
    // A named size owns its measures, so a width given for it is ignored. Callers must choose
    // Custom before setting width or length.
    if (m_paperSize == Custom)
        m_width = mm;
}

void TPGPage::SetLength(double mm)
{
    if (m_paperSize == Custom)
        m_length = mm;
}

QSizeF TPGPage::printedSizeMm() const
{
    // Default prints as A4, whatever m_width and m_length hold, and is turned here because
    // SetPaperSize stores nothing for it.
    if (m_paperSize == Default) {
        QSizeF a4(210, 297);
        if (m_orientation == QPageLayout::Landscape)
            a4.transpose();
        return a4;
    }
    return {m_width, m_length};
}

// Puts the short side first, as QPageSize describes paper upright; the turn travels separately
// through reportOrientation(). A custom 300 by 200 sheet becomes 200 by 300 plus Landscape.
QPageSize TPGPage::pageSize() const
{
    const QSizeF s = printedSizeMm();
    return QPageSize(QSizeF(std::min(s.width(), s.height()), std::max(s.width(), s.height())), QPageSize::Millimeter);
}

QPageLayout::Orientation TPGPage::reportOrientation() const
{
    const QSizeF s = printedSizeMm();
    // Judged by the real sides rather than m_orientation, so a wide custom sheet counts as
    // landscape. A square one is portrait.
    return s.width() > s.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

// The numbers follow the enum value alone, not the orientation; Default and Custom both give 0.
int TPGPage::paperNumber() const
{
    switch (m_paperSize) {
    case Letter: return 1;
    case Legal: return 5;
    case Executive: return 7;
    case A3: return 8;
    case A4: return 9;
    case A5: return 11;
    case B4: return 12;
    case B5: return 13;
    default: return 0;
    }
}

QString GridPrintSettings::ColumnsLayoutHint()
{
    return QStringLiteral("ColumnsLayout属性主要用于手工设置字段的显示顺序和宽度\n"
                          "格式为：字段名,显示宽度 ;如果定义此值，则打印时将按照此顺序和宽度打印\n"
                          "如果不定义，则按DBGird实际显示,动态设置字段顺序和宽度");
}

// ------------------------------------------------------ expression lines

ExpressionLineParts SplitExpressionLine(const QString &line)
{
    // "<<Name||Page>>Date" gives left "Name", centre "Page" and right "Date". Text ahead of the
    // first marker has no target yet and is kept in loose, so "Total>>5" gives left "Total" and
    // right "5".
    const QString t = line.trimmed();
    ExpressionLineParts p;
    QString *target = nullptr;
    QString loose;
    QString current;
    // Stores the text gathered since the last marker. A target is assigned, not appended to, so
    // when a marker occurs twice the later text replaces the earlier.
    auto flush = [&] {
        if (target)
            *target = current;
        else
            loose += current;
        current.clear();
    };
    for (qsizetype i = 0; i < t.size(); ++i) {
        // At the last character the view is one character long and matches no marker, so no bounds
        // check is needed.
        const QStringView two = QStringView(t).mid(i, 2);
        QString *next = nullptr;
        if (two == u"<<")
            next = &p.left;
        else if (two == u"||")
            next = &p.centre;
        else if (two == u">>")
            next = &p.right;
        if (next) {
            flush();
            target = next;
            // Steps over the second character of the marker; the loop's own increment takes the
            // first.
            ++i;
            continue;
        }
        current += t.at(i);
    }
    flush();
    // Text that follows no marker goes with the left part.
    p.left = (p.left + loose).trimmed();
    p.centre = p.centre.trimmed();
    p.right = p.right.trimmed();
    // A line with no text still yields an expression, a quoted blank, so callers get at least one
    // non-empty part.
    if (p.left.isEmpty() && p.centre.isEmpty() && p.right.isEmpty())
        p.left = QStringLiteral("' '");
    return p;
}

// ------------------------------------------------------------ panel text

QStringList panelEntriesToText(QList<PanelTextEntry> entries, int charWidth)
{
    // Guards the divisions below; with a width of 1, pixel positions become column numbers
    // directly.
    if (charWidth <= 0)
        charWidth = 1;
    auto key = [](const PanelTextEntry &e) {
        // Numbers are padded to four places so that comparing strings orders them by value: "   5"
        // comes before "  12", where "5" and "12" would sort the other way round. Top leads, then
        // left, height and text, which puts the highest entry first.
        return QString::asprintf("%4d,%4d;%4d\\", e.top, e.left, e.height) + e.text;
    };
    std::sort(entries.begin(), entries.end(),
              [&](const PanelTextEntry &a, const PanelTextEntry &b) { return key(a) < key(b); });
    QStringList lines;
    // Each pass takes the topmost entry left and gathers those that begin above its lower edge.
    // With top 10 and height 16, entries with a top up to 25 join the line and one at 26 starts a
    // later line. Taking the first entry outright guarantees the loop ends even for a height of
    // zero.
    while (!entries.isEmpty()) {
        const PanelTextEntry first = entries.takeFirst();
        QList<std::pair<int, QString>> line{{first.left / charWidth, first.text}};
        for (qsizetype i = 0; i < entries.size();) {
            if (entries[i].top < first.top + first.height) {
                line << std::pair{entries[i].left / charWidth, entries[i].text};
                entries.removeAt(i);
            } else {
                ++i;
            }
        }
        // The entries were gathered by top, so they are put in reading order here; entries in the
        // same column keep their order.
        std::stable_sort(line.begin(), line.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        QString text;
        for (const auto &[column, part] : line) {
            // Column 3 pads the text to four characters, so the part starts at index 4, and column
            // 0 still gets one leading blank. When earlier text already reaches that far, one
            // blank separates the parts and the rest of the line shifts right.
            if (text.size() < column + 1)
                text = text.leftJustified(column + 1, QLatin1Char(' '));
            else
                text += QLatin1Char(' ');
            text += part;
        }
        // Lines of blanks alone are dropped, so vertical gaps in the panel do not show in the
        // result.
        if (!text.trimmed().isEmpty())
            lines << text;
    }
    return lines;
}

// ------------------------------------------------------------- measures

double gridpx::textWidth(const ReportFontDef &font, const QString &text)
{
    // The measure comes back in report units; the ratio of the two PerInch values turns it into
    // grid pixels, the unit of column widths.
    return reportTextWidth(font.toFont(), text) * PerInch / reportunits::PerInch;
}

double gridpx::textHeight(const ReportFontDef &font)
{
    return reportLineHeight(font.toFont()) * PerInch / reportunits::PerInch;
}

int gbkColumns(const QString &text)
{
    // Counts display columns, not characters: ASCII takes one and anything else two, so "A中" is 3.
    // The low half of a surrogate pair is skipped, which makes the pair count once, as two
    // columns.
    int n = 0;
    for (const QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        n += c.unicode() < 0x80 ? 1 : 2;
    }
    return n;
}

// ---------------------------------------------------------------- build

namespace {

using gridpx::textHeight;
using gridpx::textWidth;
using gridpx::toMm;

ReportAlign alignOf(TAlignment a)
{
    switch (a) {
    case TAlignment::taRightJustify: return ReportAlign::Right;
    case TAlignment::taCenter: return ReportAlign::Center;
    default: return ReportAlign::Left;
    }
}

// "field,rest" lines: the rest for the field, compared without regard to case.
bool lineFor(const QStringList &lines, const QString &field, QString *rest)
{
    // The first matching line wins and only its first comma splits, so the rest may hold commas.
    // "Qty,>>Sum(Qty)" gives ">>Sum(Qty)" for Qty. A line without a comma also matches, with an
    // empty rest, and *rest is left untouched when nothing matches.
    for (const QString &l : lines) {
        const qsizetype comma = l.indexOf(QLatin1Char(','));
        const QString name = (comma < 0 ? l : l.left(comma)).trimmed();
        if (name.compare(field.trimmed(), Qt::CaseInsensitive) == 0) {
            *rest = comma < 0 ? QString() : l.mid(comma + 1).trimmed();
            return true;
        }
    }
    return false;
}

// An empty list counts as blank too, so callers can take a true result as "setting not given".
bool isBlank(const QStringList &lines)
{
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty())
            return false;
    return true;
}

QColor lightGrey() { return QColor(0x80, 0x80, 0x80); }

ReportFrame cellFrame(bool left, bool top, bool right, bool bottom)
{
    ReportFrame f;
    f.left = left;
    f.top = top;
    f.right = right;
    f.bottom = bottom;
    f.width = 0.75; // one pixel at 96 dpi
    return f;
}

// Takes grid pixels and sets up a fixed, single-line, see-through box. Callers that want an item
// to grow with its text or to have a background must switch autoSize or transparent afterwards.
template <class T> T *placeText(ReportBand *band, const QString &name, double left, double top, double width,
                                double height, const ReportFontDef &font)
{
    T *t = band->add<T>(name, QRectF(toMm(left), toMm(top), toMm(width), toMm(height)));
    t->font = font;
    t->autoSize = false;
    t->wordWrap = false;
    t->transparent = true;
    return t;
}

} // namespace

// Working state while the columns of one span are placed, replaced by a fresh one in startSpan.
// Because the run of equal captions and totals is remembered here, merged cells cannot reach
// across spans. filler and fillerFoot are null when rows are grouped, group and groupFoot when
// they are not.
struct SpanPlacing {
    ReportBand *titleBand = nullptr; // titles of this span
    ReportBand *rows = nullptr;
    ReportBand *rowsFoot = nullptr;
    ReportBand *filler = nullptr;
    ReportBand *fillerFoot = nullptr;
    ReportBand *group = nullptr;
    ReportBand *groupFoot = nullptr;
    double titleTop = 0;
    // TitleGroup caption cell in the upper row.
    ReportLabel *captionCell = nullptr;
    QString caption;
    // Last total and page-total cell with their expressions.
    ReportExprItem *lastTotal = nullptr;
    QString lastTotalExpr;
    ReportExprItem *lastPageTotal = nullptr;
    QString lastPageTotalExpr;
    double spanWidth = 0;
};

// Starts from the grid's columns or the visible fields, then lets ColumnsLayout pick, order and
// size them. Columns the layout does not name are left out, and a name listed twice prints twice.
// If no layout line is usable the result is empty, and build() gives up.
QList<GridPrintColumn> GridReport::chooseColumns(const GridPrintSettings &s, const GridPrintSource &src,
                                                 double charWidth)
{
    QList<GridPrintColumn> all;
    if (src.fromGrid) {
        all = src.gridColumns;
    } else if (src.data) {
        for (TField *f : src.data->Fields()) {
            if (!f->Visible())
                continue;
            GridPrintColumn c;
            c.field = f->FieldName();
            c.caption = f->DisplayLabel();
            // DisplayWidth is in characters: 10 characters at 8.4 pixels make a column of 84.
            c.width = int(std::lround(f->DisplayWidth() * charWidth));
            c.alignment = alignOf(f->Alignment());
            c.titleAlignment = ReportAlign::Center;
            all << c;
        }
    }
    if (isBlank(s.ColumnsLayout))
        return all;
    QList<GridPrintColumn> laid;
    for (const QString &line : s.ColumnsLayout) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma < 0)
            continue;
        const QString field = line.left(comma).trimmed();
        bool ok = false;
        const int width = line.mid(comma + 1).trimmed().toInt(&ok);
        // Lines without a whole, positive width are passed over instead of stopping the layout.
        if (!ok || width <= 0)
            continue;
        // The layout names its fields exactly.
        auto it = std::find_if(all.begin(), all.end(), [&](const GridPrintColumn &c) { return c.field == field; });
        if (it == all.end())
            continue;
        GridPrintColumn c = *it;
        c.width = width;
        laid << c;
    }
    return laid;
}

GridReport::GridReport(const GridPrintSettings &settings, const GridPrintSource &source, bool exporting)
    : m_s(settings), m_src(source), m_exporting(exporting), m_report(std::make_unique<Report>()),
      m_engine(std::make_unique<ReportEngine>(*m_report))
{
    // The engine gets its page numbers through pageNumber() and pageCount() of this object, which
    // restate them per span.
    m_engine->setPageContext(this);
    m_engine->beforeReport = [this] { resetCounters(); };
}

GridReport::~GridReport() = default;

// Must cover every counter the band callbacks change, or a second run would start with the
// leftovers of the first. RowsPerPage is a result of build() and is rightly not among them.
void GridReport::resetCounters()
{
    m_currentSpan = 0;
    m_spanIndex = 0;
    m_spanPageCounter = 0;
    m_printedRecords = 0;
    m_rowsOnPage = 0;
    m_fillerRows = 0;
    m_pageFull = false;
    m_fillerPrinted = false;
    m_atEnd = false;
    m_breakAfterTotals = false;
    m_masterRecords = 0;
}

int GridReport::pageNumber() const
{
    const int page = m_engine->pageNumber();
    if (m_src.master)
        return m_extraSpans > 0 ? (page + 1) / (m_extraSpans + 1) : page;
    // With several spans the page number restarts at 1 in each, as the pages of a later span lie
    // beside those of the first. The engine's own number serves while there is one span or the
    // span counter stands at zero.
    return (m_extraSpans == 0 || m_spanPageCounter == 0) ? page : m_spanPageCounter;
}

int GridReport::pageCount() const
{
    const int counted = m_engine->pageCount();
    // Divides by the number of spans, taking them to be equally long: 6 printed pages in 2 spans
    // are reported as 3. The minimum of 1 covers a count that is still zero.
    return std::max(1, m_extraSpans > 0 ? counted / (m_extraSpans + 1) : counted);
}

// Stacks the lines from top downwards and returns the position below the last, for the caller to
// build on. A line gives up to three items, each across the full width and told apart by
// alignment. quarterGap lowers the text by a quarter line without changing the line pitch.
double GridReport::addExpressionLines(ReportBand *band, const QStringList &lines, const ReportFontDef &font,
                                      double top, bool quarterGap)
{
    const double h = textHeight(font);
    int n = 0;
    for (const QString &line : lines) {
        const ExpressionLineParts parts = SplitExpressionLine(line);
        const double y = top + (quarterGap ? h / 4 : 0);
        const std::pair<const QString *, ReportAlign> placed[] = {
            {&parts.left, ReportAlign::Left}, {&parts.centre, ReportAlign::Center}, {&parts.right, ReportAlign::Right}};
        for (const auto &[text, align] : placed) {
            if (text->isEmpty())
                continue;
            auto *e = placeText<ReportExprItem>(band, QStringLiteral("Expr%1").arg(++n), 0, y, m_available, h, font);
            e->expression = *text;
            e->autoSize = true;
            e->alignToBand = true;
            e->alignment = align;
        }
        top += h;
    }
    return top;
}

void GridReport::buildPageHeader()
{
    ReportBand *ph = m_report->addBand(BandKind::PageHeader, QStringLiteral("PageHeader"));
    double h = addExpressionLines(ph, m_s.PageHeadExpr, m_s.PageHeadFont, 0, false);
    if (!m_s.PageHeadExpr.isEmpty())
        h += 5;
    ph->heightMm = toMm(h);
    // Runs at the head of each page. RowsFoot has already moved m_spanIndex on when a span ends,
    // and here m_currentSpan catches up, so the two differ only between the end of a span and its
    // next page.
    ph->beforePrint = [this](ReportBand &, bool &) {
        if (m_spanIndex != m_currentSpan)
            m_currentSpan = m_spanIndex;
        ++m_spanPageCounter;
    };
}

// Adds below what the band already holds, so grid footer contents must be in place, with the
// height set, before this is called.
void GridReport::addPageFootLines(ReportBand *band)
{
    const double h = addExpressionLines(band, m_s.PageFootExpr, m_s.PageFootFont, gridpx::fromMm(band->heightMm), false);
    band->heightMm = toMm(h);
}

void GridReport::buildGridHeader(ReportBand *band, bool titles)
{
    // Goes on from the present height, so page header lines or a group title already in the band
    // stay above.
    double y = gridpx::fromMm(band->heightMm);
    if (titles) {
        for (const auto &[text, font] : {std::pair{m_s.PageTitle1, m_s.PageTitle1Font},
                                         std::pair{m_s.PageTitle2, m_s.PageTitle2Font}}) {
            if (text.trimmed().isEmpty())
                continue;
            const double h = textHeight(font);
            auto *l = placeText<ReportLabel>(band, QStringLiteral("Title"), 0, y, m_available, h, font);
            l->caption = text;
            l->autoSize = true;
            l->alignToBand = true;
            l->alignment = ReportAlign::Center;
            y += 1.25 * h;
        }
    }
    if (m_src.headPanel) {
        // A panel takes the place of GridHeadExpr. It draws from y down and returns the height it
        // used, not its end position.
        y += m_src.headPanel(*band, y);
    } else if (!m_s.GridHeadExpr.isEmpty()) {
        y = addExpressionLines(band, m_s.GridHeadExpr, m_s.GridHeadExprFont, y, true) + 3;
    }
    band->heightMm = toMm(y);
}

// Starts at top and lets the band only grow, so cells already placed in it keep their room.
void GridReport::buildGridFooter(ReportBand *band, double top)
{
    double y = top;
    if (m_src.footPanel)
        y += m_src.footPanel(*band, y);
    else if (!m_s.GridFootExpr.isEmpty())
        y = addExpressionLines(band, m_s.GridFootExpr, m_s.GridFootExprFont, y, true) + 3;
    band->heightMm = std::max(band->heightMm, toMm(y));
}

// Lays out the whole report and returns false when there is nothing to print: no open data set, no
// usable column, or no rows without a master. With a master an empty list is accepted, since other
// master records may have rows. It moves the data set to its first record and alters m_s,
// including paper orientation and RowsPerPage.
bool GridReport::build()
{
    TDataSet *ds = m_src.data;
    if (!ds || !ds->Active())
        return false;
    if (m_src.master && !m_src.master->Active())
        return false;
    ds->First();
    if (ds->Eof() && !m_src.master)
        return false;
    m_data = ds;
    try {
        m_recordCount = ds->RecordCount();
    } catch (...) {
        // A data set that cannot count its rows still prints; -1 just turns progress reports off.
        m_recordCount = -1;
    }
    const double charWidth = textWidth(m_s.DataFont, QStringLiteral("X")) + 1;
    m_columns = chooseColumns(m_s, m_src, charWidth);
    if (m_columns.isEmpty())
        return false;
    if (m_s.FixedCols > m_columns.size() || m_s.FixedCols < 0)
        m_s.FixedCols = 0;
    // Kept apart because closeSpan overwrites m_s.RowsPerPage, yet has to know for later spans
    // whether the number was asked for or worked out.
    m_rowsPerPageAsked = m_s.RowsPerPage;

    Report &r = *m_report;
    r.setDataSet(QStringLiteral("GridData"), ds);
    for (auto it = m_src.namedDataSets.cbegin(); it != m_src.namedDataSets.cend(); ++it)
        if (it.value() && !it.key().isEmpty())
            r.setDataSet(it.key(), it.value());
    auto pageWidthPx = [&] {
        const QSizeF mm = m_s.Page.printedSizeMm();
        return gridpx::fromMm(mm.width() - m_s.Page.LeftMargin - m_s.Page.RightMargin);
    };
    m_available = pageWidthPx();
    // A text export measures its line in characters, so the width of the paper no longer matters.
    if (m_exporting && m_s.ExportTxtColsPerRow > 0)
        m_available = m_s.ExportTxtColsPerRow * textWidth(m_s.DataFont, QStringLiteral("X"));
    double total = 0;
    for (const GridPrintColumn &c : m_columns)
        total += c.width;
    // Turns the page before anything takes its size from m_s.Page or m_available; the bands below
    // are built to the final width.
    if (m_s.AutoPageVertToHorz && m_s.Page.Orientation() == QPageLayout::Portrait &&
        m_s.Page.PaperSize() != TPGPage::Default && total > m_available) {
        m_s.Page.SetOrientation(QPageLayout::Landscape);
        if (!(m_exporting && m_s.ExportTxtColsPerRow > 0))
            m_available = pageWidthPx();
    }

    // The report: page, title, font, detail band, page header.
    r.pageSize = m_s.Page.pageSize();
    r.orientation = m_s.Page.reportOrientation();
    r.marginsMm = QMarginsF(m_s.Page.LeftMargin, m_s.Page.TopMargin, m_s.Page.RightMargin, m_s.Page.BottomMargin);
    r.title = m_s.PageTitle2.isEmpty() ? m_s.PageTitle1 : m_s.PageTitle2;
    r.font = m_s.DataFont;
    r.printLastPageFooter = m_s.PrintLastPageFooter;
    buildPageHeader();
    ReportBand *titles = m_report->addBand(BandKind::Child, QStringLiteral("SpanTitles"));
    titles->heightMm = 0;
    m_report->band(QStringLiteral("PageHeader"))->child = titles->name;
    // Chooses the column titles at print time: the page header leads to this empty band, which
    // leads on to the Title band of the span being printed. That way each page shows the titles of
    // its own columns.
    titles->beforePrint = [this](ReportBand &b, bool &) { b.child = QStringLiteral("Title%1").arg(m_spanIndex); };
    ReportBand *detail = r.addBand(BandKind::Detail, QStringLiteral("Detail"));
    detail->heightMm = 0;
    if (m_src.master) {
        r.setDataSet(QStringLiteral("Master"), m_src.master);
        r.masterLink = QStringLiteral("Master");
        // A new master record prints its spans from the first again, so the span position is reset
        // here as well as at the start of the run.
        detail->beforePrint = [this](ReportBand &, bool &) {
            m_currentSpan = 0;
            m_spanIndex = 0;
            // Each master record after the first starts a page when asked
            // or when the list spans.
            if (++m_masterRecords > 1 && (m_s.MasterForceNewPage || m_extraSpans > 0))
                m_engine->newPage();
        };
    } else {
        buildGridHeader(m_report->band(QStringLiteral("PageHeader")), true);
    }

    m_cellH = (1 + m_s.RowSpace) * textHeight(m_s.DataFont);
    m_titleH = (1 + m_s.RowSpace) * textHeight(m_s.GridHeadFont);

    // Span pages: fixed columns at the left of each, the others as they fit.
    const int n = int(m_columns.size());
    int fixed = m_s.FixedCols;
    double fixedWidth = 0;
    for (int i = 0; i < fixed; ++i)
        fixedWidth += m_columns[i].width;
    // Fixed columns repeat on each span. If they alone overfill the page no other column could be
    // placed, so they become ordinary columns.
    if (fixed > 0 && fixedWidth > m_available) {
        fixed = 0;
        m_s.FixedCols = 0;
        fixedWidth = 0;
    }
    // Finds the factor for the movable columns of a span. With 700 available, 100 fixed and
    // columns of 200, 250 and 300, the third does not fit, so the first two are stretched by 600 /
    // 450 = 1.33 to fill the page. A first column too wide by itself is shrunk to the room left.
    // The last span is stretched only when ZoomToPageWidth is set.
    auto zoomFrom = [&](int start) {
        double placed = 0;
        for (int i = start; i < n; ++i) {
            if (fixedWidth + placed + m_columns[i].width > m_available) {
                const double room = m_available - fixedWidth;
                return placed > 0 ? room / placed : room / m_columns[i].width;
            }
            placed += m_columns[i].width;
        }
        if (m_s.ZoomToPageWidth && placed > 0)
            return (m_available - fixedWidth) / placed;
        return 1.0;
    };
    int span = 0;
    SpanPlacing placing;
    double left = 0;
    double zoom = 1;
    auto startSpan = [&](int from) {
        placing = SpanPlacing();
        // The bands must exist before they are looked up by name below. A lookup that finds none
        // gives null, which is how the filler or group pointers tell what kind of span this is.
        openSpan(span);
        placing.titleBand = m_report->band(QStringLiteral("Title%1").arg(span));
        placing.rows = m_report->band(QStringLiteral("Rows%1").arg(span));
        placing.rowsFoot = m_report->band(QStringLiteral("RowsFoot%1").arg(span));
        placing.filler = m_report->band(QStringLiteral("Filler%1").arg(span));
        placing.fillerFoot = m_report->band(QStringLiteral("FillerFoot%1").arg(span));
        placing.group = m_report->band(QStringLiteral("Group%1").arg(span));
        placing.groupFoot = m_report->band(QStringLiteral("GroupFoot%1").arg(span));
        // Column titles normally hang under the page header. With a master they go to the head of
        // the rows, to print per master record, and with a group title they go below that title;
        // the later choice wins.
        if (m_src.master)
            placing.titleBand = m_report->band(QStringLiteral("RowsHead%1").arg(span));
        if (placing.group && !m_s.GroupTitleExpr.trimmed().isEmpty())
            placing.titleBand = placing.group;
        if (m_src.master && span == 0)
            buildGridHeader(placing.titleBand, true);
        // Read only now, because the grid header above may just have made the band taller.
        placing.titleTop = gridpx::fromMm(placing.titleBand->heightMm);
        m_spans << QList<int>();
        m_spanWidths << QList<int>();
        zoom = zoomFrom(from);
        left = 0;
        for (int i = 0; i < fixed; ++i) {
            placeColumn(span, i, left, m_columns[i].width, true, placing);
            left += m_columns[i].width;
        }
    };
    startSpan(fixed);
    // Makes sure a span takes at least one movable column, so an oversized column cannot open
    // spans without end.
    bool placedOnSpan = false;
    for (int i = fixed; i < n; ++i) {
        const int w = m_columns[i].width;
        if (placedOnSpan && left + w > m_available + 1e-6) {
            // Without leave to span, the first column that does not fit ends the table and the
            // rest are not printed.
            if (!m_s.AllowSpanPage)
                break;
            // The old span must be closed before startSpan replaces placing and, with it, the
            // width needed here.
            closeSpan(span, placing.spanWidth);
            ++span;
            ++m_extraSpans;
            startSpan(i);
            placedOnSpan = false;
        }
        // Rounds down unless the fraction is about .99 or more, so the widths do not add up past
        // the page: 266.67 gives 266 and 333.33 gives 333. An unzoomed whole width is unchanged.
        const int zoomed = int(std::lround(std::round(w * zoom - 0.49)));
        placeColumn(span, i, left, std::max(1, zoomed), false, placing);
        left += std::max(1, zoomed);
        placedOnSpan = true;
    }
    closeSpan(span, placing.spanWidth);
    return true;
}

// Creates the bands of one span, empty, under names ending in the span number; startSpan and
// closeSpan find them by these names. The Rows band goes through GridData once per span, so the
// records are read again for each set of columns.
ReportBand *GridReport::openSpan(int span)
{
    Report &r = *m_report;
    const QString s = QString::number(span);
    ReportBand *title = r.addBand(BandKind::Child, QStringLiteral("Title") + s);
    title->heightMm = 0;
    title->tag = span;
    ReportBand *rows = r.addBand(BandKind::SubDetail, QStringLiteral("Rows") + s);
    rows->link = QStringLiteral("GridData");
    rows->master = QStringLiteral("Detail");
    rows->header = QStringLiteral("RowsHead") + s;
    rows->footer = QStringLiteral("RowsFoot") + s;
    ReportBand *head = r.addBand(BandKind::Child, rows->header);
    head->heightMm = 0;
    // Each span page after the first starts on a new page.
    head->forceNewPage = span > 0;
    ReportBand *foot = r.addBand(BandKind::Child, rows->footer);
    foot->heightMm = 0;
    // The end of the rows ends the span. Page numbering restarts unless this was the last span,
    // and the raised index makes the next page header choose the next titles.
    foot->beforePrint = [this](ReportBand &, bool &) {
        if (m_extraSpans != m_currentSpan)
            m_spanPageCounter = 0;
        ++m_spanIndex;
    };
    rows->afterPrint = [this](ReportBand &, bool printed) {
        if (!printed)
            return;
        ++m_rowsOnPage;
        // Look ahead: at the end the last page is filled with blank rows.
        m_data->Next();
        if (m_data->Eof()) {
            m_atEnd = true;
            // With 20 rows per page and 13 on the last, 7 blank rows follow. With RowsPerPage at 0
            // the number is negative, which moreRows treats as none.
            m_fillerRows = m_s.RowsPerPage - m_rowsOnPage;
        } else {
            m_data->Prior();
            m_atEnd = false;
            m_fillerRows = 0;
        }
        ++m_printedRecords;
        // Rows are counted over all spans: 25 printed of 50 records in 2 spans is 25 percent. The
        // value stops at 99 because this is not yet the end of the run. A master has no total to
        // measure against, as m_recordCount covers one detail list.
        if (!m_src.master && m_recordCount > 0 && m_engine->progress)
            m_engine->progress(int(std::min<qint64>(
                99, m_printedRecords * 100 / (qint64(m_extraSpans + 1) * m_recordCount))));
    };
    if (!m_s.GroupExpr.isEmpty()) {
        // Groups of rows: a title line at each change, their totals below.
        ReportBand *group = r.addBand(BandKind::GroupHeader, QStringLiteral("Group") + s);
        group->groupExpression = m_s.GroupExpr;
        group->master = rows->name;
        group->footer = QStringLiteral("GroupFoot") + s;
        group->heightMm = 0;
        if (!m_s.GroupTitleExpr.trimmed().isEmpty()) {
            const double h = textHeight(m_s.GroupFont);
            auto *e = placeText<ReportExprItem>(group, QStringLiteral("GroupTitle"), 0, h / 4, m_available, h,
                                                m_s.GroupFont);
            e->expression = m_s.GroupTitleExpr;
            e->autoSize = true;
            group->heightMm = toMm(1.5 * h);
        }
        ReportBand *groupFoot = r.addBand(BandKind::GroupFooter, group->footer);
        groupFoot->heightMm = 0;
        // Grouped rows flow freely, so no filler bands are made; placeColumn and startSpan rely on
        // their absence.
        return title;
    }
    ReportBand *filler = r.addBand(BandKind::SubDetail, QStringLiteral("Filler") + s);
    filler->master = rows->name;
    filler->footer = QStringLiteral("FillerFoot") + s;
    // Asked after each data row, as Rows is the master of this band. In the middle of a page both
    // conditions fail and nothing happens. A full page gives one unprinted pass, and the end of
    // the data gives one pass per missing row.
    filler->moreRows = [this] {
        m_pageFull = m_s.RowsPerPage > 0 && m_rowsOnPage >= m_s.RowsPerPage;
        return m_pageFull || m_fillerRows > 0;
    };
    filler->beforePrint = [this](ReportBand &, bool &print) {
        if (m_pageFull) {
            // A full page: no blank row; the next row starts a new page
            // once the page totals are out.
            print = false;
            // Clearing the counters makes the next moreRows call return false, so this pass
            // happens once.
            m_rowsOnPage = 0;
            m_fillerRows = 0;
            // No break after the last row, or an empty page would follow.
            m_breakAfterTotals = !m_atEnd;
            m_fillerPrinted = true;
            return;
        }
        --m_fillerRows;
        m_fillerPrinted = true;
    };
    ReportBand *fillerFoot = r.addBand(BandKind::Child, filler->footer);
    fillerFoot->heightMm = 0;
    fillerFoot->beforePrint = [this](ReportBand &, bool &print) {
        // Page totals close a page: a full one, or the last.
        print = m_s.SumOnEachPage && m_fillerPrinted;
        // Cleared at once, so the next row in mid-page does not bring out totals again.
        m_fillerPrinted = false;
    };
    fillerFoot->afterPrint = [this](ReportBand &, bool printed) {
        if (printed)
            m_rowsOnPage = 0;
        // Stands apart from the printed test: with a set number of rows but no page totals, the
        // band is not printed and the page must still break.
        if (m_breakAfterTotals)
            m_engine->newPage();
        m_breakAfterTotals = false;
    };
    return title;
}

// Adds one column to the bands of a span: title, data cell, blank filler cell and any totals.
// Columns must come in from left to right, since equal captions and totals are merged with the
// cell placed just before.
void GridReport::placeColumn(int span, int col, double left, int width, bool fixed, SpanPlacing &p)
{
    const GridPrintColumn &c = m_columns[col];
    m_spans[span] << col;
    m_spanWidths[span] << width;
    const bool grid = m_s.PrintGridLine;
    // Cells are one pixel wider than their column so that neighbouring borders coincide: a column
    // of 80 at 0 ends at 81, and the next starts at 80. The top of -1 and the band height of
    // m_cellH - 1 do the same between rows.
    const double w = width + 1;
    const bool grouped = !m_exporting && !isBlank(m_s.TitleGroup);

    // Title, with a caption cell above it when TitleGroup names its field.
    double titleTop = p.titleTop;
    double titleHeight = m_titleH;
    if (grouped) {
        QString caption;
        if (lineFor(m_s.TitleGroup, c.field, &caption)) {
            // The same caption as the column before widens that cell instead of adding one. The
            // added width is w - 1, as the shared border pixel is already there.
            if (p.captionCell && caption == p.caption) {
                QRectF rc = p.captionCell->rectMm;
                rc.setWidth(rc.width() + toMm(w - 1));
                p.captionCell->rectMm = rc;
            } else {
                auto *cell = placeText<ReportLabel>(p.titleBand, QStringLiteral("Caption"), left, titleTop, w,
                                                    m_titleH, m_s.GridHeadFont);
                cell->caption = caption;
                cell->alignment = ReportAlign::Center;
                // No bottom border, because the top border of the title below overlaps this edge
                // and draws the line.
                cell->frame = cellFrame(grid, true, grid, false);
                if (m_s.GridHeadBColor != QColor(Qt::white)) {
                    cell->transparent = false;
                    cell->color = m_s.GridHeadBColor;
                }
                p.captionCell = cell;
                p.caption = caption;
            }
            titleTop += m_titleH - 1;
        } else {
            // A column without a caption fills both title rows: with m_titleH at 20, captions
            // cover 0 to 20 and titles 19 to 39, so this one is 39 high. Forgetting the caption
            // keeps the same text further right from merging across the gap.
            titleHeight = 2 * m_titleH - 1;
            p.captionCell = nullptr;
            p.caption.clear();
        }
    }
    auto *title =
        placeText<ReportLabel>(p.titleBand, QStringLiteral("Head"), left, titleTop, w, titleHeight, m_s.GridHeadFont);
    title->caption = c.caption;
    title->alignment = m_src.fromGrid || !isBlank(m_s.ColumnsLayout) ? c.titleAlignment : ReportAlign::Center;
    title->frame = cellFrame(grid, true, grid, true);
    if (m_s.GridHeadBColor != QColor(Qt::white)) {
        title->transparent = false;
        title->color = m_s.GridHeadBColor;
    }
    const double bandH = p.titleTop + (grouped ? 2 * m_titleH - 1 : m_titleH - 1);
    p.titleBand->heightMm = std::max(p.titleBand->heightMm, toMm(bandH));

    // Data cell.
    auto *cell = placeText<ReportDataText>(p.rows, QStringLiteral("Cell"), left, -1, w, m_cellH, m_s.DataFont);
    cell->field = c.field;
    cell->alignment = c.alignment;
    cell->frame = grid ? cellFrame(true, !m_exporting, true, true) : ReportFrame();
    // White stands for no colour; such cells stay transparent.
    if (fixed && m_s.FixedColor != QColor(Qt::white)) {
        cell->transparent = false;
        cell->color = m_s.FixedColor;
    }
    p.rows->heightMm = toMm(m_cellH - 1);
    p.spanWidth += width;

    // Blank bordered filler cell.
    if (p.filler) {
        auto *blank = placeText<ReportLabel>(p.filler, QStringLiteral("Blank"), left, -1, w, m_cellH, m_s.DataFont);
        blank->caption = QStringLiteral(" ");
        blank->frame = cellFrame(grid, grid, grid, grid);
        if (fixed && m_s.FixedColor != QColor(Qt::white)) {
            blank->transparent = false;
            blank->color = m_s.FixedColor;
        }
        p.filler->heightMm = toMm(m_cellH - 1);
    }

    // Places the total cell of this column in the given band. "Qty,>>Sum(Qty)" prints Sum(Qty) to
    // the right in column Qty. A column without a line gets a blank cell, so the row of borders
    // has no hole, and last becomes null to end a run of equal totals.
    auto sumCell = [&](const QStringList &lines, ReportBand *band, ReportExprItem *&last, QString &lastExpr,
                       bool pageTotal) {
        QString expr;
        const bool hasLine = lineFor(lines, c.field, &expr);
        ReportAlign align = c.alignment;
        for (const auto &[mark, a] : {std::pair{QStringLiteral("<<"), ReportAlign::Left},
                                      std::pair{QStringLiteral("||"), ReportAlign::Center},
                                      std::pair{QStringLiteral(">>"), ReportAlign::Right}}) {
            if (expr.startsWith(mark)) {
                // The mark is taken off before the comparison below, so totals that differ only in
                // alignment merge and keep that of the first.
                expr = expr.mid(2).trimmed();
                align = a;
                break;
            }
        }
        if (expr.isEmpty())
            expr = QStringLiteral("' '");
        if (hasLine && last && expr == lastExpr) {
            // Equal neighbours make one cell.
            QRectF rc = last->rectMm;
            rc.setWidth(rc.width() + toMm(w - 1));
            last->rectMm = rc;
            return;
        }
        auto *e = placeText<ReportExprItem>(band, QStringLiteral("Sum"), left, -1, w, m_cellH, m_s.SumFont);
        e->expression = expr;
        e->alignment = align;
        // Ties the expression to the rows of this span; together with the reset after printing,
        // each total starts afresh.
        e->master = p.rows->name;
        e->resetAfterPrint = true;
        if (pageTotal)
            e->frame = cellFrame(grid, true, grid, true);
        else
            e->frame = grid ? cellFrame(true, !m_exporting, true, true) : cellFrame(false, true, false, true);
        if (m_s.SumBColor != QColor(Qt::white)) {
            e->transparent = false;
            e->color = m_s.SumBColor;
        }
        band->heightMm = std::max(band->heightMm, toMm(m_cellH - 1));
        last = hasLine ? e : nullptr;
        lastExpr = expr;
    };
    // With groups and GroupSumExpr given, closeSpan fills the same foot band with those lines
    // instead.
    if (!isBlank(m_s.SumTotalColumn) && (m_s.GroupExpr.isEmpty() || isBlank(m_s.GroupSumExpr)))
        sumCell(m_s.SumTotalColumn, p.rowsFoot, p.lastTotal, p.lastTotalExpr, false);
    // Page totals close each page, or with groups each group.
    if ((m_s.SumOnEachPage || p.group) && !isBlank(m_s.SumPageColumn))
        sumCell(m_s.SumPageColumn, p.group ? p.groupFoot : p.fillerFoot, p.lastPageTotal, p.lastPageTotalExpr, true);
}

// Finishes a span once its columns are placed, because it needs the final heights of its title and
// total bands. Either the list flows freely and the grid footer follows the last row, or pages
// have a fixed number of rows and the grid footer sits in the page footer. The page footer is
// shared: the first span closed creates it.
void GridReport::closeSpan(int span, double spanWidth)
{
    Report &r = *m_report;
    ReportBand *foot = r.band(QStringLiteral("RowsFoot%1").arg(span));
    ReportBand *pageFoot = r.firstBand(BandKind::PageFooter);
    if (!m_s.GroupExpr.isEmpty() || (!m_s.SumOnEachPage && m_rowsPerPageAsked < 1)) {
        double top = gridpx::fromMm(foot->heightMm);
        if (!m_s.GroupExpr.isEmpty() && !isBlank(m_s.GroupSumExpr)) {
            const double h = textHeight(m_s.GroupFont);
            for (const QString &line : m_s.GroupSumExpr) {
                auto *e = placeText<ReportExprItem>(foot, QStringLiteral("GroupSum"), 0, top + h / 4, m_available,
                                                    h, m_s.GroupFont);
                e->expression = line;
                e->autoSize = true;
                e->master = QStringLiteral("Rows%1").arg(span);
                top += 1.25 * h;
            }
            foot->heightMm = toMm(top);
        }
        buildGridFooter(foot, top);
        foot->heightMm += toMm(20);
        if (m_s.PrintGridLine) {
            auto *line = foot->add<ReportLine>(QStringLiteral("Closing"), QRectF(0, 0, toMm(spanWidth + 1), toMm(1)));
            line->penColor = lightGrey();
            line->penWidth = 0.75;
        }
        if (!pageFoot) {
            pageFoot = r.addBand(BandKind::PageFooter, QStringLiteral("PageFooter"));
            pageFoot->heightMm = 0;
            addPageFootLines(pageFoot);
        }
        // Zero switches off full-page breaks and blank rows, so the rows run on as far as the page
        // allows.
        m_s.RowsPerPage = 0;
        return;
    }
    // Totals per page: the page footer holds the grid footer and the page
    // foot lines, and the rows that fit the page are counted.
    if (!pageFoot) {
        pageFoot = r.addBand(BandKind::PageFooter, QStringLiteral("PageFooter"));
        pageFoot->heightMm = 0;
        buildGridFooter(pageFoot, 0);
        addPageFootLines(pageFoot);
    }
    // Tests the number asked for, since m_s.RowsPerPage may already hold the result of an earlier
    // span.
    if (m_rowsPerPageAsked < 1) {
        const double pageH = gridpx::fromMm(m_s.Page.printedSizeMm().height() - m_s.Page.TopMargin -
                                            m_s.Page.BottomMargin);
        const ReportBand *ph = r.firstBand(BandKind::PageHeader);
        const double left = pageH - gridpx::fromMm(ph->heightMm) - gridpx::fromMm(pageFoot->heightMm) -
                            gridpx::fromMm(r.band(QStringLiteral("Title%1").arg(span))->heightMm) -
                            gridpx::fromMm(r.band(QStringLiteral("FillerFoot%1").arg(span))->heightMm);
        // Rows overlap by a pixel, so their pitch is m_cellH - 1, and one row is held back as
        // reserve. With 800 left and cells of 20, 800 / 19 gives 42 and the page takes 41. A page
        // with no room gives 0 instead of a negative count.
        m_s.RowsPerPage = std::max(0, int(left / (m_cellH - 1)) - 1);
    }
}

} // namespace qz
