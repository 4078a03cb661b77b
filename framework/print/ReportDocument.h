#pragma once

#include "framework/print/ReportModel.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

class QPainter;
class QPagedPaintDevice;
class QIODevice;

namespace qz {

// One drawing step of a page, in report units (1/720 inch) from the
// page's top left corner.
struct ReportDrawOp {
    enum class Type { Fill, Text, Line, Rectangle, Ellipse, RoundedRectangle, Image };
    Type type = Type::Fill;
    QRectF rect;        // fill, shape or image; for texts the clip (empty: none)
    QPointF p1, p2;     // line ends; the baseline start of a text
    QString text;
    int font = -1;      // index into the document's fonts
    int image = -1;     // index into the document's images
    QColor color;       // text, fill or pen colour
    double penWidth = 0;
    bool filled = false;
    QColor brush;

    bool operator==(const ReportDrawOp &o) const = default;
};

// A printable's text as a framed block, for the text export.
struct ReportTextBlock {
    QRectF rect;
    QStringList lines;
    ReportAlign alignment = ReportAlign::Left;
    ReportFrame frame;
    bool operator==(const ReportTextBlock &o) const = default;
};

struct ReportPage {
    QSizeF sizeMm;
    QList<ReportDrawOp> ops;
    QList<ReportTextBlock> blocks;
    bool operator==(const ReportPage &o) const = default;
};

// The pages of a prepared report as display lists: drawn on any device,
// kept small in memory, reordered for ranges and copies without redrawing.
class ReportDocument {
public:
    QString title;
    QList<ReportFontDef> fonts;
    QList<QImage> images;
    QList<ReportPage> pages;

    int fontIndex(const ReportFontDef &font);
    int imageIndex(const QImage &image);
    int pageCount() const { return int(pages.size()); }

    // Draws one page with the painter in report units.
    void paintPage(QPainter &painter, int page) const;
    // One page as an image at `dpi` dots per inch, white background.
    QImage renderPage(int page, double dpi) const;
    // The pages in `order` (indexes from 0; empty: all in turn) onto a
    // paged device (a printer, a PDF writer), a new device page for each.
    // `step` hears of each page printed (done, total) and stops the print
    // by answering false.
    bool print(QPagedPaintDevice &device, const QList<int> &order = {},
               const std::function<bool(int done, int total)> &step = {}) const;
    // The pages in `order` as a PDF whose text layer carries the characters
    // drawn (searchable, copyable); empty on failure.
    QByteArray pdfBytes(const QList<int> &order = {}, QString *error = nullptr) const;
    bool writePdf(const QString &fileName, const QList<int> &order = {}, QString *error = nullptr) const;

    bool operator==(const ReportDocument &o) const;
};

// Receives the text blocks of each page (the text export).
class ReportTextSink {
public:
    virtual ~ReportTextSink() = default;
    virtual void beginPage(int page, const QSizeF &sizeMm) = 0;
    virtual void textBlock(const ReportTextBlock &block) = 0;
    virtual void endPage() = 0;
};
void exportReportText(const ReportDocument &doc, ReportTextSink &sink);

} // namespace qz
