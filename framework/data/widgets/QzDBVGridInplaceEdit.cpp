// The editor of the vertical grid's value cells: check box, pick and
// look-up lists, the row's button and the input-code pad.
#include "framework/data/widgets/QzDBVGrid.h"

#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzImePad.h"
#include "framework/data/widgets/QzDBGridInplaceEdit.h"
#include "framework/data/widgets/QzDBGridServices.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace qz {

namespace {

// The keys after whose release a row with IMEControl asks for candidates.
bool isImeKey(int key, Qt::KeyboardModifiers shift)
{
    // The keypad flag is enough by itself, so any key released with it counts, an operator of the
    // keypad as well as a digit.
    return key == Qt::Key_Insert || key == Qt::Key_Delete || (key >= Qt::Key_0 && key <= Qt::Key_9)
        || (key >= Qt::Key_A && key <= Qt::Key_Z) || (shift & Qt::KeypadModifier);
}

} // namespace

TDBVGridInplaceEdit::TDBVGridInplaceEdit(TQZCustomDBVGrid *grid) : TCellButtonEdit(grid), m_vgrid(grid) {}

// Decided from the selected field's type at each call, with nothing cached, so key, mouse and
// paint code follow a change of row at once. A row without a field is no check box.
bool TDBVGridInplaceEdit::IsCheckBox() const
{
    const TField *f = m_vgrid->SelectedField();
    return f && f->DataType() == TFieldType::ftBoolean;
}

void TDBVGridInplaceEdit::toggle()
{
    TField *f = m_vgrid->SelectedField();
    if (!f || !m_vgrid->canModify() || !m_vgrid->rowEditable(m_vgrid->SelectedIndex()))
        return;
    // The value goes straight to the field and not through the editor's text. Edit() is called
    // only when the record is not yet being edited, so a second toggle in the same edit just flips
    // the value back.
    m_vgrid->Guarded([&] {
        if (!isEditState(f->DataSet()->State()))
            f->DataSet()->Edit();
        f->setValue(!f->AsBoolean());
    });
    update();
}

bool TDBVGridInplaceEdit::ListVisible() const
{
    return m_list && m_list->isVisible();
}

void TDBVGridInplaceEdit::DropDown()
{
    const int index = m_vgrid->SelectedIndex();
    const bool lookup = m_vgrid->RowHasLookupList(index);
    if (!lookup && (!m_vgrid->RowHasPickList(index) || !m_vgrid->CanEditModify()))
        return;
    // The list is made on first use and kept. The signal is connected here and not at each drop,
    // so one release of the mouse gives one CloseUp().
    if (!m_list) {
        m_list = new TPopupListbox(this);
        connect(m_list, &TPopupListbox::released, this, [this] { CloseUp(true); });
    }
    m_list->clear();
    // CloseUp() runs later and needs to know what the items hold: a key in UserRole for a look-up
    // list, plain text for a pick list.
    m_lookupList = lookup;
    if (lookup) {
        m_list->FillLookup(m_vgrid->SelectedField());
    } else {
        m_list->addItems(m_vgrid->RowColumn(index)->PickList);
        // The match takes the whole string but ignores case: the text "abc" selects an item "ABC",
        // while "ab" does not. Without a match the first item is selected.
        const auto found = m_list->findItems(text(), Qt::MatchFixedString);
        m_list->setCurrentRow(found.isEmpty() ? 0 : m_list->row(found.first()));
    }
    // Between one and seven rows are shown, plus 4 pixels. With rows of 20 pixels, 3 items give 3
    // * 20 + 4 = 64 and 12 items give 7 * 20 + 4 = 144. An empty list has a row hint of -1, which
    // the inner max raises to 1, so the height stays positive.
    const int rows = std::clamp(int(m_list->count()), 1, 7);
    m_list->setGeometry(QRect(mapToGlobal(QPoint(0, height())),
                              QSize(width(), rows * std::max(1, m_list->sizeHintForRow(0)) + 4)));
    m_list->show();
}

