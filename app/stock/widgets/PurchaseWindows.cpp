/*
 * Sets up the editors and lists for purchase receipts, purchase returns and stocktaking, mainly by
 * describing them: layouts, columns and queries are built as data and handed to the shared editor
 * and list classes. One browser class serves the three lists; a BillListEditing record tells it
 * the document kind, how to make the editor and which commands to offer. Its commands check the
 * right first, work on the current row, then open a modal dialog or run a transaction, and finally
 * reopen the list. The windows are registered by name, so RegisterPurchaseWindows has to run
 * before any of them is asked for by name.
 */
#include "app/stock/widgets/PurchaseWindows.h"

#include "app/documents/DocumentHead.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/ReceivRecord.h"
#include "framework/data/QzADODB.h"
#include "platform/MessageService.h"

#include <QDateEdit>
#include <QToolButton>

namespace qz {

namespace {

using HE = HeadEdit;

// Compared with the State text of the current list row, so it must match the stored wording
// exactly.
const QString kApproved = QStringLiteral("已审核");

// Receipts and returns share the first seven columns and differ in the title of the price. The
// flags are given by position, so a new column has to follow the order of the members of
// LineColumn.
QList<LineColumn> purchaseColumns(bool isReturn)
{
    QList<LineColumn> c{
        {QStringLiteral("ItemCode"), QStringLiteral("材料编号"), false, true},
        {QStringLiteral("ItemName"), QStringLiteral("材料名称"), true},
        {QStringLiteral("Model"), QStringLiteral("车型"), true},
        {QStringLiteral("Qty"), QStringLiteral("数量")},
        {QStringLiteral("CostPrice"), isReturn ? QStringLiteral("单价") : QStringLiteral("进货价")},
        {QStringLiteral("UnitCode"), QStringLiteral("单位"), true, false, true},
        {QStringLiteral("Amount"), QStringLiteral("金额")},
    };
    // A return line also carries the number of the receipt it refers to. The two kinds place 仓位
    // and 说明 in opposite order, so this tail is written out for each.
    if (isReturn)
        c << LineColumn{QStringLiteral("InBillNo"), QStringLiteral("进货单号")}
          << LineColumn{QStringLiteral("Location"), QStringLiteral("仓位")}
          << LineColumn{QStringLiteral("Remark"), QStringLiteral("说明")};
    else
        c << LineColumn{QStringLiteral("Remark"), QStringLiteral("说明")}
          << LineColumn{QStringLiteral("Location"), QStringLiteral("仓位")};
    return c;
}

// Describes both purchase editors; isReturn switches captions, columns and the payment window. It
// must agree with the StockBillKind that the editor's constructor passes beside it.
StockEditorLayout purchaseLayout(bool isReturn)
{
    StockEditorLayout l;
    l.caption = isReturn ? QStringLiteral("采购退货单") : QStringLiteral("入库单");
    // The warehouse entry has an empty field name: it is told apart by its kind, HE::Warehouse,
    // and not by a head column.
    l.headRow1 = {{QStringLiteral("BillNo"), QStringLiteral("购入单号"), HE::ReadOnly},
                  {QStringLiteral("ReBillNo"), QStringLiteral("凭证号")},
                  {QString(), QStringLiteral("仓库编码"), HE::Warehouse}};
    l.headRow2 = {{QStringLiteral("BillDate"), QStringLiteral("进货日期"), HE::Date},
                  {QStringLiteral("SCode"), QStringLiteral("供应商编号"), HE::Supplier},
                  {QStringLiteral("SName"), QStringLiteral("供应商名称"), HE::ReadOnly},
                  {QStringLiteral("Charger"), QStringLiteral("采购员"), HE::Staff}};
    l.columns = purchaseColumns(isReturn);
    l.bottom = {{QStringLiteral("TotalAmount"), QStringLiteral("总计"), HE::ReadOnly},
                {QStringLiteral("Payed"), isReturn ? QStringLiteral("已退") : QStringLiteral("已付"), HE::ReadOnly},
                {QStringLiteral("Remark"), QStringLiteral("说明")}};
    l.offersPayment = true;
    // The window names must be ones makeReceivRecord knows, and they repeat those the two lists
    // use. Only the receipt sets a module and a right for payment; for the return both are left as
    // the layout has them by default.
    if (isReturn) {
        l.receivWindow = QStringLiteral("TFrmReceivRecordT2");
    } else {
        l.receivWindow = QStringLiteral("TFrmReceivRecord2");
        l.paymentModule = QStringLiteral("购货管理");
        l.paymentRight = QStringLiteral("付款");
    }
    return l;
}

// Sets none of the payment members, as a count has nothing to pay. Remark appears in the head and
// again at the bottom, so both places edit the same field.
StockEditorLayout stocktakingLayout()
{
    StockEditorLayout l;
    l.caption = QStringLiteral("盘点单");
    l.headRow1 = {{QStringLiteral("BillNo"), QStringLiteral("盘点单号")},
                  {QStringLiteral("ReBillNo"), QStringLiteral("手工单号"), HE::Lookup},
                  {QString(), QStringLiteral("仓库编码"), HE::Warehouse}};
    l.headRow2 = {{QStringLiteral("BillDate"), QStringLiteral("盘点日期"), HE::Date},
                  {QStringLiteral("Charger"), QStringLiteral("盘点人"), HE::Staff},
                  {QStringLiteral("Remark"), QStringLiteral("说明"), HE::Lookup}};
    // Book quantity, counted quantity and difference are three separate fields, Qty1, Qty2 and
    // Qty; mixing them up here would put a count under the wrong title.
    l.columns = {
        {QStringLiteral("ItemCode"), QStringLiteral("材料编码"), false, true},
        {QStringLiteral("ItemName"), QStringLiteral("材料名称"), true},
        {QStringLiteral("Model"), QStringLiteral("车型"), true},
        {QStringLiteral("UnitCode"), QStringLiteral("单位"), false, false, true},
        {QStringLiteral("Qty1"), QStringLiteral("帐面数量"), true},
        {QStringLiteral("Qty2"), QStringLiteral("实际数量")},
        {QStringLiteral("Qty"), QStringLiteral("盈亏数量")},
        {QStringLiteral("Costprice"), QStringLiteral("成本价"), true},
        {QStringLiteral("Amount"), QStringLiteral("盈亏金额")},
        {QStringLiteral("Remark"), QStringLiteral("说明")},
        {QStringLiteral("Location"), QStringLiteral("仓位")},
    };
    l.bottom = {{QStringLiteral("TotalAmount"), QStringLiteral("盈亏总计"), HE::ReadOnly},
                {QStringLiteral("Remark"), QStringLiteral("说明")}};
    return l;
}

// The field names must match the list query. State and ShopNo do more than show: mayEdit and
// DeleteClick read them by these names to refuse approved bills or bills of another shop.
QList<GridColumnDef> purchaseListColumns(bool isReturn)
{
    return {{QStringLiteral("State"), QStringLiteral("状态")},
            {QStringLiteral("BillNo"), isReturn ? QStringLiteral("单号") : QStringLiteral("购货单号")},
            {QStringLiteral("BillDate"), isReturn ? QStringLiteral("日期") : QStringLiteral("购货日期")},
            {QStringLiteral("SCode"), QStringLiteral("供应商编号")},
            {QStringLiteral("SName"), QStringLiteral("供应商名称")},
            {QStringLiteral("Charger"), QStringLiteral("购货员")},
            {QStringLiteral("ReBillNo"), QStringLiteral("凭证号")},
            {QStringLiteral("TotalAmount"), QStringLiteral("总金额")},
            {QStringLiteral("Payed"), isReturn ? QStringLiteral("已退") : QStringLiteral("已付")},
            {QStringLiteral("ShopNo"), QStringLiteral("店号")},
            {QStringLiteral("Remark"), QStringLiteral("说明")}};
}

// Adds what is still open as an extra column, NoReceiv, computed in the query from the two stored
// amounts: a total of 500 with 200 paid gives 300. The same expression serves as the third sum,
// since no stored field holds it. The lists' constructors pass the alias to colourByFlag, so
// renaming it means changing them too.
BillListQuery paidListQuery(const QString &table, const QString &paid, const QString &open)
{
    return BillListQuery(table,
                         {{QStringLiteral("金额"), QStringLiteral("TotalAmount")},
                          {paid, QStringLiteral("Payed")},
                          {open, QStringLiteral("TotalAmount - Payed"), QString(), false}},
                         Dialect::money(QStringLiteral("TotalAmount - Payed")) + QStringLiteral(" AS NoReceiv"));
}

} // namespace

// The kind and the layout are chosen separately, so the flag given to purchaseLayout has to fit
// the kind; the return editor below passes true.
TFrmAin::TFrmAin(QWidget *parent) : StockBillEditor(StockBillKind::purchaseIn(), purchaseLayout(false), parent)
{
    setObjectName(QStringLiteral("FrmAin"));
}

TFrmAinT::TFrmAinT(QWidget *parent) : StockBillEditor(StockBillKind::purchaseReturn(), purchaseLayout(true), parent)
{
    setObjectName(QStringLiteral("FrmAinT"));
}

TFrmCheckM::TFrmCheckM(QWidget *parent) : StockBillEditor(StockBillKind::stocktaking(), stocktakingLayout(), parent)
{
    setObjectName(QStringLiteral("FrmCheckM"));
}

// ------------------------------------------------------------------ lists

StockBillBrowser::StockBillBrowser(const QString &caption, BillListQuery query, const QString &findPage,
                                   const QList<GridColumnDef> &columns, BillListEditing editing, QWidget *parent)
    : StockBillList(caption, std::move(query), findPage, columns, parent), m_editing(std::move(editing))
{
    // The parameter editing has been moved from by now, so the member is what must be read here.
    // The commands offered depend on it: no 修改 and 删除 without editAndDelete, and no payment
    // command without a payment window.
    addCommand(QStringLiteral("增加"), [this] { AddClick(); });
    if (m_editing.editAndDelete) {
        addCommand(QStringLiteral("修改"), [this] { EditClick(); });
        addCommand(QStringLiteral("删除"), [this] { DeleteClick(); });
    }
    addCommand(QStringLiteral("查询"), [this] { QueryClick(); });
    addCommand(QStringLiteral("取消审核"), [this] { CancelApprovalClick(); });
    if (!m_editing.receivWindow.isEmpty())
        addCommand(m_editing.receivCaption, [this] { ReceivClick(); });
    addCommand(QStringLiteral("打印"), [this] { PrintClick(); });
    addAuxiliaryButton();
}

// The common path for adding, editing and viewing. Whatever the editor needs must be set before
// this call, because exec blocks until it closes. The list is reopened whatever the result, and
// the editor is not touched after exec.
void StockBillBrowser::runEditor(StockBillEditor *editor)
{
    editor->WorkDate = dtpDate()->date();
    // Called before exec, the last moment at which the owner of the hook can reach the editor
    // before the modal loop starts.
    if (onEditorOpened)
        onEditorOpened(editor);
    editor->exec();
    reopen();
}

// Unlike EditClick it sets no OpenBillNo, so the editor starts on a new bill.
void StockBillBrowser::AddClick()
{
    if (!allowed(QStringLiteral("增加")))
        return;
    runEditor(m_editing.makeEditor(this));
}

// Decides whether the current bill may be changed. A bill of another shop and an approved bill are
// refused with a message; a list without a current row simply answers false.
bool StockBillBrowser::mayEdit()
{
    if (isOtherShop(currentText(QStringLiteral("ShopNo")), appSession().currentShopNo)) {
        showMessage(QString(), QStringLiteral("非本店数据,不能修改!"), MsgKind::Information, MsgOk);
        return false;
    }
    if (!hasCurrent())
        return false;
    if (currentText(QStringLiteral("State")) == kApproved) {
        showMessage(QString(), QStringLiteral("已审核不得修改"), MsgKind::Information, MsgOk);
        return false;
    }
    return true;
}

// editAndDelete is tested here as well as in the constructor, because ViewClick can also lead here
// from a list that has no 修改 command.
void StockBillBrowser::EditClick()
{
    if (!m_editing.editAndDelete || !allowed(QStringLiteral("修改")) || !mayEdit())
        return;
    StockBillEditor *editor = m_editing.makeEditor(this);
    editor->OpenBillNo = currentBillNo();
    runEditor(editor);
}

// Depending on the list, this means editing or viewing. With doubleClickEdits it is the same as
// 修改, with all its checks; otherwise the bill is opened in the editor through its number.
void StockBillBrowser::ViewClick()
{
    if (m_editing.doubleClickEdits) {
        EditClick();
        return;
    }
    if (!hasCurrent())
        return;
    // The stocktaking list views without asking; the others ask 查询.
    if (m_editing.editAndDelete && !allowed(QStringLiteral("查询")))
        return;
    StockBillEditor *editor = m_editing.makeEditor(this);
    editor->OpenBillNo = currentBillNo();
    // Both arguments are the reverse of editAndDelete: true for stocktaking, whose bills are
    // opened for viewing only, and false for a list that allows editing.
    editor->setViewOnly(!m_editing.editAndDelete, !m_editing.editAndDelete);
    runEditor(editor);
}

// The right, the current row, the shop and the user's confirmation are checked in that order, so
// nobody is asked to confirm a deletion that would be refused here anyway.
void StockBillBrowser::DeleteClick()
{
    if (!allowed(QStringLiteral("删除")) || !hasCurrent())
        return;
    if (isOtherShop(currentText(QStringLiteral("ShopNo")), appSession().currentShopNo)) {
        showMessage(QString(), QStringLiteral("非本店数据,不能删除!"), MsgKind::Information, MsgOk);
        return;
    }
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    try {
        Database &db = AccountDatabase();
        StockDocumentService service(db, DocumentContext{appSession().currentShopNo, {}});
        // Number and id are read from the list before the transaction starts, so the removal works
        // on the row the user confirmed.
        const QString billNo = currentBillNo();
        const qint64 headId = currentHeadId();
        runUnit(db, [&](Transaction &tx) { service.remove(tx, *m_editing.kind->doc, billNo, headId); });
    } catch (const DocumentError &e) {
        // A refusal carries a reason meant for the user and is shown as it is; for other failures
        // the user sees just the general message.
        showMessage(QString(), e.isRefusal() ? e.message() : QStringLiteral("删除失败！"), MsgKind::Error, MsgOk);
    } catch (const std::exception &) {
        showMessage(QString(), QStringLiteral("删除失败！"), MsgKind::Error, MsgOk);
    }
    // Runs after a failure as well, so the list shows what the database really holds.
    reopen();
}

// Clears the approval of the current bill in one transaction, identified by its head id and not by
// its number. Afterwards mayEdit no longer stops at the state, once the reopened list shows it
// changed.
void StockBillBrowser::CancelApprovalClick()
{
    if (!allowed(QStringLiteral("取消审核")) || !hasCurrent())
        return;
    try {
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) { clearApproval(tx, db, *m_editing.kind->doc, currentHeadId()); });
    } catch (const std::exception &e) {
        showDataError(e);
    }
    reopen();
}

