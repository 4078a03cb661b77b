#pragma once

#include "app/shell/widgets/DateListWindow.h"

#include <functional>
#include <utility>

namespace qz {

class TDataSource;
class TQZADOQuery;

// The finance lists of one day's rows (其他收支, 支付凭证管理): a date list
// that without the window's 查询 right lists nothing; its totals query sums
// the same rows into fields named by their captions, shown read-only under
// the grid and printed with the list. The date shows as "2024年5月1日".
// 增加 F2, 修改 F3 and 查询 F5 each ask their right.
class TFinanceDayList : public TDateListWindow {
    Q_OBJECT
public:
    TFinanceDayList(const QString &caption, const QString &table, const QString &findPage,
                    const QList<GridColumnDef> &columns, const QList<Total> &totals, QWidget *parent);

    TQZADOQuery *QryTotal() const { return m_total; }

    virtual void BtnAddClick() = 0;
    virtual void BtnEditClick() = 0;
    virtual void btnDeleteClick() = 0;
    // 打印: the listed rows with their totals.
    void SpeedButton4Click();

protected:
    using Tool = std::pair<QString, std::function<void()>>;
    // The tools 增加 修改 删除 查询, then `more`, then 打印.
    void addListTools(const QList<Tool> &more = {});
    // Shows `message` and answers true when the current row is another shop's.
    bool refuseOtherShop(const QString &message);
    // Moves to the listed row whose `field` reads `key`, else to the first;
    // stays where it is for an empty key.
    void locate(const QString &field, const QString &key);

    bool mayListByDate() override;
    void openTotals(const QString &where, const QVariantList &values) override;

private:
    TQZADOQuery *m_total;
    TDataSource *m_totalSource;
};

} // namespace qz
