#pragma once

#include "app/front/DispatchService.h"
#include "app/front/widgets/DayListBase.h"
#include "app/shell/widgets/ABase.h"

#include <QDateTime>
#include <memory>

class QCheckBox;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;
class TQzMemTable;

// The dispatch editor "美容派工单": the workers, hours and commission of
// each service line of one bill.
class TFrmEditRptControl : public TFrmABase {
    Q_OBJECT
    Q_PROPERTY(QDateTime WorkDate MEMBER m_workDate)
    Q_PROPERTY(QString OldBillNo MEMBER m_billNo)
public:
    explicit TFrmEditRptControl(QWidget *parent = nullptr);
    ~TFrmEditRptControl() override;

    TQZADOQuery *lines() const { return m_lines; }
    TQzMemTable *workers() const { return m_workers; }
    TQZDBGrid *workerGrid() const { return m_workerGrid; }
    // 保存退出: true when written.
    bool SaveDispatch();
    void PrintClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;
    void done(int result) override;

private:
    void mergeBack();
    void fillWorkers();
    QDateTime m_workDate;
    QString m_billNo;
    QString m_lineCode;
    DispatchSheet m_sheet;
    std::unique_ptr<DispatchService> m_service;
    TQZADOQuery *m_head, *m_lines;
    TQzMemTable *m_workers;
    TDataSource *m_headSource, *m_lineSource, *m_workerSource;
    TQZDBGrid *m_lineGrid, *m_workerGrid;
    QCheckBox *m_printAfterSave;
    bool m_shown = false;
};

// The dispatch list "美容派工": the bills of every prefix of one in-date.
class TFrmRptControl : public TFrmDayListBase {
    Q_OBJECT
public:
    explicit TFrmRptControl(QWidget *parent = nullptr);
    void BtnDispatchClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
};

} // namespace qz
