#pragma once

#include <QString>
#include <functional>

namespace qz {

class TQZCustomDBGrid;
class TQzDocxWriter;

// Appends a grid's data to a document: Title1 (when given), a table with the
// title captions of the source grid's visible columns and one row per
// record ("是"/"否" for Boolean fields, else the value as text), an empty
// paragraph, then Title2 (when given). The current record is the same
// afterwards.
void AddGridToDocx(TQzDocxWriter &doc, TQZCustomDBGrid *source, const QString &title1, const QString &title2);

// Opens a written document in the desktop's word processor; false when none
// could. Tests install their own.
using TWordDocumentOpener = std::function<bool(const QString &fileName)>;
void SetWordDocumentOpener(TWordDocumentOpener opener);
// Where exported documents are written (the user's documents folder unless set).
QString WordExportFolder();
void SetWordExportFolder(const QString &folder);
// A new file in the export folder for an export of `grid`: named for the
// grid's window (or the grid, or "数据输出") and the time, with `extension`
// ("docx", "xlsx"); a number is added while a file of that name is there.
QString NewExportFileName(const TQZCustomDBGrid *grid, const QString &extension);

// Exports `source` (the grid asked, in every call) to a new Word document in
// the export folder and opens it. A document that cannot be written is
// reported with the reason; without a program to open it the message is
// "WORD没有正确安装！" (the document stays written; a caller with a message
// of its own passes it). True when it opened.
bool ExportGridToWord(TQZCustomDBGrid *grid, const QString &title1, const QString &title2,
                      TQZCustomDBGrid *source, const QString &notInstalled = QStringLiteral("WORD没有正确安装！"));

} // namespace qz
