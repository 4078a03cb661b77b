/*
 * Shows the materials of tMaterial in a grid beside a category tree and lets the user add, edit,
 * delete, recode, reprice, import and print them. The list and the entry dialog work on one data
 * set: the list hands over its query, the dialog appends to it or edits its current record through
 * a data source of its own, and posts or cancels there before it closes. The recode and the batch
 * price change write past that query in a transaction, so the list requeries after them. Failures
 * come in two kinds throughout: a MasterError is a refusal shown as information, other exceptions
 * go to showDataError.
 */
#include "app/stock/widgets/MaterialWindows.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/MasterError.h"
#include "app/stock/CategoryListQuery.h"
#include "app/stock/MaterialCategories.h"
#include "app/stock/MaterialMaster.h"
#include "app/stock/StockPickerQuery.h"
#include "app/stock/widgets/BatchPriceDialog.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "app/stock/widgets/CategoryWindows.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzImportWizard.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// Handlers for MasterError stand ahead of those for std::exception, so a broken business rule
// reaches the user as a plain message and not as a data error.
void showRefusal(const MasterError &e)
{
    showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
}

// A column the data set lacks is passed over without an error. The entry can be bound to a
// caller's query, which need not select every column written here. The data set must already be in
// an edit state when this is called.
void setField(TDataSet *ds, const QString &name, const QVariant &value)
{
    if (TField *f = ds->FindField(name))
        f->setValue(value);
}

} // namespace

// ------------------------------------------------------------------- entry