// The caption of the command is also the name of the right, 付款 for receipts and 退款 for returns, so
// rewording the button would ask for another right.
void StockBillBrowser::ReceivClick()
{
    if (!allowed(m_editing.receivCaption) || !hasCurrent())
        return;
    // Answers null for a name it cannot make a window for; the click then does nothing.
    TFrmStockBillPayment *dialog = makeReceivRecord(m_editing.receivWindow, this);
    if (!dialog)
        return;
    dialog->DocBillNo = currentBillNo();
    dialog->DocHeadId = currentHeadId();
    // Offers what is still open: with a total of 500 and 200 already paid the amount due is 300.
    // Both sides are turned into Money before subtracting, which avoids floating-point remainders.
    dialog->setAmountDue(Money::fromVariant(QryMain()->FindField(QStringLiteral("TotalAmount"))->Value()) -
                         Money::fromVariant(QryMain()->FindField(QStringLiteral("Payed"))->Value()));
    // Number, head id and amount due describe the bill and must be in place before this call. The
    // payment date follows it, taken from the list's date box.
    dialog->PrepareForBill();
    dialog->setPaymentDate(dtpDate()->date());
    dialog->exec();
    reopen();
}

TFrmAinBowser::TFrmAinBowser(QWidget *parent)
    : StockBillBrowser(QStringLiteral("购货管理"),
                       paidListQuery(QStringLiteral("t_InMst"), QStringLiteral("已付"), QStringLiteral("挂账")),
                       QStringLiteral("in"), purchaseListColumns(false),
                       BillListEditing{&StockBillKind::purchaseIn(),
                                       [](QWidget *owner) -> StockBillEditor * { return new TFrmAin(owner); },
                                       QStringLiteral("TFrmReceivRecord2"), QStringLiteral("付款")},
                       parent)
{
    setObjectName(QStringLiteral("FrmAinBowser"));
    // Relies on the NoReceiv column that paidListQuery adds; a plain BillListQuery would not
    // supply it.
    colourByFlag(QStringLiteral("TotalAmount"), QStringLiteral("NoReceiv"));
}

