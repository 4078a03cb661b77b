/*
 * Runs the entry of keyed records through data-bound edits. editNew binds a data set and appends a
 * record; the save buttons go through post, which checks the key, posts and, for 保存增加, appends the
 * next record. Subclasses supply the key rule in checkNewKey and may fill in defaults through
 * setNewRecordValues. Failures are shown to the user and reported as false, with the dialog left
 * open. Closing by reject() drops a record that is still pending.
 */
#include "app/shell/widgets/RecordEntryDialog.h"

#include "app/shell/RuleRefusal.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qz {

// The data source is a child of the dialog and starts without a data set. Edits can thus be added
// before anything is bound; they reach their data through m_source.
RecordEntryDialog::RecordEntryDialog(const QString &caption, const QString &table, const QString &keyField, QWidget *parent)
    : TFrmABase(parent), m_table(table), m_keyField(keyField), m_source(new TDataSource(this))
{
    setWindowTitle(caption);
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    // Many fields scroll, so the save buttons below them stay on the
    // smallest counter screen.
    auto *scroll = new QScrollArea(client());
    scroll->setObjectName(QStringLiteral("FieldScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *fields = new QWidget(scroll);
    m_form = new QFormLayout(fields);
    m_form->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(fields);
    layout->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_saveAdd = new QPushButton(QStringLiteral("保存增加(&S)"), client());
    m_saveExit = new QPushButton(QStringLiteral("保存退出(&E)"), client());
    m_cancelExit = new QPushButton(QStringLiteral("取消退出(&C)"), client());
    for (QPushButton *b : {m_saveAdd, m_saveExit, m_cancelExit}) {
        // Keeps Enter in a field from pressing a save button, which QDialog would otherwise do
        // with an auto-default one.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_saveAdd, &QPushButton::clicked, this, [this] { SaveAddClick(); });
    connect(m_saveExit, &QPushButton::clicked, this, [this] { SaveExitClick(); });
    connect(m_cancelExit, &QPushButton::clicked, this, [this] { CancelExitClick(); });
}

TQZDBEDIT *RecordEntryDialog::addEdit(const QString &label, const QString &field)
{
    TQZDBEDIT *edit = addFieldRow(m_form, label, m_source, field);
    // Only the first call sets the key edit, so a subclass has to add the key field before the
    // others. It gets the focus for a new record and after a refused key.
    if (!m_keyEdit)
        m_keyEdit = edit;
    return edit;
}

TDataSet *RecordEntryDialog::dataSet() const
{
    return m_source->DataSet();
}

void RecordEntryDialog::showEvent(QShowEvent *event)
{
    // Opened through the registry: nobody bound a data set.
    if (!dataSet())
        editNew();
    TFrmABase::showEvent(event);
}

// Append comes first, because the defaults have to land in the new record and not in the one that
// was current. Errors are left to the callers, which show them.
void RecordEntryDialog::appendRecord()
{
    TDataSet *ds = dataSet();
    ds->Append();
    setNewRecordValues(*ds);
}

void RecordEntryDialog::editNew(TDataSet *ds)
{
    try {
        if (!ds) {
            // The dialog's own query is made once, on first need, and reused by later calls.
            if (!m_own) {
                m_own = makeAccountQuery(this);
                // The condition is false for every row, so the query brings the table's columns
                // and no records: enough to append to without loading the table.
                openStatement(*m_own, {QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(m_table), {}});
            }
            ds = m_own;
        }
        m_source->setDataSet(ds);
        appendRecord();
    } catch (const std::exception &e) {
        showDataError(e);
    }
    if (m_keyEdit)
        m_keyEdit->setFocus();
}

// Returns true only if a record is pending and its key passed. With no data set, or none in an
// edit state, it returns false without a message. After a refusal or an error the focus goes back
// to the key edit.
bool RecordEntryDialog::checkKey()
{
    TDataSet *ds = dataSet();
    if (!ds || !isEditState(ds->State()))
        return false;
    try {
        // Brings text still held in the edits into the record before the key is read; otherwise
        // the check could judge an older value.
        ds->UpdateRecord();
        TField *key = ds->FindField(m_keyField);
        // A key typed as " A01 " becomes "A01". The field is written only if trimming changes it.
        if (key && key->AsString() != key->AsString().trimmed())
            key->setAsString(key->AsString().trimmed()); // keys are stored trimmed
        // If the data set has no such key field, the check is given an empty key.
        checkNewKey(key ? key->AsString() : QString());
        return true;
    } catch (const RuleRefusal &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    if (m_keyEdit)
        m_keyEdit->setFocus();
    return false;
}

bool RecordEntryDialog::post(bool appendNext)
{
    if (!checkKey())
        return false;
    try {
        dataSet()->Post();
    } catch (const std::exception &e) {
        // Another counter stored the same key since the check.
        const TField *key = dataSet()->FindField(m_keyField);
        QString refusal;
        if (key) {
            // Repeating the key check tells the two causes apart: if it now refuses, the key was
            // taken and its message is shown; if it passes or fails in another way, the original
            // error `e` is shown.
            try {
                checkNewKey(key->AsString());
            } catch (const RuleRefusal &taken) {
                refusal = taken.message();
            } catch (const std::exception &) {
                // The driver's text below says what failed.
            }
        }
        if (!refusal.isEmpty())
            showMessage(QString(), refusal, MsgKind::Information, MsgOk);
        else
            showDataError(e);
        return false;
    }
    // The record is already stored here, so a failure to append the next one is shown but the
    // result stays true.
    if (appendNext) {
        try {
            appendRecord();
        } catch (const std::exception &e) {
            showDataError(e);
        }
        if (m_keyEdit)
            m_keyEdit->setFocus();
    }
    return true;
}

bool RecordEntryDialog::SaveAddClick()
{
    return post(true);
}

bool RecordEntryDialog::SaveExitClick()
{
    // On failure the dialog stays open with the typed values still in the record.
    if (!post(false))
        return false;
    accept();
    return true;
}

void RecordEntryDialog::CancelExitClick()
{
    reject();
}

void RecordEntryDialog::reject()
{
    // Cancels only in an edit state; a record that has been posted is past that and stays stored.
    if (TDataSet *ds = dataSet(); ds && isEditState(ds->State()))
        ds->Cancel();
    TFrmABase::reject();
}

void editFieldInMemo(TQZDBEDIT *edit, QDialog &dialog, QPlainTextEdit *memo)
{
    // An edit not bound to a field has nothing to show or store, so the dialog does not open at
    // all.
    TField *field = edit->GetField();
    if (!field)
        return;
    memo->setPlainText(field->AsString());
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        TDataSet *ds = field->DataSet();
        // The data set goes into edit only after OK, so a cancelled memo leaves its state alone. A
        // record already being edited or inserted is not put into edit again.
        if (!isEditState(ds->State()))
            ds->Edit();
        field->setAsString(memo->toPlainText());
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void editMemoOf(QWidget *owner, TQZDBEDIT *edit)
{
    // The memo dialog lives on the stack; that is enough because editFieldInMemo returns only
    // after exec() has finished and the text has been copied.
    TFrmClientMemo memo(owner);
    editFieldInMemo(edit, memo, memo.Memo1());
}

} // namespace qz
