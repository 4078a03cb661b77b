/*
 * Keeps the staff records of t_MainWorker through two windows, a list with an edit page and a
 * dialog for new entries, both laid out from the one table kFields. The list hands its own query
 * to the dialog when a new entry is opened, and posts edits of existing rows itself in SaveClick.
 * The two paths treat names differently: the dialog asks Staff through checkNewKey, while the list
 * lets Post fail on the table's constraint and turns that failure into a message.
 */
#include "app/front/widgets/WorkerWindows.h"

#include "app/front/Staff.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFormLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qz {

namespace {

struct WorkerField {
    const char *label;
    const char *field;
};

// The order here is the order of the dialog's edits, the grid's columns and the rows of the edit
// page. MainWorker has to stay first, because TFrmAWorker keeps the first edit it makes as m_name
// and gives it the focus.
const WorkerField kFields[] = {
    {"员工姓名", "MainWorker"}, {"性别", "Sex"},      {"员工类型", "Workertype"}, {"基本工资", "Salary"},
    {"身份证号", "IDCard"},     {"电话", "Tel"},      {"地址", "Addr"},           {"生日", "BornDate"},
    {"进厂日期", "InDate"},     {"离厂日期", "OutDate"}, {"备注", "Remark"},      {"离职", "IsStop"},
};

// The 员工类型 edit opens the shared lookup of its field.
void withTypeLookup(TQZDBEDIT *edit)
{
    edit->setDataType(edtFind);
    // The edit is also the context object, so the connection ends with it. The field is asked for
    // at each click, and an edit without a field ignores the button.
    QObject::connect(edit, &TQZEdit::buttonClicked, edit, [edit] {
        if (TField *f = edit->GetField())
            ShowFieldLookup(f);
    });
}

} // namespace

TFrmAWorkerEdit::TFrmAWorkerEdit(QWidget *parent)
    : RecordEntryDialog(QStringLiteral("录入员工档案"), QStringLiteral("t_MainWorker"), QStringLiteral("MainWorker"), parent)
{
    setObjectName(QStringLiteral("FrmAWorkerEdit"));
    for (const WorkerField &f : kFields) {
        TQZDBEDIT *edit = addEdit(QString::fromUtf8(f.label), QString::fromLatin1(f.field));
        if (qstrcmp(f.field, "Workertype") == 0) {
            // The lookup is connected before TypeChosen. Qt runs directly connected slots in the
            // order of connection, so ShowFieldLookup has returned by the time TypeChosen reads
            // the field.
            withTypeLookup(edit);
            connect(edit, &TQZEdit::buttonClicked, this, [this] { TypeChosen(); });
        }
    }
}

void TFrmAWorkerEdit::TypeChosen()
{
    // The coefficients come from the worker whose name is the chosen type
    // (usually there is none, and nothing is copied).
    TDataSet *ds = dataSet();
    TField *type = ds ? ds->FindField(QStringLiteral("Workertype")) : nullptr;
    if (!type || type->AsString().trimmed().isEmpty())
        return;
    try {
        SqlQuery q(AccountDatabase(), QStringLiteral("SELECT Xmtcxs, Cptcxs FROM t_MainWorker WHERE MainWorker = ?"));
        q.exec({type->AsString().trimmed()});
        if (!q.next())
            return;
        // A row already being inserted or edited is left in its state; only a row that is merely
        // shown has to be switched to editing before its fields are written.
        if (!isEditState(ds->State()))
            ds->Edit();
        ds->FindField(QStringLiteral("Xmtcxs"))->setValue(q.value(0));
        ds->FindField(QStringLiteral("Cptcxs"))->setValue(q.value(1));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAWorkerEdit::checkNewKey(const QString &name)
{
    Staff(AccountDatabase()).checkNewName(name);
}

TFrmAWorker::TFrmAWorker(QWidget *parent) : TMasterListWindow(QStringLiteral("t_MainWorker"), QString(), parent)
{
    setObjectName(QStringLiteral("FrmAWorker"));
    setWindowTitle(QStringLiteral("员工档案"));
    setFirstList(false, QStringLiteral("MainWorker"));

    auto *layout = new QVBoxLayout(body());
    QList<GridColumnDef> columns;
    for (const WorkerField &f : kFields)
        columns << GridColumnDef{QString::fromLatin1(f.field), QString::fromUtf8(f.label)};
    layout->addWidget(makeListGrid(body(), columns), 1);

    layout->addWidget(makeEditTabs(body()));
    auto *form = new QFormLayout;
    addEditPage(QStringLiteral("员工编辑"), form);
    for (const WorkerField &f : kFields) {
        TQZDBEDIT *edit = addFieldRow(form, QString::fromUtf8(f.label), listSource(), QString::fromLatin1(f.field));
        if (!m_name)
            m_name = edit;
        // Only the lookup is attached on this page. Choosing a type here does not copy the
        // coefficients, as it does in the entry dialog.
        if (qstrcmp(f.field, "Workertype") == 0)
            withTypeLookup(edit);
    }
    setEditFocus(m_name);

    addCommandButtons({Command::Add, Command::Edit, Command::Save, Command::Delete, Command::Print});
}

void TFrmAWorker::openNewEntry()
{
    TFrmAWorkerEdit editor(this);
    editor.editNew(QryMain());
    editor.exec();
}

void TFrmAWorker::SaveClick()
{
    try {
        // Saving with no edit or insert under way does nothing.
        if (!isEditState(QryMain()->State()))
            return;
        // This comes before the name is read, so that the trim below works on the updated record.
        // The field is written only when trimming changes it: " Li " is stored as "Li", while "Li"
        // is not touched.
        QryMain()->UpdateRecord();
        if (TField *name = QryMain()->FindField(QStringLiteral("MainWorker")); name && name->AsString() != name->AsString().trimmed())
            name->setAsString(name->AsString().trimmed());
        QryMain()->Post();
    } catch (const DbError &e) {
        if (e.isConstraint())
            showMessage(QString(), Staff::duplicateMessage(), MsgKind::Information, MsgOk);
        else
            showDataError(e);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

} // namespace qz
