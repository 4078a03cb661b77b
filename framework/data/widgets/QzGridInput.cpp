// Keyboard, mouse, scroll bars and auto-scroll of the grid base.
#include "framework/data/widgets/QzGrids.h"

#include "framework/data/QzRctStr.h"
#include "framework/data/widgets/QzInplaceEdit.h"
#include "platform/DataSetTypes.h"
#include "platform/MessageService.h"

#include <QGuiApplication>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

namespace qz {

namespace {

bool isArrowOrPageKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

bool isEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// --- keyboard ------------------------------------------------------------------

bool TQZCustomGrid::WantsKey(int key, Qt::KeyboardModifiers shift) const
{
    // Navigation keys are taken whatever the options say; Tab and Enter depend on them.
    if (isArrowOrPageKey(key))
        return true;
    const bool rowSelect = m_options & goRowSelect;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return (m_options & goTabs) && !rowSelect && !(shift & Qt::AltModifier);
    if (isEnterKey(key))
        return m_options & goEditing;
    return false;
}

// Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of firing
// a shortcut bound to it. Tab is caught here because the base class would use it to move the focus
// before keyPressEvent saw it.
bool TQZCustomGrid::event(QEvent *e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(e);
        const QString text = k->text();
        // A printable character that would start the cell editor, so a single-letter shortcut must
        // not take it. Ctrl and Alt combinations are left to shortcuts unless WantsKey claims the
        // key.
        const bool typed = (m_options & goEditing) && !(m_options & goRowSelect) && !text.isEmpty()
            && text.at(0) >= QLatin1Char(' ') && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (WantsKey(k->key(), k->modifiers()) || typed) {
            e->accept();
            return true;
        }
    } else if (e->type() == QEvent::KeyPress) {
        // Tab is the window's for moving between controls unless the grid
        // asks for it.
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && WantsKey(Qt::Key_Tab, k->modifiers())) {
            keyPressEvent(k);
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TQZCustomGrid::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    Qt::KeyboardModifiers shift = e->modifiers();
    // Qt reports Shift+Tab as a key of its own; turning it into Tab plus Shift leaves KeyDown one
    // case to handle.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    const bool wanted = WantsKey(key, shift);
    // KeyDown may set its key to 0 to mark it as used. It works on a copy, because the tests below
    // still need the original key.
    int k = key;
    if (Guarded([&] { KeyDown(k, shift); })) {
        // The character of the key follows, as the platform's character
        // message follows its key message.
        const QString text = e->text();
        // Delete carries the character 0x7f as its text, which would otherwise pass as printable
        // and open the editor.
        if (!text.isEmpty() && key != Qt::Key_Delete && text.at(0) != QChar(0x7f))
            Guarded([&] { deliverChar(text.at(0)); });
    }
    // A key the grid acted on stays here; the others travel on to the window
    // (Esc, and Tab or Enter when the grid does not ask for them).
    if (wanted || k == 0 || key == Qt::Key_F2)
        e->accept();
    else
        e->ignore();
}

void TQZCustomGrid::deliverChar(QChar ch)
{
    if (ch == QLatin1Char('+'))
        return; // reserved: descendants use the keypad plus key
    // While editing is allowed, printable characters and backspace open the editor with that
    // character and do not reach KeyPress. Control characters such as Enter's carriage return go
    // on to KeyPress.
    if ((m_options & goEditing) && (ch == QLatin1Char('\b') || ch >= QLatin1Char(' '))) {
        ShowEditorChar(ch);
        return;
    }
    KeyPress(ch);
}

void TQZCustomGrid::keyReleaseEvent(QKeyEvent *e)
{
    int key = e->key();
    Guarded([&] { KeyUp(key, e->modifiers()); });
    // The handler marks the key as used by setting it to 0; otherwise the release travels on to
    // the parent.
    if (key == 0)
        e->accept();
    else
        e->ignore();
}

void TQZCustomGrid::KeyUp(int &key, Qt::KeyboardModifiers shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
}

void TQZCustomGrid::KeyPress(QChar &ch)
{
    if (ch == QLatin1Char('+')) {
        ch = QChar();
        return;
    }
    if (OnKeyPress)
        OnKeyPress(this, ch);
    // Enter toggles the editor, unless the editor is always shown. The test reads ch after the
    // handler has run, so a handler that clears or replaces the character prevents the toggle.
    if (!(m_options & goAlwaysShowEditor) && ch == QLatin1Char('\r')) {
        if (m_editorMode)
            HideEditor();
        else
            ShowEditor();
        ch = QChar();
    }
}

// Works out a wanted current cell and a wanted top left cell on copies, lets them overshoot, and
// clamps and applies them at the end. The handler runs first and can cancel the key by setting it
// to 0.
void TQZCustomGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if (key == 0)
        return;
    if (!CanGridAcceptKey(key, shift)) {
        // Zero tells keyPressEvent that the key was dealt with, so it does not travel on to the
        // window.
        key = 0;
        return;
    }
    const GridDrawInfo info = CalcDrawInfo();
    // A page is one cell less than what is fully visible, so one cell of the old page stays in
    // view: with columns 3 to 7 shown the step is 4. At least 1 keeps the keys working when a
    // single cell fills the client.
    const int pageWidth = std::max(1, info.horz.lastFullVisibleCell - LeftCol());
    const int pageHeight = std::max(1, info.vert.lastFullVisibleCell - TopRow());
    const bool rowSelect = m_options & goRowSelect;
    bool extend = shift & Qt::ShiftModifier;
    TGridCoord current = m_current;
    TGridCoord topLeft = m_topLeft;

