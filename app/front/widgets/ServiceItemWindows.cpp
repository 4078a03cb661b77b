#include "app/front/widgets/ServiceItemWindows.h"

#include "app/front/ServiceCategories.h"
#include "app/front/ServiceItems.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/stock/MasterError.h"
#include "app/stock/MaterialMaster.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzImportWizard.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kSaveFailed = QStringLiteral("保存失败！");

// The help file the main form's 系统帮助 opens.
QString helpFile()
{
    return AppFilePath(QStringLiteral("Qelmrhelp.chm"));
}

void setIfField(TDataSet *ds, const QString &name, const QVariant &value)
{
    if (TField *f = ds->FindField(name))
        f->setValue(value);
}

// PY, WB and WBH of the item's name, which the pickers search.
void setInputCodes(TDataSet *ds)
{
    TField *name = ds->FindField(QStringLiteral("SItemName"));
    const QVariantHash codes = MaterialMaster::inputCodeColumns(name ? name->AsString().trimmed() : QString());
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        setIfField(ds, it.key(), it.value());
}

} // namespace

// ---------------------------------------------------------- new-item dialog

TFrmAServiceItemEdit::TFrmAServiceItemEdit(QWidget *parent)
    : RecordEntryDialog(QStringLiteral("录入美容项目"), QStringLiteral("tServiceItem"), QStringLiteral("SItemCode"), parent)
{
    setObjectName(QStringLiteral("FrmAServiceItemEdit"));
    addEdit(QStringLiteral("项目编码"), QStringLiteral("SItemCode"));
    addEdit(QStringLiteral("项目名称"), QStringLiteral("SItemName"));
    addEdit(QStringLiteral("外文名称"), QStringLiteral("FDescrition"));
    addEdit(QStringLiteral("标准工时"), QStringLiteral("CTime"));
    TQZDBEDIT *itime = addEdit(QStringLiteral("提成工时"), QStringLiteral("ITime"));
    itime->setDataType(edtFind);
    connect(itime, &TQZEdit::buttonClicked, this, [itime] {
        // The shared lookup has no list for this field: nothing opens.
        if (TField *f = itime->GetField())
            ShowFieldLookup(f);
    });
    addEdit(QStringLiteral("计费方式"), QStringLiteral("TimeType"));
    addEdit(QStringLiteral("标准价"), QStringLiteral("TimeAmount"));
    addEdit(QStringLiteral("最高价"), QStringLiteral("MaxTimeAmount"));
    addEdit(QStringLiteral("最低价"), QStringLiteral("MinTimeAmount"));
    addEdit(QStringLiteral("保养周期"), QStringLiteral("ReRate"));
    TQZDBEDIT *sortCode = addEdit(QStringLiteral("类别编码"), QStringLiteral("Sortcode"));
    sortCode->setDataType(edtFind);
    connect(sortCode, &TQZEdit::buttonClicked, this, [this] { CategoryClick(); });
    addEdit(QStringLiteral("类别名称"), QStringLiteral("SortName"));
    addEdit(QStringLiteral("项目分类"), QStringLiteral("Servicetype"));
    addEdit(QStringLiteral("积分值"), QStringLiteral("AddVal"));
    addEdit(QStringLiteral("积分赠送项目"), QStringLiteral("IsJfItem"));
    m_remark = addEdit(QStringLiteral("备注"), QStringLiteral("Remark"));
    m_remark->installEventFilter(this);
    addEdit(QStringLiteral("技术参数"), QStringLiteral("Remark2"));
}

TFrmAServiceItemEdit::~TFrmAServiceItemEdit()
{
    if (m_bound)
        m_bound->OnNewRecord = m_previousNewRecord;
}

void TFrmAServiceItemEdit::fillNewRecord(TDataSet *ds)
{
    setIfField(ds, QStringLiteral("TimeType"), QStringLiteral("按工时"));
    if (NewSortKey.size() > 2) {
        const CategoryRow row = ServiceCategories(AccountDatabase()).row(NewSortKey);
        setIfField(ds, QStringLiteral("Sortcode"), row.code);
        setIfField(ds, QStringLiteral("SortName"), row.name);
        setIfField(ds, QStringLiteral("Sortkey"), NewSortKey);
    }
}

