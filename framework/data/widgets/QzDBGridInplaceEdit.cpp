/*
 * Runs the in-place cell editor of the data grid and the popup list it can drop down.
 * UpdateContents picks a button style for the current column and field, and that style then steers
 * key handling, painting and which list DropDown fills. While a list shows, the editor keeps the
 * keyboard, hands keys and characters to the list, and watches the whole application for presses
 * elsewhere. CloseUp ends this state and, when accepting, writes the chosen text to the field or
 * the chosen keys to the lookup's key fields. Boolean fields are handled as a check box without
 * text, and picks from the input-code pad are written back through the same grid checks.
 */
#include "framework/data/widgets/QzDBGridInplaceEdit.h"

#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzImePad.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/DataSet.h"
#include "platform/Field.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

namespace qz {

namespace {

constexpr int SearchPause = 2000; // ms between characters of one search
// A search that has reached this length is not extended; the next character starts a new one.
constexpr int MaxSearchLength = 32;
constexpr int ListFrame = 4;      // the list's height beyond its rows

// Keys after which the input-code pad looks for candidates again.
bool isImeKey(int key, Qt::KeyboardModifiers shift)
{
    return key == Qt::Key_Insert || key == Qt::Key_Delete || (key >= Qt::Key_0 && key <= Qt::Key_9)
        || (key >= Qt::Key_A && key <= Qt::Key_Z) || (shift & Qt::KeypadModifier)
        || (key >= Qt::Key_F1 && key <= Qt::Key_F11);
}

} // namespace

// ---------------------------------------------------------------- the list

TPopupListbox::TPopupListbox(QWidget *owner) : QListWidget(owner)
{
    // The list must not take focus or activate its window: the editor keeps the keyboard and
    // passes keys on through KeyDown and TypeChar.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Rows share one height, so sizeHintForRow(0) can stand for each row when DropDown sizes the
    // list and KeyDown works out a page.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    hide();
}

// Incremental search. Typing "b" and then "l" within the pause looks for "bl"; after a longer
// pause "l" starts afresh. The first row that begins with the text, ignoring case, becomes
// current. Without a match the current row stays, but the character still counts towards the
// search text.
void TPopupListbox::TypeChar(QChar ch)
{
    if (ch == QLatin1Char('\b') || ch == QChar(0x1b)) {
        m_search.clear();
        return;
    }
    // Other control characters neither extend nor reset the search.
    if (ch < QLatin1Char(' '))
        return;
    const bool goesOn = m_lastChar.isValid() && m_lastChar.elapsed() <= SearchPause
        && m_search.size() < MaxSearchLength;
    m_search = goesOn ? m_search + ch : QString(ch);
    m_lastChar.start();
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(m_search, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            scrollToItem(item(i));
            return;
        }
    }
}

// Moves the current row without accepting it. Unknown keys leave the list unchanged, and an empty
// list is left early because the clamp below needs at least one row.
void TPopupListbox::KeyDown(int key)
{
    if (count() == 0)
        return;
    // Whole rows that fit in view, at least 1: a 112 pixel viewport with 16 pixel rows gives a
    // page of 7.
    const int page = std::max(1, viewport()->height() / std::max(1, sizeHintForRow(0)));
    int row = currentRow();
    switch (key) {
    case Qt::Key_Up: row = row < 0 ? 0 : row - 1; break;
    case Qt::Key_Down: row = row + 1; break;
    case Qt::Key_PageUp: row -= page; break;
    case Qt::Key_PageDown: row = std::max(row, 0) + page; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = count() - 1; break;
    default: return;
    }
    // Row may be -1 (nothing marked) or past either end here. From -1, Down gives 0, and PageUp
    // goes further below zero and is clamped to 0.
    setCurrentRow(std::clamp(row, 0, count() - 1));
    scrollToItem(currentItem());
}

