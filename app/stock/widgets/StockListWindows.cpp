/*
 * Holds the stock list with its cost dialog, and the opening stock list with its bill editor. Both
 * lists build on StockBillList: a command asks its right, acts on the current row and then calls
 * reopen() so that the grid shows what the database holds. The editor collects its lines in a
 * memory table, and they reach the database only through SaveBill. Changes run inside runUnit,
 * through StockRows or OpeningStock, for the shop of the session. In the stock list the category
 * tree and the find dialog are joined by materialListCondition.
 */
#include "app/stock/widgets/StockListWindows.h"

#include "app/documents/DocumentError.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/MaterialMaster.h"
#include "app/stock/OpeningStock.h"
#include "app/stock/StockError.h"
#include "app/stock/StockRows.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "app/stock/widgets/MaterialWindows.h"
#include "app/stock/widgets/SelectStock.h"
#include "app/stock/widgets/StorageWindows.h"
#include "app/stock/widgets/ToolWindows.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/CodeRule.h"
#include "platform/DataSetTypes.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "app/documents/DocumentError.h"

#include <QCheckBox>
#include <QFile>
#include <QSqlRecord>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// Read from the session at each call, so no window holds on to an old shop number.
QString shop()
{
    return appSession().currentShopNo;
}

void inform(const QString &text)
{
    showMessage(QString(), text, MsgKind::Information, MsgOk);
}

// A row with a blank shop number belongs to no other shop, so it may be changed and deleted. Only
// a filled number that differs from the session's blocks the action.
bool isOtherShop(const QString &rowShop)
{
    return !rowShop.trimmed().isEmpty() && !sameCode(rowShop, shop());
}

// Decides two things in the opening stock editor: which columns show two decimals, and which
// values copyMaterial converts through Money.
bool isMoneyField(const TField *f)
{
    return f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftCurrency ||
           f->DataType() == TFieldType::ftFMTBcd || f->DataType() == TFieldType::ftFloat;
}

// The parent owns the button; the caller connects it.
QToolButton *toolButton(QWidget *parent, QLayout *layout, const QString &caption)
{
    auto *b = new QToolButton(parent);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(b);
    return b;
}

} // namespace

// ------------------------------------------------------------ cost change

TFrmAStockEdit::TFrmAStockEdit(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmAStockEdit"));
    setWindowTitle(QStringLiteral("修改成本价"));
    resize(460, 380);
    connect(addCommandButton(QStringLiteral("保存退出(&E)")), &QToolButton::clicked, this, [this] { SaveClick(); });
    connect(addCommandButton(QStringLiteral("取消退出(&C)")), &QToolButton::clicked, this, [this] { CancelClick(); });
    auto *layout = new QVBoxLayout(client());
    auto *form = new QWidget(client());
    new QFormLayout(form);
    layout->addWidget(form);
    addEdit(form, QStringLiteral("配件编码"), QStringLiteral("ItemCode"), true);
    addEdit(form, QStringLiteral("配件名称"), QStringLiteral("ItemName"), true);
    TQZEdit *model = addEdit(form, QStringLiteral("车型"), QStringLiteral("Model"), true);
    m_model = new QToolButton(form);
    m_model->setText(QStringLiteral("车型"));
    // The button is usable only when the picker's class has been registered, since ModelClick
    // creates it by that name.
    m_model->setEnabled(IsWindowClassRegistered(QStringLiteral("TFrmaSelectModel")));
    connect(m_model, &QToolButton::clicked, this, [this] { ModelClick(); });
    static_cast<QFormLayout *>(form->layout())->addRow(QString(), m_model);
    Q_UNUSED(model);
    addEdit(form, QStringLiteral("库存数量"), QStringLiteral("Qty"), true);
    addEdit(form, QStringLiteral("计量单位"), QStringLiteral("UnitCode"), true);
    addEdit(form, QStringLiteral("仓库编码"), QStringLiteral("Storageno"), true);
    addEdit(form, QStringLiteral("仓库名称"), QStringLiteral("StorageName"), true);
    // The one edit that can be typed into; the others show the row, and the model changes only
    // through the picker.
    addEdit(form, QStringLiteral("成本价"), QStringLiteral("Costprice"), false)->setDataType(edtNumber);
    layout->addStretch(1);
}

