#pragma once

#include "app/stock/widgets/MasterRecordEditor.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/MasterListWindow.h"

class QTabWidget;
class QToolButton;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;
class TQZEdit;

// The warehouse entry "录入仓库资料".
class TFrmAStorageEdit : public MasterRecordEditor {
    Q_OBJECT
public:
    explicit TFrmAStorageEdit(QWidget *parent = nullptr);

protected:
    void checkNewCode(const QString &code) override;
};

// The warehouse picker "选择仓库": the caller shows it modally and reads
// PickedStorageNo (empty: nothing chosen) and PickedStorageName.
class TFrmaSelectStorage : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmaSelectStorage(QWidget *parent = nullptr);

    QString PickedStorageNo;
    QString PickedStorageName;

    TQZEdit *edtCode() const { return m_code; }
    TQZEdit *edtName() const { return m_name; }
    TQZEdit *edtRemark() const { return m_remark; }
    TQZDBGrid *dbgSelect() const { return m_grid; }
    TQZADOQuery *query() const { return m_query; }

    void Search();
    void PickCurrent();
    void AddClick();
    void CloseClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TQZEdit *m_code;
    TQZEdit *m_name;
    TQZEdit *m_remark;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    bool m_shown = false;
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
