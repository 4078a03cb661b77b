/*
 * Asks for the printer, page range and copies, and turns the answers into a PrintRequest and
 * printer settings. The list holds the installed printers followed by one PDF row, and that order
 * tells the other methods which kind of output is chosen. accept() checks the range and obtains
 * the PDF file name, so setUpPrinter() and request() are meant to be called after the dialog was
 * accepted.
 */
#include "framework/print/widgets/RptPrintForm.h"

#include "framework/print/widgets/PdfFileChooser.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace qz {

TRptPrintForm::TRptPrintForm(int pageCount, int currentPage, QWidget *parent)
    : QDialog(parent), m_pageCount(pageCount), m_currentPage(currentPage)
{
    setObjectName(QStringLiteral("RptPrintForm"));
    setWindowTitle(QStringLiteral("打印..."));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto *layout = new QVBoxLayout(this);

    auto *printerBox = new QGroupBox(QStringLiteral("打印机"), this);
    auto *printerForm = new QFormLayout(printerBox);
    m_list = new QListWidget(printerBox);
    m_list->setObjectName(QStringLiteral("lstPrinters"));
    m_list->setIconSize(QSize(16, 16));
    // Row numbers of the list index this snapshot, so printers must be added in the same order and
    // nothing may be inserted before them.
    m_printers = QPrinterInfo::availablePrinters();
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    for (const QPrinterInfo &p : m_printers) {
        auto *item = new QListWidgetItem(style()->standardIcon(QStyle::SP_ComputerIcon), p.printerName(), m_list);
        if (p.printerName() == defaultName)
            m_list->setCurrentItem(item);
    }
    // A PDF file is always there to print to, chosen when there is no
    // default printer.
    new QListWidgetItem(style()->standardIcon(QStyle::SP_FileIcon), pdfEntryName(), m_list);
    // Reached when no listed printer bears the default name: the first printer is taken, or the
    // PDF row when there are no printers. With two printers the rows are 0 and 1 and PDF is row 2.
    if (!m_list->currentItem())
        m_list->setCurrentRow(m_printers.isEmpty() ? m_list->count() - 1 : 0);
    printerForm->addRow(m_list);
    m_model = new QLabel(printerBox);
    m_port = new QLabel(printerBox);
    m_note = new QLabel(printerBox);
    m_state = new QLabel(printerBox);
    printerForm->addRow(QStringLiteral("型号："), m_model);
    printerForm->addRow(QStringLiteral("位置："), m_port);
    printerForm->addRow(QStringLiteral("备注："), m_note);
    printerForm->addRow(QStringLiteral("状态："), m_state);
    auto *props = new QPushButton(QStringLiteral("属性(&P)"), printerBox);
    props->setObjectName(QStringLiteral("btnProperty"));
    printerForm->addRow(props);
    layout->addWidget(printerBox);

    auto *rangeBox = new QGroupBox(QStringLiteral("页面范围"), this);
    auto *rangeForm = new QFormLayout(rangeBox);
    m_all = new QRadioButton(QStringLiteral("所有页"), rangeBox);
    m_current = new QRadioButton(QStringLiteral("当前页"), rangeBox);
    m_range = new QRadioButton(QStringLiteral("指定范围"), rangeBox);
    m_all->setChecked(true);
    m_from = new QLineEdit(QStringLiteral("1"), rangeBox);
    m_from->setObjectName(QStringLiteral("edtFrom"));
    // Starts at the last page, so an untouched range covers the whole report.
    m_to = new QLineEdit(QString::number(pageCount), rangeBox);
    m_to->setObjectName(QStringLiteral("edtTo"));
    rangeForm->addRow(m_all);
    rangeForm->addRow(m_current);
    rangeForm->addRow(m_range);
    rangeForm->addRow(QStringLiteral("从："), m_from);
    rangeForm->addRow(QStringLiteral("到："), m_to);
    layout->addWidget(rangeBox);

    auto *copiesBox = new QGroupBox(QStringLiteral("份数"), this);
    auto *copiesForm = new QFormLayout(copiesBox);
    m_copies = new QSpinBox(copiesBox);
    m_copies->setObjectName(QStringLiteral("spnCopies"));
    m_copies->setRange(1, 50);
    m_copies->setValue(1);
    m_collate = new QCheckBox(QStringLiteral("逐份打印(&T)"), copiesBox);
    m_collate->setChecked(true);
    copiesForm->addRow(QStringLiteral("份数："), m_copies);
    copiesForm->addRow(m_collate);
    layout->addWidget(copiesBox);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("btnOK"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TRptPrintForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TRptPrintForm::reject);

    // The first edit keeps only digits; typing in either range edit or
    // clicking into one chooses 指定范围.
    connect(m_from, &QLineEdit::textEdited, this, [this](const QString &t) {
        // An empty text matches too, so the edit can be emptied. One other character clears it
        // all: "12a" becomes "", not "12".
        static const QRegularExpression digits(QStringLiteral("^\\d*$"));
        if (!digits.match(t).hasMatch())
            m_from->clear();
        // textEdited comes from the user's typing and not from clear() or setText(), so clearing
        // above does not call this handler again.
        m_range->setChecked(true);
    });
    // This edit is not filtered while typing; its text is first checked in accept().
    connect(m_to, &QLineEdit::textEdited, this, [this] { m_range->setChecked(true); });
    m_from->installEventFilter(this);
    m_to->installEventFilter(this);
    // Connected after the list is filled and the labels exist, because showPrinter() writes to
    // them. The selection made while filling therefore goes unnoticed, which is why the
    // constructor ends with a call of its own.
    connect(m_list, &QListWidget::currentRowChanged, this, &TRptPrintForm::showPrinter);
    connect(props, &QPushButton::clicked, this, [this] {
        QPrinter printer(selectedPrinter());
        QPageSetupDialog setup(&printer, this);
        setup.exec();
        showPrinter();
    });
    showPrinter();
}

