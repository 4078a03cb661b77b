/*
 * Builds the three warehouse windows on table tStorage: the entry dialog, the picker and the list
 * with its edit tab. The base classes supply the general behaviour, and the code here adds the
 * fields, the captions and the hooks they call. Picker and list both open the same entry dialog
 * for a new warehouse. A pick leaves the picker through two public strings, which the caller reads
 * once the window has closed.
 */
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
#include <QTabWidget>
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

// Hook of RecordEntryDialog. It catches nothing, so whatever checkNewCode throws passes on to the
// caller in the base class.
void TFrmAStorageEdit::checkNewKey(const QString &code)
{
    WarehouseMaster(AccountDatabase()).checkNewCode(code);
}

// ------------------------------------------------------------------ picker

TFrmaSelectStorage::TFrmaSelectStorage(QWidget *parent)
    : TMasterPicker(QStringLiteral("仓库编号"), QStringLiteral("仓库名称"), QStringLiteral("备注"), parent)
{
    setObjectName(QStringLiteral("FrmaSelectStorage"));
    setWindowTitle(QStringLiteral("选择仓库"));
    // Callers keep the picker on the stack and read it after it closes; the
    // registry deletes the ones it opens itself.
    m_grid = makePickGrid({{QStringLiteral("StorageNo"), QStringLiteral("仓库编号")},
                           {QStringLiteral("StorageName"), QStringLiteral("仓库名称")},
                           {QStringLiteral("Remark"), QStringLiteral("备注")}});
    m_grid->OnDblClick = [this](QObject *) { PickCurrent(); };
    // The key arrives by reference: setting it to 0 before picking marks Enter as used, so the
    // grid does not handle it again while the window closes. Both Enter keys are tested, since Qt
    // reports the one on the number pad as Key_Enter.
    m_grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            PickCurrent();
        }
    };
}

// Turns the three filter texts into one statement for the dialect of the account database and
// opens it on the grid's query. A failure is shown to the operator and leaves the picker open.
void TFrmaSelectStorage::Search()
{
    try {
        openStatement(*query(), masterSearch(QStringLiteral("tStorage"),
                                             {{QStringLiteral("StorageNo"), edtCode()->text()},
                                              {QStringLiteral("StorageName"), edtName()->text()},
                                              {QStringLiteral("Remark"), edtRemark()->text()}},
                                             AccountDatabase().dialect()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Double click and Enter both end here. With a closed or empty query the two strings stay as they
// were, empty in a new picker, which tells the caller that nothing was chosen; the window closes
// either way.
void TFrmaSelectStorage::PickCurrent()
{
    if (query()->Active() && !query()->IsEmpty()) {
        PickedStorageNo = query()->FindField(QStringLiteral("StorageNo"))->AsString();
        PickedStorageName = query()->FindField(QStringLiteral("StorageName"))->AsString();
    }
    CloseClick();
}

// Needs the right 增加 on 仓库资料. The list is not searched again afterwards, so a new warehouse has to
// be looked up with Search().
void TFrmaSelectStorage::AddClick()
{
    if (!CheckShellRight(QStringLiteral("仓库资料"), QStringLiteral("增加")))
        return;
    TFrmAStorageEdit editor(this);
    editor.editNew();
    editor.exec();
}

// -------------------------------------------------------------------- list

TFrmAStorage::TFrmAStorage(QWidget *parent) : TMasterListWindow(QStringLiteral("tStorage"), QString(), parent)
{
    setObjectName(QStringLiteral("FrmAStorage"));
    setWindowTitle(kStorageList);

    auto *layout = new QVBoxLayout(body());
    // Stretch 1 gives the grid the spare height; the edit tabs below are added without stretch.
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
    // The field is fetched at the click and not when connecting, so the lookup works on the field
    // the edit is bound to at that moment.
    connect(name, &TQZEdit::buttonClicked, this, [name] { ShowFieldLookup(name->GetField()); });
    addFieldRow(form, QStringLiteral("说明"), listSource(), QStringLiteral("Remark"));

    addCommandButtons({Command::Add, Command::Edit, Command::Save, Command::Delete, Command::Print});
}

// Unlike the picker, the list hands its own dataset to the entry dialog.
void TFrmAStorage::openNewEntry()
{
    TFrmAStorageEdit editor(this);
    editor.editNew(QryMain());
    editor.exec();
}

} // namespace qz
