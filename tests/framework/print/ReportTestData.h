#pragma once
// Small data sets and readers shared by the report engine tests.

#include "framework/data/QzMemTable.h"
#include "framework/print/ReportDocument.h"
#include "tests/framework/data/MemTableRows.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <memory>

namespace qz::reporttest {

using Column = test::MemColumn;

inline std::unique_ptr<TQzMemTable> table(const QList<Column> &columns, const QList<QVariantList> &rows)
{
    return test::memTable(columns, rows);
}

// The printed lines of one page, in the order the printables were placed.
inline QStringList pageLines(const ReportDocument &doc, int page)
{
    QStringList out;
    for (const ReportTextBlock &b : doc.pages.at(page).blocks)
        out << b.lines;
    return out;
}

inline QStringList allLines(const ReportDocument &doc)
{
    QStringList out;
    for (int p = 0; p < doc.pageCount(); ++p)
        out << pageLines(doc, p);
    return out;
}

// The text of each PDF page as pdftotext reads it. The CJK font shares
// glyphs between characters and their radicals, so the PDF's text map may
// name a radical for 行, 车 or 页: NFKC folds the Kangxi radicals back,
// a short table the simplified radicals that have no folding.
inline QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    static const QList<std::pair<char16_t, char16_t>> radicals = {
        {0x2EC5, u'见'}, {0x2EC9, u'贝'}, {0x2ECB, u'车'}, {0x2ED3, u'长'}, {0x2ED4, u'门'},
        {0x2EDA, u'页'}, {0x2EDB, u'风'}, {0x2EE2, u'马'}, {0x2EE9, u'黄'}};
    for (const auto &[radical, character] : radicals)
        text.replace(QChar(radical), QChar(character));
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

inline QString withoutBlanks(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

} // namespace qz::reporttest
