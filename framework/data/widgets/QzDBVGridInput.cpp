// Keys, mouse, record moves, marked records and scrolling in the vertical grid.
#include "framework/data/widgets/QzDBVGrid.h"

#include "framework/data/widgets/QZSelect.h"
#include "framework/data/widgets/QZSetQueryDate.h"
#include "platform/MessageService.h"

namespace qz {

void TQZCustomDBVGrid::moveToRow(int index)
{
    // Callers may pass an index just outside the rows. With 5 rows, -1 becomes 0 and 5 becomes 4;
    // Down on the last row thus ends at the next test, with no write and no events.
    index = std::clamp(index, 0, FieldRowCount() - 1);
    if (index == SelectedIndex())
        return;
    // Written before OnColExit, so the handler finds the new value in the field. A refusal keeps
    // the row but does not take the write back.
    writeEditor();
    bool canExit = true;
    if (OnColExit)
        OnColExit(this, canExit);
    if (!canExit)
        return;
    MoveCurrent(titleOffset(), rowOfIndex(index), true, true);
    // A shown editor takes the new row's text and button at once; else it
    // would keep the old row's text and write it into the new row's field.
    UpdateEdit();
    applyImeMode();
    // Called last, when the selected index, the editor and the input method already belong to the
    // new row.
    if (OnColEnter)
        OnColEnter(this);
}

void TQZCustomDBVGrid::moveRecord(int direction)
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return;
    if (EditorMode() && InplaceEditor() && InplaceEditor()->isVisible()) {
        // The same order as in moveToRow(): the text is written first, then the handler may refuse
        // to leave.
        writeEditor();
        bool canExit = true;
        if (OnColExit)
            OnColExit(this, canExit);
        if (!canExit || !(m_mode & dmNext))
            return;
    } else if (!(m_mode & dmAppend)) {
        return;
    }
    if (direction > 0) {
        // Read before CheckBrowseMode() and Next(), after which the state may be another. It keeps
        // an untouched new record at the end from being followed by yet another one.
        const bool insertedUnchanged = ds->State() == TDataSetState::dsInsert && !ds->Modified();
        ds->CheckBrowseMode();
        ds->Next();
        // Next() reaching the end is what starts a new record, and only in a grid that may be
        // modified and has dmAppend.
        if (ds->Eof() && !insertedUnchanged && canModify() && (m_mode & dmAppend))
            ds->Append();
        HideEditor();
        if (OnColEnter)
            OnColEnter(this);
    } else {
        // Going back from an untouched new record just drops it; Cancel() is the whole step and no
        // Prior() follows.
        if (ds->State() == TDataSetState::dsInsert && !ds->Modified()) {
            ds->Cancel();
            return;
        }
        ds->CheckBrowseMode();
        ds->Prior();
    }
}

// Takes the next editable row in the given direction, and the neighbouring record when the rows
// run out. With 4 rows of which row 2 is not editable, going forward from 1 skips 2 and takes 3;
// going forward from 3 leaves the record.
void TQZCustomDBVGrid::tabToField(bool forward)
{
    const int count = FieldRowCount();
    int index = SelectedIndex();
    for (int i = 0; i < count; ++i) {
        index += forward ? 1 : -1;
        if (index >= count || index < 0) {
            // Past the last (first) field: the next (prior) record.
            TDataSet *ds = DataSet();
            // moveRecord() returns nothing, so position and state are compared before and after.
            // If both are unchanged the move was refused or had nowhere to go, and the current row
            // stays.
            const TBookmark before = ds ? ds->GetBookmark() : TBookmark();
            const TDataSetState state = ds ? ds->State() : TDataSetState::dsInactive;
            moveRecord(forward ? 1 : -1);
            if (!ds || (ds->GetBookmark() == before && ds->State() == state))
                return;
            index = forward ? 0 : count - 1;
            // Looks for the first editable row from the end at which the new record is entered.
            // Without one, index runs out of range and the row stays, though the record has
            // changed.
            while (index >= 0 && index < count && !rowEditable(index))
                index += forward ? 1 : -1;
            // Not moveToRow(), which would call writeEditor() and OnColExit again, now for the new
            // record.
            if (index >= 0 && index < count)
                MoveCurrent(titleOffset(), rowOfIndex(index), true, true);
            return;
        }
        if (rowEditable(index)) {
            moveToRow(index);
            return;
        }
    }
}

