/*
 * Keeps a single program-wide list of export filters, in the order they were added, with each
 * description occurring once.
 */
#include "framework/print/ReportExports.h"

namespace qz {

namespace {
// A function-local static is built on first use, so a registration from another source's static
// initialiser finds it ready.
QList<ReportExportFilter> &filters()
{
    static QList<ReportExportFilter> list;
    return list;
}
} // namespace

bool registerReportExport(const ReportExportFilter &filter)
{
    for (const ReportExportFilter &f : filters())
        if (f.description == filter.description)
            return false;
    filters().append(filter);
    return true;
}

const QList<ReportExportFilter> &reportExports()
{
    return filters();
}

} // namespace qz
