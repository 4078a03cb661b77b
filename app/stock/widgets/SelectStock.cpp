/*
 * Lets the user find materials in stock and hands the choice back to a caller. Search reads the
 * filter edits into LastCondition and, like TreeClick, passes it with a category to run, which
 * builds the statement that fills the grid. PickCurrent then either copies the current row into
 * TargetDataSet or stores its code and closes, depending on PickMode. Callers set the public
 * fields between construction and exec, because firstShow reads them and starts the first search.
 * The two free functions at the end wrap that sequence for both uses.
 */
#include "app/stock/widgets/SelectStock.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/CategoryListQuery.h"
#include "app/stock/MasterError.h"
#include "app/documents/PickCopy.h"
#include "app/stock/StockPickerQuery.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/stock/widgets/MaterialWindows.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace qz {

namespace {

// Part of the layout file names built in firstShow, so changing it leaves the layouts users have
// saved unread.
const QString kGrid = QStringLiteral("dbgStock");

} // namespace

TFrmaSelectStock::TFrmaSelectStock(QWidget *parent) : TCategoryPicker(parent)
{
    setObjectName(QStringLiteral("FrmaSelectStock"));
    setWindowTitle(QStringLiteral("选择材料"));
    setAttribute(Qt::WA_DeleteOnClose);
    pnlleft()->hide();
    resize(860, 560);
    auto *layout = new QVBoxLayout(client());
    auto *filters = new QGridLayout;
    const auto labelled = [&](int row, int column, const QString &caption, QWidget *edit) {
        auto *label = new QLabel(caption, client());
        label->setBuddy(edit);
        filters->addWidget(label, row, column);
        filters->addWidget(edit, row, column + 1);
    };
    m_text = new TQZEdit(client());
    labelled(0, 0, QStringLiteral("材料编号/名称"), m_text);
    filters->addWidget(new QLabel(QStringLiteral("名称可用拼音首字母、五笔、五笔笔画码查询"), client()), 1, 1);
    m_model = new TQZEdit(client());
    labelled(0, 2, QStringLiteral("车型"), m_model);
    // The car-model picker belongs to the vehicle module: the button waits for it.
    if (IsWindowClassRegistered(QStringLiteral("TFrmaSelectModel"))) {
        m_model->setDataType(edtFind);
        connect(m_model, &TQZEdit::buttonClicked, this, [this] {
            QWidget *w = CreateRegisteredWindow(QStringLiteral("TFrmaSelectModel"), this);
            if (auto *picker = qobject_cast<QDialog *>(w)) {
                // The picker has to outlive exec, since its PickedModel property is read
                // afterwards; it is deleted by hand below.
                picker->setAttribute(Qt::WA_DeleteOnClose, false);
                picker->exec();
                m_model->setText(picker->property("PickedModel").toString());
                delete picker;
            }
        });
    }
    m_location = new TQZEdit(client());
    labelled(0, 4, QStringLiteral("货位"), m_location);
    m_location->installEventFilter(this);
    m_qtyOp = new QComboBox(client());
    m_qtyOp->addItems({QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于"), QStringLiteral("大于等于"),
                       QStringLiteral("小于等于")});
    // Starts with no operator selected, so currentText() is empty and Search passes an empty
    // operator until the user chooses one.
    m_qtyOp->setCurrentIndex(-1);
    labelled(1, 4, QStringLiteral("库存"), m_qtyOp);
    m_qty = new TQZEdit(client());
    filters->addWidget(m_qty, 1, 6);
    layout->addLayout(filters);

    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    m_addToBill = new QPushButton(QStringLiteral("加入单据(F11)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    m_new = new QPushButton(QStringLiteral("新增(F2)"), client());
    for (QPushButton *b : {search, m_addToBill, close, m_new}) {
        // In a dialog an auto-default button is clicked by Enter. Turning this off keeps Enter in
        // a filter edit from pressing one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, [this] { Search(); });
    connect(m_addToBill, &QPushButton::clicked, this, [this] { PickCurrent(false); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(m_new, &QPushButton::clicked, this, [this] { AddClick(); });

    addTreeAndGrid(layout, kGrid,
                   {{QStringLiteral("ID"), QStringLiteral("ID"), false},
                    {QStringLiteral("ItemCode"), QStringLiteral("配件编号")},
                    {QStringLiteral("ItemName"), QStringLiteral("配件名称")},
                    {QStringLiteral("Model"), QStringLiteral("车型")},
                    {QStringLiteral("Qty"), QStringLiteral("库存数")},
                    {QStringLiteral("UnitCode"), QStringLiteral("单位")},
                    {QStringLiteral("Price"), QStringLiteral("销售价")},
                    {QStringLiteral("CostPrice"), QStringLiteral("进货价")},
                    {QStringLiteral("Location"), QStringLiteral("货位")}},
                   [this](bool close) { PickCurrent(close); });
    // The code/name edit is the one hooked up here; model, place and quantity are simply read when
    // the next search runs.
    searchWhenTypingPauses(m_text);
}

bool TFrmaSelectStock::seesCost() const
{
    return CheckShellRight(QStringLiteral("库存管理"), QStringLiteral("成本价"), false);
}

void TFrmaSelectStock::firstShow()
{
    // Decided here and not in the constructor, because callers set PickMode after constructing the
    // dialog.
    m_addToBill->setVisible(PickMode != 2);
    try {
        tree()->load(AccountDatabase());
    } catch (const std::exception &e) {
        showDataError(e);
    }
    Search();
    // Users without the cost right have a layout file of their own, ending in ".dbg", while the
    // others' ends in "c.dbg"; CloseClick saves with the same two suffixes. If no plain file
    // exists yet, the costed layout is used for order and widths. That one may show CostPrice,
    // which is why the column is hidden after loading and not before.
    if (!seesCost()) {
        const QString plain = AppFilePath(windowTitle() + kGrid + QStringLiteral(".dbg"));
        const QString costed = AppFilePath(windowTitle() + kGrid + QStringLiteral("c.dbg"));
        try {
            if (QFile::exists(plain))
                grid()->Columns()->LoadFromFile(plain);
            else if (QFile::exists(costed))
                grid()->Columns()->LoadFromFile(costed);
        } catch (const std::exception &e) {
            showDataError(e);
        }
        // Whatever layout loaded, the purchase price stays hidden.
        for (int i = 0; i < grid()->Columns()->Count(); ++i)
            if (TQZColumn *c = grid()->Columns()->GetColumn(i); c->FieldName().compare(QLatin1String("CostPrice"), Qt::CaseInsensitive) == 0)
                c->SetVisible(false);
    }
}

// Both ways of querying pass through here, so the current shop and StorageFilter apply to tree
// clicks as well as to searches.
void TFrmaSelectStock::run(const StockPickerFilter &filter, const QString &categoryKey)
{
    TCategoryPicker::run([&] {
        return stockPickerStatement(filter, categoryKey, appSession().currentShopNo, StorageFilter,
                                    AccountDatabase().dialect());
    });
}

void TFrmaSelectStock::Search()
{
    // A search still waiting for a typing pause is dropped first, as this one already reads the
    // latest text.
    stopWaitingSearch();
    // The category is left out of LastCondition and passed separately, so TreeClick can combine
    // the same filters with another category.
    LastCondition = StockPickerFilter{m_text->text(), m_model->text(), m_location->text(), m_qtyOp->currentText(),
                                      m_qty->text()};
    run(LastCondition, categoryFilterKey(tree()->currentKey()));
}

void TFrmaSelectStock::TreeClick(QTreeWidgetItem *item)
{
    // Uses the filters of the last search, not text typed since. Example: after a search for
    // "abc", a key of three or more characters lists "abc" within that category. A key of two or
    // fewer runs with empty filters and no category. LastCondition is not changed by that, so the
    // next category click filters by "abc" again.
    const QString key = CategoryTreeWidget::keyOf(item);
    // The root lists every material, whatever the filter edits hold.
    if (key.size() > 2)
        run(LastCondition, key);
    else
        run({}, QString());
}

// In mode 2 the dialog closes whatever `close` says; with no current row PickedItemCode keeps its
// value, which is empty at the start. Otherwise the row goes to TargetDataSet, and a null target
// or an empty result copies nothing.
void TFrmaSelectStock::PickCurrent(bool close)
{
    TQZADOQuery *q = query();
    if (PickMode == 2) {
        if (q->Active() && !q->IsEmpty())
            PickedItemCode = q->FindField(QStringLiteral("ItemCode"))->AsString();
        CloseClick();
        return;
    }
    if (TargetDataSet && q->Active() && !q->IsEmpty()) {
        // The row is gathered as name and value pairs, so CopyPickedRow gets the data without
        // access to this query. A failed copy is reported, and the dialog still closes if `close`
        // is set.
        PickedRow row;
        for (TField *f : q->Fields())
            row.add(f->FieldName(), f->Value());
        try {
            CopyPickedRow(*TargetDataSet, row);
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    if (close)
        CloseClick();
}

void TFrmaSelectStock::AddClick()
{
    if (!CheckShellRight(QStringLiteral("材料档案"), QStringLiteral("新增配件")))
        return;
    TFrmAMaterialEdit editor(this);
    editor.editRecord(nullptr, 1);
    editor.exec();
    // Runs however the editor was closed, so a newly added material can show up under the same
    // conditions.
    reopenLast();
}

// Accepts even when nothing was picked, so a caller must look at PickedItemCode or its line table
// and not at the dialog result. Layouts are saved first, while the grid still exists.
void TFrmaSelectStock::CloseClick()
{
    saveGridLayouts(this, windowTitle(), seesCost() ? QStringLiteral("c.dbg") : QStringLiteral(".dbg"));
    accept();
}

void TFrmaSelectStock::LocationLookup()
{
    // The storage places the materials use (not the car models).
    TFrmAselect list(this);
    try {
        // The alias becomes the column title in the list, so it is quoted in the manner of the
        // connected database. The `<> ''` test drops NULL places too, since comparing NULL is not
        // true in SQL.
        list.setQuery(QStringLiteral("SELECT DISTINCT Location AS %1 FROM tMaterial WHERE Location <> '' ORDER BY Location")
                          .arg(AccountDatabase().dialect().quoteIdentifier(QStringLiteral("货位"))));
    } catch (const std::exception &e) {
        showDataError(e);
        return;
    }
    list.setTarget(m_location);
    list.exec();
}

bool TFrmaSelectStock::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F12:
        Search();
        return true;
    case Qt::Key_F11:
        PickCurrent(false);
        return true;
    // Escape takes the same path as the close button, so the layout is saved here as well.
    case Qt::Key_Escape:
        CloseClick();
        return true;
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

bool TFrmaSelectStock::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the double click, so the edit does not also select the word under
    // the mouse.
    if (watched == m_location && event->type() == QEvent::MouseButtonDblClick) {
        LocationLookup();
        return true;
    }
    return TFrmABase::eventFilter(watched, event);
}

void SelectStockItems(TDataSet *target, const QString &text, const QString &warehouse, QWidget *owner)
{
    // The dialog deletes itself when exec returns (WA_DeleteOnClose), so `picker` must not be
    // touched after that call.
    auto *picker = new TFrmaSelectStock(owner);
    picker->TargetDataSet = target;
    picker->StorageFilter = warehouse;
    picker->edtText()->setText(text); // searched once, when the dialog shows
    picker->exec();
}

QString SelectStockItemCode(QWidget *owner)
{
    auto *picker = new TFrmaSelectStock(owner);
    // Self-deletion is switched off because PickedItemCode is read after exec; the explicit delete
    // takes its place.
    picker->setAttribute(Qt::WA_DeleteOnClose, false);
    picker->PickMode = 2;
    picker->exec();
    const QString code = picker->PickedItemCode;
    delete picker;
    return code;
}

} // namespace qz