// Fills the list from the lookup data set, one item per view row, with the result field as text
// and the key under Qt::UserRole. The list stays empty when the lookup is closed or its key or
// result fields cannot be found.
void TPopupListbox::FillLookup(const TField *field)
{
    clear();
    TDataSet *lookup = field ? field->LookupDataSet() : nullptr;
    if (!lookup || !lookup->Active() || !field->DataSet())
        return;
    const QList<TField *> keys = lookup->GetFieldList(field->LookupKeyFields());
    TField *result = lookup->FindField(field->LookupResultField());
    if (keys.isEmpty() || !result)
        return;
    // The present key values of the field's own data set, compared with each row's key to find the
    // row to mark.
    const QVariant current = FieldValues(field->DataSet()->GetFieldList(field->KeyFields()));
    int marked = -1;
    for (int row = 0; row < lookup->viewRowCount(); ++row) {
        QVariant key;
        // A single key is stored as a plain value, several as a QVariantList in field order.
        // SetLookupKeys relies on this same shape.
        if (keys.size() == 1) {
            key = lookup->viewValue(row, keys.first());
        } else {
            QVariantList values;
            for (TField *k : keys)
                values << lookup->viewValue(row, k);
            key = values;
        }
        auto *item = new QListWidgetItem(lookup->viewDisplayText(row, result), this);
        item->setData(Qt::UserRole, key);
        // The first matching row wins. A null current key marks nothing, even if a lookup row has
        // a null key too.
        if (marked < 0 && !current.isNull() && key == current)
            marked = row;
    }
    // With no match this is -1, so accepting without moving in the list writes nothing.
    setCurrentRow(marked);
}

// Takes a screen position. The list is a window of its own, so geometry() is in screen coordinates
// too.
bool TPopupListbox::MarkItemAt(const QPoint &global)
{
    if (!geometry().contains(global))
        return false;
    if (QListWidgetItem *item = itemAt(viewport()->mapFromGlobal(global)))
        setCurrentItem(item);
    // True for the whole list area, also where no item lies; the mark then stays where it was.
    return true;
}

// Writes an item's key as stored by FillLookup. The keys must be in the same order as the lookup
// key fields. Callers check beforehand that the fields may be modified.
void SetLookupKeys(const QList<TField *> &keys, const QVariant &itemKey)
{
    if (keys.size() == 1) {
        keys.first()->setValue(itemKey);
        return;
    }
    const QVariantList values = itemKey.toList();
    // value(i) yields an invalid QVariant when the list is shorter than the keys, so no index runs
    // past its end.
    for (int i = 0; i < keys.size(); ++i)
        keys.at(i)->setValue(values.value(i));
}

// The base class handles the release first, because the slot on released() closes the list and
// reads its current item.
void TPopupListbox::mouseReleaseEvent(QMouseEvent *e)
{
    QListWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        emit released();
}

// ---------------------------------------------------------------- the editor

TQZDBGridInplaceEdit::TQZDBGridInplaceEdit(TQZCustomDBGrid *grid) : TCellButtonEdit(grid)
{
    setMouseTracking(true);
}

TQZDBGridInplaceEdit::~TQZDBGridInplaceEdit()
{
    // The application-wide filter is installed only while a list shows; DropDown and CloseUp keep
    // it in step with m_listVisible.
    if (m_listVisible)
        qApp->removeEventFilter(this);
}

TQZCustomDBGrid *TQZDBGridInplaceEdit::dbGrid() const
{
    // The constructor accepts only a TQZCustomDBGrid, which is what this cast relies on.
    return static_cast<TQZCustomDBGrid *>(Grid());
}

TQZColumn *TQZDBGridInplaceEdit::column() const
{
    return dbGrid()->SelectedColumn();
}

// Null when no column is selected, the data link is inactive or the column has no field, so
// callers must test the result.
TField *TQZDBGridInplaceEdit::field() const
{
    const TQZColumn *c = column();
    return c && dbGrid()->DataLink()->Active() ? c->GetField() : nullptr;
}

void TQZDBGridInplaceEdit::BoundsChanged()
{
    // The text ends where the button begins.
    setTextMargins(2, 0, 2 + (m_style == esSimple ? 0 : ButtonWidth()), 0);
}

