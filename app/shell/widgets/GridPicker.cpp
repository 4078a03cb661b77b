/*
 * Gives a picker dialog its query, its data source and its search and close keys. The first show
 * runs Search() and then loads the grid layouts; CloseClick() saves them under the window title,
 * so the title must be the same at both moments.
 */
#include "app/shell/widgets/GridPicker.h"

#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"

#include <QKeyEvent>

namespace qz {

void closeKeepingGridLayouts(QDialog *picker)
{
    saveGridLayouts(picker, picker->windowTitle());
    picker->accept();
}

void switchSearchFocus(QWidget *text, QWidget *grid)
{
    if (grid->hasFocus())
        text->setFocus();
    else
        grid->setFocus();
}

TGridPicker::TGridPicker(QWidget *parent) : TFrmABase(parent)
{
    pnlleft()->hide();
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
}

TQZDBGrid *TGridPicker::makePickGrid(QWidget *parent, const QString &name, const QList<GridColumnDef> &columns)
{
    return makeDataGrid(parent, name, m_source, columns);
}

void TGridPicker::CloseClick()
{
    closeKeepingGridLayouts(this);
}

void TGridPicker::firstShow()
{
    Search();
    loadGridLayouts(this, windowTitle());
}

void TGridPicker::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    // Set before firstShow(), so a show event arriving while the search runs does not start a
    // second one.
    m_shown = true;
    firstShow();
}

bool TGridPicker::FormKeyDown(QKeyEvent *event)
{
    // The base class has the first say; F12 and Esc get here only if it leaves them.
    if (TFrmABase::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_F12:
        Search();
        return true;
    case Qt::Key_Escape:
        CloseClick();
        return true;
    default:
        return false;
    }
}

} // namespace qz
