#pragma once

// Loaders that read a spreadsheet or a dBase table into a memory table for
// the import wizard. A load either fills the table completely or leaves it
// closed without fields: a damaged or cut-off file never yields part of its
// rows as if they were all of them.

#include <QString>

namespace qz {

class TQZCustomMemTable;

// The first line of every spreadsheet load error (the wording staff know).
inline constexpr char16_t ExcelLoadErrorText[] = u"没有发现Excel,或是设置有误!";

// Reads the first worksheet of an .xls or .xlsx workbook (told apart by the
// file's content, not its name). Columns 1 to columnCount + 1 of the header
// row (counted from 1) whose trimmed text is not empty become text fields of
// size 100 named by that text (a name already taken gets "1" appended, then
// "2" and on); rows headerRow + 1 to headerRow + rowCount become records,
// each field taking its own column's text where that is not blank. Rows
// blank in every such column, and rows past the sheet's end, are not
// records. Numbers read as their plain text, dates as "YYYY-MM-DD" (with
// " HH:MM:SS" when the format shows a time), formulas as their last result.
// Returns false, with the table closed and without fields, when the file
// cannot be read whole, the parameters are out of range or the header row
// names no column; *error then holds the message to show (ExcelLoadErrorText,
// a line break and the reason).
bool LoadExcelToMemTable(const QString &fileName, int headerRow, int columnCount, int rowCount,
                         TQZCustomMemTable *table, QString *error = nullptr);

// Reads a dBase table: one field per column of the file (character as text
// of the column's width, numeric as whole or floating numbers, date, logical;
// memo and other kinds that live outside the table are left out) and one
// record per record not marked deleted. Text is GBK unless the file's code
// page says UTF-8. Returns false, with the table closed and without fields,
// when the file cannot be read whole; *error then holds the reason.
bool LoadTableFileToMemTable(const QString &fileName, TQZCustomMemTable *table, QString *error = nullptr);

} // namespace qz
