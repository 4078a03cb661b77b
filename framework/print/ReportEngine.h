#pragma once

#include "framework/print/ReportDocument.h"
#include "framework/print/ReportFunctions.h"
#include "framework/print/ReportModel.h"

#include <functional>
#include <memory>

namespace qz {

// Prints a report into pages: walks the master data set through the
// detail band, sub-details, groups and their footers, places the page
// header, title, column header and page footer, breaks pages where the
// bands no longer fit and lets auto-stretch texts go on over the break.
// The pages are display lists (ReportDocument).
class ReportEngine : public ReportPageContext {
public:
    explicit ReportEngine(Report &report,
                          const ReportFunctionRegistry &functions = ReportFunctionRegistry::standard());
    ~ReportEngine() override;

    // Page numbers the page functions read; by default this engine's own
    // (page and page count, one span page). The grid printer passes its own.
    void setPageContext(const ReportPageContext *context);

    // Whether any expression asks for PAGECOUNT (a counting pass runs then).
    bool usesPageCount();
    // The prepare-only pass: how many pages the report makes.
    int countPages();
    // Makes the pages; runs the counting pass first when PAGECOUNT is used.
    ReportDocument prepare();
    // A caller that ran countPages itself (behind its own "please wait"
    // window) keeps that count for the next prepare.
    bool keepCountedPages = false;

    // Told as each page is finished (the preview shows page 1 while the
    // others are made) and of the progress in percent.
    std::function<void(const ReportDocument &doc, int page)> pageReady;
    std::function<void(int percent)> progress;
    // Runs before each pass (counters of the caller go back to 0).
    std::function<void()> beforeReport;

    // Stops a running prepare after the current band.
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // From a band's step: the next band starts on a new page.
    void newPage();

    int pageNumber() const override;
    int pageCount() const override;

    // Messages of expressions that did not compile (they print their error).
    const QStringList &warnings() const { return m_warnings; }

private:
    struct Run;
    Report &m_report;
    const ReportFunctionRegistry &m_functions;
    const ReportPageContext *m_context = nullptr;
    Run *m_run = nullptr;
    int m_countedPages = 0;
    bool m_cancelled = false;
    QStringList m_warnings;

    void runPass(ReportDocument &doc, bool counting);
};

} // namespace qz
