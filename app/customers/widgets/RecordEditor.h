#pragma once

#include "app/shell/widgets/ABase.h"

class QFormLayout;
class QPushButton;

namespace qz {

class TDataSet;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;

// The entry dialog of a customer or a vehicle: data edits on the current
// record of a data set the caller binds (its list query) or of the dialog's
// own query over the table, with 保存增加, 保存退出 and 取消退出. Opened
// through the window registry with nothing bound, it prepares a new record
// on its own query by itself. The key check runs before each save; a key
// refused by the table's unique index at the post shows the check's
// duplicate message instead of the driver's text.
class RecordEditor : public TFrmABase {
    Q_OBJECT
public:
    RecordEditor(const QString &caption, const QString &table, const QString &keyField, QWidget *parent);

    // Binds the edits to `dataSet` (nullptr: the dialog's own query) and
    // appends a record with the new-record values.
    void editNew(TDataSet *dataSet = nullptr);

    TDataSource *dsEdit() const { return m_source; }
    TDataSet *dataSet() const;
    TQZDBEDIT *keyEdit() const { return m_keyEdit; }
    QPushButton *BtnAdd() const { return m_saveAdd; }
    QPushButton *SpeedButton1() const { return m_saveExit; }
    QPushButton *BtnClose() const { return m_cancelExit; }

    bool SaveAddClick();
    bool SaveExitClick();
    void CancelExitClick();

public slots:
    void reject() override;

protected:
    QFormLayout *form() const { return m_form; }
    TQZDBEDIT *addEdit(const QString &label, const QString &field);
    // The key check (throws CustomerError with the message).
    virtual void checkNewKey(const QString &key) = 0;
    // The message of a key the table's unique index refused.
    virtual QString duplicateMessage() const = 0;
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

// The memo dialog for a data edit's field; on OK its text replaces the
// field's (the data set put into edit first).
void editMemoOf(QWidget *owner, TQZDBEDIT *edit);

} // namespace qz
