#pragma once

#include "app/shell/widgets/GridPicker.h"
#include "app/stock/widgets/CategoryPicker.h"

class QPushButton;
class QTreeWidgetItem;

namespace qz {

class TDataSet;
class TQZADOQuery;
class TQZDBGrid;
class TQZEdit;

// The service item picker "选择项目": items by code, name or input code and
// by category; the chosen items are copied into the caller's line table by
// the pickers' one copy rule (CopyPickedRow).
class TFrmaSelectSItem : public TCategoryPicker {
    Q_OBJECT
public:
    explicit TFrmaSelectSItem(QWidget *parent = nullptr);

    TDataSet *TargetDataSet = nullptr;

    TQZEdit *edtText() const { return m_text; }
    QPushButton *BtnNew() const { return m_new; }

    void Search() override;
    void TreeClick(QTreeWidgetItem *item) override;
    // 加入单据 and a double click keep the picker open; Enter closes it.
    void AddCurrent(bool close);
    void NewClick();
    void CloseClick();

    // The fields a picked item gives a line: TimePrice takes TimeAmount.
    static QStringList copiedFields();

protected:
    void firstShow() override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void run(const QString &categoryKey);

    TQZEdit *m_text;
    QPushButton *m_new;
    QString m_keptText; // the text of the last search, for tree clicks
};

// The callers' entry: shows the item picker over `lineTable` with the search
// text; the chosen items are in the line table when it returns.
void SelectServiceItems(TDataSet *lineTable, const QString &text, QWidget *owner = nullptr);

// The package picker "选择套餐": the caller shows it modally and reads
// PickedMultiCode afterwards (empty when nothing was chosen).
class TFrmASelectMultiType : public TGridPicker {
    Q_OBJECT
public:
    explicit TFrmASelectMultiType(QWidget *parent = nullptr);

    QString PickedMultiCode;

    TQZEdit *edtText() const { return m_text; }
    TQZDBGrid *grid() const { return m_grid; }
    TQZADOQuery *query() const { return pickQuery(); }

    void Search() override;
    void ChooseCurrent();

protected:
    // Also forgets a code picked before.
    void firstShow() override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    TQZEdit *m_text;
    TQZDBGrid *m_grid;
};

} // namespace qz
