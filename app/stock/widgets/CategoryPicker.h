#pragma once

#include "app/shell/BoundStatement.h"
#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/MasterWindowSupport.h"

#include <functional>

class QBoxLayout;
class QLineEdit;
class QTimer;
class QTreeWidgetItem;

namespace qz {

class CategoryTreeWidget;
class TDataSource;
class TQZADOQuery;
class TQZDBGrid;

// What the pickers of filed masters share (选择项目, 选择材料): a category
// tree beside a grid over the picker's own query, a search text that
// searches once typing pauses, and the last statement run, opened again
// after a new record.
class TCategoryPicker : public TFrmABase {
    Q_OBJECT
public:
    explicit TCategoryPicker(QWidget *parent = nullptr);

    CategoryTreeWidget *tree() const { return m_tree; }
    TQZDBGrid *grid() const { return m_grid; }
    TQZADOQuery *query() const { return m_query; }

    virtual void Search() = 0;
    virtual void TreeClick(QTreeWidgetItem *item) = 0;

protected:
    // Puts the tree and the grid (named `gridName`, with these columns) side
    // by side under `layout`: a click in the tree calls TreeClick; a double
    // click in the grid picks and keeps the picker open, Enter picks and
    // closes it.
    void addTreeAndGrid(QBoxLayout *layout, const QString &gridName, const QList<GridColumnDef> &columns,
                        std::function<void(bool close)> pick);
    // Every change of `text` after the first show searches, once typing
    // pauses: one statement per pause, not per keystroke.
    void searchWhenTypingPauses(QLineEdit *text);
    // Stops a search still waiting for typing to pause (a search runs now).
    void stopWaitingSearch();

    // Opens the statement `build` gives and keeps it; the grid is not
    // repainted while the query is replaced. A refusal (MasterError) is
    // shown as information, any other failure as a data error.
    void run(const std::function<BoundStatement()> &build);
    // Opens the last statement run again (after a new record).
    void reopenLast();

    // Runs once, when the picker is first shown.
    virtual void firstShow() = 0;
    void showEvent(QShowEvent *event) override;

private:
    CategoryTreeWidget *m_tree = nullptr;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid = nullptr;
    QTimer *m_typing;
    BoundStatement m_lastRun;
    bool m_shown = false;
};

} // namespace qz
