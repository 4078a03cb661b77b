/*
 * Runs the tools and keys of a list whose reading, editor and deletion come from the subclass
 * through openList(), editRecord() and removeRecord(). Adding, editing, querying and deleting each
 * ask for a right under the window title first, so a changed title asks for other rights. After an
 * editor closes or a deletion succeeds the whole list is read again, so a condition from the find
 * dialog does not outlive a change.
 */
#include "app/shell/widgets/KeyedListWindow.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "platform/Database.h"
#include "platform/MessageService.h"

#include <QToolButton>

namespace qz {

TKeyedListWindow::TKeyedListWindow(const QString &findPage, QWidget *parent)
    : TListWindow(parent), m_findPage(findPage)
{
    onKey(Qt::Key_F2, [this] { BtnAddClick(); });
    onKey(Qt::Key_F3, [this] { BtnEditClick(); });
    onKey(Qt::Key_F5, [this] { BtnQueryClick(); });
}

void TKeyedListWindow::addListTools()
{
    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { BtnEditClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtnPrintClick(); });
}

void TKeyedListWindow::readOnFirstShow()
{
    openList(QString(), {});
}

void TKeyedListWindow::BtnAddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    // The editor is modal, so the list is read after it closes, whether or not anything was saved.
    editRecord(QString());
    openList(QString(), {});
}

void TKeyedListWindow::BtnEditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    const QString key = currentKey();
    if (key.isEmpty())
        return;
    editRecord(key);
    openList(QString(), {});
}

void TKeyedListWindow::BtnQueryClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QueryCondition found = TFrmFind::Ask(m_findPage, this);
    if (found.isCancelled())
        return;
    openList(found.whereClause(), found.whereClause().isEmpty() ? QVariantList() : found.values);
}

void TKeyedListWindow::BtnDeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")))
        return;
    const QString key = currentKey();
    if (key.isEmpty())
        return;
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    try {
        Database &db = AccountDatabase();
        // The whole removal runs in one unit. An exception from it, or from getting the database,
        // gives the fixed message and returns before the reread, so the rows on screen stay.
        runUnit(db, [&](Transaction &tx) { removeRecord(tx, key); });
    } catch (const std::exception &) {
        showMessage(QString(), QStringLiteral("删除失败！"), MsgKind::Error, MsgOk);
        return;
    }
    openList(QString(), {});
}

} // namespace qz
