#include "app/stock/widgets/CategoryWindows.h"

#include "app/shell/DmData.h"
#include "app/stock/MasterError.h"
#include "app/stock/MaterialCategories.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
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

// The categories' help: the topic lbxz.htm of Peltosoft.chm in the program
// folder. Help opens as the main menu's 系统帮助 opens it, with the desktop's
// default action for the file; that action takes a file, and a .chm topic
// has no address outside its own viewer ("file::topic" is HH.exe's), so the
// help file opens at its start. Without that file the program's help
// (Qelmrhelp.chm, the one 系统帮助 opens) does; without either nothing opens.
QString helpFile()
{
    for (const char *name : {"Peltosoft.chm", "Qelmrhelp.chm"})
        if (const QString path = AppFilePath(QString::fromLatin1(name)); QFileInfo::exists(path))
            return path;
    return QString();
}

} // namespace

// ------------------------------------------------------------------- entry

TFrmSortSetEditpj::TFrmSortSetEditpj(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmSortSetEditpj"));
    setWindowTitle(QStringLiteral("材料分类"));
    pnlleft()->hide();
    resize(320, 150);
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    m_code = new QLineEdit(client());
    m_name = new QLineEdit(client());
    form->addRow(QStringLiteral("分类编号"), m_code);
    form->addRow(QStringLiteral("分类名称"), m_name);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *ok = new QPushButton(QStringLiteral("确定"), client());
    auto *cancel = new QPushButton(QStringLiteral("取消"), client());
    for (QPushButton *b : {ok, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSortSetEditpj::showEvent(QShowEvent *event)
{
    m_code->setText(CategoryCode);
    m_name->setText(CategoryName);
    TFrmABase::showEvent(event);
}

void TFrmSortSetEditpj::OkClick()
{
    CategoryCode = m_code->text();
    CategoryName = m_name->text();
    accept();
}

bool TFrmSortSetEditpj::FormKeyDown(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    if (isEnterKey(event) && (focus == m_code || focus == m_name)) {
        focusNextControl();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

// ------------------------------------------------------------------ dialog

TFrmSortSetpj::TFrmSortSetpj(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmSortSetpj"));
    setWindowTitle(QStringLiteral("材料分类"));
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    auto *toolbar = new QHBoxLayout;
    const auto button = [&](const QString &caption) {
        auto *b = new QPushButton(caption, client());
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
    m_help->hide();
    connect(m_help, &QPushButton::clicked, this, [this] { HelpClick(); });
    toolbar->addStretch(1);
    layout->addLayout(toolbar);

    auto *split = new QSplitter(client());
    m_tree = new CategoryTreeWidget(split);
    m_children = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_children);
    m_grid = makeDataGrid(split, QStringLiteral("DBGrid1"), m_source,
                          {{QStringLiteral("SortCode"), QStringLiteral("配件分类编号")},
                           {QStringLiteral("SortName"), QStringLiteral("配件分类名称")}});
    layout->addWidget(split, 1);
    layout->addWidget(new QLabel(QStringLiteral("说明：双击所选类别或按确定选定退出！"), client()));

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { TreeClick(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { PickFromTree(); });
    m_grid->OnDblClick = [this](QObject *) { PickFromGrid(); };
}

void TFrmSortSetpj::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    LoadTree();
    if (QTreeWidgetItem *root = m_tree->rootItem())
        root->setExpanded(true);
}

void TFrmSortSetpj::LoadTree()
{
    try {
        m_tree->load(AccountDatabase(), false);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    PickedSortCode.clear();
    PickedSortName.clear();
    listChildren(QString::fromLatin1(CategoryTree::RootKey));
}

void TFrmSortSetpj::listChildren(const QString &key)
{
    try {
        openStatement(*m_children, {QStringLiteral("SELECT * FROM tMaterialSort WHERE ParentKey = ? ORDER BY sKey"), {key}});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmSortSetpj::TreeClick(QTreeWidgetItem *item)
{
    if (item)
        listChildren(CategoryTreeWidget::keyOf(item));
}

void TFrmSortSetpj::PickFromTree()
{
    PickedSortCode.clear();
    PickedSortName.clear();
    PickedSortKey.clear();
    if (QTreeWidgetItem *item = m_tree->currentItem()) {
        PickedSortKey = CategoryTreeWidget::keyOf(item);
        try {
            const CategoryRow row = MaterialCategories(AccountDatabase()).row(PickedSortKey);
            PickedSortCode = row.code; // the root has no row: both stay empty
            PickedSortName = row.name;
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    accept();
}

void TFrmSortSetpj::PickFromGrid()
{
    PickedSortCode.clear();
    PickedSortName.clear();
    PickedSortKey.clear();
    if (m_children->Active() && !m_children->IsEmpty()) {
        PickedSortCode = m_children->FindField(QStringLiteral("SortCode"))->AsString();
        PickedSortName = m_children->FindField(QStringLiteral("SortName"))->AsString();
        PickedSortKey = m_children->FindField(QStringLiteral("sKey"))->AsString();
    }
    accept();
}

void TFrmSortSetpj::AddClick()
{
    QTreeWidgetItem *parent = m_tree->currentItem();
    if (!parent) {
        ShowInfo(QStringLiteral("请选择左边父类别名称!"));
        return;
    }
    TFrmSortSetEditpj entry(this);
    if (entry.exec() != QDialog::Accepted || entry.CategoryCode.trimmed().isEmpty())
        return;
    const QString parentKey = CategoryTreeWidget::keyOf(parent);
    try {
        Database &db = AccountDatabase();
        Transaction tx(db);
        const QString key = MaterialCategories(db).add(tx, parentKey, entry.CategoryCode, entry.CategoryName);
        tx.commit();
        m_tree->addCategory(parent, key, CategoryTree::nodeText(entry.CategoryCode.trimmed(), entry.CategoryName.trimmed()));
        listChildren(parentKey);
    } catch (const MasterError &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &) {
        showMessage(QString(), kSaveFailed, MsgKind::Error, MsgOk);
    }
}

void TFrmSortSetpj::EditClick()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    const QString key = CategoryTreeWidget::keyOf(item);
    if (!item || item == m_tree->rootItem())
        return;
    try {
        Database &db = AccountDatabase();
        MaterialCategories categories(db);
        const CategoryRow row = categories.row(key);
        TFrmSortSetEditpj entry(this);
        entry.CategoryCode = row.code;
        entry.CategoryName = row.name;
        if (entry.exec() != QDialog::Accepted)
            return;
        Transaction tx(db);
        categories.edit(tx, key, entry.CategoryCode, entry.CategoryName);
        tx.commit();
        item->setText(0, CategoryTree::nodeText(entry.CategoryCode.trimmed(), entry.CategoryName.trimmed()));
        if (item->parent())
            listChildren(CategoryTreeWidget::keyOf(item->parent()));
    } catch (const std::exception &) {
        showMessage(QString(), kSaveFailed, MsgKind::Error, MsgOk);
    }
}

void TFrmSortSetpj::DeleteClick()
{
    BeforeDelete();
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item == m_tree->rootItem())
        return;
    if (!askOkCancel(QStringLiteral("提示！"),
                     QStringLiteral("请不要随意删除,否则会影响正常运行,是否确定删除此类及其所有子类？"), true))
        return;
    try {
        Database &db = AccountDatabase();
        Transaction tx(db);
        MaterialCategories(db).remove(tx, CategoryTreeWidget::keyOf(item));
        tx.commit();
        QTreeWidgetItem *parent = item->parent();
        delete item;
        if (parent)
            listChildren(CategoryTreeWidget::keyOf(parent));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmSortSetpj::HelpClick()
{
    if (const QString file = helpFile(); !file.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

bool TFrmSortSetpj::FormKeyDown(QKeyEvent *event)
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
