#pragma once

#include "framework/print/PrintPageOrder.h"
#include "framework/print/ReportDocument.h"

#include <QDialog>

class QActionGroup;
class QLabel;
class QMenu;
class QPagedPaintDevice;
class QProgressBar;
class QToolButton;

namespace qz {

class ReportEngine;
class ReportPageView;

// The preview window: pages of a report as they are made, zoom, paging,
// printing, opening and saving page files.
class TfrmNetScapePreview : public QDialog {
    Q_OBJECT
public:
    enum class State { Idle, Preparing, Generating, Finished, Stopped };

    explicit TfrmNetScapePreview(QWidget *parent = nullptr);
    ~TfrmNetScapePreview() override;

    // Makes the report's pages with the engine, showing page 1 as soon as
    // it is ready and the others as they come; returns when all are made
    // or 停止 was pressed.
    void generate(ReportEngine &engine, const QString &title);
    // Shows pages made already.
    void setDocument(const ReportDocument &doc);

    State state() const { return m_state; }
    bool isGenerating() const { return m_state == State::Preparing || m_state == State::Generating; }
    const ReportDocument &document() const { return m_doc; }
    int currentPage() const;
    int pageCount() const { return m_doc.pageCount(); }
    void goToPage(int page);
    QString statusText() const;
    QString pageText() const;

    // 打开 after its file dialog: a missing file says "文件不存在！" and keeps
    // the pages shown.
    bool openPageFile(const QString &fileName);
    // 保存 after its file dialog: `filter` is one of saveFilters().
    bool savePages(const QString &fileName, const QString &filter);
    QStringList saveFilters() const;
    // Prints the pages the request names on a printer or PDF writer;
    // `error` says why a PDF file was not saved.
    bool printPages(QPagedPaintDevice &device, const PrintRequest &request, QString *error = nullptr);

signals:
    // A page was added while generating (pages from 1).
    void pageAdded(int page);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    ReportDocument m_doc;
    QString m_title;
    State m_state = State::Idle;
    ReportEngine *m_engine = nullptr;
    ReportPageView *m_view;
    QLabel *m_status;
    QLabel *m_pages;
    QProgressBar *m_progress;
    QToolButton *m_btn100, *m_btnOnePage, *m_btnPageWidth, *m_btnPrint, *m_btnTop, *m_btnPrevPage, *m_btnNextPage,
        *m_btnLast, *m_btnOpen, *m_btnSave, *m_btnClose, *m_tbLine;
    QMenu *m_zoomMenu;
    QActionGroup *m_zoomGroup;

    QToolButton *addButton(const char *name, const QString &caption, const QString &hint);
    void setState(State state);
    void updatePaging();
    void updateCaption();
    void closeOrStop();
    void zoomTo(int percent);
    void fitWidth();
    void fitPage();
    void onOpen();
    void onSave();
    void onPrint();
};

// Shows the report's preview maximised and modal, page 1 as soon as it is
// made, and returns when the window is closed.
void previewReport(ReportEngine &engine, const QString &title, QWidget *parent = nullptr);

} // namespace qz
