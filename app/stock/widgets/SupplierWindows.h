#pragma once

#include "app/shell/widgets/ABusinessBase.h"
#include "app/stock/PartyMasters.h"
#include "app/shell/widgets/RecordEntryDialog.h"

class QTabWidget;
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
class TFrmaSelectParty : public TFrmABase {
    Q_OBJECT
public:
    TFrmaSelectParty(const PartyPickerKind &kind, QWidget *parent = nullptr);

    TDataSet *TargetDataSet = nullptr;

    TQZEdit *edtCode() const { return m_code; }
    TQZEdit *edtName() const { return m_name; }
    TQZEdit *edtLinkman() const { return m_linkman; }
    TQZADOQuery *query() const { return m_query; }
    QPushButton *BtnAdd() const { return m_add; }

    void Search();
    void PickCurrent();
    void AddClick();
    void CloseClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    const PartyPickerKind &m_kind;
    TQZEdit *m_code;
    TQZEdit *m_name;
    TQZEdit *m_linkman;
    QPushButton *m_add;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    bool m_shown = false;
};

// SelectSupplier / SelectOutClient: the picker shown modally for `target`.
void SelectSupplier(TDataSet *target, QWidget *owner = nullptr);
void SelectOutClient(TDataSet *target, QWidget *owner = nullptr);

// The supplier list "供应商档案" with its edit tab 供应商编辑.
class TFrmASupplierFile : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmASupplierFile(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    QTabWidget *tabs() const { return m_tabs; }
    QToolButton *BtnImport() const { return m_import; }

    void AddClick();
    void EditClick();
    void SaveClick();
    void DeleteClick();
    void QueryClick();
    void PrintClick();
    void ChangeCodeClick();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void memoDoubleClick(TQZDBEDIT *edit);

    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QTabWidget *m_tabs;
    TQZDBEDIT *m_nameEdit = nullptr;
    QToolButton *m_import;
    bool m_loaded = false;
};

} // namespace qz
