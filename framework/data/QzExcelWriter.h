#pragma once

// Writes a data set as an .xlsx workbook, through libxlsxwriter, the way
// the grid's spreadsheet export lays it out: an optional title row, a
// header row (grey, centred, bold) of the column titles, one row per
// record, an optional footnote row, thin borders round header and data,
// column widths of pixels / 6.
// Floating and money fields take "#,##0.00_ ", texts "@", dates
// "yyyy-mm-dd". A field "VostrelID" of 3 or more makes its row bold; 3
// also fills it tan with blue letters. Values go in as numbers, dates or
// texts, never as formulas.

#include <QList>
#include <QString>
#include <stdexcept>

namespace qz {

class TDataSet;

struct TQZExcelColumn {
    QString fieldName;
    QString title;
    int pixelWidth = 64;
};

// A workbook that could not be written, in the words shown to the user.
class EExcelExportError : public std::runtime_error {
public:
    explicit EExcelExportError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString message() const { return m_text; }

private:
    QString m_text;
};

inline constexpr char16_t NoVisibleColumnText[] = u"表格没有显示的列,没有数据可以导出!";

// The letters of spreadsheet column n (1 = "A" ... 16384 = "XFD"); "" outside.
QString ExcelColumnName(int n);

// The colours of the default palette's indexes 1 to 56 as 0xRRGGBB (0 outside).
unsigned ExcelPaletteColour(int index);

// Writes the workbook to fileName (through a temporary file and a rename).
// The data set is back on its current record afterwards. Raises
// EExcelExportError for no column or a file that cannot be written.
void WriteDataSetToXlsx(TDataSet *dataSet, const QList<TQZExcelColumn> &columns, const QString &fileName,
                        const QString &title = QString(), const QString &footnote = QString());

} // namespace qz
