#include "app/stock/widgets/SupplierWindows.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/MasterError.h"
#include "app/documents/PickCopy.h"
#include "app/shell/widgets/MasterWindowSupport.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

struct SupplierField {
    const char *field;
    const char *caption;
};

// Entry and edit tab, in this order.
const SupplierField kSupplierFields[] = {
    {"SCode", "供应商编号"}, {"SName", "供应商名称"}, {"SupplierType", "供应商类型"}, {"Linkmen", "联系人"},
    {"Tel", "电话"},         {"Fax", "传真"},         {"Area", "所属地区"},         {"Postcode", "邮编"},
    {"E_mail", "Email"},     {"ItlAdd", "网址"},      {"TaxNo", "税号"},            {"BankNo", "银行帐号"},
    {"Bank", "开户行"},      {"Addr", "地址"},        {"Remark", "备注"},
};

} // namespace

// ------------------------------------------------------------------ editor

TFrmASupplierFileEdit::TFrmASupplierFileEdit(QWidget *parent)
    : RecordEntryDialog(QStringLiteral("录入供应商档案"), QStringLiteral("t_Supplier"), QStringLiteral("SCode"), parent)
{
    setObjectName(QStringLiteral("FrmASupplierFileEdit"));
    resize(460, 520);
    for (const SupplierField &f : kSupplierFields) {
        TQZDBEDIT *edit = addEdit(QString::fromUtf8(f.caption), QString::fromLatin1(f.field));
        const QString name = QString::fromLatin1(f.field);
        if (name == QLatin1String("SupplierType")) {
            edit->setDataType(edtFind);
            connect(edit, &TQZEdit::buttonClicked, this, [edit] { ShowFieldLookup(edit->GetField()); });
        } else if (name == QLatin1String("Remark")) {
            connect(edit, &TQZEdit::buttonClicked, this, [this, edit] { editMemoOf(this, edit); });
        }
    }
}

void TFrmASupplierFileEdit::checkNewKey(const QString &code)
{
    SupplierMaster(AccountDatabase()).checkNewCode(code);
}

// ------------------------------------------------------------------ picker

TFrmaSelectParty::TFrmaSelectParty(const PartyPickerKind &kind, QWidget *parent) : TFrmABase(parent), m_kind(kind)
{
    setObjectName(kind.table == QLatin1String("t_Supplier") ? QStringLiteral("FrmaSelectSupplier")
                                                            : QStringLiteral("FrmaSelectOutClient"));
    setWindowTitle(kind.caption);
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
    m_code = filter(0, kind.codeCaption);
    m_name = filter(1, kind.nameCaption);
    m_linkman = filter(2, QStringLiteral("联系人"));
    m_code->installEventFilter(this);
    layout->addLayout(filters);
    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    m_add = new QPushButton(QStringLiteral("新增F2)"), client());
    for (QPushButton *b : {search, close, m_add}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // The customer entry belongs to the customer module: without it 新增 waits.
    m_add->setEnabled(IsWindowClassRegistered(kind.addWindowClass));
    connect(search, &QPushButton::clicked, this, [this] { Search(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(m_add, &QPushButton::clicked, this, [this] { AddClick(); });

    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_grid = makeDataGrid(client(), QStringLiteral("dbgSelect"), m_source,
                          {{kind.codeColumn, kind.codeCaption},
                           {kind.nameColumn, kind.nameCaption},
                           {QStringLiteral("LinkMen"), QStringLiteral("联系人")},
                           {QStringLiteral("Tel"), QStringLiteral("电话")},
                           {QStringLiteral("HTel"), QStringLiteral("手机")},
                           {QStringLiteral("Addr"), QStringLiteral("地址")}});
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) { PickCurrent(); };
    m_grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            PickCurrent();
        }
    };
}

void TFrmaSelectParty::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    Search();
    loadGridLayouts(this, windowTitle());
}

