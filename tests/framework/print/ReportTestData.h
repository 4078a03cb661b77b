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

// The text of each PDF page as pdftotext reads it, as it is: a search in
// a PDF viewer finds what this finds.
inline QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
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
