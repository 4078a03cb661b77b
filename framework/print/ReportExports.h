#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace qz {

class ReportDocument;

// An export the preview's 保存 offers besides the page file and PDF (the
// grid printer adds its text export here).
struct ReportExportFilter {
    QString description; // "文本文件"
    QString extension;   // "TXT"
    std::function<bool(const ReportDocument &doc, const QString &fileName, QString *error)> write;
};

// Adds an export unless one with that description is there (first wins).
bool registerReportExport(const ReportExportFilter &filter);
const QList<ReportExportFilter> &reportExports();

} // namespace qz
