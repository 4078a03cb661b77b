// Writes the report centre's shipped rules into a folder (db/rules): one
// rule file per report and index.txt with "report<TAB>description<TAB>file"
// lines that a new account set takes its rule rows from.

#include "control/engine/QueryControl.h"
#include "control/engine/ShippedReports.h"
#include "platform/WholeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: MakeShippedReports <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    QByteArray index;
    try {
        for (const qz::ShippedReport &report : qz::ShippedReports()) {
            qz::TQZQueryControl rule;
            report.build(rule);
            rule.SaveRuleToFile(dir.filePath(report.fileName));
            index += (report.reportName + QLatin1Char('\t') + report.description + QLatin1Char('\t') + report.fileName
                      + QLatin1Char('\n'))
                         .toUtf8();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const qz::FileSaveFailure failure = qz::WholeFile::save(dir.filePath(QStringLiteral("index.txt")), index);
    if (failure.failed()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}