    if (shift & Qt::ControlModifier) {
        switch (key) {
        // Ctrl with Up or Down scrolls the view and leaves the current cell where it is.
        case Qt::Key_Up: --topLeft.Y; break;
        case Qt::Key_Down: ++topLeft.Y; break;
        case Qt::Key_Left:
            if (!rowSelect) {
                current.X -= pageWidth;
                topLeft.X -= pageWidth;
            }
            break;
        case Qt::Key_Right:
            if (!rowSelect) {
                current.X += pageWidth;
                topLeft.X += pageWidth;
            }
            break;
        // Ctrl with Page Up or Page Down goes to the first or last fully visible row without
        // asking for a scroll.
        case Qt::Key_PageUp: current.Y = TopRow(); break;
        case Qt::Key_PageDown: current.Y = info.vert.lastFullVisibleCell; break;
        case Qt::Key_Home: current = {FixedCols(), FixedRows()}; break;
        case Qt::Key_End: current = {ColCount() - 1, RowCount() - 1}; break;
        default: break;
        }
    } else {
        switch (key) {
        case Qt::Key_Up: --current.Y; break;
        case Qt::Key_Down: ++current.Y; break;
        case Qt::Key_Left:
            // With whole rows selected the column has no meaning to the user, so Left and Right
            // scroll sideways instead.
            if (rowSelect)
                --topLeft.X;
            else
                --current.X;
            break;
        case Qt::Key_Right:
            if (rowSelect)
                ++topLeft.X;
            else
                ++current.X;
            break;
        case Qt::Key_PageDown:
            // Cell and view move by the same amount, so the current cell keeps its place on the
            // screen until one of them is clamped.
            current.Y += pageHeight;
            topLeft.Y += pageHeight;
            break;
        case Qt::Key_PageUp:
            current.Y -= pageHeight;
            topLeft.Y -= pageHeight;
            break;
        case Qt::Key_Home:
            if (rowSelect)
                current.Y = FixedRows();
            else
                current.X = FixedCols();
            break;
        case Qt::Key_End:
            if (rowSelect)
                current.Y = RowCount() - 1;
            else
                current.X = ColCount() - 1;
            break;
        case Qt::Key_Tab:
            if ((m_options & goTabs) && !(shift & Qt::AltModifier)) {
                const bool back = shift & Qt::ShiftModifier;
                // Step to the next column whose tab stop is on, wrapping into
                // the next (previous) row and round from the last row to the
                // first; give up when back at the starting column.
                for (int steps = 0; steps <= ColCount(); ++steps) {
                    // With one fixed column and 4 columns in all, Tab from column 3 of row 2 goes
                    // to column 1 of row 3, if that column is a tab stop.
                    if (back) {
                        if (--current.X < FixedCols()) {
                            current.X = ColCount() - 1;
                            if (--current.Y < FixedRows())
                                current.Y = RowCount() - 1;
                        }
                    } else if (++current.X >= ColCount()) {
                        current.X = FixedCols();
                        if (++current.Y >= RowCount())
                            current.Y = FixedRows();
                    }
                    if (TabStops(current.X) || current.X == m_current.X)
                        break;
                }
                // Shift gave the direction here, so it must not also extend the selection.
                extend = false;
            }
            break;
        case Qt::Key_F2: SetEditorMode(true); break;
        default: break;
        }
    }
    const TGridCoord maxTopLeft = MaxTopLeft();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    topLeft.X = std::clamp(topLeft.X, FixedCols(), std::max(FixedCols(), maxTopLeft.X));
    topLeft.Y = std::clamp(topLeft.Y, FixedRows(), std::max(FixedRows(), maxTopLeft.Y));
    if (!(topLeft == m_topLeft))
        MoveTopLeft(topLeft.X, topLeft.Y);
    // Overshoot ends here: Page Down near the end lands on the last row. The bounds need at least
    // one scrollable column and one scrollable row.
    current.X = std::clamp(current.X, FixedCols(), ColCount() - 1);
    current.Y = std::clamp(current.Y, FixedRows(), RowCount() - 1);
    if (!(current == m_current))
        FocusCell(current.X, current.Y, !extend);
}

// --- mouse -----------------------------------------------------------------------

TQZCustomGrid::SizingState TQZCustomGrid::CalcSizingState(int x, int y, const GridDrawInfo &info) const
{
    // Columns are sized from the fixed rows and rows from the fixed columns; elsewhere the state
    // stays Normal, so a press near a line among the data cells selects as usual.
    SizingState state;
    SizingHit hit;
    if (x > info.horz.fixedBoundary && (m_options & goColSizing)) {
        if (y >= info.vert.fixedBoundary)
            return state;
        hit = CalcAxisSizing(info.horz, x);
        state.state = TGridState::ColSizing;
    } else if (y > info.vert.fixedBoundary && (m_options & goRowSizing)) {
        if (x >= info.horz.fixedBoundary)
            return state;
        hit = CalcAxisSizing(info.vert, y);
        state.state = TGridState::RowSizing;
    }
    // The state was set before the hit was known, so a miss must return a fresh one.
    if (!hit.hit)
        return {};
    state.index = hit.index;
    state.sizingPos = hit.sizingPos;
    state.sizingOfs = hit.sizingOfs;
    return state;
}

// Settles focus first, then tries sizing, then selecting or editing, then dragging a row or
// column. The choice is stored in m_gridState, which MouseMove, AutoScrollTick and MouseUp act on
// until the button is released.
void TQZCustomGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y)
{
    HideEdit();
    if (CanFocusGrid()) {
        setFocus(Qt::MouseFocusReason);
        // If the grid did not become the active control, the press is dropped and the current cell
        // stays put.
        if (!IsActiveControl())
            return;
    }
    if (button == Qt::LeftButton && doubleClick) {
        DblClick();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    const GridDrawInfo info = CalcDrawInfo();
    const SizingState sizing = CalcSizingState(x, y, info);
    // Sizing is tested before the cell hit, because its lines lie in the same fixed cells from
    // which rows and columns are dragged.
    if (sizing.state != TGridState::Normal) {
        m_gridState = sizing.state;
        m_sizingIndex = sizing.index;
        m_sizingPos = sizing.sizingPos;
        m_sizingOfs = sizing.sizingOfs;
        viewport()->update();
        return;
    }
    // Kept for AutoScrollTick, which has no mouse event of its own.
    m_lastMouse = QPoint(x, y);
    const TGridCoord hit{CalcAxisCoord(info.horz, x), CalcAxisCoord(info.vert, y)};
    if (hit.X >= FixedCols() && hit.Y >= FixedRows()) {
        if (m_options & goEditing) {
            // A press on the current cell opens the editor, one elsewhere moves there. No drag
            // selection starts in this mode, so Click is reported now; in the other branch MouseUp
            // reports it.
            if (hit == m_current) {
                ShowEditor();
            } else {
                MoveCurrent(hit.X, hit.Y, true, true);
                UpdateEdit();
            }
            Click();
        } else {
            m_gridState = TGridState::Selecting;
            m_scrollTimer.start(AutoScrollInterval, this);
            if (shift & Qt::ShiftModifier)
                MoveAnchor(hit);
            else
                MoveCurrent(hit.X, hit.Y, true, true);
        }
    } else if ((m_options & goRowMoving) && hit.X >= 0 && hit.X < FixedCols() && hit.Y >= FixedRows()) {
        m_moveIndex = hit.Y;
        m_movePos = m_moveIndex;
        // The hook takes both indexes by reference, so it can change what is dragged as well as
        // refuse. State and timer are set after it agrees, so a refused drag leaves the grid in
        // its normal state.
        if (BeginRowDrag(m_moveIndex, m_movePos, QPoint(x, y))) {
            m_gridState = TGridState::RowMoving;
            m_scrollTimer.start(AutoScrollInterval, this);
            viewport()->update();
        }
    } else if ((m_options & goColMoving) && hit.Y >= 0 && hit.Y < FixedRows() && hit.X >= FixedCols()) {
        m_moveIndex = hit.X;
        m_movePos = m_moveIndex;
        if (BeginColumnDrag(m_moveIndex, m_movePos, QPoint(x, y))) {
            m_gridState = TGridState::ColMoving;
            m_scrollTimer.start(AutoScrollInterval, this);
            viewport()->update();
        }
    }
}

void TQZCustomGrid::MouseMove(Qt::KeyboardModifiers, int x, int y)
{
    m_lastMouse = QPoint(x, y);
    switch (m_gridState) {
    case TGridState::Selecting: {
        const GridDrawInfo info = CalcDrawInfo();
        const TGridCoord hit{CalcAxisCoord(info.horz, x), CalcAxisCoord(info.vert, y)};
        // CalcAxisCoord returns -1 where no cell lies, which these tests reject as well. One cell
        // past the last full one is allowed, so a partly visible cell can be selected.
        if (hit.X >= FixedCols() && hit.Y >= FixedRows() && hit.X <= info.horz.lastFullVisibleCell + 1
            && hit.Y <= info.vert.lastFullVisibleCell + 1 && !(hit == m_anchor))
            MoveAnchor(hit);
        break;
    }
    case TGridState::ColMoving: {
        const GridDrawInfo info = CalcDrawInfo();
        moveAndScroll(x, CalcAxisCoord(info.horz, x), info.horz, Qt::Horizontal, QPoint(x, y));
        break;
    }
    case TGridState::RowMoving: {
        const GridDrawInfo info = CalcDrawInfo();
        moveAndScroll(y, CalcAxisCoord(info.vert, y), info.vert, Qt::Vertical, QPoint(x, y));
        break;
    }
    case TGridState::RowSizing:
    case TGridState::ColSizing:
        // The offset keeps the line at its distance from the pointer: grabbed at 48 for a line at
        // 50, it is drawn at 72 when the mouse reaches 70.
        m_sizingPos = (m_gridState == TGridState::RowSizing ? y : x) + m_sizingOfs;
        viewport()->update();
        break;
    case TGridState::Normal:
        updateCursor(x, y);
        break;
    }
}

void TQZCustomGrid::updateCursor(int x, int y)
{
    const SizingState s = CalcSizingState(x, y, CalcDrawInfo());
    if (s.state == TGridState::ColSizing)
        viewport()->setCursor(Qt::SplitHCursor);
    else if (s.state == TGridState::RowSizing)
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->unsetCursor();
}

// Called for mouse moves and timer ticks alike, so a drag goes on scrolling while the pointer
// rests outside the scrollable cells. The axis passed in describes the layout before any scrolling
// done here.
void TQZCustomGrid::moveAndScroll(int mouse, int cellHit, const AxisDrawInfo &axis, Qt::Orientation bar,
                                  const QPoint &pt)
{
    // Nothing to do when the target is unchanged, or already at the first or last cell with the
    // pointer beyond it.
    if (cellHit == m_movePos || (m_movePos == axis.fixedCellCount && mouse < axis.fixedBoundary)
        || (m_movePos == axis.gridCellCount - 1 && mouse > axis.gridBoundary))
        return;
    if (mouse < axis.fixedBoundary) {
        if (m_movePos > axis.fixedCellCount)
            ModifyScrollBar(bar, ScrollCode::LineUp, 0);
        // The scroll has changed the layout, so the target is read from a new one.
        const GridDrawInfo info = CalcDrawInfo();
        cellHit = (bar == Qt::Horizontal ? info.horz : info.vert).firstGridCell;
    } else if (mouse >= axis.fullVisBoundary) {
        // The target first jumps to the last full cell and scrolling starts on the next call. With
        // columns 1 to 5 fully shown and the target at 3, it becomes 5, then 6 after one step if
        // the widths are equal.
        if (m_movePos == axis.lastFullVisibleCell && m_movePos < axis.gridCellCount - 1)
            ModifyScrollBar(bar, ScrollCode::LineDown, 0);
        const GridDrawInfo info = CalcDrawInfo();
        cellHit = (bar == Qt::Horizontal ? info.horz : info.vert).lastFullVisibleCell;
    } else if (cellHit < 0) {
        cellHit = m_movePos;
    }
    // The hook may change cellHit through the reference; the previous target stays when it
    // refuses.
    const bool accepted = m_gridState == TGridState::ColMoving ? CheckColumnDrag(m_moveIndex, cellHit, pt)
                                                               : CheckRowDrag(m_moveIndex, cellHit, pt);
    if (accepted)
        m_movePos = cellHit;
    viewport()->update();
}

void TQZCustomGrid::finishSizing(int x, int y)
{
    const GridDrawInfo info = CalcDrawInfo();
    const bool cols = m_gridState == TGridState::ColSizing;
    const AxisDrawInfo &axis = cols ? info.horz : info.vert;
    // Finds the near edge of the cell being sized. With a fixed boundary of 20 and one column of
    // 50 plus a line of 1 before it, the edge is 71, so a line dropped at 131 gives a width of 60.
    int start = axis.fixedBoundary;
    for (int i = axis.firstGridCell; i < m_sizingIndex; ++i)
        start += axis.room(i);
    Q_UNUSED(x);
    Q_UNUSED(y);
    const int newSize = m_sizingPos - start;
    // Sizes of 1 or less are ignored, so dragging a line back past the cell's start changes
    // nothing. The checks against the counts are needed because a hit at the client's edge can
    // give an index one past the last cell.
    if (newSize > 1 && m_sizingIndex >= 0) {
        if (cols && m_sizingIndex < ColCount())
            SetColWidths(m_sizingIndex, newSize);
        else if (!cols && m_sizingIndex < RowCount())
            SetRowHeights(m_sizingIndex, newSize);
    }
}

void TQZCustomGrid::MouseUp(Qt::MouseButton, Qt::KeyboardModifiers shift, int x, int y)
{
    // Returns the grid to Normal on leaving by any path, an exception included. It has to happen
    // last, since MouseMove and finishSizing still read the state.
    struct Reset {
        TQZCustomGrid *grid;
        ~Reset()
        {
            grid->m_gridState = TGridState::Normal;
            grid->viewport()->update();
        }
    } reset{this};
    switch (m_gridState) {
    case TGridState::Selecting:
        // Takes the release position into the selection before it is reported.
        MouseMove(shift, x, y);
        m_scrollTimer.stop();
        UpdateEdit();
        Click();
        break;
    case TGridState::RowSizing:
    case TGridState::ColSizing:
        finishSizing(x, y);
        break;
    case TGridState::ColMoving:
        m_scrollTimer.stop();
        // The hook is asked even when the target equals the start, so a descendant learns that the
        // drag ended. It may change both indexes, and they are compared after it returns.
        if (EndColumnDrag(m_moveIndex, m_movePos, QPoint(x, y)) && m_moveIndex != m_movePos)
            MoveColumn(m_moveIndex, m_movePos);
        UpdateEdit();
        break;
    case TGridState::RowMoving:
        m_scrollTimer.stop();
        if (EndRowDrag(m_moveIndex, m_movePos, QPoint(x, y)) && m_moveIndex != m_movePos)
            MoveRow(m_moveIndex, m_movePos);
        UpdateEdit();
        break;
    case TGridState::Normal:
        UpdateEdit();
        break;
    }
}

void TQZCustomGrid::Click()
{
    if (OnClick)
        OnClick(this);
}

void TQZCustomGrid::DblClick()
{
    if (OnDblClick)
        OnDblClick(this);
}

void TQZCustomGrid::DoEnter()
{
    if (OnEnter)
        OnEnter(this);
}

void TQZCustomGrid::DoExit()
{
    if (OnExit)
        OnExit(this);
}

// The default hooks accept the drag and leave both indexes as they are.
bool TQZCustomGrid::BeginColumnDrag(int &, int &, const QPoint &) { return true; }
bool TQZCustomGrid::BeginRowDrag(int &, int &, const QPoint &) { return true; }
bool TQZCustomGrid::CheckColumnDrag(int &, int &, const QPoint &) { return true; }
bool TQZCustomGrid::CheckRowDrag(int &, int &, const QPoint &) { return true; }
bool TQZCustomGrid::EndColumnDrag(int &, int &, const QPoint &) { return true; }
bool TQZCustomGrid::EndRowDrag(int &, int &, const QPoint &) { return true; }

void TQZCustomGrid::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    Guarded([&] { MouseDown(e->button(), e->modifiers(), false, pos.x(), pos.y()); });
    e->accept();
}

