/*
 * Lists one table through a single query that also takes the changes: SaveClick() posts to it and
 * DeleteClick() removes its current row. A subclass puts the window together from the grid, tab
 * and button helpers, and the tabs must exist before pages are added or EditClick() runs. Changing
 * a record's code takes a separate path: runCodeChange() renames it in the database inside a unit
 * and then has the list read again.
 */
#include "app/shell/widgets/MasterListWindow.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzImportWizard.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/Field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace qz {

TMasterListWindow::TMasterListWindow(const QString &table, const QString &findPage, QWidget *parent)
    : TListWindow(parent), m_table(table), m_findPage(findPage)
{
    onKey(Qt::Key_F2, [this] { AddClick(); });
    onKey(Qt::Key_F3, [this] { EditClick(); });
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
}

TQZDBGrid *TMasterListWindow::makeListGrid(QWidget *parent, const QList<GridColumnDef> &columns, TitleClick title)
{
    m_grid = makeDataGrid(parent, QStringLiteral("DBGrid1"), m_source, columns);
    m_grid->OnDblClick = [this](QObject *) { EditClick(); };
    if (title == TitleClick::Sorts)
        m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    return m_grid;
}

QTabWidget *TMasterListWindow::makeEditTabs(QWidget *parent)
{
    // addEditPage() and EditClick() use this pointer unchecked, so call this before either can
    // run.
    m_tabs = new QTabWidget(parent);
    return m_tabs;
}

QWidget *TMasterListWindow::addEditPage(const QString &caption, QLayout *fields)
{
    auto *page = new QWidget(m_tabs);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->addLayout(fields, 1);
    m_tabs->addTab(page, caption);
    return page;
}

void TMasterListWindow::addChangeButton(QWidget *page)
{
    // A page whose layout is not a box layout gets no button. Pages from addEditPage() have a
    // horizontal one, so the button lands to the right of the fields, at the top.
    if (auto *pageLayout = qobject_cast<QBoxLayout *>(page->layout()))
        pageLayout->addWidget(makeChangeButton(page), 0, Qt::AlignTop);
}

QPushButton *TMasterListWindow::makeChangeButton(QWidget *parent)
{
    auto *change = new QPushButton(QStringLiteral("更改"), parent);
    change->setAutoDefault(false);
    connect(change, &QPushButton::clicked, this, [this] { ChangeCodeClick(); });
    return change;
}

void TMasterListWindow::addCommandButtons(std::initializer_list<Command> commands)
{
    for (Command command : commands) {
        switch (command) {
        case Command::Add:
            connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { AddClick(); });
            break;
        case Command::Edit:
            connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { EditClick(); });
            break;
        case Command::Save:
            connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { SaveClick(); });
            break;
        case Command::Delete:
            connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { DeleteClick(); });
            break;
        case Command::Query:
            // F5 is bound only for windows that offer 查询, while F2 and F3 are bound in the
            // constructor whether or not their buttons are added.
            onKey(Qt::Key_F5, [this] { QueryClick(); });
            connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { QueryClick(); });
            break;
        case Command::Print:
            connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { PrintClick(); });
            break;
        }
    }
}

QToolButton *TMasterListWindow::addImportButton()
{
    QToolButton *import = addToolButton(QStringLiteral("导入数据"));
    connect(import, &QToolButton::clicked, this, [this] {
        // Importing adds rows, so it asks for the right to add. The grid is looked up at the
        // click, so it may be made after this button.
        if (CheckShellRight(windowTitle(), QStringLiteral("增加")))
            ShowImport(m_grid, QStringLiteral("Share"), m_table);
    });
    return import;
}

void TMasterListWindow::setFirstList(bool needsQueryRight, const QString &orderBy)
{
    m_firstListNeedsRight = needsQueryRight;
    // Takes the bare column list: "Code" becomes " ORDER BY Code", its leading space separating it
    // from the table name. It serves the first list only, so it must be set before the first show.
    m_firstListOrder = orderBy.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + orderBy;
}

void TMasterListWindow::readOnFirstShow()
{
    const QString all = QStringLiteral("SELECT * FROM ") + m_table;
    const bool mayList = !m_firstListNeedsRight || CheckShellRight(windowTitle(), QStringLiteral("查询"), false);
    try {
        // Without the right the query is still opened, on a condition that selects no rows, so its
        // columns are there and Active() holds.
        openStatement(*m_query, {mayList ? all + m_firstListOrder : all + QStringLiteral(" WHERE 1 = 0"), {}});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TMasterListWindow::AddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    openNewEntry();
}

void TMasterListWindow::EditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    m_tabs->setCurrentIndex(0);
    // The focus widget is optional; without one only the first page is brought forward.
    if (m_editFocus)
        m_editFocus->setFocus();
}

void TMasterListWindow::SaveClick()
{
    try {
        // With no edit or insert pending there is nothing to post, and the click does nothing.
        if (isEditState(m_query->State()))
            m_query->Post();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TMasterListWindow::DeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")))
        return;
    // Checked before the question, so nobody is asked to confirm deleting from an empty list.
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

void TMasterListWindow::QueryClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QueryCondition c = TFrmFind::Ask(m_findPage, this);
    if (c.isCancelled())
        return;
    try {
        // Replaces the statement of the first list, including its ORDER BY. The values are left
        // out when the condition is empty, as there is then nothing to bind them to.
        openStatement(*m_query, {QStringLiteral("SELECT * FROM ") + m_table + c.whereClause(),
                                 c.isEmpty() ? QVariantList() : c.values});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TMasterListWindow::PrintClick()
{
    PrintReport(windowTitle(), m_query);
}

void TMasterListWindow::rereadAfterCodeChange()
{
    m_query->Requery();
}

// Catches nothing: an exception from the lookup, the post or the rename goes to the caller and
// skips the reread. showCodeChangeFailure() can turn it into a message there.
void TMasterListWindow::runCodeChange(const CodeChange &steps)
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("更改编号")))
        return;
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    Database &db = AccountDatabase();
    // Read before the dialog opens and before any pending edit is posted, so the usage check and
    // the rename work on the same code.
    const QString oldCode = m_query->FindField(steps.keyField)->AsString();
    // The question comes only for a code in use; an unused one goes straight to the dialog.
    // Refusing here or cancelling the dialog leaves the record and any pending edit untouched.
    if (steps.inUse(db, oldCode) && !askOkCancel(QStringLiteral("询问"), steps.inUseQuestion, false))
        return;
    TFrmAEditCode dialog(this);
    dialog.setWindowTitle(steps.dialogTitle);
    dialog.LbCap()->setText(steps.codeCaption);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Values typed into the row are stored before the rename, as the reread afterwards fetches the
    // rows anew from the database.
    if (isEditState(m_query->State()))
        m_query->Post();
    runUnit(db, [&](Transaction &tx) { steps.rename(tx, db, oldCode, dialog.NewCode()); });
    // The code was changed in the database: read the list again.
    rereadAfterCodeChange();
}

void TMasterListWindow::showCodeChangeFailure(const std::exception &e, const QString &failureText)
{
    // A given text replaces the details of the exception; with an empty one the exception itself
    // is shown.
    if (failureText.isEmpty())
        showDataError(e);
    else
        showMessage(QString(), failureText, MsgKind::Error, MsgOk);
}

} // namespace qz
