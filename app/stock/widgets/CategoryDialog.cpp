/*
 * Shows a category table as a tree beside a grid of one category's children, lets the operator
 * change it through a small entry window, and hands a choice back to its caller. The derived
 * dialog supplies the store, the entry window and the help path. Selecting a tree item reopens the
 * grid's query with that item's key. Adding, editing and deleting write in a unit of work first
 * and touch the tree only after it succeeds, so a failed write leaves the items as they were.
 */
#include "app/stock/widgets/CategoryDialog.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/OkCancelButtons.h"
#include "app/stock/MasterError.h"
#include "app/stock/MaterialCategories.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "app/documents/DocumentError.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QUrl>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");

} // namespace

// ------------------------------------------------------------------- entry

TCategoryEntry::TCategoryEntry(const QString &objectName, const QString &caption, QWidget *parent)
    : TFrmABase(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    pnlleft()->hide();
    resize(320, 150);
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    m_code = new QLineEdit(client());
    m_name = new QLineEdit(client());
    form->addRow(QStringLiteral("分类编号"), m_code);
    form->addRow(QStringLiteral("分类名称"), m_name);
    layout->addLayout(form);
    addOkCancelButtons(this, layout, [this] { OkClick(); });
}

// The boxes are filled at show time, not in the constructor, so a caller sets CategoryCode and
// CategoryName after creating the entry and before exec().
void TCategoryEntry::showEvent(QShowEvent *event)
{
    m_code->setText(CategoryCode);
    m_name->setText(CategoryName);
    TFrmABase::showEvent(event);
}

// The texts go back as typed, outer spaces included; trimming is left to the code that uses them.
// After a cancel both fields still hold what the caller put in.
void TCategoryEntry::OkClick()
{
    CategoryCode = m_code->text();
    CategoryName = m_name->text();
    accept();
}

// Enter in either box moves the focus on and is consumed here, so it does not reach the base
// class's key handling.
bool TCategoryEntry::FormKeyDown(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    if (isEnterKey(event) && (focus == m_code || focus == m_name)) {
        focusNextControl();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

// ------------------------------------------------------------------ dialog

TCategoryDialog::TCategoryDialog(const CategoryDialogTexts &texts, QWidget *parent)
    : TFrmABase(parent), m_refusalTitle(texts.refusalTitle)
{
    setObjectName(texts.objectName);
    setWindowTitle(texts.caption);
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    auto *toolbar = new QHBoxLayout;
    const auto button = [&](const QString &caption) {
        auto *b = new QPushButton(caption, client());
        // Push buttons in a QDialog are auto-default, which would let Enter press one of them;
        // with that off, Enter in the tree can serve as a pick.
        b->setAutoDefault(false);
        toolbar->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("新增(&A)")), &QPushButton::clicked, this, [this] { AddClick(); });
    connect(button(QStringLiteral("修改(&E)")), &QPushButton::clicked, this, [this] { EditClick(); });
    connect(button(QStringLiteral("删除(&D)")), &QPushButton::clicked, this, [this] { DeleteClick(); });
    connect(button(QStringLiteral("确定(&O)")), &QPushButton::clicked, this, [this] { PickFromTree(); });
    connect(button(QStringLiteral("退出(&E)")), &QPushButton::clicked, this, &QDialog::reject);
    m_help = button(QStringLiteral("帮助(&H)"));
    connect(m_help, &QPushButton::clicked, this, [this] { HelpClick(); });
    toolbar->addStretch(1);
    layout->addLayout(toolbar);

    auto *split = new QSplitter(client());
    m_tree = new CategoryTreeWidget(split);
    m_children = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_children);
    m_grid = makeDataGrid(split, QStringLiteral("DBGrid1"), m_source,
                          {{QStringLiteral("SortCode"), texts.codeColumn}, {QStringLiteral("SortName"), texts.nameColumn}});
    layout->addWidget(split, 1);
    layout->addWidget(new QLabel(QStringLiteral("说明：双击所选类别或按确定选定退出！"), client()));

    // currentItemChanged also fires for keyboard moves, so the grid follows the arrow keys as well
    // as the mouse.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { TreeClick(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { PickFromTree(); });
    m_grid->OnDblClick = [this](QObject *) { PickFromGrid(); };
}

// Loading waits for the first show because LoadTree() needs categories(), which is pure virtual
// and cannot be called from this constructor. Later shows keep the tree and its selection.
void TCategoryDialog::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    LoadTree();
}

// Runs before every pick, so a dialog shown a second time cannot return the earlier choice.
void TCategoryDialog::clearPicked()
{
    PickedSortCode.clear();
    PickedSortName.clear();
    PickedSortKey.clear();
}

