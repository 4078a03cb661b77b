#include "framework/print/ReportText.h"

#include <QTextBoundaryFinder>
#include <cmath>
#include <memory>

namespace qz {

void ensureReportFontSubstitutes()
{
    static const bool done = [] {
        const QStringList cjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"),
                                 QStringLiteral("Noto Serif CJK SC")};
        if (QFont::substitutes(QStringLiteral("宋体")).isEmpty())
            QFont::insertSubstitutions(QStringLiteral("宋体"), cjk);
        if (QFont::substitutes(QStringLiteral("黑体")).isEmpty())
            QFont::insertSubstitutions(QStringLiteral("黑体"), cjk);
        return true;
    }();
    Q_UNUSED(done);
}

QFont ReportFontDef::toFont() const
{
    ensureReportFontSubstitutes();
    QFont f(family);
    f.setPixelSize(std::max(1, int(std::lround(reportunits::fromPoints(pointSize)))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // Outlines without hinting scale linearly, so a width measured here is
    // the width drawn on any device.
    f.setHintingPreference(QFont::PreferNoHinting);
    // Without shaping: the CJK fonts shape the digits of a run that holds
    // Latin letters ("GJ261212007") into glyphs the PDF's text map cannot
    // name, so a bill number would not be found or copied in the PDF.
    // Chinese and Latin text need no shaping.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferNoShaping));
    return f;
}

ReportFontMeasure::ReportFontMeasure(const QFont &font)
    : m_font(font), m_metrics(font), m_lineHeight(m_metrics.height()), m_ascent(m_metrics.ascent())
{
}

std::shared_ptr<ReportFontMeasure> ReportFontMeasure::of(const QFont &font)
{
    static QHash<QString, std::shared_ptr<ReportFontMeasure>> cache;
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, std::make_shared<ReportFontMeasure>(font));
    return *it;
}

double ReportFontMeasure::width(const QString &text)
{
    const auto it = m_widths.constFind(text);
    if (it != m_widths.constEnd())
        return *it;
    const double w = m_metrics.horizontalAdvance(text);
    if (m_widths.size() > 50000)
        m_widths.clear();
    m_widths.insert(text, w);
    return w;
}

namespace {

// The pieces between line-break opportunities, each with its trailing blanks.
QStringList breakRuns(const QString &paragraph)
{
    QStringList runs;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, paragraph);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype pos = finder.position();
        if (pos > start) {
            runs << paragraph.mid(start, pos - start);
            start = pos;
        }
        if (pos >= paragraph.size())
            break;
    }
    if (start < paragraph.size())
        runs << paragraph.mid(start);
    return runs;
}

QString rightTrimmed(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.left(e);
}

// Splits off the longest leading part of `run` (whole graphemes) that fits;
// at least one grapheme, so every character is printed somewhere.
qsizetype fittingPrefix(ReportFontMeasure &m, const QString &run, double width)
{
    QTextBoundaryFinder g(QTextBoundaryFinder::Grapheme, run);
    qsizetype best = 0;
    while (g.toNextBoundary() >= 0) {
        const qsizetype pos = g.position();
        if (m.width(run.left(pos)) > width)
            break;
        best = pos;
        if (pos >= run.size())
            break;
    }
    if (best == 0) {
        g.toStart();
        best = g.toNextBoundary();
        if (best <= 0)
            best = run.size();
    }
    return best;
}

} // namespace

double reportTextWidth(const QFont &font, const QString &text)
{
    return ReportFontMeasure::of(font)->width(text);
}

double reportLineHeight(const QFont &font)
{
    return ReportFontMeasure::of(font)->lineHeight();
}

double reportAscent(const QFont &font)
{
    return ReportFontMeasure::of(font)->ascent();
}

QStringList formatReportLines(const QString &text, const QFont &font, double width, bool autoSize, bool wordWrap)
{
    return formatReportLines(text, *ReportFontMeasure::of(font), width, autoSize, wordWrap);
}

QStringList formatReportLines(const QString &text, ReportFontMeasure &m, double width, bool autoSize,
                              bool wordWrap)
{
    // Paragraphs end at CR, CR LF or a bare LF (texts typed on Linux).
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList paragraphs = t.split(QLatin1Char('\r'));
    QStringList lines;
    for (const QString &para : paragraphs) {
        // Most cells fit as they are.
        if (autoSize || m.width(para) <= width) {
            lines << para;
            continue;
        }
        if (!wordWrap) {
            lines << para.left(fittingPrefix(m, para, width));
            continue;
        }
        QString line;
        for (QString run : breakRuns(para)) {
            while (!run.isEmpty()) {
                if (m.width(rightTrimmed(line + run)) <= width) {
                    line += run;
                    break;
                }
                if (!line.isEmpty()) {
                    lines << rightTrimmed(line);
                    line.clear();
                    continue;
                }
                // A run wider than the whole line: what fits, then the rest
                // goes on in the next line.
                const qsizetype n = fittingPrefix(m, run, width);
                if (n >= run.size()) {
                    line = run;
                    break;
                }
                lines << run.left(n);
                run = run.mid(n);
            }
        }
        lines << rightTrimmed(line);
    }
    return lines;
}

} // namespace qz
