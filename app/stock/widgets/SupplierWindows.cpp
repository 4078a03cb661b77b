/*
 * Builds the supplier entry dialog, the supplier list and a picker that serves both suppliers and
 * outgoing clients. One field table drives the entry dialog, the edit tab and the grid captions,
 * so a field added there appears in both forms. The picker takes its table, columns, captions,
 * search and rights from a PartyPickerKind, and copies the chosen row into the caller's dataset
 * instead of returning it. SelectSupplier and SelectOutClient run it modally for other windows.
 */
#include "app/stock/widgets/SupplierWindows.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/MasterError.h"
#include "app/documents/PickCopy.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFormLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qz {

namespace {

// Field names are plain ASCII and read as Latin-1; captions are Chinese and have to be read as
// UTF-8, otherwise they come out garbled.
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
        // Here two fields react to their button: SupplierType opens the lookup and Remark the memo
        // editor. The edit tab of the list offers the lookup on more fields.
        if (name == QLatin1String("SupplierType")) {
            edit->setDataType(edtFind);
            connect(edit, &TQZEdit::buttonClicked, this, [edit] { ShowFieldLookup(edit->GetField()); });
        } else if (name == QLatin1String("Remark")) {
            connect(edit, &TQZEdit::buttonClicked, this, [this, edit] { editMemoOf(this, edit); });
        }
    }
}

// As with the warehouse entry, errors from the check are left to the base class.
void TFrmASupplierFileEdit::checkNewKey(const QString &code)
{
    SupplierMaster(AccountDatabase()).checkNewCode(code);
}

// ------------------------------------------------------------------ picker

TFrmaSelectParty::TFrmaSelectParty(const PartyPickerKind &kind, QWidget *parent)
    : TMasterPicker(kind.codeCaption, kind.nameCaption, QStringLiteral("联系人"), parent), m_kind(kind)
{
    setObjectName(kind.table == QLatin1String("t_Supplier") ? QStringLiteral("FrmaSelectSupplier")
                                                            : QStringLiteral("FrmaSelectOutClient"));
    setWindowTitle(kind.caption);
    // The picker frees itself on closing, so it has to be created with new; an instance on the
    // stack would be destroyed twice.
    setAttribute(Qt::WA_DeleteOnClose);
    // The customer entry belongs to the customer module: without it 新增 waits.
    addButton()->setEnabled(IsWindowClassRegistered(kind.addWindowClass));
    TQZDBGrid *grid = makePickGrid({{kind.codeColumn, kind.codeCaption},
                                    {kind.nameColumn, kind.nameCaption},
                                    {QStringLiteral("LinkMen"), QStringLiteral("联系人")},
                                    {QStringLiteral("Tel"), QStringLiteral("电话")},
                                    {QStringLiteral("HTel"), QStringLiteral("手机")},
                                    {QStringLiteral("Addr"), QStringLiteral("地址")}});
    grid->OnDblClick = [this](QObject *) { PickCurrent(); };
    grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            PickCurrent();
        }
    };
}

