// Writes the standard bill and list templates and their index into a
// folder (db/templates): one .qzr per bill kind and list, index.txt with
// "class<TAB>name<TAB>file" lines that createAccountSet inserts from. A
// second folder (app/main/report) gets the card tickets.

#include "app/reports/StandardTemplates.h"
#include "framework/print/ReportModel.h"
#include "framework/print/ReportTemplate.h"
#include "platform/WholeFile.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

// Builds each report in memory and saves it before starting the next, tickets first, then the
// bills and lists whose index rows it gathers on the way. The first failed save prints its message
// and ends the run with 1, leaving the files already written in place; a wrong argument count
// gives 2.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: MakeReportTemplates <folder> [<ticket folder>]\n");
        return 2;
    }
    // Tickets get no index row. A failure here returns before anything is written to the first
    // folder.
    if (argc == 3) {
        const QDir tickets(QString::fromLocal8Bit(argv[2]));
        for (const QString &file : qz::ticketTemplateFiles()) {
            qz::Report report;
            qz::buildTicketTemplate(file, report);
            QString error;
            if (!qz::reporttemplate::saveFile(report, tickets.filePath(file), &error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
        }
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QByteArray index;
    for (const qz::StandardTemplateKind &kind : qz::shippedTemplateKinds()) {
        qz::Report report;
        // A false result means the class was not built as a bill, so the list builder fills the
        // same report.
        if (!qz::buildStandardTemplate(kind.reportClass, report))
            qz::buildListTemplate(kind.reportClass, report);
        QString error;
        if (!qz::reporttemplate::saveFile(report, dir.filePath(kind.fileName), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // The row holds the bare file name, not the folder path, and is added only after its
        // template was saved.
        index += (kind.reportClass + QLatin1Char('\t') + kind.templateName() + QLatin1Char('\t') + kind.fileName
                  + QLatin1Char('\n'))
                     .toUtf8();
    }
    // Written last, so a new index never names a template that failed to save.
    const qz::FileSaveFailure failure = qz::WholeFile::save(dir.filePath(QStringLiteral("index.txt")), index);
    if (failure.failed()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}
