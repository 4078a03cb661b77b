#pragma once

#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/MasterWindowSupport.h"

class QPushButton;
class QVBoxLayout;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;
class TQZEdit;

// The base of the pickers of a master table (选择客户, 选择供应商, 选择仓库):
// three labelled filter boxes in a row, the buttons 查询(F12), 关闭(Esc) and
// 新增F2) below them, and the rows found in the grid dbgSelect. The first
// show searches and lays the grid out as kept; a click in the first box
// searches again; 关闭 keeps the grid's layout.
class TMasterPicker : public TFrmABase {
    Q_OBJECT
public:
    // 查询: the rows the filter boxes select.
    virtual void Search() = 0;
    // 新增: the entry of a new row.
    virtual void AddClick() = 0;
    // 关闭: keeps the grid's layout and closes.
    void CloseClick();

protected:
    // The filter boxes with these captions, from the left.
    TMasterPicker(const QString &codeCaption, const QString &nameCaption, const QString &thirdCaption,
                  QWidget *parent);

    TQZEdit *codeFilter() const { return m_filters[0]; }
    TQZEdit *nameFilter() const { return m_filters[1]; }
    TQZEdit *thirdFilter() const { return m_filters[2]; }
    QPushButton *addButton() const { return m_add; }
    TQZADOQuery *pickQuery() const { return m_query; }
    // The grid dbgSelect of the rows found, with these columns.
    TQZDBGrid *makePickGrid(const QList<GridColumnDef> &columns);

    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QVBoxLayout *m_layout;
    TQZEdit *m_filters[3];
    QPushButton *m_add;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    bool m_shown = false;
};

} // namespace qz
