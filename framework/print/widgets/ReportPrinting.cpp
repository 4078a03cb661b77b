/*
 * Chooses between the report's own PDF writer and ordinary device printing.
 */
#include "framework/print/widgets/ReportPrinting.h"

#include "framework/print/ReportDocument.h"

#include <QPrinter>

namespace qz {

bool printReportPages(const ReportDocument &doc, QPagedPaintDevice &device, const QList<int> &order,
                      const std::function<bool(int, int)> &step, QString *error)
{
    auto *printer = dynamic_cast<QPrinter *>(&device);
    if (!printer || printer->outputFormat() != QPrinter::PdfFormat || printer->outputFileName().isEmpty())
        return doc.print(device, order, step);
    // Only this path fills `error`; a failure returns before `step` is called.
    if (!doc.writePdf(printer->outputFileName(), order, error))
        return false;
    const int total = int(order.isEmpty() ? doc.pageCount() : order.size());
    // The answer of `step` is ignored, as the file is already written.
    if (step)
        step(total, total);
    return true;
}

} // namespace qz