bool TRptPrintForm::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_from || watched == m_to) && event->type() == QEvent::MouseButtonPress)
        m_range->setChecked(true);
    // The press is passed on rather than swallowed, so the edit still gets focus and places its
    // cursor.
    return QDialog::eventFilter(watched, event);
}

QString TRptPrintForm::pdfEntryName()
{
    return QStringLiteral("PDF 文件");
}

void TRptPrintForm::showPrinter()
{
    if (printsToPdf()) {
        m_model->setText(QStringLiteral("PDF"));
        m_port->setText(QStringLiteral("文件"));
        m_note->setText(QStringLiteral("连接正常"));
        m_state->setText(QStringLiteral("就绪"));
        // The PDF row has no QPrinterInfo to ask, so its texts are fixed and the lookup below is
        // skipped.
        return;
    }
    const QPrinterInfo p = selectedPrinter();
    m_model->setText(p.makeAndModel());
    m_port->setText(p.location());
    m_note->setText(p.isNull() ? QStringLiteral("不能连接") : QStringLiteral("连接正常"));
    switch (p.state()) {
    case QPrinter::Idle:
        m_state->setText(QStringLiteral("空闲"));
        break;
    case QPrinter::Active:
        m_state->setText(QStringLiteral("正在打印"));
        break;
    default:
        m_state->setText(QStringLiteral("就绪"));
        break;
    }
}

QPrinterInfo TRptPrintForm::selectedPrinter() const
{
    if (printsToPdf())
        return QPrinterInfo();
    const int row = m_list->currentRow();
    // With no current row (-1) the system's default printer is used, which may itself be null;
    // showPrinter() reports that case in the note.
    return row >= 0 && row < m_printers.size() ? m_printers.at(row) : QPrinterInfo::defaultPrinter();
}

bool TRptPrintForm::printsToPdf() const
{
    // The PDF row follows the last printer, so its index equals the number of printers. With no
    // printers installed it is row 0. A further entry added to the list would need this test
    // changed.
    return m_list->currentRow() == m_printers.size();
}

void TRptPrintForm::setUpPrinter(QPrinter &printer) const
{
    // A real printer is left as the caller built it; choosing the device is done through
    // selectedPrinter().
    if (!printsToPdf())
        return;
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The name is the one accept() stored. PDF format together with a file name is what makes
    // printReportPages() write the report's own PDF instead of painting on the device.
    printer.setOutputFileName(m_pdfFile);
}

PrintRequest TRptPrintForm::request() const
{
    // When all pages are chosen, range, from and to keep the defaults of PrintRequest.
    PrintRequest r;
    if (m_current->isChecked()) {
        r.range = PrintRequest::Range::Current;
        r.from = r.to = m_currentPage;
    } else if (m_range->isChecked()) {
        r.range = PrintRequest::Range::Pages;
        // toInt() yields 0 for text that is not a number, so these values rely on the check in
        // accept() having passed.
        r.from = m_from->text().toInt();
        r.to = m_to->text().toInt();
    }
    r.copies = m_copies->value();
    // A single copy counts as collated whatever the box says: 1 copy unticked gives true, 3 copies
    // unticked give false.
    r.collate = r.copies == 1 || m_collate->isChecked();
    return r;
}

void TRptPrintForm::accept()
{
    if (m_range->isChecked()) {
        // checkPrintRange() answers with a message when the range is refused; the dialog then
        // stays open with the entries intact. This runs before the file is asked for, so a bad
        // range does not cost the user a file choice.
        if (const auto message = checkPrintRange(m_from->text(), m_to->text(), m_pageCount)) {
            warn(QStringLiteral("提示"), *message);
            return;
        }
    }
    // The document name serves as the suggestion: "Bill" proposes "Bill.pdf", while an empty name
    // proposes nothing instead of a bare ".pdf".
    if (printsToPdf()) {
        // No file named: the dialog stays for another choice.
        m_pdfFile = AskPdfFileName(this, m_docName.isEmpty() ? QString() : m_docName + QStringLiteral(".pdf"));
        if (m_pdfFile.isEmpty())
            return;
    }
    // Reached once both checks have passed; only this call closes the dialog as accepted.
    QDialog::accept();
}

} // namespace qz
