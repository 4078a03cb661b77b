#pragma once

#include <QScrollArea>

namespace qz {

class ReportDocument;

// Shows one page of a prepared report at a zoom: a percentage, the page's
// width or the whole page fitting the view.
class ReportPageView : public QScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, Width, WholePage };
    explicit ReportPageView(QWidget *parent = nullptr);

    void setDocument(const ReportDocument *doc);
    // Pages from 1.
    void setPage(int page);
    int page() const { return m_page; }
    void setZoom(int percent);
    void setFit(Fit fit);
    int zoom() const { return m_zoom; }
    Fit fit() const { return m_fit; }
    // Call when pages were added or replaced.
    void refresh();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    class Sheet;
    Sheet *m_sheet;
    const ReportDocument *m_doc = nullptr;
    int m_page = 1;
    int m_zoom = 100;
    Fit m_fit = Fit::None;
    void layoutSheet();
};

} // namespace qz
