#include "app/customers/widgets/CustomerWindows.h"

#include "app/customers/CustomerError.h"
#include "app/customers/CustomerMasters.h"
#include "app/customers/CustomerQueries.h"
#include "app/customers/widgets/PickerSupport.h"
#include "app/documents/PickCopy.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzImportWizard.h"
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

struct ClientField {
    const char *field;
    const char *caption;
};

// The editor's boxes in tab order.
const ClientField kEditorFields[] = {
    {"CCode", "客户编号"}, {"CName", "客户名称"}, {"ClientType", "客户类型"}, {"Linkmen", "联系人"},
    {"Tel", "电话"},       {"HTel", "手机"},      {"Fax", "传真"},           {"Area", "所属地区"},
    {"Postcode", "邮编"},  {"E_mail", "Email"},   {"ItlAdd", "网址"},        {"Bank", "开户行"},
    {"BankNo", "银行帐号"}, {"TaxNo", "税号"},     {"Addr", "地址"},          {"BornDate", "客户生日"},
    {"Remark", "备注"},
};

// The list's columns in order.
const ClientField kListFields[] = {
    {"CCode", "客户编号"}, {"CName", "客户名称"},  {"ClientType", "客户类型"}, {"Linkmen", "联系人"},
    {"Tel", "电话"},       {"HTel", "手机"},       {"Fax", "传真"},           {"Postcode", "邮编"},
    {"E_mail", "Email"},   {"ItlAdd", "网址"},     {"TaxNo", "税号"},         {"BankNo", "银行帐号"},
    {"Bank", "开户行"},    {"Area", "所属地区"},   {"Addr", "地址"},          {"Remark", "备注"},
    {"CardNo", "卡号"},    {"BornDate", "客户生日"},
};

void wireClientEdit(QWidget *owner, TQZDBEDIT *edit, const QString &field)
{
    if (field == QLatin1String("ClientType") || field == QLatin1String("CName")) {
        edit->setDataType(edtFind);
        QObject::connect(edit, &TQZEdit::buttonClicked, owner, [edit] { ShowFieldLookup(edit->GetField()); });
    } else if (field == QLatin1String("BornDate")) {
        edit->setDataType(edtDate);
    } else if (field == QLatin1String("Remark")) {
        QObject::connect(edit, &TQZEdit::buttonClicked, owner, [owner, edit] { editMemoOf(owner, edit); });
    }
}

} // namespace

// ------------------------------------------------------------------ editor

TFrmAClientFileEdit::TFrmAClientFileEdit(QWidget *parent)
    : RecordEntryDialog(QStringLiteral("录入客户档案"), QStringLiteral("t_Client"), QStringLiteral("CCode"), parent)
{
    setObjectName(QStringLiteral("FrmAClientFileEdit"));
    resize(460, 560);
    for (const ClientField &f : kEditorFields) {
        const QString name = QString::fromLatin1(f.field);
        if (name == QLatin1String("CName"))
            addEdit(QString::fromUtf8(f.caption), name);
        else
            wireClientEdit(this, addEdit(QString::fromUtf8(f.caption), name), name);
    }
}

void TFrmAClientFileEdit::checkNewKey(const QString &code)
{
    CustomerMaster(AccountDatabase()).checkNewCode(code);
}

// ------------------------------------------------------------------ picker

TFrmaSelectClient::TFrmaSelectClient(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmaSelectClient"));
    setWindowTitle(QStringLiteral("选择客户"));
    setAttribute(Qt::WA_DeleteOnClose);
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
    m_code = filter(0, QStringLiteral("客户编号"));
    m_name = filter(1, QStringLiteral("客户名称"));
    m_linker = filter(2, QStringLiteral("联系人"));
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
    connect(search, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(close, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    connect(add, &QPushButton::clicked, this, [this] { BtnAddClick(); });

    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_grid = makeDataGrid(client(), QStringLiteral("dbgSelect"), m_source,
                          {{QStringLiteral("CCode"), QStringLiteral("客户编号")},
                           {QStringLiteral("CName"), QStringLiteral("客户名称")},
                           {QStringLiteral("LinkMen"), QStringLiteral("联系人")},
                           {QStringLiteral("Tel"), QStringLiteral("电话")},
                           {QStringLiteral("HTel"), QStringLiteral("手机")},
                           {QStringLiteral("Addr"), QStringLiteral("地址")}});
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) {
        Pick();
        BtnCloseClick();
    };
    m_grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            Pick();
            accept();
        }
    };
}

void TFrmaSelectClient::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    BtnOKClick();
    loadGridLayouts(this, windowTitle());
}