// A choice in a look-up list is stored in the key fields that the look-up field names, not in the
// look-up field itself; its text is read back afterwards. Without a dataset or key fields nothing
// is changed.
void TDBVGridInplaceEdit::acceptLookup(const QVariant &key)
{
    TField *f = m_vgrid->SelectedField();
    TDataSet *ds = f ? f->DataSet() : nullptr;
    if (!ds)
        return;
    const QList<TField *> keys = ds->GetFieldList(f->KeyFields());
    if (keys.isEmpty())
        return;
    m_vgrid->Guarded([&] {
        if (!isEditState(ds->State()))
            ds->Edit();
        SetLookupKeys(keys, key);
    });
    // The key fields changed; the row shows the new result, nothing typed stays.
    m_vgrid->m_editChanged = false;
    setText(f->Text());
}

void TDBVGridInplaceEdit::CloseUp(bool accept)
{
    if (!ListVisible())
        return;
    // Hidden before the choice is used: should the write refresh or hide the editor, the
    // CloseUp(false) in UpdateContents() or hideEvent() finds no visible list and returns.
    m_list->hide();
    if (!accept || !m_list->currentItem())
        return;
    if (m_lookupList) {
        acceptLookup(m_list->currentItem()->data(Qt::UserRole));
        return;
    }
    // The text passes from the editor to the grid's current cell and from there to the field, so
    // SetEditText() has to come before writeEditor().
    setText(m_list->currentItem()->text());
    m_vgrid->SetEditText(m_vgrid->Col(), m_vgrid->Row(), text());
    m_vgrid->Guarded([&] { m_vgrid->writeEditor(); });
}

// The order of the tests decides who gets a key: the open list first, then the pad for Enter, the
// check box, the grid, the row's button and last the plain editor. The key is passed by reference,
// and 0 tells the caller that it is used up.
void TDBVGridInplaceEdit::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    if (ListVisible()) {
        // The open list takes the keys: Enter chooses, Esc closes.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            CloseUp(key != Qt::Key_Escape);
        } else if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown
                   || key == Qt::Key_Home || key == Qt::Key_End) {
            m_list->KeyDown(key);
        } else {
            // Other keys go to the plain editor and keep their value, since this return skips the
            // key = 0 below.
            return TQZInplaceEdit::KeyDown(key, shift);
        }
        key = 0;
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // On a row with IMEControl the candidate chosen in the pad becomes
        // the field's text before Enter goes on to the grid.
        const TVColumn *c = m_vgrid->RowColumn(m_vgrid->SelectedIndex());
        TQzIMEPad *pad = m_vgrid->m_imePad;
        // An index of 0 or less counts as no choice, and Enter then works as it does without a
        // pad.
        if (c && c->IMEControl && pad && pad->isVisible() && pad->ItemIndex() > 0) {
            QString code;
            if (m_vgrid->OnCellImeCode)
                m_vgrid->OnCellImeCode(m_vgrid, pad->ItemIndex(), code);
            // The pad is emptied only after its index has been handed to the handler. Once hidden,
            // it no longer catches the next Enter.
            pad->hide();
            pad->Clear();
            TField *f = m_vgrid->SelectedField();
            // An empty code, from a missing handler or one that sets nothing, leaves field and
            // text as they are.
            if (!code.isEmpty() && f && m_vgrid->CanEditModify()) {
                m_vgrid->Guarded([&] {
                    if (!isEditState(f->DataSet()->State()))
                        f->DataSet()->Edit();
                    f->setText(code);
                });
                m_vgrid->m_editChanged = false;
                // Read back from the field, because the field's own text may differ from the code
                // assigned to it.
                setText(f->Text());
            }
        }
    }
    if (IsCheckBox()) {
        // Only Enter leaves a check box; Space toggles it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendToGrid(key, shift);
            return;
        }
        if (key == Qt::Key_Space && !(shift & (Qt::ControlModifier | Qt::KeypadModifier)))
            toggle();
        // Every key but Enter ends here, so an arrow key does not move off a check box by this
        // way.
        key = 0;
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter is the grid's: the text is written and the next field taken.
        SendToGrid(key, shift);
        return;
    }
    const bool plus = IsKeypadPlus(key, shift);
    // Ctrl+Down is left out and goes to the plain editor, as do both keys on a row without a
    // button.
    if ((key == Qt::Key_Down && !(shift & Qt::ControlModifier)) || plus) {
        if (m_vgrid->RowHasButton(m_vgrid->SelectedIndex())) {
            // Cleared before the click, which may run a handler or open a selection.
            key = 0;
            m_vgrid->EditButtonClick();
            return;
        }
    }
    TQZInplaceEdit::KeyDown(key, shift);
}

