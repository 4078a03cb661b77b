#pragma once

#include "app/shell/FindCondition.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/stock/ToolLedger.h"
#include "app/stock/widgets/StockBillList.h"

#include <QMap>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;
class TQZEdit;

// A tool dialog's boxes: plain edits by field name, each the buddy of its
// label, in tab order; the dialog hands their values to the tool ledger.
class ToolDialog : public TFrmABase {
    Q_OBJECT
public:
    explicit ToolDialog(const QString &caption, QWidget *parent = nullptr);
    TQZEdit *edit(const QString &field) const { return m_edits.value(field.toLower()); }
    QToolButton *button(const QString &caption) const;

protected:
    TQZEdit *addEdit(const QString &label, const QString &field, int dataType = 0, bool readOnly = false);
    QToolButton *addButton(const QString &caption, std::function<void()> handler);
    QString text(const QString &field) const;
    // A number box: empty is nullopt; a text that is no number shows why
    // and gives false.
    bool number(const QString &field, std::optional<Money> *out) const;
    // Runs a write of the ledger in one unit of work; a refusal or failure
    // is shown ("存盘失败！" for a database failure) and gives false.
    bool write(const std::function<void(Transaction &, ToolLedger &)> &work);
    // The read-only boxes that name the tool: 工具编码 .. 品牌.
    void addToolHead();
    // A movement of the tool of a list row: its names, today in `dateField`
    // and one unit in Qty, where the focus goes.
    void showTool(const QVariantHash &tool, const QString &dateField);
    // The tool code must be there and Qty a number (else false after the message).
    bool toolQty(std::optional<Money> *qty);

private:
    QWidget *m_form;
    QMap<QString, TQZEdit *> m_edits;
    QList<QToolButton *> m_buttons;
};

// 编辑工具: adds (EditMode 1) or edits (EditMode 2) a tool of this shop.
class TFrmAToolEdit : public ToolDialog {
    Q_OBJECT
public:
    explicit TFrmAToolEdit(QWidget *parent = nullptr);
    int EditMode = 1;
    void startNew();
    // Shows the stored tool to edit; false when it is not stored.
    bool loadTool(qlonglong id);
    // The duplicate test of the code; false (after the message) stops.
    bool CheckToolCode();
    void BtnAddClick();
    void SpeedButton1Click();
    void BtnCloseClick();
    int savedCount() const { return m_saved; }

private:
    // The code is not another tool's of this shop; else the message and false.
    bool codeIsFree();
    // The boxes as a tool; a number box that holds no number: false after the message.
    bool boxes(ToolRecord *tool) const;
    bool saveTool();
    // Shows a stored tool as read (EditMode 2), or as stored by a save here.
    void showStored(const QVariantMap &row);
    qlonglong m_id = -1;
    ToolAsRead m_read;
    int m_saved = 0;
    bool m_checking = false;
};

// 报废工具: scraps units of a tool of this shop.
class TFrmAToolRjtEdit : public ToolDialog {
    Q_OBJECT
public:
    explicit TFrmAToolRjtEdit(QWidget *parent = nullptr);
    void setTool(const QVariantHash &tool);
    void SaveClick();
};

// 借出工具: lends units of a tool of this shop.
class TFrmAToolBorrEdit : public ToolDialog {
    Q_OBJECT
public:
    explicit TFrmAToolBorrEdit(QWidget *parent = nullptr);
    void setTool(const QVariantHash &tool);
    void SaveClick();
    QString savedBillNo() const { return m_billNo; }

private:
    QString m_billNo;
};

// 归还工具: takes units of an open loan back.
class TFrmAToolRetuEdit : public ToolDialog {
    Q_OBJECT
public:
    explicit TFrmAToolRetuEdit(QWidget *parent = nullptr);
    void setLoan(const QVariantHash &loan);
    void SaveClick();

private:
    qlonglong m_loanId = -1;
};

// The three tool lists on the list base: every shop's rows of the list's
// kind under its own filter, shown without a 查询 right; the find dialog's
// page "ToolStk" (F5), a title click sorts.
class ToolListWindow : public StockBillList {
    Q_OBJECT
public:
    ToolListWindow(ToolList kind, const QString &caption, const QString &name, QWidget *parent = nullptr);
    // The current row's values by field name; empty without rows.
    QVariantHash currentRow() const;
    // The current row belongs to another shop.
    bool otherShop() const;
    // 借出明细: the loan report of the current tool.
    void BtnPlusClick();

protected:
    BillListStatements statementsFor(const QueryCondition &condition) const override;
    // Opens an editor on the current row of this shop (another shop's row:
    // "非本店数据,不能操作") and reloads after it.
    template <class Editor> void editCurrentRow(void (Editor::*fill)(const QVariantHash &))
    {
        const QVariantHash row = currentRow();
        if (row.isEmpty())
            return;
        if (otherShop()) {
            refuseOtherShop();
            return;
        }
        Editor editor(this);
        (editor.*fill)(row);
        editor.exec();
        reopen();
    }
    // Runs a write of the tool ledger in one unit of work: a refusal is shown
    // and gives false; a database failure is shown and gives true, so the
    // list reloads.
    bool writeTools(const std::function<void(Transaction &, ToolLedger &)> &work);

private:
    void refuseOtherShop();
    ToolList m_kind;
};

// 工具库存: its totals 库存金额, 库存数量 and 总金额; 查询 asks its right.
class TFrmAToolstock : public ToolListWindow {
    Q_OBJECT
public:
    explicit TFrmAToolstock(QWidget *parent = nullptr);
    void BtnAddClick();
    void BtnEditClick();
    void btnDeleteClick();
    void SpeedButton1Click();
    void BtnRejectClick();
    void SpeedButton4Click();
};

// 工具借出.
class TFrmAToolBorrow : public ToolListWindow {
    Q_OBJECT
public:
    explicit TFrmAToolBorrow(QWidget *parent = nullptr);
    void BtnAddClick();
};

// 归还工具 (the command 工具归还).
class TFrmAToolReturn : public ToolListWindow {
    Q_OBJECT
public:
    explicit TFrmAToolReturn(QWidget *parent = nullptr);
    void BtnAddClick();
};

// The loan report "工具借出明细" of a tool code through the query library;
// a report centre without that rule is told so.
void RunToolLoanReport(const QString &toolCode, const QString &formName);

void RegisterToolWindows();

} // namespace qz
