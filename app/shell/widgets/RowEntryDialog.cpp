/*
 * Edits the rows of a bound data set one at a time, but stores and deletes them through storeRow
 * and removeRow instead of posting the data set. bindRows attaches the rows and can start a new
 * one; the add and save buttons share saveCurrent, which stores the row, cancels the pending copy
 * and calls afterStored. A refused or failed save is shown and leaves the dialog open with the row
 * still pending.
 */
#include "app/shell/widgets/RowEntryDialog.h"

#include "app/shell/RuleRefusal.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

RowEntryDialog::RowEntryDialog(const QString &caption, QWidget *parent)
    : TFrmABase(parent), m_source(new TDataSource(this))
{
    setWindowTitle(caption);
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    // The tool row must exist, with its stretch, before the first addTool call, which inserts
    // relative to that stretch.
    m_tools = new QHBoxLayout;
    m_tools->addStretch(1);
    layout->addLayout(m_tools);
    connect(addTool(QStringLiteral("增加"), QStringLiteral("BtnAdd")), &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(addTool(QStringLiteral("删除"), QStringLiteral("btnDelete")), &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(addTool(QStringLiteral("退出"), QStringLiteral("BtnClose")), &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    connect(addTool(QStringLiteral("保存"), QStringLiteral("SpeedButton1")), &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    m_form = new QFormLayout;
    layout->addLayout(m_form, 1);
}

QPushButton *RowEntryDialog::addTool(const QString &caption, const QString &name)
{
    auto *b = new QPushButton(caption, client());
    b->setObjectName(name);
    b->setAutoDefault(false);
    // The stretch is always the last item, so buttons line up from the left in the order of the
    // calls: with only the stretch count() is 1 and the button goes to index 0, the next one to
    // index 1.
    m_tools->insertWidget(m_tools->count() - 1, b); // before the stretch
    return b;
}

TQZDBEDIT *RowEntryDialog::addEdit(const QString &label, const QString &field)
{
    TQZDBEDIT *edit = addFieldRow(m_form, label, m_source, field);
    // Remembered so that edit() can find the control by field name later.
    m_edits << edit;
    return edit;
}

// Compares the names exactly, case included, and returns nullptr if no edit is bound to that
// field.
TQZDBEDIT *RowEntryDialog::edit(const QString &field) const
{
    for (TQZDBEDIT *e : m_edits)
        if (e->DataField() == field)
            return e;
    return nullptr;
}

// Gives the edit a button that opens a menu of fixed texts. The choice is written to the field and
// not to the edit, so the data set knows of the change.
void RowEntryDialog::pickFromMenu(TQZDBEDIT *edit, const QStringList &choices)
{
    edit->setDataType(edtFind);
    connect(edit, &TQZEdit::buttonClicked, this, [this, edit, choices] {
        // exec() blocks until the menu closes, so a menu on the stack lives long enough for its
        // actions to run.
        QMenu menu(edit);
        for (const QString &choice : choices)
            menu.addAction(choice, this, [edit, choice] {
                // Asked for at the time of the choice, because bindRows may have attached another
                // data set since the connection was made.
                TField *f = edit->GetField();
                if (!f)
                    return;
                try {
                    if (!isEditState(f->DataSet()->State()))
                        f->DataSet()->Edit();
                    f->setAsString(choice);
                } catch (const std::exception &e) {
                    showDataError(e);
                }
            });
        menu.exec(edit->mapToGlobal(QPoint(0, edit->height())));
    });
}

// Enter in `from` acts like the add button. The focus moves to `nextField` only if the row was
// stored; after a refusal it is not moved. The target is looked up by name at that moment, so its
// edit may be added after this call, but it must exist by then.
void RowEntryDialog::addOnEnter(TQZDBEDIT *from, const QString &nextField)
{
    connect(from, &QLineEdit::returnPressed, this, [this, nextField] {
        if (BtnAddClick())
            edit(nextField)->setFocus();
    });
}

// Without `add` the rows are only shown. A failure in startNewRow is displayed here and not passed
// on, so callers do not learn of it.
void RowEntryDialog::bindRows(TDataSet *ds, bool add)
{
    m_source->setDataSet(ds);
    if (!add || !ds)
        return;
    try {
        startNewRow(*ds);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

bool RowEntryDialog::saveCurrent()
{
    TDataSet *ds = m_source->DataSet();
    // An empty data set with no row being entered has nothing to store. An existing row that was
    // not changed does pass and is stored again.
    if (!ds || (!isEditState(ds->State()) && ds->IsEmpty()))
        return false;
    try {
        // Has to run before storeRow, so that what was typed last is in the record it reads.
        ds->UpdateRecord();
        QVariant id;
        const TField *idField = ds->FindField(QStringLiteral("ID"));
        // The ID is passed on only for an existing row: a row with ID 12 gives 12, while one being
        // inserted gives an invalid QVariant even if its ID field already holds something.
        if (idField && !idField->IsNull() && ds->State() != TDataSetState::dsInsert)
            id = idField->Value();
        // If this throws, the Cancel below is skipped, so the typed values remain for the user to
        // correct.
        storeRow(*ds, id);
        // Stored by the rule: the pending row of the list goes.
        if (isEditState(ds->State()))
            ds->Cancel();
        afterStored(*ds);
        return true;
    } catch (const RuleRefusal &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
        // Only a refusal by a rule gets this call; other errors are just displayed.
        afterRefused(*ds);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    return false;
}

bool RowEntryDialog::BtnAddClick()
{
    if (!saveCurrent())
        return false;
    // The same data set is bound again to start the next row. The result is true even if that
    // fails, since it tells whether the row was stored.
    bindRows(m_source->DataSet(), true);
    return true;
}

void RowEntryDialog::btnDeleteClick()
{
    TDataSet *ds = m_source->DataSet();
    if (!ds)
        return;
    try {
        // A row still being inserted has not been stored, so dropping it from the data set is
        // enough and removeRow is not called.
        if (ds->State() == TDataSetState::dsInsert) {
            ds->Cancel();
            return;
        }
        if (ds->IsEmpty())
            return;
        // The ID is read before pending changes are cancelled, while the row to delete is
        // certainly the current one.
        const QVariant id = ds->FindField(QStringLiteral("ID"))->Value();
        if (isEditState(ds->State()))
            ds->Cancel();
        removeRow(id);
        // removeRow works by ID and not through this data set, so a query is run again to make the
        // deleted row disappear from the list.
        if (auto *q = dynamic_cast<TADOQuery *>(ds))
            q->Requery();
    } catch (const RuleRefusal &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void RowEntryDialog::BtnCloseClick()
{
    // Drops a half-entered row before closing, so it does not stay pending in a data set that may
    // outlive the dialog.
    if (TDataSet *ds = m_source->DataSet(); ds && isEditState(ds->State()))
        ds->Cancel();
    reject();
}

bool RowEntryDialog::SpeedButton1Click()
{
    // Closes only after a successful save; the result tells callers which of the two happened.
    if (!saveCurrent())
        return false;
    accept();
    return true;
}

} // namespace qz
