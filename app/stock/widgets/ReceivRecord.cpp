/*
 * Runs the dialog that records one payment, refund or receipt against a stock document and lists
 * the rows already stored for it. A static table of four configurations supplies the texts and the
 * document kind, so one class serves four dialogs. The caller sets the bill number, head id and
 * amount due, then calls PrepareForBill, which fills the memory table behind the grid. New
 * payments come from the entry fields, corrections and deletions from the table's event handlers,
 * and both go through DocumentPayments inside runUnit. m_loading silences those handlers while
 * rows are read from the database.
 */
#include "app/stock/widgets/ReceivRecord.h"

#include "app/documents/DocumentPayments.h"
#include "app/documents/ShownGridRow.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/stock/StockDocKind.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Clock.h"
#include "framework/data/QzADODB.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "app/documents/DocumentError.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kSaveFailed = QStringLiteral("存盘失败！");

// The configuration keeps the address of doc, so the document kind must live as long as the static
// list built from it.
ReceivRecordKind makeKind(const QString &className, const QString &caption, const DocumentKind &doc,
                          const QString &due, const QString &amount, const QString &way, const QString &date,
                          const QString &second)
{
    return ReceivRecordKind{className, caption, &doc, due, amount, way, date, second};
}

// Built on the first call and kept until the program ends. byClass hands out pointers into this
// list and open dialogs hold references to its entries, so it must not be changed after it is
// built.
const QList<ReceivRecordKind> &kinds()
{
    static const QList<ReceivRecordKind> k{
        makeKind(QStringLiteral("TFrmReceivRecord2"), QStringLiteral("录入付款"), StockDocKind::purchaseIn(),
                 QStringLiteral("应付："), QStringLiteral("本次付款"), QStringLiteral("付款方式"),
                 QStringLiteral("付款日期"), QStringLiteral("未付款")),
        makeKind(QStringLiteral("TFrmReceivRecordT2"), QStringLiteral("录入退款"), StockDocKind::purchaseReturn(),
                 QStringLiteral("应退："), QStringLiteral("本次付款"), QStringLiteral("退款方式"),
                 QStringLiteral("退款日期"), QStringLiteral("未退款")),
        makeKind(QStringLiteral("TFrmReceivRecord1"), QStringLiteral("录入收款"), StockDocKind::salesOut(),
                 QStringLiteral("应收："), QStringLiteral("本次收款"), QStringLiteral("付款方式"),
                 QStringLiteral("收款日期"), QStringLiteral("未收款")),
        makeKind(QStringLiteral("TFrmReceivRecordT1"), QStringLiteral("录入退款"), StockDocKind::salesReturn(),
                 QStringLiteral("应退："), QStringLiteral("本次退款"), QStringLiteral("退款方式"),
                 QStringLiteral("退款日期"), QStringLiteral("未退款")),
    };
    return k;
}

// Feeds both the entry's combo box and the pick list of the acctype column, so the two offer the
// same choices. The first one, 现金, is what a newly prepared dialog selects.
const QStringList &ways()
{
    static const QStringList w{QStringLiteral("现金"), QStringLiteral("支票"), QStringLiteral("其他")};
    return w;
}

// The day of a grid value that may hold a date with a time: 2024-03-05 14:30 gives 2024-03-05. A
// null value gives an invalid QDate.
QDate dateOf(const QVariant &v)
{
    if (v.canConvert<QDateTime>() && v.toDateTime().isValid())
        return v.toDateTime().date();
    return v.toDate();
}

} // namespace

