#pragma once

// The text export of printed pages: each printable's framed text block is
// placed on a character grid, cell borders become box-drawing characters
// (┌ ┬ ┐ ├ ┼ ┤ └ ┴ ┘ ─ │), and the pages are written in UTF-8. Columns
// count as GBK counts them: a Chinese or box-drawing character takes 2.

#include "framework/print/ReportDocument.h"
#include "platform/WholeFile.h"

#include <QMap>
#include <memory>

namespace qz {

class TsQRAsciiExportFilter : public ReportTextSink {
public:
    static QString description() { return QStringLiteral("文本输出过滤"); }
    static QString fileType() { return QStringLiteral("文本文件"); }
    static QString extension() { return QStringLiteral("TXT"); }

    // `font` gives the character width; `leftMarginMm` is taken off every
    // block's left edge.
    TsQRAsciiExportFilter(const QString &fileName, const ReportFontDef &font, double leftMarginMm = 0);
    ~TsQRAsciiExportFilter() override;

    // Opens the file; on failure "打开文件:" (an existing file) or
    // "生成文件:" (a new one) + name + "出错！".
    bool start(QString *error);
    void beginPage(int page, const QSizeF &sizeMm) override;
    void textBlock(const ReportTextBlock &block) override;
    void endPage() override;
    // Writes the file whole (an old file stays as it was when this fails).
    bool finish(QString *error);

    // The block's text with its borders: "-" lines above and below, "|" at
    // the sides, cut and padded to its width in columns.
    static QStringList blockLines(const ReportTextBlock &block, int width);
    // The end-of-page pass over the page's lines: junctions, corners, the
    // box characters, segments kept aligned.
    static QStringList drawBoxes(QStringList lines);

private:
    QString m_fileName;
    std::unique_ptr<WholeFile> m_file;
    double m_charWidth;   // report units
    double m_lineHeight;  // report units
    double m_left;        // report units
    // Rows of the page: each one or more lines, cells of one column each
    // (a wide character is followed by an empty cell).
    QMap<int, QList<QList<QChar>>> m_rows;
    bool m_writeFailed = false;
};

// Writes a prepared report as text (the preview's 保存 list).
bool writeReportText(const ReportDocument &doc, const QString &fileName, QString *error,
                     const ReportFontDef &font = ReportFontDef(), double leftMarginMm = 0);

} // namespace qz