TFrmAMaterialEdit::TFrmAMaterialEdit(QWidget *parent) : TFrmABase(parent), m_source(new TDataSource(this))
{
    // The rows built here are bound to m_source by field name while it has no data set yet;
    // editRecord supplies one later. The same dialog can therefore serve the list's query and its
    // own.
    setObjectName(QStringLiteral("FrmAMaterialEdit"));
    setWindowTitle(QStringLiteral("材料信息"));
    pnlleft()->hide();
    resize(520, 420);
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    layout->addLayout(form, 1);
    // Returns the edit so that single rows can be adjusted after they are added; number restricts
    // the row to numeric entry.
    const auto add = [&](const QString &label, const QString &field, bool number = false) {
        TQZDBEDIT *edit = addFieldRow(form, label, m_source, field);
        if (number)
            edit->setDataType(edtNumber);
        return edit;
    };
    m_code = add(QStringLiteral("材料编码"), QStringLiteral("ItemCode"));
    // Routes the focus changes of the code through eventFilter, which does the early duplicate
    // check.
    m_code->installEventFilter(this);
    m_name = add(QStringLiteral("材料名称"), QStringLiteral("ItemName"));
    TQZDBEDIT *model = add(QStringLiteral("车型"), QStringLiteral("Model"));
    // The car-model picker belongs to the vehicle module: the button waits for it.
    if (IsWindowClassRegistered(QStringLiteral("TFrmaSelectModel"))) {
        model->setDataType(edtFind);
        connect(model, &TQZEdit::buttonClicked, this, [this] { ModelClick(); });
    }
    add(QStringLiteral("计量单位"), QStringLiteral("UnitCode"));
    add(QStringLiteral("销售价"), QStringLiteral("Price"), true);
    add(QStringLiteral("成本价"), QStringLiteral("CostPrice"), true);
    add(QStringLiteral("原厂价"), QStringLiteral("FOBPrice"), true);
    // Kept as a member because FormKeyDown treats Enter in this edit as save and add.
    m_location = add(QStringLiteral("货位"), QStringLiteral("Location"));
    TQZDBEDIT *sortCode = add(QStringLiteral("类别编码"), QStringLiteral("SortCode"));
    sortCode->setDataType(edtFind);
    connect(sortCode, &TQZEdit::buttonClicked, this, [this] { CategoryClick(); });
    // Read-only because the name belongs to the category code: CategoryClick writes both together,
    // and typing here would let them drift apart.
    add(QStringLiteral("类别名称"), QStringLiteral("SortName"))->SetReadOnly(true);
    add(QStringLiteral("英文名称"), QStringLiteral("EItemName"));
    add(QStringLiteral("库存上限"), QStringLiteral("MaxStockQty"), true);
    add(QStringLiteral("库存下限"), QStringLiteral("MinStockQty"), true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *saveAdd = new QPushButton(QStringLiteral("保存增加(&S)"), client());
    auto *saveExit = new QPushButton(QStringLiteral("保存退出(&E)"), client());
    auto *cancel = new QPushButton(QStringLiteral("取消退出(&C)"), client());
    for (QPushButton *b : {saveAdd, saveExit, cancel}) {
        // Qt makes push buttons in a dialog auto-default, so Enter could press one of them. Enter
        // is handled in FormKeyDown instead.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(saveAdd, &QPushButton::clicked, this, [this] { SaveAddClick(); });
    connect(saveExit, &QPushButton::clicked, this, [this] { SaveExitClick(); });
    connect(cancel, &QPushButton::clicked, this, [this] { CancelExitClick(); });
}

// Null as long as nothing is bound, which is why the methods below test it before use.
TDataSet *TFrmAMaterialEdit::dataSet() const
{
    return m_source->DataSet();
}

// Must run before exec, since it gives the edits their data set. An error while opening, appending
// or editing is reported here and not passed on, so the caller cannot tell from a result; the
// later save stops in CheckMaterialCode if the data set is not in an edit state.
void TFrmAMaterialEdit::editRecord(TDataSet *ds, int mode)
{
    EditMode = mode;
    try {
        if (!ds) {
            // No caller's data set: the material goes to tMaterial, where the
            // pickers look for it.
            if (!m_own) {
                // Created on first need and reused afterwards. The condition 1 = 0 fetches no rows
                // but still opens the query with the table's columns, which is enough to append a
                // record.
                m_own = makeAccountQuery(this);
                openStatement(*m_own, {QStringLiteral("SELECT * FROM tMaterial WHERE 1 = 0"), {}});
            }
            ds = m_own;
        }
        m_source->setDataSet(ds);
        // A new entry always appends. For a stored one Edit is called only when the data set is
        // not being edited already, so a change in progress is carried on.
        if (mode == 1)
            ds->Append();
        else if (!isEditState(ds->State()))
            ds->Edit();
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // The code of a stored material is locked here; changing it is left to ChangeCodeClick of the
    // list, which goes through MaterialMaster::changeCode.
    m_code->SetReadOnly(mode == 2);
    m_code->setFocus();
}

// Runs ahead of both saves through prepareSave. Without a data set in an edit state there is
// nothing to save, and the answer is false without a message; every other false follows one.
bool TFrmAMaterialEdit::CheckMaterialCode()
{
    TDataSet *ds = dataSet();
    if (!ds || !isEditState(ds->State()))
        return false;
    m_name->setFocus(); // a code being typed reaches the record
    try {
        // Brings what the bound edits hold into the record, so the check below reads the current
        // code and not an earlier value.
        ds->UpdateRecord();
        TField *code = ds->FindField(QStringLiteral("ItemCode"));
        // The code is stored without outer blanks: " A01 " becomes "A01" in the record itself, so
        // the text checked is the text saved. An already trimmed code is not written again.
        if (code->AsString() != code->AsString().trimmed())
            code->setAsString(code->AsString().trimmed());
        // The ID goes to the check along with the mode, to identify the record being edited. A
        // record that has no ID yet, as a new one may not, passes -1.
        TField *id = ds->FindField(QStringLiteral("ID"));
        MaterialMaster(AccountDatabase())
            .checkCode(code->AsString(), MaterialMaster::EditMode(EditMode), id && !id->IsNull() ? id->Value().toLongLong() : -1);
        return true;
    } catch (const MasterError &e) {
        showRefusal(e);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Reached only after a refusal or an error; the user is put back on the code to correct it.
    m_code->setFocus();
    return false;
}

// The common first half of both saves. It must come before the post, because the input codes are
// written into the same record and are stored with it.
bool TFrmAMaterialEdit::prepareSave()
{
    if (!CheckMaterialCode())
        return false;
    TDataSet *ds = dataSet();
    TField *name = ds->FindField(QStringLiteral("ItemName"));
    // Computed afresh from the trimmed name at each save, so a changed name does not keep the
    // codes of the old one. Code columns missing from the bound query are skipped by setField.
    const QVariantHash codes = MaterialMaster::inputCodeColumns(name ? name->AsString().trimmed() : QString());
    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
        setField(ds, it.key(), it.value());
    return true;
}

// One Append does two things: it stores the record on screen and opens the next empty one, so the
// dialog stays in use for a run of entries.
bool TFrmAMaterialEdit::SaveAddClick()
{
    if (!prepareSave())
        return false;
    try {
        dataSet()->Append(); // posts the record entered
        // Set only after Append succeeded. If the dialog was opened on a stored material (mode 2),
        // it now holds a new one, so the mode must become 1 and the code must be unlocked;
        // otherwise the next check would treat the new record as stored.
        EditMode = 1;
        m_code->SetReadOnly(false);
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    m_code->setFocus();
    return true;
}

// The dialog closes with accept only once Post went through. A failed Post is reported and leaves
// it open, so the input can be corrected and saved again.
bool TFrmAMaterialEdit::SaveExitClick()
{
    if (!prepareSave())
        return false;
    try {
        dataSet()->Post();
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    accept();
    return true;
}

void TFrmAMaterialEdit::CancelExitClick()
{
    reject();
}

// The pending record must be dropped before the dialog goes away: the data set may be the list's
// query, which outlives the dialog and would be left in the middle of an edit. After 保存增加 this
// discards just the empty record opened last; the materials posted earlier stay.
void TFrmAMaterialEdit::reject()
{
    if (TDataSet *ds = dataSet(); ds && isEditState(ds->State()))
        ds->Cancel();
    TFrmABase::reject();
}

// The picker is created by its registered name and answers through the property PickedModel, so
// this code depends on no type of the vehicle module. An unregistered name or an empty answer
// leaves the record as it is.
void TFrmAMaterialEdit::ModelClick()
{
    QWidget *w = CreateRegisteredWindow(QStringLiteral("TFrmaSelectModel"), this);
    auto *picker = qobject_cast<QDialog *>(w);
    if (!picker)
        return;
    // The answer is read after exec and the picker is deleted by hand below. With delete-on-close
    // left on, Qt could destroy it first.
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    picker->exec();
    const QString model = picker->property("PickedModel").toString();
    delete picker;
    if (model.isEmpty() || !dataSet())
        return;
    try {
        // The data set may have left its edit state meanwhile, for example after a failed append;
        // a field can be set only while the record is being edited.
        if (!isEditState(dataSet()->State()))
            dataSet()->Edit();
        setField(dataSet(), QStringLiteral("Model"), model);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Code, name and key of the category are written together. SortKey has no row in the form, so this
// is the one place in the dialog that keeps it in step with the code shown.
void TFrmAMaterialEdit::CategoryClick()
{
    TFrmSortSetpj picker(this);
    picker.exec();
    if (picker.PickedSortCode.isEmpty() || !dataSet())
        return;
    try {
        if (!isEditState(dataSet()->State()))
            dataSet()->Edit();
        setField(dataSet(), QStringLiteral("SortCode"), picker.PickedSortCode);
        setField(dataSet(), QStringLiteral("SortName"), picker.PickedSortName);
        setField(dataSet(), QStringLiteral("SortKey"), picker.PickedSortKey);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Enter in 货位 saves and starts the next material, so a series can be typed without the mouse. The
// key counts as handled even if the save was refused, since the user has then been told and moved
// to the code.
bool TFrmAMaterialEdit::FormKeyDown(QKeyEvent *event)
{
    if (isEnterKey(event) && QApplication::focusWidget() == m_location) {
        SaveAddClick();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

// Gives early notice only, and only for new materials; the binding check is the one made at the
// save. The event itself always goes on to the base, so the edit finishes its own focus handling.
bool TFrmAMaterialEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the code tells at once when another material has it.
    if (watched == m_code && event->type() == QEvent::FocusOut && !m_checking && dataSet() &&
        isEditState(dataSet()->State()) && EditMode == 1) {
        // The message box and the setFocus below move the focus themselves and could bring this
        // filter in again for the same code. The flag makes such a nested call skip the check.
        m_checking = true;
        try {
            dataSet()->UpdateRecord();
            const QString code = dataSet()->FindField(QStringLiteral("ItemCode"))->AsString();
            // An empty code may be left without a message, so the user can move through the form
            // freely; the save still checks it.
            if (!code.trimmed().isEmpty())
                MaterialMaster(AccountDatabase()).checkCode(code, MaterialMaster::EditMode::New);
        } catch (const MasterError &e) {
            showRefusal(e);
            m_code->setFocus();
        } catch (const std::exception &) {
        }
        // Both handlers end here, so the flag is cleared after a refusal too. A data error gets no
        // message at this point, because the save repeats the check and reports it.
        m_checking = false;
    }
    return TFrmABase::eventFilter(watched, event);
}

// ----------------------------------------------------- batch price change

TFrmChangeBatchpj::TFrmChangeBatchpj(QWidget *parent) : TBatchPriceDialog(QStringLiteral("FrmChangeBatchpj"), parent)
{
    // The row reads as a formula, 销售价 = basis × factor. The last item of the box is empty, and the
    // box starts with nothing selected; OkClick takes both as no basis.
    resize(420, 120);
    auto *layout = new QVBoxLayout(client());
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("销售价="), client()));
    m_basis = new QComboBox(client());
    m_basis->addItems({QStringLiteral("销售价"), QStringLiteral("成本价"), QString()});
    m_basis->setCurrentIndex(-1);
    addBasisBox(m_basis);
    row->addWidget(m_basis);
    auto *times = new QLabel(QStringLiteral("×"), client());
    row->addWidget(times);
    m_factor = new TQZEdit(client());
    m_factor->setDataType(edtNumber);
    times->setBuddy(m_factor);
    row->addWidget(m_factor);
    layout->addLayout(row);
    addOkCancelRow(layout);
}

// The basis is found by the text shown, so the items added in the constructor and the strings
// compared here must stay the same. With 成本价 and 1.2 the formula asks for a sale price of 120
// where the cost is 100. The factor is handed over as typed, and a refusal from changePrices keeps
// the dialog open with the input intact.
void TFrmChangeBatchpj::OkClick()
{
    MaterialMaster::PriceBasis basis = MaterialMaster::PriceBasis::None;
    if (m_basis->currentText() == QStringLiteral("销售价"))
        basis = MaterialMaster::PriceBasis::Price;
    else if (m_basis->currentText() == QStringLiteral("成本价"))
        basis = MaterialMaster::PriceBasis::CostPrice;
    try {
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) {
            MaterialMaster(db).changePrices(tx, appSession().currentShopNo, basis, m_factor->text(), Condition);
        });
    } catch (const MasterError &e) {
        showRefusal(e);
        return; // the dialog stays open
    } catch (const std::exception &e) {
        showDataError(e);
    }
    accept();
}

// Condition has to be set before exec, as OkClick reads it when the user confirms.
void ShowBatchPriceChange(const QueryCondition &condition, QWidget *owner)
{
    TFrmChangeBatchpj dialog(owner);
    dialog.Condition = condition;
    dialog.exec();
}

// -------------------------------------------------------------------- list

TFrmAMaterial::TFrmAMaterial(QWidget *parent) : TFrmABusinessBase(parent)
{
    // Only the widgets and commands are set up here. The query is opened in FormShow, when the
    // user's rights decide what it may load.
    setObjectName(QStringLiteral("FrmAMaterial"));
    setWindowTitle(QStringLiteral("材料档案"));
    m_query = makeAccountQuery(this);
    m_totals = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);

    auto *layout = new QVBoxLayout(body());
    auto *split = new QSplitter(body());
    m_tree = new CategoryTreeWidget(split);
    m_grid = makeDataGrid(split, QStringLiteral("DBGrid1"), m_source,
                          {{QStringLiteral("ID"), QStringLiteral("ID"), false},
                           {QStringLiteral("ItemCode"), QStringLiteral("材料编号")},
                           {QStringLiteral("ItemName"), QStringLiteral("材料名称")},
                           {QStringLiteral("Model"), QStringLiteral("车型")},
                           {QStringLiteral("UnitCode"), QStringLiteral("单位")},
                           {QStringLiteral("CostPrice"), QStringLiteral("进货价")},
                           {QStringLiteral("Price"), QStringLiteral("销售价")},
                           {QStringLiteral("FOBPrice"), QStringLiteral("原厂价")},
                           {QStringLiteral("SortCode"), QStringLiteral("分类编号")},
                           {QStringLiteral("SortName"), QStringLiteral("分类名称")},
                           {QStringLiteral("EItemName"), QStringLiteral("英文名称")},
                           {QStringLiteral("MaxStockQty"), QStringLiteral("库存上限")},
                           {QStringLiteral("MinStockQty"), QStringLiteral("库存下限")},
                           {QStringLiteral("Location"), QStringLiteral("货位")}});
    // Index 1 is the grid, because the tree was created in the splitter first; extra width goes to
    // the grid.
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    // A double click takes the same path as the 修改 button, including its check of the right.
    m_grid->OnDblClick = [this](QObject *) { EditClick(); };
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { TreeClick(item); });

    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { QueryClick(); });
    connect(addToolButton(QStringLiteral("新增材料")), &QToolButton::clicked, this, [this] { AddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { EditClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { DeleteClick(); });
    connect(addToolButton(QStringLiteral("更改材料编号")), &QToolButton::clicked, this, [this] { ChangeCodeClick(); });
    addBatchPriceButton(this, [this] { BatchPriceClick(); });
    // Importing writes new rows, so it asks the right to add them.
    m_import = addToolButton(QStringLiteral("导入数据"));
    connect(m_import, &QToolButton::clicked, this, [this] {
        if (CheckShellRight(windowTitle(), QStringLiteral("新增材料")))
            ShowImport(m_grid, QStringLiteral("Share"), QStringLiteral("tMaterial"));
    });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { PrintClick(); });
}

// Loads on the first showing only; showing the window again keeps the rows, the position and the
// tree as they were.
void TFrmAMaterial::FormShow()
{
    if (!m_loaded) {
        m_loaded = true;
        CurrentCondition = QueryCondition{QStringLiteral("1"), {}};
        if (CheckShellRight(windowTitle(), QStringLiteral("查询"), false)) {
            openList(CurrentCondition);
        } else {
            try {
                // Without the 查询 right the grid stays empty, but the query must still be open:
                // AddClick appends to it, and a user may hold the right to add without the right
                // to query.
                openStatement(*m_query, {QStringLiteral("SELECT * FROM tMaterial WHERE 1 = 0"), {}});
            } catch (const std::exception &e) {
                showDataError(e);
            }
        }
        // Uses the window title as the key, the same one hideEvent saves under; changing the title
        // would lose the stored layouts.
        loadGridLayouts(this, windowTitle());
        try {
            m_tree->load(AccountDatabase());
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    TFrmABusinessBase::FormShow();
}

// Saves only after FormShow has loaded the stored layout. Otherwise the default columns could
// overwrite the user's own.
void TFrmAMaterial::hideEvent(QHideEvent *event)
{
    if (m_loaded)
        saveGridLayouts(this, windowTitle());
    TFrmABusinessBase::hideEvent(event);
}

// Replaces the rows of m_query, so the grid follows. The row limit is added at the very end of the
// finished statement, in the form of the database dialect, and keeps a broad condition from
// fetching the whole table.
void TFrmAMaterial::openList(const QueryCondition &condition)
{
    try {
        BoundStatement list = masterListStatement(QStringLiteral("tMaterial"), condition, QStringLiteral("ItemCode"));
        list.sql += AccountDatabase().dialect().limit(StockPickerRowLimit);
        openStatement(*m_query, list);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

QString TFrmAMaterial::selectedCategory() const
{
    return categoryFilterKey(m_tree->currentKey());
}

// Combines the answer of the find dialog with the category selected in the tree. With a category
// selected, even a cancelled dialog reopens the list for that category; with neither, the list is
// left alone.
void TFrmAMaterial::QueryClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QueryCondition found = TFrmFind::Ask(QStringLiteral("Material"), this);
    // An empty answer does not erase the condition found earlier, which TreeClick goes on
    // combining with the categories clicked.
    if (!found.isEmpty())
        FindCondition = found;
    const QString category = selectedCategory();
    if (category.isEmpty() && found.isCancelled())
        return;
    CurrentCondition = materialListCondition(found, category);
    openList(CurrentCondition);
}

// A key longer than two characters narrows the last found condition to that category, as "0101"
// would. A shorter one such as "01" lists everything and leaves the found condition out of this
// listing.
void TFrmAMaterial::TreeClick(QTreeWidgetItem *item)
{
    if (!item || !CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QString key = CategoryTreeWidget::keyOf(item);
    openList(key.size() > 2 ? materialListCondition(FindCondition, key) : QueryCondition{QStringLiteral("1"), {}});
}

// The order matters: editRecord appends the new record to the list's query, and only then can the
// category selected in the tree be filled in as its default. The edits are bound to the same
// record and show it. If reading the category fails, the error is shown and the entry still opens.
void TFrmAMaterial::AddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("新增材料")))
        return;
    TFrmAMaterialEdit editor(this);
    editor.editRecord(m_query, 1);
    const QString key = selectedCategory();
    if (!key.isEmpty()) {
        try {
            const CategoryRow row = MaterialCategories(AccountDatabase()).row(key);
            setField(m_query, QStringLiteral("SortCode"), row.code);
            setField(m_query, QStringLiteral("SortName"), row.name);
            setField(m_query, QStringLiteral("SortKey"), key);
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    editor.exec();
}

void TFrmAMaterial::EditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    TFrmAMaterialEdit editor(this);
    editor.editRecord(m_query, 2);
    editor.exec();
}

// An unused material is deleted without a question from this method. One that document lines refer
// to needs a confirmation first, and then it is deleted as well.
void TFrmAMaterial::DeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")))
        return;
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    try {
        const QString code = m_query->FindField(QStringLiteral("ItemCode"))->AsString();
        if (MaterialMaster(AccountDatabase()).linesUsing(code) > 0 &&
            !askOkCancel(QStringLiteral("提示！"), QStringLiteral("配件正在使用，是否删除？"), true))
            return;
        m_query->Delete();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// The new code is written by MaterialMaster in one transaction, not through the grid's query. A
// code already used in stock needs a confirmation before the new one is asked for.
void TFrmAMaterial::ChangeCodeClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("更改材料编号")))
        return;
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    Database &db = AccountDatabase();
    MaterialMaster materials(db);
    try {
        const QString oldCode = m_query->FindField(QStringLiteral("ItemCode"))->AsString();
        if (materials.usedInStock(oldCode) &&
            !askOkCancel(QStringLiteral("询问"), QStringLiteral("此编号已经使用，是否要继续修改。"), false))
            return;
        TFrmAEditCode dialog(this);
        dialog.setWindowTitle(QStringLiteral("修改材料编号"));
        dialog.LbCap()->setText(QStringLiteral("材料编号"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        // A pending edit is stored first, because Requery below reads the rows anew and the change
        // of code works on the database, not on the record held here.
        if (isEditState(m_query->State()))
            m_query->Post();
        runUnit(db, [&](Transaction &tx) { materials.changeCode(tx, oldCode, dialog.NewCode()); });
        // Skipped when the change throws, so after a refusal the list keeps its rows and position.
        m_query->Requery();
    } catch (const MasterError &e) {
        showRefusal(e);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// ShowBatchPriceChange does not tell whether prices were changed, so the list is read again in
// either case.
void TFrmAMaterial::BatchPriceClick()
{
    ShowBatchPriceChange(CurrentCondition, this);
    try {
        m_query->Requery();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAMaterial::PrintClick()
{
    PrintReport(windowTitle(), m_totals, m_query);
}

// F5 does the same as the 查询 button, including the check of the right.
bool TFrmAMaterial::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        QueryClick();
        return true;
    }
    return TFrmABusinessBase::FormKeyDown(event);
}

} // namespace qz
