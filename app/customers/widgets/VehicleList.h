#pragma once

#include "app/shell/widgets/MasterListWindow.h"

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
class TFrmAVehicle : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TFrmAVehicle(QWidget *parent = nullptr);

    TQZADOQuery *QryHisMst() const { return m_bills; }
    TQZADOQuery *QryHisDlt() const { return m_services; }
    TQZADOQuery *QryHisDlt2() const { return m_materials; }
    QSplitter *splitter() const { return m_splitter; }
    TQZDBGrid *dbgHisMst() const { return m_billGrid; }
    QToolButton *BtnOther() const { return m_import; }

    // 更改 on the edit page.
    void SpeedButton1Click() { ChangeCodeClick(); }
    // 打印: the list with the current plate's history.
    void PrintClick() override;
    // 辅助's reports of the current plate.
    void RunHistoryReport(const QString &reportName);
    // Reopens the current history bill in the settlement-bill editor.
    void dbgHisMstDblClick();
    // Reads the three history panes of the current plate again.
    void RefreshHistory();

protected:
    void openNewEntry() override;
    void ChangeCodeClick() override;
    void rereadAfterCodeChange() override;
    // Also the lower pane's height, kept in INC.ini.
    void readOnFirstShow() override;
    void hideEvent(QHideEvent *event) override;

private:
    QString currentPlate() const;

    TQZADOQuery *m_bills;
    TQZADOQuery *m_services;
    TQZADOQuery *m_materials;
    TQZDBGrid *m_billGrid;
    QSplitter *m_splitter;
    QToolButton *m_import;
    QString m_historyPlate;
};

} // namespace qz
