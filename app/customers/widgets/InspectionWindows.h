#pragma once

#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/DateListWindow.h"

class QDateEdit;

namespace qz {

class TDataSet;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;

// The inspection entry "车辆年季审录入" over a row of the list's data set.
// 保存 and 增加 store the row with the vehicle's next due date in one unit
// of work (增加 then starts the next row); the list re-reads afterwards.
class TFrmACheckEdit : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmACheckEdit(QWidget *parent = nullptr);

    void bind(TDataSet *dataSet, bool add);
    TDataSource *dsCheck() const { return m_source; }
    TQZDBEDIT *edit(const QString &field) const;

    // 增加, 删除, 退出, 保存; the saves answer whether they stored the row.
    bool BtnAddClick();
    void btnDeleteClick();
    void BtnCloseClick();
    bool SpeedButton1Click();
    // Leaving 车牌号码: the vehicle's customer and model come over.
    void EdtVinExit();

private:
    bool saveCurrent();

    TDataSource *m_source;
    QList<TQZDBEDIT *> m_edits;
};

// The editor on `dataSet` (a new row when `add`), shown modally.
void EditInspection(TDataSet *dataSet, bool add, QWidget *owner = nullptr);

// The inspection list "车辆年季审": the inspections of one 开单日期.
class TFrmACheck : public TDateListWindow {
    Q_OBJECT
public:
    explicit TFrmACheck(QWidget *parent = nullptr);

    void BtnAddClick();
    void BtnEditClick();
    // 查询 asks its right first.
    void BtnQueryClick();
    void btnDeleteClick();
    void SpeedButton4Click();
    // 辅助: the customer code of the settlement bills.
    void SpeedButton3Click();

protected:
    bool mayListByDate() override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    TQZADOQuery *m_empty; // the print's empty head
};

} // namespace qz
