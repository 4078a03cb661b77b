#include "app/stock/widgets/StorageWindows.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/Select.h"
#include "app/stock/MasterError.h"
#include "app/stock/PartyMasters.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kStorageList = QStringLiteral("仓库档案");

} // namespace

// ------------------------------------------------------------------ editor

TFrmAStorageEdit::TFrmAStorageEdit(QWidget *parent)
    : RecordEntryDialog(QStringLiteral("录入仓库资料"), QStringLiteral("tStorage"), QStringLiteral("StorageNo"), parent)
{
    setObjectName(QStringLiteral("FrmAStorageEdit"));
    resize(420, 220);
    addEdit(QStringLiteral("仓库编码"), QStringLiteral("StorageNo"));
    addEdit(QStringLiteral("仓库名称"), QStringLiteral("StorageName"));
    addEdit(QStringLiteral("说明"), QStringLiteral("Remark"));
}

void TFrmAStorageEdit::checkNewKey(const QString &code)
{
    WarehouseMaster(AccountDatabase()).checkNewCode(code);
}

// ------------------------------------------------------------------ picker

TFrmaSelectStorage::TFrmaSelectStorage(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmaSelectStorage"));
    setWindowTitle(QStringLiteral("选择仓库"));
    // Callers keep the picker on the stack and read it after it closes; the
    // registry deletes the ones it opens itself.
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    auto *filters = new QGridLayout;
    const auto filter = [&](int column, const QString &caption) {
        auto *edit = new TQZEdit(client());
        auto *label = new QLabel(caption, client());
        label->setBuddy(edit);
        filters->addWidget(label, 0, column * 2);
        filters->addWidget(edit, 0, column * 2 + 1);
        return edit;
    };
    m_code = filter(0, QStringLiteral("仓库编号"));
    m_name = filter(1, QStringLiteral("仓库名称"));
    m_remark = filter(2, QStringLiteral("备注"));
    m_code->installEventFilter(this);
    layout->addLayout(filters);
    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    auto *add = new QPushButton(QStringLiteral("新增F2)"), client());
    for (QPushButton *b : {search, close, add}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, [this] { Search(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(add, &QPushButton::clicked, this, [this] { AddClick(); });

    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_grid = makeDataGrid(client(), QStringLiteral("dbgSelect"), m_source,
                          {{QStringLiteral("StorageNo"), QStringLiteral("仓库编号")},
                           {QStringLiteral("StorageName"), QStringLiteral("仓库名称")},
                           {QStringLiteral("Remark"), QStringLiteral("备注")}});
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) { PickCurrent(); };
    m_grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            PickCurrent();
        }
    };
}

void TFrmaSelectStorage::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    Search();
    loadGridLayouts(this, windowTitle());
}

void TFrmaSelectStorage::Search()
{
    try {
        openStatement(*m_query, masterSearch(QStringLiteral("tStorage"),
                                             {{QStringLiteral("StorageNo"), m_code->text()},
                                              {QStringLiteral("StorageName"), m_name->text()},
                                              {QStringLiteral("Remark"), m_remark->text()}},
                                             AccountDatabase().dialect()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmaSelectStorage::PickCurrent()
{
    if (m_query->Active() && !m_query->IsEmpty()) {
        PickedStorageNo = m_query->FindField(QStringLiteral("StorageNo"))->AsString();
        PickedStorageName = m_query->FindField(QStringLiteral("StorageName"))->AsString();
    }
    CloseClick();
}

void TFrmaSelectStorage::AddClick()
{
    if (!CheckShellRight(QStringLiteral("仓库资料"), QStringLiteral("增加")))
        return;
    TFrmAStorageEdit editor(this);
    editor.editNew();
    editor.exec();
}

void TFrmaSelectStorage::CloseClick()
{
    saveGridLayouts(this, windowTitle());
    accept();
}

bool TFrmaSelectStorage::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F12:
        Search();
        return true;
    case Qt::Key_F2:
        AddClick();
        return true;
    case Qt::Key_Escape:
        CloseClick();
        return true;
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

bool TFrmaSelectStorage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_code && event->type() == QEvent::MouseButtonPress)
        Search();
    return TFrmABase::eventFilter(watched, event);
}

// -------------------------------------------------------------------- list

TFrmAStorage::TFrmAStorage(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmAStorage"));
    setWindowTitle(kStorageList);
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *layout = new QVBoxLayout(body());
    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source,
                          {{QStringLiteral("StorageNo"), QStringLiteral("仓库编码")},
                           {QStringLiteral("StorageName"), QStringLiteral("仓库名称")},
                           {QStringLiteral("Remark"), QStringLiteral("说明")}});
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) { EditClick(); };
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };

    m_tabs = new QTabWidget(body());
    auto *page = new QWidget(m_tabs);
    auto *form = new QFormLayout(page);
    // Stock rows and documents copy the warehouse code: it is not changed here.
    m_editNo = addFieldRow(form, QStringLiteral("仓库编码"), m_source, QStringLiteral("StorageNo"));
    m_editNo->SetReadOnly(true);
    TQZDBEDIT *name = addFieldRow(form, QStringLiteral("仓库名称"), m_source, QStringLiteral("StorageName"));
    connect(name, &TQZEdit::buttonClicked, this, [name] { ShowFieldLookup(name->GetField()); });
    addFieldRow(form, QStringLiteral("说明"), m_source, QStringLiteral("Remark"));
    m_tabs->addTab(page, QStringLiteral("仓库编辑"));
    layout->addWidget(m_tabs);

    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { AddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { EditClick(); });
    connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { SaveClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { DeleteClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { PrintClick(); });
}

void TFrmAStorage::FormShow()
{
    if (!m_loaded) {
        m_loaded = true;
        try {
            openStatement(*m_query, {QStringLiteral("SELECT * FROM tStorage"), {}});
        } catch (const std::exception &e) {
            showDataError(e);
        }
        loadGridLayouts(this, windowTitle());
    }
    TFrmABusinessBase::FormShow();
}

void TFrmAStorage::hideEvent(QHideEvent *event)
{
    if (m_loaded)
        saveGridLayouts(this, windowTitle());
    TFrmABusinessBase::hideEvent(event);
}

void TFrmAStorage::AddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    TFrmAStorageEdit editor(this);
    editor.editNew(m_query);
    editor.exec();
}

void TFrmAStorage::EditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    m_tabs->setCurrentIndex(0);
    m_editNo->setFocus();
}

void TFrmAStorage::SaveClick()
{
    try {
        if (isEditState(m_query->State()))
            m_query->Post();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAStorage::DeleteClick()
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

void TFrmAStorage::PrintClick()
{
    PrintReport(windowTitle(), m_query);
}

bool TFrmAStorage::FormKeyDown(QKeyEvent *event)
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
