#pragma once

#include "app/shell/widgets/MasterListWindow.h"
#include "app/shell/widgets/RecordEntryDialog.h"

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;

// The staff entry "录入员工档案": checks the name before each save.
class TFrmAWorkerEdit : public RecordEntryDialog {
    Q_OBJECT
public:
    explicit TFrmAWorkerEdit(QWidget *parent = nullptr);

    // After the 员工类型 lookup: Xmtcxs and Cptcxs of the worker named
    // like the chosen type, when there is one.
    void TypeChosen();

protected:
    void checkNewKey(const QString &name) override;
};

// The staff list "员工档案" with its edit page 员工编辑.
class TFrmAWorker : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TFrmAWorker(QWidget *parent = nullptr);

    TQZDBEDIT *edtName() const { return m_name; }

    // Posts the current row; a name another worker has is the table key's
    // refusal, shown as a message.
    void SaveClick() override;

protected:
    void openNewEntry() override;

private:
    TQZDBEDIT *m_name = nullptr;
};

} // namespace qz
