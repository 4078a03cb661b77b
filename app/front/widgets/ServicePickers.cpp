/*
 * Two modal search dialogs for the front desk: one copies service items into a caller's line
 * table, the other hands back the code of one package. Typed text, or a click in the category
 * tree, becomes a statement that fills a grid, and choosing works on the query's current record.
 * The item dialog writes straight into TargetDataSet, so that has to be set before it is shown.
 * The package dialog leaves its answer in PickedMultiCode, to be read after exec.
 */
#include "app/front/widgets/ServicePickers.h"

#include "app/front/ServiceCategories.h"
#include "app/front/ServiceItemSearch.h"
#include "app/front/widgets/ServiceItemWindows.h"
#include "app/shell/DmData.h"
#include "app/documents/PickCopy.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"
#include "platform/Field.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace qz {

// ------------------------------------------------------------ item picker

TFrmaSelectSItem::TFrmaSelectSItem(QWidget *parent) : TCategoryPicker(parent)
{
    setObjectName(QStringLiteral("FrmaSelectSItem"));
    setWindowTitle(QStringLiteral("选择项目"));
    // Qt deletes the dialog itself once exec ends, so it has to be created with new, and the
    // pointer is dead when exec returns.
    setAttribute(Qt::WA_DeleteOnClose);
    pnlleft()->hide();
    resize(820, 540);
    auto *layout = new QVBoxLayout(client());
    auto *top = new QHBoxLayout;
    m_text = new TQZEdit(client());
    auto *label = new QLabel(QStringLiteral("项目编码/名称"), client());
    label->setBuddy(m_text);
    top->addWidget(label);
    top->addWidget(m_text, 1);
    top->addWidget(new QLabel(QStringLiteral("(支持按名称的简拼\\五笔\\五笔划查询)"), client()));
    layout->addLayout(top);

    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    auto *add = new QPushButton(QStringLiteral("加入单据(F11)"), client());
    m_new = new QPushButton(QStringLiteral("新增(F5)"), client());
    for (QPushButton *b : {search, close, add, m_new}) {
        // Push buttons in a dialog are auto-default in Qt; left so, Enter in the search box would
        // press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, [this] { Search(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(add, &QPushButton::clicked, this, [this] { AddCurrent(false); });
    connect(m_new, &QPushButton::clicked, this, [this] { NewClick(); });

    addTreeAndGrid(layout, QStringLiteral("DBGrid1"),
                   {{QStringLiteral("SItemCode"), QStringLiteral("项目编码")},
                    {QStringLiteral("SItemName"), QStringLiteral("项目名称")},
                    {QStringLiteral("CTime"), QStringLiteral("标准工时")},
                    {QStringLiteral("TimeAmount"), QStringLiteral("标准价")},
                    {QStringLiteral("TimeType"), QStringLiteral("计费方式")},
                    {QStringLiteral("SortName"), QStringLiteral("类别名称")},
                    {QStringLiteral("Remark"), QStringLiteral("备注")}},
                   [this](bool close) { AddCurrent(close); });
    grid()->setToolTip(QStringLiteral("切换光标,按F6"));
    searchWhenTypingPauses(m_text);
}

QStringList TFrmaSelectSItem::copiedFields()
{
    // CopyPickedRow gets this list. A further line field needs its name here and, when the search
    // result does not carry it under that name, a row.add in AddCurrent as TimePrice has.
    return {QStringLiteral("TimePrice"), QStringLiteral("SItemCode"), QStringLiteral("SItemName"),
            QStringLiteral("TimeAmount")};
}

void TFrmaSelectSItem::firstShow()
{
    try {
        // A tree that cannot be loaded is reported and the search below still runs, so items can
        // be found by text without categories.
        tree()->setTree(LoadServiceCategoryTree(AccountDatabase()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
    Search();
    loadGridLayouts(this, windowTitle());
}

// Searches with m_keptText and not with the edit's present text, so a tree click narrows the last
// search. If "wash" was searched and the box was just changed to "wax", a click on a category
// still looks for "wash" there.
void TFrmaSelectSItem::run(const QString &categoryKey)
{
    TCategoryPicker::run([&] { return ServiceItemSearch::statement(AccountDatabase().dialect(), m_keptText, categoryKey); });
}

void TFrmaSelectSItem::Search()
{
    // An explicit search replaces the one still waiting for a typing pause; otherwise the same
    // text would be searched again a moment later.
    stopWaitingSearch();
    m_keptText = m_text->text();
    run(tree()->currentKey());
}

void TFrmaSelectSItem::TreeClick(QTreeWidgetItem *item)
{
    run(CategoryTreeWidget::keyOf(item));
}

// Copies the current record, with all its result fields, into the target. Without a target or on
// an empty result nothing is copied, but `close` is still obeyed.
void TFrmaSelectSItem::AddCurrent(bool close)
{
    TQZADOQuery *q = query();
    if (TargetDataSet && q->Active() && !q->IsEmpty()) {
        PickedRow row;
        for (TField *f : q->Fields())
            row.add(f->FieldName(), f->Value());
        // The standard price goes in under a second name: an item with TimeAmount 80 gives a row
        // with TimeAmount 80 and TimePrice 80.
        if (TField *price = q->FindField(QStringLiteral("TimeAmount")))
            row.add(QStringLiteral("TimePrice"), price->Value());
        try {
            CopyPickedRow(*TargetDataSet, row, copiedFields());
        } catch (const std::exception &e) {
            // The error ends here, so an Enter that asked to close still closes the picker after a
            // failed copy.
            showDataError(e);
        }
    }
    if (close)
        CloseClick();
}

void TFrmaSelectSItem::NewClick()
{
    if (!CheckShellRight(QStringLiteral("美容项目"), QStringLiteral("增加")))
        return;
    TFrmAServiceItemEdit editor(this);
    editor.editNew();
    editor.exec();
    // Reopened whatever way the editor ended, since its result is not looked at.
    reopenLast();
}

void TFrmaSelectSItem::CloseClick()
{
    closeKeepingGridLayouts(this);
}

bool TFrmaSelectSItem::FormKeyDown(QKeyEvent *event)
{
    if (TFrmABase::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_Escape:
        CloseClick();
        return true;
    case Qt::Key_F2: // 新增(F5) is reached by F2
        NewClick();
        return true;
    case Qt::Key_F6:
        switchSearchFocus(m_text, grid());
        return true;
    case Qt::Key_F11:
        AddCurrent(false);
        return true;
    case Qt::Key_F12:
        Search();
        return true;
    default:
        return false;
    }
}

// Blocks until the picker is closed. Items go into lineTable at the moment they are added, so
// closing the picker takes none of them back.
void SelectServiceItems(TDataSet *lineTable, const QString &text, QWidget *owner)
{
    auto *picker = new TFrmaSelectSItem(owner);
    picker->TargetDataSet = lineTable;
    picker->edtText()->setText(text); // searched when the picker shows
    picker->exec();
}

// --------------------------------------------------------- package picker

TFrmASelectMultiType::TFrmASelectMultiType(QWidget *parent) : TGridPicker(parent)
{
    setObjectName(QStringLiteral("FrmASelectMultiType"));
    setWindowTitle(QStringLiteral("选择套餐"));
    resize(600, 420);
    auto *layout = new QVBoxLayout(client());
    auto *top = new QHBoxLayout;
    m_text = new TQZEdit(client());
    auto *label = new QLabel(QStringLiteral("套餐编号/名称"), client());
    label->setBuddy(m_text);
    top->addWidget(label);
    top->addWidget(m_text, 1);
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    for (QPushButton *b : {search, close}) {
        b->setAutoDefault(false);
        top->addWidget(b);
    }
    layout->addLayout(top);
    connect(search, &QPushButton::clicked, this, [this] { Search(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    m_grid = makePickGrid(client(), QStringLiteral("DBGrid1"),
                          {{QStringLiteral("MultiCode"), QStringLiteral("套餐编码")},
                           {QStringLiteral("MultiName"), QStringLiteral("套餐名称")},
                           {QStringLiteral("remark"), QStringLiteral("说明")}});
    m_grid->setToolTip(QStringLiteral("切换光标,按F6"));
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) { ChooseCurrent(); };
    m_grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key is passed by reference; zeroing it marks Enter as used up, as in VCL key
            // handlers, so the grid does not act on it too.
            key = 0;
            ChooseCurrent();
        }
    };
}

void TFrmASelectMultiType::firstShow()
{
    PickedMultiCode.clear();
    TGridPicker::firstShow();
}

void TFrmASelectMultiType::Search()
{
    try {
        openStatement(*pickQuery(), PackageSearch::statement(AccountDatabase().dialect(), m_text->text()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Takes the code of the current record and closes. On an empty result it closes as well and
// PickedMultiCode stays empty. The search statement must return a MultiCode field, as it is read
// without a check.
void TFrmASelectMultiType::ChooseCurrent()
{
    TQZADOQuery *found = pickQuery();
    if (found->Active() && !found->IsEmpty())
        PickedMultiCode = found->FindField(QStringLiteral("MultiCode"))->AsString();
    CloseClick();
}

bool TFrmASelectMultiType::FormKeyDown(QKeyEvent *event)
{
    if (TGridPicker::FormKeyDown(event))
        return true;
    if (event->key() != Qt::Key_F6)
        return false;
    switchSearchFocus(m_text, m_grid);
    return true;
}

} // namespace qz