void TQZCustomGrid::mouseDoubleClickEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    Guarded([&] { MouseDown(e->button(), e->modifiers(), true, pos.x(), pos.y()); });
    e->accept();
}

void TQZCustomGrid::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    Guarded([&] { MouseMove(e->modifiers(), pos.x(), pos.y()); });
}

void TQZCustomGrid::mouseReleaseEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    Guarded([&] { MouseUp(e->button(), e->modifiers(), pos.x(), pos.y()); });
    e->accept();
}

void TQZCustomGrid::wheelEvent(QWheelEvent *e)
{
    // One row per notch: down while not on the last row, up while below the
    // fixed rows.
    static constexpr int notch = 120;
    // Small steps add up: three events of 40 make one notch of 120 and move one row.
    m_wheelDelta += e->angleDelta().y();
    Guarded([&] {
        while (m_wheelDelta <= -notch) {
            // The notch is used up before the row changes, so it is not repeated if SetRow throws,
            // nor saved up at the last row.
            m_wheelDelta += notch;
            if (Row() < RowCount() - 1)
                SetRow(Row() + 1);
        }
        while (m_wheelDelta >= notch) {
            m_wheelDelta -= notch;
            if (Row() > FixedRows())
                SetRow(Row() - 1);
        }
    });
    e->accept();
}