void TDBVGridInplaceEdit::KeyPress(QChar &ch)
{
    if (IsCheckBox()) {
        ch = QChar();
        return;
    }
    // With the list open, typed characters go to the list and are then nulled, so the editor's
    // text stays unchanged.
    if (ListVisible() && !ch.isNull()) {
        m_list->TypeChar(ch);
        ch = QChar();
        return;
    }
    TQZInplaceEdit::KeyPress(ch);
}

void TDBVGridInplaceEdit::KeyUp(int &key, Qt::KeyboardModifiers shift)
{
    // Kept aside because the base method gets the key by reference and may change it.
    const int released = key;
    TQZInplaceEdit::KeyUp(key, shift);
    const TVColumn *c = m_vgrid->RowColumn(m_vgrid->SelectedIndex());
    if (c && c->IMEControl && !IsCheckBox() && isImeKey(released, shift) && isVisible())
        showImePad();
}

void TDBVGridInplaceEdit::UpdateContents()
{
    // The open list was filled for the former row, so it is closed without taking its current
    // item.
    CloseUp(false);
    // Painting and listHasItems() read this stored style; a change of row that bypassed this
    // method would leave the old row's button on show.
    m_style = styleOfRow();
    releaseButton();
    TQZInplaceEdit::UpdateContents();
    // Filled for another row: that row's input method.
    m_vgrid->applyImeMode();
    BoundsChanged();
    update();
}

// The first match wins. An ellipsis goes before both lists, and a look-up list before a pick list.
// A look-up field that has a pick list but no look-up list gets no button.
TDBVGridInplaceEdit::TEditStyle TDBVGridInplaceEdit::styleOfRow() const
{
    const int index = m_vgrid->SelectedIndex();
    const TVColumn *c = m_vgrid->RowColumn(index);
    if (c && c->ButtonStyle == TQZColumn::cbsEllipsis)
        return esEllipsis;
    if (m_vgrid->RowHasLookupList(index))
        return esDataList;
    const TField *f = m_vgrid->RowField(index);
    if (m_vgrid->RowHasPickList(index) && !(f && f->Lookup()))
        return esPickList;
    return esSimple;
}

// This decides whether the arrow is painted enabled; DropDown() does not ask it.
bool TDBVGridInplaceEdit::listHasItems() const
{
    if (m_style == esPickList)
        return true;
    const TField *f = m_vgrid->SelectedField();
    return m_style == esDataList && f && f->LookupDataSet() && f->LookupDataSet()->Active();
}

void TDBVGridInplaceEdit::BoundsChanged()
{
    // The text ends where the button begins.
    setTextMargins(2, 0, 2 + ButtonRect().width(), 0);
}

void TDBVGridInplaceEdit::showImePad()
{
    TQzIMEPad *pad = m_vgrid->ImePad();
    pad->Clear();
    if (m_vgrid->OnCellTextChange)
        m_vgrid->OnCellTextChange(m_vgrid, text(), pad);
    // The pointer is tested after the handler has run. Null shows nothing, and a pad other than
    // the grid's own is shown without being connected here.
    if (!pad)
        return;
    // One connection is enough for the grid's pad; a second would run imePicked() twice for one
    // pick.
    if (pad == m_vgrid->ImePad() && !m_imeConnected) {
        connect(pad, &TQzIMEPad::picked, this, &TDBVGridInplaceEdit::imePicked);
        m_imeConnected = true;
    }
    pad->SetEditControl(this);
    pad->ShowAt(0, height());
    pad->resize(200, pad->height());
}

