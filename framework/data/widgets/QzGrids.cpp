/*
 * Implements a scrollable cell grid on a Qt scroll area, with a selection, an in-place editor and
 * its own painting. Two axes hold counts and sizes, while m_current, m_anchor and m_topLeft hold
 * the position; the selection is derived from the first two. CalcDrawInfo works out the geometry
 * afresh whenever cells are located or painted. Setters change this state, update scroll range or
 * editor where needed, and request a repaint. The editor remembers which cell it was loaded from,
 * so its text is normally written back to that cell before it is hidden or loaded again.
 */
#include "framework/data/widgets/QzGrids.h"

#include "framework/data/widgets/QzInplaceEdit.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace qz {

namespace {

void invalidOp(const QString &message)
{
    throw EInvalidGridOperation(message);
}

// Keeps `cell` pointing at the same item after an item moved from `from` to `to`.
void moveAdjust(int &cell, int from, int to)
{
    // Moving 2 to 5 turns 2 into 5 and 3, 4, 5 into 2, 3, 4. Moving 5 to 2 turns 5 into 2 and 2,
    // 3, 4 into 3, 4, 5. Cells outside that span keep their index.
    if (cell == from)
        cell = to;
    else if (from < to && cell > from && cell <= to)
        --cell;
    else if (from > to && cell >= to && cell < from)
        ++cell;
}

} // namespace

TQZCustomGrid::TQZCustomGrid(QWidget *parent)
    : QAbstractScrollArea(parent), m_cols(5, 1, 64), m_rows(5, 1, 30)
{
    m_options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    m_color = palette().color(QPalette::Base);
    m_fixedColor = palette().color(QPalette::Button);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Qt does not erase the viewport before an opaque paint, so Paint itself has to cover the
    // whole area, including the part beyond the last cell.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (auto bar : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar *sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
        sb->setRange(0, 0);
        sb->setPageStep(16);
        connect(sb, &QAbstractSlider::actionTriggered, this, [this, bar](int action) { onScrollAction(bar, action); });
        connect(sb, &QAbstractSlider::sliderReleased, this, [this, bar] { onSliderReleased(bar); });
    }
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The signal reports focus changes in the whole application. Child widgets such as the
        // editor count as inside, so moving between grid and editor causes neither DoEnter nor
        // DoExit; m_hadFocus lets each run once per real change.
        m_focusWatch = connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            const bool inside = now && (now == this || isAncestorOf(now));
            if (inside && !m_hadFocus) {
                m_hadFocus = true;
                DoEnter();
            } else if (!inside && m_hadFocus) {
                m_hadFocus = false;
                DoExit();
            }
        });
    }
    Initialize();
}

TQZCustomGrid::~TQZCustomGrid()
{
    // The focus leaves while the widget is torn down: no enter/exit then.
    disconnect(m_focusWatch);
}

// --- published properties -------------------------------------------------

void TQZCustomGrid::SetBorderStyle(TQZBorderStyle style)
{
    m_borderStyle = style;
    setFrameStyle(style == TQZBorderStyle::None ? QFrame::NoFrame : (QFrame::StyledPanel | QFrame::Sunken));
}

void TQZCustomGrid::SetColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    // Setting a different colour ends the use of the parent's colour.
    m_parentColor = false;
    InvalidateGrid();
}

void TQZCustomGrid::SetFixedColor(const QColor &color)
{
    if (m_fixedColor == color)
        return;
    m_fixedColor = color;
    InvalidateGrid();
}

void TQZCustomGrid::SetLineColor(const QColor &color)
{
    m_lineColor = color;
    InvalidateGrid();
}

void TQZCustomGrid::SetGridLineWidth(int width)
{
    if (width == m_gridLineWidth)
        return;
    m_gridLineWidth = std::max(0, width);
    UpdateScrollRange();
    InvalidateGrid();
}

void TQZCustomGrid::SetOptions(TSWGridOptions options)
{
    if (options == m_options)
        return;
    // Row selection and a permanently shown editor exclude each other; row selection wins.
    if (options & goRowSelect)
        options &= ~TSWGridOptions(goAlwaysShowEditor);
    m_options = options;
    if (!m_editorMode) {
        if (options & goAlwaysShowEditor)
            ShowEditor();
        else
            HideEditor();
    }
    // Moving to the same cell again lets MoveCurrent stretch the selection over the whole row,
    // from the first scrollable column to the last.
    if (options & goRowSelect)
        MoveCurrent(Col(), Row(), true, false);
    UpdateScrollRange();
    InvalidateGrid();
}

void TQZCustomGrid::SetParentColor(bool parentColor)
{
    m_parentColor = parentColor;
    // The parent's window colour is copied at this moment; without a parent the present colour
    // stays.
    if (parentColor && parentWidget()) {
        m_color = parentWidget()->palette().color(QPalette::Window);
        InvalidateGrid();
    }
}

void TQZCustomGrid::SetScrollBars(TQZScrollStyle style)
{
    m_scrollBars = style;
    UpdateScrollRange();
}

