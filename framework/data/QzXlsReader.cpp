// The old binary workbook (.xls), read with freexl.

#include "framework/data/QzImportSources.h"

#include <QFile>
#include <freexl.h>

namespace qz::importsource {

namespace {

// Reads the first worksheet into cells numbered from 1, within the caller's row and column limits.
// readXlsSheet() checks the container and its text lengths first, then lets freexl open the file
// and supply the ordinary cells, and finally lays the separately read formula results over them.
// FreexlWorkbook owns the freexl handle for that time and turns error codes into SourceError.
class FreexlWorkbook {
public:
    explicit FreexlWorkbook(const QString &fileName) : m_fileName(fileName)
    {
        const int rc = freexl_open(QFile::encodeName(fileName).constData(), &m_handle);
        if (rc != FREEXL_OK)
            fail(rc);
    }
    ~FreexlWorkbook()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    // A copy would close the same handle a second time in its destructor.
    FreexlWorkbook(const FreexlWorkbook &) = delete;
    FreexlWorkbook &operator=(const FreexlWorkbook &) = delete;

    const void *handle() const { return m_handle; }

    unsigned int info(unsigned short what) const
    {
        unsigned int value = 0;
        if (const int rc = freexl_get_info(m_handle, what, &value); rc != FREEXL_OK)
            fail(rc);
        return value;
    }

    // Public because readXlsSheet() reports its own freexl errors here too. It does not return, so
    // callers can go on as if the call had succeeded.
    [[noreturn]] void fail(int rc) const
    {
        switch (rc) {
        case FREEXL_FILE_NOT_FOUND:
            throw SourceError(QStringLiteral("无法打开文件%1。").arg(quotedFileName(m_fileName)));
        case FREEXL_INSUFFICIENT_MEMORY:
            throw SourceError(QStringLiteral("内存不足，无法读取文件%1。").arg(quotedFileName(m_fileName)));
        default:
            throw SourceError(QStringLiteral("文件%1已损坏或不是Excel工作簿(错误代码%2)。")
                                  .arg(quotedFileName(m_fileName))
                                  .arg(rc));
        }
    }

private:
    QString m_fileName;
    const void *m_handle = nullptr;
};

// Dates and times arrive from freexl as text already and are passed on unchanged; only doubles
// need formatting. A null text pointer or a type not listed gives an empty string.
QString cellText(const FreeXL_CellValue &value)
{
    switch (value.type) {
    case FREEXL_CELL_INT:
        return QString::number(value.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return sheetNumberText(value.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
    default:
        return QString();
    }
}

} // namespace

SheetCells readXlsSheet(const QString &fileName, int maxRow, int maxColumn)
{
    // Taking the workbook stream out checks the container before freexl reads it.
    const QByteArray workbook = readCompoundStream(fileName, {QStringLiteral("Workbook"), QStringLiteral("Book")});
    checkXlsStrings(fileName, workbook);
    FreexlWorkbook book(fileName);
    // Password protection is tested before the sheets are touched, so the user gets that reason
    // and not a general error.
    if (book.info(FREEXL_BIFF_PASSWORD) == FREEXL_BIFF_OBFUSCATED)
        throw SourceError(QStringLiteral("文件%1有密码保护，无法读取。").arg(quotedFileName(fileName)));
    if (book.info(FREEXL_BIFF_SHEET_COUNT) == 0)
        throw SourceError(QStringLiteral("文件%1中没有工作表。").arg(quotedFileName(fileName)));
    // The size and cell calls below work on the selected sheet, so the selection has to come
    // first. Index 0 is the first sheet.
    if (const int rc = freexl_select_active_worksheet(book.handle(), 0); rc != FREEXL_OK)
        book.fail(rc);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (const int rc = freexl_worksheet_dimensions(book.handle(), &rows, &columns); rc != FREEXL_OK)
        book.fail(rc);
    SheetCells cells;
    // The smaller of sheet size and limit counts: 5000 used rows with a maxRow of 1000 give 1000
    // rows.
    const unsigned int lastRow = qMin(rows, unsigned(maxRow));
    const unsigned int lastColumn = qMin(unsigned(columns), unsigned(maxColumn));
    for (unsigned int r = 0; r < lastRow; ++r) {
        for (unsigned int c = 0; c < lastColumn; ++c) {
            FreeXL_CellValue value;
            if (const int rc = freexl_get_cell_value(book.handle(), r, (unsigned short)c, &value); rc != FREEXL_OK)
                book.fail(rc);
            // freexl counts rows and columns from 0, SheetCells from 1, so r = 0, c = 2 is stored
            // as row 1, column 3.
            cells.set(int(r) + 1, int(c) + 1, cellText(value));
        }
    }
    // freexl leaves formula cells empty.
    const SheetCells formulas = xlsFormulaResults(fileName, workbook, maxRow, maxColumn);
    // This runs after the freexl loop so that the results replace the empty texts stored there.
    // The keys already count from 1 and need no shift.
    for (auto row = formulas.rows.begin(); row != formulas.rows.end(); ++row)
        for (auto cell = row.value().begin(); cell != row.value().end(); ++cell)
            cells.set(row.key(), cell.key(), cell.value());
    return cells;
}

} // namespace qz::importsource
