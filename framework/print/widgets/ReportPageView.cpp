/*
 * Shows one page on a white child widget inside a scroll area. Each setter stores its value and
 * runs layoutSheet, which works out the zoom, sizes the sheet and hands it the matching paint
 * scale. The sheet reads the document and page back from the view when it paints, so both must
 * still be valid then.
 */
#include "framework/print/widgets/ReportPageView.h"

#include "framework/print/ReportDocument.h"

#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <cmath>

namespace qz {

class ReportPageView::Sheet : public QWidget {
public:
    explicit Sheet(ReportPageView *view) : QWidget(view), m_view(view) {}
    double scale = 1; // device pixels per report unit

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        const ReportDocument *doc = m_view->m_doc;
        // A missing document or a page out of range leaves a blank white sheet.
        if (!doc || m_view->m_page < 1 || m_view->m_page > doc->pageCount())
            return;
        p.scale(scale, scale);
        // The view counts pages from 1, paintPage from 0.
        doc->paintPage(p, m_view->m_page - 1);
    }

private:
    ReportPageView *m_view;
};

ReportPageView::ReportPageView(QWidget *parent) : QScrollArea(parent), m_sheet(new Sheet(this))
{
    setObjectName(QStringLiteral("QRPreview1"));
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    setWidget(m_sheet);
    setWidgetResizable(false);
}

void ReportPageView::setDocument(const ReportDocument *doc)
{
    // The pointer is kept, not a copy, so the document must outlive its use here or be replaced
    // first.
    m_doc = doc;
    refresh();
}

void ReportPageView::setPage(int page)
{
    m_page = page;
    refresh();
}

void ReportPageView::setZoom(int percent)
{
    m_zoom = std::clamp(percent, 5, 800);
    // Dropping the fit mode keeps the next resize from overwriting the chosen percentage.
    m_fit = Fit::None;
    layoutSheet();
}

void ReportPageView::setFit(Fit fit)
{
    m_fit = fit;
    layoutSheet();
}

void ReportPageView::refresh()
{
    layoutSheet();
    m_sheet->update();
}

void ReportPageView::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    if (m_fit != Fit::None)
        layoutSheet();
}

void ReportPageView::layoutSheet()
{
    QSizeF mm(210, 297);
    if (m_doc && m_page >= 1 && m_page <= m_doc->pageCount())
        mm = m_doc->pages.at(m_page - 1).sizeMm;
    const double dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    const double pxPerMm100 = dpi / 25.4;
    const QSize avail = viewport()->size() - QSize(8, 8);
    // Rounding down keeps the page inside the view. At 96 dpi a 210 mm page is 793.7 pixels wide,
    // so 1000 available pixels give 125 percent.
    if (m_fit == Fit::Width)
        m_zoom = std::max(5, int(std::floor(avail.width() / (mm.width() * pxPerMm100) * 100)));
    else if (m_fit == Fit::WholePage)
        m_zoom = std::max(5, int(std::floor(std::min(avail.width() / (mm.width() * pxPerMm100),
                                                     avail.height() / (mm.height() * pxPerMm100)) *
                                            100)));
    const double pxPerMm = pxPerMm100 * m_zoom / 100.0;
    m_sheet->scale = pxPerMm * 25.4 / reportunits::PerInch;
    m_sheet->resize(int(std::lround(mm.width() * pxPerMm)), int(std::lround(mm.height() * pxPerMm)));
    m_sheet->update();
}

} // namespace qz
