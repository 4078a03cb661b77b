#pragma once

#include "app/shell/widgets/ABase.h"

class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace qz {

class TField;

// The lookup list "选择": a read-only list over a query of the account set.
// A double click writes the current row into its target (a data field with
// its companions, or a plain edit); Enter writes the first column only;
// Esc closes without change. The target's data set is put into edit mode
// but not posted: the caller posts it.
class TFrmAselect : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmAselect(QWidget *parent = nullptr);

    // Runs the list query; throws DbError when it fails.
    void setQuery(const QString &sql);
    void setTarget(TField *field) { m_field = field; m_edit = nullptr; }
    void setTarget(QLineEdit *edit) { m_edit = edit; m_field = nullptr; }
    // Staff lists fill only the first column, also on a double click.
    void setWithCompanions(bool on) { m_companions = on; }

    QTableView *grid() const { return m_grid; }
    int rowCount() const;
    void selectRow(int row);
    // The double click and Enter of the list.
    void chooseCurrent(bool withCompanions);

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    QVariant cell(int row, const QString &title) const;

    QTableView *m_grid;
    QStandardItemModel *m_model;
    TField *m_field = nullptr;
    QLineEdit *m_edit = nullptr;
    bool m_companions = true;
};

// The staff-name list.
class TFrmAselectName : public TFrmAselect {
    Q_OBJECT
public:
    explicit TFrmAselectName(QWidget *parent = nullptr);
};

// Shows the list of a data field (by its name; nothing for a name without a
// list) and returns when it has closed.
void ShowFieldLookup(TField *field);
// The same for a plain edit: the chosen value goes into its text.
void ShowEditLookup(const QString &fieldName, QLineEdit *edit);
// The staff list for a data field.
void SelectStaffName(const QString &kind, TField *field);

} // namespace qz
