/*
 * Lists one day's rows of other income and expenses and edits them in a modal dialog. The list
 * checks the right, the current row and its shop, then opens the dialog on its own query, so both
 * work on the same rows and the same current row. The dialog turns that row into a DayAccountEntry
 * and gives it to DayAccountService inside one unit of work. After the dialog closes, or after a
 * deletion, the list reads its day again.
 */
#include "app/finance/widgets/DayAccountWindows.h"

#include "app/documents/DocumentHead.h"
#include "app/documents/DocumentRecord.h"
#include "app/finance/DayAccount.h"
#include "app/finance/widgets/FinanceWindowSupport.h"
#include "app/finance/widgets/StatisticsWindows.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Clock.h"
#include "platform/DataSetTypes.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// A field of the current row: as the operator left it, or as the list read
// it (`shown`).
QVariant valueOf(const TDataSet &ds, const char *field, bool shown)
{
    // A column the query lacks reads as null instead of failing the whole entry.
    const TField *f = ds.FindField(QString::fromLatin1(field));
    if (!f)
        return QVariant();
    return shown ? f->OldValue() : (f->IsNull() ? QVariant() : f->Value());
}

// Saving an existing row calls this twice: with `shown` false for what is to be stored, and with
// `shown` true for the row as it was read. The id is only carried along; it is null for a new row.
DayAccountEntry entryOf(const TDataSet &ds, const QVariant &id, bool shown)
{
    const auto text = [&](const char *field) {
        const QVariant v = valueOf(ds, field, shown);
        return v.isNull() ? QString() : v.toString();
    };
    DayAccountEntry e;
    e.id = id;
    e.billDate = dateTimeOf(valueOf(ds, "BillDate", shown));
    e.remark = text("Remark");
    e.jd = text("JD");
    e.billType = text("BillType");
    e.charger = text("Charger");
    e.jAmount = Money::fromVariant(valueOf(ds, "JAmount", shown));
    e.dAmount = Money::fromVariant(valueOf(ds, "DAmount", shown));
    return e;
}

struct EditField {
    const char *field;
    const char *caption;
};

// The order here is the order of the edits in the dialog. The constructor picks each edit's kind
// by field name, so a name changed here loses its date, number, menu or lookup behaviour.
const EditField kEditFields[] = {{"Remark", "摘要："},     {"JAmount", "收入："},   {"DAmount", "支出："},
                                 {"JD", "收支："},         {"BillType", "收支类别："}, {"Charger", "经手人："},
                                 {"BillDate", "日期："}};

} // namespace

// ------------------------------------------------------------------ dialog

TFrmADayAccountEdit::TFrmADayAccountEdit(QWidget *parent) : RowEntryDialog(QStringLiteral("录入收支数据"), parent)
{
    setObjectName(QStringLiteral("FrmADayAccountEdit"));
    connect(addTool(QStringLiteral("打印"), QStringLiteral("BtnPrint")), &QPushButton::clicked, this, [this] { BtnPrintClick(); });
    for (const EditField &f : kEditFields) {
        const QString name = QString::fromLatin1(f.field);
        TQZDBEDIT *edit = addEdit(QString::fromUtf8(f.caption), name);
        if (name == QLatin1String("BillDate")) {
            edit->setDataType(edtDate);
        } else if (name == QLatin1String("JAmount") || name == QLatin1String("DAmount")) {
            edit->setDataType(edtNumber);
        } else if (name == QLatin1String("JD")) {
            pickFromMenu(edit, {DayAccountRule::income(), DayAccountRule::expense()});
        } else if (name == QLatin1String("BillType") || name == QLatin1String("Charger")) {
            if (name == QLatin1String("Charger"))
                edit->setObjectName(QStringLiteral("EdtCharger"));
            edit->setDataType(edtFind);
            // The field is asked for at the click, because bind() attaches the rows only after the
            // constructor has run.
            connect(edit, &TQZEdit::buttonClicked, this, [edit] { ShowFieldLookup(edit->GetField()); });
        }
        // Enter in 支出： stores the row and starts the next at 经手人：.
        if (name == QLatin1String("DAmount"))
            addOnEnter(edit, QStringLiteral("Charger"));
    }
}

void TFrmADayAccountEdit::bind(TDataSet *ds, bool add, const QDate &listDate)
{
    // Must be set before bindRows, since startNewRow reads it for the date of a new row.
    m_listDate = listDate;
    bindRows(ds, add);
}

// Takes its defaults from DayAccountRule, but only JD and BillDate are put into the row; the other
// fields stay as Append leaves them. The list's date goes in, so a row added while an earlier day
// is listed starts from that day.
void TFrmADayAccountEdit::startNewRow(TDataSet &ds)
{
    const DayAccountEntry e = DayAccountRule::newEntry(m_listDate);
    ds.Append();
    ds.FindField(QStringLiteral("JD"))->setAsString(e.jd);
    ds.FindField(QStringLiteral("BillDate"))->setValue(e.billDate);
}

