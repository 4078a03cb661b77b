/*
 * Asks for the PDF file to print to, through a replaceable chooser held in one static object, or
 * through the save dialog when none is set.
 */
#include "framework/print/widgets/PdfFileChooser.h"

#include <QFileDialog>
#include <QFileInfo>

namespace qz {

namespace {

PdfFileChooser &chooser()
{
    static PdfFileChooser c;
    return c;
}

QString askWithDialog(QWidget *owner, const QString &proposed)
{
    QFileDialog dialog(owner, QStringLiteral("打印到文件"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(proposed);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
}

} // namespace

void SetPdfFileChooser(PdfFileChooser c)
{
    chooser() = std::move(c);
}

QString AskPdfFileName(QWidget *owner, const QString &proposed)
{
    QString file = chooser() ? chooser()(owner, proposed) : askWithDialog(owner, proposed);
    file = file.trimmed();
    // Needed besides the dialog's default suffix, since a replaced chooser may return a bare name:
    // "out" becomes "out.pdf", while "out.txt" is kept.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    return file;
}

} // namespace qz
