#pragma once

#include "app/shell/widgets/ABusinessBase.h"

class QSplitter;
class QTabWidget;
class QToolButton;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;

// The vehicle list "车辆档案": vehicles above; below, the tabs 基本资料
// (edit in place), 美容历史 (the plate's settlement bills) and 美容历史明细
// (their service and material lines).
class TFrmAVehicle : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmAVehicle(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    TQZADOQuery *QryHisMst() const { return m_bills; }
    TQZADOQuery *QryHisDlt() const { return m_services; }
    TQZADOQuery *QryHisDlt2() const { return m_materials; }
    QTabWidget *tabs() const { return m_tabs; }
    QSplitter *splitter() const { return m_splitter; }
    TQZDBGrid *dbgHisMst() const { return m_billGrid; }
    QToolButton *BtnOther() const { return m_import; }

    void BtnAddClick();
    void BtnEditClick();
    void BtSaveClick();
    void btnDeleteClick();
    void BtnQueryClick();
    void SpeedButton4Click();
    void SpeedButton1Click();
    // 辅助's reports of the current plate.
    void RunHistoryReport(const QString &reportName);
    // Reopens the current history bill in the settlement-bill editor.
    void dbgHisMstDblClick();
    // Reads the three history panes of the current plate again.
    void RefreshHistory();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString currentPlate() const;

    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    TQZADOQuery *m_bills;
    TQZADOQuery *m_services;
    TQZADOQuery *m_materials;
    TQZDBGrid *m_billGrid;
    QSplitter *m_splitter;
    QTabWidget *m_tabs;
    TQZDBEDIT *m_firstEdit = nullptr;
    QToolButton *m_import;
    QString m_historyPlate;
    bool m_loaded = false;
};

} // namespace qz
