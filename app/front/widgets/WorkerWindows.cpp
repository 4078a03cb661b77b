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
#include <QKeyEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

struct WorkerField {
    const char *label;
    const char *field;
};

const WorkerField kFields[] = {
    {"员工姓名", "MainWorker"}, {"性别", "Sex"},      {"员工类型", "Workertype"}, {"基本工资", "Salary"},
    {"身份证号", "IDCard"},     {"电话", "Tel"},      {"地址", "Addr"},           {"生日", "BornDate"},
    {"进厂日期", "InDate"},     {"离厂日期", "OutDate"}, {"备注", "Remark"},      {"离职", "IsStop"},
};

// The 员工类型 edit opens the shared lookup of its field.
void withTypeLookup(TQZDBEDIT *edit)
{
    edit->setDataType(edtFind);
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

TFrmAWorker::TFrmAWorker(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmAWorker"));
    setWindowTitle(QStringLiteral("员工档案"));
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *layout = new QVBoxLayout(body());
    QList<GridColumnDef> columns;
    for (const WorkerField &f : kFields)
        columns << GridColumnDef{QString::fromLatin1(f.field), QString::fromUtf8(f.label)};
    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, columns);
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) { EditClick(); };
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };

    m_tabs = new QTabWidget(body());
    auto *page = new QWidget(m_tabs);
    auto *form = new QFormLayout(page);
    m_name = nullptr;
    for (const WorkerField &f : kFields) {
        TQZDBEDIT *edit = addFieldRow(form, QString::fromUtf8(f.label), m_source, QString::fromLatin1(f.field));
        if (!m_name)
            m_name = edit;
        if (qstrcmp(f.field, "Workertype") == 0)
            withTypeLookup(edit);
    }
    m_tabs->addTab(page, QStringLiteral("员工编辑"));
    layout->addWidget(m_tabs);

    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { AddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { EditClick(); });
    connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { SaveClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { DeleteClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { PrintClick(); });
}

void TFrmAWorker::FormShow()
{
    if (!m_loaded) {
        m_loaded = true;
        try {
            openStatement(*m_query, {QStringLiteral("SELECT * FROM t_MainWorker ORDER BY MainWorker"), {}});
        } catch (const std::exception &e) {
            showDataError(e);
        }
        loadGridLayouts(this, windowTitle());
    }
    TFrmABusinessBase::FormShow();
}

void TFrmAWorker::hideEvent(QHideEvent *event)
{
    if (m_loaded)
        saveGridLayouts(this, windowTitle());
    TFrmABusinessBase::hideEvent(event);
}

void TFrmAWorker::AddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    TFrmAWorkerEdit editor(this);
    editor.editNew(m_query);
    editor.exec();
}

void TFrmAWorker::EditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    m_tabs->setCurrentIndex(0);
    m_name->setFocus();
}

void TFrmAWorker::SaveClick()
{
    try {
        if (!isEditState(m_query->State()))
            return;
        m_query->UpdateRecord();
        if (TField *name = m_query->FindField(QStringLiteral("MainWorker")); name && name->AsString() != name->AsString().trimmed())
            name->setAsString(name->AsString().trimmed());
        m_query->Post();
    } catch (const DbError &e) {
        if (e.isConstraint())
            showMessage(QString(), Staff::duplicateMessage(), MsgKind::Information, MsgOk);
        else
            showDataError(e);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAWorker::DeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")))
        return;
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    try {
        m_query->Delete();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAWorker::PrintClick()
{
    PrintReport(windowTitle(), m_query);
}

bool TFrmAWorker::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2) {
        AddClick();
        return true;
    }
    if (event->key() == Qt::Key_F3) {
        EditClick();
        return true;
    }
    return TFrmABusinessBase::FormKeyDown(event);
}

} // namespace qz