void TDBVGridInplaceEdit::imePicked(int itemIndex)
{
    QString code;
    if (itemIndex > 0 && m_vgrid->OnCellImeCode)
        m_vgrid->OnCellImeCode(m_vgrid, itemIndex, code);
    TField *f = m_vgrid->SelectedField();
    m_vgrid->Guarded([&] {
        setText(code);
        if (f && m_vgrid->CanEditModify()) {
            if (!isEditState(f->DataSet()->State()))
                f->DataSet()->Edit();
            f->setText(code);
        }
    });
    m_vgrid->m_editChanged = false;
    m_vgrid->ImePad()->Clear();
    // Picking can take the focus to the pad; it is given back so that typing goes on in the
    // editor.
    if (isVisible())
        setFocus(Qt::OtherFocusReason);
}

QString TDBVGridInplaceEdit::HotKeyHint() const
{
    const TVColumn *c = m_vgrid->RowColumn(m_vgrid->SelectedIndex());
    QString hint;
    if (c && !c->PickList.isEmpty())
        hint += QStringLiteral(" [↓键]:弹出下拉框 ");
    if (c && c->ButtonStyle == TQZColumn::cbsEllipsis)
        hint += QStringLiteral(" [+键]: 功能相当于点击右边按钮(如弹出对话框选择等)");
    return hint;
}

void TDBVGridInplaceEdit::focusInEvent(QFocusEvent *e)
{
    m_vgrid->applyImeMode();
    TQZInplaceEdit::focusInEvent(e);
    // Also called with an empty hint, so a receiver can remove the text of the row left before.
    if (m_vgrid->OnHotKeyHint)
        m_vgrid->OnHotKeyHint(m_vgrid, HotKeyHint());
}

void TDBVGridInplaceEdit::paintEvent(QPaintEvent *e)
{
    if (IsCheckBox()) {
        QPainter p(this);
        p.fillRect(rect(), palette().base());
        QRect box = rect();
        if (m_style != esSimple)
            box.setRight(ButtonRect().left() - 1);
        const TField *f = m_vgrid->SelectedField();
        TQZCustomDBGrid::DrawFlatCheckBox(p, box, f && f->AsBoolean(), Qt::black, palette().base().color());
    } else {
        TQZInplaceEdit::paintEvent(e);
    }
    if (m_style == esSimple)
        return;
    // The check box's painter has ended with its block. Qt allows one active painter on a widget,
    // so the two must not overlap.
    QPainter p(this);
    const QRect face = DrawButtonFace(p, ButtonRect(), ButtonPressed(), palette());
    const int shift = ButtonPressed() ? 1 : 0;
    if (m_style == esEllipsis) {
        // Three black dots across the middle, a dot's width apart.
        const int dot = std::max(1, ButtonRect().width() / 8);
        const int x = face.center().x() - dot / 2 + shift;
        const int y = face.center().y() - dot / 2 + shift;
        for (int i : {-2, 0, 2})
            p.fillRect(QRect(x + i * dot, y, dot, dot), Qt::black);
        return;
    }
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = face.translated(shift, shift);
    if (!listHasItems()) {
        arrow.state &= ~QStyle::State_Enabled;
        arrow.palette.setCurrentColorGroup(QPalette::Disabled);
    }
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

void TDBVGridInplaceEdit::mousePressEvent(QMouseEvent *e)
{
    // The button is asked first, so a click on it does not also toggle the check box beside it.
    if (pressButton(e))
        return;
    if (IsCheckBox()) {
        toggle();
        return;
    }
    TQZInplaceEdit::mousePressEvent(e);
}

// The list object outlives its closing, so null here means "not open" and not "not created".
TPopupListbox *TDBVGridInplaceEdit::openList() const
{
    return ListVisible() ? m_list : nullptr;
}

void TDBVGridInplaceEdit::ButtonClick()
{
    m_vgrid->EditButtonClick();
}

void TDBVGridInplaceEdit::hideEvent(QHideEvent *e)
{
    // The list belongs to the cell being left.
    CloseUp(false);
    releaseButton();
    TQZInplaceEdit::hideEvent(e);
}

} // namespace qz
