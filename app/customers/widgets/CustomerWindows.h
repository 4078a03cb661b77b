#pragma once

#include "app/shell/widgets/RecordEntryDialog.h"
#include "app/shell/widgets/ABusinessBase.h"

class QTabWidget;
class QToolButton;

namespace qz {

class TDataSet;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;
class TQZEdit;

// The customer entry "录入客户档案". Callers bind their own data set over
// t_Client with editNew(dataSet) or let it use its own query (editNew(), or
// nothing when opened through the registry); the editor checks the code and
// stores the record itself; callers re-read t_Client by CCode afterwards.
class TFrmAClientFileEdit : public RecordEntryDialog {
    Q_OBJECT
public:
    explicit TFrmAClientFileEdit(QWidget *parent = nullptr);

protected:
    void checkNewKey(const QString &code) override;
};

// The customer picker "选择客户".
class TFrmaSelectClient : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmaSelectClient(QWidget *parent = nullptr);

    TDataSet *TargetDataSet = nullptr;

    TQZEdit *EdtCode() const { return m_code; }
    TQZEdit *EdtName() const { return m_name; }
    TQZEdit *EdtLinker() const { return m_linker; }
    TQZADOQuery *QryTemp() const { return m_query; }

    void BtnOKClick();
    void Pick();
    void BtnAddClick();
    void BtnCloseClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    TQZEdit *m_code;
    TQZEdit *m_name;
    TQZEdit *m_linker;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    bool m_shown = false;
};

// The customer picker shown modally for `target`: a pick copies CCode,
// CName, ClientType, LinkMen, Tel, HTel, Addr and CardNo (those the target
// has) into the target's current record (appended unless editing) and
// leaves it unposted.
void SelectClient(TDataSet *target, QWidget *owner = nullptr);

// The customer list "客户档案" with its edit tab 客户编辑.
class TFrmAClientFile : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmAClientFile(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    QTabWidget *tabs() const { return m_tabs; }
    QToolButton *BtnOther() const { return m_import; }

    void BtnAddClick();
    void BtnEditClick();
    void BtSaveClick();
    void btnDeleteClick();
    void BtnQueryClick();
    void SpeedButton4Click();
    void SpeedButton1Click();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QTabWidget *m_tabs;
    TQZDBEDIT *m_nameEdit = nullptr;
    QToolButton *m_import;
    bool m_loaded = false;
};

} // namespace qz
