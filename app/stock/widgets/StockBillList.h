#pragma once

#include "app/shell/FindCondition.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/stock/StockBillListQuery.h"

#include <QList>
#include <QMap>
#include <optional>

class QDateEdit;
class QLabel;
class QToolButton;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;

// The base of the stock bill lists (购货管理, 采购退货, 盘点管理, 销售管理 ...):
// an MDI list of the heads of one day or of a find condition, with the
// date picker 日期, a read-only grid DBGrid1 sorted by a title click, and
// the footer sums. Rights are asked on the module = the window caption and
// the operation = the button's caption; loading the day asks 查询 silently
// and, refused, shows an empty list and empty sums.
//
// Descendants add their buttons (addCommand) and answer F2 (AddClick), F3
// (EditClick) and the grid's double click (ViewClick); F5 is 查询.
class StockBillList : public TFrmABusinessBase {
    Q_OBJECT
public:
    StockBillList(const QString &caption, BillListQuery query, QString findPage, const QList<GridColumnDef> &columns,
                  QWidget *parent = nullptr);

    QDateEdit *dtpDate() const { return m_date; }
    TQZADOQuery *QryMain() const { return m_main; }
    TQZADOQuery *QryTotal() const { return m_totals; }
    TQZDBGrid *DBGrid1() const { return m_grid; }
    // The footer label of a sum, by its caption or by the label it shows.
    QLabel *totalLabel(const QString &caption) const;
    QToolButton *command(const QString &caption) const { return m_commands.value(caption); }

    // Loads the bills of the picker's date (silent 查询 right); a list
    // without a day loads every row.
    void dtpDateChange();
    // 查询: the find dialog's condition (as narrowFind narrows it), with its
    // bound values.
    void QueryClick();
    // 打印: the sums as master, the bills as first detail.
    void PrintClick();
    // Opens the current statements again and returns to the bill that was current.
    void reopen();

    // The current bill; empty / 0 when the list is empty.
    bool hasCurrent() const;
    QString currentText(const QString &field) const;
    QString currentBillNo() const { return currentText(QStringLiteral("BillNo")); }
    qint64 currentHeadId() const;
    // The rights check on this list's module.
    bool allowed(const QString &operation, bool showRefusal = true) const;

    // The grid paints `field` red when `flagField` > 0, else blue (总金额 by NoReceiv).
    void colourByFlag(const QString &field, const QString &flagField);

protected:
    // A list of rows that have no day (期初库存): the date picker goes and
    // showing loads every row, under the same silent 查询 right.
    void showWithoutDay();
    // A list every operator sees (库存管理): loading asks no 查询 right; the
    // 查询 button still does.
    void listWithoutQueryRight() { m_queryFree = true; }
    // A list whose 查询 button asks no right either (工具借出, 归还工具).
    void findWithoutQueryRight() { m_findFree = true; }
    // The field that finds the current row again after a reload (BillNo).
    void setKeyField(const QString &field) { m_keyField = field; }
    // Opens the rows of a condition with its bound values, keeping the current row.
    void openCondition(const QueryCondition &condition);

    // The rows and sums of a condition ("1": every row); a list with its own
    // filter or statements answers here.
    virtual BillListStatements statementsFor(const QueryCondition &condition) const;
    // The condition 查询 opens for the dialog's answer; nothing leaves the
    // list as it is (a cancelled dialog).
    virtual std::optional<QueryCondition> narrowFind(const QueryCondition &found);
    // Runs after every load: what the rows shown depend on (a column hidden by a right).
    virtual void afterOpen() {}
    // The suffix of the layout files read at the first showing (`saving`
    // false) and written when the list hides.
    virtual QString layoutSuffix(bool saving) const;
    // A command button in the tool panel, below those added before.
    QToolButton *addCommand(const QString &caption, std::function<void()> handler);
    // 辅助: a button whose menu holds no items yet.
    QToolButton *addAuxiliaryButton();

    virtual void AddClick() {}
    virtual void EditClick() {}
    virtual void ViewClick() {}

    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void open(const BillListStatements &statements);
    void showTotals();
    void locateKey(const QString &key);

    BillListQuery m_query;
    QString m_findPage;
    BillListStatements m_current;
    QDateEdit *m_date;
    TQZADOQuery *m_main;
    TQZADOQuery *m_totals;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QMap<QString, QLabel *> m_totalLabels;
    QMap<QString, QString> m_captionOfLabel;
    QMap<QString, QToolButton *> m_commands;
    QString m_keyField = QStringLiteral("BillNo");
    bool m_loaded = false;
    bool m_byDay = true;
    bool m_queryFree = false;
    bool m_findFree = false;
};

} // namespace qz