const ReceivRecordKind *ReceivRecordKind::byClass(const QString &className)
{
    for (const ReceivRecordKind &k : kinds())
        if (k.className.compare(className, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// The dialog holds a reference to kind, not a copy, so kind must outlive it; makeReceivRecord
// passes an entry of the static list.
TFrmStockBillPayment::TFrmStockBillPayment(const ReceivRecordKind &kind, QWidget *parent)
    : TFrmABase(parent), m_kind(kind), m_rows(new TQzMemTable(this))
{
    // Drops the four letters "TFrm" and puts "Frm" back: "TFrmReceivRecord2" becomes
    // "FrmReceivRecord2".
    setObjectName(QStringLiteral("Frm") + kind.className.mid(4));
    setWindowTitle(kind.caption);
    setAttribute(Qt::WA_DeleteOnClose);
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    m_entry = new QWidget(client());
    auto *entry = new QVBoxLayout(m_entry);
    m_billLabel = new QLabel(QStringLiteral("单号："), m_entry);
    m_dueLabel = new QLabel(kind.dueText, m_entry);
    entry->addWidget(m_billLabel);
    entry->addWidget(m_dueLabel);
    auto *form = new QFormLayout;
    m_amount = new TQZEdit(m_entry);
    m_amount->setObjectName(QStringLiteral("edtAmount"));
    m_bno = new TQZEdit(m_entry);
    m_bno->setObjectName(QStringLiteral("edtBno"));
    m_way = new QComboBox(m_entry);
    m_way->setObjectName(QStringLiteral("cmbWay"));
    m_way->addItems(ways());
    m_way->setCurrentIndex(0);
    m_date = new QDateEdit(m_entry);
    m_date->setObjectName(QStringLiteral("dtpDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    m_date->setDate(Clock::today());
    m_remark = new TQZEdit(m_entry);
    m_remark->setObjectName(QStringLiteral("edtRemark"));
    form->addRow(kind.amountLabel, m_amount);
    form->addRow(QStringLiteral("凭证号"), m_bno);
    form->addRow(kind.wayLabel, m_way);
    form->addRow(kind.dateLabel, m_date);
    form->addRow(QStringLiteral("说明"), m_remark);
    entry->addLayout(form);
    auto *buttons = new QHBoxLayout;
    m_ok = new QPushButton(QStringLiteral("确定"), m_entry);
    m_second = new QPushButton(kind.secondButton, m_entry);
    // As auto-default buttons these would react to Enter in a dialog, while FormKeyDown uses Enter
    // to move to the next field.
    for (QPushButton *b : {m_ok, m_second}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(m_ok, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(m_second, &QPushButton::clicked, this, [this] { Button2Click(); });
    entry->addLayout(buttons);
    layout->addWidget(m_entry);

    m_source = new TDataSource(this);
    m_source->setDataSet(m_rows);
    m_grid = new TQZDBGrid(client());
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->Columns()->BeginUpdate();
    // The first of each pair must match a column name of the payment table, since the memory table
    // takes its fields from there. The titles are not Latin-1, hence the separate fromUtf8
    // conversion below.
    for (const auto &[field, title] : {std::pair{"ReceivTime", "日期"}, std::pair{"acctype", "支付方式"},
                                       std::pair{"Amount", "金额"}, std::pair{"Remark", "说明"},
                                       std::pair{"BNO", "凭证号"}}) {
        TQZColumn *c = m_grid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(field));
        c->Title()->SetCaption(QString::fromUtf8(title));
        if (qstrcmp(field, "acctype") == 0)
            c->SetPickList(ways());
    }
    m_grid->Columns()->EndUpdate();
    m_grid->SetDataSource(m_source);
    layout->addWidget(m_grid, 1);
    // Runs once the columns exist, under the same caption that hideEvent saves the layout with.
    loadGridLayouts(this, kind.caption);

    // The row as the list showed it, before the correction is posted or
    // the row deleted.
    m_rows->BeforePost = [this](TDataSet *) {
        if (!m_loading)
            m_shown = shownGridRow(*m_rows, DocumentPayments::gridColumns());
    };
    // The database is written only after the memory table has taken the row, so a failed write
    // leaves the two different until loadRows runs again.
    m_rows->AfterPost = [this](TDataSet *) { rowPosted(); };
    m_rows->BeforeDelete = [this](TDataSet *ds) {
        // The id is taken now because the row is gone when AfterDelete fires. It stays 0 for a row
        // that was never stored, and rowDeleted ignores 0.
        TField *id = ds->FindField(QStringLiteral("ID"));
        m_deleting = id ? id->Value().toLongLong() : 0;
        if (!m_loading)
            m_shown = shownGridRow(*m_rows, DocumentPayments::gridColumns());
    };
    m_rows->AfterDelete = [this](TDataSet *) { rowDeleted(m_deleting); };
}

// Offers the whole amount due as the payment: 125.5 appears as "125.50" in the edit and after the
// due text. Assigning AmountDue directly would leave both widgets as they were.
void TFrmStockBillPayment::setAmountDue(Money due)
{
    AmountDue = due;
    m_amount->setText(due.toFixed(2));
    m_dueLabel->setText(m_kind.dueText + due.toFixed(2));
}

// An invalid date is ignored, which leaves the date already shown, at first today's.
void TFrmStockBillPayment::setPaymentDate(const QDate &date)
{
    if (date.isValid())
        m_date->setDate(date);
}

// Replaces the memory rows with the stored rows of DocBillNo. A failure is shown to the user, not
// thrown, so callers go on with whatever rows were loaded.
void TFrmStockBillPayment::loadRows()
{
    // Each Post below fires AfterPost; without this flag rowPosted would write every row just read
    // back to the database.
    m_loading = true;
    try {
        Database &db = AccountDatabase();
        // Only the first load needs the structure. A query whose condition is never true returns
        // the payment table's fields without rows; later loads keep those fields and just empty
        // the table.
        if (!m_rows->Active()) {
            TQZADOQuery *shape = makeAccountQuery(this);
            openStatement(*shape, {QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(m_kind.doc->paymentTable), {}});
            shape->Close();
            m_rows->CopyStructure(shape);
            m_rows->Open();
            delete shape;
            for (TField *f : m_rows->Fields())
                if (f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftCurrency)
                    f->setDisplayFormat(QStringLiteral("0.00"));
        }
        m_rows->EmptyTable();
        SqlQuery q(db, QStringLiteral("SELECT * FROM %1 WHERE BillNo = ? ORDER BY ID").arg(m_kind.doc->paymentTable));
        // Has Qt fetch numerics as strings, so amounts do not pass through a double. It is set
        // before exec because it has no effect on a query that is already active.
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({DocBillNo});
        while (q.next()) {
            const QSqlRecord rec = q.raw().record();
            m_rows->Append();
            for (int i = 0; i < rec.count(); ++i)
                if (TField *f = m_rows->FindField(rec.fieldName(i)))
                    f->setValue(rec.value(i));
            m_rows->Post();
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Reached after a caught failure too; otherwise later edits in the grid would be silently left
    // unwritten.
    m_loading = false;
}

// Needs DocBillNo and AmountDue set beforehand: the first selects the rows, the second the mode.
// An amount due of 0.00 hides the entry fields, 0.01 shows them.
void TFrmStockBillPayment::PrepareForBill()
{
    m_billLabel->setText(QStringLiteral("单号：") + DocBillNo);
    loadRows();
    m_way->setCurrentIndex(0);
    m_listMode = AmountDue.isZero();
    // Nothing due: the dialog is the list of what was paid.
    m_entry->setVisible(!m_listMode);
}

// Closes the dialog only after the payment is written. On a bad amount or a failed write it stays
// open with the typed fields intact, so the user can try again.
bool TFrmStockBillPayment::Button1Click()
{
    // A correction still typed in the list is written first; refused or
    // failed, nothing is recorded and the list shows the rows as stored.
    if (!postPendingRow())
        return false;
    QString why;
    const auto amount = Money::parse(m_amount->text().trimmed(), &why);
    if (!amount) {
        showMessage(QString(), QStringLiteral("'%1' is not a valid floating point value").arg(m_amount->text()),
                    MsgKind::Error, MsgOk);
        return false;
    }
    DocumentPayment p;
    p.date = m_date->date();
    p.amount = *amount;
    p.accType = m_way->currentText();
    p.bno = m_bno->text();
    p.remark = m_remark->text();
    try {
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) { DocumentPayments(db).record(tx, *m_kind.doc, DocBillNo, DocHeadId, p); });
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        return false;
    }
    // Hiding the dialog calls postPendingRow once more through hideEvent; the edit was already
    // posted above, so nothing is written twice.
    accept();
    return true;
}

// Discards the entry fields only; an edit pending in the grid is still posted by hideEvent.
void TFrmStockBillPayment::Button2Click()
{
    reject();
}

void TFrmStockBillPayment::rowPosted()
{
    if (m_loading)
        return;
    // A row typed into the grid has no ID yet, which reads as 0 and leads to record; any other
    // value leads to updateRow for that stored row.
    const qint64 id = m_rows->FindField(QStringLiteral("ID"))->Value().toLongLong();
    try {
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) {
            DocumentPayments payments(db);
            if (id) {
                payments.updateRow(tx, *m_kind.doc, DocBillNo, DocHeadId, id, m_shown);
                return;
            }
            DocumentPayment p;
            p.date = dateOf(m_rows->FindField(QStringLiteral("ReceivTime"))->Value());
            p.amount = Money::fromVariant(m_rows->FindField(QStringLiteral("Amount"))->Value());
            p.accType = m_rows->FindField(QStringLiteral("acctype"))->AsString();
            p.bno = m_rows->FindField(QStringLiteral("BNO"))->AsString();
            p.remark = m_rows->FindField(QStringLiteral("Remark"))->AsString();
            payments.record(tx, *m_kind.doc, DocBillNo, DocHeadId, p);
        });
    } catch (const std::exception &e) {
        // The exception ends here and Post returns normally, so this flag is how postPendingRow
        // learns that the write failed.
        m_rowWritten = false;
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        // Refused: the list shows the rows as stored.
        loadRows();
        return;
    }
    // Read back: the list shows the row as stored (a date's day, a voucher
    // number trimmed), what its next correction is checked against.
    showStored(id);
}

// Reloading loses the current row, so a corrected one is found again by its id. A newly recorded
// row arrives with 0 and is not looked for.
void TFrmStockBillPayment::showStored(qint64 id)
{
    loadRows();
    if (id)
        m_rows->Locate(QStringLiteral("ID"), id);
}

// The row has already left the memory table; if removing it from the database fails, loadRows
// brings it back into the list.
void TFrmStockBillPayment::rowDeleted(qint64 id)
{
    if (m_loading || !id)
        return;
    try {
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) {
            DocumentPayments(db).removeRow(tx, *m_kind.doc, DocBillNo, DocHeadId, id, m_shown);
        });
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        loadRows();
    }
}

bool TFrmStockBillPayment::postPendingRow()
{
    if (!m_rows->Active() || !isEditState(m_rows->State()))
        return true;
    // Set before Post because rowPosted only ever clears it; a failure from an earlier edit would
    // otherwise be reported for this one.
    m_rowWritten = true;
    try {
        m_rows->Post();
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    return m_rowWritten;
}

// Enter acts as Tab in the entry fields, but the date edit and the grid keep it for themselves.
bool TFrmStockBillPayment::FormKeyDown(QKeyEvent *event)
{
    if (isEnterKey(event) && !m_date->hasFocus() && !m_grid->hasFocus()) {
        focusNextControl();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

// The result of the post is not used: a refused edit is reported, yet the dialog still goes.
void TFrmStockBillPayment::hideEvent(QHideEvent *event)
{
    // A pending grid edit is written before the dialog goes.
    postPendingRow();
    saveGridLayouts(this, m_kind.caption);
    TFrmABase::hideEvent(event);
}

// The caller must still fill in the document and call PrepareForBill before showing the dialog.
TFrmStockBillPayment *makeReceivRecord(const QString &className, QWidget *owner)
{
    const ReceivRecordKind *kind = ReceivRecordKind::byClass(className);
    return kind ? new TFrmStockBillPayment(*kind, owner) : nullptr;
}

} // namespace qz
