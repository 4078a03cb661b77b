/*
 * Lists, creates, edits, categorises and reprices the service items of tServiceItem. The list
 * window's query is the shared state: its edit page is bound to it, and the new-item dialog
 * appends to that same query, starting in the category selected in the tree. The category window
 * hands back a code, a name and a key, which both item windows write into the current record. The
 * input codes are derived from the name just before a record is saved. Batch prices and code
 * changes go through a transaction instead of the query, so the list is reopened afterwards with
 * the condition remembered in m_current.
 */
#include "app/front/widgets/ServiceItemWindows.h"

#include "app/front/ServiceCategories.h"
#include "app/front/ServiceItems.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/stock/CategoryListQuery.h"
#include "app/stock/MasterError.h"
#include "app/stock/MaterialMaster.h"
#include "app/stock/widgets/BatchPriceDialog.h"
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
#include "app/documents/DocumentError.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// General failure text for the saves that run in a transaction: the batch price change and the
// code change.
const QString kSaveFailed = QStringLiteral("保存失败！");

// A column that the data set lacks is skipped silently, so callers can write optional columns
// without checking first. An exception from setValue itself passes through to the caller.
void setIfField(TDataSet *ds, const QString &name, const QVariant &value)
{
    if (TField *f = ds->FindField(name))
        f->setValue(value);
}

// PY, WB and WBH of the item's name, which the pickers search.
void setInputCodes(TDataSet *ds)
{
    TField *name = ds->FindField(QStringLiteral("SItemName"));
    // The name is trimmed first, so surrounding blanks do not enter the codes. Without a SItemName
    // column the codes are computed from an empty string.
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
    // The find type gives the edit its button, whose click is handled below.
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
    // The double click on the remark is caught in eventFilter, which needs this registration.
    m_remark->installEventFilter(this);
    addEdit(QStringLiteral("技术参数"), QStringLiteral("Remark2"));
}

// Writes the defaults into the record just begun. It relies on NewSortKey already being set, so a
// caller has to assign that before calling editNew.
void TFrmAServiceItemEdit::fillNewRecord(TDataSet *ds)
{
    setIfField(ds, QStringLiteral("TimeType"), QStringLiteral("按工时"));
    // A key of up to two characters counts as the root or no category and leaves the three
    // category columns alone. A longer one is looked up for its code and name, and the key is
    // stored beside them because the list filters on Sortkey.
    if (NewSortKey.size() > 2) {
        const CategoryRow row = ServiceCategories(AccountDatabase()).row(NewSortKey);
        setIfField(ds, QStringLiteral("Sortcode"), row.code);
        setIfField(ds, QStringLiteral("SortName"), row.name);
        setIfField(ds, QStringLiteral("Sortkey"), NewSortKey);
    }
}

// Every new record (the first, each of 保存增加, and one opened through the
// registry) starts 按工时 in the list's category.
void TFrmAServiceItemEdit::setNewRecordValues(TDataSet &ds)
{
    fillNewRecord(&ds);
}