void TQZCustomGrid::HandleException(const std::exception &e)
{
    // An EAbort ends an operation silently, without a message to the user.
    if (dynamic_cast<const EAbort *>(&e))
        return;
    QString text;
    // A field's refusal of what was typed in a cell reaches the operator in
    // the program's own words, not the platform's.
    if (auto *db = dynamic_cast<const EDatabaseError *>(&e))
        text = TranslateDBError(db->message());
    else if (auto *grid = dynamic_cast<const EInvalidGridOperation *>(&e))
        text = grid->message();
    else
        text = QString::fromUtf8(e.what());
    error(QGuiApplication::applicationDisplayName(), text);
}

// --- focus and cancel ------------------------------------------------------------

void TQZCustomGrid::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    InvalidateGridRect(Selection());
    if (!m_hidingEdit)
        Guarded([&] { UpdateEdit(); });
}

void TQZCustomGrid::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    InvalidateGridRect(Selection());
    const QWidget *now = window()->focusWidget();
    // Focus passing to the grid's own editor does not count as leaving, so the mode and the editor
    // are kept.
    if (m_inplaceEdit && now != m_inplaceEdit) {
        CancelMode();
        if (!m_inplaceEdit->hasFocus())
            m_inplaceEdit->hide();
    } else if (!m_inplaceEdit) {
        CancelMode();
    }
}

