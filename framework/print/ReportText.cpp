#include "framework/print/ReportText.h"

#include <QFontMetricsF>
#include <QHash>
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

QFont ReportFontSpec::toFont() const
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
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

namespace {

struct Metrics {
    std::unique_ptr<QFontMetricsF> fm;
    QHash<QString, double> widths;
};

Metrics &metricsFor(const QFont &font)
{
    static QHash<QString, std::shared_ptr<Metrics>> cache;
    const QString key = font.key();
    auto it = cache.find(key);
    if (it == cache.end()) {
        auto m = std::make_shared<Metrics>();
        m->fm = std::make_unique<QFontMetricsF>(font);
        it = cache.insert(key, m);
    }
    return **it;
}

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
qsizetype fittingPrefix(const QFont &font, const QString &run, double width)
{
    QTextBoundaryFinder g(QTextBoundaryFinder::Grapheme, run);
    qsizetype best = 0;
    while (g.toNextBoundary() >= 0) {
        const qsizetype pos = g.position();
        if (reportTextWidth(font, run.left(pos)) > width)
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
    Metrics &m = metricsFor(font);
    const auto it = m.widths.constFind(text);
    if (it != m.widths.constEnd())
        return *it;
    const double w = m.fm->horizontalAdvance(text);
    if (m.widths.size() > 20000)
        m.widths.clear();
    m.widths.insert(text, w);
    return w;
}

double reportLineHeight(const QFont &font)
{
    return metricsFor(font).fm->height();
}

double reportAscent(const QFont &font)
{
    return metricsFor(font).fm->ascent();
}

QStringList formatReportLines(const QString &text, const QFont &font, double width, bool autoSize, bool wordWrap)
{
    // Paragraphs end at CR, CR LF or a bare LF (texts typed on Linux).
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList paragraphs = t.split(QLatin1Char('\r'));
    QStringList lines;
    for (const QString &para : paragraphs) {
        if (autoSize) {
            lines << para;
            continue;
        }
        if (!wordWrap) {
            lines << (reportTextWidth(font, para) <= width ? para : para.left(fittingPrefix(font, para, width)));
            continue;
        }
        QString line;
        for (QString run : breakRuns(para)) {
            while (!run.isEmpty()) {
                if (reportTextWidth(font, rightTrimmed(line + run)) <= width) {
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
                const qsizetype n = fittingPrefix(font, run, width);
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
