/*
 * Edits one payment voucher in a dialog and lists a day's vouchers. The editor holds head and
 * lines in two memory tables shaped like t_PayMst and t_Paydlt; load() fills them and save() turns
 * them into a NumberedDocument for PayVoucherService, inside one unit of work. m_openBillNo,
 * m_openHeadId and m_loaded remember which stored voucher is open, m_dirty whether something would
 * be lost, and m_loading silences the field handlers while code moves through the tables. The list
 * opens the editor through ShowPayVoucher and reads its rows again afterwards.
 */
#include "app/finance/widgets/PayWindows.h"

#include "app/documents/DocumentHead.h"
#include "app/finance/PayVoucherService.h"
#include "app/finance/widgets/FinanceWindowSupport.h"
#include "app/finance/widgets/StatisticsWindows.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "app/documents/DocumentError.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// The grid's column layout: read by the constructor and written by hideEvent, so both must use
// this name.
const QString kLayoutFile = QStringLiteral("支出证明单dbgdetail2.dbg");

// Built at each use, so it carries the shop of that moment.
DocumentContext shopContext()
{
    return DocumentContext{currentShop(), {}};
}

// The record of the current row of a memory table, ID left out.
DocumentRecord recordOf(const TDataSet &ds)
{
    DocumentRecord r;
    for (const TField *f : ds.Fields()) {
        if (f->FieldName().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            continue;
        // A cleared field goes into the record as a null value rather than being left out.
        r.set(f->FieldName(), f->IsNull() ? QVariant() : f->Value());
    }
    return r;
}

// Writes into the current row, which the caller must have appended already. Record fields without
// a column in the table are skipped.
void fill(TQzMemTable *t, const DocumentRecord &r)
{
    for (const auto &[name, value] : r.fields())
        if (TField *f = t->FindField(name))
            f->setValue(value);
}

} // namespace

// ------------------------------------------------------------------ editor

