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
    : MasterRecordEditor(QStringLiteral("录入仓库资料"), QStringLiteral("tStorage"), QStringLiteral("StorageNo"), parent)
{
    setObjectName(QStringLiteral("FrmAStorageEdit"));
    resize(420, 220);
    addEdit(QStringLiteral("仓库编码"), QStringLiteral("StorageNo"));
    addEdit(QStringLiteral("仓库名称"), QStringLiteral("StorageName"));
    addEdit(QStringLiteral("说明"), QStringLiteral("Remark"));
}

void TFrmAStorageEdit::checkNewCode(const QString &code)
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

TFrmAStorage::TFrmAStorage(QWidget *parent) : TMasterListWindow(QStringLiteral("tStorage"), QString(), parent)
{
    setObjectName(QStringLiteral("FrmAStorage"));
    setWindowTitle(kStorageList);

    auto *layout = new QVBoxLayout(body());
    layout->addWidget(makeListGrid(body(), {{QStringLiteral("StorageNo"), QStringLiteral("仓库编码")},
                                            {QStringLiteral("StorageName"), QStringLiteral("仓库名称")},
                                            {QStringLiteral("Remark"), QStringLiteral("说明")}}),
                      1);

    layout->addWidget(makeEditTabs(body()));
    auto *form = new QFormLayout;
    addEditPage(QStringLiteral("仓库编辑"), form);
    // Stock rows and documents copy the warehouse code: it is not changed here.
    m_editNo = addFieldRow(form, QStringLiteral("仓库编码"), listSource(), QStringLiteral("StorageNo"));
    m_editNo->SetReadOnly(true);
    setEditFocus(m_editNo);
    TQZDBEDIT *name = addFieldRow(form, QStringLiteral("仓库名称"), listSource(), QStringLiteral("StorageName"));
    connect(name, &TQZEdit::buttonClicked, this, [name] { ShowFieldLookup(name->GetField()); });
    addFieldRow(form, QStringLiteral("说明"), listSource(), QStringLiteral("Remark"));

    addCommandButtons({Command::Add, Command::Edit, Command::Save, Command::Delete, Command::Print});
}

void TFrmAStorage::openNewEntry()
{
    TFrmAStorageEdit editor(this);
    editor.editNew(QryMain());
    editor.exec();
}

} // namespace qz
