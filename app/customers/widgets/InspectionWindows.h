#pragma once

#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/DateListWindow.h"
#include "app/shell/widgets/RowEntryDialog.h"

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
class TFrmACheckEdit : public RowEntryDialog {
    Q_OBJECT
public:
    explicit TFrmACheckEdit(QWidget *parent = nullptr);

    void bind(TDataSet *dataSet, bool add) { bindRows(dataSet, add); }
    TDataSource *dsCheck() const { return rowSource(); }

    // Leaving 车牌号码: the vehicle's customer and model come over.
    void EdtVinExit();

protected:
    void startNewRow(TDataSet &dataSet) override;
    void storeRow(const TDataSet &dataSet, const QVariant &id) override;
    void removeRow(const QVariant &id) override;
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
    void btnDeleteClick();
    void SpeedButton4Click();
    // 辅助: the customer code of the settlement bills.
    void SpeedButton3Click();

protected:
    bool mayListByDate() override;

private:
    TQZADOQuery *m_empty; // the print's empty head
};

} // namespace qz
