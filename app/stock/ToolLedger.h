#pragma once

#include "app/documents/ShownRow.h"
#include "app/shell/BoundStatement.h"
#include "app/shell/FindCondition.h"
#include "app/stock/StockBillListQuery.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace qz {

class Database;
class Transaction;

// The statements of the three tool lists: every shop's rows that pass the
// list's own filter and the find dialog's condition ("1" or empty: none).
enum class ToolList {
    Stock,   // 工具库存: every tool
    Lending, // 工具借出: tools with units held
    Returns, // 归还工具: open loans
};
// A list's rows and, for 工具库存, its totals over the same tools: 金额
// (shown as 库存金额), 总数 (库存数量) and 总金额. The other lists sum nothing.
BillListStatements toolListStatements(ToolList list, const QueryCondition &condition);
QList<BillListTotal> toolListTotals(ToolList list);
BoundStatement toolListStatement(ToolList list, const QueryCondition &condition);
BoundStatement toolTotalsStatement(const QueryCondition &condition);

// One tool of t_ToolStk as its editor holds it.
struct ToolRecord {
    QString tCode, tName, type, supplier, sign, unitCode, charger, remark;
    Money qty, bQty, price;
    QDate inDate;
};

// A stored tool as its editor read it: the row as the engine handed it
// back (a save checks the stored row against it) and as the editor's boxes
// show it (a save writes what the operator changed from it).
struct ToolAsRead {
    QVariantMap row;
    ToolRecord shown;
};

// A loan as the loan editor holds it.
struct ToolLoan {
    QString tCode, tName, type, sign, unitCode, borrMan, remark;
    Money qty;
    QDate bDate;
};

// A return of a stored loan.
struct ToolReturn {
    qlonglong loanId = -1;
    std::optional<Money> qty; // empty: nothing comes back, date and person are stored
    QDate rDate;
    QString retuMan, remark;
};

// A scrapping of units of a tool.
struct ToolScrap {
    QString tCode, tName, type, sign, unitCode, remark;
    Money qty;
    QDate rDate;
};

// The workshop tools of the current shop: t_ToolStk (Qty held, BQty on
// loan), the loans t_ToolBorr (JC numbers, open while Qty > RQty, State
// "未还" while open) and the scraps t_Toolrjt. Every writer runs in the
// caller's unit of work, locks the tool row of (code, current shop) and
// moves the counts by relative updates, so two counters lending one tool
// are both counted. Refusals are MasterError with the text to show.
class ToolLedger {
public:
    ToolLedger(Database &db, QString currentShop);

    // Whether another tool of this shop holds the code (excludeId: the
    // edited tool itself).
    bool codeTaken(const QString &code, qlonglong excludeId = -1);

    // Adds a tool of this shop; a code held by another tool of the shop:
    // "此编号已经存在请重新录入!" (also when the unique key refuses a code
    // another counter saved meanwhile). Returns its ID.
    qlonglong saveTool(Transaction &tx, const ToolRecord &tool);
    // The stored tool with this ID, by column; nullopt when there is none.
    std::optional<QVariantMap> storedTool(qlonglong id);
    // Stores the edit of a stored tool of this shop: `read` as the editor
    // read it, `edited` as the operator left it. Only the columns the
    // operator changed are written, so counts a loan or return moved
    // meanwhile stay as stored when only 备注 was edited. A changed column
    // that another counter changed too, or a tool deleted meanwhile, is
    // refused (RowChangedElsewhere) and nothing is written. Returns the row
    // as stored after the write, what the editor's next save is checked
    // against.
    QVariantMap saveTool(Transaction &tx, qlonglong id, const ToolAsRead &read, const ToolRecord &edited);
    // The editor's tool by column: as read and as the operator left it.
    static ShownRow shownTool(const ToolAsRead &read, const ToolRecord &edited);

    // Another shop's tool: "非本店数据,不能删除!"; units on loan or an open
    // loan of the tool in this shop: "此工具还有借出未还,不能删除!".
    void deleteTool(Transaction &tx, qlonglong id);

    // The new code must be given ("编号不能为空！") and unused in every shop
    // ("此编号已经存在，请重新录入！"); this shop's loans and scraps follow.
    void changeCode(Transaction &tx, qlonglong id, const QString &newCode);

    // Lends q (> 0; more than the count held is allowed); returns the JC
    // number, drawn for the clock's day.
    QString applyLoan(Transaction &tx, const ToolLoan &loan);
    // Takes r (0 <= r <= the loan's open quantity) back into the count held.
    void applyReturn(Transaction &tx, const ToolReturn &ret);
    // Takes s (> 0) out of the count held and records the scrap.
    void applyScrap(Transaction &tx, const ToolScrap &scrap);

private:
    struct Tool;
    Tool lockTool(const QString &code);
    Database &m_db;
    QString m_shop;
};

} // namespace qz
