#pragma once

#include "framework/print/ReportDocument.h"
#include "framework/print/ReportModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qz {

class TDataSet;

// A report made from a stored template over the caller's data sets, as
// bills, receipts and tickets print: load the template (a file or a
// template row's ReportData), bind the data sets under the five link
// names, prepare the pages, then preview or print them.
class TemplateReport {
public:
    // "Mstdataset", "DltDataset1" … "DltDataset4".
    static const QStringList &linkNames();

    bool loadFromFile(const QString &fileName, QString *error = nullptr);
    bool loadFromBytes(const QByteArray &reportData, QString *error = nullptr);
    // Binds the data sets given (null ones are skipped) to the link names
    // in order; the caller keeps them.
    void bindDataSets(TDataSet *master, TDataSet *detail1 = nullptr, TDataSet *detail2 = nullptr,
                      TDataSet *detail3 = nullptr, TDataSet *detail4 = nullptr);
    // Makes the pages; false when nothing is loaded or no page was made.
    bool prepare();

    Report &report() { return m_report; }
    const ReportDocument &pages() const { return m_pages; }
    bool isLoaded() const { return m_loaded; }

private:
    Report m_report;
    ReportDocument m_pages;
    bool m_loaded = false;
};

} // namespace qz
