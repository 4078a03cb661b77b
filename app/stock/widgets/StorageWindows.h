#pragma once

#include "app/shell/widgets/RecordEntryDialog.h"
#include "app/shell/widgets/ABusinessBase.h"

class QTabWidget;
class QToolButton;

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
class TFrmAStorage : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmAStorage(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    TQZDBGrid *DBGrid1() const { return m_grid; }
    QTabWidget *tabs() const { return m_tabs; }
    TQZDBEDIT *edtStorageNo() const { return m_editNo; }

    void AddClick();
    void EditClick();
    void SaveClick();
    void DeleteClick();
    void PrintClick();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QTabWidget *m_tabs;
    TQZDBEDIT *m_editNo;
    bool m_loaded = false;
};

} // namespace qz
