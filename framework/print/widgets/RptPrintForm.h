#pragma once

#include "framework/print/PrintPageOrder.h"

#include <QDialog>
#include <QPrinterInfo>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QPrinter;
class QSpinBox;

namespace qz {

// The print dialog "打印...": printer, page range and copies. Besides the
// system's printers it always lists a PDF file (the only destination on a
// computer without a printer); 确定 on it asks for the file.
class TRptPrintForm : public QDialog {
    Q_OBJECT
public:
    TRptPrintForm(int pageCount, int currentPage, QWidget *parent = nullptr);

    // The list entry of the PDF file destination.
    static QString pdfEntryName();

    PrintRequest request() const;
    // The chosen system printer; a null one for the PDF file.
    QPrinterInfo selectedPrinter() const;
    bool printsToPdf() const;
    // The file named at 确定 when the PDF file was chosen.
    QString pdfFileName() const { return m_pdfFile; }
    // The name the file dialog proposes (".pdf" is added).
    void setDocumentName(const QString &name) { m_docName = name; }
    // Points a printer made on selectedPrinter() at the PDF file when that
    // was chosen.
    void setUpPrinter(QPrinter &printer) const;

    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }

public slots:
    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int m_pageCount;
    int m_currentPage;
    QList<QPrinterInfo> m_printers;
    QString m_docName;
    QString m_pdfFile;
    QListWidget *m_list;
    QLabel *m_model, *m_port, *m_note, *m_state;
    QRadioButton *m_all, *m_current, *m_range;
    QLineEdit *m_from, *m_to;
    QSpinBox *m_copies;
    QCheckBox *m_collate;
    void showPrinter();
};

} // namespace qz