TFrmAinTBowser::TFrmAinTBowser(QWidget *parent)
    : StockBillBrowser(QStringLiteral("采购退货"),
                       paidListQuery(QStringLiteral("t_InTMst"), QStringLiteral("已退"), QStringLiteral("未退")),
                       QStringLiteral("in"), purchaseListColumns(true),
                       BillListEditing{&StockBillKind::purchaseReturn(),
                                       [](QWidget *owner) -> StockBillEditor * { return new TFrmAinT(owner); },
                                       QStringLiteral("TFrmReceivRecordT2"), QStringLiteral("退款")},
                       parent)
{
    setObjectName(QStringLiteral("FrmAinTBowser"));
    // The return list takes the same computed column, here meaning what has not been refunded yet.
    // It also shares the find page "in" with the receipts.
    colourByFlag(QStringLiteral("TotalAmount"), QStringLiteral("NoReceiv"));
}

TFrmCheckBowser::TFrmCheckBowser(QWidget *parent)
    : StockBillBrowser(QStringLiteral("盘点管理"),
                       BillListQuery(QStringLiteral("t_CheckMst"), {{QStringLiteral("盈亏金额"), QStringLiteral("TotalAmount")}}),
                       QStringLiteral("MCheck"),
                       {{QStringLiteral("State"), QStringLiteral("状态")},
                        {QStringLiteral("BillNo"), QStringLiteral("盘点单号")},
                        {QStringLiteral("BillDate"), QStringLiteral("盘点日期")},
                        {QStringLiteral("TotalQuantity"), QStringLiteral("盈亏数量")},
                        {QStringLiteral("TotalAmount"), QStringLiteral("盈亏金额")},
                        {QStringLiteral("Charger"), QStringLiteral("盘点人")},
                        {QStringLiteral("ShopNo"), QStringLiteral("店号")},
                        {QStringLiteral("Remark"), QStringLiteral("说明")}},
                       BillListEditing{&StockBillKind::stocktaking(),
                                       [](QWidget *owner) -> StockBillEditor * { return new TFrmCheckM(owner); },
                                       QString(), QString(), false},
                       parent)
{
    // The two empty strings and the false in the editing record above leave this list without
    // payment, 修改 and 删除. Its query has no NoReceiv column, so nothing is coloured by it.
    setObjectName(QStringLiteral("FrmCheckBowser"));
}

