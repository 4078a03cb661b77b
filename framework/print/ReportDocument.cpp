/*
 * Plays recorded pages back onto a painter and builds the image, printer and PDF output on top of
 * that. paintPage works in report units and leaves the scaling to its callers: renderPage scales
 * to the wanted dpi, print to the device's logical dpi, and pdfBytes runs print on a PDF writer.
 * Draw operations refer to fonts and images by index into the lists all pages share, so those
 * lists may grow at the end but must not be reordered. exportReportText does no drawing: it hands
 * the text blocks kept beside the operations to a sink.
 */
#include "framework/print/ReportDocument.h"

#include "framework/print/PdfTextMap.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace qz {

// Equal fonts share one entry. A new one goes to the end, so indexes already stored in draw
// operations stay valid.
int ReportDocument::fontIndex(const ReportFontDef &font)
{
    const qsizetype i = fonts.indexOf(font);
    if (i >= 0)
        return int(i);
    fonts.append(font);
    return int(fonts.size() - 1);
}

int ReportDocument::imageIndex(const QImage &image)
{
    // The cache key finds copies of the same QImage cheaply; the full comparison then catches
    // equal pictures that were created separately.
    for (qsizetype i = 0; i < images.size(); ++i)
        if (images.at(i).cacheKey() == image.cacheKey() || images.at(i) == image)
            return int(i);
    images.append(image);
    return int(images.size() - 1);
}

bool ReportDocument::operator==(const ReportDocument &o) const
{
    return title == o.title && fonts == o.fonts && images == o.images && pages == o.pages;
}

void ReportDocument::paintPage(QPainter &p, int page) const
{
    if (page < 0 || page >= pages.size())
        return;
    QList<QFont> qfonts;
    qfonts.reserve(fonts.size());
    // Converted in list order, so op.font indexes qfonts just as it does fonts.
    for (const auto &f : fonts)
        qfonts.append(f.toFont());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const ReportDrawOp &op : pages.at(page).ops) {
        switch (op.type) {
        case ReportDrawOp::Type::Fill:
            p.fillRect(op.rect, op.color);
            break;
        case ReportDrawOp::Type::Text: {
            if (op.font < 0 || op.font >= qfonts.size())
                break;
            const bool clip = !op.rect.isEmpty();
            if (clip) {
                p.save();
                // Intersecting keeps a clip the caller may have set on the painter; save and
                // restore limit this one to a single text.
                p.setClipRect(op.rect, Qt::IntersectClip);
            }
            p.setFont(qfonts.at(op.font));
            p.setPen(op.color);
            p.drawText(op.p1, op.text);
            if (clip)
                p.restore();
            break;
        }
        case ReportDrawOp::Type::Line: {
            QPen pen(op.color, op.penWidth);
            pen.setCapStyle(Qt::SquareCap);
            p.setPen(pen);
            p.drawLine(op.p1, op.p2);
            break;
        }
        case ReportDrawOp::Type::Rectangle:
        case ReportDrawOp::Type::Ellipse:
        case ReportDrawOp::Type::RoundedRectangle: {
            // A QPen of width 0 still draws a one-pixel line, so a shape without a border needs
            // NoPen.
            p.setPen(op.penWidth > 0 ? QPen(op.color, op.penWidth) : QPen(Qt::NoPen));
            p.setBrush(op.filled ? QBrush(op.brush) : QBrush(Qt::NoBrush));
            if (op.type == ReportDrawOp::Type::Rectangle)
                p.drawRect(op.rect);
            else if (op.type == ReportDrawOp::Type::Ellipse)
                p.drawEllipse(op.rect);
            else
                p.drawRoundedRect(op.rect, 15, 15, Qt::RelativeSize);
            break;
        }
        case ReportDrawOp::Type::Image:
            if (op.image >= 0 && op.image < images.size())
                p.drawImage(op.rect, images.at(op.image));
            break;
        }
    }
    p.restore();
}

