#pragma once

#include <QList>
#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace qz {

class ReportDocument;

// Prints the pages in `order` (indexes from 0; empty: all) on `device`, as
// ReportDocument::print does. A printer set to print into a PDF file gets
// the report's own PDF instead, whose text layer names the characters drawn
// (searchable); `step` then hears of all pages at once, and `error` why the
// file was not saved when it was not.
bool printReportPages(const ReportDocument &doc, QPagedPaintDevice &device, const QList<int> &order = {},
                      const std::function<bool(int done, int total)> &step = {}, QString *error = nullptr);

} // namespace qz
