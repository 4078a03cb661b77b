// Keys, mouse, marked rows and leaving a cell in the data grid.
#include "framework/data/widgets/QzDBGrid.h"

#include "framework/controls/widgets/QzImePad.h"
#include "framework/controls/widgets/QzMsgDlg.h"
#include "framework/data/widgets/QZSetQueryDate.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridInplaceEdit.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/Field.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace qz {

namespace {

// Sets a flag for the length of a scope.
struct FlagScope {
    // The flag's value on entry is put back, not false, so a scope opened while the flag is
    // already set leaves it set for the scope around it.
    bool &flag;
    bool saved;
    explicit FlagScope(bool &f) : flag(f), saved(f) { flag = true; }
    ~FlagScope() { flag = saved; }
};

// Painting is held back until the outermost step of a key action ends.
struct UpdateScope {
    TQZCustomDBGrid *grid;
    explicit UpdateScope(TQZCustomDBGrid *g) : grid(g) { grid->BeginUpdate(); }
    // Ending the update in the destructor pairs it with BeginUpdate on the early returns too, such
    // as a refused cell exit halfway through DoSelection.
    ~UpdateScope() { grid->EndUpdate(); }
};

// The inserted record is the data set's last row.
bool insertingAtEnd(const TDataSet *ds)
{
    // Rows count from 0, so with 5 rows in the view the last one is 4: a current row of 4 passes
    // and 3 does not.
    return ds->State() == TDataSetState::dsInsert && ds->viewCurrentRow() >= ds->viewRowCount() - 1;
}

} // namespace

// A null field gives false, so EditButtonClick can pass the selected field on without a test of
// its own.
bool IsDateTimeField(const TField *field)
{
    if (!field)
        return false;
    switch (field->DataType()) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return true;
    default:
        return false;
    }
}

bool IsKeypadPlus(int key, Qt::KeyboardModifiers shift)
{
    // The plus of the main key block comes without KeypadModifier, so it stays an ordinary
    // character; only the one on the keypad marks rows.
    return key == Qt::Key_Plus && (shift & Qt::KeypadModifier);
}

// ---------------------------------------------------------------- leaving a cell

bool TQZCustomDBGrid::CheckColExit()
{
    // Reached while ColExit is still running, or after MouseDown has already asked, this agrees at
    // once. Without it a ColExit handler that moves the column would be asked again from inside
    // itself.
    if (m_inColExit)
        return true;
    // Leaving is allowed unless ColExit turns this off. The message is emptied first so that the
    // text of an earlier refusal cannot show up again.
    bool canExit = true;
    m_colExitError.clear();
    {
        // The flag covers just the ColExit call; it is restored before the message box below opens
        // and runs its own event loop.
        FlagScope checking(m_inColExit);
        ColExit(canExit, m_colExitError);
    }
    if (canExit)
        return true;
    // A refusal without a message is silent: the caller only sees false.
    if (!m_colExitError.isEmpty())
        ShowMsgDlg(icInformation, QStringLiteral("提示"), m_colExitError);
    return false;
}

// Makes a column current in raw coordinates, where the indicator column counts too. The direction
// says which way to look for a visible column when the wanted one is hidden; 0 takes the column as
// given. When the exit is refused, the column stays.
void TQZCustomDBGrid::MoveCol(int rawCol, int direction)
{
    // Pending editor text is handed to the record before ColExit is asked, so a check there sees
    // what was typed.
    if (m_dataLink->Active())
        m_dataLink->UpdateRecord();
    // Pressing Left in the first column asks for one column too few, is brought back to the first
    // and ends at the test for the current column, so no exit or enter is reported.
    rawCol = std::clamp(rawCol, m_indicatorOffset, ColCount() - 1);
    if (direction != 0) {
        // Columns of width 0 or less are hidden and stepped over. With an indicator offset of 1
        // and column 1 hidden, a request for column 1 with direction 1 lands on 2. Running off
        // either edge means there is no visible column that way, and nothing moves.
        while (rawCol >= m_indicatorOffset && rawCol < ColCount() && ColWidths(rawCol) <= 0)
            rawCol += direction;
        if (rawCol < m_indicatorOffset || rawCol >= ColCount())
            return;
    }
    if (rawCol == Col())
        return;
    const int oldCol = Col();
    // MouseDown sets the flag after doing the check itself, so the user is not asked twice. If the
    // ColExit handler has moved to another column on its own, that move stands and this one is
    // dropped.
    if (!m_inColExit) {
        if (!CheckColExit() || Col() != oldCol)
            return;
    }
    if (!(m_dbOptions & dgAlwaysShowEditor))
        HideEditor();
    // A frozen column is made current directly, though the grid base counts
    // it among the fixed columns.
    MoveCurrent(rawCol, Row(), true, true);
    ColEnter();
}

