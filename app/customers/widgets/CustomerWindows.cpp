/*
 * Builds the customer windows over t_Client: the entry dialog, the modal picker, the full list
 * with its edit page, and the phone book. Two field tables drive the dialog and the list, and
 * wireClientEdit gives the boxes of both their lookup, date and memo behaviour. The picker
 * searches into its own query and copies the chosen row into the caller's data set. List and
 * picker both open the entry dialog for a new customer, which checks the code and fills the name's
 * input codes before the record is saved.
 */
#include "app/customers/widgets/CustomerWindows.h"

#include "app/customers/CustomerError.h"
#include "app/customers/CustomerMasters.h"
#include "app/customers/CustomerQueries.h"
#include "app/customers/widgets/PickerSupport.h"
#include "app/documents/PickCopy.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/Select.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFormLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qz {

namespace {

// One row of a field table. The field name is read as Latin-1 and must stay plain ASCII, while the
// caption is read as UTF-8.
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

// Chooses by field name; a field not named here keeps its box as it was created. The owner is the
// context object of each connection, so Qt drops the connection when either the owner or the box
// is destroyed.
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
        // The name box stays a plain one here, without the lookup that wireClientEdit would
        // attach; the list's edit page does attach it.
        if (name == QLatin1String("CName"))
            addEdit(QString::fromUtf8(f.caption), name);
        else
            wireClientEdit(this, addEdit(QString::fromUtf8(f.caption), name), name);
    }
}

// The result of the code check is not a return value, so a refused code has to leave by an
// exception; otherwise the lines below would run for it.
void TFrmAClientFileEdit::checkNewKey(const QString &code)
{
    CustomerMaster(AccountDatabase()).checkNewCode(code);
    // Passed: the record is saved next, with the input codes of its name.
    TDataSet *ds = dataSet();
    // Without a data set the code has still been checked, but there is no record to fill.
    if (!ds)
        return;
    TField *name = ds->FindField(QStringLiteral("CName"));
    const QVariantHash codes = CustomerMaster::inputCodeColumns(name ? name->AsString() : QString());
    // The hash maps column names to values. Columns the data set lacks are skipped, and those it
    // has are overwritten, so the codes follow the name as it stands at this save.
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        if (TField *f = ds->FindField(it.key()))
            f->setValue(it.value());
}

// ------------------------------------------------------------------ picker

TFrmaSelectClient::TFrmaSelectClient(QWidget *parent)
    : TMasterPicker(QStringLiteral("客户编号"), QStringLiteral("客户名称"), QStringLiteral("联系人"), parent)
{
    setObjectName(QStringLiteral("FrmaSelectClient"));
    setWindowTitle(QStringLiteral("选择客户"));
    // QDialog::exec() deletes a dialog with this attribute when it finishes. Create the picker
    // with new and do not touch it after exec() returns.
    setAttribute(Qt::WA_DeleteOnClose);
    TQZDBGrid *grid = makePickGrid({{QStringLiteral("CCode"), QStringLiteral("客户编号")},
                                    {QStringLiteral("CName"), QStringLiteral("客户名称")},
                                    {QStringLiteral("LinkMen"), QStringLiteral("联系人")},
                                    {QStringLiteral("Tel"), QStringLiteral("电话")},
                                    {QStringLiteral("HTel"), QStringLiteral("手机")},
                                    {QStringLiteral("Addr"), QStringLiteral("地址")}});
    // The row is copied before the window closes, since Pick reads the picker's own query.
    grid->OnDblClick = [this](QObject *) {
        Pick();
        CloseClick();
    };
    grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are
        // tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is passed by reference; zeroing it leaves the caller no Enter to handle
            // after the pick.
            key = 0;
            Pick();
            accept();
        }
    };
}