void TQZCustomGrid::hideEvent(QHideEvent *e)
{
    CancelMode();
    QAbstractScrollArea::hideEvent(e);
}

// Drops a selection drag, a move or a sizing without applying it: no End hook is called and no
// size is set. The timer is stopped even in the normal state.
void TQZCustomGrid::CancelMode()
{
    m_scrollTimer.stop();
    if (m_gridState != TGridState::Normal) {
        m_gridState = TGridState::Normal;
        viewport()->update();
    }
}

// --- auto-scroll --------------------------------------------------------------------

void TQZCustomGrid::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_scrollTimer.timerId())
        Guarded([&] { AutoScrollTick(); });
    else
        QAbstractScrollArea::timerEvent(e);
}

void TQZCustomGrid::AutoScrollTick()
{
    if (m_gridState != TGridState::Selecting && m_gridState != TGridState::ColMoving
        && m_gridState != TGridState::RowMoving)
        return;
    const GridDrawInfo info = CalcDrawInfo();
    // A resting pointer sends no move events, so the tick works from the last known position.
    const QPoint pt = m_lastMouse;
    const TGridCoord hit{CalcAxisCoord(info.horz, pt.x()), CalcAxisCoord(info.vert, pt.y())};
    if (m_gridState == TGridState::ColMoving) {
        moveAndScroll(pt.x(), hit.X, info.horz, Qt::Horizontal, pt);
        return;
    }
    if (m_gridState == TGridState::RowMoving) {
        moveAndScroll(pt.y(), hit.Y, info.vert, Qt::Vertical, pt);
        return;
    }
    // One horizontal and one vertical direction can combine, so a pointer beyond a corner scrolls
    // diagonally. Inside the fully visible cells none is set and nothing moves.
    TGridScrollDirection direction;
    if (pt.x() < info.horz.fixedBoundary)
        direction |= sdLeft;
    else if (pt.x() > info.horz.fullVisBoundary)
        direction |= sdRight;
    if (pt.y() < info.vert.fixedBoundary)
        direction |= sdUp;
    else if (pt.y() > info.vert.fullVisBoundary)
        direction |= sdDown;
    if (direction)
        TimedScroll(direction);
}