// The kind builds the statement, so suppliers and clients share this code. Errors are shown and
// the picker stays open.
void TFrmaSelectParty::Search()
{
    try {
        openStatement(*query(), m_kind.search(edtCode()->text(), edtName()->text(), edtLinkman()->text(),
                                              AccountDatabase().dialect()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Copies the current row into TargetDataSet and closes. Without a target, or with a closed or
// empty query, nothing is copied but the window still closes, as it does after a failed copy has
// been reported. CloseClick() stays last so that no member is used once the self-deleting window
// has closed.
void TFrmaSelectParty::PickCurrent()
{
    if (TargetDataSet && query()->Active() && !query()->IsEmpty()) {
        // The row takes every field of the query by name and value, not just the grid columns; the
        // code and name columns are passed to the copy separately.
        PickedRow row;
        for (TField *f : query()->Fields())
            row.add(f->FieldName(), f->Value());
        try {
            CopyPickedRow(*TargetDataSet, row, {m_kind.codeColumn, m_kind.nameColumn});
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    CloseClick();
}

// The button state is tested again because this method is public and can be called without the
// button. A disabled button ends the call before the right is checked.
void TFrmaSelectParty::AddClick()
{
    if (!addButton()->isEnabled() || !CheckShellRight(m_kind.addRightModule, QStringLiteral("增加")))
        return;
    // The supplier entry is built directly, while the client entry is reached through its
    // registered name, which keeps this file free of the customer module's headers.
    if (m_kind.table == QLatin1String("t_Supplier")) {
        TFrmASupplierFileEdit editor(this);
        editor.editNew();
        editor.exec();
    } else {
        ShowRegisteredDialog(m_kind.addWindowClass, this);
    }
    // The result of the dialog is not looked at: a kind with requeryAfterAdd searches again even
    // after a cancelled entry.
    if (m_kind.requeryAfterAdd)
        Search();
}

// Returns after the picker has closed; the pointer must not be used after exec(), as the picker
// deletes itself. The target belongs to the caller and has to outlive the call.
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

TFrmASupplierFile::TFrmASupplierFile(QWidget *parent)
    : TMasterListWindow(QStringLiteral("t_Supplier"), QStringLiteral("Supplier"), parent)
{
    setObjectName(QStringLiteral("FrmASupplierFile"));
    setWindowTitle(QStringLiteral("供应商档案"));
    setFirstList(true);

    auto *layout = new QVBoxLayout(body());
    QList<GridColumnDef> columns;
    // The outer list sets the column order and the field table supplies the captions: Linkmen is
    // fourth in the table but becomes the third column. SupplierType is not listed and gets no
    // column. A name that is missing from the table is skipped silently.
    for (const char *name : {"SCode", "SName", "Linkmen", "Tel", "Fax", "Addr", "Postcode", "TaxNo", "E_mail", "ItlAdd",
                             "BankNo", "Area", "Bank", "Remark"})
        for (const SupplierField &f : kSupplierFields)
            if (qstrcmp(f.field, name) == 0)
                columns << GridColumnDef{QString::fromLatin1(f.field), QString::fromUtf8(f.caption)};
    layout->addWidget(makeListGrid(body(), columns), 1);

    layout->addWidget(makeEditTabs(body()));
    auto *form = new QFormLayout;
    QWidget *page = addEditPage(QStringLiteral("供应商编辑"), form);
    for (const SupplierField &f : kSupplierFields) {
        const QString name = QString::fromLatin1(f.field);
        TQZDBEDIT *edit = addFieldRow(form, QString::fromUtf8(f.caption), listSource(), name);
        // A separate test, not part of the chain below, because SName takes both the focus and the
        // lookup. Remark gets the memo editor, and a field such as Tel gets no handler.
        if (name == QLatin1String("SName"))
            setEditFocus(edit);
        if (name == QLatin1String("Remark"))
            connect(edit, &TQZEdit::buttonClicked, this, [this, edit] { editMemoOf(this, edit); });
        else if (QStringList{"SName", "SupplierType", "Linkmen", "Area", "TaxNo", "Addr"}.contains(name))
            connect(edit, &TQZEdit::buttonClicked, this, [edit] { ShowFieldLookup(edit->GetField()); });
    }
    addChangeButton(page);

    addCommandButtons({Command::Add, Command::Edit, Command::Save, Command::Delete, Command::Query, Command::Print});
    m_import = addImportButton();
}

void TFrmASupplierFile::openNewEntry()
{
    TFrmASupplierFileEdit editor(this);
    editor.editNew(QryMain());
    editor.exec();
}

// The shared routine gets what is special to suppliers: the key field, the texts, a test for
// existing purchases that goes with the question whether to continue, and the change itself. That
// change receives the routine's transaction, so its writes belong to the same unit of work.
void TFrmASupplierFile::ChangeCodeClick()
{
    changeCurrentCode<MasterError>(
        {QStringLiteral("SCode"), QStringLiteral("修改供应商号"), QStringLiteral("供应商号"),
         QStringLiteral("此供应商已有购入记录，是否要继续修改。"),
         [](Database &db, const QString &code) { return SupplierMaster(db).hasPurchases(code); },
         [](Transaction &tx, Database &db, const QString &oldCode, const QString &newCode) {
             SupplierMaster(db).changeCode(tx, oldCode, newCode);
         }});
}

} // namespace qz
