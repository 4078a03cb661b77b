#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace qz {

// Where a print to a PDF file writes: the file the user names in a save
// dialog (proposed name, "PDF 文件 (*.pdf)"); empty when cancelled. Tests
// put their own chooser in place of the dialog.
using PdfFileChooser = std::function<QString(QWidget *owner, const QString &proposed)>;
void SetPdfFileChooser(PdfFileChooser chooser);

// Asks through the chooser in place (the save dialog by default); a name
// given without a suffix gets ".pdf".
QString AskPdfFileName(QWidget *owner, const QString &proposed);

} // namespace qz