// Opens the result in QryTemp, where Pick later finds the current row. A standard exception is
// shown to the user and goes no further, so the picker stays open for another try.
void TFrmaSelectClient::Search()
{
    try {
        openStatement(*QryTemp(), clientSearch(EdtCode()->text(), EdtName()->text(), EdtLinker()->text(),
                                               AccountDatabase().dialect()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Only copies; closing is left to the grid handlers, so a call to Pick alone keeps the window
// open.
void TFrmaSelectClient::Pick()
{
    copyFoundRow(TargetDataSet, *QryTemp(), clientPickRule());
}

// The search runs again only when enterNewRecords returns true, and with the filters as they
// stand, so a new customer who does not match them is not listed.
void TFrmaSelectClient::AddClick()
{
    TFrmAClientFileEdit editor(this);
    if (enterNewRecords(editor, QStringLiteral("客户档案")))
        Search();
}

void SelectClient(TDataSet *target, QWidget *owner)
{
    auto *picker = new TFrmaSelectClient(owner);
    // Must be set before exec(), which blocks until the picker closes; Pick reads it in that time.
    picker->TargetDataSet = target;
    picker->exec();
}

// -------------------------------------------------------------------- list

TFrmAClientFile::TFrmAClientFile(QWidget *parent)
    : TMasterListWindow(QStringLiteral("t_Client"), QStringLiteral("Client"), parent)
{
    setObjectName(QStringLiteral("FrmAClientFile"));
    setWindowTitle(QStringLiteral("客户档案"));
    setFirstList(true);

    auto *layout = new QVBoxLayout(body());
    QList<GridColumnDef> columns;
    // The same table feeds this loop and the one for the edit page, so its 18 entries give 18
    // columns and 18 boxes. A new entry appears in both places.
    for (const ClientField &f : kListFields)
        columns << GridColumnDef{QString::fromLatin1(f.field), QString::fromUtf8(f.caption)};
    layout->addWidget(makeListGrid(body(), columns), 1);

    layout->addWidget(makeEditTabs(body()));
    auto *form = new QFormLayout;
    QWidget *page = addEditPage(QStringLiteral("客户编辑"), form);
    for (const ClientField &f : kListFields) {
        const QString name = QString::fromLatin1(f.field);
        TQZDBEDIT *edit = addFieldRow(form, QString::fromUtf8(f.caption), listSource(), name);
        // The code is changed through ChangeCodeClick, not by typing over it. The card number is
        // shown for information.
        if (name == QLatin1String("CCode") || name == QLatin1String("CardNo"))
            edit->setReadOnly(true);
        if (name == QLatin1String("CName"))
            setEditFocus(edit);
        wireClientEdit(this, edit, name);
    }
    addChangeButton(page);

    addCommandButtons({Command::Add, Command::Edit, Command::Delete, Command::Query, Command::Print, Command::Save});
    m_import = addImportButton();
}

// --------------------------------------------------------------- phone book

TFrmAClient::TFrmAClient(QWidget *parent) : TMasterListWindow(QStringLiteral("t_Client"), QStringLiteral("Client"), parent)
{
    setObjectName(QStringLiteral("FrmAClient"));
    setWindowTitle(QStringLiteral("电话本"));
    setFirstList(true, QStringLiteral("CName"));
    auto *layout = new QVBoxLayout(body());
    TQZDBGrid *grid = makeListGrid(body(), {{QStringLiteral("CName"), QStringLiteral("客户名称")},
                                            {QStringLiteral("Linkmen"), QStringLiteral("联系人")},
                                            {QStringLiteral("Tel"), QStringLiteral("电话")},
                                            {QStringLiteral("HTel"), QStringLiteral("手机")}});
    // Read only: a double click edits nothing here.
    grid->OnDblClick = nullptr;
    layout->addWidget(grid, 1);
    // No add, edit, delete or save command is offered, in keeping with the empty openNewEntry of
    // this class.
    addCommandButtons({Command::Query, Command::Print});
}

// The dialog works on the list's own query, unlike a dialog left to use its own. It lives on the
// stack, which is enough because exec() returns only after it is closed.
void TFrmAClientFile::openNewEntry()
{
    TFrmAClientFileEdit editor(this);
    editor.editNew(QryMain());
    editor.exec();
}

void TFrmAClientFile::ChangeCodeClick()
{
    // The shared helper gets the key field, the texts and two callbacks: one tells whether the
    // customer has vehicles, which the question text is about, the other does the change.
    changeCurrentCode<CustomerError>(
        {QStringLiteral("CCode"), QStringLiteral("修改客户号"), QStringLiteral("客户号"),
         QStringLiteral("此客户已经车辆记录，是否要继续修改。"),
         [](Database &db, const QString &code) { return CustomerMaster(db).hasVehicles(code); },
         [](Transaction &tx, Database &db, const QString &oldCode, const QString &newCode) {
             // The helper's transaction is passed on, so the change of code belongs to it and is
             // not committed here.
             CustomerMaster(db).changeCode(tx, oldCode, newCode);
         }});
}

} // namespace qz
