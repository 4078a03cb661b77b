#include "framework/data/QzImportLoaders.h"

#include "framework/data/QzImportSources.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/QzMemTableLoad.h"

#include <QFile>
#include <new>

namespace qz {

using namespace importsource;

namespace {

// The largest sheet the format allows.
constexpr int MaxSheetRows = 1048576;
constexpr int MaxSheetColumns = 16384;
// Every spreadsheet field is text of this size.
constexpr int SheetFieldSize = 100;

enum class SheetKind { Xls, Xlsx, Unknown };

SheetKind sheetKindOf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw SourceError(QStringLiteral("无法打开文件%1：%2").arg(quotedFileName(fileName), file.errorString()));
    const QByteArray head = file.read(8);
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return SheetKind::Xls;
    if (head.startsWith("PK\x03\x04"))
        return SheetKind::Xlsx;
    return SheetKind::Unknown;
}

// A header text that is already a field name gets "1" appended; should
// that be taken too, the next free number instead.
QString uniqueFieldName(const QList<SourceColumn> &columns, const QString &text)
{
    auto taken = [&](const QString &name) {
        for (const SourceColumn &c : columns)
            if (c.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!taken(text))
        return text;
    for (int n = 1;; ++n) {
        const QString name = text + QString::number(n);
        if (!taken(name))
            return name;
    }
}

// The fields and records the header row and the rows below it make.
SourceTable sheetTable(const SheetCells &cells, int headerRow, int lastColumn, int lastRow)
{
    SourceTable table;
    QList<int> sourceColumns;
    for (int column = 1; column <= lastColumn; ++column) {
        const QString text = cells.text(headerRow, column).trimmed();
        if (text.isEmpty())
            continue;
        table.columns.append({uniqueFieldName(table.columns, text), TFieldType::ftString, SheetFieldSize});
        sourceColumns.append(column);
    }
    if (table.columns.isEmpty())
        throw SourceError(QStringLiteral("第%1行没有列标题。").arg(headerRow));
    for (auto row = cells.rows.upperBound(headerRow); row != cells.rows.end() && row.key() <= lastRow; ++row) {
        QVector<QVariant> values(sourceColumns.size());
        bool blank = true;
        for (int i = 0; i < sourceColumns.size(); ++i) {
            const QString text = row.value().value(sourceColumns[i]);
            if (text.trimmed().isEmpty())
                continue;
            values[i] = text;
            blank = false;
        }
        if (!blank)
            table.rows.append(values);
    }
    return table;
}

// The table as it is left after a failed load.
void clearTable(TQZCustomMemTable *table)
{
    try {
        MemTableStructure::reset(table);
    } catch (...) {
        // A handler refused to let the table close: nothing more can be done.
    }
}

void fillTable(TQZCustomMemTable *table, const SourceTable &source)
{
    MemTableStructure::reset(table);
    for (const SourceColumn &c : source.columns)
        table->FieldDefs().Add(c.name, c.type, c.size);
    table->CreateTable();
    table->Open();
    table->DisableControls();
    struct ControlsBack {
        TQZCustomMemTable *t;
        ~ControlsBack() { t->EnableControls(); }
    } controlsBack{table};
    const QList<TField *> fields = table->Fields();
    for (const QVector<QVariant> &row : source.rows) {
        table->Append();
        for (int i = 0; i < row.size() && i < fields.size(); ++i)
            if (row[i].isValid())
                fields[i]->setAsVariant(row[i]);
        table->Post();
    }
    table->First();
}

// Runs a read and the fill; on any failure the table is cleared and the
// reason (after `headline`, when given) goes to *error.
template <typename Read>
bool loadInto(TQZCustomMemTable *table, QString *error, const QString &headline, Read &&read)
{
    QString reason;
    try {
        if (!table)
            throw SourceError(QStringLiteral("没有指定要装入的表。"));
        fillTable(table, read());
        return true;
    } catch (const SourceError &e) {
        reason = e.text();
    } catch (const EDatabaseError &e) {
        reason = e.message();
    } catch (const std::bad_alloc &) {
        reason = QStringLiteral("内存不足，文件太大。");
    } catch (const std::exception &e) {
        reason = QString::fromUtf8(e.what());
    }
    if (table)
        clearTable(table);
    if (error)
        *error = headline.isEmpty() ? reason : headline + QLatin1Char('\n') + reason;
    return false;
}

} // namespace

bool LoadExcelToMemTable(const QString &fileName, int headerRow, int columnCount, int rowCount,
                         TQZCustomMemTable *table, QString *error)
{
    return loadInto(table, error, QString::fromUtf16(ExcelLoadErrorText), [&] {
        if (headerRow < 1 || headerRow >= MaxSheetRows || columnCount < 0 || rowCount < 0)
            throw SourceError(QStringLiteral("开始行、估计行数或估计列数不对。"));
        // The column after the estimated count is read too: the estimate may be one short.
        const int lastColumn = int(qMin<qint64>(qint64(columnCount) + 1, MaxSheetColumns));
        const int lastRow = int(qMin<qint64>(qint64(headerRow) + rowCount, MaxSheetRows));
        SheetCells cells;
        switch (sheetKindOf(fileName)) {
        case SheetKind::Xls: cells = readXlsSheet(fileName, lastRow, lastColumn); break;
        case SheetKind::Xlsx: cells = readXlsxSheet(fileName, lastRow, lastColumn); break;
        case SheetKind::Unknown:
            throw SourceError(QStringLiteral("文件%1不是Excel工作簿(.xls或.xlsx)。").arg(quotedFileName(fileName)));
        }
        return sheetTable(cells, headerRow, lastColumn, lastRow);
    });
}

bool LoadTableFileToMemTable(const QString &fileName, TQZCustomMemTable *table, QString *error)
{
    return loadInto(table, error, QString(), [&] { return readDbfTable(fileName); });
}

} // namespace qz
