#pragma once

#include "app/shell/widgets/ABase.h"

#include <QStringList>

class QFormLayout;
class QHBoxLayout;
class QPushButton;

namespace qz {

class TDataSet;
class TDataSource;
class TQZDBEDIT;

// The entry dialog over rows of a list's data set that a rule stores in
// its own unit of work (年季审, 其他收支): 增加, 删除, 退出 and 保存 above data
// edits on the current row. A save hands the row to storeRow and then
// cancels the pending row, since the rule stored it; a refusal of the rule
// is shown as it is, other failures as data errors.
class RowEntryDialog : public TFrmABase {
    Q_OBJECT
public:
    RowEntryDialog(const QString &caption, QWidget *parent);

    TQZDBEDIT *edit(const QString &field) const;

    // 增加, 删除, 退出, 保存; the saves answer whether they stored the row.
    bool BtnAddClick();
    void btnDeleteClick();
    void BtnCloseClick();
    bool SpeedButton1Click();

protected:
    TDataSource *rowSource() const { return m_source; }
    QFormLayout *form() const { return m_form; }
    // A tool button after 保存.
    QPushButton *addTool(const QString &caption, const QString &name);
    TQZDBEDIT *addEdit(const QString &label, const QString &field);
    // The edit's button drops down `choices`; the one picked goes into the field.
    void pickFromMenu(TQZDBEDIT *edit, const QStringList &choices);
    // Enter in `from` stores the row (增加) and goes on in `nextField`.
    void addOnEnter(TQZDBEDIT *from, const QString &nextField);
    // Binds the edits to `dataSet`, on a new row when `add`.
    void bindRows(TDataSet *dataSet, bool add);

    // Appends a row with its first values.
    virtual void startNewRow(TDataSet &dataSet) = 0;
    // Stores the current row (its ID, null for a new row) in a unit of work.
    virtual void storeRow(const TDataSet &dataSet, const QVariant &id) = 0;
    // Deletes the stored row `id` in a unit of work.
    virtual void removeRow(const QVariant &id) = 0;
    // After a save: the list re-reads here when it does not itself.
    virtual void afterStored(TDataSet &) {}
    // After the rule refused a save and the refusal was shown.
    virtual void afterRefused(TDataSet &) {}

private:
    bool saveCurrent();

    TDataSource *m_source;
    QHBoxLayout *m_tools;
    QFormLayout *m_form;
    QList<TQZDBEDIT *> m_edits;
};

} // namespace qz