void TFrmAServiceItemEdit::editNew(TDataSet *ds, const QString &code)
{
    RecordEntryDialog::editNew(ds);
    TDataSet *bound = dataSet();
    if (!bound || !isEditState(bound->State()))
        return;
    try {
        fillNewRecord(bound);
        if (!code.isEmpty())
            setIfField(bound, QStringLiteral("SItemCode"), code);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Each further record of 保存增加 starts the same way.
    m_bound = bound;
    m_previousNewRecord = bound->OnNewRecord;
    bound->OnNewRecord = [this](TDataSet *d) {
        if (m_previousNewRecord)
            m_previousNewRecord(d);
        fillNewRecord(d);
    };
}

void TFrmAServiceItemEdit::checkNewKey(const QString &code)
{
    ServiceItems(AccountDatabase()).checkNewCode(code);
    // Passed: the record is saved next, with the input codes of its name.
    if (TDataSet *ds = dataSet())
        setInputCodes(ds);
}

void TFrmAServiceItemEdit::CategoryClick()
{
    TDataSet *ds = dataSet();
    if (!ds)
        return;
    TFrmSortSet picker(this);
    picker.exec();
    if (picker.PickedSortCode.isEmpty())
        return;
    try {
        if (!isEditState(ds->State()))
            ds->Edit();
        setIfField(ds, QStringLiteral("Sortcode"), picker.PickedSortCode);
        setIfField(ds, QStringLiteral("SortName"), picker.PickedSortName);
        setIfField(ds, QStringLiteral("Sortkey"), picker.PickedSortKey);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAServiceItemEdit::MemoDblClick()
{
    TDataSet *ds = dataSet();
    TField *remark = ds ? ds->FindField(QStringLiteral("Remark")) : nullptr;
    if (!remark)
        return;
    TFrmClientMemo memo(this);
    memo.Memo1()->setPlainText(remark->AsString());
    if (memo.exec() != QDialog::Accepted)
        return;
    try {
        if (!isEditState(ds->State()))
            ds->Edit();
        remark->setAsString(memo.Memo1()->toPlainText());
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

bool TFrmAServiceItemEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_remark && event->type() == QEvent::MouseButtonDblClick) {
        MemoDblClick();
        return true;
    }
    return RecordEntryDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------- category entry

TFrmSortSetEdit::TFrmSortSetEdit(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmSortSetEdit"));
    setWindowTitle(QStringLiteral("项目分类"));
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

void TFrmSortSetEdit::showEvent(QShowEvent *event)
{
    m_code->setText(CategoryCode);
    m_name->setText(CategoryName);
    TFrmABase::showEvent(event);
}

void TFrmSortSetEdit::OkClick()
{
    CategoryCode = m_code->text();
    CategoryName = m_name->text();
    accept();
}

bool TFrmSortSetEdit::FormKeyDown(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    if (isEnterKey(event) && (focus == m_code || focus == m_name)) {
        focusNextControl();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

// --------------------------------------------------------- category window

TFrmSortSet::TFrmSortSet(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmSortSet"));
    setWindowTitle(QStringLiteral("项目分类"));
    pnlleft()->hide();
    resize(640, 460);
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
    connect(button(QStringLiteral("帮助(&H)")), &QPushButton::clicked, this, [this] { HelpClick(); });
    toolbar->addStretch(1);
    layout->addLayout(toolbar);

    auto *split = new QSplitter(client());
    m_tree = new CategoryTreeWidget(split);
    m_children = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_children);
    m_grid = makeDataGrid(split, QStringLiteral("DBGrid1"), m_source,
                          {{QStringLiteral("SortCode"), QStringLiteral("项目分类编号")},
                           {QStringLiteral("SortName"), QStringLiteral("项目分类名称")}});
    layout->addWidget(split, 1);
    layout->addWidget(new QLabel(QStringLiteral("说明：双击所选类别或按确定选定退出！"), client()));

    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { TreeClick(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { PickFromTree(); });
    m_grid->OnDblClick = [this](QObject *) { PickFromGrid(); };
}

void TFrmSortSet::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    LoadTree();
}

void TFrmSortSet::LoadTree()
{
    PickedSortCode.clear();
    PickedSortName.clear();
    PickedSortKey.clear();
    try {
        m_tree->setTree(LoadServiceCategoryTree(AccountDatabase()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
    listChildren(QString::fromLatin1(CategoryTree::RootKey));
}

void TFrmSortSet::listChildren(const QString &key)
{
    try {
        openStatement(*m_children, {QStringLiteral("SELECT * FROM tServiceSort WHERE ParentKey = ? ORDER BY sKey"), {key}});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmSortSet::TreeClick(QTreeWidgetItem *item)
{
    if (item)
        listChildren(CategoryTreeWidget::keyOf(item));
}

void TFrmSortSet::PickFromTree()
{
    PickedSortCode.clear();
    PickedSortName.clear();
    PickedSortKey.clear();
    if (QTreeWidgetItem *item = m_tree->currentItem()) {
        PickedSortKey = CategoryTreeWidget::keyOf(item);
        try {
            const CategoryRow row = ServiceCategories(AccountDatabase()).row(PickedSortKey);
            PickedSortCode = row.code; // the root has no row: both stay empty
            PickedSortName = row.name;
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    accept();
}

void TFrmSortSet::PickFromGrid()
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

void TFrmSortSet::AddClick()
{
    QTreeWidgetItem *parent = m_tree->currentItem();
    if (!parent) {
        ShowInfo(QStringLiteral("请选择左边父类别名称!"));
        return;
    }
    TFrmSortSetEdit entry(this);
    if (entry.exec() != QDialog::Accepted || entry.CategoryCode.trimmed().isEmpty())
        return;
    const QString parentKey = CategoryTreeWidget::keyOf(parent);
    try {
        Database &db = AccountDatabase();
        Transaction tx(db);
        const QString key = ServiceCategories(db).add(tx, parentKey, entry.CategoryCode, entry.CategoryName);
        tx.commit();
        m_tree->addCategory(parent, key, CategoryTree::nodeText(entry.CategoryCode.trimmed(), entry.CategoryName.trimmed()));
        listChildren(parentKey);
    } catch (const MasterError &e) {
        ShowInfo(e.message());
    } catch (const std::exception &) {
        showMessage(QString(), kSaveFailed, MsgKind::Error, MsgOk);
    }
}

void TFrmSortSet::EditClick()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item == m_tree->rootItem())
        return;
    const QString key = CategoryTreeWidget::keyOf(item);
    try {
        Database &db = AccountDatabase();
        ServiceCategories categories(db);
        const CategoryRow row = categories.row(key);
        TFrmSortSetEdit entry(this);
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

void TFrmSortSet::DeleteClick()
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
        ServiceCategories(db).remove(tx, CategoryTreeWidget::keyOf(item));
        tx.commit();
        QTreeWidgetItem *parent = item->parent();
        delete item;
        if (parent)
            listChildren(CategoryTreeWidget::keyOf(parent));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmSortSet::HelpClick()
{
    if (QFileInfo::exists(helpFile()))
        QDesktopServices::openUrl(QUrl::fromLocalFile(helpFile()));
}

bool TFrmSortSet::FormKeyDown(QKeyEvent *event)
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

// ---------------------------------------------------- batch price change

TFrmChangeBatch::TFrmChangeBatch(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmChangeBatch"));
    setWindowTitle(QStringLiteral("批量调价"));
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    auto *grid = new QGridLayout;
    const QStringList targets{QStringLiteral("标准工时="), QStringLiteral("内部工时="), QStringLiteral("标准价="),
                              QStringLiteral("最高价="), QStringLiteral("最低价=")};
    for (int r = 0; r < Rows; ++r) {
        auto *label = new QLabel(targets[r], client());
        m_sources[r] = new QComboBox(client());
        m_sources[r]->addItems({QStringLiteral("标准工时"), QStringLiteral("内部工时"), QStringLiteral("标准价"),
                                QStringLiteral("最低价"), QStringLiteral("最高价")});
        m_sources[r]->setCurrentIndex(-1);
        label->setBuddy(m_sources[r]);
        m_factors[r] = new TQZEdit(client());
        grid->addWidget(label, r, 0);
        grid->addWidget(m_sources[r], r, 1);
        grid->addWidget(new QLabel(QStringLiteral("×"), client()), r, 2);
        grid->addWidget(m_factors[r], r, 3);
    }
    layout->addLayout(grid);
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

void TFrmChangeBatch::OkClick()
{
    static const BatchPriceChange::Column targets[Rows] = {
        BatchPriceChange::StandardHours, BatchPriceChange::InternalHours, BatchPriceChange::StandardPrice,
        BatchPriceChange::HighestPrice, BatchPriceChange::LowestPrice};
    QList<BatchPriceChange::Assignment> assignments;
    for (int r = 0; r < Rows; ++r) {
        BatchPriceChange::Column source;
        if (!BatchPriceChange::columnOfCaption(m_sources[r]->currentText(), &source) || m_factors[r]->text().trimmed().isEmpty())
            continue;
        assignments << BatchPriceChange::Assignment{targets[r], source, m_factors[r]->text()};
    }
    try {
        Database &db = AccountDatabase();
        Transaction tx(db);
        BatchPriceChange::apply(tx, db, assignments);
        tx.commit();
    } catch (const MasterError &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
        return;
    } catch (const std::exception &) {
        showMessage(QString(), kSaveFailed, MsgKind::Error, MsgOk);
        return;
    }
    accept();
}

bool TFrmChangeBatch::FormKeyDown(QKeyEvent *event)
{
    if (isEnterKey(event)) {
        for (QComboBox *c : m_sources)
            if (QApplication::focusWidget() == c) {
                focusNextControl();
                return true;
            }
    }
    return TFrmABase::FormKeyDown(event);
}

// ------------------------------------------------------------- item list

QueryCondition serviceItemListCondition(const QueryCondition &find, const QString &categoryKey)
{
    QueryCondition out{find.whereClause(), {}};
    if (!out.text.isEmpty())
        out.values = find.values;
    if (categoryKey.size() > 2) {
        out.text += out.text.isEmpty() ? QStringLiteral(" Where ") : QStringLiteral(" and ");
        out.text += QStringLiteral("Sortkey LIKE ? ESCAPE '\\'");
        out.values << Dialect::prefixPattern(categoryKey);
    }
    if (out.text.isEmpty())
        out.text = QStringLiteral("1");
    return out;
}

TFrmAServiceItem::TFrmAServiceItem(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmAServiceItem"));
    setWindowTitle(QStringLiteral("美容项目"));
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *layout = new QVBoxLayout(body());
    auto *split = new QSplitter(body());
    m_tree = new CategoryTreeWidget(split);
    m_grid = makeDataGrid(split, QStringLiteral("DBGrid1"), m_source,
                          {{QStringLiteral("SItemCode"), QStringLiteral("项目编码")},
                           {QStringLiteral("SItemName"), QStringLiteral("项目名称")},
                           {QStringLiteral("CTime"), QStringLiteral("标准工时")},
                           {QStringLiteral("ITime"), QStringLiteral("提成工时")},
                           {QStringLiteral("TimeAmount"), QStringLiteral("标准价")},
                           {QStringLiteral("Servicetype"), QStringLiteral("项目分类")},
                           {QStringLiteral("MinTimeAmount"), QStringLiteral("最低价")},
                           {QStringLiteral("MaxTimeAmount"), QStringLiteral("最高价")},
                           {QStringLiteral("TimeType"), QStringLiteral("计费方式")},
                           {QStringLiteral("ReRate"), QStringLiteral("保养周期")},
                           {QStringLiteral("FDescrition"), QStringLiteral("外文名称")},
                           {QStringLiteral("Remark"), QStringLiteral("备注")},
                           {QStringLiteral("Remark2"), QStringLiteral("技术参数")}});
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    m_grid->OnDblClick = [this](QObject *) { EditClick(); };
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { TreeClick(item); });

    m_tabs = new QTabWidget(body());
    auto *page = new QWidget(m_tabs);
    auto *form = new QFormLayout(page);
    m_code = addFieldRow(form, QStringLiteral("项目编码"), m_source, QStringLiteral("SItemCode"));
    m_code->SetReadOnly(true);
    auto *rename = new QPushButton(QStringLiteral("更改"), page);
    rename->setAutoDefault(false);
    form->addRow(QString(), rename);
    connect(rename, &QPushButton::clicked, this, [this] { ChangeCodeClick(); });
    const QList<QPair<const char *, const char *>> fields{
        {"项目名称", "SItemName"},   {"外文名称", "FDescrition"}, {"标准工时", "CTime"},
        {"提成工时", "ITime"},       {"计费方式", "TimeType"},    {"标准价", "TimeAmount"},
        {"最高价", "MaxTimeAmount"}, {"最低价", "MinTimeAmount"}, {"保养周期", "ReRate"},
        {"类别编码", "Sortcode"},    {"类别名称", "SortName"},    {"项目分类", "Servicetype"},
        {"积分值", "AddVal"},        {"积分赠送项目", "IsJfItem"}, {"备注", "Remark"},
        {"技术参数", "Remark2"}};
    for (const auto &[label, field] : fields) {
        TQZDBEDIT *edit = addFieldRow(form, QString::fromUtf8(label), m_source, QString::fromLatin1(field));
        if (qstrcmp(field, "Sortcode") == 0) {
            edit->setDataType(edtFind);
            connect(edit, &TQZEdit::buttonClicked, this, [this] { CategoryClick(); });
        } else if (qstrcmp(field, "Servicetype") == 0) {
            edit->setDataType(edtFind);
            connect(edit, &TQZEdit::buttonClicked, this, [edit] {
                if (TField *f = edit->GetField())
                    ShowFieldLookup(f);
            });
        }
    }
    m_tabs->addTab(page, QStringLiteral("项目编辑"));
    layout->addWidget(m_tabs);

    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { AddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { EditClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { QueryClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { DeleteClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { PrintClick(); });
    connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { SaveClick(); });
    QToolButton *price = addToolButton(QStringLiteral("调价"));
    auto *priceMenu = new QMenu(price);
    connect(priceMenu->addAction(QStringLiteral("批量调价")), &QAction::triggered, this, [this] { BatchPriceClick(); });
    price->setMenu(priceMenu);
    price->setPopupMode(QToolButton::InstantPopup);
    // Importing writes new rows, so it asks the right to add them.
    m_import = addToolButton(QStringLiteral("导入数据"));
    connect(m_import, &QToolButton::clicked, this, [this] {
        if (CheckShellRight(windowTitle(), QStringLiteral("增加")))
            ShowImport(m_grid, QStringLiteral("Share"), QStringLiteral("tServiceItem"));
    });
}

void TFrmAServiceItem::FormShow()
{
    if (!m_loaded) {
        m_loaded = true;
        m_current = QueryCondition{QStringLiteral("1"), {}};
        if (CheckShellRight(windowTitle(), QStringLiteral("查询"), false)) {
            openList(m_current);
        } else {
            try {
                openStatement(*m_query, {QStringLiteral("SELECT * FROM tServiceItem WHERE 1 = 0"), {}});
            } catch (const std::exception &e) {
                showDataError(e);
            }
        }
        loadGridLayouts(this, windowTitle());
        try {
            m_tree->setTree(LoadServiceCategoryTree(AccountDatabase()));
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    TFrmABusinessBase::FormShow();
}

void TFrmAServiceItem::hideEvent(QHideEvent *event)
{
    if (m_loaded)
        saveGridLayouts(this, windowTitle());
    TFrmABusinessBase::hideEvent(event);
}

void TFrmAServiceItem::openList(const QueryCondition &condition)
{
    m_current = condition;
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM tServiceItem") + condition.whereClause() +
                                     QStringLiteral(" ORDER BY SItemCode"),
                                 condition.whereClause().isEmpty() ? QVariantList() : condition.values});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

QString TFrmAServiceItem::selectedCategory() const
{
    const QString key = m_tree->currentKey();
    return key.size() > 2 ? key : QString();
}

void TFrmAServiceItem::QueryClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QueryCondition found = TFrmFind::Ask(QStringLiteral("ServiceItem"), this);
    if (!found.isCancelled() && !found.isEmpty())
        FindCondition = found;
    const QString category = selectedCategory();
    if (category.isEmpty() && found.isCancelled())
        return;
    openList(serviceItemListCondition(found, category));
}

void TFrmAServiceItem::TreeClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString key = CategoryTreeWidget::keyOf(item);
    openList(key.size() > 2 ? serviceItemListCondition(FindCondition, key) : QueryCondition{QStringLiteral("1"), {}});
}

void TFrmAServiceItem::AddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    TFrmAServiceItemEdit editor(this);
    editor.NewSortKey = selectedCategory();
    editor.editNew(m_query);
    editor.exec();
}

void TFrmAServiceItem::EditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    m_tabs->setCurrentIndex(0);
    m_code->setFocus();
}

void TFrmAServiceItem::SaveClick()
{
    try {
        if (isEditState(m_query->State())) {
            m_query->UpdateRecord();
            setInputCodes(m_query);
            m_query->Post();
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAServiceItem::DeleteClick()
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

void TFrmAServiceItem::PrintClick()
{
    PrintReport(windowTitle(), m_query);
}

void TFrmAServiceItem::BatchPriceClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("调价")))
        return;
    TFrmChangeBatch dialog(this);
    dialog.exec();
    openList(m_current);
}

void TFrmAServiceItem::ChangeCodeClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("更改编号")))
        return;
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    const QString oldCode = m_query->FindField(QStringLiteral("SItemCode"))->AsString();
    try {
        Database &db = AccountDatabase();
        ServiceItems items(db);
        if (items.hasBillLines(oldCode) &&
            !askOkCancel(QStringLiteral("询问"), QStringLiteral("此项目已有美容记录，是否要继续修改。"), false))
            return;
        TFrmAEditCode dialog(this);
        dialog.setWindowTitle(QStringLiteral("修改美容项目"));
        dialog.LbCap()->setText(QStringLiteral("美容项目"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (isEditState(m_query->State()))
            m_query->Post();
        Transaction tx(db);
        items.rename(tx, oldCode, dialog.NewCode());
        tx.commit();
    } catch (const MasterError &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
        return;
    } catch (const std::exception &) {
        showMessage(QString(), kSaveFailed, MsgKind::Error, MsgOk);
        return;
    }
    openList(m_current);
}

void TFrmAServiceItem::CategoryClick()
{
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    TFrmSortSet picker(this);
    picker.exec();
    if (picker.PickedSortCode.isEmpty())
        return;
    try {
        if (!isEditState(m_query->State()))
            m_query->Edit();
        setIfField(m_query, QStringLiteral("Sortcode"), picker.PickedSortCode);
        setIfField(m_query, QStringLiteral("SortName"), picker.PickedSortName);
        setIfField(m_query, QStringLiteral("Sortkey"), picker.PickedSortKey);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

bool TFrmAServiceItem::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        AddClick();
        return true;
    case Qt::Key_F3:
        EditClick();
        return true;
    case Qt::Key_F5:
        QueryClick();
        return true;
    default:
        return TFrmABusinessBase::FormKeyDown(event);
    }
}

} // namespace qz