bool TQZCustomGrid::TabStop() const
{
    return focusPolicy() == Qt::StrongFocus || focusPolicy() == Qt::TabFocus;
}

void TQZCustomGrid::SetTabStop(bool tabStop)
{
    // ClickFocus takes the grid out of the tab chain but still lets a mouse click focus it.
    setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

// --- geometry ----------------------------------------------------------------

int TQZCustomGrid::ColWidths(int index) const
{
    if (index < 0 || index >= ColCount())
        invalidOp(GridText::indexOutOfRange());
    return m_cols.extent(index);
}

int TQZCustomGrid::RowHeights(int index) const
{
    if (index < 0 || index >= RowCount())
        invalidOp(GridText::indexOutOfRange());
    return m_rows.extent(index);
}

bool TQZCustomGrid::TabStops(int index) const
{
    if (index < 0 || index >= ColCount())
        invalidOp(GridText::indexOutOfRange());
    // An empty list stands for "every column is a tab stop".
    return m_tabStops.isEmpty() || m_tabStops.at(index);
}

int TQZCustomGrid::limitedCount(GridAxis &axis, int count)
{
    // Below 1 becomes 1; at or below the fixed count lowers that to one less.
    count = std::max(count, 1);
    // The fixed count must stay below the count so that a scrollable cell remains. Asking for 1
    // column while 1 is fixed lowers the fixed count to 0 before the axis itself is resized.
    if (count <= axis.fixed())
        axis.setFixed(count - 1);
    return count;
}

void TQZCustomGrid::SetColCount(int count)
{
    if (count != ColCount())
        changeSize(limitedCount(m_cols, count), RowCount());
}

void TQZCustomGrid::SetRowCount(int count)
{
    if (count != RowCount())
        changeSize(ColCount(), limitedCount(m_rows, count));
}

void TQZCustomGrid::setFixedCount(GridAxis &axis, int count, const QString &tooBig)
{
    if (count == axis.fixed())
        return;
    if (count < 0)
        invalidOp(GridText::indexOutOfRange());
    // Equality is refused too: 5 columns allow at most 4 fixed ones.
    if (count >= axis.count())
        invalidOp(tooBig);
    axis.setFixed(count);
    // The current cell, anchor and top left cell may now lie in the fixed part, so they start
    // again at the first scrollable cell.
    Initialize();
    UpdateScrollRange();
    InvalidateGrid();
}

void TQZCustomGrid::SetFixedCols(int count)
{
    setFixedCount(m_cols, count, GridText::fixedColTooBig());
}

void TQZCustomGrid::SetFixedRows(int count)
{
    setFixedCount(m_rows, count, GridText::fixedRowTooBig());
}

void TQZCustomGrid::SetDefaultColWidth(int width)
{
    m_cols.setDefaultSize(width);
    ColWidthsChanged();
    InvalidateGrid();
}

void TQZCustomGrid::SetDefaultRowHeight(int height)
{
    m_rows.setDefaultSize(height);
    RowHeightsChanged();
    InvalidateGrid();
}

bool TQZCustomGrid::setExtent(GridAxis &axis, int index, int size)
{
    if (index < 0 || index >= axis.count())
        invalidOp(GridText::indexOutOfRange());
    return axis.setExtent(index, size);
}

void TQZCustomGrid::SetColWidths(int index, int width)
{
    if (setExtent(m_cols, index, width)) {
        ColWidthsChanged();
        InvalidateGrid();
    }
}

void TQZCustomGrid::SetRowHeights(int index, int height)
{
    if (setExtent(m_rows, index, height)) {
        RowHeightsChanged();
        InvalidateGrid();
    }
}

void TQZCustomGrid::SetTabStops(int index, bool on)
{
    if (index < 0 || index >= ColCount())
        invalidOp(GridText::indexOutOfRange());
    if (m_tabStops.isEmpty()) {
        // With an empty list the column is a stop already, so the list is built only when the
        // first stop is switched off.
        if (on)
            return;
        m_tabStops.fill(true, ColCount());
    }
    m_tabStops[index] = on;
}

// Resizes the axes first, then pulls the stored cells back into the new range. Going from 8 to 4
// rows with the current cell in row 6 moves it to row 3.
void TQZCustomGrid::changeSize(int newColCount, int newRowCount)
{
    const int oldColCount = ColCount();
    const int oldRowCount = RowCount();
    m_cols.setCount(newColCount);
    m_rows.setCount(newRowCount);
    // Columns added at the end become tab stops.
    if (!m_tabStops.isEmpty())
        m_tabStops.resize(newColCount, true);

    TGridCoord current = m_current;
    current.X = std::min(current.X, newColCount - 1);
    current.Y = std::min(current.Y, newRowCount - 1);
    if (!(current == m_current))
        MoveCurrent(current.X, current.Y, true, true);
    TGridCoord topLeft = m_topLeft;
    topLeft.X = std::min(topLeft.X, newColCount - 1);
    topLeft.Y = std::min(topLeft.Y, newRowCount - 1);
    if (!(topLeft == m_topLeft))
        MoveTopLeft(topLeft.X, topLeft.Y);
    // The anchor is limited on its own because MoveCurrent above runs only when the current cell
    // lay outside; the far end of a range may lie outside while the current cell does not.
    m_anchor.X = std::min(m_anchor.X, newColCount - 1);
    m_anchor.Y = std::min(m_anchor.Y, newRowCount - 1);
    InvalidateGrid();
    UpdateScrollRange();
    // The hook gets the old counts and runs last, when axes, cells and scroll range already have
    // their new values.
    SizeChanged(oldColCount, oldRowCount);
}

void TQZCustomGrid::Initialize()
{
    m_topLeft = {FixedCols(), FixedRows()};
    m_current = m_topLeft;
    m_anchor = m_current;
    // The current cell sits in the first scrollable column, so an anchor in the last column makes
    // the selection span the row.
    if (m_options & goRowSelect)
        m_anchor.X = ColCount() - 1;
}

GridDrawInfo TQZCustomGrid::CalcDrawInfo() const
{
    // One line option, fixed or scrollable, is enough to reserve the line width on the whole axis,
    // which keeps fixed and scrollable cells aligned. PaintLines fills the reserved gap in the
    // background colour where the lines are off.
    const int vertLines = (m_options & (goFixedVertLine | goVertLine)) ? m_gridLineWidth : 0;
    const int horzLines = (m_options & (goFixedHorzLine | goHorzLine)) ? m_gridLineWidth : 0;
    const QSize client = viewport()->size();
    return {CalcAxisDrawInfo(m_cols, m_topLeft.X, vertLines, client.width()),
            CalcAxisDrawInfo(m_rows, m_topLeft.Y, horzLines, client.height())};
}

TGridCoord TQZCustomGrid::MaxTopLeft() const
{
    const GridDrawInfo info = CalcDrawInfo();
    // The fixed count is the lower limit, so the view never starts inside the fixed part.
    return {std::max(FixedCols(), CalcMaxCell(info.horz, ColCount() - 1)),
            std::max(FixedRows(), CalcMaxCell(info.vert, RowCount() - 1))};
}

int TQZCustomGrid::VisibleColCount() const
{
    const GridDrawInfo info = CalcDrawInfo();
    // Counts scrollable columns that are fully visible: with the left column 3 and the last full
    // one 7 the result is 5. Fixed and partly visible columns are left out.
    return info.horz.lastFullVisibleCell - LeftCol() + 1;
}

int TQZCustomGrid::VisibleRowCount() const
{
    const GridDrawInfo info = CalcDrawInfo();
    return info.vert.lastFullVisibleCell - TopRow() + 1;
}

TGridRect TQZCustomGrid::Selection() const
{
    // Anchor and current cell may lie in either order: anchor (4, 6) and current (2, 3) give Left
    // 2, Top 3, Right 4, Bottom 6.
    return {std::min(m_anchor.X, m_current.X), std::min(m_anchor.Y, m_current.Y),
            std::max(m_anchor.X, m_current.X), std::max(m_anchor.Y, m_current.Y)};
}

QRect TQZCustomGrid::BoxRect(int aLeft, int aTop, int aRight, int aBottom) const
{
    const GridDrawInfo info = CalcDrawInfo();
    int x = 0, w = 0, y = 0, h = 0;
    // Both axes must yield a span; otherwise the rectangle is empty, which callers such as
    // InvalidateGridRect test for.
    if (!RangeSpan(info.horz, aLeft, aRight, x, w) || !RangeSpan(info.vert, aTop, aBottom, y, h))
        return {};
    return {x, y, w, h};
}

QRect TQZCustomGrid::CellRect(int aCol, int aRow) const
{
    return BoxRect(aCol, aRow, aCol, aRow);
}

TGridCoord TQZCustomGrid::MouseCoord(int x, int y) const
{
    const GridDrawInfo info = CalcDrawInfo();
    TGridCoord result{CalcAxisCoord(info.horz, x), CalcAxisCoord(info.vert, y)};
    // A point outside on one axis counts as outside on both, so the result is either a real cell
    // or (-1, -1).
    if (result.X < 0)
        result.Y = -1;
    else if (result.Y < 0)
        result.X = -1;
    return result;
}

void TQZCustomGrid::InvalidateCell(int aCol, int aRow)
{
    InvalidateGridRect({aCol, aRow, aCol, aRow});
}

void TQZCustomGrid::InvalidateCol(int aCol)
{
    InvalidateGridRect({aCol, 0, aCol, RowCount() - 1});
}

void TQZCustomGrid::InvalidateRow(int aRow)
{
    InvalidateGridRect({0, aRow, ColCount() - 1, aRow});
}

void TQZCustomGrid::InvalidateGrid()
{
    // update() only schedules a paint and Qt merges pending requests, so calling this several
    // times in one operation is cheap.
    viewport()->update();
}

void TQZCustomGrid::InvalidateGridRect(const TGridRect &rect)
{
    const QRect r = BoxRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
    // Widened by the line width so that the grid lines at the right and bottom edges are repainted
    // as well.
    if (!r.isEmpty())
        viewport()->update(r.adjusted(0, 0, m_gridLineWidth, m_gridLineWidth));
}

// --- the current cell and the view ---------------------------------------------

void TQZCustomGrid::MoveCurrent(int aCol, int aRow, bool moveAnchor, bool show)
{
    if (aCol < 0 || aRow < 0 || aCol >= ColCount() || aRow >= RowCount())
        invalidOp(GridText::indexOutOfRange());
    // A refusal leaves before anything has changed: selection, editor and view stay as they were.
    if (!SelectCell(aCol, aRow))
        return;
    const TGridRect oldSel = Selection();
    const TGridCoord oldCurrent = m_current;
    m_current = {aCol, aRow};
    // Hiding writes the editor's text back. This works after m_current has changed because the
    // write goes to m_inplaceCol and m_inplaceRow, which still name the old cell.
    if (!(m_options & goAlwaysShowEditor))
        HideEditor();
    // Without goRangeSelect the anchor follows the current cell on every move, so no range can
    // arise.
    if (moveAnchor || !(m_options & goRangeSelect)) {
        m_anchor = m_current;
        if (m_options & goRowSelect)
            m_anchor.X = ColCount() - 1;
    }
    // In row selection the current cell is held in the first scrollable column whatever column was
    // asked for; the anchor above has the last one.
    if (m_options & goRowSelect)
        m_current.X = FixedCols();
    if (show)
        clampInView(m_current);
    selectionMoved(oldSel);
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(aCol, aRow);
}

void TQZCustomGrid::FocusCell(int aCol, int aRow, bool moveAnchor)
{
    // The move comes first because UpdateEdit loads the editor from the current cell.
    MoveCurrent(aCol, aRow, moveAnchor, true);
    UpdateEdit();
    Click();
}

void TQZCustomGrid::SetSelection(const TGridRect &rect)
{
    const TGridRect oldSel = Selection();
    // Left and Top become the anchor, Right and Bottom the current cell. The caller must pass
    // cells inside the grid: unlike MoveCurrent this neither checks the range nor asks SelectCell,
    // and it does not scroll.
    m_anchor = {rect.Left, rect.Top};
    m_current = {rect.Right, rect.Bottom};
    selectionMoved(oldSel);
}

void TQZCustomGrid::MoveAnchor(const TGridCoord &anchor)
{
    // Extending a range needs goRangeSelect without goEditing. Otherwise the cell becomes the new
    // current cell through MoveCurrent, with its range check and its SelectCell question.
    if ((m_options & (goRangeSelect | goEditing)) == goRangeSelect) {
        const TGridRect oldSel = Selection();
        m_anchor = anchor;
        if (m_options & goRowSelect)
            m_anchor.X = ColCount() - 1;
        clampInView(anchor);
        selectionMoved(oldSel);
    } else {
        MoveCurrent(anchor.X, anchor.Y, true, true);
    }
}

void TQZCustomGrid::selectionMoved(const TGridRect &oldSel)
{
    // Both areas are repainted: the old one to remove the highlight from cells that left the
    // selection, the new one to add it.
    InvalidateGridRect(oldSel);
    InvalidateGridRect(Selection());
}

void TQZCustomGrid::clampInView(const TGridCoord &coord)
{
    const GridDrawInfo info = CalcDrawInfo();
    // Fixed cells do not scroll, so a coordinate in the fixed part never calls for a move on that
    // axis.
    const bool colOut = coord.X >= FixedCols() && (coord.X > info.horz.lastFullVisibleCell || coord.X < LeftCol());
    const bool rowOut = coord.Y >= FixedRows() && (coord.Y > info.vert.lastFullVisibleCell || coord.Y < TopRow());
    if (!colOut && !rowOut)
        return;
    TGridCoord topLeft = m_topLeft;
    // A cell before the view becomes its first cell; a cell beyond it is brought in at the far
    // end. With columns 3 to 7 in view, asking for 2 makes 2 the left column, while for 9
    // CalcMaxCell works out the start. An axis that is not out of view keeps its position.
    if (colOut)
        topLeft.X = coord.X < LeftCol() ? coord.X : std::max(FixedCols(), CalcMaxCell(info.horz, coord.X));
    if (rowOut)
        topLeft.Y = coord.Y < TopRow() ? coord.Y : std::max(FixedRows(), CalcMaxCell(info.vert, coord.Y));
    MoveTopLeft(topLeft.X, topLeft.Y);
}

void TQZCustomGrid::MoveTopLeft(int aLeft, int aTop)
{
    if (aLeft == m_topLeft.X && aTop == m_topLeft.Y)
        return;
    const TGridCoord old = m_topLeft;
    m_topLeft = {aLeft, aTop};
    topLeftMoved(old);
}

void TQZCustomGrid::topLeftMoved(const TGridCoord &)
{
    UpdateScrollPos();
    InvalidateGrid();
    TopLeftChanged();
}

void TQZCustomGrid::TopLeftChanged()
{
    // The editor is a widget of its own and does not scroll with the painted cells, so it has to
    // be placed again.
    if (m_editorMode && m_inplaceEdit)
        m_inplaceEdit->UpdateLoc(CellRect(Col(), Row()));
}

void TQZCustomGrid::SizeChanged(int, int) {}

void TQZCustomGrid::ColWidthsChanged()
{
    UpdateScrollRange();
    UpdateEdit();
}

void TQZCustomGrid::RowHeightsChanged()
{
    UpdateScrollRange();
    UpdateEdit();
}

bool TQZCustomGrid::SelectCell(int, int)
{
    return true;
}

void TQZCustomGrid::DeleteColumn(int aCol)
{
    if (aCol < 0 || aCol >= ColCount())
        invalidOp(GridText::indexOutOfRange());
    if (ColCount() <= 1)
        invalidOp(GridText::tooManyDeleted());
    // Moving the column to the end first lets widths, tab stops and stored cells shift with their
    // columns; then the last one is cut off. Deleting column 1 of 5 turns 2, 3, 4 into 1, 2, 3. If
    // column 1 was current, it goes to 4 with the move and changeSize brings it back to 3.
    MoveColumn(aCol, ColCount() - 1);
    SetColCount(ColCount() - 1);
}

void TQZCustomGrid::DeleteRow(int aRow)
{
    if (aRow < 0 || aRow >= RowCount())
        invalidOp(GridText::indexOutOfRange());
    if (RowCount() <= 1)
        invalidOp(GridText::tooManyDeleted());
    // Works as DeleteColumn does: the row goes to the end, and reducing the count removes it.
    MoveRow(aRow, RowCount() - 1);
    SetRowCount(RowCount() - 1);
}

void TQZCustomGrid::moveCells(Qt::Orientation orientation, int fromIndex, int toIndex)
{
    const bool cols = orientation == Qt::Horizontal;
    GridAxis &axis = cols ? m_cols : m_rows;
    if (fromIndex == toIndex)
        return;
    if (fromIndex < 0 || toIndex < 0 || fromIndex >= axis.count() || toIndex >= axis.count())
        invalidOp(GridText::indexOutOfRange());
    const bool hadSizes = axis.hasSizes();
    axis.move(fromIndex, toIndex);
    if (cols && !m_tabStops.isEmpty())
        m_tabStops.move(fromIndex, toIndex);
    // Current cell, anchor and editor cell follow the contents they point at, so text still in the
    // editor is written to the moved cell and not to the one that took its place.
    moveAdjust(cols ? m_current.X : m_current.Y, fromIndex, toIndex);
    moveAdjust(cols ? m_anchor.X : m_anchor.Y, fromIndex, toIndex);
    int &inplace = cols ? m_inplaceCol : m_inplaceRow;
    // -1 means that the editor is loaded from no cell, and has to stay so.
    if (inplace >= 0)
        moveAdjust(inplace, fromIndex, toIndex);
    InvalidateGrid();
    if (cols)
        ColumnMoved(fromIndex, toIndex);
    else
        RowMoved(fromIndex, toIndex);
    // When no cell has a size of its own, a move changes no position, and the size hooks are not
    // needed.
    if (hadSizes) {
        if (cols)
            ColWidthsChanged();
        else
            RowHeightsChanged();
    }
    UpdateEdit();
}

void TQZCustomGrid::MoveColumn(int fromIndex, int toIndex)
{
    moveCells(Qt::Horizontal, fromIndex, toIndex);
}

void TQZCustomGrid::MoveRow(int fromIndex, int toIndex)
{
    moveCells(Qt::Vertical, fromIndex, toIndex);
}

// --- the in-place editor ------------------------------------------------------

bool TQZCustomGrid::IsActiveControl() const
{
    // Asks the window for its focus widget, which Qt keeps while the window is inactive, so the
    // grid still counts as active when the user is in another program.
    const QWidget *focus = window()->focusWidget();
    return focus && (focus == this || (m_inplaceEdit && focus == m_inplaceEdit));
}

bool TQZCustomGrid::CanFocusGrid() const
{
    return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus;
}

TQZInplaceEdit *TQZCustomGrid::CreateEditor()
{
    return new TQZInplaceEdit(this);
}

bool TQZCustomGrid::CanEditShow() const
{
    // Four things must agree: goEditing is on, goRowSelect is off, editor mode is on, and either
    // the editor is always shown or the grid has the focus.
    return (m_options & (goRowSelect | goEditing)) == goEditing && m_editorMode
        && ((m_options & goAlwaysShowEditor) || IsActiveControl());
}

QString TQZCustomGrid::GetEditText(int, int)
{
    return {};
}

void TQZCustomGrid::SetEditText(int, int, const QString &) {}

QString TQZCustomGrid::GetEditMask(int, int) const
{
    return {};
}

void TQZCustomGrid::SetEditorMode(bool on)
{
    if (!on) {
        HideEditor();
    } else {
        ShowEditor();
        // UpdateEdit selects the whole text when it loads a cell; here that selection is taken
        // away.
        if (m_inplaceEdit)
            m_inplaceEdit->Deselect();
    }
}

void TQZCustomGrid::ShowEditor()
{
    // The flag comes first because CanEditShow, asked by UpdateEdit, requires it. The editor can
    // still stay hidden, for example without goEditing, while the mode remains on.
    m_editorMode = true;
    UpdateEdit();
}

void TQZCustomGrid::HideEditor()
{
    // With the flag cleared first, an UpdateEdit reached while the text is written back does not
    // show the editor again.
    m_editorMode = false;
    HideEdit();
}

void TQZCustomGrid::InvalidateEditor()
{
    // Forgetting the cell makes UpdateEdit load the text anew even though the current cell is the
    // same. It also makes UpdateText skip its write, so text typed but not yet stored is dropped.
    m_inplaceCol = -1;
    m_inplaceRow = -1;
    UpdateEdit();
}

// Brings the editor to the current cell: creates it on first use, loads it when the cell has
// changed, then places it. For an unchanged cell it is only placed, so typed text survives a width
// or height change.
void TQZCustomGrid::UpdateEdit()
{
    if (!CanEditShow())
        return;
    auto loadEditor = [this] {
        m_inplaceCol = Col();
        m_inplaceRow = Row();
        m_inplaceEdit->UpdateContents();
        m_inplaceEdit->selectAll();
    };
    if (!m_inplaceEdit) {
        m_inplaceEdit = CreateEditor();
        m_inplaceEdit->hide();
        loadEditor();
    } else if (Col() != m_inplaceCol || Row() != m_inplaceRow) {
        // HideEdit has to run before the new load, since it writes the present text back to the
        // cell it came from.
        HideEdit();
        loadEditor();
    }
    // Asked a second time because the steps above run overridable code and move the focus, which
    // can change the answer.
    if (CanEditShow())
        m_inplaceEdit->Move(CellRect(Col(), Row()));
}

void TQZCustomGrid::HideEdit()
{
    if (!m_inplaceEdit)
        return;
    // Done in a destructor so that the editor is detached and hidden even when SetEditText throws,
    // for instance on a text the cell does not accept. The destructor runs after UpdateText, which
    // still needs the cell indices.
    struct Finally {
        TQZCustomGrid *grid;
        ~Finally()
        {
            grid->m_inplaceCol = -1;
            grid->m_inplaceRow = -1;
            if (grid->m_inplaceEdit->isVisible()) {
                // Keep the focus in the grid instead of letting it wander on
                // (the grid taking it must not show the editor again).
                if (grid->window()->focusWidget() == grid->m_inplaceEdit) {
                    // The earlier value is put back instead of false, so a nested call does not
                    // end the outer one's protection.
                    const bool was = grid->m_hidingEdit;
                    grid->m_hidingEdit = true;
                    grid->setFocus(Qt::OtherFocusReason);
                    grid->m_hidingEdit = was;
                }
                grid->m_inplaceEdit->hide();
            }
        }
    } finally{this};
    UpdateText();
}

void TQZCustomGrid::UpdateText()
{
    // Without a loaded cell there is nothing to store; this also makes a repeated HideEdit
    // harmless.
    if (m_inplaceCol != -1 && m_inplaceRow != -1)
        SetEditText(m_inplaceCol, m_inplaceRow, m_inplaceEdit->text());
}

void TQZCustomGrid::ShowEditorChar(QChar ch)
{
    ShowEditor();
    // ShowEditor may leave the editor hidden, as when editing is off; the character is then
    // ignored.
    if (m_inplaceEdit && m_inplaceEdit->isVisible())
        m_inplaceEdit->TypeChar(ch);
}

// --- painting -------------------------------------------------------------------

void TQZCustomGrid::DrawFooter(QPainter &, int aCol, int aRow, const QRect &rect, TSWGridDrawState state)
{
    if (OnDrawFooter) {
        QRect r = rect;
        OnDrawFooter(this, aCol, aRow, r, state);
    }
}

void TQZCustomGrid::DrawFocusRect(QPainter &p, const QRect &rect)
{
    if (rect.width() < 1 || rect.height() < 1)
        return;
    p.save();
    QPen pen(p.pen().color(), 1, Qt::CustomDashLine);
    pen.setDashPattern({1, 1});
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size, so
    // both are reduced: a cell 64 wide gets its frame on pixels 0 to 63.
    p.drawRect(rect.adjusted(0, 0, -1, -1));
    p.restore();
}

void TQZCustomGrid::paintEvent(QPaintEvent *e)
{
    QPainter p(viewport());
    Paint(p, e->rect());
}

// Paints in layers, and the order matters: grid lines, the four cell areas, the row's focus frame,
// the empty space beyond the cells, and on top the marks for sizing and moving.
void TQZCustomGrid::Paint(QPainter &p, const QRect &clip)
{
    const GridDrawInfo info = CalcDrawInfo();
    const AxisDrawInfo &h = info.horz;
    const AxisDrawInfo &v = info.vert;
    if (h.effectiveLineWidth > 0 || v.effectiveLineWidth > 0)
        PaintLines(p, info);

    // The four areas are the fixed corner, the fixed rows, the fixed columns and the scrollable
    // cells. Areas that scroll on an axis start there at LeftCol or TopRow, the others at 0.
    PaintCells(p, info, clip, 0, 0, 0, 0, h.fixedBoundary, v.fixedBoundary, m_fixedColor, gdFixed);
    PaintCells(p, info, clip, LeftCol(), 0, h.fixedBoundary, 0, h.gridBoundary, v.fixedBoundary, m_fixedColor, gdFixed);
    PaintCells(p, info, clip, 0, TopRow(), 0, v.fixedBoundary, h.fixedBoundary, v.gridBoundary, m_fixedColor, gdFixed);
    PaintCells(p, info, clip, LeftCol(), TopRow(), h.fixedBoundary, v.fixedBoundary, h.gridBoundary, v.gridBoundary,
               m_color, {});

    // In row selection one frame goes round the whole row; PaintCells leaves out its own frame for
    // the single cell.
    if ((m_options & goRowSelect) && m_defaultDrawing && IsActiveControl()) {
        const TGridRect sel = Selection();
        p.setPen(palette().color(QPalette::HighlightedText));
        DrawFocusRect(p, BoxRect(sel.Left, sel.Top, sel.Right, sel.Bottom));
    }

    // The strip at the right ends at the last row and the one below spans the full width, so
    // together they cover the rest without overlapping.
    if (h.gridBoundary < h.gridExtent)
        p.fillRect(QRect(h.gridBoundary, 0, h.gridExtent - h.gridBoundary, v.gridBoundary), m_color);
    if (v.gridBoundary < v.gridExtent)
        p.fillRect(QRect(0, v.gridBoundary, h.gridExtent, v.gridExtent - v.gridBoundary), m_color);

    // The line that follows the mouse while a column or row is sized.
    if (m_gridState == TGridState::ColSizing || m_gridState == TGridState::RowSizing) {
        QPen pen(m_lineColor, 1, Qt::CustomDashLine);
        pen.setDashPattern({1, 1});
        p.setPen(pen);
        if (m_gridState == TGridState::ColSizing)
            p.drawLine(m_sizingPos, 0, m_sizingPos, v.gridExtent);
        else
            p.drawLine(0, m_sizingPos, h.gridExtent, m_sizingPos);
    }
    // The drop place while a column or row is moved: a bar on the near edge
    // of the cell the item would go to.
    if (m_gridState == TGridState::ColMoving || m_gridState == TGridState::RowMoving) {
        const bool cols = m_gridState == TGridState::ColMoving;
        const QRect cell = cols ? CellRect(m_movePos, 0) : CellRect(0, m_movePos);
        if (!cell.isEmpty()) {
            const QColor mark = palette().color(QPalette::Highlight);
            if (cols) {
                // An item moved forward ends up after the target cell, one moved back before it.
                // Column 2 dragged to 5 is marked at the right edge of 5, column 5 dragged to 2 at
                // the left edge of 2.
                const int x = m_movePos > m_moveIndex ? cell.right() - 1 : cell.left();
                p.fillRect(QRect(x, 0, 3, v.gridBoundary), mark);
            } else {
                const int y = m_movePos > m_moveIndex ? cell.bottom() - 1 : cell.top();
                p.fillRect(QRect(0, y, h.gridBoundary, 3), mark);
            }
        }
    }
}

void TQZCustomGrid::PaintLines(QPainter &p, const GridDrawInfo &info)
{
    const AxisDrawInfo &h = info.horz;
    const AxisDrawInfo &v = info.vert;

    // Lines of one axis over one area: one per cell boundary at the cell's
    // far edge, hidden cells skipped, until the area or the last fully visible
    // cell ends. `bounds` is left, top, right, bottom of the area.
    auto axisLines = [&](const AxisDrawInfo &axis, int cell, bool vertical, const int bounds[4], const QColor &color) {
        const int lw = axis.effectiveLineWidth;
        if (lw == 0)
            return;
        // Index into bounds: major is the axis the lines advance along, major ^ 1 the one they
        // extend along, and adding 2 gives the end instead of the start. Vertical lines therefore
        // advance from bounds[0] to bounds[2] and extend from bounds[1] to bounds[3].
        const int major = vertical ? 0 : 1;
        const int minorStart = bounds[major ^ 1];
        const int minorStop = bounds[2 + (major ^ 1)];
        const int stopMajor = bounds[2 + major] + lw;
        // The first line lies behind the first cell. With an extent of 64 and a room of 65 for
        // each cell, an area starting at 0 gets lines at 64, 129 and 194.
        int line = bounds[major] + axis.extent(cell);
        for (;;) {
            if (vertical)
                p.fillRect(QRect(line, minorStart, lw, minorStop - minorStart), color);
            else
                p.fillRect(QRect(minorStart, line, minorStop - minorStart, lw), color);
            int incr = 0;
            do {
                ++cell;
                // Beyond the last cell there is no room to ask for; the 1 ends the inner loop, and
                // the check on cell then ends the outer one.
                incr = cell < axis.gridCellCount ? axis.room(cell) : 1;
            } while (incr <= 0 && cell <= axis.lastFullVisibleCell);
            line += incr;
            if (line > stopMajor || cell > axis.lastFullVisibleCell)
                break;
        }
    };
    auto area = [&](bool doHorz, bool doVert, int aCol, int aRow, const int bounds[4], const QColor &offColor) {
        // Without fixed rows or columns, or without visible cells, an area has no size and no
        // lines.
        if (bounds[0] == bounds[2] || bounds[1] == bounds[3])
            return;
        // Lines that are switched off are still painted, in the area's background colour, because
        // their width may be reserved and nothing else fills that gap.
        axisLines(h, aCol, true, bounds, doVert ? m_lineColor : offColor);
        axisLines(v, aRow, false, bounds, doHorz ? m_lineColor : offColor);
    };
    const bool fixedHorz = m_options & goFixedHorzLine;
    const bool fixedVert = m_options & goFixedVertLine;
    const int fixedFixed[4] = {0, 0, h.fixedBoundary, v.fixedBoundary};
    const int colsFixedRows[4] = {h.fixedBoundary, 0, h.gridBoundary, v.fixedBoundary};
    const int fixedColsRows[4] = {0, v.fixedBoundary, h.fixedBoundary, v.gridBoundary};
    const int scrollable[4] = {h.fixedBoundary, v.fixedBoundary, h.gridBoundary, v.gridBoundary};
    area(fixedHorz, fixedVert, 0, 0, fixedFixed, m_fixedColor);
    area(fixedHorz, fixedVert, LeftCol(), 0, colsFixedRows, m_fixedColor);
    area(fixedHorz, fixedVert, 0, TopRow(), fixedColsRows, m_fixedColor);
    area(m_options & goHorzLine, m_options & goVertLine, LeftCol(), TopRow(), scrollable, m_color);
}

// Paints one area, starting with cell (aCol, aRow) at pixel (startX, startY). A cell that begins
// before the stop position is painted, even if it reaches beyond it.
void TQZCustomGrid::PaintCells(QPainter &p, const GridDrawInfo &info, const QRect &clip, int aCol, int aRow,
                               int startX, int startY, int stopX, int stopY, const QColor &color,
                               TSWGridDrawState include)
{
    const TGridRect sel = Selection();
    const bool focused = IsActiveControl();
    const QColor highlight = palette().color(QPalette::Highlight);
    const QColor highlightText = palette().color(QPalette::HighlightedText);
    const QColor text = palette().color(QPalette::Text);
    int curRow = aRow;
    int top = startY;
    while (top < stopY && curRow < RowCount()) {
        const int bottom = top + m_rows.extent(curRow);
        int curCol = aCol;
        int left = startX;
        while (left < stopX && curCol < ColCount()) {
            const int right = left + m_cols.extent(curCol);
            const QRect where(left, top, right - left, bottom - top);
            // Hidden cells have no size and cells outside the clip need no repaint; both are
            // skipped, but the position below still advances.
            if (right > left && bottom > top && clip.intersects(where)) {
                TSWGridDrawState state = include;
                if (focused && curRow == Row() && curCol == Col())
                    state |= gdFocused;
                if (sel.contains(curCol, curRow))
                    state |= gdSelected;
                // The current cell is not painted while the visible editor lies over it.
                const bool underEditor = (state & gdFocused) && (m_options & goEditing) && m_editorMode
                    && m_inplaceEdit && m_inplaceEdit->isVisible();
                if (!underEditor) {
                    // No clip to the cell: a descendant may draw across cells
                    // (the data grid's group titles do); text is clipped as drawn.
                    p.save();
                    p.setFont(font());
                    p.setPen(text);
                    if (m_defaultDrawing) {
                        // The focused cell keeps its normal background, so that it stands out in a
                        // selected range, unless goDrawFocusSelected or goRowSelect asks for the
                        // highlight there too.
                        if ((state & gdSelected)
                            && (!(state & gdFocused) || (m_options & (goDrawFocusSelected | goRowSelect)))) {
                            p.fillRect(where, highlight);
                            p.setPen(highlightText);
                        } else {
                            p.fillRect(where, color);
                        }
                    }
                    // Background, font and pen are ready at this point, so DrawCell needs to add
                    // only the contents. With default drawing off it has to paint the background
                    // as well.
                    DrawCell(p, curCol, curRow, where, state);
                    // Fixed cells stay flat: no raised edge here.
                    if (m_defaultDrawing && (state & gdFocused)
                        && (m_options & (goEditing | goAlwaysShowEditor)) != (goEditing | goAlwaysShowEditor)
                        && !(m_options & goRowSelect))
                        DrawFocusRect(p, where);
                    p.restore();
                }
            }
            // Advances by the room and not by the extent, which leaves the grid line painted
            // earlier by PaintLines uncovered.
            left += info.horz.room(curCol);
            ++curCol;
        }
        top += info.vert.room(curRow);
        ++curRow;
    }
}

} // namespace qz