// The names are the keys under which windows are looked up, so they must stay equal to the strings
// used by the callers.
void RegisterPurchaseWindows()
{
    RegisterWindowClass<TFrmAinBowser>(QStringLiteral("TFrmAinBowser"));
    RegisterWindowClass<TFrmAinTBowser>(QStringLiteral("TFrmAinTBowser"));
    RegisterWindowClass<TFrmCheckBowser>(QStringLiteral("TFrmCheckBowser"));
    RegisterWindowClass<TFrmAin>(QStringLiteral("TFrmAin"));
    RegisterWindowClass<TFrmAinT>(QStringLiteral("TFrmAinT"));
    RegisterWindowClass<TFrmCheckM>(QStringLiteral("TFrmCheckM"));
    // The payment windows have no class of their own to register here; one factory builds each
    // from its name. The lambda keeps a copy of the pointer, which stays valid after the loop
    // because it points to a string literal.
    for (const char *name : {"TFrmReceivRecord2", "TFrmReceivRecordT2", "TFrmReceivRecord1", "TFrmReceivRecordT1"})
        RegisterWindowClass(QString::fromLatin1(name),
                            [name](QWidget *owner) -> QWidget * { return makeReceivRecord(QString::fromLatin1(name), owner); });
}

} // namespace qz