// The edits are kept under the lower-case field name, so "Storageno" here and "StorageNo"
// elsewhere mean the same key.
TQZEdit *TFrmAStockEdit::addEdit(QWidget *form, const QString &label, const QString &field, bool readOnly)
{
    auto *e = new TQZEdit(form);
    e->setObjectName(QStringLiteral("Edt") + field);
    e->setReadOnly(readOnly);
    static_cast<QFormLayout *>(form->layout())->addRow(label, e);
    m_edits.insert(field.toLower(), e);
    return e;
}

// Call before exec(): it fixes the row that SaveClick writes to and whether the cost takes part.
// If the row no longer exists, the edits keep their present text.
void TFrmAStockEdit::setRow(qlonglong stockId, bool mayEditCost)
{
    m_id = stockId;
    m_mayEditCost = mayEditCost;
    try {
        SqlQuery q(AccountDatabase(), QStringLiteral("SELECT * FROM t_Stock WHERE ID = ?"));
        // Makes the driver hand over decimals without passing them through a double. It takes
        // effect at the next exec(), so it has to come before it.
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({stockId});
        if (q.next()) {
            for (const QString f : {"ItemCode", "ItemName", "Model", "UnitCode", "StorageNo", "StorageName"})
                edit(f)->setText(q.value(f).toString());
            edit(QStringLiteral("Qty"))->setText(Money::fromVariant(q.value(QStringLiteral("Qty"))).toFixed(2));
            edit(QStringLiteral("Costprice"))->setText(Money::fromVariant(q.value(QStringLiteral("CostPrice"))).toFixed(2));
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // The cost edit and its label are hidden without the right to see costs.
    TQZEdit *cost = edit(QStringLiteral("Costprice"));
    if (auto *form = qobject_cast<QFormLayout *>(cost->parentWidget()->layout()))
        form->setRowVisible(cost, mayEditCost);
}

// The picker is known only by its registered name, so the mode goes in and the chosen model comes
// out through dynamic properties.
void TFrmAStockEdit::ModelClick()
{
    QWidget *w = CreateRegisteredWindow(QStringLiteral("TFrmaSelectModel"), this);
    auto *picker = qobject_cast<QDialog *>(w);
    if (!picker)
        return;
    // The result is read after exec() returns. If the dialog deleted itself on closing, that read
    // would touch freed memory; it is deleted by hand once the model has been taken.
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    picker->setProperty("PickMode", 1);
    picker->exec();
    const QString picked = picker->property("PickedModel").toString();
    delete picker;
    if (!picked.isEmpty()) {
        edit(QStringLiteral("Model"))->setText(picked);
        // Tells SaveClick to pass a model on; closing the picker without a choice leaves the flag
        // as it was.
        m_modelChanged = true;
    }
}

void TFrmAStockEdit::SaveClick()
{
    // Both values are optional: one left unset tells changeCost that the operator gave none, which
    // differs from a cost of 0. A hidden or emptied cost edit stays unset.
    std::optional<Money> cost;
    if (m_mayEditCost && EditMode == 2) {
        const QString text = edit(QStringLiteral("Costprice"))->text().trimmed();
        if (!text.isEmpty()) {
            QString why;
            cost = Money::parse(text, &why);
            // A text such as "12a" stops here, before a transaction is opened, and the dialog
            // stays open for correction.
            if (!cost) {
                inform(QStringLiteral("'%1' 不是有效的数值").arg(text));
                return;
            }
        }
    }
    try {
        Database &db = AccountDatabase();
        const std::optional<QString> model =
            m_modelChanged ? std::optional<QString>(edit(QStringLiteral("Model"))->text()) : std::nullopt;
        runUnit(db, [&](Transaction &tx) { StockRows(db, shop()).changeCost(tx, m_id, cost, model); });
    } catch (const DocumentError &e) {
        // A DocumentError carries a text meant for the operator and is shown as it is; other
        // failures go through saveFailureText. Both leave the dialog open, so accept() means the
        // change went through.
        inform(e.message());
        return;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, QStringLiteral("存盘失败！")), MsgKind::Error, MsgOk);
        return;
    }
    accept();
}

void TFrmAStockEdit::CancelClick()
{
    reject();
}

// ------------------------------------------------------------ stock list

