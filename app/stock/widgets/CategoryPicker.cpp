/*
 * Carries the shared running of a picker: a derived class builds statements, run() opens them in
 * the grid's query and remembers the last one, and a timer turns typing into calls of Search().
 * addTreeAndGrid() must come before run(), which uses the grid.
 */
#include "app/stock/widgets/CategoryPicker.h"

#include "app/stock/MasterError.h"
#include "app/stock/widgets/CategoryTreeWidget.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"
#include "platform/MessageService.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QSplitter>
#include <QTimer>

namespace qz {

TCategoryPicker::TCategoryPicker(QWidget *parent) : TFrmABase(parent)
{
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    // Each start() restarts the wait: with changes at 0, 150 and 300 ms, the one search runs at
    // about 500 ms.
    m_typing->setInterval(200);
    connect(m_typing, &QTimer::timeout, this, [this] { Search(); });
}

void TCategoryPicker::addTreeAndGrid(QBoxLayout *layout, const QString &gridName, const QList<GridColumnDef> &columns,
                                     std::function<void(bool close)> pick)
{
    auto *split = new QSplitter(client());
    m_tree = new CategoryTreeWidget(split);
    m_grid = makeDataGrid(split, gridName, m_source, columns);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { TreeClick(item); });
    m_grid->OnDblClick = [pick](QObject *) { pick(false); };
    m_grid->OnKeyDown = [pick](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            pick(true);
        }
    };
}

void TCategoryPicker::searchWhenTypingPauses(QLineEdit *text)
{
    connect(text, &QLineEdit::textChanged, this, [this] {
        // Texts set while the window is being built start no search.
        if (m_shown)
            m_typing->start();
    });
}

void TCategoryPicker::stopWaitingSearch()
{
    m_typing->stop();
}

// If `build` throws, m_lastRun keeps the earlier statement for reopenLast(). Both handlers fall
// through to EndUpdate(), so a reported failure does not leave the grid frozen.
void TCategoryPicker::run(const std::function<BoundStatement()> &build)
{
    m_grid->BeginUpdate();
    try {
        m_lastRun = build();
        openStatement(*m_query, m_lastRun);
    } catch (const MasterError &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    m_grid->EndUpdate();
}

void TCategoryPicker::reopenLast()
{
    try {
        openStatement(*m_query, m_lastRun);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TCategoryPicker::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    // Set before firstShow(), so a text changed in there already starts the timer.
    m_shown = true;
    firstShow();
}

} // namespace qz
