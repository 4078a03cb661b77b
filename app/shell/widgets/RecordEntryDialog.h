#pragma once

#include "app/shell/widgets/ABase.h"

class QFormLayout;
class QPlainTextEdit;
class QPushButton;

namespace qz {

class TDataSet;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;

// The entry dialog of a record keyed by a code (customer, vehicle,
// warehouse, supplier, worker, service item): data edits on the current
// record of a data set the caller binds (its list query) or of the dialog's
// own query over the table, with 保存增加, 保存退出 and 取消退出. Opened
// through the window registry with nothing bound, it prepares a new record
// on its own query by itself. The key check runs before each save; a key
// refused by the table's unique index at the post shows the check's
// refusal instead of the driver's text.
class RecordEntryDialog : public TFrmABase {
    Q_OBJECT
public:
    RecordEntryDialog(const QString &caption, const QString &table, const QString &keyField, QWidget *parent);

    // Binds the edits to `dataSet` (nullptr: the dialog's own query) and
    // appends a record with the new-record values.
    void editNew(TDataSet *dataSet = nullptr);

    TDataSource *dsEdit() const { return m_source; }
    TDataSet *dataSet() const;
    TQZDBEDIT *keyEdit() const { return m_keyEdit; }
    QPushButton *BtnSaveAdd() const { return m_saveAdd; }
    QPushButton *BtnSaveExit() const { return m_saveExit; }
    QPushButton *BtnCancelExit() const { return m_cancelExit; }

    // 保存增加, 保存退出, 取消退出; the saves answer whether they saved.
    bool SaveAddClick();
    bool SaveExitClick();
    void CancelExitClick();

public slots:
    // Closing without a save (取消退出, Esc) cancels the pending record, so
    // a later save of the caller's list cannot post what was typed here.
    void reject() override;

protected:
    // The edit rows go here; the first one added by addEdit is the key.
    QFormLayout *form() const { return m_form; }
    TQZDBEDIT *addEdit(const QString &label, const QString &field);
    // The key check: throws a RuleRefusal with the message of a key that
    // may not be stored.
    virtual void checkNewKey(const QString &key) = 0;
    // Values of a new record.
    virtual void setNewRecordValues(TDataSet &) {}
    void showEvent(QShowEvent *event) override;

private:
    bool checkKey();
    bool post(bool appendNext);
    void appendRecord();

    QString m_table;
    QString m_keyField;
    TDataSource *m_source;
    TQZADOQuery *m_own = nullptr;
    QFormLayout *m_form;
    TQZDBEDIT *m_keyEdit = nullptr;
    QPushButton *m_saveAdd;
    QPushButton *m_saveExit;
    QPushButton *m_cancelExit;
};

// Shows `dialog` with the text of the field of `edit` in `memo`; on OK the
// memo's text replaces the field's (the data set put into edit first).
void editFieldInMemo(TQZDBEDIT *edit, QDialog &dialog, QPlainTextEdit *memo);

// editFieldInMemo with the memo dialog "备注".
void editMemoOf(QWidget *owner, TQZDBEDIT *edit);

} // namespace qz
