#pragma once

#include "app/shell/widgets/ListWindow.h"

#include <QVariantList>

namespace qz {

class Transaction;

// A list of records keyed by a code, each opened in its own editor (会员卡类型,
// 服务套餐, 快速美容项目): 增加, 修改, 删除 and 打印 tools, F2, F3 and F5 for
// 增加, 修改 and 查询, each asking the window's right first. The list is
// read at the first show and again after each change; its grid layouts
// are kept under the title.
class TKeyedListWindow : public TListWindow {
    Q_OBJECT
public:
    void BtnAddClick();
    void BtnEditClick();
    // 查询: the find dialog's page of the list, then the rows it names.
    void BtnQueryClick();
    // 删除: asked first; a failure shows "删除失败！" and leaves the list.
    void BtnDeleteClick();
    virtual void BtnPrintClick() = 0;

protected:
    TKeyedListWindow(const QString &findPage, QWidget *parent);
    // The tools 增加, 修改, 删除 and 打印, in that order.
    void addListTools();
    // Lists the rows of the condition (" WHERE ..." or empty).
    virtual void openList(const QString &where, const QVariantList &values) = 0;
    // The current row's code, empty without a row.
    virtual QString currentKey() const = 0;
    // Shows the editor modally on the record `key` (empty: a new record).
    virtual void editRecord(const QString &key) = 0;
    // Deletes the record `key` inside the unit.
    virtual void removeRecord(Transaction &tx, const QString &key) = 0;

    // Every row.
    void readOnFirstShow() override;

private:
    QString m_findPage;
};

} // namespace qz
