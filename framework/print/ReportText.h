#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace qz {

// Reports lay out in units of 1/720 inch, whatever the device: texts are
// measured once in these units, so printer, PDF and image break the same
// lines. A device draws with its painter scaled to its resolution.
namespace reportunits {
constexpr double PerInch = 720.0;
constexpr double PerPoint = PerInch / 72.0;
inline double fromMm(double mm) { return mm / 25.4 * PerInch; }
inline double toMm(double units) { return units / PerInch * 25.4; }
inline double fromPoints(double pt) { return pt * PerPoint; }
} // namespace reportunits

// A printable's font: the face (宋体 by default, substituted by the CJK
// face a Linux desktop has) and its size in points.
struct ReportFontDef {
    QString family = QStringLiteral("宋体");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    // The font sized in report units (pixel size), for measuring and drawing.
    QFont toFont() const;
    bool operator==(const ReportFontDef &o) const = default;
};

// Makes 宋体 and 黑体 resolve to the CJK faces installed here, as the
// windows do.
void ensureReportFontSubstitutes();

// Measures texts of one font in report units, remembering widths.
class ReportFontMeasure {
public:
    explicit ReportFontMeasure(const QFont &font);
    // Shared per font, so every printable of that font reuses the widths.
    static std::shared_ptr<ReportFontMeasure> of(const QFont &font);
    const QFont &font() const { return m_font; }
    double width(const QString &text);
    double lineHeight() const { return m_lineHeight; }
    double ascent() const { return m_ascent; }

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    QHash<QString, double> m_widths;
    double m_lineHeight;
    double m_ascent;
};

// Breaks a text into the lines a printable of `width` units prints.
// Paragraphs end at line ends (CR, CR LF or LF). With
// `autoSize` each paragraph is one line. Otherwise lines break where
// Unicode line breaking allows (between Chinese characters, after spaces
// and hyphens); a run wider than the width goes on in the next line. Without
// `wordWrap` a paragraph keeps only what fits in its first line.
QStringList formatReportLines(const QString &text, const QFont &font, double width, bool autoSize, bool wordWrap);
QStringList formatReportLines(const QString &text, ReportFontMeasure &measure, double width, bool autoSize,
                              bool wordWrap);

// Width of a text in report units (cached per font).
double reportTextWidth(const QFont &font, const QString &text);
// Height of one text line in report units.
double reportLineHeight(const QFont &font);
double reportAscent(const QFont &font);

} // namespace qz