void TQZDBGridInplaceEdit::UpdateContents()
{
    // An open list belongs to the cell shown before. It is closed without taking a value, and
    // before m_style changes, because CloseUp reads the style when accepting.
    CloseUp(false);
    TQZCustomDBGrid *grid = dbGrid();
    const TQZColumn *col = column();
    const TField *f = field();
    m_style = esSimple;
    if (col) {
        switch (col->ButtonStyle()) {
        case TQZColumn::cbsEllipsis: m_style = esEllipsis; break;
        case TQZColumn::cbsNone: break;
        case TQZColumn::cbsAuto:
            // Choosing from a lookup list writes the key fields, so each of them must exist and be
            // modifiable. With key fields "A;B" and B not modifiable, the cell stays esSimple. A
            // lookup field does not fall back to the pick list.
            if (f && f->Lookup()) {
                bool keysModifiable = f->DataSet() != nullptr;
                if (keysModifiable) {
                    for (const QString &name : f->KeyFields().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                        const TField *key = f->DataSet()->FindField(name.trimmed());
                        keysModifiable = keysModifiable && key && key->CanModify();
                    }
                }
                if (keysModifiable && !col->ReadOnly() && !grid->ReadOnly() && grid->DataLink()->Active()
                    && !grid->DataLink()->ReadOnly())
                    m_style = esDataList;
            } else if (!col->PickList().isEmpty() && !col->ReadOnly()) {
                m_style = esPickList;
            } else if (f && (f->DataType() == TFieldType::ftReference || f->DataType() == TFieldType::ftDataSet)) {
                m_style = esEllipsis;
            }
            break;
        }
    }
    m_boolean = f && f->DataType() == TFieldType::ftBoolean;
    TQZInplaceEdit::UpdateContents();
    // Comes after the base call so that no text loaded there stays behind the check box.
    if (m_boolean)
        clear(); // a check box instead of the text
    setReadOnly(col && col->ReadOnly());
    if (col) {
        setFont(col->QtFont());
        const TQZColumn::TImeMode ime = col->ImeMode();
        setAttribute(Qt::WA_InputMethodEnabled, ime != TQZColumn::imDisable && ime != TQZColumn::imClose);
    }
    // The editor uses the tool tip colours to stand out from the grid; DropDown copies them to the
    // list.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    pal.setColor(QPalette::Text, pal.color(QPalette::ToolTipText));
    setPalette(pal);
    // The right text margin depends on m_style, which was chosen above.
    BoundsChanged();
    update();
}

// ---------------------------------------------------------------- Boolean cells

bool TQZDBGridInplaceEdit::canModifyBoolean() const
{
    // Asks the grid, link, column, field and data set in turn. The null tests and the test for an
    // active link come before the calls that depend on them.
    const TQZCustomDBGrid *grid = dbGrid();
    const TQZColumn *col = column();
    const TField *f = field();
    return m_boolean && f && col && !grid->ReadOnly() && grid->DataLink()->Active() && !grid->DataLink()->ReadOnly()
        && !col->ReadOnly() && f->CanModify() && grid->DataSet()->CanModify();
}

void TQZDBGridInplaceEdit::toggleBoolean()
{
    // Permission is checked before Edit(), so a refused toggle does not put the data set into edit
    // mode.
    TField *f = field();
    if (!canModifyBoolean() || !dbGrid()->DataLink()->Edit())
        return;
    f->setAsBoolean(!f->AsBoolean());
    clear();
    update();
}

// ---------------------------------------------------------------- keys

void TQZDBGridInplaceEdit::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    // Setting key to 0 marks it as used up. m_dropChar additionally makes KeyPress swallow the
    // character of the same key press; it is reset here so that it cannot outlive a key that
    // produced no character.
    m_dropChar = false;
    if (key != Qt::Key_Control)
        m_ctrlAlone = false;
    const bool keypadPlus = IsKeypadPlus(key, shift);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool alt = shift & Qt::AltModifier;
    TQZCustomDBGrid *grid = dbGrid();

    if (m_style == esPickList || m_style == esDataList) {
        // An open list comes before all other handling. Enter takes the marked item and Escape
        // closes without it; with Alt held, both go to the list, which ignores them.
        if (m_listVisible) {
            if ((enter || key == Qt::Key_Escape) && !alt)
                CloseUp(enter);
            else
                m_activeList->KeyDown(key);
            // The list had the key; its character goes to the list too.
            m_dropChar = enter || key == Qt::Key_Escape;
            key = 0;
            return;
        }
        if (key == Qt::Key_Down && !(shift & Qt::ControlModifier)) {
            DropDown();
            key = 0;
            return;
        }
        // In a pick list the keypad plus also reports a button click to the grid before the list
        // opens. Its "+" is dropped, or it would start a search in the list just opened.
        if (keypadPlus) {
            if (m_style == esPickList)
                grid->EditButtonClick();
            DropDown();
            m_dropChar = true;
            key = 0;
            return;
        }
    }
    if (keypadPlus && m_style == esEllipsis) {
        grid->EditButtonClick();
        m_dropChar = true;
        key = 0;
        return;
    }
    if (enter) {
        // Moves on like Tab.
        SendToGrid(key, shift);
        return;
    }
    if (m_boolean) {
        if (key == Qt::Key_Space || keypadPlus) {
            toggleBoolean();
            m_dropChar = true;
            key = 0;
            return;
        }
        // Only remembered here: KeyUp toggles the check box if no other key came in between.
        if (key == Qt::Key_Control) {
            m_ctrlAlone = true;
            return;
        }
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            key = 0; // a check box has no text to delete
            return;
        }
    }
    // In an empty cell there is no text to move the caret through, so Left goes to the previous
    // column. The first column is excluded because it has none before it.
    if (key == Qt::Key_Left && !(shift & (Qt::ControlModifier | Qt::ShiftModifier))) {
        const TField *f = field();
        if (f && f->Text().isEmpty() && grid->SelectedIndex() > 0) {
            grid->MoveCol(grid->Col() - 1, -1);
            key = 0;
            return;
        }
    }
    if (key == Qt::Key_F) {
        // Ctrl+F opens the find edit; the letter itself is still typed.
        SendToGrid(key, shift);
        return;
    }
    TQZInplaceEdit::KeyDown(key, shift);
}

