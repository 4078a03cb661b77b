#pragma once

#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/RecordEntryDialog.h"

class QTabWidget;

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
class TFrmAWorker : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmAWorker(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    TQZDBGrid *DBGrid1() const { return m_grid; }
    TQZDBEDIT *edtName() const { return m_name; }

    void AddClick();
    void EditClick();
    // Posts the current row; a name another worker has is the table key's
    // refusal, shown as a message.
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
    TQZDBEDIT *m_name;
    bool m_loaded = false;
};

} // namespace qz
