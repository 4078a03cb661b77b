#pragma once

#include "app/shell/widgets/GridPicker.h"
#include "app/shell/widgets/RecordEntryDialog.h"

class QPlainTextEdit;
class QTimer;

namespace qz {

class TDataSet;
class TQZADOQuery;
class TQZDBGrid;
class TQZEdit;

// The vehicle entry "录入车辆档案". Callers bind their own data set over
// tVehicle with editNew(dataSet) or let it use its own query; a new record
// gets MileageUnit "公里" and VIN = INC.ini [联系公司] 车牌前导, which the
// caller may overwrite through dataSet() (the bills put the typed plate).
// The editor checks the plate and stores the record itself; callers re-read
// tVehicle by VIN afterwards.
class TFrmAVehicleEdit : public RecordEntryDialog {
    Q_OBJECT
public:
    explicit TFrmAVehicleEdit(QWidget *parent = nullptr);

protected:
    void checkNewKey(const QString &plate) override;
    void setNewRecordValues(TDataSet &ds) override;
};

// The maintenance-content memo "三包维护内容".
class TFrmSanBaoMemo : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmSanBaoMemo(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1() const { return m_memo; }

private:
    QPlainTextEdit *m_memo;
};

// The vehicle's edit wiring shared by the editor and the vehicle list:
// customer and model pickers, memo dialogs, date boxes.
void wireVehicleEdit(QWidget *owner, TQZDBEDIT *edit, const QString &field);
// The vehicle columns (field, caption) in the editor's order.
QList<QPair<QString, QString>> vehicleFieldCaptions();

// The vehicle picker "选择车辆".
class TFrmaSelectVehicle : public TGridPicker {
    Q_OBJECT
public:
    explicit TFrmaSelectVehicle(QWidget *parent = nullptr);

    TDataSet *TargetDataSet = nullptr;

    TQZEdit *edtVin() const { return m_vin; }
    TQZEdit *EdtMarkNo() const { return m_markNo; }
    TQZEdit *EdtEngineNo() const { return m_engineNo; }
    TQZEdit *EdtCode() const { return m_code; }
    TQZEdit *EdtName() const { return m_name; }
    TQZEdit *EdtLinker() const { return m_linker; }
    TQZADOQuery *QryTemp() const { return pickQuery(); }

    // 查询: the vehicles the filter boxes select.
    void Search() override;
    void BtnOKClick() { Search(); }
    void Pick();
    void BtnAddClick();
    void BtnCloseClick() { CloseClick(); }

protected:
    // The list is read by the caller before the picker shows.
    void firstShow() override {}
    bool FormKeyDown(QKeyEvent *event) override;

private:
    TQZEdit *m_vin, *m_markNo, *m_engineNo, *m_code, *m_name, *m_linker;
    TQZDBGrid *m_grid;
};

// The vehicle picker for `target`: mode 1 presets the plate box with
// `text`, mode 2 the customer-code box; the list is read at once. A pick
// copies every same-named field but ID and REMARK into the target's current
// record (appended unless editing) and leaves it unposted.
void SelectVehicle(TDataSet *target, const QString &text, int mode, QWidget *owner = nullptr);

// The car-model picker "选择车型": narrows while typing. In pick mode 2 it
// only remembers the choice in PickedModel (a QObject property, so the
// stock picker reads it through the registry).
class TFrmaSelectModel : public TGridPicker {
    Q_OBJECT
    Q_PROPERTY(QString PickedModel READ pickedModel)
    Q_PROPERTY(int PickMode READ pickMode WRITE setPickMode)
public:
    explicit TFrmaSelectModel(QWidget *parent = nullptr);

    TDataSet *TargetDataSet = nullptr;
    QString pickedModel() const { return m_picked; }
    int pickMode() const { return m_pickMode; }
    void setPickMode(int mode) { m_pickMode = mode; }

    TQZEdit *EdtCode() const { return m_text; }
    TQZADOQuery *QryTemp() const { return pickQuery(); }

    // 查询: the models the text selects.
    void Search() override;
    void BtnOKClick() { Search(); }
    void Pick();
    void BtnCloseClick() { CloseClick(); }

private:
    TQZEdit *m_text;
    TQZDBGrid *m_grid;
    QTimer *m_typing;
    QString m_picked;
    int m_pickMode = 0;
};

// A pick writes Model into the target's current record (appended unless
// editing), unposted.
void SelectModel(TDataSet *target, QWidget *owner = nullptr);
// The picked model's name, empty when the picker was closed without a pick.
QString SelectModelName(QWidget *owner = nullptr);

} // namespace qz
