#pragma once

#include "app/shell/widgets/MasterListWindow.h"
#include "app/shell/widgets/MasterPicker.h"
#include "app/shell/widgets/RecordEntryDialog.h"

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
class TFrmaSelectClient : public TMasterPicker {
    Q_OBJECT
public:
    explicit TFrmaSelectClient(QWidget *parent = nullptr);

    TDataSet *TargetDataSet = nullptr;

    TQZEdit *EdtCode() const { return codeFilter(); }
    TQZEdit *EdtName() const { return nameFilter(); }
    TQZEdit *EdtLinker() const { return thirdFilter(); }
    TQZADOQuery *QryTemp() const { return pickQuery(); }

    void BtnOKClick() { Search(); }
    void Pick();
    void BtnAddClick() { AddClick(); }
    void BtnCloseClick() { CloseClick(); }

    void Search() override;
    void AddClick() override;
};

// The customer picker shown modally for `target`: a pick copies CCode,
// CName, ClientType, LinkMen, Tel, HTel, Addr and CardNo (those the target
// has) into the target's current record (appended unless editing) and
// leaves it unposted.
void SelectClient(TDataSet *target, QWidget *owner = nullptr);

// The customer list "客户档案" with its edit tab 客户编辑.
class TFrmAClientFile : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TFrmAClientFile(QWidget *parent = nullptr);

    QToolButton *BtnOther() const { return m_import; }

    // 更改 on the edit page.
    void SpeedButton1Click() { ChangeCodeClick(); }

protected:
    void openNewEntry() override;
    void ChangeCodeClick() override;

private:
    QToolButton *m_import;
};

// "电话本": the customers' names and telephone numbers, read only, with
// the master lists' 查询 (the customer page of the find dialog, F5) and
// 打印; each asks its right of 电话本.
class TFrmAClient : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TFrmAClient(QWidget *parent = nullptr);

protected:
    // Nothing is entered here.
    void openNewEntry() override {}
};

} // namespace qz
