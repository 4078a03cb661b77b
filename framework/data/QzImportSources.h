#pragma once

// What the import loaders read a file into before the memory table is
// touched, and the readers of the three file kinds. Every reader reads the
// whole file or raises SourceError; none of them writes to a table.

#include "platform/DataSetTypes.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <stdexcept>

namespace qz::importsource {

// A source file that cannot be read, in the words shown to the user.
class SourceError : public std::runtime_error {
public:
    explicit SourceError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The texts of one worksheet's cells inside the asked limits (rows and
// columns counted from 1). A missing cell reads as an empty text.
struct SheetCells {
    QMap<int, QMap<int, QString>> rows;
    QString text(int row, int column) const { return rows.value(row).value(column); }
    void set(int row, int column, const QString &text)
    {
        if (!text.isEmpty())
            rows[row][column] = text;
    }
};

// The first worksheet of an .xls (BIFF) or .xlsx workbook, cells up to
// maxRow and maxColumn.
SheetCells readXlsSheet(const QString &fileName, int maxRow, int maxColumn);
SheetCells readXlsxSheet(const QString &fileName, int maxRow, int maxColumn);

// The first stream with one of the names in a compound document (the
// container of .xls files), every sector and chain checked to lie inside
// the file.
QByteArray readCompoundStream(const QString &fileName, const QStringList &names);
// Checks the lengths of the texts freexl converts (sheet names, number
// formats, font names, labels) against their records: freexl trusts them.
void checkXlsStrings(const QString &fileName, const QByteArray &workbook);
// The last results of the formula cells in the first worksheet of a BIFF5
// or BIFF8 workbook stream, up to maxRow and maxColumn.
SheetCells xlsFormulaResults(const QString &fileName, const QByteArray &workbook, int maxRow, int maxColumn);

// A table read from a file: the columns and every record's values (an
// invalid QVariant for a missing value).
struct SourceColumn {
    QString name;
    TFieldType type = TFieldType::ftString;
    int size = 0;
};
struct SourceTable {
    QList<SourceColumn> columns;
    QList<QVector<QVariant>> rows;
};

SourceTable readDbfTable(const QString &fileName);

// A number as the spreadsheet shows it in its formula bar: up to 15
// significant digits, no trailing zeros ("12.5", "13800138000").
QString sheetNumberText(double value);

// What a cell's number format shows of its value.
enum class DateKind { None, Date, Time, DateTime };
// The kind of a built-in format (by its number) and of a format code.
DateKind builtInFormatKind(int id);
DateKind formatCodeKind(const QString &code);
// A serial day number as "YYYY-MM-DD", "HH:MM:SS" or both, by the kind
// (counted from 1900 with its phantom 29 February, or from 1904).
QString serialDateText(double serial, DateKind kind, bool base1904);

// "“<file name>”" for the messages.
QString quotedFileName(const QString &fileName);

} // namespace qz::importsource
