/*
 * Runs the entry window of a settlement bill: buttons and function keys lead to a save, which
 * checks the model's bill, writes it in one unit of work and hands the result back to the model. A
 * successful save may then open the receipt dialog and print, before the window starts a new bill
 * or closes. Buttons and head edits are kept in maps by key, through which shortcuts, view-only
 * mode, pickers and focus changes find them. setModel has to run before head edits are made or a
 * bill is saved.
 */
#include "app/front/widgets/BillEntryWindow.h"

#include "app/customers/widgets/CardPassword.h"
#include "app/customers/widgets/CustomerWindows.h"
#include "app/customers/widgets/VehicleWindows.h"
#include "app/front/widgets/ReceiptDialog.h"
#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/Select.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzMemTable.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "app/documents/DocumentError.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>

namespace qz {

namespace {

// Stock is booked only when the INI value is 是 after trimming; a missing entry reads as 否 and
// leaves it off.
BillSaveSettings saveSettings()
{
    BillSaveSettings s;
    s.bookStock = ReadIniValue(AppFilePath(QStringLiteral("INC.ini")), QStringLiteral("参数"),
                               QStringLiteral("启用库存管理"), QStringLiteral("否"))
                      .toString()
                      .trimmed() == QStringLiteral("是");
    s.pointsRate = appOptions().PointsRate;
    return s;
}

} // namespace

TBillEntryWindow::TBillEntryWindow(const QString &caption, const BillKind &kind, QWidget *parent)
    : TFrmABase(parent), m_caption(caption), m_kind(kind)
{
    setWindowTitle(caption);
    // The shop number is fixed here for the life of the service, while the settings are read again
    // before each save.
    m_service = std::make_unique<SettlementBillService>(AccountDatabase(),
                                                        DocumentContext{appSession().currentShopNo, {}}, saveSettings());
    m_printAfterSave = new QCheckBox(QStringLiteral("保存后立即打印"), client());
    m_printAfterSave->setObjectName(QStringLiteral("ChkPrint"));
}

TBillEntryWindow::~TBillEntryWindow() = default;

// Call this before makeHeadEdit, which binds its edits to the data source created here.
void TBillEntryWindow::setModel(SettlementBillModel *model)
{
    m_model = model;
    m_headSource = new TDataSource(this);
    m_headSource->setDataSet(m_model->head());
}

QPushButton *TBillEntryWindow::addButton(QHBoxLayout *bar, const QString &text, const QString &key,
                                         std::function<void()> handler)
{
    auto *b = new QPushButton(text, client());
    // In a dialog, push buttons are auto-default, so Enter pressed in a field could click one of
    // them and start a save.
    b->setAutoDefault(false);
    bar->addWidget(b);
    m_buttons.insert(key, b);
    connect(b, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
    return b;
}

void TBillEntryWindow::addBillButtons(QHBoxLayout *bar)
{
    addButton(bar, QStringLiteral("取消退出"), QStringLiteral("cancel"), [this] { CancelExitClick(); });
    addButton(bar, QStringLiteral("保存增加"), QStringLiteral("add"), [this] { SaveAddClick(); });
    addButton(bar, QStringLiteral("保存退出"), QStringLiteral("exit"), [this] { SaveExitClick(); });
    addButton(bar, QStringLiteral("保存审核"), QStringLiteral("approve"), [this] { SaveApproveClick(); });
    addButton(bar, QStringLiteral("打印"), QStringLiteral("print"), [this] { PrintClick(); });
}

TQZDBEDIT *TBillEntryWindow::makeHeadEdit(const QString &field)
{
    auto *edit = new TQZDBEDIT(client());
    edit->setObjectName(QStringLiteral("edt") + field);
    edit->SetDataSource(m_headSource);
    edit->SetDataField(field);
    // Stored under the lower-case name, so lookups with "VIN" and "vin" find the same edit.
    m_edits.insert(field.toLower(), edit);
    return edit;
}

// Does nothing when the field has no edit yet, so the edits must be made before their handlers are
// attached.
void TBillEntryWindow::onHeadButton(const QString &field, std::function<void()> handler)
{
    if (TQZDBEDIT *e = m_edits.value(field.toLower()))
        connect(e, &TQZEdit::buttonClicked, this, [handler = std::move(handler)] { handler(); });
}

void TBillEntryWindow::wireVehicleAndCustomerPickers()
{
    onHeadButton(QStringLiteral("VIN"), [this] {
        // The edit exists whenever this runs, because onHeadButton connects the handler only after
        // finding it.
        SelectVehicle(m_model->head(), m_edits.value(QStringLiteral("vin"))->text(), 1, this);
        // The rule gets the VIN as the head holds it once the picker has returned, which may
        // differ from the text passed to the picker.
        m_model->vehicleRule(QStringLiteral("VIN"), m_model->head()->FieldByName(QStringLiteral("VIN"))->AsString());
    });
    onHeadButton(QStringLiteral("CCode"), [this] {
        SelectClient(m_model->head(), this);
        const QString card = m_model->head()->FieldByName(QStringLiteral("CardNo"))->AsString().trimmed();
        if (!card.isEmpty())
            m_model->cardRule(card);
    });
    onHeadButton(QStringLiteral("Model"), [this] { SelectModel(m_model->head(), this); });
}

void TBillEntryWindow::setViewOnly(bool on)
{
    // "cancel" is left out, so a viewed bill can still be closed by its button. addBillButtons
    // makes no "package" or "history"; a window without them skips those keys.
    for (const char *key : {"add", "exit", "approve", "print", "package", "history"})
        if (QPushButton *b = m_buttons.value(QString::fromLatin1(key)))
            b->setEnabled(!on);
}

bool TBillEntryWindow::FormKeyDown(QKeyEvent *event)
{
    // Shortcuts go through the button, so view-only mode blocks them as well. The key counts as
    // handled even when the button is disabled or absent, and does not reach the base class.
    const auto press = [&](const QString &key) {
        if (QPushButton *b = m_buttons.value(key); b && b->isEnabled())
            b->click();
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Escape:
        CancelExitClick();
        return true;
    case Qt::Key_F2:
        return press(QStringLiteral("add"));
    case Qt::Key_F3:
        return press(QStringLiteral("exit"));
    case Qt::Key_F4:
        return press(QStringLiteral("approve"));
    case Qt::Key_F9:
        return press(QStringLiteral("print"));
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

void TBillEntryWindow::CancelExitClick()
{
    if (askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
        reject();
}

// Uses the service's overload that joins the caller's transaction; the one without a transaction
// would commit a unit of its own.
DocumentSaveResult TBillEntryWindow::writeBill(Transaction &tx, SettlementBill &bill)
{
    return m_service->save(tx, m_kind, bill);
}

// Returns true only after the bill is written and the model has taken the result. On false the
// callers stop, so no receipt, print or close follows.
bool TBillEntryWindow::SaveBill()
{
    try {
        beforeSave();
        TQzMemTable *h = m_model->head();
        // Brings a value still being typed in a bound edit into the head record; otherwise the
        // copy taken below would miss it.
        if (isEditState(h->State()))
            h->UpdateRecord();
        // Picks up a change of the INI file or the options made while the window was open.
        m_service->setSettings(saveSettings());
        SettlementBill bill = m_model->bill();
        prepareBill(bill);
        try {
            // Runs before the unit is opened, so a bill refused here starts no transaction. It
            // stamps its lines into the same local copy that writeBill then stores.
            m_service->check(m_kind, bill);
        } catch (const DocumentError &e) {
            if (!e.message().isEmpty())
                showMessage(QString(), e.message());
            // The number is already taken by a stored bill: the model is pointed at that bill and
            // reloads.
            if (e.kind() == DocumentError::Kind::Exists) {
                m_model->OldBillNo = e.billNo();
                m_model->ReloadBill();
            }
            return false;
        }
        const DocumentSaveResult result =
            runUnit(AccountDatabase(), [&](Transaction &tx) { return writeBill(tx, bill); });
        m_model->saved(result);
        afterSave(bill);
        return true;
    } catch (const BillError &e) {
        // The receipts hold more than the new total: they are corrected in
        // the bill's receipts, then the bill (still as typed) is saved again.
        if (e.check() == BillError::Check::ReceivedAboveTotal) {
            // Example: receipts hold 400 and the total was lowered to 300. saved() has not run on
            // this path, so OldBillNo still names the stored bill whose receipts are to be shown.
            if (askYesNo(QStringLiteral("提问"), e.message() + QStringLiteral("\n是否现在打开本单的收款记录?")))
                ShowReceipts(m_model->OldBillNo);
            return false;
        }
        showMessage(QString(), saveFailureText(e, QStringLiteral("存盘失败！")));
    } catch (const std::exception &e) {
        // A refusal says itself; a failure says 存盘失败！ and names a
        // server that cannot be reached.
        showMessage(QString(), saveFailureText(e, QStringLiteral("存盘失败！")));
    }
    return false;
}

void TBillEntryWindow::SaveAddClick()
{
    if (!SaveBill())
        return;
    TQzMemTable *h = m_model->head();
    const Money total = h->FieldByName(QStringLiteral("TotalAmount"))->AsCurrency();
    const Money received = h->FieldByName(QStringLiteral("Received"))->AsCurrency();
    // The receipt below is not affected, as ReceiveClick takes the number from the head.
    m_model->OldBillNo.clear();
    // 保存增加 asks for the receipt while anything is not received, a
    // written-off remainder included.
    if (received < total && receiptFollowsSave())
        ReceiveClick();
    if (m_printAfterSave->isChecked())
        PrintClick();
    // Has to come last: ReceiveClick reads number, card and amounts from the head of the bill just
    // saved.
    m_model->startNewBill();
}

void TBillEntryWindow::SaveExitClick()
{
    if (!SaveBill())
        return;
    TQzMemTable *h = m_model->head();
    const Money total = h->FieldByName(QStringLiteral("TotalAmount"))->AsCurrency();
    const Money received = h->FieldByName(QStringLiteral("Received"))->AsCurrency();
    const Money written = h->FieldByName(QStringLiteral("DecAmount"))->AsCurrency();
    m_model->OldBillNo.clear();
    // Unlike 保存增加, this counts a written-off remainder as settled. With total 300, received 200
    // and written off 100, 200 > 200 is false and no receipt is asked for, while SaveAddClick
    // compares 200 < 300 and asks.
    if (total - written > received && receiptFollowsSave())
        ReceiveClick();
    if (m_printAfterSave->isChecked())
        PrintClick();
    accept();
}

void TBillEntryWindow::SaveApproveClick()
{
    // The right is checked before the head is touched, so a refusal leaves State as it was.
    if (!CheckShellRight(m_caption, QStringLiteral("保存审核"), true))
        return;
    TQzMemTable *h = m_model->head();
    // A field can be set only while the record is being edited; a head already in an edit state is
    // left in it.
    if (!isEditState(h->State()))
        h->Edit();
    h->FieldByName(QStringLiteral("State"))->setAsString(QStringLiteral("已审核"));
    SaveExitClick();
}

// Opens the receipt dialog for the bill in the head. The dialog's result is not read: after a save
// the bill is already written and stays so, whether or not money is taken.
void TBillEntryWindow::ReceiveClick()
{
    TQzMemTable *h = m_model->head();
    TFrmReceivRecord dialog(this);
    dialog.setBillKind(m_kind);
    dialog.setWorkDate(m_model->WorkDate);
    dialog.setProperty("BillNo", h->FieldByName(QStringLiteral("BillNo"))->AsString().trimmed());
    const QString card = h->FieldByName(QStringLiteral("CardNo"))->AsString().trimmed();
    // A bill with a card starts the dialog on 卡付 with that card; without one, the card, pay type
    // and balance are not set.
    if (!card.isEmpty()) {
        dialog.setProperty("CardNo", card);
        dialog.setProperty("PayType", QStringLiteral("卡付"));
        // The balance as 卡余额 shows it; none shown counts as 0.
        TQZDBEDIT *sum = m_edits.value(QStringLiteral("cardsum"));
        dialog.setCardSum((sum && !sum->text().trimmed().isEmpty()
                               ? h->FieldByName(QStringLiteral("CardSum"))->AsCurrency()
                               : Money())
                              .toVariant());
    }
    // Still owed is the total less receipts and write-off: 500 - 200 - 50 = 250. It can be 0 when
    // SaveAddClick opens the dialog for a bill whose remainder was written off.
    dialog.setDueAmount((h->FieldByName(QStringLiteral("TotalAmount"))->AsCurrency() -
                         h->FieldByName(QStringLiteral("Received"))->AsCurrency() -
                         h->FieldByName(QStringLiteral("DecAmount"))->AsCurrency())
                            .toVariant());
    dialog.PrepareForBill();
    dialog.exec();
}

// Takes the number from the caller instead of the head, and presets neither card nor pay type.
void TBillEntryWindow::ShowReceipts(const QString &billNo)
{
    TFrmReceivRecord dialog(this);
    dialog.setBillKind(m_kind);
    dialog.setWorkDate(m_model->WorkDate);
    dialog.setProperty("BillNo", billNo.trimmed());
    // Nothing due: the dialog shows the bill's receipts only.
    dialog.setDueAmount(Money().toVariant());
    dialog.PrepareForBill();
    dialog.exec();
}

// ---- BillEntryUi

bool TBillEntryWindow::askCardPassword(const QString &cardNo)
{
    return AskCardPassword(cardNo, this);
}

void TBillEntryWindow::selectVehicle(TDataSet *head, const QString &text, int mode)
{
    SelectVehicle(head, text, mode, this);
}

void TBillEntryWindow::addVehicle(const QString &plate)
{
    TFrmAVehicleEdit editor(this);
    editor.editNew(nullptr);
    // The plate goes in after editNew has set up the editor, so the operator finds it filled in.
    // FindField gives null for a missing field, and the step is then skipped.
    if (TDataSet *ds = editor.dataSet())
        if (TField *f = ds->FindField(QStringLiteral("VIN")))
            f->setAsString(plate);
    editor.exec();
}

bool TBillEntryWindow::checkRight(const QString &module, const QString &operation, bool showRefusal)
{
    return CheckShellRight(module, operation, showRefusal);
}

void TBillEntryWindow::focusField(const QString &field)
{
    // A field without an edit in this window is ignored.
    if (TQZDBEDIT *e = m_edits.value(field.toLower()))
        e->setFocus();
}

} // namespace qz