void TCategoryDialog::LoadTree()
{
    clearPicked();
    try {
        m_tree->setTree(categories(AccountDatabase())->tree());
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // The top level is listed by its fixed key, not through the selection, since a rebuilt tree
    // need not have a current item.
    listChildren(QString::fromLatin1(CategoryTree::RootKey));
}

// The table name is placed in the text because SQL cannot bind an identifier; the key is bound as
// a parameter. All columns are selected since PickFromGrid() needs sKey, which the grid does not
// show.
void TCategoryDialog::listChildren(const QString &key)
{
    try {
        const QString table = categories(AccountDatabase())->table();
        openStatement(*m_children,
                      {QStringLiteral("SELECT * FROM %1 WHERE ParentKey = ? ORDER BY sKey").arg(table), {key}});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Qt passes null when no item is current any more, for example while the tree is emptied; the grid
// then keeps its list.
void TCategoryDialog::TreeClick(QTreeWidgetItem *item)
{
    if (item)
        listChildren(CategoryTreeWidget::keyOf(item));
}

// Reads code and name from the store by key, because the tree item holds only the key and a
// combined text. With no current item the dialog still closes as accepted, with all three fields
// empty, so callers must check the fields and not just the result.
void TCategoryDialog::PickFromTree()
{
    clearPicked();
    if (QTreeWidgetItem *item = m_tree->currentItem()) {
        PickedSortKey = CategoryTreeWidget::keyOf(item);
        try {
            const CategoryRow row = categories(AccountDatabase())->row(PickedSortKey);
            PickedSortCode = row.code; // the root has no row: both stay empty
            PickedSortName = row.name;
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    accept();
}

// Takes the query's current record. The check for an open, non-empty query comes first because
// there is no record to read otherwise; the dialog then closes with nothing picked.
void TCategoryDialog::PickFromGrid()
{
    clearPicked();
    if (m_children->Active() && !m_children->IsEmpty()) {
        PickedSortCode = m_children->FindField(QStringLiteral("SortCode"))->AsString();
        PickedSortName = m_children->FindField(QStringLiteral("SortName"))->AsString();
        PickedSortKey = m_children->FindField(QStringLiteral("sKey"))->AsString();
    }
    accept();
}

// The new category goes under the selected item, and the root counts as a parent, so selecting it
// adds at the top level.
void TCategoryDialog::AddClick()
{
    QTreeWidgetItem *parent = m_tree->currentItem();
    if (!parent) {
        ShowInfo(QStringLiteral("请选择左边父类别名称!"));
        return;
    }
    // The entry may also have this dialog as its Qt parent; destroying it here first detaches it
    // from that parent, so it is not deleted twice.
    const std::unique_ptr<TCategoryEntry> entry = newEntry();
    // A code of spaces only ends the action like a cancel, without a message.
    if (entry->exec() != QDialog::Accepted || entry->CategoryCode.trimmed().isEmpty())
        return;
    const QString parentKey = CategoryTreeWidget::keyOf(parent);
    try {
        Database &db = AccountDatabase();
        // The store assigns the key inside the unit of work. The new tree item must carry this
        // key, since later listing, editing and deleting find the category by it.
        const QString key = runUnit(db, [&](Transaction &tx) {
            return categories(db)->add(tx, parentKey, entry->CategoryCode, entry->CategoryName);
        });
        m_tree->addCategory(parent, key, CategoryTree::nodeText(entry->CategoryCode.trimmed(), entry->CategoryName.trimmed()));
        listChildren(parentKey);
    } catch (const MasterError &e) {
        showMessage(m_refusalTitle, e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
    }
}

// The root is left out because it has no row in the table to edit.
void TCategoryDialog::EditClick()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item == m_tree->rootItem())
        return;
    const QString key = CategoryTreeWidget::keyOf(item);
    try {
        Database &db = AccountDatabase();
        const std::unique_ptr<CategoryStore> store = categories(db);
        // Code and name are read afresh from the table, so the entry starts from the stored values
        // and not from the tree's combined text.
        const CategoryRow row = store->row(key);
        const std::unique_ptr<TCategoryEntry> entry = newEntry();
        entry->CategoryCode = row.code;
        entry->CategoryName = row.name;
        if (entry->exec() != QDialog::Accepted)
            return;
        runUnit(db, [&](Transaction &tx) { store->edit(tx, key, entry->CategoryCode, entry->CategoryName); });
        item->setText(0, CategoryTree::nodeText(entry->CategoryCode.trimmed(), entry->CategoryName.trimmed()));
        // The edited category is a row in its parent's list, so that list is reopened, although
        // the tree selection stays on the category itself.
        if (item->parent())
            listChildren(CategoryTreeWidget::keyOf(item->parent()));
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
    }
}

void TCategoryDialog::DeleteClick()
{
    // The hook runs before the selection is read, so an override may still change the selection;
    // it also runs when nothing is deleted afterwards.
    BeforeDelete();
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item == m_tree->rootItem())
        return;
    if (!askOkCancel(QStringLiteral("提示！"),
                     QStringLiteral("请不要随意删除,否则会影响正常运行,是否确定删除此类及其所有子类？"), true))
        return;
    try {
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) { categories(db)->remove(tx, CategoryTreeWidget::keyOf(item)); });
        // The parent is fetched before the item is deleted, as the item cannot be asked
        // afterwards. Deleting it also removes its child items, and Qt may move the selection and
        // refill the grid, so the parent's list is opened last.
        QTreeWidgetItem *parent = item->parent();
        delete item;
        if (parent)
            listChildren(CategoryTreeWidget::keyOf(parent));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TCategoryDialog::HelpClick()
{
    if (const QString file = helpFile(); !file.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

// F1 is handled apart from the help button, so it works in dialogs that hide the button.
bool TCategoryDialog::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        HelpClick();
        return true;
    }
    if (isEnterKey(event) && QApplication::focusWidget() == m_tree) {
        PickFromTree();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

} // namespace qz