void TQZDBGridInplaceEdit::KeyPress(QChar &ch)
{
    // Tested before the open list, so the character of the key that opened the list does not
    // become its first search character.
    if (m_dropChar) {
        m_dropChar = false;
        ch = QChar();
        return;
    }
    if (m_listVisible && !ch.isNull()) {
        m_activeList->TypeChar(ch);
        ch = QChar();
        return;
    }
    // A check box shows no text, so characters that would alter it stop here; the remaining ones
    // still reach the base class.
    if (m_boolean && (ch >= QLatin1Char(' ') || ch == QLatin1Char('\b') || ch == QChar(0x16) || ch == QChar(0x18))) {
        ch = QChar();
        return;
    }
    TQZInplaceEdit::KeyPress(ch);
}

void TQZDBGridInplaceEdit::KeyUp(int &key, Qt::KeyboardModifiers shift)
{
    // The base call below gets the key by reference and may change it, so the original is kept for
    // the test after it.
    const int released = key;
    // Ctrl pressed and let go alone toggles a check box; Ctrl held for
    // Ctrl+F or Ctrl+Delete does not.
    if (released == Qt::Key_Control && m_ctrlAlone)
        toggleBoolean();
    m_ctrlAlone = false;
    TQZInplaceEdit::KeyUp(key, shift);
    const TQZColumn *col = column();
    if (col && col->IMEControl() && isImeKey(released, shift) && isVisible())
        showImePad();
}

// ---------------------------------------------------------------- the input-code pad

void TQZDBGridInplaceEdit::showImePad()
{
    TQzIMEPad *pad = dbGrid()->ImePad();
    pad->Clear();
    dbGrid()->CellTextChange(text(), pad);
    if (!pad)
        return;
    // Only the grid's own pad is connected, and only once; a second connection would run imePicked
    // twice for one pick.
    if (pad == dbGrid()->ImePad() && !m_imeConnected) {
        connect(pad, &TQzIMEPad::picked, this, &TQZDBGridInplaceEdit::imePicked);
        m_imeConnected = true;
    }
    pad->SetEditControl(this);
    pad->ShowAt(0, height());
}

void TQZDBGridInplaceEdit::imePicked(int itemIndex)
{
    TQZCustomDBGrid *grid = dbGrid();
    QString code;
    if (itemIndex > 0)
        grid->CellImeCode(itemIndex, code);
    // Editor and field are set together inside the grid's guard. The field is written only if it
    // exists and the grid allows editing.
    grid->Guarded([&] {
        setText(code);
        if (TField *f = field(); f && grid->CanEditModify())
            f->setText(code);
    });
    grid->ImePad()->Clear();
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- lists

TPopupListbox *TQZDBGridInplaceEdit::makeList()
{
    // Each list is made on first use, kept for later cells and owned by the editor as its parent.
    // Letting go of the left button over it accepts the current item.
    auto *list = new TPopupListbox(this);
    connect(list, &TPopupListbox::released, this, [this] { dbGrid()->Guarded([this] { CloseUp(true); }); });
    return list;
}

// Needs a selected column, which DropDown has checked. With items "Red" and "Blue" and a field
// text of "blue", row 1 is marked; a null field or an unlisted text marks none.
void TQZDBGridInplaceEdit::fillPickList(TPopupListbox *list)
{
    list->clear();
    list->addItems(column()->PickList());
    const TField *f = field();
    if (f && !f->IsNull()) {
        const QString current = f->Text();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().compare(current, Qt::CaseInsensitive) == 0) {
                list->setCurrentRow(i);
                return;
            }
        }
    }
    list->setCurrentRow(-1);
}