TFrmAstock::TFrmAstock(QWidget *parent)
    : StockBillList(QStringLiteral("库存管理"), stockListQuery(), QStringLiteral("Stock"),
                    {{QStringLiteral("ID"), QStringLiteral("ID"), false},
                     {QStringLiteral("ItemCode"), QStringLiteral("材料编号")},
                     {QStringLiteral("ItemName"), QStringLiteral("材料名称")},
                     {QStringLiteral("Model"), QStringLiteral("车型")},
                     {QStringLiteral("Qty"), QStringLiteral("库存数")},
                     {QStringLiteral("UnitCode"), QStringLiteral("单位")},
                     {QStringLiteral("CostPrice"), QStringLiteral("成本价")},
                     {QStringLiteral("ShopNo"), QStringLiteral("店号")},
                     {QStringLiteral("Location"), QStringLiteral("货位")},
                     {QStringLiteral("StorageNo"), QStringLiteral("仓库编码")},
                     {QStringLiteral("StorageName"), QStringLiteral("仓库名称")},
                     {QStringLiteral("SortCode"), QStringLiteral("类别编码")},
                     {QStringLiteral("SortName"), QStringLiteral("类别名称")}},
                    parent)
{
    setObjectName(QStringLiteral("FrmAStock"));
    // The base reads these switches when it loads, so they are set before the first showing. The
    // rows are found again by ID, a column of this list, in place of the default BillNo.
    showWithoutDay();
    listWithoutQueryRight();
    setKeyField(QStringLiteral("ID"));
    // The category tree beside the grid.
    auto *split = new QSplitter(Qt::Horizontal, body());
    // replaceWidget hands back the old layout item, which the caller must free. The delete removes
    // that item and not the grid, which then moves into the splitter.
    delete body()->layout()->replaceWidget(DBGrid1(), split);
    m_tree = new CategoryTreeWidget(split);
    split->addWidget(DBGrid1());
    // Index 1 is the grid, as the tree joined the splitter first; spare width goes to the grid.
    split->setStretchFactor(1, 1);
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { TreeClick(CategoryTreeWidget::keyOf(item)); });

    addCommand(QStringLiteral("查询"), [this] { QueryClick(); });
    addCommand(QStringLiteral("期初库存"), [this] { FirstInClick(); });
    addCommand(QStringLiteral("修改成本价"), [this] { EditCostClick(); });
    addCommand(QStringLiteral("删除"), [this] { DeleteClick(); });
    addCommand(QStringLiteral("打印"), [this] { PrintClick(); });
}

// Asked silently and anew at each use, because it only decides what is shown and which layout file
// applies.
bool TFrmAstock::seesCost() const
{
    return allowed(QStringLiteral("成本价"), false);
}

