/*
 * Holds the receipt dialog, the base of the day lists, the work-order list, and the dispatch
 * editor with its own list. The day lists share one path: a statement from DayListQueries is kept
 * and opened, and actions that may change a bill end by running it again, which refills the totals
 * and returns to the same bill. The two dialogs edit memory tables and write through their
 * services. Both need the bill number before they start, the receipt dialog the due amount too.
 * Column layouts are kept in files between uses.
 */
#include "app/front/widgets/WorkOrderWindows.h"

#include "app/customers/CardLedger.h"
#include "app/customers/widgets/CardPassword.h"
#include "app/documents/TableShape.h"
#include "app/front/SettlementBillModel.h"
#include "app/front/widgets/ReceptionWindows.h"
#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/QueryLibrary.h"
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
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "app/documents/DocumentError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlRecord>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kList = QStringLiteral("工单录入");
// Besides filling the payment list, this text is compared with the stored payment kind to
// recognise card receipts, so it has to match what the receipts table holds.
const QString kCardPay = QStringLiteral("卡付");

} // namespace

// ------------------------------------------------------------------ receipts

TFrmReceivRecord::TFrmReceivRecord(QWidget *parent) : TFrmABase(parent), m_kind(BillKind::standard())
{
    setWindowTitle(QStringLiteral("录入收款"));
    pnlleft()->hide();
    m_service = std::make_unique<ReceiptService>(AccountDatabase(), appSession().currentShopNo);
    auto *layout = new QVBoxLayout(client());
    m_billLabel = new QLabel(client());
    layout->addWidget(m_billLabel);
    m_entry = new QWidget(client());
    auto *form = new QFormLayout(m_entry);
    m_dueLabel = new QLabel(QStringLiteral("应收："), m_entry);
    form->addRow(QStringLiteral("应    收"), m_dueLabel);
    m_amount = new QLineEdit(m_entry);
    m_amount->setObjectName(QStringLiteral("edtAmount"));
    form->addRow(QStringLiteral("本次收款"), m_amount);
    m_payKind = new QComboBox(m_entry);
    m_payKind->addItems({QStringLiteral("现金"), QStringLiteral("支票"), kCardPay, QStringLiteral("其他")});
    form->addRow(QStringLiteral("付款方式"), m_payKind);
    m_remark = new QLineEdit(m_entry);
    form->addRow(QStringLiteral("说明"), m_remark);
    m_date = new QDateEdit(Clock::today(), m_entry);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("收款日期"), m_date);
    m_voucher = new QLineEdit(m_entry);
    form->addRow(QStringLiteral("凭证号"), m_voucher);
    m_card = new QLineEdit(m_entry);
    m_card->setObjectName(QStringLiteral("edtCardNo"));
    form->addRow(QStringLiteral("会员卡号"), m_card);
    // editingFinished comes on Enter and when the box loses focus. Setting the text from code does
    // not raise it, so PrepareForBill can fill in a card number without a password prompt at that
    // moment.
    connect(m_card, &QLineEdit::editingFinished, this, [this] { CardExit(); });
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("确定"), m_entry);
    m_notPaid = new QPushButton(QStringLiteral("未收款"), m_entry);
    // Enter moves from field to field in this dialog (see FormKeyDown); an auto-default button
    // would take it and book the payment early.
    m_ok->setAutoDefault(false);
    m_notPaid->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_notPaid);
    form->addRow(buttons);
    // The dialog closes only when OkClick returns true. After a refusal it stays open with the
    // entry as typed.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (OkClick())
            accept();
    });
    connect(m_notPaid, &QPushButton::clicked, this, [this] { reject(); });
    layout->addWidget(m_entry);
    // The grid edits this copy in memory. A correction reaches the database only when its row is
    // posted, by way of rowCorrected.
    m_rows = new TQzMemTable(this);
    m_rows->setObjectName(QStringLiteral("tblReceipts"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_rows);
    m_grid = makeDataGrid(client(), QStringLiteral("dbgReceipts"), m_source,
                          {{"ReceivTime", "日期"}, {"Acctype", "支付方式"}, {"Amount", "金额"}, {"CardNo", "美容卡号"},
                           {"Remark", "说明"}, {"BNO", "凭证号"}});
    // The bill's receipts are corrected here, row by row; none is added or
    // deleted (a payment is taken by 确定).
    m_grid->SetReadOnly(false);
    m_grid->SetOptions(m_grid->Options() & ~TQZDBGridOptions(dgConfirmDelete));
    // Throwing EAbort from a Before event cancels the insert or delete, by VCL custom without an
    // error message. loadRows appends rows itself, so the ban is lifted while m_loading is set.
    const auto refuse = [this](TDataSet *) {
        if (!m_loading)
            throw EAbort();
    };
    m_rows->BeforeDelete = refuse;
    m_rows->BeforeInsert = refuse;
    // Posts made by loadRows arrive here as well; rowCorrected leaves at once for those because
    // m_loading is set.
    m_rows->AfterPost = [this](TDataSet *) { rowCorrected(); };
    // A card payment's kind, amount and card are the card's: not changed here.
    m_rows->AfterScroll = [this](TDataSet *) { lockCardRow(); };
    layout->addWidget(m_grid, 1);
    m_payKind->setCurrentIndex(0);
    // done() saves under the same name, built from window title and grid name. A change to either
    // leaves existing layout files unread.
    const QString layoutFile = AppFilePath(windowTitle() + m_grid->objectName() + QStringLiteral(".dbg"));
    try {
        if (QFile::exists(layoutFile))
            m_grid->Columns()->LoadFromFile(layoutFile);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

TFrmReceivRecord::~TFrmReceivRecord() = default;

QDateTime TFrmReceivRecord::workDate() const
{
    return QDateTime(m_date->date(), QTime(0, 0));
}

void TFrmReceivRecord::setWorkDate(const QDateTime &d)
{
    m_date->setDate(d.date());
}

// Sets both the figure owed and the payment proposed. A due of 80.5 puts 80.50 in the box, and
// 12.345 stays 12.345 instead of being cut to two places.
void TFrmReceivRecord::setDueAmount(const QVariant &v)
{
    m_due = Money::fromVariant(v);
    // The exact due (two places, more only where the amount has them), so
    // paying what is proposed leaves nothing owed.
    m_amount->setText(m_due.format(QStringLiteral("0.00##")));
    m_dueLabel->setText(QStringLiteral("应收：") + m_due.format(QStringLiteral("0.00##")));
}

// Call this after the bill number, card number and due amount are set, for all three are read here
// and none is looked at again when the dialog shows.
void TFrmReceivRecord::PrepareForBill()
{
    m_billLabel->setText(QStringLiteral("单号：") + m_billNo);
    m_card->setText(m_cardNo);
    // A bill that comes with a card number starts on card payment, one without starts on cash. The
    // operator can still change it.
    m_payKind->setCurrentText(m_cardNo.trimmed().isEmpty() ? QStringLiteral("现金") : kCardPay);
    loadRows();
    // With nothing owed the dialog is only a view of the receipts: the entry part is hidden, and
    // done() refreshes the bill's received sum on the way out.
    m_viewMode = m_due.isZero();
    m_entry->setVisible(!m_viewMode);
    // The list offered for correcting a row leaves out 卡付, unlike the one for a new payment.
    if (TQZColumn *c = FindColumnByFieldName(m_grid, QStringLiteral("Acctype")))
        c->SetPickList({QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("其他")});
}

void TFrmReceivRecord::loadRows()
{
    // The flag lets Append past the insert ban and keeps rowCorrected from writing the loaded rows
    // back. The catch below ends errors here, so the line that clears the flag is reached after a
    // failed read too.
    m_loading = true;
    try {
        Database &db = AccountDatabase();
        if (!m_rows->Active()) {
            // The grid's rows take the receipts table's own definitions.
            TQZADOQuery *shape = makeAccountQuery(this);
            // The condition is never true, so no row is read and only the field definitions come
            // back. This is done once; later loads find the memory table open and just empty it.
            openStatement(*shape, {QStringLiteral("SELECT * FROM t_ReceptionDlt3 WHERE 1 = 0"), {}});
            shape->Close();
            m_rows->CopyStructure(shape);
            m_rows->Open();
            delete shape;
            for (TField *f : m_rows->Fields())
                if (f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftCurrency)
                    f->setDisplayFormat(QStringLiteral("0.00"));
        }
        m_rows->EmptyTable();
        SqlQuery q(db, QStringLiteral("SELECT * FROM t_ReceptionDlt3 WHERE BillNo = ? ORDER BY ID"));
        // Asks the driver for decimals as text, so that Money does not start from a rounded
        // floating-point number. The policy has to be set before exec to count for this query.
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({m_billNo.trimmed()});
        while (q.next()) {
            const QSqlRecord rec = q.raw().record();
            m_rows->Append();
            for (int i = 0; i < rec.count(); ++i) {
                // Values are matched by field name, not position. A null is skipped, which leaves
                // the field null instead of turning it into 0 or an empty text.
                TField *f = m_rows->FindField(rec.fieldName(i));
                if (!f || rec.value(i).isNull())
                    continue;
                // Money fields are set through Money so the amount stays exact; the rest take the
                // value as it was read.
                if (f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftCurrency)
                    f->setAsCurrency(Money::fromVariant(rec.value(i)));
                else
                    f->setValue(rec.value(i));
            }
            m_rows->Post();
        }
        m_rows->First();
    } catch (const std::exception &e) {
        showDataError(e);
    }
    m_loading = false;
    // Sets the lock for the row the cursor ended on, also when the table is empty or the read
    // failed.
    lockCardRow();
}

// Read-only belongs to a whole column, so it is set again for each row the cursor reaches. On a 卡付
// row the kind, amount and card columns are locked while remark and voucher stay open; moving on
// to a cash row unlocks them.
void TFrmReceivRecord::lockCardRow()
{
    const TField *kind = m_rows->Active() ? m_rows->FindField(QStringLiteral("acctype")) : nullptr;
    const bool card = kind && kind->AsString().trimmed() == kCardPay;
    for (const char *field : {"Acctype", "Amount", "CardNo"})
        if (TQZColumn *c = FindColumnByFieldName(m_grid, QString::fromLatin1(field)))
            c->SetReadOnly(card);
}

// Runs after each post in the receipts grid and writes that row to the database. Errors are shown
// here and not thrown on, so a successful Post does not tell the caller that the correction was
// accepted.
void TFrmReceivRecord::rowCorrected()
{
    if (m_loading)
        return;
    const auto text = [this](const char *field) {
        const TField *f = m_rows->FindField(QString::fromLatin1(field));
        return f ? f->AsString() : QString();
    };
    ReceiptRow row;
    // The ID is what ties the edited row to the stored receipt.
    row.id = m_rows->FieldByName(QStringLiteral("ID"))->Value().toLongLong();
    // A receipt without a time leaves row.time at its default instead of converting a null.
    if (TField *f = m_rows->FindField(QStringLiteral("ReceivTime")); f && !f->IsNull())
        row.time = f->AsDateTime();
    row.payKind = text("acctype");
    row.amount = m_rows->FieldByName(QStringLiteral("Amount"))->AsCurrency();
    row.cardNo = text("CardNo");
    row.remark = text("Remark");
    row.voucher = text("BNO");
    try {
        runUnit(AccountDatabase(), [&](Transaction &tx) { m_service->correct(tx, m_kind, m_billNo, row); });
        // The bill owes another figure now: 应收 follows, so 确定 asks on it.
        if (!m_viewMode)
            if (const auto owed = m_service->owed(m_kind, m_billNo))
                showDue(*owed);
        return;
    } catch (const DocumentError &e) {
        showMessage(QString(), e.message());
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Refused: the grid shows the receipts as stored again.
    const TBookmark at = m_rows->GetBookmark();
    // Loading again throws away the refused values. It runs under m_loading, so its posts do not
    // lead back into this method.
    loadRows();
    // The table was emptied and filled again, so the bookmark may point at nothing; in that case
    // the cursor stays on the first row.
    if (m_rows->BookmarkValid(at))
        m_rows->GotoBookmark(at);
}

// Posting leads through AfterPost to rowCorrected, which is how a half-typed correction gets to
// the database. With no row being edited this does nothing.
void TFrmReceivRecord::postPendingRow()
{
    if (m_rows->Active() && isEditState(m_rows->State()))
        m_rows->Post();
}

// Checks a typed card in steps: it must exist, must not be used up or void, and must pass the
// password. A card that fails is cleared from the box, so OkClick does not see it.
void TFrmReceivRecord::CardExit()
{
    const QString card = m_card->text().trimmed();
    if (card.isEmpty())
        return;
    CardLedger ledger(AccountDatabase());
    // An unknown card number is removed without a message.
    const auto b = ledger.balance(card);
    if (!b) {
        m_card->clear();
        return;
    }
    if (b->state == QStringLiteral("已完卡") || b->state == QStringLiteral("废卡")) {
        showMessage(QString(), QStringLiteral("对不起,此卡已经用完!"));
        m_card->clear();
        return;
    }
    // Every card is asked (an empty entry confirms one without password).
    if (!AskCardPassword(card, this)) {
        m_card->clear();
        m_card->setFocus();
        return;
    }
    // The balance is read a second time because the password prompt can stay open for long.
    // OkClick hands this sum to the plan.
    if (const auto now = ledger.balance(card))
        m_cardSum = now->amount;
}

// Returns true when the dialog may close, false when it has to stay open. Writing a payment takes
// two steps: plan works out what is to be asked, and record stores what was decided.
bool TFrmReceivRecord::OkClick()
{
    // A correction still typed in the grid is written first: it counts
    // into what the bill has received.
    try {
        postPendingRow();
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    // The amount goes in as the typed text; reading it as a number is left to the service, which
    // gets it through plan.
    ReceiptEntry entry{m_billNo, m_amount->text(), m_payKind->currentText(), m_remark->text(), m_date->date(),
                       m_voucher->text(), m_card->text().trimmed()};
    try {
        // A card sum is passed only together with a card number. Without one the plan gets no
        // value at all, which is different from a card holding 0.
        const ReceiptPlan plan = m_service->plan(entry, m_due, entry.cardNo.isEmpty() ? std::nullopt
                                                                                     : std::optional<Money>(m_cardSum));
        // Counts as done, so the dialog closes without a receipt.
        if (plan.nothingToWrite())
            return true;
        // Short of what is owed or above it: the operator says which.
        const bool yes = plan.asks() && askYesNo(QStringLiteral("提问"), plan.question());
        // `yes` is false both for a No and when nothing had to be asked; the plan itself knows
        // which of the two it was. With 100 due, 120 typed and a No, the decision comes back
        // withdrawn and the dialog stays open.
        const ReceiptDecision decision = plan.decide(yes);
        // 否 to an amount above the due: the amount is corrected here.
        if (decision.withdrawn)
            return false;
        m_service->record(m_kind, entry, decision);
        return true;
    } catch (const ReceiptError &e) {
        // Record can refuse too, because the bill may have changed since the due was read. The
        // messages are shown and the method falls through to the final false.
        showMessage(QString(), e.message());
        // The bill owes another figure by now: 应收 shows it, and the next
        // 确定 asks on it.
        if (e.check() == ReceiptError::Check::DueChanged || e.check() == ReceiptError::Check::AboveOwed)
            showDue(e.owed());
    } catch (const DocumentError &e) {
        showMessage(QString(), e.message());
    }
    return false;
}

// Changes the due but not the amount box, so what the operator typed is kept. setDueAmount
// overwrites both.
void TFrmReceivRecord::showDue(Money due)
{
    m_due = due;
    m_dueLabel->setText(QStringLiteral("应收：") + m_due.format(QStringLiteral("0.00##")));
}

bool TFrmReceivRecord::FormKeyDown(QKeyEvent *event)
{
    // Keys typed into the receipts grid (or its cell editor) are the grid's:
    // Enter ends a cell, Esc undoes a correction not yet written.
    QWidget *focus = focusWidget();
    const bool inGrid = focus && (focus == m_grid || m_grid->isAncestorOf(focus));
    // Escape closes the dialog, except while a grid row is being edited: then it returns false, so
    // the key goes on to the grid, which undoes the edit.
    if (event->key() == Qt::Key_Escape) {
        if (inGrid && isEditState(m_rows->State()))
            return false;
        reject();
        return true;
    }
    // Enter moves to the next control, but not from the date box or the grid, where the key is
    // left to the base form.
    if (isEnterKey(event) && focus != m_date && !inGrid) {
        focusNextControl();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

// QDialog calls this on accept and on reject, so a correction in the grid is written even when the
// dialog is left by 未收款 or Escape.
void TFrmReceivRecord::done(int result)
{
    // The last grid correction is written (with the bill's Received) before
    // the dialog goes.
    try {
        postPendingRow();
    } catch (const std::exception &e) {
        showDataError(e);
    }
    if (m_viewMode) {
        // Closing the receipts view brings Received to the receipts' sum.
        try {
            runUnit(AccountDatabase(), [&](Transaction &tx) { m_service->refreshReceived(tx, m_kind, m_billNo); });
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    try {
        m_grid->Columns()->SaveToFile(AppFilePath(windowTitle() + m_grid->objectName() + QStringLiteral(".dbg")));
    } catch (const std::exception &) {
        // A layout that cannot be written keeps the old file.
    }
    // Comes last because it ends the dialog; the saves above still need the grid and its rows.
    TFrmABase::done(result);
}

// ------------------------------------------------------------------ day lists

TFrmDayListBase::TFrmDayListBase(const QString &caption, DayListQueries queries, const QList<Column> &columns,
                                 const QList<QPair<QString, QString>> &totals, QWidget *parent)
    : TFrmABusinessBase(parent), m_queries(std::move(queries)), m_dayTotals(m_queries.totalsKind())
{
    // The caption is more than a title: right() asks for rights under it, DateFilter does the
    // same, and BtnPrintClick prints under it. A renamed window therefore asks for other rights.
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(body());
    auto *bar = new QHBoxLayout;
    auto *prev = new QPushButton(QStringLiteral("^"), body());
    m_date = new QDateEdit(Clock::today(), body());
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *next = new QPushButton(QStringLiteral("V"), body());
    prev->setAccessibleName(QStringLiteral("前一天"));
    next->setAccessibleName(QStringLiteral("后一天"));
    for (QPushButton *b : {prev, next})
        b->setAutoDefault(false);
    // Changing the date is enough, since the dateChanged handler below runs the query.
    connect(prev, &QPushButton::clicked, this, [this] { m_date->setDate(m_date->date().addDays(-1)); });
    connect(next, &QPushButton::clicked, this, [this] { m_date->setDate(m_date->date().addDays(1)); });
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        // Until the window has been shown once, a date set from code runs nothing; FormShow makes
        // the first query.
        if (m_shownOnce)
            DateFilter();
    });
    bar->addWidget(prev);
    bar->addWidget(m_date);
    bar->addWidget(next);
    bar->addStretch(1);
    layout->addLayout(bar);

    // The query is opened later, by rerun. The data sources and columns built here only name its
    // fields.
    m_query = makeAccountQuery(this);
    m_totals = new TQzMemTable(this);
    m_totals->setObjectName(QStringLiteral("QryTotal"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_totalSource = new TDataSource(this);
    m_totalSource->setDataSet(m_totals);
    QList<GridColumnDef> defs;
    for (const Column &c : columns)
        defs << GridColumnDef{QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.visible};
    m_grid = makeDataGrid(body(), QStringLiteral("dbgMain"), m_source, defs);
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    // 金额 red while something is owed, else blue.
    m_grid->OnGetCellTextStyle = [this](QObject *, const QString &field, QString &, QColor &color) {
        if (field.compare(QLatin1String("TotalAmount"), Qt::CaseInsensitive) != 0)
            return;
        const TField *owed = m_query->FindField(QStringLiteral("NoReceiv"));
        // A result without NoReceiv passes an empty value to owes instead of touching a missing
        // field.
        color = DayListQueries::owes(owed ? owed->Value() : QVariant()) ? QColor(Qt::red) : QColor(Qt::blue);
    };
    layout->addWidget(m_grid, 1);
    auto *totalBar = new QHBoxLayout;
    // The second value of a pair is the field in m_totals that the box shows, so m_dayTotals has
    // to fill a field of that name.
    for (const auto &[caption, field] : totals) {
        auto *label = new QLabel(caption, body());
        auto *edit = new TQZDBEDIT(body());
        edit->setObjectName(QStringLiteral("edtTotal") + field);
        edit->SetDataSource(m_totalSource);
        edit->SetDataField(field);
        edit->SetReadOnly(true);
        label->setBuddy(edit);
        totalBar->addWidget(label);
        totalBar->addWidget(edit);
    }
    layout->addLayout(totalBar);
}

TFrmDayListBase::~TFrmDayListBase() = default;

// Finds a toolbar button by its exact caption and returns null when there is none, so a changed
// caption has to be changed for callers as well.
QToolButton *TFrmDayListBase::button(const QString &caption) const
{
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TFrmDayListBase::FormShow()
{
    TFrmABusinessBase::FormShow();
    // Only the first show loads the layout and the day. A window hidden and shown again keeps its
    // rows.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    try {
        // The layout is loaded before the first query because rerun adds columns for the fields
        // the grid lacks, and it has to see the columns from the file to know which these are.
        const QString file = layoutFileName(m_grid->objectName());
        if (QFile::exists(file))
            m_grid->Columns()->LoadFromFile(file);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    DateFilter();
}

bool TFrmDayListBase::right(const QString &operation, bool show)
{
    return CheckShellRight(windowTitle(), operation, show);
}

// Gives an empty string for a closed query, an empty list, an unknown field or a blank value
// alike. Callers test for that instead of checking the query themselves.
QString TFrmDayListBase::current(const QString &field) const
{
    if (!m_query->Active() || m_query->IsEmpty())
        return QString();
    TField *f = m_query->FindField(field);
    return f ? f->AsString().trimmed() : QString();
}

// Keeps the statement so that rerun can repeat it after an edit, whether it was a day list or a
// search.
void TFrmDayListBase::run(const BoundStatement &list)
{
    m_lastList = list;
    rerun();
}

void TFrmDayListBase::rerun()
{
    if (m_lastList.sql.isEmpty())
        return;
    // Read before the query is reopened, as reopening loses the cursor. If the list stood on one
    // bill and that bill is still in the result, Locate returns to it; a deleted bill is simply
    // not found.
    const QString at = current(QStringLiteral("BillNo"));
    try {
        openStatement(*m_query, m_lastList);
        // Filled from the rows just read, and before Locate, so the kept bill is current at the
        // end whatever happens to the cursor here.
        m_dayTotals.fill(*m_query, m_totals);
        for (TField *f : m_query->Fields())
            if (f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftCurrency ||
                f->DataType() == TFieldType::ftFMTBcd || f->DataType() == TFieldType::ftFloat)
                f->setDisplayFormat(QStringLiteral("0.00"));
        if (!at.isEmpty() && !m_query->IsEmpty())
            m_query->Locate(QStringLiteral("BillNo"), at);
        // Waits for the first open, since the fields are known only then, and is done once for the
        // window.
        if (!m_dictionaryAdded) {
            // Every field no column shows, as a hidden column captioned from
            // the data dictionary (one read for the table).
            m_dictionaryAdded = true;
            // The flag is set already, so if this read fails the error is shown once and not at
            // each later run.
            const QHash<QString, QString> captions =
                DayListQueries::dictionaryCaptions(AccountDatabase(), m_queries.table());
            for (TField *f : m_query->Fields()) {
                if (FindColumnByFieldName(m_grid, f->FieldName()))
                    continue;
                TQZColumn *c = m_grid->Columns()->Add();
                c->SetFieldName(f->FieldName());
                // The captions are keyed in lower case: LinkMen is looked up as linkmen, and
                // without an entry the column is headed LinkMen.
                c->Title()->SetCaption(captions.value(f->FieldName().toLower(), f->FieldName()));
                c->SetVisible(false);
            }
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmDayListBase::DateFilter()
{
    // The right is read before the list runs: a server out of reach is told
    // once, by that read, and no list statement follows it (the rows shown
    // stay).
    bool mayQuery = false;
    try {
        // The right is asked silently. If there is no data unit it counts as not given.
        mayQuery = dmdataUnit() && dmdataUnit()->CheckRight(windowTitle(), QStringLiteral("查询"), false);
    } catch (const EDatabaseError &e) {
        ShowDatabaseFailure(e);
        return;
    }
    const Dialect &d = AccountDatabase().dialect();
    // Without the right a statement is still run, the empty one, so rows from an earlier query
    // leave the grid and the fields are there for the columns.
    if (!mayQuery)
        run(m_queries.emptyList(d));
    else
        run(m_queries.dayList(m_date->date(), d));
}

// The search result becomes the kept statement. Later re-runs repeat the search and not the day,
// until the date changes or another search is made.
void TFrmDayListBase::BtnQueryClick()
{
    if (!right(QStringLiteral("查询")))
        return;
    // Cancelling the search dialog leaves the present list as it is.
    const QueryCondition c = TFrmFind::Ask(QStringLiteral("Reception"), this);
    if (c.isCancelled())
        return;
    const Dialect &d = AccountDatabase().dialect();
    run(m_queries.foundList(c, d));
}

void TFrmDayListBase::BtnPrintClick()
{
    PrintReport(windowTitle(), m_totals, m_query);
}

// Returns true when the action must stop, after showing the message. With shop 02 at work, a bill
// of 01 is refused; a bill with no shop number passes as one's own.
bool TFrmDayListBase::otherShop(const QString &message)
{
    const QString shop = current(QStringLiteral("ShopNo"));
    if (!shop.isEmpty() && shop != appSession().currentShopNo) {
        showMessage(QString(), message);
        return true;
    }
    return false;
}

void TFrmDayListBase::runHistoryReport(const QString &reportName, const QString &field)
{
    // The value is read when the menu entry is chosen, so the report follows the row that is
    // current then. A blank field opens no report.
    const QString value = current(field);
    if (value.isEmpty())
        return;
    const QString cs = dmdataUnit() ? dmdataUnit()->connectionText() : QString();
    CallQueryWithCondition(cs, cs, appSession().currentUserCode, QStringLiteral("报表中心"), reportName, {value});
}

QMenu *TFrmDayListBase::historyMenu(QWidget *parent, const QList<std::tuple<QString, QString, QString>> &reports)
{
    auto *menu = new QMenu(parent);
    for (const auto &[caption, report, field] : reports)
        menu->addAction(caption, this, [this, report = report, field = field] { runHistoryReport(report, field); });
    return menu;
}

// Saves the column layout each time the window is hidden, which includes closing it.
void TFrmDayListBase::hideEvent(QHideEvent *event)
{
    try {
        m_grid->Columns()->SaveToFile(layoutFileName(m_grid->objectName()));
    } catch (const std::exception &) {
        // A layout that cannot be written keeps the old file.
    }
    TFrmABusinessBase::hideEvent(event);
}

// Returns the button so the caller can go on to hang a menu on it.
QToolButton *TFrmDayListBase::addTool(const QString &caption, std::function<void()> handler)
{
    QToolButton *b = addToolButton(caption);
    connect(b, &QToolButton::clicked, this, [handler = std::move(handler)] { handler(); });
    return b;
}

// Shared by the work-order list and the dispatch list. The right, a current bill and the shop are
// checked in that order before the editor is made.
void TFrmDayListBase::dispatchCurrent()
{
    if (!right(QStringLiteral("派工")) || current(QStringLiteral("BillNo")).isEmpty())
        return;
    if (otherShop(QStringLiteral("非本店数据,不能派工!")))
        return;
    TFrmEditRptControl editor(this);
    // Both values go in before exec because the editor loads its bill when it is first shown.
    editor.setProperty("WorkDate", QDateTime(dateEdit()->date(), QTime(0, 0)));
    editor.setProperty("OldBillNo", current(QStringLiteral("BillNo")));
    editor.exec();
    rerun();
}

// ------------------------------------------------------------------ 工单录入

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
    // These settings are fixed for the life of the window: they are handed to the bill service
    // once, and a later change to the options needs a new window.
    BillSaveSettings settings;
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
    // The last value of an entry names the field that selects the history: three reports go by the
    // plate number in VIN, the last by the customer in CCode.
    history->setMenu(historyMenu(history, {{QStringLiteral("美容历史工单别"), QStringLiteral("美容历史工单别"), QStringLiteral("VIN")},
                                           {QStringLiteral("美容历史项目别"), QStringLiteral("美容历史项目别"), QStringLiteral("VIN")},
                                           {QStringLiteral("美容历史配件别"), QStringLiteral("美容历史材料别"), QStringLiteral("VIN")},
                                           {QStringLiteral("美容历史单位别"), QStringLiteral("美容历史单位别"), QStringLiteral("CCode")}}));
    // This mode splits the button: the arrow opens the reports, and a click on the button itself
    // runs the handler given to addTool.
    history->setPopupMode(QToolButton::MenuButtonPopup);
    grid()->OnDblClick = [this](QObject *) { ViewClick(); };
}

TFrmDayIn::~TFrmDayIn() = default;

// An empty number opens the editor for a new bill. All settings are made before exec, which blocks
// until the editor is closed, and then the list is read again.
void TFrmDayIn::openEditor(const QString &billNo, bool viewOnly)
{
    auto *editor = new TFrmReceptionRct(this);
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    editor->setWorkDate(QDateTime(dateEdit()->date(), QTime(0, 0)));
    editor->setOldBillNo(billNo);
    const AppOptions &o = appOptions();
    if (!o.WorkDiscountOnTotal) {
        editor->hideHeadControl(QStringLiteral("XZhe"));
        QFile::remove(AppFilePath(QStringLiteral("美容结算单dbgdetail1.dbg")));
    }
    if (!o.MaterialDiscountOnTotal) {
        editor->hideHeadControl(QStringLiteral("CZhe"));
        QFile::remove(AppFilePath(QStringLiteral("美容结算单dbgdetail2.dbg")));
    }
    // The right is asked with show set to false, as this is a test and not an action of the user
    // that could be refused.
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

// State is compared as the list last read it. The editor is reached only when all four checks
// pass: right, current bill, shop and approval.
void TFrmDayIn::BtnEditClick()
{
    if (!right(QStringLiteral("修改")) || current(QStringLiteral("BillNo")).isEmpty())
        return;
    if (otherShop(m_editOtherShop))
        return;
    if (current(QStringLiteral("State")) == QStringLiteral("已审核")) {
        showMessage(QString(), QStringLiteral("已审核不得修改"));
        return;
    }
    openEditor(current(QStringLiteral("BillNo")), false);
}

// Goes through the same editor in view mode, so neither the shop nor the approval of the bill is
// checked.
void TFrmDayIn::ViewClick()
{
    if (!right(QStringLiteral("查询")) || current(QStringLiteral("BillNo")).isEmpty())
        return;
    openEditor(current(QStringLiteral("BillNo")), true);
}

void TFrmDayIn::BtnReceiveClick()
{
    if (!right(QStringLiteral("收款")) || current(QStringLiteral("BillNo")).isEmpty())
        return;
    TFrmReceivRecord dialog(this);
    dialog.setBillKind(m_kind);
    dialog.setProperty("BillNo", current(QStringLiteral("BillNo")));
    // The due is the bill's NoReceiv as shown in the list, passed through Money so it enters the
    // dialog as an exact amount.
    dialog.setDueAmount(Money::fromVariant(QryMain()->FieldByName(QStringLiteral("NoReceiv"))->Value()).toVariant());
    dialog.PrepareForBill();
    dialog.setWorkDate(QDateTime(dateEdit()->date(), QTime(0, 0)));
    dialog.exec();
    rerun();
}

void TFrmDayIn::BtnDeleteClick()
{
    if (!right(QStringLiteral("删除")) || current(QStringLiteral("BillNo")).isEmpty())
        return;
    if (otherShop(QStringLiteral("非本店数据,不能删除!")))
        return;
    // Asked after the checks, so the user is not asked to confirm a delete that would then be
    // refused.
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    try {
        const QString billNo = current(QStringLiteral("BillNo"));
        const qint64 headId = QryMain()->FieldByName(QStringLiteral("ID"))->Value().toLongLong();
        // The removal runs as one unit with the transaction passed to the service, so it is the
        // service that decides what belongs to a bill of this kind.
        runUnit(AccountDatabase(), [&](Transaction &tx) { m_bills->remove(tx, m_kind, billNo, headId); });
    } catch (const DocumentError &e) {
        showMessage(QString(), e.message());
    } catch (const std::exception &) {
        showMessage(QString(), QStringLiteral("删除失败！"));
    }
    rerun();
}

void TFrmDayIn::BtnUnApproveClick()
{
    if (!right(QStringLiteral("取消审核")) || current(QStringLiteral("BillNo")).isEmpty())
        return;
    try {
        // State goes back to null, which BtnEditClick no longer takes for 已审核, so the bill can be
        // edited again. The table is that of the list's own kind.
        AccountDatabase().exec(QStringLiteral("UPDATE %1 SET State = NULL WHERE BillNo = ?")
                                   .arg(TableShape::of(AccountDatabase(), m_kind.headTable).table()),
                               {current(QStringLiteral("BillNo"))});
    } catch (const std::exception &e) {
        showDataError(e);
    }
    rerun();
}

void TFrmDayIn::BtnDispatchClick()
{
    dispatchCurrent();
}

void TFrmDayIn::RenameCustomerClick()
{
    const QString code = current(QStringLiteral("CCode"));
    if (code.isEmpty())
        return;
    bool ok = false;
    const QString answer =
        QInputDialog::getText(this, QStringLiteral("改车主名称"), QStringLiteral("请输入车主名称"), QLineEdit::Normal, code, &ok)
            .trimmed();
    // Trimmed before it is compared, so adding only blanks to the present code counts as no
    // change.
    if (!ok || answer.isEmpty() || answer == code)
        return;
    try {
        AccountDatabase().exec(QStringLiteral("UPDATE t_ReceptionMst SET CCode = ? WHERE CCode = ?"), {answer, code});
    } catch (const std::exception &e) {
        showDataError(e);
    }
    rerun();
}

bool TFrmDayIn::FormKeyDown(QKeyEvent *event)
{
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

// ------------------------------------------------------------------ dispatch

TFrmEditRptControl::TFrmEditRptControl(QWidget *parent) : TFrmABase(parent)
{
    // The title also serves as the name for the print right and as the start of the layout file
    // names.
    setWindowTitle(QStringLiteral("美容派工单"));
    pnlleft()->hide();
    m_service = std::make_unique<DispatchService>(AccountDatabase(), appSession().currentShopNo);
    auto *layout = new QVBoxLayout(client());
    auto *title = new QLabel(windowTitle(), client());
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *tools = new QHBoxLayout;
    // Captures the local tool row by reference, which is fine only because the helper is used
    // inside this constructor and not kept.
    const auto button = [&](const QString &text, auto handler) {
        auto *b = new QPushButton(text, client());
        b->setAutoDefault(false);
        tools->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
    };
    // Leaving this way drops the dispatch as edited, so it is confirmed first; F3 and 保存退出 close
    // only after a successful save.
    button(QStringLiteral("取消退出"), [this] {
        if (askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
            reject();
    });
    button(QStringLiteral("保存退出"), [this] {
        if (SaveDispatch())
            accept();
    });
    button(QStringLiteral("打印"), [this] { PrintClick(); });
    m_printAfterSave = new QCheckBox(QStringLiteral("保存后立即打印"), client());
    tools->addWidget(m_printAfterSave);
    tools->addStretch(1);
    layout->addLayout(tools);

    m_head = makeAccountQuery(this);
    m_headSource = new TDataSource(this);
    m_headSource->setDataSet(m_head);
    auto *form = new QFormLayout;
    for (const auto &[caption, field] : {std::pair{"维修单号", "BillNo"}, {"车牌号", "VIN"}, {"进厂", "INtime"},
                                         {"出厂", "Outtime"}, {"客户名称", "CName"}, {"车型", "Model"},
                                         {"车架", "MarkNo"}, {"引擎", "EngineNo"}})
        addFieldRow(form, QString::fromUtf8(caption), m_headSource, QString::fromLatin1(field))->SetReadOnly(true);
    layout->addLayout(form);

    m_lines = makeAccountQuery(this);
    m_lineSource = new TDataSource(this);
    m_lineSource->setDataSet(m_lines);
    m_lineGrid = makeDataGrid(client(), QStringLiteral("dbgdetail1"), m_lineSource,
                              {{"SItemCode", "项目编号"}, {"SItemName", "项目名称"}, {"TimeAmount", "工时费"}});
    layout->addWidget(m_lineGrid, 1);
    // One worker grid serves all service lines. Before the cursor leaves a line its workers go
    // into m_sheet, and after it arrives the new line's workers are fetched from there. m_lineCode
    // still names the old line in the first step.
    m_lines->BeforeScroll = [this](TDataSet *) { mergeBack(); };
    m_lines->AfterScroll = [this](TDataSet *) { fillWorkers(); };

    // Holds the workers of the current line only; the whole bill is in m_sheet.
    m_workers = new TQzMemTable(this);
    m_workers->FieldDefs().Add(QStringLiteral("MainWorker"), TFieldType::ftString, 30);
    m_workers->FieldDefs().Add(QStringLiteral("TimeQty"), TFieldType::ftBCD, 4);
    m_workers->FieldDefs().Add(QStringLiteral("TimeAmount"), TFieldType::ftBCD, 4);
    m_workers->CreateTable();
    m_workers->Open();
    for (TField *f : m_workers->Fields())
        if (f->DataType() == TFieldType::ftBCD)
            f->setDisplayFormat(QStringLiteral("0.00"));
    m_workerSource = new TDataSource(this);
    m_workerSource->setDataSet(m_workers);
    m_workerGrid = new TQZDBGrid(client());
    m_workerGrid->setObjectName(QStringLiteral("dbgWorkers"));
    m_workerGrid->Columns()->BeginUpdate();
    for (const auto &[field, caption] : {std::pair{"MainWorker", "员工姓名"}, {"TimeQty", "分配工时"}, {"TimeAmount", "分配提成"}}) {
        TQZColumn *c = m_workerGrid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(field));
        c->Title()->SetCaption(QString::fromUtf8(caption));
        c->SetButtonStyle(TQZColumn::cbsEllipsis);
    }
    m_workerGrid->Columns()->EndUpdate();
    m_workerGrid->SetDataSource(m_workerSource);
    // Used for the button and for a double click alike. It opens the staff list only from the name
    // column and ignores the figure columns.
    const auto pick = [this](QObject *) {
        TField *f = m_workerGrid->SelectedField();
        if (f && f->FieldName() == QLatin1String("MainWorker"))
            SelectStaffName(QStringLiteral("MainWorker"), f);
    };
    m_workerGrid->OnEditButtonClick = pick;
    m_workerGrid->OnDblClick = pick;
    layout->addWidget(m_workerGrid, 1);
}

TFrmEditRptControl::~TFrmEditRptControl() = default;

void TFrmEditRptControl::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    // Qt sends a show event each time the window appears again; loading a second time would
    // replace edits not yet saved.
    if (m_shown)
        return;
    m_shown = true;
    for (TQZDBGrid *g : {m_lineGrid, m_workerGrid}) {
        const QString file = AppFilePath(windowTitle() + g->objectName() + QStringLiteral(".dbg"));
        // Tried for each grid on its own, so an unreadable file for one does not keep the other
        // from its layout.
        try {
            if (QFile::exists(file))
                g->Columns()->LoadFromFile(file);
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    try {
        // The sheet has to be loaded before the lines are opened, because opening them can move
        // the cursor and so call fillWorkers, which reads it.
        m_sheet = m_service->load(m_billNo);
        openStatement(*m_head, {QStringLiteral("SELECT * FROM t_ReceptionMst WHERE BillNo = ?"), {m_billNo.trimmed()}});
        // With no current line, a BeforeScroll during the opening finds nothing to merge, and the
        // fresh sheet is not overwritten with old rows.
        m_lineCode.clear();
        openStatement(*m_lines, {QStringLiteral("SELECT * FROM t_ReceptionDlt WHERE BillNo = ? ORDER BY ItemIndex, ID"),
                                 {m_billNo.trimmed()}});
        // Called directly so that the first line's workers are there even if opening raised no
        // scroll.
        fillWorkers();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// The current line's workers go back into the sheet.
void TFrmEditRptControl::mergeBack()
{
    if (m_lineCode.isEmpty())
        return;
    // Posts the row still being typed, so that its values are among those read below.
    if (isEditState(m_workers->State()))
        m_workers->Post();
    QList<DispatchRow> rows;
    TField *w = m_workers->FieldByName(QStringLiteral("MainWorker"));
    TField *q = m_workers->FieldByName(QStringLiteral("TimeQty"));
    TField *a = m_workers->FieldByName(QStringLiteral("TimeAmount"));
    // Reads the rows by index without moving the cursor, so the user's place in the worker grid is
    // kept.
    for (int r = 0; r < m_workers->viewRowCount(); ++r) {
        const QString name = m_workers->viewValue(r, w).toString().trimmed();
        const Money qty = Money::fromVariant(m_workers->viewValue(r, q));
        const Money amount = Money::fromVariant(m_workers->viewValue(r, a));
        // Only a wholly blank row is left out. A name with no figures is kept, and so are figures
        // with no name.
        if (name.isEmpty() && qty.isZero() && amount.isZero())
            continue;
        rows << DispatchRow{name, qty, amount};
    }
    // Also called with an empty list, which is how removing the last worker of a line reaches the
    // sheet. Rows go by item code, so two lines with one code share their workers.
    m_sheet.setRowsOf(m_lineCode, rows);
}

// Shows the workers of the current service line and records in m_lineCode whose they are. With no
// line the grid is left empty and m_lineCode blank, which turns mergeBack off.
void TFrmEditRptControl::fillWorkers()
{
    m_workers->EmptyTable();
    m_lineCode = m_lines->Active() && !m_lines->IsEmpty()
                     ? m_lines->FieldByName(QStringLiteral("SItemCode"))->AsString().trimmed()
                     : QString();
    if (m_lineCode.isEmpty())
        return;
    for (const DispatchRow &r : m_sheet.rowsOf(m_lineCode)) {
        m_workers->Append();
        m_workers->FieldByName(QStringLiteral("MainWorker"))->setAsString(r.mainWorker);
        m_workers->FieldByName(QStringLiteral("TimeQty"))->setAsCurrency(r.timeQty);
        m_workers->FieldByName(QStringLiteral("TimeAmount"))->setAsCurrency(r.timeAmount);
        m_workers->Post();
    }
    m_workers->First();
}

bool TFrmEditRptControl::SaveDispatch()
{
    try {
        // The current line's workers exist only in the grid until this call, so saving without it
        // would miss the latest edits.
        mergeBack();
        Transaction tx(AccountDatabase());
        m_service->save(tx, m_sheet);
        // Commit is the last step; when save throws, it is not reached.
        tx.commit();
    } catch (const DocumentError &e) {
        showMessage(QString(), e.message());
        return false;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, QStringLiteral("存盘失败！")));
        return false;
    }
    // Prints only after the commit. PrintClick shows its own errors, so a failed print still
    // counts as saved and the window closes.
    if (m_printAfterSave->isChecked())
        PrintClick();
    return true;
}

void TFrmEditRptControl::PrintClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("打印"), true))
        return;
    try {
        // Brings the grid into the sheet first, so the print shows the dispatch as it stands on
        // screen, saved or not.
        mergeBack();
        // The head with the print fields B1…D3 (rule P of the bill).
        TQzMemTable head;
        // A length is passed for text fields only, the other types get 0.
        for (TField *f : m_head->Fields())
            head.FieldDefs().Add(f->FieldName(), f->DataType(), isStringType(f->DataType()) ? f->Size() : 0);
        // The numbers are the text lengths of the extra fields, which have to be defined before
        // CreateTable builds the table.
        const QList<QPair<const char *, int>> print{{"B1", 1}, {"B2", 2}, {"B3", 2}, {"B4", 3},
                                                    {"D1", 1}, {"D2", 2}, {"D3", 2}};
        for (const auto &p : print)
            head.FieldDefs().Add(QString::fromLatin1(p.first), TFieldType::ftString, p.second);
        head.CreateTable();
        head.Open();
        head.Append();
        // If the bill was not found the head still gets its one row, with the copied fields left
        // blank.
        if (!m_head->IsEmpty())
            for (TField *f : m_head->Fields())
                head.FieldByName(f->FieldName())->setValue(f->Value());
        // Called while the new row is still open for editing, so what it sets is stored by the
        // Post that follows.
        fillBillPrintFields(&head);
        head.Post();
        // The dispatch rows of the whole bill, merged beside its service lines.
        TQzMemTable rows;
        rows.FieldDefs().Add(QStringLiteral("SItemCode"), TFieldType::ftString, 30);
        rows.FieldDefs().Add(QStringLiteral("SItemName"), TFieldType::ftString, 100);
        rows.FieldDefs().Add(QStringLiteral("MainWorker"), TFieldType::ftString, 30);
        rows.FieldDefs().Add(QStringLiteral("TimeQty"), TFieldType::ftBCD, 4);
        rows.FieldDefs().Add(QStringLiteral("TimeAmount"), TFieldType::ftBCD, 4);
        rows.CreateTable();
        rows.Open();
        // Goes through the sheet and not the grid, since the grid has only the current line's
        // workers.
        for (const DispatchSheet::Numbered &n : m_sheet.numbered()) {
            rows.Append();
            rows.FieldByName(QStringLiteral("SItemCode"))->setAsString(n.itemCode);
            rows.FieldByName(QStringLiteral("SItemName"))->setAsString(n.itemName);
            rows.FieldByName(QStringLiteral("MainWorker"))->setAsString(n.row.mainWorker);
            rows.FieldByName(QStringLiteral("TimeQty"))->setAsCurrency(n.row.timeQty);
            rows.FieldByName(QStringLiteral("TimeAmount"))->setAsCurrency(n.row.timeAmount);
            rows.Post();
        }
        TQzMemTable merged;
        // Without a data unit the merged table is passed on as it was created.
        if (TdmdataUnit *dm = dmdataUnit())
            dm->MergeDetailTables(m_lines, &rows, &merged);
        // The head, merged and dispatch tables are local and end with this block, so the report
        // must not keep them after the call.
        PrintReport(windowTitle(), &head, &merged, m_lines, &rows);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Takes its own keys before the base form sees them, so Escape asks for confirmation here first.
bool TFrmEditRptControl::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
            reject();
        // The key counts as handled even when the user chooses to stay; passed on, it could still
        // reach the base form.
        return true;
    case Qt::Key_F3:
        if (SaveDispatch())
            accept();
        return true;
    case Qt::Key_F9:
        PrintClick();
        return true;
    case Qt::Key_F5:
        m_lineGrid->setFocus();
        return true;
    case Qt::Key_F6:
        m_workerGrid->setFocus();
        // Puts the cursor in the first column, whichever one was last used.
        m_workerGrid->SetSelectedIndex(0);
        return true;
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

// Layouts are saved on every way out, a cancelled dispatch included, under the names showEvent
// loads them from.
void TFrmEditRptControl::done(int result)
{
    for (TQZDBGrid *g : {m_lineGrid, m_workerGrid}) {
        try {
            g->Columns()->SaveToFile(AppFilePath(windowTitle() + g->objectName() + QStringLiteral(".dbg")));
        } catch (const std::exception &) {
            // A layout that cannot be written keeps the old file.
        }
    }
    TFrmABase::done(result);
}

// ------------------------------------------------------------------ 美容派工

TFrmRptControl::TFrmRptControl(QWidget *parent)
    : TFrmDayListBase(QStringLiteral("美容派工"),
                      DayListQueries(QStringLiteral("t_ReceptionMst"), QString(), DayListQueries::Totals::CountAndLabour),
                      {{"State", "状态"},        {"Intime", "进厂日期"},  {"OutTime", "出厂日期"}, {"VIN", "车牌号码"},
                       {"CName", "客户名称"},    {"BillNo", "维修单号"},  {"Model", "车型", false},
                       {"MarkNo", "车架", false}, {"Receiver", "负责人", false}, {"TimesAmount", "工时费"},
                       {"ShopNo", "店号"}},
                      {{QStringLiteral("工时费"), QStringLiteral("工时费")}, {QStringLiteral("台数"), QStringLiteral("台数")}},
                      parent)
{
    // This list offers dispatching, searching and printing, but no action that creates, edits or
    // deletes a bill. Its totals show labour and the number of bills.
    addTool(QStringLiteral("派工"), [this] { BtnDispatchClick(); });
    addTool(QStringLiteral("查询"), [this] { BtnQueryClick(); });
    addTool(QStringLiteral("打印"), [this] { BtnPrintClick(); });
    // The handler is empty because InstantPopup, set below, opens the menu as soon as the button
    // is pressed.
    QToolButton *other = addTool(QStringLiteral("辅助"), [] {});
    other->setMenu(historyMenu(other, {{QStringLiteral("维修历史工单别"), QStringLiteral("维修历史工单别"), QStringLiteral("VIN")},
                                       {QStringLiteral("维修历史项目别"), QStringLiteral("维修历史项目别"), QStringLiteral("VIN")},
                                       {QStringLiteral("维修历史配件别"), QStringLiteral("维修历史配件别"), QStringLiteral("VIN")},
                                       {QStringLiteral("维修历史单位别"), QStringLiteral("维修历史单位别"), QStringLiteral("CCode")}}));
    other->setPopupMode(QToolButton::InstantPopup);
    // A double click dispatches here, while in the work-order list it opens the bill for viewing.
    grid()->OnDblClick = [this](QObject *) { BtnDispatchClick(); };
}

void TFrmRptControl::BtnDispatchClick()
{
    dispatchCurrent();
}

bool TFrmRptControl::FormKeyDown(QKeyEvent *event)
{
    if (TFrmDayListBase::FormKeyDown(event))
        return true;
    // F3 dispatches in this window, though in the work-order list the same key edits the bill; F5
    // searches in both.
    switch (event->key()) {
    case Qt::Key_F3:
        BtnDispatchClick();
        return true;
    case Qt::Key_F5:
        BtnQueryClick();
        return true;
    default:
        return false;
    }
}

} // namespace qz
