#pragma once

#include "app/shell/widgets/ABase.h"

#include <functional>

class QFormLayout;
class QPushButton;

namespace qz {

class TDataSet;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;

// The entry dialog of a master record (warehouse, supplier): data edits on
// the current record of a data set the caller binds (its list query) or of
// the dialog's own query over the table, with 保存增加, 保存退出 and 取消退出.
// The code check runs before each save; it counts every stored row, so the
// dialog enters new records only.
class MasterRecordEditor : public TFrmABase {
    Q_OBJECT
public:
    MasterRecordEditor(const QString &caption, const QString &table, const QString &codeField, QWidget *parent);

    // Binds the edits to `dataSet` (nullptr: the dialog's own query) and
    // appends a record.
    void editNew(TDataSet *dataSet = nullptr);

    TDataSource *dsEdit() const { return m_source; }
    TDataSet *dataSet() const;
    TQZDBEDIT *codeEdit() const { return m_codeEdit; }
    QPushButton *BtnSaveAdd() const { return m_saveAdd; }
    QPushButton *BtnSaveExit() const { return m_saveExit; }
    QPushButton *BtnCancelExit() const { return m_cancelExit; }

    // 保存增加, 保存退出, 取消退出; the saves answer whether they saved.
    bool SaveAddClick();
    bool SaveExitClick();
    void CancelExitClick();

public slots:
    // Closing without a save (取消退出, Esc) cancels the pending record.
    void reject() override;

protected:
    // The edit rows go here; the first one added by addEdit is the code.
    QFormLayout *form() const { return m_form; }
    TQZDBEDIT *addEdit(const QString &label, const QString &field);
    // The uniqueness check of the code (throws MasterError with the message).
    virtual void checkNewCode(const QString &code) = 0;

private:
    bool checkCode();

    QString m_table;
    QString m_codeField;
    TDataSource *m_source;
    TQZADOQuery *m_own = nullptr;
    QFormLayout *m_form;
    TQZDBEDIT *m_codeEdit = nullptr;
    QPushButton *m_saveAdd;
    QPushButton *m_saveExit;
    QPushButton *m_cancelExit;
};

} // namespace qz