void TFrmAServiceItemEdit::editNew(TDataSet *ds, const QString &code)
{
    // The base call may bind the dialog's own query when ds is null, so the record is reached
    // through dataSet() afterwards and not through ds. If no record is in an edit state after the
    // call, the given code is dropped.
    RecordEntryDialog::editNew(ds);
    TDataSet *bound = dataSet();
    if (code.isEmpty() || !bound || !isEditState(bound->State()))
        return;
    try {
        setIfField(bound, QStringLiteral("SItemCode"), code);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// The result of checkNewCode is not read, so a refusal has to arrive as an exception. That leaves
// this method before the input codes are written.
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
    // The dialog result of exec() is ignored: a non-empty PickedSortCode is what tells a pick from
    // a plain close.
    TFrmSortSet picker(this);
    picker.exec();
    if (picker.PickedSortCode.isEmpty())
        return;
    try {
        // Fields can be written only while the record is being edited. A record already being
        // entered is left in its state, so its other unsaved values stay.
        if (!isEditState(ds->State()))
            ds->Edit();
        // Code, name and key are written together so that they keep describing the same category.
        // Nothing is posted here; the record is saved later with its other fields.
        setIfField(ds, QStringLiteral("Sortcode"), picker.PickedSortCode);
        setIfField(ds, QStringLiteral("SortName"), picker.PickedSortName);
        setIfField(ds, QStringLiteral("Sortkey"), picker.PickedSortKey);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Opens the remark in a larger memo window and writes the text back only when that window is
// accepted. The change stays in the unsaved record, and the data set is not put into edit state if
// the user cancels.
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
        // Consumes the event, so the edit does not also carry out its own double-click selection.
        return true;
    }
    return RecordEntryDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------- category window

TFrmSortSetEdit::TFrmSortSetEdit(QWidget *parent)
    : TCategoryEntry(QStringLiteral("FrmSortSetEdit"), QStringLiteral("项目分类"), parent)
{
}

TFrmSortSet::TFrmSortSet(QWidget *parent)
    : TCategoryDialog({QStringLiteral("FrmSortSet"), QStringLiteral("项目分类"), QStringLiteral("项目分类编号"),
                       QStringLiteral("项目分类名称"), QStringLiteral("信息")},
                      parent)
{
    resize(640, 460);
}

// Makes a new store on the given database for each call and passes its ownership to the caller.
std::unique_ptr<CategoryStore> TFrmSortSet::categories(Database &db) const
{
    return std::make_unique<ServiceCategories>(db);
}

std::unique_ptr<TCategoryEntry> TFrmSortSet::newEntry()
{
    // The entry has this window as its Qt parent and is also owned by the pointer. That works as
    // long as the pointer goes first, since a destroyed QObject removes itself from its parent.
    return std::make_unique<TFrmSortSetEdit>(this);
}

// The help file the main form's 系统帮助 opens, when it is there.
QString TFrmSortSet::helpFile() const
{
    const QString file = AppFilePath(QStringLiteral("Qelmrhelp.chm"));
    return QFileInfo::exists(file) ? file : QString();
}

// ---------------------------------------------------- batch price change

TFrmChangeBatch::TFrmChangeBatch(QWidget *parent) : TBatchPriceDialog(QStringLiteral("FrmChangeBatch"), parent)
{
    auto *layout = new QVBoxLayout(client());
    auto *grid = new QGridLayout;
    // The row order has to match the targets array in OkClick, which pairs rows and columns by
    // index alone. The captions in the combo boxes may stand in another order, because they are
    // resolved by text.
    const QStringList targets{QStringLiteral("标准工时="), QStringLiteral("内部工时="), QStringLiteral("标准价="),
                              QStringLiteral("最高价="), QStringLiteral("最低价=")};
    for (int r = 0; r < Rows; ++r) {
        auto *label = new QLabel(targets[r], client());
        m_sources[r] = new QComboBox(client());
        m_sources[r]->addItems({QStringLiteral("标准工时"), QStringLiteral("内部工时"), QStringLiteral("标准价"),
                                QStringLiteral("最低价"), QStringLiteral("最高价")});
        // No source is preselected, so a row the user never touches has an empty caption and is
        // left out by OkClick.
        m_sources[r]->setCurrentIndex(-1);
        addBasisBox(m_sources[r]);
        label->setBuddy(m_sources[r]);
        m_factors[r] = new TQZEdit(client());
        grid->addWidget(label, r, 0);
        grid->addWidget(m_sources[r], r, 1);
        grid->addWidget(new QLabel(QStringLiteral("×"), client()), r, 2);
        grid->addWidget(m_factors[r], r, 3);
    }
    layout->addLayout(grid);
    addOkCancelRow(layout);
}

// Collects the filled rows as assignments and applies them together. With 标准价 chosen and 1.1 typed
// in the row 最高价=, r is 3 and the assignment is HighestPrice from StandardPrice with the factor
// "1.1".
void TFrmChangeBatch::OkClick()
{
    // Same order as the row captions in the constructor; reordering one without the other would
    // change the wrong column.
    static const BatchPriceChange::Column targets[Rows] = {
        BatchPriceChange::StandardHours, BatchPriceChange::InternalHours, BatchPriceChange::StandardPrice,
        BatchPriceChange::HighestPrice, BatchPriceChange::LowestPrice};
    QList<BatchPriceChange::Assignment> assignments;
    for (int r = 0; r < Rows; ++r) {
        BatchPriceChange::Column source;
        // A row counts only when it has both a known source and a factor that is not blank. A
        // half-filled row is skipped without a message.
        if (!BatchPriceChange::columnOfCaption(m_sources[r]->currentText(), &source) || m_factors[r]->text().trimmed().isEmpty())
            continue;
        // The factor is passed on as typed; turning it into a number is left to
        // BatchPriceChange::apply.
        assignments << BatchPriceChange::Assignment{targets[r], source, m_factors[r]->text()};
    }
    try {
        Database &db = AccountDatabase();
        // One unit for all rows, so a failure in one assignment does not leave the others applied.
        runUnit(db, [&](Transaction &tx) { BatchPriceChange::apply(tx, db, assignments); });
    } catch (const MasterError &e) {
        // A MasterError brings its own text for the user and is shown as information, while other
        // exceptions get the general failure text. Both paths return before accept(), which keeps
        // the dialog and its entries open for another try.
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
        return;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        return;
    }
    accept();
}

// ------------------------------------------------------------- item list

QueryCondition serviceItemListCondition(const QueryCondition &find, const QString &categoryKey)
{
    return categoryListCondition(find, QStringLiteral("Sortkey"), categoryKey);
}

TFrmAServiceItem::TFrmAServiceItem(QWidget *parent)
    : TMasterListWindow(QStringLiteral("tServiceItem"), QStringLiteral("ServiceItem"), parent)
{
    setObjectName(QStringLiteral("FrmAServiceItem"));
    setWindowTitle(QStringLiteral("美容项目"));
    setFirstList(true, QStringLiteral("SItemCode"));

    auto *layout = new QVBoxLayout(body());
    auto *split = new QSplitter(body());
    m_tree = new CategoryTreeWidget(split);
    makeListGrid(split,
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
                  {QStringLiteral("Remark2"), QStringLiteral("技术参数")}},
                 TitleClick::DoesNothing);
    // Index 1 is the pane after the tree, so extra width goes to the grid.
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { TreeClick(item); });

    layout->addWidget(makeEditTabs(body()));
    auto *form = new QFormLayout;
    QWidget *page = addEditPage(QStringLiteral("项目编辑"), form);
    m_code = addFieldRow(form, QStringLiteral("项目编码"), listSource(), QStringLiteral("SItemCode"));
    // The code cannot be typed over here, because bill lines refer to it; ChangeCodeClick renames
    // it instead.
    m_code->SetReadOnly(true);
    setEditFocus(m_code);
    form->addRow(QString(), makeChangeButton(page));
    // The captions are UTF-8 literals and the field names plain ASCII, hence the two different
    // conversions in the loop.
    const QList<QPair<const char *, const char *>> fields{
        {"项目名称", "SItemName"},   {"外文名称", "FDescrition"}, {"标准工时", "CTime"},
        {"提成工时", "ITime"},       {"计费方式", "TimeType"},    {"标准价", "TimeAmount"},
        {"最高价", "MaxTimeAmount"}, {"最低价", "MinTimeAmount"}, {"保养周期", "ReRate"},
        {"类别编码", "Sortcode"},    {"类别名称", "SortName"},    {"项目分类", "Servicetype"},
        {"积分值", "AddVal"},        {"积分赠送项目", "IsJfItem"}, {"备注", "Remark"},
        {"技术参数", "Remark2"}};
    for (const auto &[label, field] : fields) {
        TQZDBEDIT *edit = addFieldRow(form, QString::fromUtf8(label), listSource(), QString::fromLatin1(field));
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

    addCommandButtons({Command::Add, Command::Edit, Command::Query, Command::Delete, Command::Print, Command::Save});
    addBatchPriceButton(this, [this] { BatchPriceClick(); });
    m_import = addImportButton();
}

void TFrmAServiceItem::readOnFirstShow()
{
    // The condition "1" holds for every row. Setting it before the first read gives the rereads
    // after a price or code change something valid to use, even when no query or tree click has
    // happened yet.
    m_current = QueryCondition{QStringLiteral("1"), {}};
    TMasterListWindow::readOnFirstShow();
    // The tree is loaded after the list and guarded separately, so a failure here still leaves the
    // list usable.
    try {
        m_tree->setTree(LoadServiceCategoryTree(AccountDatabase()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Replaces the rows shown, ordered by SItemCode. The condition is remembered before the statement
// is opened, so a later reread repeats the last one requested even if opening it failed.
void TFrmAServiceItem::openList(const QueryCondition &condition)
{
    m_current = condition;
    try {
        openStatement(*QryMain(), masterListStatement(QStringLiteral("tServiceItem"), condition, QStringLiteral("SItemCode")));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// An empty result means that no category limits the list.
QString TFrmAServiceItem::selectedCategory() const
{
    return categoryFilterKey(m_tree->currentKey());
}

void TFrmAServiceItem::QueryClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QueryCondition found = TFrmFind::Ask(QStringLiteral("ServiceItem"), this);
    // A cancelled or empty answer leaves the FindCondition of the earlier query in place for later
    // tree clicks.
    if (!found.isCancelled() && !found.isEmpty())
        FindCondition = found;
    const QString category = selectedCategory();
    // Cancelling the find dialog leaves the list as it is only when no category is selected. With
    // a category selected, the list is still reopened for that category.
    if (category.isEmpty() && found.isCancelled())
        return;
    openList(serviceItemListCondition(found, category));
}

void TFrmAServiceItem::TreeClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString key = CategoryTreeWidget::keyOf(item);
    // A key longer than two characters narrows the last find condition to that category. A shorter
    // one, the root, lists all items and ignores FindCondition without clearing it, so the next
    // click on a category applies it again.
    openList(key.size() > 2 ? serviceItemListCondition(FindCondition, key) : QueryCondition{QStringLiteral("1"), {}});
}

void TFrmAServiceItem::openNewEntry()
{
    TFrmAServiceItemEdit editor(this);
    // Has to come before editNew, which begins the record and fills its category from this key.
    editor.NewSortKey = selectedCategory();
    editor.editNew(QryMain());
    editor.exec();
}

// Does nothing unless a record is being edited. The order matters: UpdateRecord first brings text
// still pending in the bound edits into the fields, then the input codes are computed from that
// current name, and Post writes both together.
void TFrmAServiceItem::SaveClick()
{
    try {
        if (isEditState(QryMain()->State())) {
            QryMain()->UpdateRecord();
            setInputCodes(QryMain());
            QryMain()->Post();
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAServiceItem::BatchPriceClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("调价")))
        return;
    TFrmChangeBatch dialog(this);
    dialog.exec();
    // The dialog changes the table without going through the list's query, so the rows have to be
    // read again. This also happens after a cancel, where it merely shows the same condition once
    // more.
    openList(m_current);
}

// Supplies the shared code-change routine with the key field, the captions and two callbacks. The
// first tells whether bill lines already use the code, which is what the confirmation text asks
// about; the second does the rename within the transaction it is given.
void TFrmAServiceItem::ChangeCodeClick()
{
    changeCurrentCode<MasterError>(
        {QStringLiteral("SItemCode"), QStringLiteral("修改美容项目"), QStringLiteral("美容项目"),
         QStringLiteral("此项目已有美容记录，是否要继续修改。"),
         [](Database &db, const QString &code) { return ServiceItems(db).hasBillLines(code); },
         [](Transaction &tx, Database &db, const QString &oldCode, const QString &newCode) {
             ServiceItems(db).rename(tx, oldCode, newCode);
         }},
        kSaveFailed);
}

// The query still holds the old code after a rename, so the list is reopened under the same
// condition.
void TFrmAServiceItem::rereadAfterCodeChange()
{
    openList(m_current);
}

void TFrmAServiceItem::CategoryClick()
{
    // Without a current row there is no item to put into a category, so the picker is not opened.
    if (!QryMain()->Active() || QryMain()->IsEmpty())
        return;
    TFrmSortSet picker(this);
    picker.exec();
    if (picker.PickedSortCode.isEmpty())
        return;
    try {
        // Puts the row into edit state when needed and leaves it there: the new category is stored
        // when SaveClick posts the record.
        if (!isEditState(QryMain()->State()))
            QryMain()->Edit();
        setIfField(QryMain(), QStringLiteral("Sortcode"), picker.PickedSortCode);
        setIfField(QryMain(), QStringLiteral("SortName"), picker.PickedSortName);
        setIfField(QryMain(), QStringLiteral("Sortkey"), picker.PickedSortKey);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

} // namespace qz
