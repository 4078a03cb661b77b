#pragma once

#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/MasterWindowSupport.h"

class QDialog;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;

// 关闭 of a picker: keeps the layout of its grids (under its caption) and
// closes it as accepted.
void closeKeepingGridLayouts(QDialog *picker);
// F6 of a picker: the focus goes from the grid to the search text, or from
// anywhere else to the grid.
void switchSearchFocus(QWidget *text, QWidget *grid);

// The base of the pickers over one search (选择车辆, 选择车型, 选择套餐):
// the rows found in a grid over the picker's own query; the first show runs
// firstShow (by default: searches and lays the grid out as kept); 关闭
// keeps the grid's layout; F12 searches and Esc closes, after the keys of
// the application's dialogs.
class TGridPicker : public TFrmABase {
    Q_OBJECT
public:
    // 查询: the rows the picker's search selects.
    virtual void Search() = 0;
    // 关闭.
    void CloseClick();

protected:
    explicit TGridPicker(QWidget *parent);

    TQZADOQuery *pickQuery() const { return m_query; }
    // The grid of the rows found, named `name`, with these columns.
    TQZDBGrid *makePickGrid(QWidget *parent, const QString &name, const QList<GridColumnDef> &columns);

    virtual void firstShow();
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    TQZADOQuery *m_query;
    TDataSource *m_source;
    bool m_shown = false;
};

} // namespace qz