void TQZCustomGrid::TimedScroll(TGridScrollDirection direction)
{
    // The anchor moves at most one cell per axis and tick and stays within the scrollable cells.
    TGridCoord anchor = m_anchor;
    if ((direction & sdLeft) && m_anchor.X > FixedCols())
        --anchor.X;
    if ((direction & sdRight) && m_anchor.X < ColCount() - 1)
        ++anchor.X;
    if ((direction & sdUp) && m_anchor.Y > FixedRows())
        --anchor.Y;
    if ((direction & sdDown) && m_anchor.Y < RowCount() - 1)
        ++anchor.Y;
    if (!(anchor == m_anchor))
        MoveAnchor(anchor);
}

// --- scroll bars ----------------------------------------------------------------------

void TQZCustomGrid::SetScrollBarState(Qt::Orientation bar, bool visible, int maximum, int position, int page)
{
    const bool allowed = m_scrollBars == TQZScrollStyle::Both
        || (bar == Qt::Horizontal ? m_scrollBars == TQZScrollStyle::Horizontal
                                  : m_scrollBars == TQZScrollStyle::Vertical);
    // A bar that is allowed but not needed gets the range 0 to 0, which the as-needed policy
    // hides.
    const bool show = allowed && visible && maximum > 0;
    ApplyScrollBar(bar, allowed, 0, show ? maximum : 0, show ? position : 0, page);
}

