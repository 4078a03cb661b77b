#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QPagedPaintDevice;
class QProgressBar;

namespace qz {

class ReportDocument;
class ReportEngine;

// "正在打印...": the progress of a print without preview; 取 消 stops it.
class TPrintProgressForm : public QDialog {
    Q_OBJECT
public:
    TPrintProgressForm(const ReportDocument &doc, QPagedPaintDevice &device, const QList<int> &order,
                       QWidget *parent = nullptr);
    bool printed() const { return m_printed; }
    bool cancelled() const { return m_cancelled; }
    // Why a PDF file was not saved; empty otherwise.
    QString error() const { return m_error; }
    int progress() const;
    QString progressText() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    const ReportDocument &m_doc;
    QPagedPaintDevice &m_device;
    QList<int> m_order;
    QProgressBar *m_bar;
    QLabel *m_label;
    bool m_started = false;
    bool m_printed = false;
    bool m_cancelled = false;
    QString m_error;
    void run();
};

// Prints the pages (indexes from 0, empty: all) with the progress window
// shown modally; false when cancelled or failed. A PDF file that was not
// saved is reported (the message names it and why).
bool PrintWithProgress(const ReportDocument &doc, QPagedPaintDevice &device, const QList<int> &order = {},
                       QWidget *parent = nullptr);

// Makes the report's pages (with the counting pass when PAGECOUNT is used)
// and prints them all with the progress window.
bool PrintWithProgress(ReportEngine &engine, QPagedPaintDevice &device, QWidget *parent = nullptr);

} // namespace qz
