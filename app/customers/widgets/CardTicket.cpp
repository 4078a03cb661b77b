/*
 * Loads a ticket template from the report folder and either prints it over a data set or opens it
 * in the designer. Printing goes from loading through binding and preparing to the pages, which go
 * to the output set by setOutput or else to a printer.
 */
#include "app/customers/widgets/CardTicket.h"

#include "app/customers/widgets/CardWindowSupport.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/print/ReportTemplate.h"
#include "framework/print/TemplateReport.h"
#include "framework/print/widgets/ReportDesigner.h"
#include "framework/print/widgets/ReportPrinting.h"
#include "platform/MessageService.h"

#include <QFile>
#include <QPrinter>

namespace qz {

using namespace cardwindows;

namespace {

CardTicket::Output &ticketOutput()
{
    // One output for the whole program, created empty at first use; while it is empty, print uses
    // the printer.
    static CardTicket::Output out;
    return out;
}

} // namespace

QString CardTicket::path() const
{
    return AppFilePath(QStringLiteral("report/") + m_fileName);
}

bool CardTicket::available() const
{
    return QFile::exists(path());
}

void CardTicket::setOutput(Output out)
{
    ticketOutput() = std::move(out);
}

bool CardTicket::print(TDataSet *master) const
{
    TemplateReport report;
    if (!report.loadFromFile(path()))
        return false;
    // The data set is bound before prepare, which builds the pages from it.
    report.bindDataSets(master);
    if (!report.prepare())
        return false;
    if (ticketOutput())
        return ticketOutput()(report.pages());
    QPrinter printer;
    return printReportPages(report.pages(), printer);
}

void CardTicket::design(QWidget *owner) const
{
    Report report;
    QString why;
    if (!reporttemplate::loadFile(path(), report, &why)) {
        info(why);
        return;
    }
    // Copied into the save callback by value, so the callback does not depend on this object or on
    // the local variable.
    const QString file = path();
    // A file not saved is told, as the other designers do; the designer
    // then stays open with the design.
    designReport(
        report,
        [file](const Report &r) {
            QString why;
            if (reporttemplate::saveFile(r, file, &why))
                return true;
            warn(QStringLiteral("报表设计"), why);
            return false;
        },
        owner);
}

} // namespace qz
