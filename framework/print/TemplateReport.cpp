/*
 * Holds one report and the pages made from it, and takes it through load, bind and prepare;
 * m_loaded links the steps, as prepare() makes nothing after a failed load.
 */
#include "framework/print/TemplateReport.h"

#include "framework/print/ReportEngine.h"
#include "framework/print/ReportTemplate.h"

namespace qz {

const QStringList &TemplateReport::linkNames()
{
    static const QStringList names = {QStringLiteral("Mstdataset"), QStringLiteral("DltDataset1"),
                                      QStringLiteral("DltDataset2"), QStringLiteral("DltDataset3"),
                                      QStringLiteral("DltDataset4")};
    return names;
}

bool TemplateReport::loadFromFile(const QString &fileName, QString *error)
{
    m_loaded = reporttemplate::loadFile(fileName, m_report, error);
    return m_loaded;
}

bool TemplateReport::loadFromBytes(const QByteArray &reportData, QString *error)
{
    m_loaded = reporttemplate::load(reportData, m_report, error);
    return m_loaded;
}

void TemplateReport::bindDataSets(TDataSet *master, TDataSet *detail1, TDataSet *detail2, TDataSet *detail3,
                                  TDataSet *detail4)
{
    TDataSet *sets[] = {master, detail1, detail2, detail3, detail4};
    // The array stands in the order of linkNames(), and 5 is the length of both; a skipped null
    // leaves that link as it was.
    for (int i = 0; i < 5; ++i)
        if (sets[i])
            m_report.setDataSet(linkNames().at(i), sets[i]);
}

bool TemplateReport::prepare()
{
    // Cleared first, so a prepare that fails leaves no pages of an earlier run.
    m_pages = ReportDocument();
    if (!m_loaded)
        return false;
    ReportEngine engine(m_report);
    m_pages = engine.prepare();
    return m_pages.pageCount() > 0;
}

} // namespace qz
