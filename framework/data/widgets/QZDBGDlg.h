#pragma once

#include "framework/data/widgets/Base.h"

class QMenu;
class QPushButton;

namespace qz {

class TQZCustomDBGrid;
class TQZListBox;

// "数据编辑框参数设定": which columns of a data grid show, and on which the
// cursor stops while entering data. Each list item stands for the grid
// column at its position, so columns with one caption are told apart.
class TFrmDBGridDlg : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmDBGridDlg(QWidget *parent = nullptr);

    void SetGrid(TQZCustomDBGrid *grid, int mode);
    TQZCustomDBGrid *Grid() const { return m_grid; }
    int Mode() const { return m_mode; }
    bool ApplyChosen() const { return m_apply; }

    TQZListBox *LbxColumns() const { return m_lbxColumns; }
    TQZListBox *LbxTabStop() const { return m_lbxTabStop; }
    QMenu *PMColumn() const { return m_pmColumn; }
    QPushButton *BtnOK() const { return m_btnOK; }
    QPushButton *BtnCancel() const { return m_btnCancel; }

    // The menu of LbxColumns.
    void CheckAll();
    void CheckDefault();
    void UncheckAll();

    // Gives the grid the visibility and tab stops chosen.
    void ApplyToGrid();

protected:
    void FormShow() override;

private:
    void fill();

    TQZCustomDBGrid *m_grid = nullptr;
    int m_mode = 0;
    bool m_apply = false;
    TQZListBox *m_lbxColumns;
    TQZListBox *m_lbxTabStop;
    QMenu *m_pmColumn;
    QPushButton *m_btnOK;
    QPushButton *m_btnCancel;
};

// Shows the column dialog for `grid` modally (mode 0 or 1, both alike) and
// applies the choices when "确定" was pressed.
void ShowDBGridDlg(TQZCustomDBGrid *grid, int mode);

} // namespace qz