// A null id means a new row, saved from the edited values alone. Otherwise the service also gets
// the row as the list read it, and a change made elsewhere in between arrives here as
// RowChangedElsewhere.
void TFrmADayAccountEdit::storeRow(const TDataSet &ds, const QVariant &id)
{
    Database &db = AccountDatabase();
    const DayAccountEntry edited = entryOf(ds, id, false);
    // Cleared for each attempt, so that afterRefused never acts on the conflict of an earlier
    // save.
    m_changedElsewhere = false;
    try {
        runUnit(db, [&](Transaction &tx) {
            DayAccountService service(db, currentShop());
            if (id.isNull())
                service.save(tx, edited);
            else
                service.save(tx, entryOf(ds, id, true), edited);
        });
    } catch (const RowChangedElsewhere &e) {
        // The rethrown DayAccountError no longer tells a conflict from other refusals; this flag
        // keeps the difference for afterRefused.
        m_changedElsewhere = true;
        throw DayAccountError(e.message());
    }
}

void TFrmADayAccountEdit::afterRefused(TDataSet &ds)
{
    // After other refusals the typing stays, so the operator can correct it and save again.
    if (!m_changedElsewhere)
        return;
    // The list shows the row as stored now; the operator's typing goes.
    const QVariant id = ds.FindField(QStringLiteral("ID"))->Value();
    // The pending edit is dropped before the rows are read again. The id was taken above, because
    // the current row may be a different one afterwards.
    if (isEditState(ds.State()))
        ds.Cancel();
    if (auto *q = dynamic_cast<TADOQuery *>(&ds)) {
        q->Requery();
        // Deleted meanwhile: there is nothing left to edit here, and the
        // list shows the day without it.
        if (!q->Locate(QStringLiteral("ID"), id))
            reject();
    }
}

// Nothing is caught here: a refusal or a database error passes on to the caller.
void TFrmADayAccountEdit::removeRow(const QVariant &id)
{
    Database &db = AccountDatabase();
    runUnit(db, [&](Transaction &tx) { DayAccountService(db, currentShop()).remove(tx, id); });
}

void TFrmADayAccountEdit::afterStored(TDataSet &ds)
{
    // Reading the rows again also renews the old values that the next storeRow sends as the row
    // shown.
    if (auto *q = dynamic_cast<TADOQuery *>(&ds))
        q->Requery();
}

void TFrmADayAccountEdit::BtnPrintClick()
{
    PrintReport(windowTitle(), rowSource()->DataSet());
}

void ShowDayAccountEdit(TDataSet *query, bool add, const QDate &listDate, QWidget *owner)
{
    // exec returns only when the dialog is closed, so callers can reload the list right after this
    // call.
    TFrmADayAccountEdit editor(owner);
    editor.bind(query, add, listDate);
    editor.exec();
}

// -------------------------------------------------------------------- list

TFrmADayAccount::TFrmADayAccount(QWidget *parent)
    : TFinanceDayList(QStringLiteral("其他收支"), QStringLiteral("t_DayAccount"), QStringLiteral("DayAccount"),
                      {{QStringLiteral("ID"), QStringLiteral("序号")},
                       {QStringLiteral("BillDate"), QStringLiteral("日期")},
                       {QStringLiteral("Remark"), QStringLiteral("摘要")},
                       {QStringLiteral("JD"), QStringLiteral("收/支")},
                       {QStringLiteral("BillType"), QStringLiteral("类型")},
                       {QStringLiteral("Charger"), QStringLiteral("经手人")},
                       {QStringLiteral("JAmount"), QStringLiteral("收入")},
                       {QStringLiteral("DAmount"), QStringLiteral("支出")},
                       {QStringLiteral("ShopNo"), QStringLiteral("店号")}},
                      {{QStringLiteral("收入"), QStringLiteral("JAmount")},
                       {QStringLiteral("支出"), QStringLiteral("DAmount")}},
                      parent)
{
    setObjectName(QStringLiteral("FrmADayAccount"));
    // A double click takes the same path as 修改, with the same checks of right and shop.
    mainGrid()->OnDblClick = [this](QObject *) { BtnEditClick(); };
    addListTools();
}

void TFrmADayAccount::BtnAddClick()
{
    // The right is looked up by window title, so another title would ask for another right.
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    ShowDayAccountEdit(QryMain(), true, dtpDate()->date(), this);
    // Done whether or not a row was stored, because the dialog appended to the list's own query.
    dtpDateChange();
}

void TFrmADayAccount::BtnEditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    // Must come before refuseOtherShop, which reads ShopNo from the current row.
    if (!QryMain()->Active() || QryMain()->IsEmpty())
        return;
    if (refuseOtherShop(QStringLiteral("非本店数据,不能修改!")))
        return;
    // Noted before the dialog opens, as the reload loses the place. If the row was deleted in the
    // dialog, locate goes to the first row.
    const QString id = QryMain()->FindField(QStringLiteral("ID"))->AsString();
    ShowDayAccountEdit(QryMain(), false, dtpDate()->date(), this);
    dtpDateChange();
    locate(QStringLiteral("ID"), id);
}

void TFrmADayAccount::btnDeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")))
        return;
    if (!QryMain()->Active() || QryMain()->IsEmpty())
        return;
    if (refuseOtherShop(QStringLiteral("非本店数据,不能删除!")))
        return;
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    try {
        const QVariant id = QryMain()->FindField(QStringLiteral("ID"))->Value();
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) { DayAccountService(db, currentShop()).remove(tx, id); });
    } catch (const DayAccountError &e) {
        // A refusal of the rule carries its own text for the operator; other exceptions go through
        // showDataError.
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Also reached after a failure, so the list shows what is really stored.
    dtpDateChange();
}

} // namespace qz