void TFrmAstock::FormShow()
{
    StockBillList::FormShow();
    if (m_treeLoaded)
        return;
    // Set before loading, so a tree that failed to load shows its error once and is not tried
    // again at each showing. The rows do not wait for the tree, as the base has loaded them
    // already.
    m_treeLoaded = true;
    try {
        m_tree->load(AccountDatabase());
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

QString TFrmAstock::layoutSuffix(bool saving) const
{
    // An operator who may see costs keeps his layout in "c.dbg". One who may
    // not reads his own file, else the one saved with costs; the cost column
    // stays hidden either way (afterOpen).
    if (seesCost())
        return QStringLiteral("c.dbg");
    // Saving without the cost right takes this branch whether or not the file exists, so such an
    // operator does not overwrite the layout saved with costs. Reading falls back to "c.dbg" only
    // while his own file is missing.
    if (saving || QFile::exists(AppFilePath(windowTitle() + QStringLiteral("DBGrid1.dbg"))))
        return QStringLiteral(".dbg");
    return QStringLiteral("c.dbg");
}

void TFrmAstock::afterOpen()
{
    // Costs stay hidden from an operator without the right, whatever the
    // layout file says.
    const bool cost = seesCost();
    // FormShow reads the layout before the first load, and this runs after each load, so the
    // visibility set here has the last word.
    for (int i = 0; i < DBGrid1()->Columns()->Count(); ++i)
        if (TQZColumn *c = DBGrid1()->Columns()->GetColumn(i); sameCode(c->FieldName(), QStringLiteral("CostPrice")))
            c->SetVisible(cost);
}

// Remembers a real condition so that a later click in the tree can be combined with it; an empty
// or cancelled answer leaves the remembered one alone.
std::optional<QueryCondition> TFrmAstock::narrowFind(const QueryCondition &found)
{
    if (!found.isEmpty() && !found.isCancelled())
        FindCondition = found;
    const QString key = m_tree->currentKey();
    // A cancelled dialog still lists the selected category.
    if (found.isCancelled() && key.size() <= 2)
        return std::nullopt;
    return materialListCondition(found, key);
}

// A category narrows the last find condition. A key of up to two characters lists every row
// without that condition but does not clear it, so the next category clicked is narrowed by it
// again.
void TFrmAstock::TreeClick(const QString &key)
{
    if (!allowed(QStringLiteral("查询")))
        return;
    // The totals follow the rows shown.
    openCondition(key.size() > 2 ? materialListCondition(FindCondition, key) : QueryCondition{QStringLiteral("1"), {}});
}

// Without a main window nothing is opened, but the list is still read again.
void TFrmAstock::FirstInClick()
{
    if (!allowed(QStringLiteral("期初库存")))
        return;
    if (TFrmAMain *main = TFrmAMain::instance())
        main->OpenChildForm(QStringLiteral("TFrmAFirstinBowser"), QStringLiteral("FrmAFirstinBowser"));
    reopen();
}

void TFrmAstock::EditCostClick()
{
    // The right is asked first, so an operator without it gets the refusal even on an empty list.
    if (!allowed(QStringLiteral("修改成本价")) || !hasCurrent())
        return;
    if (isOtherShop(currentText(QStringLiteral("ShopNo")))) {
        inform(QStringLiteral("非本店数据,不能修改!"));
        return;
    }
    TFrmAStockEdit dialog(this);
    // The row is loaded before the dialog runs, and the cost right is passed along so that the
    // dialog can hide and ignore the cost.
    dialog.setRow(currentHeadId(), seesCost());
    dialog.exec();
    reopen();
}

void TFrmAstock::DeleteClick()
{
    if (!allowed(QStringLiteral("删除")) || !hasCurrent())
        return;
    if (isOtherShop(currentText(QStringLiteral("ShopNo")))) {
        inform(QStringLiteral("非本店数据,不能删除!"));
        return;
    }
    try {
        Database &db = AccountDatabase();
        StockRows rows(db, shop());
        const QString code = currentText(QStringLiteral("ItemCode"));
        // The question appears only when lines use this item code. Declining leaves the method at
        // once, without a reload.
        if (rows.linesUsing(code) > 0 &&
            !askOkCancel(QStringLiteral("提示！"), QStringLiteral("配件正在使用，是否删除？"), true))
            return;
        // The ID is read from the list inside the unit, so the list must not be reopened or moved
        // before this point.
        runUnit(db, [&](Transaction &tx) { rows.remove(tx, currentHeadId()); });
    } catch (const DocumentError &e) {
        inform(e.message());
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Reached after a failure as well, so a row that somebody else has removed disappears from the
    // grid.
    reopen();
}

// ------------------------------------------------------------ opening stock editor

TFrmAFirstin::TFrmAFirstin(QWidget *parent)
    : TFrmABase(parent), m_lines(new TQzMemTable(this)), m_source(new TDataSource(this))
{
    setObjectName(QStringLiteral("FrmAFirstin"));
    setWindowTitle(QStringLiteral("期初入库单"));
    pnlleft()->hide();
    resize(820, 520);
    auto *layout = new QVBoxLayout(client());
    auto *buttons = new QHBoxLayout;
    // Gives each button its handler and files it under its caption.
    auto add = [&](const QString &caption, std::function<void()> handler) {
        QToolButton *b = toolButton(client(), buttons, caption);
        connect(b, &QToolButton::clicked, this, [handler = std::move(handler)] { handler(); });
        m_buttons.insert(caption, b);
    };
    add(QStringLiteral("保存增加"), [this] { SaveAddClick(); });
    add(QStringLiteral("保存退出"), [this] { SaveExitClick(); });
    add(QStringLiteral("取消退出"), [this] { CancelClick(); });
    add(QStringLiteral("打印"), [this] { PrintClick(); });
    m_print = new QCheckBox(QStringLiteral("保存后立即打印"), client());
    buttons->addWidget(m_print);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    auto *head = new QFormLayout;
    m_storageNo = new TQZEdit(client());
    m_storageNo->setObjectName(QStringLiteral("EdtStorageNo"));
    m_storageNo->setDataType(edtFind);
    m_storageName = new TQZEdit(client());
    m_storageName->setObjectName(QStringLiteral("EdtStorageName"));
    m_storageName->setReadOnly(true);
    head->addRow(QStringLiteral("仓库编码"), m_storageNo);
    head->addRow(QStringLiteral("仓库名称"), m_storageName);
    layout->addLayout(head);
    // There are two ways to a warehouse: the picker fills code and name together, while a typed
    // code is looked up by StorageExit when the edit is left or Enter is pressed.
    connect(m_storageNo, &TQZEdit::buttonClicked, this, [this] { StoragePick(); });
    connect(m_storageNo, &QLineEdit::editingFinished, this, [this] { StorageExit(); });

    m_source->setDataSet(m_lines);
    m_grid = new TQZDBGrid(client());
    m_grid->setObjectName(QStringLiteral("dbgdetail2"));
    m_grid->Columns()->BeginUpdate();
    const QList<std::pair<QString, QString>> columns{
        {QStringLiteral("ItemCode"), QStringLiteral("配件编号")}, {QStringLiteral("ItemName"), QStringLiteral("配件名称")},
        {QStringLiteral("Model"), QStringLiteral("车型")},        {QStringLiteral("UnitCode"), QStringLiteral("单位")},
        {QStringLiteral("Qty"), QStringLiteral("数量")},          {QStringLiteral("Costprice"), QStringLiteral("成本价")},
        {QStringLiteral("Amount"), QStringLiteral("金额")},       {QStringLiteral("Location"), QStringLiteral("货位")},
        {QStringLiteral("Remark"), QStringLiteral("说明")}};
    for (const auto &[field, title] : columns) {
        TQZColumn *c = m_grid->Columns()->Add();
        c->SetFieldName(field);
        c->Title()->SetCaption(title);
        if (field == QLatin1String("ItemCode"))
            c->SetButtonStyle(TQZColumn::cbsEllipsis);
        // These come from the material record through copyMaterial, so they are not typed in the
        // grid.
        if (field == QLatin1String("ItemName") || field == QLatin1String("Model") || field == QLatin1String("UnitCode"))
            c->SetReadOnly(true);
    }
    m_grid->Columns()->EndUpdate();
    m_grid->SetDataSource(m_source);
    // The cell button and a double click anywhere in the grid open the same stock picker.
    m_grid->OnEditButtonClick = [this](QObject *) { pickLines(); };
    m_grid->OnDblClick = [this](QObject *) { pickLines(); };
    layout->addWidget(m_grid, 1);
    auto *hint = new QLabel(QStringLiteral("ESC 取消退出  F2 保存增加 F3 保存退出 [F4] 审核  [+] 或双击选取数据  F9 打印"), client());
    layout->addWidget(hint);
}

TFrmAFirstin::~TFrmAFirstin() = default;

void TFrmAFirstin::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    // A dialog can be shown more than once. Without this guard the next showing would run
    // buildLines again, which empties the table and loses the typed lines.
    if (m_shown)
        return;
    m_shown = true;
    loadGridLayouts(this, windowTitle());
    try {
        buildLines();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Prepares the memory table once and then leaves it with a single blank line, ready for typing.
void TFrmAFirstin::buildLines()
{
    if (!m_lines->Active()) {
        TQZADOQuery *shape = makeAccountQuery(this);
        // The condition is never true, so the query brings the columns of t_FirstIn without a row.
        // The editor's fields therefore follow the table and are not listed here.
        openStatement(*shape, {QStringLiteral("SELECT * FROM t_FirstIn WHERE 1 = 0"), {}});
        shape->Close();
        m_lines->CopyStructure(shape);
        m_lines->Open();
        delete shape;
        for (TField *f : m_lines->Fields()) {
            if (isMoneyField(f))
                f->setDisplayFormat(QStringLiteral("0.00"));
            // Text typed into a cell goes through BillFieldSetText, which works out the amount and
            // looks up the material.
            f->OnSetText = [this](TField *field, const QString &text) { BillFieldSetText(field, text); };
        }
        const QStringList units = materialUnitCodes(AccountDatabase());
        for (int i = 0; i < m_grid->Columns()->Count(); ++i)
            if (TQZColumn *c = m_grid->Columns()->GetColumn(i); sameCode(c->FieldName(), QStringLiteral("UnitCode")))
                c->SetPickList(units);
    }
    m_lines->EmptyTable();
    // If nobody types into this line, SaveBill leaves it out.
    m_lines->Append();
}

// Stores the typed text first and then does what follows from it: quantity and cost set the
// amount, an item code brings in the material. Other fields are only stored.
void TFrmAFirstin::BillFieldSetText(TField *field, const QString &text)
{
    const bool isText = field->DataType() == TFieldType::ftString || field->DataType() == TFieldType::ftWideString;
    field->setAsString(isText ? text.trimmed() : text);
    // While copyMaterial is filling the line, a value that arrives here is stored without a new
    // amount or another lookup.
    if (m_copying)
        return;
    TDataSet *line = field->DataSet();
    const QString name = field->FieldName();
    if (sameCode(name, QStringLiteral("Costprice")) || sameCode(name, QStringLiteral("Qty"))) {
        TField *qty = line->FindField(QStringLiteral("Qty"));
        TField *cost = line->FindField(QStringLiteral("CostPrice"));
        // A quantity of 3 at a cost of 12.50 gives an amount of 37.50. A typed amount stands until
        // the quantity or the cost is typed again, and changes neither of them.
        if (TField *amount = line->FindField(QStringLiteral("Amount")); amount && qty && cost)
            amount->setAsCurrency(qty->AsCurrency().mul(cost->AsCurrency()));
    }
    if (!sameCode(name, QStringLiteral("ItemCode")))
        return;
    const QString code = text.trimmed();
    try {
        // An emptied code needs no lookup, and a known one has filled the line by now; only an
        // unknown code goes on to the question.
        if (code.isEmpty() || copyMaterial(code))
            return;
        if (!askOkCancel(QStringLiteral("提示"), QStringLiteral("编号") + code + QStringLiteral("不存在，是否现在增加!"), false)) {
            // Declining empties the code again, so the unknown code does not stay in the line.
            field->setAsString(QString());
            return;
        }
        // The right belongs to the material window's module, not to this editor, since a material
        // is about to be created.
        if (!CheckShellRight(QStringLiteral("配件资料"), QStringLiteral("新增")))
            return;
        TFrmAMaterialEdit editor(this);
        editor.editRecord(nullptr, 1);
        // The typed code is put into the new record beforehand, so the operator need not type it
        // twice.
        if (TDataSet *ds = editor.dataSet())
            if (TField *f = ds->FindField(QStringLiteral("ItemCode")))
                f->setAsString(code);
        editor.exec();
        // The dialog's result is not looked at; the second lookup decides. If the material was
        // saved under this code the line is filled, otherwise nothing is copied.
        copyMaterial(code);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// The material's values into the current line, every shared field but its
// quantity, ID and remark (Amount is left as it is).
bool TFrmAFirstin::copyMaterial(const QString &code)
{
    Database &db = AccountDatabase();
    // The code is matched without regard to case. As ItemCode is among the copied fields, a typed
    // "ab1" takes the spelling of the material, for instance "AB1".
    SqlQuery q(db, QStringLiteral("SELECT * FROM tMaterial WHERE ") +
                       db.dialect().equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?")));
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({code});
    // Returns before touching the line, so an unknown code changes no other field.
    if (!q.next())
        return false;
    // The fields can be written only while the line is being edited or inserted, and the caller
    // may have left it in neither state.
    if (!isEditState(m_lines->State()))
        m_lines->Edit();
    m_copying = true;
    const QSqlRecord rec = q.raw().record();
    for (TField *f : m_lines->Fields()) {
        const QString name = f->FieldName();
        if (sameCode(name, QStringLiteral("Qty")) || sameCode(name, QStringLiteral("ID")) ||
            sameCode(name, QStringLiteral("Remark")))
            continue;
        // Fields are paired by name, so a line field with no namesake in tMaterial keeps its
        // value. Money goes through Money, because the high-precision query may deliver it as
        // text.
        for (int i = 0; i < rec.count(); ++i)
            if (sameCode(rec.fieldName(i), name)) {
                f->setValue(isMoneyField(f) ? Money::fromVariant(rec.value(i)).toVariant() : rec.value(i));
                break;
            }
    }
    m_copying = false;
    return true;
}

// Passes on the memory table itself, with the text of the selected cell and the warehouse typed so
// far.
void TFrmAFirstin::pickLines()
{
    TField *f = m_grid->SelectedField();
    SelectStockItems(m_lines, f ? f->AsString() : QString(), m_storageNo->text().trimmed(), this);
}

void TFrmAFirstin::StoragePick()
{
    TFrmaSelectStorage picker(this);
    // A picked number counts even when the dialog did not end as accepted. Code and name are set
    // together so that they stay a pair.
    if (picker.exec() == QDialog::Accepted || !picker.PickedStorageNo.isEmpty()) {
        m_storageNo->setText(picker.PickedStorageNo);
        m_storageName->setText(picker.PickedStorageName);
    }
}

// Runs when the code edit is left. A known code shows its name and moves on to the grid; an
// unknown one clears both edits and takes the focus back.
void TFrmAFirstin::StorageExit()
{
    const QString code = m_storageNo->text().trimmed();
    if (code.isEmpty())
        return;
    try {
        Database &db = AccountDatabase();
        // Tells a missing warehouse from one whose name is null: only the missing one is refused.
        bool found = false;
        const QVariant name = db.scalar(QStringLiteral("SELECT StorageName FROM tStorage WHERE ") +
                                            db.dialect().equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
                                        {code}, &found);
        if (!found) {
            m_storageNo->clear();
            m_storageName->clear();
            m_storageNo->setFocus();
            return;
        }
        m_storageName->setText(name.toString());
        m_grid->setFocus();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Turns the lines of the memory table into OpeningLine values, checks them and stores them in one
// unit. It returns true only after the unit has run; on failure the lines stay in the editor for
// another try.
bool TFrmAFirstin::SaveBill()
{
    // The line being typed is still in edit state; it is posted so that the loop below reads its
    // values and can move off it.
    if (isEditState(m_lines->State()))
        m_lines->Post();
    QList<OpeningLine> lines;
    // A field the table does not have reads as an empty text, or as zero in the helper for money.
    auto text = [this](const QString &f) {
        TField *field = m_lines->FindField(f);
        return field ? field->AsString().trimmed() : QString();
    };
    auto money = [this](const QString &f) {
        TField *field = m_lines->FindField(f);
        return field ? field->AsCurrency() : Money();
    };
    for (m_lines->First(); !m_lines->Eof(); m_lines->Next()) {
        // A line nothing was typed into (the one 保存增加 appends) is no line.
        if (text(QStringLiteral("ItemCode")).isEmpty() && text(QStringLiteral("ItemName")).isEmpty() &&
            money(QStringLiteral("Qty")).isZero() && money(QStringLiteral("Amount")).isZero())
            continue;
        // What gets here has a code, a name, a quantity or an amount. A line with nothing but a
        // remark, or with a cost of 12.50 and no quantity, was skipped above.
        OpeningLine l;
        l.itemCode = text(QStringLiteral("ItemCode"));
        l.itemName = text(QStringLiteral("ItemName"));
        l.model = text(QStringLiteral("Model"));
        l.unitCode = text(QStringLiteral("UnitCode"));
        l.location = text(QStringLiteral("Location"));
        l.remark = text(QStringLiteral("Remark"));
        l.qty = money(QStringLiteral("Qty"));
        l.costPrice = money(QStringLiteral("CostPrice"));
        l.amount = money(QStringLiteral("Amount"));
        lines << l;
    }
    try {
        // The check comes before the unit, so lines it refuses open no transaction. It gets the
        // lines without the skipped ones.
        OpeningStock::check(m_storageNo->text(), lines);
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) {
            OpeningStock(db, shop()).save(tx, m_storageNo->text(), m_storageName->text(), lines);
        });
    } catch (const StockError &e) {
        inform(e.message());
        return false;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, QStringLiteral("存盘失败！")), MsgKind::Error, MsgOk);
        return false;
    }
    ++m_saved;
    return true;
}

// Empties only the lines: the warehouse stays for the next batch. When the save fails nothing is
// cleared.
void TFrmAFirstin::SaveAddClick()
{
    if (!SaveBill())
        return;
    m_lines->EmptyTable();
    m_lines->Append();
}

void TFrmAFirstin::SaveExitClick()
{
    if (!SaveBill())
        return;
    // Printing comes before closing, as the report reads the same memory table.
    if (m_print->isChecked())
        PrintClick();
    m_lines->Close();
    accept();
}

// Unsaved lines are dropped only after a confirmation; batches already stored by 保存增加 stay in the
// database.
void TFrmAFirstin::CancelClick()
{
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
        return;
    m_lines->Close();
    reject();
}

void TFrmAFirstin::PrintClick()
{
    PrintReport(windowTitle(), m_lines);
}

// The editor's keys go before the base. Escape is caught here so that it passes through the
// question in CancelClick and does not simply close the dialog.
bool TFrmAFirstin::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        SaveAddClick();
        return true;
    case Qt::Key_F3:
        SaveExitClick();
        return true;
    case Qt::Key_F9:
        PrintClick();
        return true;
    case Qt::Key_F6:
        m_grid->setFocus();
        return true;
    case Qt::Key_Escape:
        CancelClick();
        return true;
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

// ------------------------------------------------------------ opening stock list

TFrmAFirstinBowser::TFrmAFirstinBowser(QWidget *parent)
    : StockBillList(QStringLiteral("期初库存"),
                    BillListQuery(QStringLiteral("t_FirstIn"), {{QStringLiteral("数量"), QStringLiteral("Qty")},
                                                               {QStringLiteral("金额"), QStringLiteral("Amount")}}),
                    QStringLiteral("Stock"),
                    {{QStringLiteral("ItemCode"), QStringLiteral("配件编号")},
                     {QStringLiteral("ItemName"), QStringLiteral("配件名称")},
                     {QStringLiteral("Model"), QStringLiteral("车型")},
                     {QStringLiteral("Qty"), QStringLiteral("数量")},
                     {QStringLiteral("Costprice"), QStringLiteral("成本价")},
                     {QStringLiteral("UnitCode"), QStringLiteral("单位")},
                     {QStringLiteral("Amount"), QStringLiteral("金额")},
                     {QStringLiteral("StorageNo"), QStringLiteral("仓库编码")},
                     {QStringLiteral("StorageName"), QStringLiteral("仓库名称")},
                     {QStringLiteral("ShopNo"), QStringLiteral("店号")},
                     {QStringLiteral("Remark"), QStringLiteral("说明")}},
                    parent)
{
    setObjectName(QStringLiteral("FrmAFirstinBowser"));
    // The list has no day and loads every row, but unlike the stock list it keeps the silent 查询
    // right: without it the list opens empty.
    showWithoutDay();
    addCommand(QStringLiteral("增加"), [this] { AddClick(); });
    addCommand(QStringLiteral("查询"), [this] { QueryClick(); });
    addCommand(QStringLiteral("删除"), [this] { DeleteClick(); });
    addCommand(QStringLiteral("打印"), [this] { PrintClick(); });
}

void TFrmAFirstinBowser::AddClick()
{
    if (!allowed(QStringLiteral("增加")))
        return;
    TFrmAFirstin editor(this);
    editor.exec();
    // The dialog's result does not matter here: 保存增加 may have stored batches before the operator
    // cancelled.
    reopen();
}

void TFrmAFirstinBowser::DeleteClick()
{
    if (!allowed(QStringLiteral("删除")) || !hasCurrent())
        return;
    // Read once and used twice: for the check on the shop and, below, as part of what identifies
    // the row to remove.
    const QString rowShop = currentText(QStringLiteral("Shopno"));
    if (isOtherShop(rowShop)) {
        inform(QStringLiteral("非本店数据,不能删除!"));
        return;
    }
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    try {
        Database &db = AccountDatabase();
        // An opening row is removed by item code, warehouse and shop together, not by an ID, so
        // these values are read while the list still stands on the row.
        runUnit(db, [&](Transaction &tx) {
            OpeningStock(db, shop()).remove(tx, currentText(QStringLiteral("ItemCode")),
                                            currentText(QStringLiteral("StorageNo")), rowShop);
        });
    } catch (const DocumentError &e) {
        // Only a row of another shop is explained with its own text; other refusals and database
        // errors share the general message.
        if (e.kind() == DocumentError::Kind::OtherShop)
            inform(e.message());
        else
            showMessage(QString(), QStringLiteral("删除失败！"), MsgKind::Error, MsgOk);
    } catch (const std::exception &) {
        showMessage(QString(), QStringLiteral("删除失败！"), MsgKind::Error, MsgOk);
    }
    // Reached after a failed removal too, so the grid shows the stored rows; the earlier returns
    // leave the list untouched.
    reopen();
}

// The names are how windows are found at run time: FirstInClick opens the opening stock list by
// the text registered here, so a name changed in one place must change in the other. It must run
// before such a window is asked for.
void RegisterStockListWindows()
{
    RegisterWindowClass<TFrmAstock>(QStringLiteral("TFrmAstock"));
    RegisterWindowClass<TFrmAStockEdit>(QStringLiteral("TFrmAStockEdit"));
    RegisterWindowClass<TFrmAFirstinBowser>(QStringLiteral("TFrmAFirstinBowser"));
    RegisterWindowClass<TFrmAFirstin>(QStringLiteral("TFrmAFirstin"));
    RegisterToolWindows();
}

} // namespace qz
