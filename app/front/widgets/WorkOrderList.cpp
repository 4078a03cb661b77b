/*
 * Drives the work-order list: toolbar buttons, function keys and a double click act on the bill
 * under the cursor. An action first asks for the user's right, then reads the bill from the
 * current row, then opens a dialog or writes to the database, and finally re-runs the list so the
 * grid shows what is stored. Query, date filter and row helpers come from TFrmDayListBase. The
 * bill kind given to the protected constructor is what deleting, receiving and un-approving work
 * on, so lists of other kinds can reuse these handlers.
 */
#include "app/front/widgets/WorkOrderList.h"

#include "app/documents/DocumentError.h"
#include "app/documents/TableShape.h"
#include "app/front/widgets/ReceiptDialog.h"
#include "app/front/widgets/ReceptionWindows.h"
#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFile>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

namespace qz {

namespace {

const QString kList = QStringLiteral("工单录入");

} // namespace

// Delegates to the protected constructor with the standard kind. Columns marked false start
// hidden. A totals pair is the shown caption and then the field it reads, and the two may differ:
// 产品费 shows the field 材料费.
TFrmDayIn::TFrmDayIn(QWidget *parent)
    : TFrmDayIn(kList, BillKind::standard(), DayListQueries(QStringLiteral("t_ReceptionMst"), QStringLiteral("WX")),
                      {{"State", "状态"},          {"IsSettle", "结算否"},     {"Intime", "进厂日期"},
                       {"OutTime", "出厂日期"},    {"VIN", "车牌号码"},        {"CCode", "客户编号"},
                       {"CName", "客户名称"},      {"LinkMen", "送车人"},      {"HTel", "手机"},
                       {"Tel", "普通电话"},        {"BillNo", "电脑单号"},     {"RebillNo", "手工单号"},
                       {"TimesAmount", "工时"},    {"PartsAmount", "产品"},    {"TotalAmount", "金额"},
                       {"ShopNo", "店号"},         {"Received", "已收"},       {"NoReceiv", "挂账"},
                       {"DecAmount", "不收零头"},  {"Model", "车型", false},   {"MarkNo", "车架", false},
                       {"MainWorker", "主修员", false}, {"fwtype", "服务类别"}, {"Receiver", "接单", false},
                       {"Brief", "说明"},          {"Remark", "车前检查"}},
                      {{QStringLiteral("工时费"), QStringLiteral("工时费")},
                       {QStringLiteral("产品费"), QStringLiteral("材料费")},
                       {QStringLiteral("金额"), QStringLiteral("金额")},
                       {QStringLiteral("已收"), QStringLiteral("已收")},
                       {QStringLiteral("挂账"), QStringLiteral("挂账")},
                       {QStringLiteral("台数"), QStringLiteral("台数")}},
                parent)
{
}

TFrmDayIn::TFrmDayIn(const QString &caption, const BillKind &kind, DayListQueries queries,
                     const QList<Column> &columns, const QList<QPair<QString, QString>> &totals, QWidget *parent)
    : TFrmDayListBase(caption, std::move(queries), columns, totals, parent), m_kind(kind)
{
    BillSaveSettings settings;
    // Stock is booked only when the entry, trimmed, is exactly 是; 否 is the default given for a
    // missing entry. It is read once here, so a change to the file counts from the next window on.
    settings.bookStock = ReadIniValue(AppFilePath(QStringLiteral("INC.ini")), QStringLiteral("参数"),
                                      QStringLiteral("启用库存管理"), QStringLiteral("否"))
                             .toString()
                             .trimmed() == QStringLiteral("是");
    settings.pointsRate = appOptions().PointsRate;
    m_bills = std::make_unique<SettlementBillService>(AccountDatabase(),
                                                      DocumentContext{appSession().currentShopNo, {}}, settings);
    addTool(QStringLiteral("增加"), [this] { BtnAddClick(); });
    addTool(QStringLiteral("修改"), [this] { BtnEditClick(); });
    addTool(QStringLiteral("收款"), [this] { BtnReceiveClick(); });
    addTool(QStringLiteral("查询"), [this] { BtnQueryClick(); });
    addTool(QStringLiteral("删除"), [this] { BtnDeleteClick(); });
    addTool(QStringLiteral("取消审核"), [this] { BtnUnApproveClick(); });
    addTool(QStringLiteral("打印"), [this] { BtnPrintClick(); });
    addTool(QStringLiteral("派工"), [this] { BtnDispatchClick(); });
    QToolButton *history = addTool(QStringLiteral("历史查询"), [this] { RenameCustomerClick(); });
    // An entry is the caption, the report's name and the field whose current value goes to the
    // report. Caption and report can differ, as 美容历史配件别 opens 美容历史材料别.
    history->setMenu(historyMenu(history, {{QStringLiteral("美容历史工单别"), QStringLiteral("美容历史工单别"), QStringLiteral("VIN")},
                                           {QStringLiteral("美容历史项目别"), QStringLiteral("美容历史项目别"), QStringLiteral("VIN")},
                                           {QStringLiteral("美容历史配件别"), QStringLiteral("美容历史材料别"), QStringLiteral("VIN")},
                                           {QStringLiteral("美容历史单位别"), QStringLiteral("美容历史单位别"), QStringLiteral("CCode")}}));
    history->setPopupMode(QToolButton::MenuButtonPopup);
    grid()->OnDblClick = [this](QObject *) { ViewClick(); };
}

TFrmDayIn::~TFrmDayIn() = default;

void TFrmDayIn::openEditor(const QString &billNo, bool viewOnly)
{
    auto *editor = new TFrmReceptionRct(this);
    // With this flag the editor is gone when exec returns, so nothing below may use it.
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    editor->setWorkDate(QDateTime(dateEdit()->date(), QTime(0, 0)));
    editor->setOldBillNo(billNo);
    const AppOptions &o = appOptions();
    // The .dbg files hold saved grid columns. They are removed before exec, so the editor finds no
    // earlier layout for that grid to load.
    if (!o.WorkDiscountOnTotal) {
        editor->hideHeadControl(QStringLiteral("XZhe"));
        QFile::remove(AppFilePath(QStringLiteral("美容结算单dbgdetail1.dbg")));
    }
    if (!o.MaterialDiscountOnTotal) {
        editor->hideHeadControl(QStringLiteral("CZhe"));
        QFile::remove(AppFilePath(QStringLiteral("美容结算单dbgdetail2.dbg")));
    }
    if (CheckShellRight(QStringLiteral("美容结算单"), QStringLiteral("材料成本"), false))
        QFile::remove(AppFilePath(QStringLiteral("美容结算单dbgdetail2.dbg")));
    editor->setViewOnly(viewOnly);
    editor->exec();
    rerun();
}

void TFrmDayIn::BtnAddClick()
{
    if (right(QStringLiteral("增加")))
        openEditor(QString(), false);
}

// The checks run in order: right, a current bill, own shop, not approved. The first that fails
// ends the action before an editor is built.
void TFrmDayIn::BtnEditClick()
{
    if (!right(QStringLiteral("修改")) || !hasCurrentBill())
        return;
    if (otherShop(m_editOtherShop))
        return;
    if (current(QStringLiteral("State")) == QStringLiteral("已审核")) {
        showMessage(QString(), QStringLiteral("已审核不得修改"));
        return;
    }
    openEditor(current(QStringLiteral("BillNo")), false);
}

void TFrmDayIn::ViewClick()
{
    if (!right(QStringLiteral("查询")) || !hasCurrentBill())
        return;
    openEditor(current(QStringLiteral("BillNo")), true);
}

void TFrmDayIn::BtnReceiveClick()
{
    if (!right(QStringLiteral("收款")) || !hasCurrentBill())
        return;
    TFrmReceivRecord dialog(this);
    dialog.setBillKind(m_kind);
    // The bill number and the due amount must be in place before PrepareForBill, which loads the
    // receipts by the one and picks the mode by the other. A due of 0 shows the receipts without
    // the payment entry.
    dialog.setProperty("BillNo", current(QStringLiteral("BillNo")));
    dialog.setDueAmount(Money::fromVariant(QryMain()->FieldByName(QStringLiteral("NoReceiv"))->Value()).toVariant());
    dialog.PrepareForBill();
    dialog.setWorkDate(QDateTime(dateEdit()->date(), QTime(0, 0)));
    dialog.exec();
    rerun();
}

void TFrmDayIn::BtnDeleteClick()
{
    if (!right(QStringLiteral("删除")) || !hasCurrentBill())
        return;
    if (otherShop(QStringLiteral("非本店数据,不能删除!")))
        return;
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    try {
        // Number and head ID are taken from the current row before the unit starts, so both name
        // the same bill.
        const QString billNo = current(QStringLiteral("BillNo"));
        const qint64 headId = QryMain()->FieldByName(QStringLiteral("ID"))->Value().toLongLong();
        runUnit(AccountDatabase(), [&](Transaction &tx) { m_bills->remove(tx, m_kind, billNo, headId); });
    } catch (const DocumentError &e) {
        // A DocumentError carries a text meant for the user; other failures get the general
        // message. The list is re-run in either case.
        showMessage(QString(), e.message());
    } catch (const std::exception &) {
        showMessage(QString(), QStringLiteral("删除失败！"));
    }
    rerun();
}

void TFrmDayIn::BtnUnApproveClick()
{
    if (!right(QStringLiteral("取消审核")) || !hasCurrentBill())
        return;
    try {
        Database &db = AccountDatabase();
        const QString billNo = current(QStringLiteral("BillNo"));
        runUnit(db, [&](Transaction &) {
            // A table name cannot be a bound parameter, so it is put into the text from the kind's
            // table shape, while the bill number is bound.
            const QString head = TableShape::of(db, m_kind.headTable).table();
            db.exec(QStringLiteral("UPDATE %1 SET State = NULL WHERE BillNo = ?").arg(head), {billNo});
        });
    } catch (const std::exception &e) {
        showDataError(e);
    }
    rerun();
}

void TFrmDayIn::BtnDispatchClick()
{
    dispatchCurrent();
}

// The new value goes to all rows of t_ReceptionMst that have the old CCode, so bills of other days
// change along with the current one. Cancel, a blank answer or an unchanged one writes nothing.
void TFrmDayIn::RenameCustomerClick()
{
    const QString code = current(QStringLiteral("CCode"));
    if (code.isEmpty())
        return;
    bool ok = false;
    const QString answer =
        QInputDialog::getText(this, QStringLiteral("改车主名称"), QStringLiteral("请输入车主名称"), QLineEdit::Normal, code, &ok)
            .trimmed();
    if (!ok || answer.isEmpty() || answer == code)
        return;
    try {
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &) {
            db.exec(QStringLiteral("UPDATE t_ReceptionMst SET CCode = ? WHERE CCode = ?"), {answer, code});
        });
    } catch (const std::exception &e) {
        showDataError(e);
    }
    rerun();
}

bool TFrmDayIn::FormKeyDown(QKeyEvent *event)
{
    // The base sees the key first; one it takes does not reach the switch.
    if (TFrmDayListBase::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_F2:
        BtnAddClick();
        return true;
    case Qt::Key_F3:
        BtnEditClick();
        return true;
    case Qt::Key_F4:
        BtnReceiveClick();
        return true;
    case Qt::Key_F5:
        BtnQueryClick();
        return true;
    default:
        return false;
    }
}

} // namespace qz
