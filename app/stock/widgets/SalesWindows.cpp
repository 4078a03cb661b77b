/*
 * Defines the editors and lists for sales, sales returns and warehouse transfers and registers
 * them by class name. The windows hold little logic of their own: helper functions describe
 * layouts, columns and queries, and the constructors pass these to StockBillEditor and
 * StockBillBrowser. Sales and returns share their helpers, with isReturn choosing the differences.
 * Each list carries a function that creates its matching editor, and the two sales lists also name
 * a payment dialog.
 */
#include "app/stock/widgets/SalesWindows.h"

#include "app/shell/widgets/WindowRegistry.h"
#include "platform/Dialect.h"

#include <QToolButton>

namespace qz {

namespace {

using HE = HeadEdit;

// Both variants share the head fields and most columns. A return differs in its captions, has the
// extra OutBillNo column and names the refund dialog in place of the receipt dialog.
StockEditorLayout salesLayout(bool isReturn)
{
    StockEditorLayout l;
    l.caption = isReturn ? QStringLiteral("销售退货单") : QStringLiteral("销售单");
    l.gridName = QStringLiteral("dbgdetail2");
    l.headRow1 = {{QStringLiteral("BillNo"), QStringLiteral("单号")},
                  {QStringLiteral("ReBillNo"), QStringLiteral("凭证号")},
                  {QString(), QStringLiteral("仓库编码"), HE::Warehouse}};
    l.headRow2 = {{QStringLiteral("BillDate"), QStringLiteral("日期"), HE::Date},
                  {QStringLiteral("CCode"), QStringLiteral("客户编号"), HE::Customer},
                  {QStringLiteral("CName"), QStringLiteral("客户名称"), HE::ReadOnly},
                  {QStringLiteral("Charger"), QStringLiteral("业务员"), HE::Staff}};
    // The trailing flags are positional and omitted ones keep their defaults. ItemName sets the
    // first, ItemCode the second, UnitCode the third and Costprice, added further down, the
    // fourth, so a new member in the middle of LineColumn would shift them.
    l.columns = {
        {QStringLiteral("ItemCode"), QStringLiteral("材料编号"), false, true},
        {QStringLiteral("ItemName"), QStringLiteral("名称"), true},
        {QStringLiteral("Model"), QStringLiteral("车型")},
        {QStringLiteral("Qty"), QStringLiteral("数量")},
        {QStringLiteral("Price"), isReturn ? QStringLiteral("单价") : QStringLiteral("销售价")},
        {QStringLiteral("UnitCode"), QStringLiteral("单位"), false, false, true},
        {QStringLiteral("Rebate"), QStringLiteral("折扣")},
        {QStringLiteral("Amount"), QStringLiteral("金额")},
    };
    // Appended here so that it lands between Amount and Remark. A return ends up with 12 columns,
    // a sale with 11.
    if (isReturn)
        l.columns << LineColumn{QStringLiteral("OutBillNo"), QStringLiteral("销售单号")};
    l.columns << LineColumn{QStringLiteral("Remark"), QStringLiteral("说明")}
              << LineColumn{QStringLiteral("Location"), QStringLiteral("仓位")}
              << LineColumn{QStringLiteral("Costprice"), QStringLiteral("成本价"), false, false, false, true};
    // The two sums are read-only because they are results: Payed follows the recorded payment rows
    // and is not typed in. Only the remark can be edited here.
    l.bottom = {{QStringLiteral("TotalAmount"), QStringLiteral("总计"), HE::ReadOnly},
                {QStringLiteral("Payed"), isReturn ? QStringLiteral("已退：") : QStringLiteral("已收"), HE::ReadOnly},
                {QStringLiteral("Remark"), QStringLiteral("说明")}};
    l.offersPayment = true;
    // The window names must match the class names listed in ReceivRecord.cpp, or
    // ReceivRecordKind::byClass finds no configuration. Only a sale names a module and a right for
    // its payment; a return leaves both at their defaults.
    if (isReturn) {
        l.receivWindow = QStringLiteral("TFrmReceivRecordT1");
    } else {
        l.receivWindow = QStringLiteral("TFrmReceivRecord1");
        l.paymentModule = QStringLiteral("销售管理");
        l.paymentRight = QStringLiteral("收款");
    }
    return l;
}

// Describes a bill that moves goods between two warehouses. It has no customer and sets no payment
// members, so those keep the defaults of StockEditorLayout.
StockEditorLayout transferLayout()
{
    StockEditorLayout l;
    l.caption = QStringLiteral("调拨单");
    l.gridName = QStringLiteral("dbgdetail2");
    l.approveCaption = QStringLiteral("审核");
    // The Part leaves the other head double clicks open: only 经办人 looks up.
    l.headRow1 = {{QStringLiteral("BillNo"), QStringLiteral("单号")},
                  {QStringLiteral("BillDate"), QStringLiteral("日期"), HE::Date},
                  {QStringLiteral("ReBillNo"), QStringLiteral("手工单号")},
                  {QStringLiteral("Charger"), QStringLiteral("经办人"), HE::Staff}};
    // Both entries carry the same field name, so only Warehouse and Warehouse2 tell the source 调出仓
    // from the destination 调入仓. Swapping them would reverse the transfer on screen.
    l.headRow2 = {{QStringLiteral("仓名"), QStringLiteral("调出仓"), HE::Warehouse},
                  {QStringLiteral("仓名"), QStringLiteral("调入仓"), HE::Warehouse2}};
    // The unit price of a transfer is the CostPrice field; there is no sale price or Rebate column
    // as in salesLayout.
    l.columns = {
        {QStringLiteral("ItemCode"), QStringLiteral("配件编号"), false, true},
        {QStringLiteral("ItemName"), QStringLiteral("名称"), true},
        {QStringLiteral("Model"), QStringLiteral("车型")},
        {QStringLiteral("UnitCode"), QStringLiteral("单位"), false, false, true},
        {QStringLiteral("Qty"), QStringLiteral("数量")},
        {QStringLiteral("CostPrice"), QStringLiteral("单价")},
        {QStringLiteral("Amount"), QStringLiteral("金额")},
        {QStringLiteral("Remark"), QStringLiteral("说明")},
        {QStringLiteral("Location"), QStringLiteral("货位")},
    };
    l.bottom = {{QStringLiteral("TotalAmount"), QStringLiteral("总计金额"), HE::ReadOnly},
                {QStringLiteral("Remark"), QStringLiteral("说明")}};
    return l;
}

// Columns appear in the order they are added: eight common ones, two amounts, then ShopNo and
// Remark, 12 in both lists.
QList<GridColumnDef> salesListColumns(bool isReturn)
{
    QList<GridColumnDef> c{{QStringLiteral("State"), QStringLiteral("状态")},
                           {QStringLiteral("BillNo"), isReturn ? QStringLiteral("单号") : QStringLiteral("购货单号")},
                           {QStringLiteral("BillDate"), isReturn ? QStringLiteral("日期") : QStringLiteral("购货日期")},
                           {QStringLiteral("CCode"), QStringLiteral("客户编号")},
                           {QStringLiteral("CName"), QStringLiteral("客户名称")},
                           {QStringLiteral("Charger"), QStringLiteral("业务员")},
                           {QStringLiteral("ReBillNo"), QStringLiteral("凭证号")},
                           {QStringLiteral("BillType"), QStringLiteral("类型")}};
    // Both lists show the same two amounts but in opposite order: a return has the total first, a
    // sale has Payed first.
    if (isReturn)
        c << GridColumnDef{QStringLiteral("TotalAmount"), QStringLiteral("总金额")}
          << GridColumnDef{QStringLiteral("Payed"), QStringLiteral("已退")};
    else
        c << GridColumnDef{QStringLiteral("Payed"), QStringLiteral("已收")}
          << GridColumnDef{QStringLiteral("TotalAmount"), QStringLiteral("总金额")};
    c << GridColumnDef{QStringLiteral("ShopNo"), QStringLiteral("店号 ")} << GridColumnDef{QStringLiteral("Remark"), QStringLiteral("说明")};
    return c;
}

// Describes the three amounts of a list: the total, the part paid and the part still open. The
// open part is TotalAmount - Payed, so a bill of 500.00 with 120.00 paid has 380.00 open. The same
// difference is also selected as NoReceiv, the name the list constructors pass to colourByFlag;
// renaming it here means renaming it there.
BillListQuery salesListQuery(const QString &table, const QString &paid, const QString &open, const QString &paidLabel)
{
    return BillListQuery(table,
                         {{QStringLiteral("金额"), QStringLiteral("TotalAmount")},
                          {paid, QStringLiteral("Payed"), paidLabel},
                          {open, QStringLiteral("TotalAmount - Payed"), QString(), false}},
                         Dialect::money(QStringLiteral("TotalAmount - Payed")) + QStringLiteral(" AS NoReceiv"));
}

} // namespace

// The kind and the layout flag must agree: salesOut goes with false and salesReturn with true.
// Nothing checks this, and a mismatch would put the captions of one bill on the other.
TFrmAOut::TFrmAOut(QWidget *parent) : StockBillEditor(StockBillKind::salesOut(), salesLayout(false), parent)
{
    setObjectName(QStringLiteral("FrmAOut"));
}

TFrmAOutT::TFrmAOutT(QWidget *parent) : StockBillEditor(StockBillKind::salesReturn(), salesLayout(true), parent)
{
    setObjectName(QStringLiteral("FrmAOutT"));
}

// Object names in these constructors are the class name without its leading T, unlike the names
// used for registration.
TFrmAMoveStk::TFrmAMoveStk(QWidget *parent) : StockBillEditor(StockBillKind::transfer(), transferLayout(), parent)
{
    setObjectName(QStringLiteral("FrmAMoveStk"));
}

// The lambda creates an editor only when it is called, with the given owner as parent. The last
// two members of BillListEditing are left out, so editing and deleting stay enabled and a double
// click views the bill.
TFrmAOutBowser::TFrmAOutBowser(QWidget *parent)
    : StockBillBrowser(QStringLiteral("销售管理"),
                       salesListQuery(QStringLiteral("t_OutMst"), QStringLiteral("已付"), QStringLiteral("挂账"), QStringLiteral("已收")),
                       QStringLiteral("Out"), salesListColumns(false),
                       BillListEditing{&StockBillKind::salesOut(),
                                       [](QWidget *owner) -> StockBillEditor * { return new TFrmAOut(owner); },
                                       QStringLiteral("TFrmReceivRecord1"), QStringLiteral("收款")},
                       parent)
{
    setObjectName(QStringLiteral("FrmAOutBowser"));
    command(QStringLiteral("辅助"))->hide(); // these lists have no 辅助 menu
    // Relies on the NoReceiv column that salesListQuery adds to the query.
    colourByFlag(QStringLiteral("TotalAmount"), QStringLiteral("NoReceiv"));
}

// Differs from the sales list in its table, its labels and its refund dialog, but uses the same
// find page "Out". The empty last argument leaves the paid amount without the extra label that the
// sales list passes.
TFrmAOutTBowser::TFrmAOutTBowser(QWidget *parent)
    : StockBillBrowser(QStringLiteral("销售退货"),
                       salesListQuery(QStringLiteral("t_OutTMst"), QStringLiteral("已退"), QStringLiteral("未退"), QString()),
                       QStringLiteral("Out"), salesListColumns(true),
                       BillListEditing{&StockBillKind::salesReturn(),
                                       [](QWidget *owner) -> StockBillEditor * { return new TFrmAOutT(owner); },
                                       QStringLiteral("TFrmReceivRecordT1"), QStringLiteral("退款")},
                       parent)
{
    setObjectName(QStringLiteral("FrmAOutTBowser"));
    command(QStringLiteral("辅助"))->hide(); // these lists have no 辅助 menu
    colourByFlag(QStringLiteral("TotalAmount"), QStringLiteral("NoReceiv"));
}

// Has a single amount and no NoReceiv column, so it makes no colourByFlag call. In BillListEditing
// the two empty strings mean no payment button; the final pair of true values keeps 修改 and 删除 and
// makes a double click edit the bill instead of viewing it.
TFrmAMoveStkBowser::TFrmAMoveStkBowser(QWidget *parent)
    : StockBillBrowser(QStringLiteral("调拨管理"),
                       BillListQuery(QStringLiteral("t_MoveMst"), {{QStringLiteral("金额"), QStringLiteral("TotalAmount")}}),
                       QStringLiteral("Mcheck"),
                       {{QStringLiteral("State"), QStringLiteral("状态")},
                        {QStringLiteral("BillNo"), QStringLiteral("单号")},
                        {QStringLiteral("BillDate"), QStringLiteral("日期")},
                        {QStringLiteral("ReBillNo"), QStringLiteral("手工单号")},
                        {QStringLiteral("Charger"), QStringLiteral("经办人")},
                        {QStringLiteral("TotalAmount"), QStringLiteral("总金额")},
                        {QStringLiteral("Remark"), QStringLiteral("说明")}},
                       BillListEditing{&StockBillKind::transfer(),
                                       [](QWidget *owner) -> StockBillEditor * { return new TFrmAMoveStk(owner); },
                                       QString(), QString(), true, true},
                       parent)
{
    setObjectName(QStringLiteral("FrmAMoveStkBowser"));
    command(QStringLiteral("辅助"))->hide(); // these lists have no 辅助 menu
}

// Each string has to name the same class as its template argument; the compiler does not compare
// them, so a slip would open the wrong window under that name. Lists and editors are both
// registered, and a new window in this group needs its own entry here.
void RegisterSalesWindows()
{
    RegisterWindowClass<TFrmAOutBowser>(QStringLiteral("TFrmAOutBowser"));
    RegisterWindowClass<TFrmAOutTBowser>(QStringLiteral("TFrmAOutTBowser"));
    RegisterWindowClass<TFrmAMoveStkBowser>(QStringLiteral("TFrmAMoveStkBowser"));
    RegisterWindowClass<TFrmAOut>(QStringLiteral("TFrmAOut"));
    RegisterWindowClass<TFrmAOutT>(QStringLiteral("TFrmAOutT"));
    RegisterWindowClass<TFrmAMoveStk>(QStringLiteral("TFrmAMoveStk"));
}

} // namespace qz
