/*
 * Prints finished pages behind a small modal window with a progress bar and a cancel button.
 * PrintWithProgress builds the form and calls exec; the first show queues run, whose callback to
 * printReportPages moves the bar and lets events through. The cancel button sets a flag which that
 * callback reports back to stop printing, and the outcome is read from the form after exec
 * returns.
 */
#include "framework/print/widgets/PrintProgressForm.h"

#include "framework/print/widgets/ReportPrinting.h"

#include "framework/print/ReportDocument.h"
#include "framework/print/ReportEngine.h"
#include "platform/MessageService.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qz {

// The document and the device are held by reference and must outlive the form.
TPrintProgressForm::TPrintProgressForm(const ReportDocument &doc, QPagedPaintDevice &device, const QList<int> &order,
                                       QWidget *parent)
    : QDialog(parent), m_doc(doc), m_device(device), m_order(order)
{
    setObjectName(QStringLiteral("PrintProgressForm"));
    setWindowTitle(QStringLiteral("正在打印..."));
    setFixedSize(180, 89);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_label = new QLabel(QStringLiteral("0% "), this);
    m_label->setAlignment(Qt::AlignCenter);
    auto *cancel = new QPushButton(QStringLiteral("取 消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(m_bar);
    layout->addWidget(m_label);
    layout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        reject();
    });
}

int TPrintProgressForm::progress() const
{
    return m_bar->value();
}

QString TPrintProgressForm::progressText() const
{
    return m_label->text();
}

void TPrintProgressForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_started) {
        m_started = true;
        // Queued, so that run starts from the dialog's event loop once the show event is over; the
        // flag keeps a second show from printing again.
        QTimer::singleShot(0, this, &TPrintProgressForm::run);
    }
}

void TPrintProgressForm::run()
{
    m_printed = printReportPages(m_doc, m_device, m_order, [this](int done, int total) {
        // Whole percent, rounded down: 3 of 8 gives 37, which is not shown, and 4 of 8 gives 50,
        // which is.
        const int percent = total > 0 ? done * 100 / total : 100;
        // The bar moves in steps of five, as the old window did.
        if (percent % 5 == 0 || percent == 100) {
            m_bar->setValue(percent);
            m_label->setText(QStringLiteral("%1% ").arg(percent));
        }
        // Printing holds this thread, so without this the window would not repaint and a click on
        // the button would not arrive.
        QCoreApplication::processEvents();
        return !m_cancelled;
    }, &m_error);
    // The button's handler has already closed the dialog through reject.
    if (m_cancelled)
        return;
    m_bar->setValue(100);
    m_label->setText(QStringLiteral("100 %"));
    QTimer::singleShot(500, this, [this] { done(m_printed ? QDialog::Accepted : QDialog::Rejected); });
}

bool PrintWithProgress(const ReportDocument &doc, QPagedPaintDevice &device, const QList<int> &order, QWidget *parent)
{
    TPrintProgressForm form(doc, device, order, parent);
    form.exec();
    // A PDF file that could not be written says so; the earlier file stays.
    if (!form.cancelled() && !form.error().isEmpty())
        warn(QStringLiteral("提示"), form.error());
    return form.printed() && !form.cancelled();
}

bool PrintWithProgress(ReportEngine &engine, QPagedPaintDevice &device, QWidget *parent)
{
    // The pages are made before the window appears, so its bar covers the printing alone.
    const ReportDocument doc = engine.prepare();
    if (engine.isCancelled() || doc.pageCount() == 0)
        return false;
    return PrintWithProgress(doc, device, {}, parent);
}

} // namespace qz