void TQZCustomDBVGrid::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // The handler comes first and can use up the key by setting it to 0.
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    TDataSet *ds = DataSet();
    if (key == 0 || !ds || !ds->Active())
        return;
    const bool ctrl = shift & Qt::ControlModifier;
    const bool shiftKey = shift & Qt::ShiftModifier;
    const bool rowSelect = m_dbOptions & dgRowSelect;
    // Moving with Ctrl drops the marks. Ctrl+Delete is not in this set, as it needs them.
    if (ctrl && (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End
                 || key == Qt::Key_Up || key == Qt::Key_Down))
        m_marked.clear();
    const int handled = key;
    // A break leads to key = 0 below. The return for a plain Delete or an unlisted key skips that
    // line, so the key keeps its value for the caller.
    Guarded([&] {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (shift & Qt::AltModifier)
                return;
            if (key != Qt::Key_Tab && !(m_dbOptions & dgAlwaysShowEditor))
                writeEditor();
            // Only Shift+Tab goes back; Shift+Enter goes forward like Enter.
            tabToField(!(key == Qt::Key_Tab && shiftKey));
            break;
        case Qt::Key_Escape:
            // What was typed is given up before the record's own changes are cancelled.
            m_editChanged = false;
            ds->Cancel();
            m_marked.clear();
            if (!(m_dbOptions & dgAlwaysShowEditor))
                HideEditor();
            break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (ctrl) {
                key == Qt::Key_Left ? ds->First() : ds->Last();
            } else {
                moveRecord(key == Qt::Key_Left ? -1 : 1);
            }
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // With row selection the plain arrows change the record. Otherwise they change the
            // field row, and with Ctrl they go to the first or last one.
            if (rowSelect && !ctrl)
                moveRecord(key == Qt::Key_Up ? -1 : 1);
            else if (ctrl)
                moveToRow(key == Qt::Key_Up ? 0 : FieldRowCount() - 1);
            else
                moveToRow(SelectedIndex() + (key == Qt::Key_Up ? -1 : 1));
            break;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            ds->CheckBrowseMode();
            if (ctrl)
                key == Qt::Key_PageUp ? ds->First() : ds->Last();
            else
                ds->MoveBy(key == Qt::Key_PageUp ? -1 : 1);
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            // With a single field row or row selection there is no other row to go to, so Home and
            // End go to the first and last record even without Ctrl.
            if (ctrl || FieldRowCount() == 1 || rowSelect) {
                ds->CheckBrowseMode();
                key == Qt::Key_Home ? ds->First() : ds->Last();
            } else {
                moveToRow(key == Qt::Key_Home ? 0 : FieldRowCount() - 1);
            }
            break;
        case Qt::Key_Insert:
            // The key is used up even when inserting is not allowed.
            if (!ctrl && (m_mode & dmInsert) && canModify())
                ds->Insert();
            break;
        case Qt::Key_Delete:
            if (ctrl)
                DeleteRecords();
            else
                return; // the editor's own Delete
            break;
        case Qt::Key_F2:
            SetEditorMode(true);
            ShowEditor();
            break;
        default:
            return;
        }
        key = 0;
    });
    if (key == handled && (key == Qt::Key_Tab || key == Qt::Key_Return || key == Qt::Key_Enter))
        key = 0; // an error was shown; the key stays here
}

void TQZCustomDBVGrid::ToggleMark()
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return;
    const QByteArray id = ds->BookmarkIdentity(ds->GetBookmark());
    // removeOne() returns false if the identity was not in the list, and only then is it added; a
    // record thus stands in the list once at most when marked here.
    if (!m_marked.removeOne(id))
        m_marked << id;
    InvalidateGrid();
}

void TQZCustomDBVGrid::ClearMarks()
{
    m_marked.clear();
    InvalidateGrid();
}