void TFrmaSelectParty::Search()
{
    try {
        openStatement(*m_query, m_kind.search(m_code->text(), m_name->text(), m_linkman->text(),
                                              AccountDatabase().dialect()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmaSelectParty::PickCurrent()
{
    if (TargetDataSet && m_query->Active() && !m_query->IsEmpty()) {
        PickedRow row;
        for (TField *f : m_query->Fields())
            row.add(f->FieldName(), f->Value());
        try {
            CopyPickedRow(*TargetDataSet, row, {m_kind.codeColumn, m_kind.nameColumn});
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    CloseClick();
}

void TFrmaSelectParty::AddClick()
{
    if (!m_add->isEnabled() || !CheckShellRight(m_kind.addRightModule, QStringLiteral("增加")))
        return;
    if (m_kind.table == QLatin1String("t_Supplier")) {
        TFrmASupplierFileEdit editor(this);
        editor.editNew();
        editor.exec();
    } else {
        ShowRegisteredDialog(m_kind.addWindowClass, this);
    }
    if (m_kind.requeryAfterAdd)
        Search();
}

void TFrmaSelectParty::CloseClick()
{
    saveGridLayouts(this, windowTitle());
    accept();
}

bool TFrmaSelectParty::FormKeyDown(QKeyEvent *event)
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

bool TFrmaSelectParty::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_code && event->type() == QEvent::MouseButtonPress)
        Search();
    return TFrmABase::eventFilter(watched, event);
}

void SelectSupplier(TDataSet *target, QWidget *owner)
{
    auto *picker = new TFrmaSelectParty(PartyPickerKind::supplier(), owner);
    picker->TargetDataSet = target;
    picker->exec();
}

void SelectOutClient(TDataSet *target, QWidget *owner)
{
    auto *picker = new TFrmaSelectParty(PartyPickerKind::outClient(), owner);
    picker->TargetDataSet = target;
    picker->exec();
}

// -------------------------------------------------------------------- list

TFrmASupplierFile::TFrmASupplierFile(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmASupplierFile"));
    setWindowTitle(QStringLiteral("供应商档案"));
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *layout = new QVBoxLayout(body());
    QList<GridColumnDef> columns;
    for (const char *name : {"SCode", "SName", "Linkmen", "Tel", "Fax", "Addr", "Postcode", "TaxNo", "E_mail", "ItlAdd",
                             "BankNo", "Area", "Bank", "Remark"})
        for (const SupplierField &f : kSupplierFields)
            if (qstrcmp(f.field, name) == 0)
                columns << GridColumnDef{QString::fromLatin1(f.field), QString::fromUtf8(f.caption)};
    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, columns);
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) { EditClick(); };
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };

    m_tabs = new QTabWidget(body());
    auto *page = new QWidget(m_tabs);
    auto *pageLayout = new QHBoxLayout(page);
    auto *form = new QFormLayout;
    pageLayout->addLayout(form, 1);
    for (const SupplierField &f : kSupplierFields) {
        const QString name = QString::fromLatin1(f.field);
        TQZDBEDIT *edit = addFieldRow(form, QString::fromUtf8(f.caption), m_source, name);
        if (name == QLatin1String("SName"))
            m_nameEdit = edit;
        if (name == QLatin1String("Remark"))
            connect(edit, &TQZEdit::buttonClicked, this, [this, edit] { editMemoOf(this, edit); });
        else if (QStringList{"SName", "SupplierType", "Linkmen", "Area", "TaxNo", "Addr"}.contains(name))
            connect(edit, &TQZEdit::buttonClicked, this, [edit] { ShowFieldLookup(edit->GetField()); });
    }
    auto *change = new QPushButton(QStringLiteral("更改"), page);
    change->setAutoDefault(false);
    pageLayout->addWidget(change, 0, Qt::AlignTop);
    connect(change, &QPushButton::clicked, this, [this] { ChangeCodeClick(); });
    m_tabs->addTab(page, QStringLiteral("供应商编辑"));
    layout->addWidget(m_tabs);

    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { AddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { EditClick(); });
    connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { SaveClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { DeleteClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { QueryClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { PrintClick(); });
    // Importing writes new rows, so it asks the right to add them.
    m_import = addToolButton(QStringLiteral("导入数据"));
    connect(m_import, &QToolButton::clicked, this, [this] {
        if (CheckShellRight(windowTitle(), QStringLiteral("增加")))
            ShowImport(m_grid, QStringLiteral("Share"), QStringLiteral("t_Supplier"));
    });
}

void TFrmASupplierFile::FormShow()
{
    if (!m_loaded) {
        m_loaded = true;
        const bool mayList = CheckShellRight(windowTitle(), QStringLiteral("查询"), false);
        try {
            openStatement(*m_query, {mayList ? QStringLiteral("SELECT * FROM t_Supplier")
                                             : QStringLiteral("SELECT * FROM t_Supplier WHERE 1 = 0"),
                                     {}});
        } catch (const std::exception &e) {
            showDataError(e);
        }
        loadGridLayouts(this, windowTitle());
    }
    TFrmABusinessBase::FormShow();
}

void TFrmASupplierFile::hideEvent(QHideEvent *event)
{
    if (m_loaded)
        saveGridLayouts(this, windowTitle());
    TFrmABusinessBase::hideEvent(event);
}

void TFrmASupplierFile::AddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    TFrmASupplierFileEdit editor(this);
    editor.editNew(m_query);
    editor.exec();
}

void TFrmASupplierFile::EditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    m_tabs->setCurrentIndex(0);
    if (m_nameEdit)
        m_nameEdit->setFocus();
}

void TFrmASupplierFile::SaveClick()
{
    try {
        if (isEditState(m_query->State()))
            m_query->Post();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmASupplierFile::DeleteClick()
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

void TFrmASupplierFile::QueryClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QueryCondition c = TFrmFind::Ask(QStringLiteral("Supplier"), this);
    if (c.isCancelled())
        return;
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM t_Supplier") + c.whereClause(),
                                 c.isEmpty() ? QVariantList() : c.values});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmASupplierFile::PrintClick()
{
    PrintReport(windowTitle(), m_query);
}

void TFrmASupplierFile::ChangeCodeClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("更改编号")))
        return;
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    Database &db = AccountDatabase();
    const QString oldCode = m_query->FindField(QStringLiteral("SCode"))->AsString();
    SupplierMaster suppliers(db);
    try {
        if (suppliers.hasPurchases(oldCode) &&
            !askOkCancel(QStringLiteral("询问"), QStringLiteral("此供应商已有购入记录，是否要继续修改。"), false))
            return;
        TFrmAEditCode dialog(this);
        dialog.setWindowTitle(QStringLiteral("修改供应商号"));
        dialog.LbCap()->setText(QStringLiteral("供应商号"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (isEditState(m_query->State()))
            m_query->Post();
        Transaction tx(db);
        suppliers.changeCode(tx, oldCode, dialog.NewCode());
        tx.commit();
        // The row was changed in the database: read the list again.
        m_query->Requery();
    } catch (const MasterError &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

bool TFrmASupplierFile::FormKeyDown(QKeyEvent *event)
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
