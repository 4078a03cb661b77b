/*
 * Edits one new record of a master table through data-bound boxes. The derived editor adds its
 * boxes with addEdit(); editNew() then appends a blank record to the caller's data set or to a
 * query of its own. Both save buttons pass through checkCode() before posting, and leaving by
 * reject() cancels whatever is still pending.
 */
#include "app/stock/widgets/MasterRecordEditor.h"

#include "app/stock/MasterError.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

MasterRecordEditor::MasterRecordEditor(const QString &caption, const QString &table, const QString &codeField,
                                       QWidget *parent)
    : TFrmABase(parent), m_table(table), m_codeField(codeField), m_source(new TDataSource(this))
{
    setWindowTitle(caption);
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    m_form = new QFormLayout;
    layout->addLayout(m_form, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_saveAdd = new QPushButton(QStringLiteral("保存增加(&S)"), client());
    m_saveExit = new QPushButton(QStringLiteral("保存退出(&E)"), client());
    m_cancelExit = new QPushButton(QStringLiteral("取消退出(&C)"), client());
    for (QPushButton *b : {m_saveAdd, m_saveExit, m_cancelExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_saveAdd, &QPushButton::clicked, this, [this] { SaveAddClick(); });
    connect(m_saveExit, &QPushButton::clicked, this, [this] { SaveExitClick(); });
    connect(m_cancelExit, &QPushButton::clicked, this, [this] { CancelExitClick(); });
}

// The first box added is taken as the code box and gets the focus after errors and for each new
// record, so derived editors add the code first.
TQZDBEDIT *MasterRecordEditor::addEdit(const QString &label, const QString &field)
{
    TQZDBEDIT *edit = addFieldRow(m_form, label, m_source, field);
    if (!m_codeEdit)
        m_codeEdit = edit;
    return edit;
}

TDataSet *MasterRecordEditor::dataSet() const
{
    return m_source->DataSet();
}

void MasterRecordEditor::editNew(TDataSet *ds)
{
    try {
        if (!ds) {
            if (!m_own) {
                m_own = makeAccountQuery(this);
                // The condition is never true: the query opens with the table's columns but no
                // rows, which is all that appending needs. It is created once and used again by
                // later calls.
                openStatement(*m_own, {QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(m_table), {}});
            }
            ds = m_own;
        }
        m_source->setDataSet(ds);
        ds->Append();
    } catch (const std::exception &e) {
        showDataError(e);
    }
    if (m_codeEdit)
        m_codeEdit->setFocus();
}

// Returns false without a message when no record is being entered, so a save then does nothing.
// Otherwise a failure is shown and the focus returns to the code box.
bool MasterRecordEditor::checkCode()
{
    TDataSet *ds = dataSet();
    if (!ds || !isEditState(ds->State()))
        return false;
    try {
        // Brings text still sitting in the bound boxes into the fields, so the check below sees
        // what was just typed.
        ds->UpdateRecord();
        TField *code = ds->FindField(m_codeField);
        // The field is written only when trimming changes it: " A1 " becomes "A1", while "A1" is
        // left alone.
        if (code && code->AsString() != code->AsString().trimmed())
            code->setAsString(code->AsString().trimmed()); // codes are stored trimmed
        checkNewCode(code ? code->AsString() : QString());
        return true;
    } catch (const MasterError &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    if (m_codeEdit)
        m_codeEdit->setFocus();
    return false;
}

// After a successful save the data set already holds the next blank record; closing then cancels
// only that one, and the records saved before it stay.
bool MasterRecordEditor::SaveAddClick()
{
    if (!checkCode())
        return false;
    try {
        dataSet()->Append(); // posts the record entered
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    if (m_codeEdit)
        m_codeEdit->setFocus();
    return true;
}

bool MasterRecordEditor::SaveExitClick()
{
    if (!checkCode())
        return false;
    try {
        // The window closes only after the post succeeds; on an error it stays open with the input
        // for another try.
        dataSet()->Post();
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    accept();
    return true;
}

// Leaves the cleanup to reject(), so other ways of rejecting the dialog cancel the record too.
void MasterRecordEditor::CancelExitClick()
{
    reject();
}

void MasterRecordEditor::reject()
{
    // The pending record is cancelled, so a later save of the caller's list
    // cannot post what was typed here.
    if (TDataSet *ds = dataSet(); ds && isEditState(ds->State()))
        ds->Cancel();
    TFrmABase::reject();
}

} // namespace qz
