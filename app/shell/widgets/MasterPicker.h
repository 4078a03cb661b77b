#pragma once

#include "app/shell/widgets/GridPicker.h"

class QPushButton;
class QVBoxLayout;

namespace qz {

class TQZDBGrid;
class TQZEdit;

// The base of the pickers of a master table (选择客户, 选择供应商, 选择仓库):
// three labelled filter boxes in a row, the buttons 查询(F12), 关闭(Esc) and
// 新增F2) below them, and the rows found in the grid dbgSelect. The first
// show searches and lays the grid out as kept; a click in the first box
// searches again; 关闭 keeps the grid's layout; F2 enters a new row.
class TMasterPicker : public TGridPicker {
    Q_OBJECT
public:
    // 新增: the entry of a new row.
    virtual void AddClick() = 0;

protected:
    // The filter boxes with these captions, from the left.
    TMasterPicker(const QString &codeCaption, const QString &nameCaption, const QString &thirdCaption,
                  QWidget *parent);

    TQZEdit *codeFilter() const { return m_filters[0]; }
    TQZEdit *nameFilter() const { return m_filters[1]; }
    TQZEdit *thirdFilter() const { return m_filters[2]; }
    QPushButton *addButton() const { return m_add; }
    // The grid dbgSelect of the rows found, with these columns.
    TQZDBGrid *makePickGrid(const QList<GridColumnDef> &columns);

    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVBoxLayout *m_layout;
    TQZEdit *m_filters[3];
    QPushButton *m_add;
};

} // namespace qz