void TFrmaSelectClient::BtnOKClick()
{
    try {
        openStatement(*m_query, clientSearch(m_code->text(), m_name->text(), m_linker->text(), AccountDatabase().dialect()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmaSelectClient::Pick()
{
    copyFoundRow(TargetDataSet, *m_query, clientPickRule());
}

void TFrmaSelectClient::BtnAddClick()
{
    TFrmAClientFileEdit editor(this);
    if (enterNewRecords(editor, QStringLiteral("客户档案")))
        BtnOKClick();
}

void TFrmaSelectClient::BtnCloseClick()
{
    saveGridLayouts(this, windowTitle());
    accept();
}

bool TFrmaSelectClient::FormKeyDown(QKeyEvent *event)
{
    if (TFrmABase::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_F12:
        BtnOKClick();
        return true;
    case Qt::Key_F2:
        BtnAddClick();
        return true;
    case Qt::Key_Escape:
        BtnCloseClick();
        return true;
    default:
        return false;
    }
}

bool TFrmaSelectClient::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_code && event->type() == QEvent::MouseButtonPress)
        BtnOKClick();
    return TFrmABase::eventFilter(watched, event);
}

void SelectClient(TDataSet *target, QWidget *owner)
{
    auto *picker = new TFrmaSelectClient(owner);
    picker->TargetDataSet = target;
    picker->exec();
}

// -------------------------------------------------------------------- list

TFrmAClientFile::TFrmAClientFile(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmAClientFile"));
    setWindowTitle(QStringLiteral("客户档案"));
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *layout = new QVBoxLayout(body());
    QList<GridColumnDef> columns;
    for (const ClientField &f : kListFields)
        columns << GridColumnDef{QString::fromLatin1(f.field), QString::fromUtf8(f.caption)};
    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, columns);
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) { BtnEditClick(); };
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };

    m_tabs = new QTabWidget(body());
    auto *page = new QWidget(m_tabs);
    auto *pageLayout = new QHBoxLayout(page);
    auto *form = new QFormLayout;
    pageLayout->addLayout(form, 1);
    for (const ClientField &f : kListFields) {
        const QString name = QString::fromLatin1(f.field);
        TQZDBEDIT *edit = addFieldRow(form, QString::fromUtf8(f.caption), m_source, name);
        if (name == QLatin1String("CCode") || name == QLatin1String("CardNo"))
            edit->setReadOnly(true);
        if (name == QLatin1String("CName"))
            m_nameEdit = edit;
        wireClientEdit(this, edit, name);
    }
    auto *change = new QPushButton(QStringLiteral("更改"), page);
    change->setAutoDefault(false);
    pageLayout->addWidget(change, 0, Qt::AlignTop);
    connect(change, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    m_tabs->addTab(page, QStringLiteral("客户编辑"));
    layout->addWidget(m_tabs);

    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { BtnEditClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { btnDeleteClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { BtnQueryClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { BtSaveClick(); });
    // Importing writes new rows, so it asks the right to add them.
    m_import = addToolButton(QStringLiteral("导入数据"));
    connect(m_import, &QToolButton::clicked, this, [this] {
        if (CheckShellRight(windowTitle(), QStringLiteral("增加")))
            ShowImport(m_grid, QStringLiteral("Share"), QStringLiteral("t_Client"));
    });
}

void TFrmAClientFile::FormShow()
{
    if (!m_loaded) {
        m_loaded = true;
        const bool mayList = CheckShellRight(windowTitle(), QStringLiteral("查询"), false);
        try {
            openStatement(*m_query, {mayList ? QStringLiteral("SELECT * FROM t_Client")
                                             : QStringLiteral("SELECT * FROM t_Client WHERE 1 = 0"),
                                     {}});
        } catch (const std::exception &e) {
            showDataError(e);
        }
        loadGridLayouts(this, windowTitle());
    }
    TFrmABusinessBase::FormShow();
}

void TFrmAClientFile::hideEvent(QHideEvent *event)
{
    if (m_loaded)
        saveGridLayouts(this, windowTitle());
    TFrmABusinessBase::hideEvent(event);
}

void TFrmAClientFile::BtnAddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    TFrmAClientFileEdit editor(this);
    editor.editNew(m_query);
    editor.exec();
}

void TFrmAClientFile::BtnEditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    m_tabs->setCurrentIndex(0);
    if (m_nameEdit)
        m_nameEdit->setFocus();
}

void TFrmAClientFile::BtSaveClick()
{
    try {
        if (isEditState(m_query->State()))
            m_query->Post();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAClientFile::btnDeleteClick()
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

void TFrmAClientFile::BtnQueryClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QueryCondition c = TFrmFind::Ask(QStringLiteral("Client"), this);
    if (c.isCancelled())
        return;
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM t_Client") + c.whereClause(),
                                 c.isEmpty() ? QVariantList() : c.values});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAClientFile::SpeedButton4Click()
{
    PrintReport(windowTitle(), m_query);
}

void TFrmAClientFile::SpeedButton1Click()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("更改编号")))
        return;
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    Database &db = AccountDatabase();
    const QString oldCode = m_query->FindField(QStringLiteral("CCode"))->AsString();
    CustomerMaster customers(db);
    try {
        if (customers.hasVehicles(oldCode) &&
            !askOkCancel(QStringLiteral("询问"), QStringLiteral("此客户已经车辆记录，是否要继续修改。"), false))
            return;
        TFrmAEditCode dialog(this);
        dialog.setWindowTitle(QStringLiteral("修改客户号"));
        dialog.LbCap()->setText(QStringLiteral("客户号"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (isEditState(m_query->State()))
            m_query->Post();
        Transaction tx(db);
        customers.changeCode(tx, oldCode, dialog.NewCode());
        tx.commit();
        m_query->Requery();
    } catch (const CustomerError &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

bool TFrmAClientFile::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        BtnAddClick();
        return true;
    case Qt::Key_F3:
        BtnEditClick();
        return true;
    case Qt::Key_F5:
        BtnQueryClick();
        return true;
    default:
        return TFrmABusinessBase::FormKeyDown(event);
    }
}

} // namespace qz