// ---------------------------------------------------------------- rows

void TQZCustomDBGrid::ClearSelection()
{
    // Marks are cleared by moving only where a plain move means "this row
    // alone"; elsewhere they stay until the user clears them.
    if (m_dbOptions & dgMultiSelect) {
        m_selectedRows.Clear();
        // Ending the Shift run makes the next Shift move set a fresh anchor instead of measuring
        // from the old one.
        m_selecting = false;
    }
}

// Moves the current row by one step and keeps the marks in line with it. False means no active
// data or a refused cell exit, and then the row has not moved; true does not promise that there
// was a row to move to.
bool TQZCustomDBGrid::DoSelection(bool select, int direction, Qt::KeyboardModifiers shift)
{
    TDataSet *ds = DataSet();
    if (!m_dataLink->Active() || !ds)
        return false;
    UpdateScope update(this);
    // An open editor must give up its text and pass the exit check before the row changes, since
    // afterwards the text would belong to another record.
    if (EditorMode() && InplaceEditor() && InplaceEditor()->isVisible()) {
        m_dataLink->UpdateRecord();
        if (!CheckColExit())
            return false;
    }
    bool markArrived = false;
    if (m_dbOptions & dgMultiSelect) {
        if (select && (shift & Qt::ShiftModifier)) {
            if (!m_selecting) {
                // The first Shift move anchors the run at the row being left and marks it; the row
                // arrived at is marked after the move, so one step marks two rows.
                m_selectionAnchor = ds->GetBookmark();
                m_selectedRows.SetCurrentRowSelected(true);
                m_selecting = true;
                markArrived = true;
            } else {
                // Back towards the anchor unmarks the row left; away from it
                // marks the row arrived at.
                markArrived = ds->CompareBookmarks(ds->GetBookmark(), m_selectionAnchor) != -direction;
                // With the anchor at row 5 and the current row at 7, a step of -1 compares as 1,
                // which equals -direction: row 7 is unmarked and the move ends on 6. At the anchor
                // itself the comparison gives 0, so a step either way marks the new row. This
                // relies on CompareBookmarks returning exactly -1, 0 or 1.
                if (!markArrived)
                    m_selectedRows.SetCurrentRowSelected(false);
            }
        } else {
            ClearSelection();
        }
    }
    ds->MoveBy(direction);
    // Marking works on the current row, so the arrival can only be marked after MoveBy.
    if (markArrived)
        m_selectedRows.SetCurrentRowSelected(true);
    return true;
}

// Steps down and, at the end of the data, can open a new record. Tab uses the result to decide
// whether it may go on to the first column of the row.
bool TQZCustomDBGrid::NextRow(bool select, Qt::KeyboardModifiers shift)
{
    TDataSet *ds = DataSet();
    if (!m_dataLink->Active() || !ds)
        return false;
    // Both have to be unmodified: the data link holds editor text that has not reached the data
    // set yet.
    if (ds->State() == TDataSetState::dsInsert && !ds->Modified() && !m_dataLink->Modified()) {
        // An untouched new record: at the end nothing happens, elsewhere it goes.
        if (insertingAtEnd(ds))
            return true;
        // Cancelling takes the place of the step; no MoveBy follows it.
        ds->Cancel();
    } else if (!DoSelection(select, 1, shift)) {
        return false;
    }
    if (ds->Eof() && ds->CanModify() && !m_readOnly && !m_dataLink->ReadOnly() && (m_dbOptions & dgEditing)) {
        // Only the append depends on dgAllowAdd. Hiding the editor and going back to the first
        // column happen at the end of the data with or without it.
        if (m_dbOptions & dgAllowAdd)
            ds->Append();
        HideEditor();
        int first = m_indicatorOffset;
        // Finds the first visible column. With an offset of 1 and columns 1 and 2 hidden it stops
        // at 3; the bound keeps it on the last column when all before it are hidden.
        while (first < ColCount() - 1 && ColWidths(first) <= 0)
            ++first;
        // The column is set directly rather than through MoveCol, so ColExit is not asked again
        // here. ColEnter follows even if the column stayed the same.
        if (first != Col())
            MoveCurrent(first, Row(), true, true);
        ColEnter();
    }
    return true;
}

