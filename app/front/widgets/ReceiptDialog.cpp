#include "app/front/widgets/ReceiptDialog.h"

#include "app/customers/CardLedger.h"
#include "app/customers/widgets/CardPassword.h"
#include "app/documents/DocumentError.h"
#include "app/documents/ShownGridRow.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/QzFormUtils.h"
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

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kCardPay = QStringLiteral("卡付");

} // namespace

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
    connect(m_card, &QLineEdit::editingFinished, this, [this] { CardExit(); });
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("确定"), m_entry);
    m_notPaid = new QPushButton(QStringLiteral("未收款"), m_entry);
    m_ok->setAutoDefault(false);
    m_notPaid->setAutoDefault(false);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_notPaid);
    form->addRow(buttons);
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (OkClick())
            accept();
    });
    connect(m_notPaid, &QPushButton::clicked, this, [this] { reject(); });
    layout->addWidget(m_entry);
    m_rows = new TQzMemTable(this);
    m_rows->setObjectName(QStringLiteral("tblReceipts"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_rows);
    m_grid = makeDataGrid(client(), QStringLiteral("dbgReceipts"), m_source,
                          {{"ReceivTime", "日期"}, {"Acctype", "支付方式"}, {"Amount", "金额"}, {"CardNo", "美容卡号"},
                           {"Remark", "说明"}, {"BNO", "凭证号"}});
    // The bill's receipts are corrected or deleted here, row by row (the
    // grid asks before a delete); none is added (a payment is taken by 确定).
    m_grid->SetReadOnly(false);
    m_rows->BeforeInsert = [this](TDataSet *) {
        if (!m_loading)
            throw EAbort();
    };
    // The row as the grid showed it, before the correction is posted.
    m_rows->BeforePost = [this](TDataSet *) {
        if (!m_loading)
            m_posting = shownGridRow(*m_rows, receiptGridColumns());
    };
    m_rows->BeforeDelete = [this](TDataSet *) { rowDeleting(); };
    m_rows->AfterPost = [this](TDataSet *) { rowCorrected(); };
    // A card payment's kind and card are the card's: not changed here.
    m_rows->AfterScroll = [this](TDataSet *) { lockCardRow(); };
    layout->addWidget(m_grid, 1);
    m_payKind->setCurrentIndex(0);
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

void TFrmReceivRecord::setDueAmount(const QVariant &v)
{
    m_due = Money::fromVariant(v);
    // The exact due (two places, more only where the amount has them), so
    // paying what is proposed leaves nothing owed.
    m_amount->setText(m_due.format(QStringLiteral("0.00##")));
    m_dueLabel->setText(QStringLiteral("应收：") + m_due.format(QStringLiteral("0.00##")));
}

void TFrmReceivRecord::PrepareForBill()
{
    m_billLabel->setText(QStringLiteral("单号：") + m_billNo);
    m_card->setText(m_cardNo);
    m_payKind->setCurrentText(m_cardNo.trimmed().isEmpty() ? QStringLiteral("现金") : kCardPay);
    loadRows();
    m_viewMode = m_due.isZero();
    m_entry->setVisible(!m_viewMode);
    if (TQZColumn *c = FindColumnByFieldName(m_grid, QStringLiteral("Acctype")))
        c->SetPickList({QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("其他")});
}

void TFrmReceivRecord::loadRows()
{
    m_loading = true;
    try {
        Database &db = AccountDatabase();
        if (!m_rows->Active()) {
            // The grid's rows take the receipts table's own definitions.
            TQZADOQuery *shape = makeAccountQuery(this);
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
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({m_billNo.trimmed()});
        while (q.next()) {
            const QSqlRecord rec = q.raw().record();
            m_rows->Append();
            for (int i = 0; i < rec.count(); ++i) {
                TField *f = m_rows->FindField(rec.fieldName(i));
                if (!f || rec.value(i).isNull())
                    continue;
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
    lockCardRow();
}

void TFrmReceivRecord::lockCardRow()
{
    const TField *kind = m_rows->Active() ? m_rows->FindField(QStringLiteral("acctype")) : nullptr;
    const bool card = kind && kind->AsString().trimmed() == kCardPay;
    for (const char *field : {"Acctype", "CardNo"})
        if (TQZColumn *c = FindColumnByFieldName(m_grid, QString::fromLatin1(field)))
            c->SetReadOnly(card);
}

void TFrmReceivRecord::rowCorrected()
{
    if (m_loading)
        return;
    const qint64 id = m_rows->FieldByName(QStringLiteral("ID"))->Value().toLongLong();
    m_rowWritten = writeRows([&](Transaction &tx) { m_service->correct(tx, m_kind, m_billNo, id, m_posting); });
    // Refused: the rows as stored. Written: read back too, so the grid holds
    // the receipt as stored (a kind or card trimmed), what its next
    // correction is checked against.
    showStored();
}

void TFrmReceivRecord::rowDeleting()
{
    if (m_loading)
        return;
    const qint64 id = m_rows->FieldByName(QStringLiteral("ID"))->Value().toLongLong();
    const ShownRow shown = shownGridRow(*m_rows, receiptGridColumns());
    if (!writeRows([&](Transaction &tx) { m_service->remove(tx, m_kind, m_billNo, id, shown); })) {
        showStored();
        throw EAbort(); // not deleted here: the grid shows the receipts as stored
    }
}

bool TFrmReceivRecord::writeRows(const std::function<void(Transaction &)> &unit)
{
    try {
        runUnit(AccountDatabase(), unit);
    } catch (const DocumentError &e) {
        showMessage(QString(), saveFailureText(e));
        return false;
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    // Written, whatever follows: the bill owes another figure now, 应收
    // follows, so 确定 asks on it.
    refreshDue();
    return true;
}

void TFrmReceivRecord::refreshDue()
{
    if (m_viewMode)
        return;
    try {
        if (const auto owed = m_service->owed(m_kind, m_billNo))
            showDue(*owed);
    } catch (const std::exception &) {
        // 应收 stays as shown; 确定 decides on the figure stored.
    }
}

void TFrmReceivRecord::showStored()
{
    const TBookmark at = m_rows->GetBookmark();
    loadRows();
    if (m_rows->BookmarkValid(at))
        m_rows->GotoBookmark(at);
    refreshDue();
}

bool TFrmReceivRecord::postPendingRow()
{
    if (!m_rows->Active() || !isEditState(m_rows->State()))
        return true;
    m_rowWritten = true;
    m_rows->Post();
    return m_rowWritten;
}

void TFrmReceivRecord::CardExit()
{
    const QString card = m_card->text().trimmed();
    if (card.isEmpty())
        return;
    CardLedger ledger(AccountDatabase());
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
    if (const auto now = ledger.balance(card))
        m_cardSum = now->amount;
}

bool TFrmReceivRecord::OkClick()
{
    // A correction still typed in the grid is written first: it counts
    // into what the bill has received. Refused or failed, nothing is
    // recorded: the dialog shows the receipts as stored and the due now.
    try {
        if (!postPendingRow())
            return false;
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    ReceiptEntry entry{m_billNo, m_amount->text(), m_payKind->currentText(), m_remark->text(), m_date->date(),
                       m_voucher->text(), m_card->text().trimmed()};
    try {
        const ReceiptPlan plan = m_service->plan(entry, m_due, entry.cardNo.isEmpty() ? std::nullopt
                                                                                     : std::optional<Money>(m_cardSum));
        if (plan.nothingToWrite())
            return true;
        // Short of what is owed or above it: the operator says which.
        const bool yes = plan.asks() && askYesNo(QStringLiteral("提问"), plan.question());
        const ReceiptDecision decision = plan.decide(yes);
        // 否 to an amount above the due: the amount is corrected here.
        if (decision.withdrawn)
            return false;
        m_service->record(m_kind, entry, decision);
        return true;
    } catch (const ReceiptError &e) {
        showMessage(QString(), e.message());
        // The bill owes another figure by now: 应收 shows it and 本次收款
        // proposes it (nothing when the bill owes nothing), as the dialog
        // proposed the first due; the next 确定 decides on it.
        if (e.check() == ReceiptError::Check::DueChanged || e.check() == ReceiptError::Check::AboveOwed) {
            showDue(e.owed());
            m_amount->setText(proposedAmount(e.owed()));
        }
    } catch (const DocumentError &e) {
        // A lost server says so, as the bills' saves do.
        showMessage(QString(), saveFailureText(e));
    }
    return false;
}

void TFrmReceivRecord::showDue(Money due)
{
    // 本次收款 proposes what is owed now, as it proposed the first due,
    // unless the operator typed an amount of his own.
    const bool proposed = m_amount->text() == proposedAmount(m_due);
    m_due = due;
    m_dueLabel->setText(QStringLiteral("应收：") + m_due.format(QStringLiteral("0.00##")));
    if (proposed)
        m_amount->setText(proposedAmount(m_due));
}

QString TFrmReceivRecord::proposedAmount(Money due)
{
    // As the first due is proposed; nothing when nothing is owed.
    return qMax(due, Money()).format(QStringLiteral("0.00##"));
}

bool TFrmReceivRecord::FormKeyDown(QKeyEvent *event)
{
    // Keys typed into the receipts grid (or its cell editor) are the grid's:
    // Enter ends a cell, Esc undoes a correction not yet written.
    QWidget *focus = focusWidget();
    const bool inGrid = focus && (focus == m_grid || m_grid->isAncestorOf(focus));
    if (event->key() == Qt::Key_Escape) {
        if (inGrid && isEditState(m_rows->State()))
            return false;
        reject();
        return true;
    }
    if (isEnterKey(event) && focus != m_date && !inGrid) {
        focusNextControl();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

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
    TFrmABase::done(result);
}

} // namespace qz
