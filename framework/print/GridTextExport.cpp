/*
 * Places the text blocks of printed pages on a grid of character cells and writes the grid as
 * UTF-8 lines. The calls must run start, then beginPage, textBlock and endPage per page, then
 * finish. textBlock puts the lines from blockLines into m_rows; endPage passes them through
 * drawBoxes, which turns dashes and bars into box characters, and writes them. Until the end of
 * drawBoxes a wide character is followed by the filler kWide, so that an index into a line is also
 * its column.
 */
#include "framework/print/GridTextExport.h"

#include "framework/print/GridPrint.h"
#include "framework/print/ReportText.h"

#include <QFileInfo>
#include <cmath>

namespace qz {

namespace {

// The second cell of a character two columns wide.
constexpr QChar kWide(0xFFFF);
// Rows run from 0 to 200; blocks further down the page all land in row 200.
constexpr int kMaxRows = 200;

bool isWide(QChar c)
{
    // Counts any character from 0x80 up as two columns, which takes in box characters and the
    // filler itself.
    return c.unicode() >= 0x80;
}

// A text as cells: a wide character takes two.
QString toCells(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLowSurrogate()) {
            out.insert(out.size() - 1, c); // keep the pair together, before its filler
            continue;
        }
        out += c;
        if (isWide(c))
            out += kWide;
    }
    return out;
}

// Text already wider than the width comes back unchanged. Centring puts an odd blank on the right:
// a room of 5 becomes 2 and 3.
QString padCells(const QString &cells, int width, ReportAlign align)
{
    const int room = std::max(0, width - int(cells.size()));
    switch (align) {
    case ReportAlign::Right: return QString(room, QLatin1Char(' ')) + cells;
    case ReportAlign::Center: return QString(room / 2, QLatin1Char(' ')) + cells + QString(room - room / 2, QLatin1Char(' '));
    default: return cells + QString(room, QLatin1Char(' '));
    }
}

bool isBox(QChar c)
{
    return QStringView(u"┼┬┴├┤┌┐└┘").contains(c);
}

QChar at(const QString &line, qsizetype i)
{
    // Outside the line this gives a null character, which equals no border, so the callers need no
    // bounds checks.
    return i >= 0 && i < line.size() ? line.at(i) : QChar();
}

} // namespace

TsQRAsciiExportFilter::TsQRAsciiExportFilter(const QString &fileName, const ReportFontDef &font, double leftMarginMm)
    : m_fileName(fileName.trimmed()), m_charWidth(reportTextWidth(font.toFont(), QStringLiteral("X"))),
      m_lineHeight(reportunits::fromPoints(font.pointSize)), m_left(reportunits::fromMm(leftMarginMm))
{
    // textBlock divides by both measures, so neither may be zero.
    if (m_charWidth <= 0)
        m_charWidth = 1;
    if (m_lineHeight <= 0)
        m_lineHeight = 1;
}

TsQRAsciiExportFilter::~TsQRAsciiExportFilter() = default;

bool TsQRAsciiExportFilter::start(QString *error)
{
    // Asked before opening, as the error text depends on whether the file was there beforehand.
    const bool existed = QFileInfo::exists(m_fileName);
    m_file = std::make_unique<WholeFile>(m_fileName);
    if (m_fileName.isEmpty() || !m_file->open()) {
        // A full disk, a size limit or a folder that cannot be written is
        // named as such.
        const FileSaveFailure &failure = m_file->failure();
        if (error)
            *error = namesCause(failure.fault)
                         ? failure.message()
                         : (existed ? QStringLiteral("打开文件:") : QStringLiteral("生成文件:")) + m_fileName +
                               QStringLiteral("出错！");
        // Without a file a later finish returns false instead of committing.
        m_file.reset();
        return false;
    }
    return true;
}

void TsQRAsciiExportFilter::beginPage(int, const QSizeF &)
{
    m_rows.clear();
}