void TQZDBGridInplaceEdit::DropDown()
{
    if (m_listVisible || (m_style != esPickList && m_style != esDataList))
        return;
    const TQZColumn *col = column();
    if (!col)
        return;
    TPopupListbox *list;
    if (m_style == esPickList) {
        if (!m_pickList)
            m_pickList = makeList();
        list = m_pickList;
        fillPickList(list);
    } else {
        if (!m_dataList)
            m_dataList = makeList();
        list = m_dataList;
        list->FillLookup(field());
    }
    // Set before the measuring below, which uses the list's row height and font metrics.
    list->setFont(font());
    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Base));
    pal.setColor(QPalette::Text, palette().color(QPalette::Text));
    list->setPalette(pal);

    const int dropDownRows = std::max(1, col->DropDownRows());
    // A pick list shrinks to its items, while a lookup list keeps the full row count. With
    // DropDownRows 7 and 16 pixel rows, 3 pick items give 3 * 16 + 4 = 52 pixels, and a lookup
    // list gives 7 * 16 + 4 = 116.
    const int rows = m_style == esPickList ? std::clamp(int(list->count()), 1, dropDownRows) : dropDownRows;
    // An empty list has no row 0 to measure, so the editor's font height stands in.
    const int itemHeight = list->count() > 0 ? list->sizeHintForRow(0) : fontMetrics().height();
    const int height = itemHeight * rows + ListFrame;
    int width = this->width();
    if (m_style == esPickList) {
        // As wide as its widest item.
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->item(i)->text()));
        // Adds room at both sides, plus the scroll bar when not all items fit. A widest text of 90
        // pixels without a scroll bar needs 98; an editor wider than that sets the width instead.
        widest += 2 * ListFrame + (list->count() > rows ? list->verticalScrollBar()->sizeHint().width() : 0);
        width = std::max(width, widest);
    }
    // Under the editor, or above it when it would pass the screen's bottom.
    QPoint at = mapToGlobal(QPoint(0, this->height()));
    // With the screen's bottom at 1079, a list 52 high starting at 1040 would end at 1092, so it
    // is placed with its lower edge at the editor's top.
    const QScreen *screen = this->screen();
    if (screen && at.y() + height > screen->availableGeometry().bottom())
        at = mapToGlobal(QPoint(0, 0)) - QPoint(0, height);
    list->setGeometry(QRect(at, QSize(width, height)));
    if (list->currentItem())
        list->scrollToItem(list->currentItem());
    list->show();
    // Both are set before the filter is installed, because eventFilter uses m_activeList whenever
    // m_listVisible is true.
    m_activeList = list;
    m_listVisible = true;
    // A press anywhere else closes the list (without taking a value).
    qApp->installEventFilter(this);
    update();
}

// Writes the key fields, not the lookup field itself. All keys are checked before the first is
// written, so a read-only one cannot leave a combined key half changed.
void TQZDBGridInplaceEdit::acceptLookup(const QVariant &key)
{
    TField *f = field();
    TDataSet *ds = f ? f->DataSet() : nullptr;
    if (!ds)
        return;
    const QList<TField *> keys = ds->GetFieldList(f->KeyFields());
    for (const TField *k : keys)
        if (!k->CanModify())
            return;
    if (keys.isEmpty() || !dbGrid()->DataLink()->Edit())
        return;
    SetLookupKeys(keys, key);
}

void TQZDBGridInplaceEdit::CloseUp(bool accept)
{
    if (!m_listVisible)
        return;
    // The flag is cleared before anything else happens, so a nested CloseUp, for instance from
    // UpdateContents while the value is written, returns at once.
    TPopupListbox *list = m_activeList;
    m_listVisible = false;
    list->hide();
    qApp->removeEventFilter(this);
    update();
    if (!accept)
        return;
    // Nothing marked means nothing is written, even when accepting.
    const QListWidgetItem *item = list->currentItem();
    if (!item)
        return;
    if (m_style == esDataList) {
        acceptLookup(item->data(Qt::UserRole));
    } else if (TField *f = field(); f && dbGrid()->CanEditModify()) {
        // The editor then shows the text as the field gives it back, which may differ from the
        // item's.
        f->setText(item->text());
        setText(f->Text());
        selectAll();
    }
}

