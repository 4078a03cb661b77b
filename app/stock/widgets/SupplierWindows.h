#pragma once

#include "app/shell/widgets/MasterListWindow.h"
#include "app/shell/widgets/MasterPicker.h"
#include "app/stock/PartyMasters.h"
#include "app/shell/widgets/RecordEntryDialog.h"

class QToolButton;

namespace qz {

class TDataSet;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;
class TQZEdit;

// The supplier entry "录入供应商档案".
class TFrmASupplierFileEdit : public RecordEntryDialog {
    Q_OBJECT
public:
    explicit TFrmASupplierFileEdit(QWidget *parent = nullptr);

protected:
    void checkNewKey(const QString &code) override;
};

// The picker of a party (supplier or sales customer) for a caller's head
// table: a pick writes its code and name there (running the fields' rules)
// and posts it.
class TFrmaSelectParty : public TMasterPicker {
    Q_OBJECT
public:
    TFrmaSelectParty(const PartyPickerKind &kind, QWidget *parent = nullptr);

    TDataSet *TargetDataSet = nullptr;

    TQZEdit *edtCode() const { return codeFilter(); }
    TQZEdit *edtName() const { return nameFilter(); }
    TQZEdit *edtLinkman() const { return thirdFilter(); }
    TQZADOQuery *query() const { return pickQuery(); }
    QPushButton *BtnAdd() const { return addButton(); }

    void Search() override;
    void PickCurrent();
    void AddClick() override;

private:
    const PartyPickerKind &m_kind;
};

// SelectSupplier / SelectOutClient: the picker shown modally for `target`.
void SelectSupplier(TDataSet *target, QWidget *owner = nullptr);
void SelectOutClient(TDataSet *target, QWidget *owner = nullptr);

// The supplier list "供应商档案" with its edit tab 供应商编辑.
class TFrmASupplierFile : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TFrmASupplierFile(QWidget *parent = nullptr);

    QToolButton *BtnImport() const { return m_import; }

    void ChangeCodeClick() override;

protected:
    void openNewEntry() override;

private:
    QToolButton *m_import;
};

} // namespace qz