void TQZCustomDBVGrid::DeleteRecords()
{
    TDataSet *ds = DataSet();
    if (m_readOnly || !ds || !ds->Active() || ds->IsEmpty() || !ds->CanModify() || !(m_mode & dmDelete))
        return;
    // One mark gets the same question as none, but the marked record is then deleted, which need
    // not be the current one.
    const QString question = m_marked.size() < 2 ? QStringLiteral("Delete record?")
                                                 : QStringLiteral("Delete all selected records?");
    if ((m_dbOptions & dgConfirmDelete) && !askOkCancel(QStringLiteral("Confirm"), question))
        return;
    if (m_marked.isEmpty()) {
        ds->Delete();
        return;
    }
    // Marked records are found by their identity at the moment of each
    // delete, so earlier deletes cannot shift a later one onto another record.
    const QList<QByteArray> marked = m_marked;
    m_marked.clear();
    // Each DisableControls() needs its EnableControls(); the catch block sees to that on failure
    // and passes the error on.
    ds->DisableControls();
    try {
        for (int m = int(marked.size()) - 1; m >= 0; --m) {
            // The rows are searched anew for each mark, as every delete shifts them, and the break
            // is needed for the same reason. A mark that matches no row is passed over.
            for (int row = 0; row < ds->viewRowCount(); ++row) {
                const TBookmark b = ds->viewBookmark(row);
                if (ds->BookmarkIdentity(b) == marked.at(m)) {
                    ds->GotoBookmark(b);
                    ds->Delete();
                    break;
                }
            }
        }
    } catch (...) {
        ds->EnableControls();
        throw;
    }
    ds->EnableControls();
}

void TQZCustomDBVGrid::EditButtonClick()
{
    // A pick or look-up list drops down; the row's button otherwise runs the handler.
    if (RowHasPickList(SelectedIndex()) || RowHasLookupList(SelectedIndex())) {
        // Without a visible grid editor nothing drops down, since the list is placed against that
        // editor.
        if (auto *editor = qobject_cast<TDBVGridInplaceEdit *>(InplaceEditor()); editor && editor->isVisible())
            editor->DropDown();
        return;
    }
    // A handler replaces the built-in selection entirely. It is called before the read-only test,
    // so it also runs in a read-only grid.
    if (OnEditButtonClick) {
        OnEditButtonClick(this);
        return;
    }
    if (m_readOnly)
        return;
    TField *f = SelectedField();
    if (!f)
        return;
    const TFieldType t = f->DataType();
    if (t == TFieldType::ftTime || t == TFieldType::ftDateTime || t == TFieldType::ftDate)
        PickFieldDate(f);
    else
        ShowSelect(this);
}

void TQZCustomDBVGrid::DoExit()
{
    TDataSet *ds = DataSet();
    Guarded([&] {
        if (ds && ds->Active()) {
            // With dgCancelOnExit an untouched new record is dropped when the grid is left; in
            // other cases the editor's text is written.
            if ((m_dbOptions & dgCancelOnExit) && ds->State() == TDataSetState::dsInsert && !ds->Modified())
                ds->Cancel();
            else
                writeEditor();
        }
    });
    // Outside Guarded(), so the base class learns of the exit even after an error was caught
    // there.
    TQZCustomGrid::DoExit();
}

void TQZCustomDBVGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y)
{
    if (doubleClick && button == Qt::LeftButton) {
        if (OnDblClick)
            OnDblClick(this);
        return;
    }
    const TGridCoord cell = MouseCoord(x, y);
    TDataSet *ds = DataSet();
    // Clicks on titles or the indicator, and those without an active dataset, are left to the base
    // grid.
    if (!ds || !ds->Active() || cell.X < titleOffset() || cell.Y < indicatorOffset()) {
        TQZCustomGrid::MouseDown(button, shift, doubleClick, x, y);
        return;
    }
    Guarded([&] {
        HideEditor();
        moveToRow(indexOfRow(cell.Y));
        if (m_dbOptions & dgMultiSelect) {
            if (shift & Qt::ControlModifier)
                ToggleMark();
            else
                m_marked = {ds->BookmarkIdentity(ds->GetBookmark())};
        }
        // The right button selects the row but opens no editor; MouseUp() shows the row's menu
        // instead. If OnColExit refused the move, the editor opens again on the old row.
        if (button != Qt::RightButton) {
            SetEditorMode(true);
            ShowEditor();
        }
    });
}

void TQZCustomDBVGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)
{
    TQZCustomGrid::MouseUp(button, shift, x, y);
    const TGridCoord cell = MouseCoord(x, y);
    if (cell.Y < indicatorOffset() || indexOfRow(cell.Y) >= FieldRowCount())
        return;
    if (button == Qt::RightButton) {
        // The menu belongs to the row under the pointer, whereas OnCellClick below gets the
        // selected row, which differs if the move was refused.
        if (TVColumn *c = RowColumn(indexOfRow(cell.Y)); c && c->PopupMenu)
            c->PopupMenu->popup(viewport()->mapToGlobal(QPoint(x, y)));
        return;
    }
    if (button != Qt::LeftButton)
        return;
    if (cell.X < titleOffset()) {
        if (OnTitleClick)
            OnTitleClick(RowColumn(indexOfRow(cell.Y)));
    } else if (OnCellClick) {
        OnCellClick(RowColumn(SelectedIndex()));
    }
}

bool TQZCustomDBVGrid::BeginRowDrag(int &origin, int &, const QPoint &)
{
    // The two range tests must stay in front, because at() may not be given an index outside the
    // list. A row with an empty entry cannot be dragged.
    return origin >= indicatorOffset() && indexOfRow(origin) < FieldRowCount() && !m_rowFields.at(indexOfRow(origin)).isEmpty();
}

void TQZCustomDBVGrid::RowMoved(int fromIndex, int toIndex)
{
    const int from = indexOfRow(fromIndex);
    const int to = indexOfRow(toIndex);
    if (from < 0 || to < 0 || from >= FieldRowCount() || to >= FieldRowCount())
        return;
    // With defined columns the order is changed in the collection and the dataset's fields are
    // left alone.
    if (m_columns->Count() > 0) {
        m_columns->Move(from, to);
    } else {
        // Default rows follow the field order: the field moves to the place
        // of the field it was dropped on.
        TField *moved = RowField(from);
        TField *target = RowField(to);
        // The target's own field index is used and not the row number, as the two need not agree.
        if (moved && target)
            moved->setIndex(target->Index());
        else
            LayoutChanged();
    }
    if (OnColumnMoved)
        OnColumnMoved(this, from, to);
}

void TQZCustomDBVGrid::ModifyScrollBar(Qt::Orientation bar, ScrollCode code, int pos)
{
    TDataSet *ds = DataSet();
    // The vertical bar scrolls the rows in the base grid, while the horizontal bar moves through
    // the records and does nothing without an active dataset.
    if (bar == Qt::Vertical || !ds || !ds->Active()) {
        if (bar == Qt::Vertical)
            TQZCustomGrid::ModifyScrollBar(bar, code, pos);
        return;
    }
    Guarded([&] {
        // The text is written while its record is still the current one; after the move it would
        // meet another record.
        writeEditor();
        switch (code) {
        case ScrollCode::LineUp:
        case ScrollCode::PageUp:
            ds->CheckBrowseMode();
            ds->MoveBy(-1);
            break;
        case ScrollCode::LineDown:
        case ScrollCode::PageDown:
            ds->CheckBrowseMode();
            ds->MoveBy(1);
            break;
        case ScrollCode::ThumbTrack:
        case ScrollCode::ThumbPosition:
            // The thumb's position is a record number counted from 1. With 20 records, 20 goes to
            // the last one, while 0 and 21 are ignored, as is any position in a dataset that is
            // not sequenced.
            if (ds->IsSequenced() && pos >= 1 && pos <= ds->RecordCount()) {
                ds->CheckBrowseMode();
                ds->setRecNo(pos);
            }
            break;
        case ScrollCode::Top:
            ds->CheckBrowseMode();
            ds->First();
            break;
        case ScrollCode::Bottom:
            ds->CheckBrowseMode();
            ds->Last();
            break;
        }
    });
}

} // namespace qz