bool TQZCustomDBGrid::PriorRow(bool select, Qt::KeyboardModifiers shift)
{
    TDataSet *ds = DataSet();
    if (!m_dataLink->Active() || !ds)
        return false;
    // An untouched new record at the end is dropped in place of moving up. One that has been
    // changed, or that stands elsewhere, goes through DoSelection.
    if (ds->State() == TDataSetState::dsInsert && !ds->Modified() && !m_dataLink->Modified() && insertingAtEnd(ds)) {
        ds->Cancel();
        return true;
    }
    return DoSelection(select, -1, shift);
}

// Looks for the next tab stop, going on to the neighbouring row when the columns run out. With
// data columns 1 to 4, forward from 4 gives 5, so NextRow is called and the search resumes at 1.
void TQZCustomDBGrid::Tab(bool forward)
{
    UpdateScope update(this);
    const int original = Col();
    int aCol = original;
    // Every column is met at most once per pass; two passes end it whatever
    // the rows did.
    for (int steps = 0; steps < 2 * ColCount() + 2; ++steps) {
        aCol += forward ? 1 : -1;
        if (aCol >= ColCount()) {
            // A refused row change ends the search, so the column stays as well.
            if (!NextRow(false))
                return;
            aCol = m_indicatorOffset;
        } else if (aCol < m_indicatorOffset) {
            if (!PriorRow(false))
                return;
            aCol = ColCount() - 1;
        }
        // Coming round to the starting column means no other tab stop was found. With a single
        // stop, Tab therefore changes the row once and keeps the column.
        if (aCol == original)
            return;
        if (TabStops(aCol)) {
            // Direction 0, because TabStops has already picked the column and no other should be
            // put in its place.
            MoveCol(aCol, 0);
            return;
        }
    }
}

void TQZCustomDBGrid::DeleteRecords(bool firstToLast)
{
    TDataSet *ds = DataSet();
    if (m_readOnly || !m_dataLink->Active() || !ds || ds->IsEmpty() || !ds->CanModify() || m_dataLink->ReadOnly())
        return;
    if ((m_dbOptions & dgConfirmDelete)
        && !ConfirmDlg(QStringLiteral("询问"), QStringLiteral("您是否确定删除?"), 2))
        return;
    // Marked rows take precedence: when there are some, the current row is deleted only if it is
    // among them. The order flag is turned round for Delete, so Ctrl+Delete passes false and plain
    // Delete passes true.
    if (m_selectedRows.Count() > 0)
        m_selectedRows.Delete(!firstToLast);
    else
        ds->Delete();
}

// ---------------------------------------------------------------- keys

void TQZCustomDBGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // The handler runs before everything else and can swallow the key by setting it to 0. The same
    // sign is used on the way out: 0 means handled, while an unchanged key is left to the caller.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    if (key == 0 || !m_dataLink->Active() || !CanGridAcceptKey(key, shift))
        return;
    TDataSet *ds = DataSet();
    if (!ds)
        return;
    // In a right-to-left layout the arrows are swapped here, so the code below can treat Left as
    // towards the first column throughout.
    if (layoutDirection() == Qt::RightToLeft) {
        if (key == Qt::Key_Left)
            key = Qt::Key_Right;
        else if (key == Qt::Key_Right)
            key = Qt::Key_Left;
    }
    // Tab and Enter are the grid's only when it asks for them (dgTabs,
    // dgEditing); otherwise the window moves between its controls.
    if ((key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter) && !WantsKey(key, shift))
        return;
    const bool ctrl = shift & Qt::ControlModifier;
    const bool alt = shift & Qt::AltModifier;
    const bool rowSelect = m_dbOptions & dgRowSelect;
    const bool editorShowing = EditorMode() && InplaceEditor() && InplaceEditor()->isVisible();

    if (IsKeypadPlus(key, shift)) {
        // With Ctrl held the key is still used up but marks nothing.
        if (!ctrl)
            m_selectedRows.SetCurrentRowSelected(!m_selectedRows.CurrentRowSelected());
        key = 0;
        return;
    }
    // Ctrl combinations end in this block. Those not listed return with the key intact, so they
    // stay available outside the grid.
    if (ctrl) {
        switch (key) {
        case Qt::Key_Up:
        case Qt::Key_PageUp:
        case Qt::Key_Home:
            ClearSelection();
            ds->First();
            break;
        case Qt::Key_Down:
        case Qt::Key_PageDown:
        case Qt::Key_End:
            ClearSelection();
            ds->Last();
            break;
        // Both jumps start at an edge and search inwards, so a hidden first or last column leads
        // to the nearest visible one.
        case Qt::Key_Left: MoveCol(m_indicatorOffset, 1); break;
        case Qt::Key_Right: MoveCol(ColCount() - 1, -1); break;
        case Qt::Key_Delete: DeleteRecords(true); break;
        case Qt::Key_Return:
        case Qt::Key_Enter: m_selectedRows.SetCurrentRowSelected(!m_selectedRows.CurrentRowSelected()); break;
        case Qt::Key_F: Services()->ShowFindEdit(); break;
        default: return;
        }
        key = 0;
        return;
    }
    switch (key) {
    case Qt::Key_Up: PriorRow(true, shift); break;
    case Qt::Key_Down: NextRow(true, shift); break;
    case Qt::Key_Left:
        // With whole rows selected there is no column to move between, so Left and Right step
        // through the rows, without extending the marks.
        if (rowSelect)
            PriorRow(false);
        else
            MoveCol(Col() - 1, -1);
        break;
    case Qt::Key_Right:
        if (rowSelect)
            NextRow(false);
        else
            MoveCol(Col() + 1, 1);
        break;
    case Qt::Key_Home:
        // With a single data column, or with row selection, Home and End have no sideways meaning
        // and go to the first and last record instead.
        if (ColCount() - m_indicatorOffset == 1 || rowSelect) {
            ClearSelection();
            ds->First();
        } else {
            MoveCol(m_indicatorOffset, 1);
        }
        break;
    case Qt::Key_End:
        if (ColCount() - m_indicatorOffset == 1 || rowSelect) {
            ClearSelection();
            ds->Last();
        } else {
            MoveCol(ColCount() - 1, -1);
        }
        break;
    case Qt::Key_PageDown:
        ClearSelection();
        ds->MoveBy(VisibleRowCount());
        break;
    case Qt::Key_PageUp:
        ClearSelection();
        ds->MoveBy(-VisibleRowCount());
        break;
    case Qt::Key_Insert:
        if ((m_dbOptions & dgEditing) && (m_dbOptions & dgAllowAdd) && ds->CanModify() && !m_readOnly
            && !m_dataLink->ReadOnly()) {
            ClearSelection();
            ds->Insert();
        }
        break;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Alt with Tab or Enter returns with the key intact, so it is not taken as a cell move.
        if (alt)
            return;
        Tab(!(shift & Qt::ShiftModifier));
        break;
    case Qt::Key_Escape: {
        // The editor's typed text goes back to the field's; with nothing
        // typed, the record's edit or insert is cancelled.
        bool acted = false;
        // Esc works in stages: the first press drops the typed text, and a second one, with
        // nothing left in the link, cancels the record.
        if (m_dataLink->Modified()) {
            m_dataLink->Reset();
            InvalidateEditor();
            acted = true;
        } else if (isEditState(ds->State())) {
            ds->Cancel();
            acted = true;
        }
        // Clearing marks does not count as acting, so an Esc that did only this still reaches the
        // window.
        ClearSelection();
        if (!(m_dbOptions & dgAlwaysShowEditor) && EditorMode()) {
            HideEditor();
            acted = true;
        }
        if (!acted)
            return; // nothing to undo: Esc stays the window's
        break;
    }
    case Qt::Key_Delete:
        // While the editor shows, Delete belongs to its text and must not remove the record.
        if (!editorShowing)
            DeleteRecords(false);
        break;
    case Qt::Key_F2: SetEditorMode(true); break;
    default: return;
    }
    // Reached by the keys handled above through break; the cases that return early leave the key
    // for others.
    key = 0;
}

// ---------------------------------------------------------------- mouse

void TQZCustomDBGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y)
{
    // Each press starts afresh, so a title press whose release never came here cannot open the
    // menu later.
    m_titleMenuPending = false;
    if (CanFocusGrid()) {
        setFocus(Qt::MouseFocusReason);
        // If the focus did not arrive, for instance because another control held on to it, the
        // click must not change the cell.
        if (!IsActiveControl())
            return;
    }
    if (button == Qt::LeftButton && doubleClick) {
        DblClick();
        return;
    }
    const GridDrawInfo info = CalcDrawInfo();
    // A press on a sizing border starts a drag in the base grid and is not a cell click. The typed
    // text is stored first, because the current cell does not change and no exit would store it.
    if (button == Qt::LeftButton && CalcSizingState(x, y, info).state != TGridState::Normal) {
        if (m_dataLink->Active())
            m_dataLink->UpdateRecord();
        TQZCustomGrid::MouseDown(button, shift, doubleClick, x, y);
        return;
    }
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.X < 0 || cell.Y < 0)
        return;
    if (button == Qt::RightButton && cell.Y < m_titleOffset) {
        // The release opens the grid's own menu.
        m_titleMenuPending = true;
        return;
    }
    if (cell.X < m_indicatorOffset) {
        if (button == Qt::LeftButton) {
            SetIndicatorPressed(cell.Y, true);
            if (m_dataLink->Active() && cell.Y >= m_titleOffset) {
                // The mark is toggled through the bookmark of the clicked row, so the current
                // record stays where it is. A press in the corner above only shows as pressed.
                const TBookmark bookmark = DataSet()->viewBookmark(RawToDataRow(cell.Y));
                m_selectedRows.Select(bookmark, !m_selectedRows.Contains(bookmark));
            }
        }
        return;
    }
    // With dgColumnResize the base grid gets the title press and may start moving the column.
    // Without it the press goes on below and makes the column current, leaving the row alone.
    if (cell.Y < m_titleOffset && (m_dbOptions & dgColumnResize)) {
        if (button == Qt::LeftButton) {
            if (m_dataLink->Active())
                m_dataLink->UpdateRecord();
            TQZCustomGrid::MouseDown(button, shift, doubleClick, x, y);
        }
        return;
    }
    if (!m_dataLink->Active())
        return;
    TDataSet *ds = DataSet();
    // Taken before anything moves; afterwards the clicked cell would be the current one in any
    // case, and the first click would open the editor.
    const bool sameCell = cell.X == Col() && cell.Y == Row();
    const bool editorShowing = EditorMode() && InplaceEditor() && InplaceEditor()->isVisible();
    const bool otherRow = cell.Y >= m_titleOffset && cell.Y != Row();
    {
        UpdateScope update(this);
        // Leaving the cell is checked before anything moves, so a refusal
        // keeps row and column as they were.
        if ((cell.X != Col() || (otherRow && editorShowing)) && !CheckColExit())
            return;
        // The exit has been settled above, so MoveCol must not ask again.
        FlagScope checked(m_inColExit);
        m_dataLink->UpdateRecord();
        HideEditor();
        // The row goes first, so that the marks set below apply to the clicked row.
        if (otherRow)
            ds->viewSetCurrentRow(RawToDataRow(cell.Y));
        MoveCol(cell.X, 1);
        if ((m_dbOptions & dgMultiSelect) && cell.Y >= m_titleOffset) {
            // A click ends a Shift run. Without Ctrl only the clicked row stays marked; with Ctrl
            // its mark is flipped and the others are kept.
            m_selecting = false;
            if (shift & Qt::ControlModifier) {
                m_selectedRows.SetCurrentRowSelected(!m_selectedRows.CurrentRowSelected());
            } else {
                m_selectedRows.Clear();
                m_selectedRows.SetCurrentRowSelected(true);
            }
        }
    }
    // The first click on a cell selects it and a second one opens the editor, unless the editor is
    // to show at all times. This stands outside the update block, so painting is released before
    // the editor appears.
    if (button == Qt::LeftButton && cell.Y >= m_titleOffset && (sameCell || (m_dbOptions & dgAlwaysShowEditor)))
        ShowEditor();
}

void TQZCustomDBGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    const QPoint global = viewport()->mapToGlobal(QPoint(x, y));
    if (button == Qt::RightButton && m_titleMenuPending) {
        m_titleMenuPending = false;
        Services()->PopupMenu(global);
        return;
    }
    m_titleMenuPending = false;
    const TGridCoord cell = MouseCoord(x, y);
    if (button == Qt::RightButton && cell.X >= m_indicatorOffset && cell.Y >= 0) {
        const int index = RawToDataColumn(cell.X);
        if (index >= 0 && index < m_columns->Count()) {
            // The column's own menu is used only if it really is a QMenu; otherwise the release is
            // handled like one without a menu.
            if (auto *menu = qobject_cast<QMenu *>(m_columns->GetColumn(index)->PopupMenu())) {
                menu->setProperty("PopupComponent", QVariant::fromValue<QObject *>(this));
                menu->popup(global);
                return;
            }
        }
    }
    SetIndicatorPressed(-1, false);
    // The state is copied before the base grid handles the release, since the test after that call
    // needs to know what kind of drag it was.
    if (const TGridState state = GridState(); state != TGridState::Normal) {
        auto columnAt = [this](const TGridCoord &c) -> TQZColumn * {
            const int index = RawToDataColumn(c.X);
            return c.X >= m_indicatorOffset && index < m_columns->Count() ? m_columns->GetColumn(index) : nullptr;
        };
        // Which column stands under the pointer is noted before and after the base call. If a drag
        // put another column there, the two differ and no title click is reported.
        TQZColumn *before = columnAt(cell);
        TQZCustomGrid::MouseUp(button, shift, x, y);
        // After sizing or moving nothing else; a title pressed and let go
        // where it stood is a click on it.
        if (state != TGridState::ColMoving || columnAt(cell) != before)
            return;
    }
    // A release over the open editor belongs to the editor and is not reported as a cell click.
    if (InplaceEditor() && InplaceEditor()->isVisible() && InplaceEditor()->geometry().contains(x, y))
        return;
    if (button != Qt::LeftButton || cell.X < m_indicatorOffset || cell.Y < 0)
        return;
    const int index = RawToDataColumn(cell.X);
    if (cell.Y < m_titleOffset) {
        if (index >= 0 && index < m_columns->Count())
            TitleClick(m_columns->GetColumn(index));
    } else if (m_dataLink->Active()) {
        // The column reported is the one made current by the press, not the one under the pointer
        // at the release.
        CellClick(SelectedColumn());
    }
}

bool TQZCustomDBGrid::viewportEvent(QEvent *e)
{
    // A right click on the title row belongs to the grid's own menu, not to
    // the window's.
    if (e->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(e);
        // Only menus asked for with the mouse are held back; one from the keyboard has no title
        // cell under it and goes on as usual.
        if (menuEvent->reason() == QContextMenuEvent::Mouse) {
            const TGridCoord cell = MouseCoord(menuEvent->pos().x(), menuEvent->pos().y());
            if (cell.Y >= 0 && cell.Y < m_titleOffset) {
                e->accept();
                return true;
            }
        }
    }
    return TQZCustomGrid::viewportEvent(e);
}

// ---------------------------------------------------------------- focus, editor and button

void TQZCustomDBGrid::focusInEvent(QFocusEvent *e)
{
    TQZCustomGrid::focusInEvent(e);
    // With the editor open the keypad plus and Ctrl+F hints would not fit, so they are shown only
    // when the grid itself is worked with.
    if (!(InplaceEditor() && InplaceEditor()->isVisible()))
        HotKeyHint(QStringLiteral(" [+键]: 选择当前记录 ") + QStringLiteral(" [CTRL键] + [F键]: 查找当前列 "));
}

TQZInplaceEdit *TQZCustomDBGrid::CreateEditor()
{
    return new TQZDBGridInplaceEdit(this);
}

TQzIMEPad *TQZCustomDBGrid::ImePad()
{
    // The pad is made on the first request and then kept, so all callers share one.
    if (!m_imePad)
        m_imePad = new TQzIMEPad(this);
    return m_imePad;
}

void TQZCustomDBGrid::CellTextChange(const QString &text, TQzIMEPad *&pad)
{
    // The pad goes by reference, so the handler can put another pad in its place for the caller.
    if (OnCellTextChange)
        OnCellTextChange(this, text, pad);
}

void TQZCustomDBGrid::EditButtonClick()
{
    // An assigned handler replaces all the built-in actions below, even for a read-only grid,
    // where it is not called and the button does nothing.
    if (OnEditButtonClick) {
        if (!m_readOnly)
            OnEditButtonClick(this);
        return;
    }
    // A read-only grid shows the content in a popup and never reaches the pickers, which could
    // change the field.
    if (m_readOnly) {
        ShowPopupEditor(SelectedColumn());
        return;
    }
    TField *field = SelectedField();
    if (IsDateTimeField(field))
        PickFieldDate(field);
    else if (CurrentDBGridHooks().showSelect)
        CurrentDBGridHooks().showSelect(this);
}

} // namespace qz
