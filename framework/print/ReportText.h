#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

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
struct ReportFontSpec {
    QString family = QStringLiteral("宋体");
    double pointSize = 9;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    // The font sized in report units (pixel size), for measuring and drawing.
    QFont toFont() const;
    bool operator==(const ReportFontSpec &o) const = default;
};

// Makes 宋体 and 黑体 resolve to the CJK faces installed here, as the
// windows do.
void ensureReportFontSubstitutes();

// Breaks a text into the lines a printable of `width` units prints.
// Paragraphs end at line ends (CR, CR LF or LF). With
// `autoSize` each paragraph is one line. Otherwise lines break where
// Unicode line breaking allows (between Chinese characters, after spaces
// and hyphens); a run wider than the width goes on in the next line. Without
// `wordWrap` a paragraph keeps only what fits in its first line.
QStringList formatReportLines(const QString &text, const QFont &font, double width, bool autoSize, bool wordWrap);

// Width of a text in report units (cached per font).
double reportTextWidth(const QFont &font, const QString &text);
// Height of one text line in report units.
double reportLineHeight(const QFont &font);
double reportAscent(const QFont &font);

} // namespace qz