bool TQZDBGridInplaceEdit::eventFilter(QObject *watched, QEvent *e)
{
    // Presses on the editor, the list or the list's children, such as its scroll bar, leave the
    // list open. Objects that are not widgets, like the QWindow that sees a press first, are
    // ignored. The press itself is not held back here.
    if (m_listVisible && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w != this && w != m_activeList && !m_activeList->isAncestorOf(w))
            CloseUp(false);
    }
    return TQZInplaceEdit::eventFilter(watched, e);
}

// ---------------------------------------------------------------- painting and the mouse

void TQZDBGridInplaceEdit::paintEvent(QPaintEvent *e)
{
    if (m_boolean) {
        // The check box alone: no text, no caret.
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Base));
        const TField *f = field();
        // The box is centred in the part left of the button, if there is one. A null value is
        // drawn unchecked.
        QRect box = rect();
        if (m_style != esSimple)
            box.setRight(ButtonRect().left() - 1);
        TQZCustomDBGrid::DrawFlatCheckBox(p, box, f && !f->IsNull() && f->AsBoolean(),
                                          palette().color(QPalette::Text), palette().color(QPalette::Base));
    } else {
        TQZInplaceEdit::paintEvent(e);
    }
    if (m_style == esSimple)
        return;
    // The painter used above is gone by now; a widget can have only one active painter at a time.
    QPainter p(this);
    const QRect face = DrawButtonFace(p, ButtonRect(), ButtonPressed(), palette());
    const int shift = ButtonPressed() ? 1 : 0;
    if (m_style == esEllipsis) {
        const TQZColumn *col = column();
        // A picture set on the column takes precedence over the built-in one for the field type.
        QImage glyph = col && !col->Glyph()->Empty() ? col->Glyph()->Image() : TQZColumn::ButtonGlyphFor(field());
        if (!glyph.isNull()) {
            // Centres the picture on the button face. A 16 x 16 picture has its centre at (7, 7),
            // so a face centre of (107, 10) puts its corner at (100, 3), or at (101, 4) while
            // pressed.
            const QRect target(QPoint(0, 0), glyph.size());
            p.drawImage(target.translated(face.center() - target.center() + QPoint(shift, shift)), glyph);
        }
        return;
    }
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = face.translated(shift, shift);
    // A pick list always has its items at hand; a lookup list needs an open lookup data set, else
    // the arrow is drawn disabled.
    const bool hasList = m_style == esPickList || (field() && field()->LookupDataSet()
                                                   && field()->LookupDataSet()->Active());
    if (!hasList)
        arrow.state &= ~QStyle::State_Enabled;
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

void TQZDBGridInplaceEdit::mousePressEvent(QMouseEvent *e)
{
    // The button is tried first, so a press on it neither toggles the check box nor moves the
    // caret.
    if (pressButton(e))
        return;
    if (e->button() == Qt::LeftButton && m_boolean) {
        dbGrid()->Guarded([this] { toggleBoolean(); });
        return;
    }
    TQZInplaceEdit::mousePressEvent(e);
}

void TQZDBGridInplaceEdit::ButtonClick()
{
    dbGrid()->EditButtonClick();
}

void TQZDBGridInplaceEdit::focusInEvent(QFocusEvent *e)
{
    TQZInplaceEdit::focusInEvent(e);
    const TQZColumn *col = column();
    QString hint;
    if (col && !col->PickList().isEmpty())
        hint += QStringLiteral(" [↓键]:弹出下拉框 ");
    if (col && col->ButtonStyle() == TQZColumn::cbsEllipsis)
        hint += QStringLiteral(" [+键]: 功能相当于点击右边按钮(如弹出对话框选择等)");
    // Sent even when empty, so the grid is also told about cells without special keys.
    dbGrid()->HotKeyHint(hint);
}

void TQZDBGridInplaceEdit::hideEvent(QHideEvent *e)
{
    // The list is a separate window, so it is closed explicitly, without taking a value.
    CloseUp(false);
    // The candidates belong to the cell being left.
    if (TQzIMEPad *pad = dbGrid()->m_imePad; pad && pad->EditControl() == this)
        pad->hide();
    TQZInplaceEdit::hideEvent(e);
}

} // namespace qz