QImage ReportDocument::renderPage(int page, double dpi) const
{
    if (page < 0 || page >= pages.size())
        return {};
    const QSizeF mm = pages.at(page).sizeMm;
    // A 210 mm wide page at 96 dpi gives 210 / 25.4 * 96 = 793.7, rounded to 794 pixels.
    const QSize px(int(std::lround(mm.width() / 25.4 * dpi)), int(std::lround(mm.height() / 25.4 * dpi)));
    QImage img(px, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    QPainter p(&img);
    p.scale(dpi / reportunits::PerInch, dpi / reportunits::PerInch);
    paintPage(p, page);
    return img;
}

bool ReportDocument::print(QPagedPaintDevice &device, const QList<int> &order,
                           const std::function<bool(int, int)> &step) const
{
    QList<int> seq = order;
    if (seq.isEmpty())
        for (int i = 0; i < pages.size(); ++i)
            seq << i;
    QPainter p;
    bool started = false;
    int done = 0;
    for (int idx : seq) {
        if (idx < 0 || idx >= pages.size())
            continue;
        const QSizeF mm = pages.at(idx).sizeMm;
        const QPageSize size(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        // Portrait takes width and height as sizeMm has them. The margins are zero because
        // operations are measured from the corner of the paper.
        const QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        if (!started) {
            device.setPageLayout(layout);
            if (!p.begin(&device))
                return false;
            started = true;
        } else {
            // The layout has to be set before newPage(), which starts the new page with it; pages
            // of different sizes can follow each other this way.
            device.setPageLayout(layout);
            if (!device.newPage())
                return false;
        }
        // Without the reset, each page's scale would multiply the one before.
        p.resetTransform();
        p.scale(device.logicalDpiX() / reportunits::PerInch, device.logicalDpiY() / reportunits::PerInch);
        paintPage(p, idx);
        if (step && !step(++done, int(seq.size()))) {
            if (started)
                p.end();
            return false;
        }
    }
    // With no valid page the painter was never begun, and that counts as success.
    return !started || p.end();
}

QByteArray ReportDocument::pdfBytes(const QList<int> &order, QString *error) const
{
    QByteArray bytes;
    {
        // The inner scope ends the writer and the buffer before the bytes are used below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        // At this resolution print() scales by 1: one device unit is one report unit.
        pdf.setResolution(int(reportunits::PerInch));
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("QZ"));
        if (!print(pdf, order)) {
            if (error)
                *error = QStringLiteral("PDF 生成失败");
            return {};
        }
    }
    // The text layer names the characters that were drawn, so the bill can
    // be searched and copied.
    QHash<int, QString> byFont;
    // Collects the text of each font over all pages, also when `order` picks only some of them.
    for (const ReportPage &page : pages)
        for (const ReportDrawOp &op : page.ops)
            if (op.type == ReportDrawOp::Type::Text && op.font >= 0 && op.font < fonts.size())
                byFont[op.font] += op.text;
    QList<QPair<QFont, QString>> drawn;
    for (auto it = byFont.cbegin(); it != byFont.cend(); ++it)
        drawn.append({fonts.at(it.key()).toFont(), it.value()});
    return pdftextmap::nameDrawnCharacters(bytes, drawn);
}

bool ReportDocument::writePdf(const QString &fileName, const QList<int> &order, QString *error) const
{
    const QByteArray bytes = pdfBytes(order, error);
    // Empty bytes are how pdfBytes reports failure; the target file is not touched then.
    if (bytes.isEmpty())
        return false;
    return WholeFile::save(fileName, bytes, error);
}

void exportReportText(const ReportDocument &doc, ReportTextSink &sink)
{
    for (int i = 0; i < doc.pages.size(); ++i) {
        sink.beginPage(i, doc.pages.at(i).sizeMm);
        for (const ReportTextBlock &b : doc.pages.at(i).blocks)
            sink.textBlock(b);
        sink.endPage();
    }
}

} // namespace qz
