#pragma once

#include "app/shell/widgets/MasterListWindow.h"
#include "app/shell/widgets/MasterPicker.h"
#include "app/shell/widgets/RecordEntryDialog.h"

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;
class TQZEdit;

// The warehouse entry "录入仓库资料".
class TFrmAStorageEdit : public RecordEntryDialog {
    Q_OBJECT
public:
    explicit TFrmAStorageEdit(QWidget *parent = nullptr);

protected:
    void checkNewKey(const QString &code) override;
};

// The warehouse picker "选择仓库": the caller shows it modally and reads
// PickedStorageNo (empty: nothing chosen) and PickedStorageName.
class TFrmaSelectStorage : public TMasterPicker {
    Q_OBJECT
public:
    explicit TFrmaSelectStorage(QWidget *parent = nullptr);

    QString PickedStorageNo;
    QString PickedStorageName;

    TQZEdit *edtCode() const { return codeFilter(); }
    TQZEdit *edtName() const { return nameFilter(); }
    TQZEdit *edtRemark() const { return thirdFilter(); }
    TQZDBGrid *dbgSelect() const { return m_grid; }
    TQZADOQuery *query() const { return pickQuery(); }

    void Search() override;
    void PickCurrent();
    void AddClick() override;

private:
    TQZDBGrid *m_grid;
};

// The warehouse list "仓库档案" with its edit tab 仓库编辑.
class TFrmAStorage : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TFrmAStorage(QWidget *parent = nullptr);

    TQZDBEDIT *edtStorageNo() const { return m_editNo; }

protected:
    void openNewEntry() override;

private:
    TQZDBEDIT *m_editNo;
};

} // namespace qz