TFrmAPay::TFrmAPay(QWidget *parent)
    : TFrmABase(parent), m_head(new TQzMemTable(this)), m_lines(new TQzMemTable(this)), m_headSource(new TDataSource(this)),
      m_lineSource(new TDataSource(this))
{
    setObjectName(QStringLiteral("FrmAPay"));
    setWindowTitle(QStringLiteral("支出证明"));
    m_head->setObjectName(QStringLiteral("tblHead"));
    m_lines->setObjectName(QStringLiteral("TblDetail2"));
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    auto *tools = new QHBoxLayout;
    const auto tool = [&](const QString &caption, const QString &name) {
        auto *b = new QPushButton(caption, client());
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default, so without this Enter in an edit could press
        // one of them.
        b->setAutoDefault(false);
        tools->addWidget(b);
        return b;
    };
    m_btnAdd = tool(QStringLiteral("保存增加"), QStringLiteral("BtnAdd"));
    m_btnSave = tool(QStringLiteral("保存退出"), QStringLiteral("BtnSave"));
    QPushButton *close = tool(QStringLiteral("取消退出"), QStringLiteral("BtnClose"));
    m_btnCheck = tool(QStringLiteral("保存审核"), QStringLiteral("BtnCheck"));
    m_btnPrint = tool(QStringLiteral("打印"), QStringLiteral("BtnPrint"));
    m_chkPrint = new QCheckBox(QStringLiteral("保存后立即打印"), client());
    m_chkPrint->setObjectName(QStringLiteral("ChkPrint"));
    tools->addWidget(m_chkPrint);
    tools->addStretch(1);
    layout->addLayout(tools);
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(m_btnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(close, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    connect(m_btnCheck, &QPushButton::clicked, this, [this] { BtnCheckClick(); });
    connect(m_btnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });

    // The fields must exist before the edits and the grid are bound to them below.
    buildTables();
    m_headSource->setDataSet(m_head);
    m_lineSource->setDataSet(m_lines);

    auto *head = new QGridLayout;
    // Also collects the edit in m_edits, where edit() finds it by field name.
    const auto headEdit = [&](const QString &caption, const QString &field, int row, int col) {
        auto *form = new QFormLayout;
        TQZDBEDIT *e = addFieldRow(form, caption, m_headSource, field);
        m_edits << e;
        head->addLayout(form, row, col);
        return e;
    };
    headEdit(QStringLiteral("证明单号："), QStringLiteral("BillNo"), 0, 0)->setObjectName(QStringLiteral("EditNo"));
    TQZDBEDIT *method = headEdit(QStringLiteral("付款方式："), QStringLiteral("Billtype"), 0, 1);
    method->setDataType(edtFind);
    connect(method, &TQZEdit::buttonClicked, this, [this, method] {
        QMenu menu(method);
        for (const QString &m : {QStringLiteral("现付"), QStringLiteral("银付"), QStringLiteral("其他")})
            menu.addAction(m, this, [method, m] {
                // There is no field when the table's structure could not be read; the choice is
                // then ignored.
                if (TField *f = method->GetField()) {
                    // A field takes a value only while its row is being edited, and calling Edit
                    // is needed only when the operator has not begun typing.
                    if (!isEditState(f->DataSet()->State()))
                        f->DataSet()->Edit();
                    f->setAsString(m);
                }
            });
        menu.exec(method->mapToGlobal(QPoint(0, method->height())));
    });
    headEdit(QStringLiteral("凭证日期："), QStringLiteral("BillDate"), 0, 2)->setDataType(edtDate);
    int col = 0;
    for (const auto &[caption, field] : {qMakePair(QStringLiteral("经手人："), QStringLiteral("Charger")),
                                        qMakePair(QStringLiteral("会计："), QStringLiteral("Checker")),
                                        qMakePair(QStringLiteral("出纳："), QStringLiteral("Biller"))}) {
        TQZDBEDIT *e = headEdit(caption, field, 1, col++);
        e->setDataType(edtFind);
        connect(e, &TQZEdit::buttonClicked, this, [e] { ShowFieldLookup(e->GetField()); });
    }
    layout->addLayout(head);

    m_grid = new TQZDBGrid(client());
    m_grid->setObjectName(QStringLiteral("dbgdetail2"));
    m_grid->Columns()->BeginUpdate();
    const QList<QPair<QString, QString>> columns{{QStringLiteral("Billtype"), QStringLiteral("分类")},
                                                 {QStringLiteral("BusinessNo"), QStringLiteral("原凭证号")},
                                                 {QStringLiteral("Remark"), QStringLiteral("摘要")},
                                                 {QStringLiteral("Amount"), QStringLiteral("金额")}};
    for (const auto &[field, title] : columns) {
        TQZColumn *c = m_grid->Columns()->Add();
        c->SetFieldName(field);
        c->Title()->SetCaption(title);
        if (field == QLatin1String("Billtype"))
            c->SetPickList({QStringLiteral("购件"), QStringLiteral("其他支出")});
        if (field == QLatin1String("BusinessNo"))
            c->SetButtonStyle(TQZColumn::cbsEllipsis);
    }
    m_grid->Columns()->EndUpdate();
    m_grid->SetDataSource(m_lineSource);
    m_grid->OnEditButtonClick = [this](QObject *) {
        if (TField *f = m_lines->FindField(QStringLiteral("BusinessNo")))
            ShowFieldLookup(f);
    };
    m_grid->OnDblClick = [this](QObject *) { dbgdetail2DblClick(); };
    layout->addWidget(m_grid, 1);

    auto *foot = new QHBoxLayout;
    auto *remark = new QFormLayout;
    m_edits << addFieldRow(remark, QStringLiteral("说明："), m_headSource, QStringLiteral("Remark"));
    auto *total = new QFormLayout;
    TQZDBEDIT *totalEdit = addFieldRow(total, QStringLiteral("总计："), m_headSource, QStringLiteral("TotalAmount"));
    // The total is computed from the lines by recomputeTotal and is not meant to be typed.
    totalEdit->setReadOnly(true);
    m_edits << totalEdit;
    foot->addLayout(remark, 2);
    foot->addLayout(total, 1);
    layout->addLayout(foot);
    layout->addWidget(new QLabel(QStringLiteral("ESC 取消退出  F2 保存增加 F3 保存退出 [F4] 审核  [+] 或双击选取数据  F9 打印"),
                                 client()));

    // Read after the default columns are in place, so they stand when there is no file yet. A file
    // that fails to load is reported, but the window still opens.
    if (QFile::exists(AppFilePath(kLayoutFile))) {
        try {
            m_grid->Columns()->LoadFromFile(AppFilePath(kLayoutFile));
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    // If this throws, m_service stays null and the window still opens; save, setOpenBillNo and
    // numberChanged test for it.
    try {
        m_service = std::make_unique<PayVoucherService>(AccountDatabase(), shopContext());
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Comes last, as it needs the tables, and leaves the editor with an empty voucher and m_dirty
    // false.
    startNew();
}

// Defined here, where PayVoucherService is a complete type, as the unique_ptr needs that to delete
// it.
TFrmAPay::~TFrmAPay() = default;

// Gives both memory tables the columns of their database tables and then attaches the field
// handlers. A table whose structure cannot be read stays closed, which load() and recomputeTotal()
// check.
void TFrmAPay::buildTables()
{
    for (auto [table, sql] : {qMakePair(m_head, QStringLiteral("t_PayMst")), qMakePair(m_lines, QStringLiteral("t_Paydlt"))}) {
        try {
            TQZADOQuery *shape = makeAccountQuery(this);
            // The condition is never true, so the query brings the columns and no rows.
            openStatement(*shape, {QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(sql), {}});
            shape->Close();
            table->CopyStructure(shape);
            // The query belongs to the window, so one left over when an exception skips this line
            // still goes with the window.
            delete shape;
        } catch (const std::exception &e) {
            showDataError(e);
        }
        // Without columns there is nothing to open; the other table is still prepared.
        if (table->FieldDefs().Count() == 0)
            continue;
        table->Open();
        showMoneyAsFixed(table);
    }
    if (TField *no = m_head->FindField(QStringLiteral("BillNo")))
        no->OnChange = [this](TField *) { numberChanged(); };
    // Head fields whose change counts as unsaved work. BillNo is absent because numberChanged
    // handles it, and TotalAmount because recomputeTotal sets m_dirty itself.
    for (const QString &name : m_head->Active() ? QStringList{QStringLiteral("Billtype"), QStringLiteral("BillDate"),
                                                              QStringLiteral("Charger"), QStringLiteral("Checker"),
                                                              QStringLiteral("Biller"), QStringLiteral("Remark")}
                                                : QStringList())
        if (TField *f = m_head->FindField(name))
            f->OnChange = [this](TField *) {
                if (!m_loading)
                    m_dirty = true;
            };
    // A line's amount follows its quantity and unit cost.
    for (const QString &name : {QStringLiteral("Qty"), QStringLiteral("Costprice")})
        if (TField *f = m_lines->FindField(name))
            f->OnChange = [this](TField *) {
                // While a voucher loads, its stored amount must stand and not be computed again
                // from quantity and unit cost.
                if (m_loading)
                    return;
                TField *qty = m_lines->FindField(QStringLiteral("Qty"));
                TField *price = m_lines->FindField(QStringLiteral("Costprice"));
                TField *amount = m_lines->FindField(QStringLiteral("Amount"));
                if (qty && price && amount)
                    amount->setValue(PayVoucherService::lineAmount(qty->AsCurrency(), price->AsCurrency()).toVariant());
            };
    // Gives each new line the number in the head at that moment, so the operator need not enter
    // it.
    m_lines->OnNewRecord = [this](TDataSet *) {
        if (TField *no = m_lines->FindField(QStringLiteral("BillNo")))
            no->setAsString(m_head->FindField(QStringLiteral("BillNo"))->AsString());
    };
    // The total follows posted lines only: a line still being typed counts once it is posted. The
    // posts made by load() are ignored, because recomputeTotal returns at once while m_loading is
    // set.
    m_lines->AfterPost = [this](TDataSet *) { recomputeTotal(); };
    m_lines->AfterDelete = [this](TDataSet *) { recomputeTotal(); };
}

// Compares the field name exactly, so it must be written as in the constructor, such as
// "Billtype". Gives null for a field that has no edit in the head or foot.
TQZDBEDIT *TFrmAPay::edit(const QString &field) const
{
    for (TQZDBEDIT *e : m_edits)
        if (e->DataField() == field)
            return e;
    return nullptr;
}

// Collects all lines as records, lets the service add them up and writes the sum into the head.
// The head is left in edit state; save() posts it.
void TFrmAPay::recomputeTotal()
{
    if (m_loading || !m_head->Active())
        return;
    m_dirty = true;
    QList<DocumentRecord> lines;
    // Raised for the walk so that handlers take nothing in it for operator input, then set back to
    // what it was.
    const bool wasLoading = m_loading;
    m_loading = true;
    // Keeps the grid from following the walk row by row.
    m_lines->DisableControls();
    for (m_lines->First(); !m_lines->Eof(); m_lines->Next())
        lines << recordOf(*m_lines);
    m_lines->EnableControls();
    m_loading = wasLoading;
    if (!isEditState(m_head->State()))
        m_head->Edit();
    m_head->FindField(QStringLiteral("TotalAmount"))->setValue(PayVoucherService::total(lines).toVariant());
}

void TFrmAPay::startNew()
{
    load(std::nullopt);
}

// Replaces the contents of the editor, with nullopt standing for a new, empty voucher. Unsaved
// input is dropped without a question, so callers must decide beforehand whether that is
// acceptable.
void TFrmAPay::load(const std::optional<LoadedVoucher> &voucher)
{
    if (!m_head->Active() || !m_lines->Active())
        return;
    // Filling the fields fires the same handlers as typing. Without the flag, setting BillNo would
    // ask the service about the number, and each posted line would recompute the total and mark
    // the voucher as changed.
    m_loading = true;
    try {
        // A row still being edited is given up before its table is emptied.
        if (isEditState(m_head->State()))
            m_head->Cancel();
        if (isEditState(m_lines->State()))
            m_lines->Cancel();
        m_head->EmptyTable();
        m_lines->EmptyTable();
        m_head->Append();
        // Kept as the state the next save is checked against; nullopt for a new voucher.
        m_loaded = voucher;
        if (voucher) {
            fill(m_head, voucher->head);
            m_openBillNo = voucher->billNo;
            m_openHeadId = voucher->headId;
            for (const DocumentRecord &l : voucher->lines) {
                m_lines->Append();
                fill(m_lines, l);
                m_lines->Post();
            }
            m_lines->First();
        } else {
            // An empty number and head id 0 mark a voucher that is not stored yet.
            m_openBillNo.clear();
            m_openHeadId = 0;
            // The voucher date starts as today at midnight, without a time of day.
            m_head->FindField(QStringLiteral("BillDate"))->setValue(QDateTime(Clock::today(), QTime(0, 0)));
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Outside the try block, so the handlers work again even when loading failed halfway.
    m_loading = false;
    m_dirty = false;
}

// A blank number opens a new voucher, and so does one for which the service returns nothing.
void TFrmAPay::setOpenBillNo(const QString &billNo)
{
    if (!m_service)
        return;
    try {
        load(billNo.trimmed().isEmpty() ? std::nullopt : m_service->load(billNo));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Reads the open voucher again after a save was refused over a change made elsewhere. Only save()
// calls this, after it has tested m_service. If the voucher was approved meanwhile, it can now
// only be viewed.
void TFrmAPay::showStored()
{
    try {
        const auto v = m_service->load(m_openBillNo);
        load(v);
        if (v && v->approved())
            setViewOnly(true);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Disables saving, approving and printing but leaves 取消退出 usable. The function keys follow, since
// they act only on enabled buttons, and save() tests m_viewOnly as well.
void TFrmAPay::setViewOnly(bool on)
{
    m_viewOnly = on;
    for (QPushButton *b : {m_btnAdd, m_btnSave, m_btnCheck, m_btnPrint})
        b->setEnabled(!on);
}

// A stored number typed into 证明单号 loads that voucher when nothing typed
// here would be lost; an approved one is then only shown.
void TFrmAPay::numberChanged()
{
    // load() sets BillNo too, and that must not start another load.
    if (m_loading || !m_service)
        return;
    const QString typed = m_head->FindField(QStringLiteral("BillNo"))->AsString();
    try {
        // Lines in the table count as work to lose even when nothing was changed, hence the second
        // half of the last argument.
        switch (m_service->numberTyped(typed, m_openBillNo, m_dirty || !m_lines->IsEmpty())) {
        case NumberSwitch::Stay:
            return;
        case NumberSwitch::Refuse:
            showMessage(QString(), QStringLiteral("此单已存在!"), MsgKind::Information, MsgOk);
            return;
        case NumberSwitch::Load: {
            showMessage(QString(), QStringLiteral("此单已存在!"), MsgKind::Information, MsgOk);
            const auto v = m_service->load(typed);
            // This runs inside the change handler of a field that load() is about to empty, so
            // loading waits until the handler has returned. The voucher is captured by value,
            // because the local variable is gone by then.
            QMetaObject::invokeMethod(this, [this, v] {
                load(v);
                if (v && v->approved())
                    setViewOnly(true);
            }, Qt::QueuedConnection);
            return;
        }
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Stores the voucher, and approves it in the same unit of work when `approve` is set. Gives true
// only once it is stored; on false the window must stay open, so the button handlers close or
// clear it only after a true.
bool TFrmAPay::save(bool approve)
{
    if (m_viewOnly || !m_service)
        return false;
    try {
        // Lines before head: posting a line runs recomputeTotal, which puts the head back into
        // edit state with the new total. With 100 in posted lines and a pending new line of 20,
        // TotalAmount becomes 120 here and is posted with the head below.
        if (isEditState(m_lines->State()))
            m_lines->Post();
        if (isEditState(m_head->State()))
            m_head->Post();
        NumberedDocument doc;
        // The number and id under which the voucher was opened; the number in the head may have
        // been retyped since.
        doc.openBillNo = m_openBillNo;
        doc.openHeadId = m_openHeadId;
        doc.head = recordOf(*m_head);
        // The walk over the lines must not be taken for input by the handlers.
        m_loading = true;
        for (m_lines->First(); !m_lines->Eof(); m_lines->Next())
            doc.lines << recordOf(*m_lines);
        m_loading = false;
        Database &db = AccountDatabase();
        std::optional<LoadedVoucher> stored;
        const DocumentSaveResult r = runUnit(db, [&](Transaction &tx) {
            const DocumentSaveResult saved = m_service->save(tx, doc, m_loaded, approve);
            // Read back in the same unit, so nothing after the commit can
            // fail: the voucher as stored, what the next save here is
            // checked against.
            stored = m_service->load(saved.billNo);
            return saved;
        });
        // Taken over only after the unit of work has succeeded, so a failed save leaves the old
        // number, id and comparison state for another try.
        m_openBillNo = r.billNo;
        m_openHeadId = r.headId;
        m_loaded = stored;
        m_dirty = false;
        // Prints after the commit, so what is printed has been stored.
        if (m_chkPrint->isChecked())
            BtnPrintClick();
        return true;
    } catch (const DocumentError &e) {
        // The exception may have come from within the walk over the lines; a flag left set would
        // silence the handlers for good.
        m_loading = false;
        // A refusal, an empty number or a bad value has a text the operator can act on and shows
        // as it is. Other kinds are worded by saveFailureText with 存盘失败！.
        showMessage(QString(),
                    e.isRefusal() || e.kind() == DocumentError::Kind::EmptyBillNo ||
                            e.kind() == DocumentError::Kind::BadValue
                        ? e.message()
                        : saveFailureText(e, QStringLiteral("存盘失败！")),
                    MsgKind::Information, MsgOk);
        // After the message, the operator's version gives way to the stored one, from which the
        // next save can start.
        if (e.kind() == DocumentError::Kind::ChangedElsewhere)
            showStored();
    } catch (const std::exception &e) {
        m_loading = false;
        showMessage(QString(), saveFailureText(e, QStringLiteral("存盘失败！")), MsgKind::Information, MsgOk);
    }
    return false;
}

// Stays in the window with an empty voucher, so several can be entered in a row. After a failed
// save the input remains.
bool TFrmAPay::BtnAddClick()
{
    if (!save(false))
        return false;
    startNew();
    return true;
}

bool TFrmAPay::BtnSaveClick()
{
    if (!save(false))
        return false;
    accept();
    return true;
}

bool TFrmAPay::BtnCheckClick()
{
    // A view-only voucher is turned away before the right is asked, so no message about rights
    // appears for it.
    if (m_viewOnly || !CheckShellRight(windowTitle(), QStringLiteral("保存审核")))
        return false;
    if (!save(true))
        return false;
    accept();
    return true;
}

void TFrmAPay::BtnCloseClick()
{
    reject();
}

void TFrmAPay::BtnPrintClick()
{
    PrintReport(windowTitle(), m_head, m_lines);
}

// Opens the purchase behind a line of type 购件, whose BusinessNo holds the purchase number. Lines
// of other types have no document to open.
void TFrmAPay::dbgdetail2DblClick()
{
    if (!m_lines->Active() || m_lines->IsEmpty())
        return;
    if (m_lines->FindField(QStringLiteral("Billtype"))->AsString().trimmed() != QStringLiteral("购件"))
        return;
    // The purchase editor, once its module registers it.
    QWidget *w = CreateRegisteredWindow(QStringLiteral("TFrmAin"), this);
    // Null as long as no window is registered under that name; the double click then does nothing.
    if (!w)
        return;
    // Handed over as a property, because only the general QWidget is known here and not the
    // editor's class.
    w->setProperty("OpenBillNo", m_lines->FindField(QStringLiteral("BusinessNo"))->AsString());
    if (auto *d = qobject_cast<QDialog *>(w)) {
        // An editor that deletes itself on close is gone once exec returns.
        const QPointer<QDialog> left(d);
        d->exec();
        // The pointer turns null when the dialog has deleted itself, and deleting null does
        // nothing; otherwise the dialog is freed here.
        delete left.data();
    } else {
        // A window that is not a dialog stays open beside this one after the method returns, so it
        // must free itself when closed.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
}

// Every way out of the editor hides it, so the column layout is kept after saving and after
// cancelling alike. Errors are caught here because exceptions must not leave a Qt event handler.
void TFrmAPay::hideEvent(QHideEvent *event)
{
    try {
        m_grid->Columns()->SaveToFile(AppFilePath(kLayoutFile));
    } catch (const std::exception &e) {
        showDataError(e);
    }
    TFrmABase::hideEvent(event);
}

bool TFrmAPay::FormKeyDown(QKeyEvent *event)
{
    // Goes through the button, so a disabled one does nothing in view-only state. The key still
    // counts as handled and is not passed on.
    const auto press = [](QPushButton *b) {
        if (b->isEnabled())
            b->click();
        return true;
    };
    switch (event->key()) {
    case Qt::Key_Escape:
        if (askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
            reject();
        return true;
    case Qt::Key_F2:
        return press(m_btnAdd);
    case Qt::Key_F3:
        return press(m_btnSave);
    case Qt::Key_F4:
        return press(m_btnCheck);
    case Qt::Key_F9:
        return press(m_btnPrint);
    case Qt::Key_F6:
        // F6 jumps from the head into the first column of the lines.
        m_grid->setFocus();
        m_grid->SetSelectedIndex(0);
        return true;
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

// An empty number starts a new voucher. Opening by number does not itself switch to view-only, so
// the caller must pass `viewOnly` for a voucher that may not be changed; the list's 修改 turns
// approved ones away before it comes here.
void ShowPayVoucher(const QString &billNo, bool viewOnly, QWidget *owner)
{
    TFrmAPay editor(owner);
    editor.setOpenBillNo(billNo);
    editor.setViewOnly(viewOnly);
    editor.showMaximized();
    editor.exec();
}

// -------------------------------------------------------------------- list

TFrmAPayBowser::TFrmAPayBowser(QWidget *parent)
    : TFinanceDayList(QStringLiteral("支付凭证管理"), QStringLiteral("t_PayMst"), QStringLiteral("in"),
                      {{QStringLiteral("BillDate"), QStringLiteral("日期")},
                       {QStringLiteral("BillNo"), QStringLiteral("单号")},
                       {QStringLiteral("Remark"), QStringLiteral("说明")},
                       {QStringLiteral("TotalAmount"), QStringLiteral("金额")},
                       {QStringLiteral("Billtype"), QStringLiteral("类别")},
                       {QStringLiteral("State"), QStringLiteral("状态")},
                       {QStringLiteral("Biller"), QStringLiteral("出纳")},
                       {QStringLiteral("Charger"), QStringLiteral("经手人")},
                       {QStringLiteral("ShopNo"), QStringLiteral("店号")},
                       {QStringLiteral("Checker"), QStringLiteral("会计")}},
                      {{QStringLiteral("金额"), QStringLiteral("TotalAmount")}}, parent)
{
    setObjectName(QStringLiteral("FrmAPayBowser"));
    mainGrid()->OnDblClick = [this](QObject *) { DBGrid1DblClick(); };
    // 取消审核 is the extra tool of this list and stands between 查询 and 打印.
    addListTools({{QStringLiteral("取消审核"), [this] { SpeedButton1Click(); }}});
}

// Empty when the list is closed or has no rows, which the callers take as nothing to act on.
QString TFrmAPayBowser::currentNumber() const
{
    if (!QryMain()->Active() || QryMain()->IsEmpty())
        return QString();
    return QryMain()->FindField(QStringLiteral("BillNo"))->AsString();
}

// With an empty number locate() does nothing, so the query stays on the row where reading it again
// left it.
void TFrmAPayBowser::returnTo(const QString &billNo)
{
    requery();
    locate(QStringLiteral("BillNo"), billNo);
}

void TFrmAPayBowser::BtnAddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    ShowPayVoucher(QString(), false, this);
    returnTo(QString());
}

void TFrmAPayBowser::BtnEditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    // Tested before the shop, so an approved voucher of another shop is answered with the approval
    // message. The state is the one the list last read.
    if (QryMain()->FindField(QStringLiteral("State"))->AsString().trimmed() == PayVoucherService::approvedState()) {
        showMessage(QString(), PayVoucherService::approvedMessage(), MsgKind::Information, MsgOk);
        return;
    }
    if (refuseOtherShop(QStringLiteral("非本店数据,不能修改!")))
        return;
    ShowPayVoucher(no, false, this);
    returnTo(no);
}

// Viewing asks only for the 查询 right; approved vouchers and those of other shops open too, as
// nothing can be saved.
void TFrmAPayBowser::DBGrid1DblClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    ShowPayVoucher(no, true, this);
    returnTo(no);
}

void TFrmAPayBowser::btnDeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")))
        return;
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    if (refuseOtherShop(QStringLiteral("非本店数据,不能删除!")))
        return;
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    try {
        Database &db = AccountDatabase();
        PayVoucherService service(db, shopContext());
        // The id comes from the same listed row as the number, so the service is told exactly
        // which head record is meant.
        const qlonglong id = QryMain()->FindField(QStringLiteral("ID"))->Value().toLongLong();
        runUnit(db, [&](Transaction &tx) { service.remove(tx, no, id); });
    } catch (const DocumentError &e) {
        // A refusal explains itself; other document errors show only the general text.
        showMessage(QString(), e.isRefusal() ? e.message() : QStringLiteral("删除失败！"), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    returnTo(QString());
}

// Replaces the listed day by the rows of a freely chosen condition. The list stays unchanged if
// the operator cancels, if the condition names unknown columns or if that check fails.
void TFrmAPayBowser::BtnQueryClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    // Noted before the list is replaced, so the same voucher is current again if the condition
    // includes it.
    const QString row = currentNumber();
    const QueryCondition c = TFrmFind::Ask(QStringLiteral("in"), this);
    if (c.isCancelled())
        return;
    try {
        // Checked before opening, so a wrong column is named to the operator instead of ending in
        // a database error.
        const QStringList unknown = PayVoucherService(AccountDatabase(), shopContext()).unknownConditionColumns(c.text);
        if (!unknown.isEmpty()) {
            showMessage(QString(), PayVoucherService::unknownColumnsMessage(unknown), MsgKind::Information, MsgOk);
            return;
        }
    } catch (const std::exception &e) {
        showDataError(e);
        return;
    }
    // An empty condition passes no values, to match a clause without placeholders.
    open(c.whereClause(), c.isEmpty() ? QVariantList() : c.values);
    locate(QStringLiteral("BillNo"), row);
}

void TFrmAPayBowser::SpeedButton1Click()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("取消审核")))
        return;
    const QString no = currentNumber();
    if (no.isEmpty())
        return;
    try {
        Database &db = AccountDatabase();
        PayVoucherService service(db, shopContext());
        runUnit(db, [&](Transaction &tx) { service.cancelApproval(tx, no); });
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Read again after success or failure, so the state column shows what is stored, and the same
    // voucher stays current.
    returnTo(no);
}

} // namespace qz