QStringList TsQRAsciiExportFilter::blockLines(const ReportTextBlock &block, int width)
{
    const ReportFrame &f = block.frame;
    QStringList texts;
    for (QString line : block.lines) {
        line = line.trimmed();
        if (line.isEmpty())
            line = QStringLiteral(" ");
        // The three blanks count as text, so a right-aligned amount with this sign ends three
        // columns before the border.
        if (line.contains(QStringLiteral("￥")))
            line += QStringLiteral("   ");
        texts << line;
    }
    if (texts.isEmpty())
        texts << QStringLiteral(" ");
    // Borders take two cells, as wide as the box characters they become.
    const QString side = QStringLiteral("|") + kWide;
    // The left border lies inside the width, the right one beyond it, on the cells where the
    // neighbour's left border goes. Width 10 with both borders leaves 8 for the text and makes a
    // line of 2 + 8 + 2 = 12 cells, the same as full.
    const int inner = width - (f.left ? 2 : 0);
    QStringList out;
    const int full = width + (f.right ? 2 : 0);
    if (f.top)
        out << QString(full, QLatin1Char('-'));
    for (const QString &t : texts) {
        QString cells = toCells(t);
        // Blocks without any border are neither cut nor aligned and may run past their width.
        if (f.any()) {
            // Cut from the end, never inside a character.
            while (cells.size() > inner) {
                // With room for 4, one Latin and two Chinese characters (5 cells) lose the last
                // character with its filler, and padCells fills the 3 cells left up to 4.
                const QChar last = cells.back();
                cells.chop(1);
                if (last == kWide)
                    cells.chop(1); // the character goes with its second cell
            }
            cells = padCells(cells, inner, block.alignment);
        }
        out << (f.left ? side : QString()) + cells + (f.right ? side : QString());
    }
    if (f.bottom)
        out << QString(full, QLatin1Char('-'));
    return out;
}

void TsQRAsciiExportFilter::textBlock(const ReportTextBlock &block)
{
    // Columns snap to even cells so every border lands on a pair.
    auto column = [&](double x) { return 2 * int(std::lround(std::max(0.0, x - m_left) / m_charWidth / 2)); };
    // Both edges are snapped and the width is their difference, so blocks that share an edge share
    // a column. An edge 37 units from the left margin with characters 5 wide gives 3.7 pairs,
    // rounded to 4, which is column 8.
    const int col = column(block.rect.left());
    const int width = std::max(2, column(block.rect.right()) - col);
    const int row = std::clamp(int(block.rect.top() / m_lineHeight), 0, kMaxRows);
    const QStringList lines = blockLines(block, width);
    // The lines of a block stack up inside its own row entry and do not run into the next row
    // number, so a bordered cell holds its top line, text and bottom line under one key. Where
    // blocks overlap, the later one wins.
    QList<QList<QChar>> &entry = m_rows[row];
    for (qsizetype j = 0; j < lines.size(); ++j) {
        if (entry.size() <= j)
            entry.append(QList<QChar>());
        QList<QChar> &cells = entry[j];
        const QString &text = lines[j];
        while (cells.size() < col + text.size())
            cells.append(QLatin1Char(' '));
        // A wide character cut by the overwrite becomes a blank.
        if (col > 0 && cells[col] == kWide)
            cells[col - 1] = QLatin1Char(' ');
        for (qsizetype k = 0; k < text.size(); ++k)
            cells[col + k] = text.at(k);
        // The same check at the right end: a filler left here has lost its character to the
        // overwrite.
        const qsizetype after = col + text.size();
        if (after < cells.size() && cells[after] == kWide)
            cells[after] = QLatin1Char(' ');
    }
}

