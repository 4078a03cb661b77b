/*
 * Keeps a combo box and one data field in step through a field data link. Changes of the field
 * arrive as link callbacks and are shown by showField; the user's changes arrive through Qt's
 * signals in userChange, which starts editing and marks the link modified, and updateData writes
 * the text back when the link asks for it. Since showing a field fires the same signals as a
 * choice, code that changes the combo itself must set m_showingField around it.
 */
#include "framework/controls/widgets/QzComboBox.h"

#include "framework/controls/widgets/QzDBEdits.h"
#include "platform/DataSet.h"
#include "platform/Field.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

// The data binding of TQZDBComboBox.

namespace qz {

TQZDBComboBox::TQZDBComboBox(QWidget *parent)
    : TQZComboBox(parent)
{
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnEditingChange = [this] { editingChange(); };
    m_link.OnUpdateData = [this] { updateData(); };
    m_link.OnFocusControl = [this] { setFocus(); };
    connect(this, &QComboBox::currentIndexChanged, this, [this] { userChange(); });
    connect(this, &QComboBox::editTextChanged, this, [this] { userChange(); });
    editingChange();
}

TQZDBComboBox::~TQZDBComboBox()
{
    // The callbacks capture this, so they are cleared before the source is detached and cannot run
    // during destruction.
    m_link.OnDataChange = nullptr;
    m_link.OnEditingChange = nullptr;
    m_link.OnUpdateData = nullptr;
    m_link.OnFocusControl = nullptr;
    m_link.setDataSource(nullptr);
}

void TQZDBComboBox::SetDataSource(TDataSource *source)
{
    m_link.setDataSource(source);
}

void TQZDBComboBox::SetDataField(const QString &name)
{
    m_link.setFieldName(name);
}

void TQZDBComboBox::SetReadOnly(bool on)
{
    m_link.setReadOnly(on);
}

void TQZDBComboBox::SetItems(const QStringList &items)
{
    // Clearing and filling move the current index, which userChange would otherwise take for a
    // choice and start editing.
    m_showingField = true;
    clear();
    addItems(items);
    m_showingField = false;
    showField();
}

void TQZDBComboBox::setComboStyle(TComboBoxStyle style)
{
    m_showingField = true;
    TQZComboBox::setComboStyle(style);
    m_showingField = false;
    // A newly created line edit is writable, so its read-only state has to be set again.
    editingChange();
    showField();
}

QString TQZDBComboBox::ComboText() const
{
    if (hasEditPart())
        return currentText();
    return currentIndex() >= 0 ? itemText(currentIndex()) : QString();
}

// The item of that text (letter case aside) is chosen; an edit part shows
// a text that is no item as it is.
void TQZDBComboBox::setComboText(const QString &text)
{
    const int index = text.isEmpty() ? -1 : findText(text, Qt::MatchFixedString);
    if (index != currentIndex() || index < 0)
        setCurrentIndex(index);
    // For the text "abc" and an item "ABC", the item is chosen and the edit then shows "abc".
    if (hasEditPart() && currentText() != text)
        setEditText(text);
}

void TQZDBComboBox::showField()
{
    m_showingField = true;
    setComboText(GetField() ? GetField()->Text() : QString());
    m_showingField = false;
}

void TQZDBComboBox::dataChange()
{
    if (m_keepChoice)
        return;
    // While the list is open the choice is not moved under the user; hidePopup catches up if the
    // record is not being edited.
    if (comboStyle() == csSimple || !view()->isVisible())
        showField();
}

void TQZDBComboBox::editingChange()
{
    // Outside edit mode the edit is writable only while focused on a field that can be changed, so
    // that the first input can start editing. This depends on the focus, hence the calls from both
    // focus handlers.
    if (QLineEdit *edit = lineEdit())
        edit->setReadOnly(!m_link.Editing() && !(hasFocus() && m_link.CanModify()));
}

void TQZDBComboBox::updateData()
{
    TField *f = GetField();
    // An equal text is not written, which leaves an untouched field alone.
    if (f && ComboText() != f->Text())
        f->setText(ComboText());
}

bool TQZDBComboBox::startEdit()
{
    return StartFieldEdit(m_link);
}

// A choice or text of the user's: the record is edited, or the field's
// value comes back when it cannot be.
void TQZDBComboBox::userChange()
{
    if (m_showingField)
        return;
    bool editing = m_link.Editing();
    if (!editing) {
        m_keepChoice = true; // entering edit mode must not undo the choice
        editing = startEdit();
        m_keepChoice = false;
    }
    if (!editing) {
        if (view()->isVisible())
            hidePopup();
        showField();
        return;
    }
    m_link.markModified();
}

bool TQZDBComboBox::KeyDown(QKeyEvent *e)
{
    if (TQZComboBox::KeyDown(e))
        return true;
    bool choosing = false; // keys that change the choice
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        choosing = true;
        break;
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
        choosing = !hasEditPart();
        break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        break;
    default:
        if (e->text().isEmpty() || e->text().at(0) < QChar(32))
            return false;
        choosing = !hasEditPart(); // typing chooses by the first letters
        break;
    }
    // True swallows the key: Down on a field that cannot be edited stops here, while Delete is
    // passed on even then.
    return !startEdit() && choosing;
}

bool TQZDBComboBox::KeyPress(QChar key)
{
    if (!TQZComboBox::KeyPress(key))
        return false;
    // Esc brings the field's text back, and the false result lets keyPressEvent leave the key to
    // the window.
    if (key.unicode() == 27) {
        showField();
        if (lineEdit())
            lineEdit()->selectAll();
        return false;
    }
    if (key.unicode() >= 32 && GetField() && !GetField()->IsValidChar(key)) {
        QApplication::beep();
        return false;
    }
    // A refusal is not checked here; if the text changes all the same, userChange restores the
    // field's value.
    if (key.unicode() == 8 || key.unicode() >= 32)
        startEdit();
    return true;
}

void TQZDBComboBox::showPopup()
{
    // Editing starts before the list opens. The list opens even when that fails, and userChange
    // then undoes any choice.
    startEdit();
    TQZComboBox::showPopup();
}

void TQZDBComboBox::hidePopup()
{
    TQZComboBox::hidePopup();
    if (!m_link.Editing())
        showField();
}

void TQZDBComboBox::wheelEvent(QWheelEvent *e)
{
    if (!startEdit()) {
        e->accept(); // the wheel would change a choice that cannot be stored
        return;
    }
    TQZComboBox::wheelEvent(e);
}

void TQZDBComboBox::focusInEvent(QFocusEvent *e)
{
    TQZComboBox::focusInEvent(e);
    editingChange();
}

void TQZDBComboBox::focusOutEvent(QFocusEvent *e)
{
    if (e->reason() != Qt::PopupFocusReason) {
        try {
            m_link.UpdateRecord();
        } catch (const std::exception &err) {
            // Unlike the edit, the combo tells why it keeps the focus.
            QComboBox::focusOutEvent(e);
            if (lineEdit())
                lineEdit()->selectAll();
            // The focus is taken back once the current focus change is over. The timer is bound to
            // the combo, so it does not fire after the combo is destroyed, and a hidden combo is
            // left alone.
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && !hasFocus())
                    setFocus(Qt::OtherFocusReason);
            });
            ReportFieldControlError(err);
            return;
        }
    }
    TQZComboBox::focusOutEvent(e);
    editingChange();
}

} // namespace qz
