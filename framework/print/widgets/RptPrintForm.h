#pragma once

#include "framework/print/PrintPageOrder.h"

#include <QDialog>
#include <QPrinterInfo>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;

namespace qz {

// The print dialog "打印...": printer, page range and copies.
class TRptPrintForm : public QDialog {
    Q_OBJECT
public:
    TRptPrintForm(int pageCount, int currentPage, QWidget *parent = nullptr);

    PrintRequest request() const;
    QPrinterInfo selectedPrinter() const;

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
    QListWidget *m_list;
    QLabel *m_model, *m_port, *m_note, *m_state;
    QRadioButton *m_all, *m_current, *m_range;
    QLineEdit *m_from, *m_to;
    QSpinBox *m_copies;
    QCheckBox *m_collate;
    void showPrinter();
};

} // namespace qz