// Needs all lines of the page together, as a junction depends on its neighbours. "------" above a
// line of bar, filler, "ab", bar, filler becomes "┌─┐" above "│ab│", both still 6 columns wide.
QStringList TsQRAsciiExportFilter::drawBoxes(QStringList lines)
{
    // The replacement has the same length, so the columns below and above still match.
    for (QString &l : lines)
        l.replace(QStringLiteral("||"), QStringLiteral(" |"));
    // Junctions are decided on this copy, because the line above has already been changed when its
    // successor is looked at.
    const QStringList plain = lines;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString &line = lines[n];
        const QString above = n > 0 ? plain[n - 1] : QString();
        const QString below = n + 1 < plain.size() ? plain[n + 1] : QString();
        // Runs from the right so that a junction already set in the next cell is no longer a dash
        // and is not overwritten by the filler below.
        for (qsizetype i = line.size() - 1; i >= 0; --i) {
            if (plain[n].at(i) != QLatin1Char('-'))
                continue;
            const bool up = at(above, i) == QLatin1Char('|');
            const bool down = at(below, i) == QLatin1Char('|');
            if (!up && !down)
                continue;
            line[i] = up && down ? QChar(u'┼') : down ? QChar(u'┬') : QChar(u'┴');
            if (i + 1 < line.size() && line[i + 1] == QLatin1Char('-'))
                line[i + 1] = kWide;
        }
    }
    for (QString &line : lines) {
        // Corners and edges at the ends of a border line.
        qsizetype first = 0;
        while (first < line.size() && line[first] == QLatin1Char(' '))
            ++first;
        // A junction that opens the line has nothing to its left, so it loses that arm: ┼ becomes
        // ├, ┬ becomes ┌ and ┴ becomes └.
        if (first < line.size() && isBox(line[first])) {
            const QChar c = line[first];
            line[first] = c == QChar(u'┼') ? QChar(u'├') : c == QChar(u'┴') ? QChar(u'└') : c == QChar(u'┬') ? QChar(u'┌') : c;
        }
        qsizetype last = line.size() - 1;
        // Fillers are skipped as well, since a junction at the end is followed by its own.
        while (last >= 0 && (line[last] == QLatin1Char(' ') || line[last] == kWide))
            --last;
        if (last >= 0 && isBox(line[last])) {
            const QChar c = line[last];
            line[last] = c == QChar(u'┼') ? QChar(u'┤') : c == QChar(u'┬') ? QChar(u'┐') : c == QChar(u'┴') ? QChar(u'┘') : c;
        }
        for (qsizetype i = line.size() - 1; i >= 0; --i) {
            if (line[i] == QLatin1Char('|'))
                line[i] = QChar(u'│');
        }
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            // ─ takes two columns and so replaces two dashes; a single one left over stays a dash.
            if (line[i] == QLatin1Char('-') && line[i + 1] == QLatin1Char('-')) {
                line[i] = QChar(u'─');
                line[i + 1] = kWide;
                ++i;
            }
        }
        // Must come last: from here on an index is no longer a column.
        line.remove(kWide);
    }
    return lines;
}

void TsQRAsciiExportFilter::endPage()
{
    QStringList lines;
    // The map runs in ascending row order, so blocks may arrive in any order.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        for (const QList<QChar> &cells : it.value())
            lines << QString(cells.constData(), cells.size());
    bool any = false;
    QByteArray out;
    for (QString line : drawBoxes(lines)) {
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        out += line.toUtf8() + "\r\n";
        any = true;
    }
    // Two lines of one blank separate the pages; a page without text writes nothing.
    if (any)
        out += " \r\n \r\n";
    // This call cannot report a failure, so it is kept for finish.
    if (m_file && !m_file->write(out))
        m_writeFailed = true;
    m_rows.clear();
}

bool TsQRAsciiExportFilter::finish(QString *error)
{
    if (!m_file)
        return false;
    // After a failed write commit is not tried. The message is fetched before the file object is
    // released, and a second call returns false.
    const bool ok = !m_writeFailed && m_file->commit();
    if (!ok)
        m_file->cancel();
    if (!ok && error)
        *error = m_file->failure().message();
    m_file.reset();
    return ok;
}

bool writeReportText(const ReportDocument &doc, const QString &fileName, QString *error, const ReportFontDef &font,
                     double leftMarginMm)
{
    TsQRAsciiExportFilter filter(fileName, font, leftMarginMm);
    // start has already filled in the error text, and no page is exported.
    if (!filter.start(error))
        return false;
    exportReportText(doc, filter);
    return filter.finish(error);
}

} // namespace qz