void TQZCustomGrid::ApplyScrollBar(Qt::Orientation bar, bool allowed, int minimum, int maximum, int position, int page)
{
    QScrollBar *sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    const Qt::ScrollBarPolicy policy = allowed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    if (bar == Qt::Horizontal && horizontalScrollBarPolicy() != policy)
        setHorizontalScrollBarPolicy(policy);
    else if (bar == Qt::Vertical && verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
    // The flag makes onScrollAction ignore changes made from code. The range is set before the
    // value, because Qt limits a value to the current range.
    m_inScrollUpdate = true;
    sb->setRange(minimum, std::max(minimum, maximum));
    sb->setPageStep(std::max(1, page));
    sb->setValue(position);
    m_inScrollUpdate = false;
}

void TQZCustomGrid::UpdateScrollRange()
{
    const TGridCoord maxTopLeft = MaxTopLeft();
    // The bar appears when the last page starts beyond the first scrollable cell. Its range and
    // page of 16 are fixed whatever the number of cells, so the thumb's length does not show how
    // much is visible.
    SetScrollBarState(Qt::Horizontal, ColCount() > FixedCols() && maxTopLeft.X > FixedCols(), GridScrollMax,
                      ScrollThumbOf(LeftCol(), FixedCols(), maxTopLeft.X), 16);
    SetScrollBarState(Qt::Vertical, RowCount() > FixedRows() && maxTopLeft.Y > FixedRows(), GridScrollMax,
                      ScrollThumbOf(TopRow(), FixedRows(), maxTopLeft.Y), 16);
}

void TQZCustomGrid::UpdateScrollPos()
{
    const TGridCoord maxTopLeft = MaxTopLeft();
    m_inScrollUpdate = true;
    // A maximum of 0 means the bar is switched off, so its thumb is left alone.
    if (horizontalScrollBar()->maximum() > 0)
        horizontalScrollBar()->setValue(ScrollThumbOf(LeftCol(), FixedCols(), maxTopLeft.X));
    if (verticalScrollBar()->maximum() > 0)
        verticalScrollBar()->setValue(ScrollThumbOf(TopRow(), FixedRows(), maxTopLeft.Y));
    m_inScrollUpdate = false;
}

void TQZCustomGrid::ModifyScrollBar(Qt::Orientation bar, ScrollCode code, int pos)
{
    if (CanFocusGrid() && TabStop())
        setFocus(Qt::OtherFocusReason);
    const GridDrawInfo info = CalcDrawInfo();
    const bool horz = bar == Qt::Horizontal;
    const AxisDrawInfo &axis = horz ? info.horz : info.vert;
    const TGridCoord maxTopLeft = MaxTopLeft();
    const int minFirst = horz ? FixedCols() : FixedRows();
    const int maxFirst = horz ? maxTopLeft.X : maxTopLeft.Y;
    const int first = horz ? LeftCol() : TopRow();
    // Computes one scroll step from value. Page lengths are measured from the present first cell,
    // so they stay the same when the step is repeated over hidden columns.
    auto step = [&](int value) {
        switch (code) {
        case ScrollCode::LineUp: return value - 1;
        case ScrollCode::LineDown: return value + 1;
        // Paging up makes the present first cell the last full one: if CalcMaxCell gives 6 for
        // first cell 10, the view moves back 4.
        case ScrollCode::PageUp: return value - std::max(1, first - CalcMaxCell(axis, first));
        case ScrollCode::PageDown: return value + std::max(1, axis.lastFullVisibleCell - first);
        case ScrollCode::ThumbTrack:
            // Without goThumbTracking the view stays put during the drag and moves when
            // onSliderReleased sends ThumbPosition.
            return (m_options & goThumbTracking) ? FirstOfScrollThumb(pos, minFirst, maxFirst) : value;
        case ScrollCode::ThumbPosition: return FirstOfScrollThumb(pos, minFirst, maxFirst);
        case ScrollCode::Top: return minFirst;
        case ScrollCode::Bottom: return maxFirst;
        }
        return value;
    };
    int next = step(first);
    if (horz) {
        // Hidden columns are stepped over.
        for (int guard = 0; guard < ColCount() && next > minFirst && next < maxFirst && m_cols.extent(next) <= 0;
             ++guard) {
            const int again = step(next);
            // Thumb positions and the ends give the same cell again, so repeating them would get
            // nowhere.
            if (again == next)
                break;
            next = again;
        }
    }
    next = std::clamp(next, minFirst, std::max(minFirst, maxFirst));
    if (horz)
        MoveTopLeft(next, TopRow());
    else
        MoveTopLeft(LeftCol(), next);
}

void TQZCustomGrid::onScrollAction(Qt::Orientation bar, int action)
{
    // The change came from the grid itself, not from the user.
    if (m_inScrollUpdate)
        return;
    QScrollBar *sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    ScrollCode code;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = ScrollCode::LineDown; break;
    case QAbstractSlider::SliderSingleStepSub: code = ScrollCode::LineUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = ScrollCode::PageDown; break;
    case QAbstractSlider::SliderPageStepSub: code = ScrollCode::PageUp; break;
    case QAbstractSlider::SliderToMinimum: code = ScrollCode::Top; break;
    case QAbstractSlider::SliderToMaximum: code = ScrollCode::Bottom; break;
    case QAbstractSlider::SliderMove:
        // A move without the thumb held down is final at once, so it does not depend on
        // goThumbTracking.
        code = sb->isSliderDown() ? ScrollCode::ThumbTrack : ScrollCode::ThumbPosition;
        break;
    default: return;
    }
    const bool dragging = code == ScrollCode::ThumbTrack;
    // Qt sends the action before the bar's value changes, so the new place must be read from
    // sliderPosition().
    Guarded([&] { ModifyScrollBar(bar, code, sb->sliderPosition()); });
    // The bar shows where the view is, except while the user drags the thumb.
    if (!dragging) {
        m_inScrollUpdate = true;
        UpdateScrollPos();
        // Qt takes the slider position as the new value once this handler returns; writing the
        // grid's own value back stops the bar from applying its own step.
        sb->setSliderPosition(sb->value());
        m_inScrollUpdate = false;
    }
}

void TQZCustomGrid::onSliderReleased(Qt::Orientation bar)
{
    QScrollBar *sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    Guarded([&] { ModifyScrollBar(bar, ScrollCode::ThumbPosition, sb->sliderPosition()); });
    // The thumb snaps to the place of the cell actually shown first, as many thumb positions can
    // lead to the same cell.
    UpdateScrollPos();
}

void TQZCustomGrid::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    // How far the view can scroll depends on the client's size, so the bars are worked out again
    // before the open editor is placed over its cell.
    UpdateScrollRange();
    if (m_editorMode && m_inplaceEdit)
        m_inplaceEdit->UpdateLoc(CellRect(Col(), Row()));
}

} // namespace qz
