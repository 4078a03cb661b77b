/*
 * Runs the editing window shared by several kinds of stock bill. A StockEditorLayout describes the
 * captions, head edits and grid columns, while a StockBill holds the data, the warehouses and the
 * saving. Most head edits and the grid are bound to the bill's data sets, but the warehouse edits
 * are not, so showWarehouses and warehouseLeft carry their values out and in. The bill calls back
 * through functions set in the constructor when it needs the picker, a message or a refresh.
 * Loading waits for the first show, and a successful save leads through afterSave to payment,
 * printing and then closing or a new bill.
 */
#include "app/stock/widgets/StockBillEditor.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/Select.h"
#include "app/stock/MaterialMaster.h"
#include "app/stock/widgets/ReceivRecord.h"
#include "app/stock/widgets/SelectStock.h"
#include "app/stock/widgets/StorageWindows.h"
#include "app/stock/widgets/SupplierWindows.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "app/documents/DocumentError.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qz {

namespace {

// The shop number is read when the editor is constructed and goes to its StockBill.
DocumentContext currentContext()
{
    return DocumentContext{appSession().currentShopNo, {}};
}

} // namespace

// `layout` is moved into m_layout, so the body must read m_layout and not the parameter.
StockBillEditor::StockBillEditor(const StockBillKind &kind, StockEditorLayout layout, QWidget *parent)
    : TFrmABase(parent), m_layout(std::move(layout))
{
    setWindowTitle(m_layout.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowState(windowState() | Qt::WindowMaximized);
    pnlleft()->hide();
    m_bill = new StockBill(AccountDatabase(), kind, currentContext(), this);
    m_bill->picker = [this](TDataSet *lines, const QString &text, const QString &warehouse) {
        SelectStockItems(lines, text, warehouse, this);
    };
    m_bill->notice = [](const QString &message) { showMessage(QString(), message, MsgKind::Information, MsgOk); };
    // The focus change waits until the event in progress has been handled, so that event cannot
    // take the focus away again. Using the edit as the timer's context drops the call if the edit
    // is destroyed first.
    m_bill->warehouseFirst = [this] {
        if (m_warehouse)
            QTimer::singleShot(0, m_warehouse, [w = m_warehouse] { w->setFocus(); });
    };
    // Queued steps run on the next pass of the event loop and are dropped if the editor is
    // destroyed before then.
    m_bill->defer = [this](std::function<void()> step) { QTimer::singleShot(0, this, std::move(step)); };
    // The warehouse edits and the button states are not data-bound, so they must be refreshed by
    // hand whenever the bill reports a reload.
    m_bill->reloaded = [this] {
        showWarehouses();
        applyViewOnly();
    };
    // Both sources must exist before buildHead and the grid below, which attach to them.
    m_headSource = new TDataSource(this);
    m_headSource->setDataSet(m_bill->head());
    m_lineSource = new TDataSource(this);
    m_lineSource->setDataSet(m_bill->lines());

    auto *column = new QVBoxLayout(client());
    auto *tools = new QHBoxLayout;
    // Buttons are stored under their caption, and applyViewOnly, SaveBill and the shortcut keys
    // find them by that text. A caption changed here must be changed in those places too.
    // approveCaption must differ from the fixed captions, or its button would replace another in
    // the map.
    const auto addButton = [&](const QString &caption, std::function<void()> handler) {
        auto *b = new QPushButton(caption, client());
        b->setAutoDefault(false);
        // Clicking such a button leaves the focus in the current edit, so editingFinished does not
        // fire. This is why SaveBill calls warehouseLeft itself.
        b->setFocusPolicy(Qt::NoFocus);
        tools->addWidget(b);
        connect(b, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
        m_buttons.insert(caption, b);
        return b;
    };
    addButton(QStringLiteral("取消退出"), [this] { BtnCloseClick(); });
    addButton(QStringLiteral("保存增加"), [this] { BtnAddClick(); });
    addButton(QStringLiteral("保存退出"), [this] { BtnSaveClick(); });
    addButton(m_layout.approveCaption, [this] { BtnCheckClick(); });
    addButton(QStringLiteral("打印"), [this] { BtnPrintClick(); });
    // Starts hidden; offerPayment calls the same handler after a save.
    addButton(QStringLiteral("收款"), [this] { BtnReceivClick(); })->hide();
    m_print = new QCheckBox(QStringLiteral("保存后立即打印"), client());
    tools->addWidget(m_print);
    tools->addStretch(1);
    column->addLayout(tools);

    m_title = new QLabel(m_layout.caption, client());
    m_title->setObjectName(QStringLiteral("lblBillType"));
    m_title->setAlignment(Qt::AlignCenter);
    QFont f = m_title->font();
    f.setBold(true);
    f.setPixelSize(18);
    m_title->setFont(f);
    column->addWidget(m_title);

    // Holds the head rows, grid and bottom row, so one setEnabled call covers them all. The tool
    // buttons stay outside it and can still be used when the body is disabled.
    m_body = new QWidget(client());
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto *row1 = new QWidget(m_body);
    buildHead(row1, m_layout.headRow1);
    auto *row2 = new QWidget(m_body);
    buildHead(row2, m_layout.headRow2);
    bodyLayout->addWidget(row1);
    bodyLayout->addWidget(row2);

    m_grid = new TQZDBGrid(m_body);
    m_grid->setObjectName(m_layout.gridName);
    m_grid->Columns()->BeginUpdate();
    for (const LineColumn &c : m_layout.columns) {
        TQZColumn *col = m_grid->Columns()->Add();
        col->SetFieldName(c.field);
        col->Title()->SetCaption(c.title);
        col->SetReadOnly(c.readOnly);
        col->SetVisible(!c.hidden);
        if (c.button)
            col->SetButtonStyle(TQZColumn::cbsEllipsis);
        if (c.unitList)
            col->SetAlignment(TAlignment::taCenter);
    }
    m_grid->Columns()->EndUpdate();
    m_grid->SetDataSource(m_lineSource);
    m_grid->OnEditButtonClick = [this](QObject *) { dbgdetail1EditButtonClick(); };
    m_grid->OnDblClick = [this](QObject *) { dbgdetail1EditButtonClick(); };
    bodyLayout->addWidget(m_grid, 1);

    auto *bottom = new QWidget(m_body);
    buildHead(bottom, m_layout.bottom);
    bodyLayout->addWidget(bottom);
    column->addWidget(m_body, 1);
    auto *help = new QLabel(m_layout.keyHelp, client());
    help->setObjectName(QStringLiteral("lblKeyHelp"));
    column->addWidget(help);
}

StockBillEditor::~StockBillEditor() = default;

// Warehouse entries become a code edit plus a read-only name edit, both unbound; other entries
// become one edit bound to a field of the bill's head.
void StockBillEditor::buildHead(QWidget *parent, const QList<HeadControl> &row)
{
    auto *layout = new QHBoxLayout(parent);
    layout->setContentsMargins(4, 0, 4, 0);
    for (const HeadControl &c : row) {
        auto *label = new QLabel(c.caption, parent);
        layout->addWidget(label);
        // For warehouse entries `c.field` is not a data field but the label of the name edit; when
        // empty, 仓库名称 is used.
        if (c.edit == HeadEdit::Warehouse || c.edit == HeadEdit::Warehouse2) {
            const bool target = c.edit == HeadEdit::Warehouse2;
            auto *code = new TQZEdit(parent);
            code->setObjectName(target ? QStringLiteral("Edtck2") : QStringLiteral("Edtck"));
            code->setDataType(edtFind);
            auto *name = new TQZEdit(parent);
            name->setObjectName(target ? QStringLiteral("EdtckName2") : QStringLiteral("EdtckName"));
            name->setReadOnly(true);
            label->setBuddy(code);
            layout->addWidget(code);
            auto *nameLabel = new QLabel(c.field.isEmpty() ? QStringLiteral("仓库名称") : c.field, parent);
            nameLabel->setBuddy(name);
            layout->addWidget(nameLabel);
            layout->addWidget(name);
            connect(code, &TQZEdit::buttonClicked, this, [this, target] { EdtckDblClick(target); });
            // Qt emits editingFinished on Enter and again on leaving the edit, so warehouseLeft
            // has to cope with repeated calls for the same text.
            connect(code, &QLineEdit::editingFinished, this, [this, target] { warehouseLeft(target); });
            (target ? m_warehouse2 : m_warehouse) = code;
            (target ? m_warehouseName2 : m_warehouseName) = name;
            continue;
        }
        auto *edit = new TQZDBEDIT(parent);
        edit->setObjectName(QStringLiteral("edt") + c.field);
        edit->SetDataSource(m_headSource);
        edit->SetDataField(c.field);
        label->setBuddy(edit);
        layout->addWidget(edit);
        // Keys are stored in lower case, so a lookup has to lower the field name as well.
        m_headEdits.insert(c.field.toLower(), edit);
        switch (c.edit) {
        case HeadEdit::ReadOnly:
            edit->SetReadOnly(true);
            break;
        case HeadEdit::Date:
            edit->setDataType(edtDate);
            break;
        case HeadEdit::Supplier:
        case HeadEdit::Customer:
            edit->setDataType(edtFind);
            // `customer` is captured by value because `c` refers to the loop's current entry and
            // cannot be used when the button is clicked later.
            connect(edit, &TQZEdit::buttonClicked, this, [this, customer = c.edit == HeadEdit::Customer] {
                if (customer)
                    SelectOutClient(m_bill->head(), this);
                else
                    SelectSupplier(m_bill->head(), this);
            });
            break;
        // Both kinds open the lookup of the bound field; Staff also gets the find button, while
        // Lookup keeps the edit's own data type.
        case HeadEdit::Staff:
        case HeadEdit::Lookup:
            if (c.edit == HeadEdit::Staff)
                edit->setDataType(edtFind);
            connect(edit, &TQZEdit::buttonClicked, this, [edit] { ShowFieldLookup(edit->GetField()); });
            break;
        default:
            break;
        }
    }
    layout->addStretch(1);
}

// Loads once, on the first show, so callers can set OpenBillNo and WorkDate after construction.
// Showing the window again, for instance after minimizing, must not reload and discard what was
// typed.
void StockBillEditor::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    loadGridLayouts(this, m_title->text());
    LoadBill();
}

void StockBillEditor::hideEvent(QHideEvent *event)
{
    // Before the first show no layout has been loaded, so saving then would overwrite the user's
    // file with the default columns.
    if (m_shown)
        saveGridLayouts(this, m_title->text());
    TFrmABase::hideEvent(event);
}

// Copies OpenBillNo and WorkDate into the bill, loads it and reads the number back, as the bill
// may have changed it. After an error the message is shown and the warehouses and buttons are
// still refreshed to match what the bill now holds.
void StockBillEditor::LoadBill()
{
    m_bill->OpenBillNo = OpenBillNo;
    m_bill->WorkDate = WorkDate;
    try {
        m_bill->LoadBill();
        // The units the materials use.
        const QStringList units = materialUnitCodes(AccountDatabase());
        // Columns are matched by field name and not by position, because a loaded layout may have
        // put the grid columns in another order than m_layout.columns.
        for (int i = 0; i < m_grid->Columns()->Count(); ++i)
            for (const LineColumn &c : m_layout.columns)
                if (c.unitList && m_grid->Columns()->GetColumn(i)->FieldName().compare(c.field, Qt::CaseInsensitive) == 0)
                    m_grid->Columns()->GetColumn(i)->SetPickList(units);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    OpenBillNo = m_bill->OpenBillNo;
    showWarehouses();
    applyViewOnly();
    if (TQZDBEDIT *e = headEdit(QStringLiteral("ReBillNo")))
        e->setFocus();
}

void StockBillEditor::showWarehouses()
{
    if (m_warehouse) {
        m_warehouse->setText(m_bill->storageNo);
        m_warehouseName->setText(m_bill->storageName);
    }
    if (m_warehouse2) {
        m_warehouse2->setText(m_bill->storageNo2);
        m_warehouseName2->setText(m_bill->storageName2);
    }
}

// Takes the typed code into the bill. If the bill does no lookup, the trimmed text is stored as it
// is. Otherwise an unchanged code returns early: with "01" stored, " 01 " causes no lookup. An
// empty edit goes to takeTypedWarehouse even if the stored code is empty too. The edits are then
// rewritten from the bill, also after an error, so they show what it really holds.
void StockBillEditor::warehouseLeft(bool target)
{
    TQZEdit *code = target ? m_warehouse2 : m_warehouse;
    if (!m_bill->looksUpTypedWarehouse()) {
        (target ? m_bill->storageNo2 : m_bill->storageNo) = code->text().trimmed();
        return;
    }
    if ((target ? m_bill->storageNo2 : m_bill->storageNo) == code->text().trimmed() &&
        !code->text().trimmed().isEmpty())
        return;
    try {
        m_bill->takeTypedWarehouse(code->text(), target);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    showWarehouses();
}

// The flags are kept, so the restriction also holds after LoadBill, which applies them again.
void StockBillEditor::setViewOnly(bool disableBody, bool allowPrint)
{
    m_viewOnly = true;
    m_disableBody = disableBody;
    m_allowPrint = allowPrint;
    applyViewOnly();
}

void StockBillEditor::applyViewOnly()
{
    // A stored bill that may not change (approved, another shop's, a
    // stocktaking) is only shown, whatever opened it.
    const bool locked = m_viewOnly || m_bill->isViewOnly();
    for (const QString &caption : {QStringLiteral("保存增加"), QStringLiteral("保存退出"), m_layout.approveCaption})
        m_buttons.value(caption)->setEnabled(!locked);
    // Printing depends on the caller's flags alone. Example: an approved bill opened normally has
    // its save buttons disabled but can be printed; after setViewOnly with allowPrint false it
    // cannot.
    m_buttons.value(QStringLiteral("打印"))->setEnabled(!m_viewOnly || m_allowPrint);
    m_body->setEnabled(!(m_viewOnly && m_disableBody));
}

// Returns true once the bill is stored; on failure it has already told the user, except for an
// error with an empty message. The state of 保存退出 stands for the view-only lock, so it blocks
// approving as well.
bool StockBillEditor::SaveBill(bool approve)
{
    if (!m_buttons.value(QStringLiteral("保存退出"))->isEnabled())
        return false;
    // A code still being typed has not reached the bill yet, as the tool buttons take no focus, so
    // both warehouses are taken over before saving.
    if (m_warehouse)
        warehouseLeft(false);
    if (m_warehouse2)
        warehouseLeft(true);
    try {
        // Kept because BtnReceivClick needs the stored number and head id after this call.
        m_lastSave = m_bill->SaveBill(approve);
        OpenBillNo = m_bill->OpenBillNo;
        return true;
    } catch (const DocumentError &e) {
        // A transfer without a number stops without a word.
        if (!e.message().isEmpty())
            showMessage(QString(), saveFailureText(e), e.isRefusal() || e.kind() == DocumentError::Kind::Check ||
                                                    e.kind() == DocumentError::Kind::EmptyBillNo
                                                ? MsgKind::Information
                                                : MsgKind::Error,
                    MsgOk);
        // The choice depends on the message text: a failed check that mentions 仓 puts the cursor
        // in the first warehouse edit. Rewording such a message can change this.
        if (e.kind() == DocumentError::Kind::Check && m_warehouse && e.message().contains(QStringLiteral("仓")))
            m_warehouse->setFocus();
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, QStringLiteral("存盘失败！")), MsgKind::Error, MsgOk);
    }
    // A failed save can leave the head in browse state. It is put back into edit state so the user
    // can correct the bill and try again. An error here is dropped because the save failure has
    // already been reported.
    try {
        if (m_bill->head()->State() == TDataSetState::dsBrowse)
            m_bill->head()->Edit();
    } catch (const std::exception &) {
    }
    return false;
}

void StockBillEditor::offerPayment()
{
    if (!m_layout.offersPayment)
        return;
    // An empty paymentModule means that no right is needed.
    if (!m_layout.paymentModule.isEmpty() && !CheckShellRight(m_layout.paymentModule, m_layout.paymentRight, false))
        return;
    // Opens the dialog while something is still owed: with TotalAmount 100 and Payed 40 it opens,
    // with Payed 100 it does not.
    if (m_bill->headMoney(QStringLiteral("Payed")) < m_bill->headMoney(QStringLiteral("TotalAmount")))
        BtnReceivClick();
}

// Payment and printing come first because they read the bill just saved, which LoadBill then
// replaces. Clearing OpenBillNo makes that load start a new bill.
void StockBillEditor::afterSave(bool close)
{
    OpenBillNo.clear();
    offerPayment();
    if (m_print->isChecked())
        BtnPrintClick();
    if (close) {
        accept();
        return;
    }
    // 保存增加: the next bill starts empty in the same warehouse(s).
    const QString no = m_bill->storageNo, name = m_bill->storageName;
    // Taken as copies before LoadBill and written back after it. LoadBill has by then filled the
    // edits from the bill, so showWarehouses has to run once more.
    const QString no2 = m_bill->storageNo2, name2 = m_bill->storageName2;
    m_bill->OpenBillNo.clear();
    LoadBill();
    m_bill->storageNo = no;
    m_bill->storageName = name;
    m_bill->storageNo2 = no2;
    m_bill->storageName2 = name2;
    showWarehouses();
}

void StockBillEditor::BtnAddClick()
{
    const bool saved = SaveBill();
    if (saved)
        afterSave(false);
    if (TQZDBEDIT *e = headEdit(QStringLiteral("ReBillNo")))
        e->setFocus();
}

void StockBillEditor::BtnSaveClick()
{
    if (SaveBill())
        afterSave(true);
}

void StockBillEditor::BtnCheckClick()
{
    if (!m_buttons.value(m_layout.approveCaption)->isEnabled())
        return;
    // The button caption is also the name of the right, so changing approveCaption changes which
    // right is checked.
    if (!CheckShellRight(m_bill->kind().approveModule, m_layout.approveCaption))
        return;
    if (SaveBill(true))
        afterSave(true);
}

void StockBillEditor::BtnPrintClick()
{
    if (!m_buttons.value(QStringLiteral("打印"))->isEnabled())
        return;
    PrintReport(m_layout.caption, m_bill->head(), m_bill->lines());
}

void StockBillEditor::BtnReceivClick()
{
    if (m_layout.receivWindow.isEmpty())
        return;
    // The amount still open, for example 100 - 40 = 60.
    const Money due = m_bill->headMoney(QStringLiteral("TotalAmount")) - m_bill->headMoney(QStringLiteral("Payed"));
    auto *dialog = makeReceivRecord(m_layout.receivWindow, this);
    if (!dialog)
        return;
    dialog->setPaymentDate(WorkDate.isValid() ? WorkDate : Clock::today());
    // The last save supplies the number and id; if it has none, they come from the loaded bill.
    // Date, document and amount are set before PrepareForBill, which takes no arguments.
    dialog->DocBillNo = m_lastSave.billNo.isEmpty() ? m_bill->headText(QStringLiteral("BillNo")) : m_lastSave.billNo;
    dialog->DocHeadId = m_lastSave.headId ? m_lastSave.headId : m_bill->openHeadId();
    dialog->setAmountDue(due);
    dialog->PrepareForBill();
    dialog->exec();
}

void StockBillEditor::BtnCloseClick()
{
    reject();
}

void StockBillEditor::EdtckDblClick(bool target)
{
    TFrmaSelectStorage picker(this);
    picker.exec();
    // Closing the picker without a choice leaves the warehouse as it was. A pick sets code and
    // name together, and the trimmed code equals the edit's text afterwards, so warehouseLeft sees
    // no change and does no second lookup.
    if (picker.PickedStorageNo.isEmpty())
        return;
    (target ? m_bill->storageNo2 : m_bill->storageNo) = picker.PickedStorageNo.trimmed();
    (target ? m_bill->storageName2 : m_bill->storageName) = picker.PickedStorageName;
    showWarehouses();
}

void StockBillEditor::dbgdetail1EditButtonClick()
{
    if (m_viewOnly && m_disableBody)
        return;
    // The selected cell's text becomes the picker's search text, or an empty one if no field is
    // selected. The first warehouse is used even when the bill has a second.
    TField *f = m_grid->SelectedField();
    SelectStockItems(m_bill->lines(), f ? f->AsString() : QString(), m_bill->storageNo, this);
}

// The base class gets the key first, and what it handles does not reach the shortcuts below.
bool StockBillEditor::FormKeyDown(QKeyEvent *event)
{
    if (TFrmABase::FormKeyDown(event))
        return true;
    const auto click = [this](const QString &caption) {
        QPushButton *b = m_buttons.value(caption);
        if (b && b->isEnabled())
            b->click();
        // True even when the button is disabled, so the key counts as handled and goes no further.
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Escape:
        // The key asks before leaving, whereas the 取消退出 button rejects at once.
        if (askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
            reject();
        return true;
    case Qt::Key_F2:
        return click(QStringLiteral("保存增加"));
    case Qt::Key_F3:
        return click(QStringLiteral("保存退出"));
    case Qt::Key_F4:
        return click(m_layout.approveCaption);
    case Qt::Key_F9:
        return click(QStringLiteral("打印"));
    case Qt::Key_F6:
        m_grid->setFocus();
        m_grid->SetSelectedIndex(0);
        return true;
    default:
        return false;
    }
}

} // namespace qz
