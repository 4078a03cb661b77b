/*
 * Provides the line edit that a grid lays over a cell while it is edited, and turns field edit
 * masks into Qt input masks. The grid supplies text, mask, limit and position, and decides whether
 * the cell may change. A key press passes through event, keyPressEvent, KeyDown and KeyPress
 * before QLineEdit sees it. Along that path a key set to 0 or a character set to null means it has
 * been consumed. Calls that can reach the grid's handlers from Qt events run inside the grid's
 * Guarded, and in the key press path a false result ends the processing.
 */
#include "framework/data/widgets/QzInplaceEdit.h"

#include "framework/data/widgets/QzGrids.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace qz {

// Only the first and third parts of the semicolon-separated mask are used. For example,
// 000-0000;1;_ becomes 999-9999;_ because each 0 turns into 9, the dash is copied, and the third
// part gives the blank character.
QString EditMaskToInputMask(const QString &editMask)
{
    if (editMask.isEmpty())
        return {};
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QString mask = parts.at(0);
    // Qt's own mask letters that are plain text in a field's mask.
    static const QString qtOnly = QStringLiteral("NnXxDdHhBb[]{}");
    QString out;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        // The digits really do swap: in a field mask 0 is a required digit and 9 an optional one,
        // while Qt has it the other way round. For the letter codes below, upper case is the
        // required form and lower case the optional one on both sides.
        case '0': out += QLatin1Char('9'); break;
        case '9': out += QLatin1Char('0'); break;
        case '#': out += QLatin1Char('#'); break;
        case 'L': out += QLatin1Char('A'); break;
        case 'l': out += QLatin1Char('a'); break;
        case 'A': out += QLatin1Char('N'); break;
        case 'a': out += QLatin1Char('n'); break;
        case 'C': out += QLatin1Char('X'); break;
        case 'c': out += QLatin1Char('x'); break;
        case '!': break; // trimming of leading blanks: Qt has no such switch
        case '_': out += QLatin1Char(' '); break;
        case '>': out += QLatin1Char('>'); break;
        case '<':
            // The pair must be consumed together; otherwise the > would be read on its own in the
            // next round and switch upper case on.
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                out += QLatin1Char('!'); // case conversion off
                ++i;
            } else {
                out += QLatin1Char('<');
            }
            break;
        case '\\':
            // The character after a backslash is copied as literal text, still escaped. A
            // backslash at the very end has nothing to escape and is dropped.
            if (i + 1 < mask.size()) {
                out += QLatin1Char('\\');
                out += mask.at(++i);
            }
            break;
        default:
            // These would act as mask codes in Qt, so they are escaped to stay literal: H9 becomes
            // \H0.
            if (qtOnly.contains(c))
                out += QLatin1Char('\\');
            out += c;
            break;
        }
    }
    // A mask of nothing but ! ends up empty here and gives no input mask at all.
    if (out.isEmpty())
        return {};
    // The blank shown in unfilled places is the first character of the third part, or an
    // underscore when that part is missing or empty.
    const QString blank = parts.size() > 2 && !parts.at(2).isEmpty() ? parts.at(2).left(1) : QStringLiteral("_");
    return out + QLatin1Char(';') + blank;
}

// The parent is the viewport, so the rectangles passed to UpdateLoc are in viewport coordinates.
// The editor stays hidden until it is given a non-empty one.
TQZInplaceEdit::TQZInplaceEdit(TQZCustomGrid *grid)
    : QLineEdit(grid->viewport()), m_grid(grid)
{
    setFrame(false);
    setFocusPolicy(Qt::ClickFocus); // not a tab stop of the window
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextMargins(2, 0, 2, 0);
    hide();
}

void TQZInplaceEdit::UpdateContents()
{
    // Emptied first so that the previous cell's text is not fitted into the new cell's mask.
    clear();
    setInputMask(EditMaskToInputMask(m_grid->GetEditMask(m_grid->Col(), m_grid->Row())));
    setText(m_grid->GetEditText(m_grid->Col(), m_grid->Row()));
    const int limit = m_grid->GetEditLimit();
    // A limit of 0 or less means the grid sets none; 32767 is QLineEdit's own default.
    setMaxLength(limit > 0 ? limit : 32767);
}

void TQZInplaceEdit::Move(const QRect &loc)
{
    UpdateLoc(loc);
    // Focus is taken over only from the grid itself, so moving the editor does not pull it away
    // from another control in the window.
    if (isVisible() && m_grid->window()->focusWidget() == m_grid)
        setFocus(Qt::OtherFocusReason);
}

// An empty rectangle means hide; any other places the editor and shows it.
void TQZInplaceEdit::UpdateLoc(const QRect &loc)
{
    if (loc.isEmpty()) {
        if (isVisible()) {
            // Focus goes to the grid before hiding, because Qt would otherwise pass it from a
            // hidden widget to the next one in the focus chain.
            if (m_grid->window()->focusWidget() == this)
                m_grid->setFocus(Qt::OtherFocusReason);
            hide();
        }
        return;
    }
    setGeometry(loc);
    raise();
    show();
    BoundsChanged();
}

void TQZInplaceEdit::BoundsChanged()
{
    // Text starts 2 pixels in from the cell's left and right.
    setTextMargins(2, 0, 2, 0);
}

void TQZInplaceEdit::Deselect()
{
    deselect();
    end(false); // the end of what shows: a mask's blanks count
}

// The key is cleared whatever the grid did with it, so neither the OnKeyDown call at the end of
// KeyDown nor QLineEdit acts on it again.
void TQZInplaceEdit::SendToGrid(int &key, Qt::KeyboardModifiers shift)
{
    m_grid->KeyDown(key, shift);
    key = 0;
}

// Calls just the user's handler, not the grid's own key handling. The handler gets the key by
// reference and can set it to 0 to swallow it.
void TQZInplaceEdit::GridKeyEvent(int &key, Qt::KeyboardModifiers shift)
{
    if (m_grid->OnKeyDown)
        m_grid->OnKeyDown(m_grid, key, shift);
}

// True with the caret at the start or with the whole text selected. For abc, caret 0 and selection
// 0 to 3 qualify; selection 0 to 1 does not, so the arrow first works inside the text.
bool TQZInplaceEdit::atLeftSide() const
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    return start == 0 && (end == 0 || end == text().length());
}

// The mirror case: for abc, caret 3 and selection 0 to 3 qualify, while selection 1 to 3 does not.
bool TQZInplaceEdit::atRightSide() const
{
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int end = hasSelectedText() ? selectionEnd() : cursorPosition();
    return (start == 0 || end == start) && end == text().length();
}

// Decides whether a key belongs to the grid or to the edit. On return key is 0 when it has been
// dealt with; otherwise the edit goes on with it.
void TQZInplaceEdit::KeyDown(int &key, Qt::KeyboardModifiers shift)
{
    const bool forwardMovement = m_grid->Options() & goAlwaysShowEditor;
    const bool ctrl = shift & Qt::ControlModifier;
    const Qt::KeyboardModifiers mods = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Escape:
        SendToGrid(key, shift);
        break;
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier)
            SendToGrid(key, shift);
        else if (mods == Qt::ShiftModifier && !m_grid->CanEditModify())
            key = 0;
        break;
    case Qt::Key_Left:
    case Qt::Key_Home:
        // The caret keys leave the cell only under goAlwaysShowEditor, and then only at the edge
        // of the text or with Ctrl held.
        if (forwardMovement && (ctrl || atLeftSide()))
            SendToGrid(key, shift);
        break;
    case Qt::Key_Right:
    case Qt::Key_End:
        if (forwardMovement && (ctrl || atRightSide()))
            SendToGrid(key, shift);
        break;
    case Qt::Key_F2:
        // The handler sees F2 first and may swallow or replace it. The return below keeps it from
        // being called a second time at the end of the method.
        GridKeyEvent(key, shift);
        if (key == Qt::Key_F2) {
            Deselect();
            key = 0;
        }
        return;
    case Qt::Key_Tab:
        if (!(shift & Qt::AltModifier))
            SendToGrid(key, shift);
        break;
    case Qt::Key_Delete:
        // Delete stays in the editor, with or without Ctrl.
        if (!m_grid->CanEditModify()) {
            key = 0;
        } else if (ctrl) {
            // The handler is asked first, and the deletion happens here unless it swallowed the
            // key. Clearing the key then stops QLineEdit from also running its own Ctrl+Delete,
            // which removes text up to the end of the word.
            GridKeyEvent(key, shift);
            if (key != 0)
                del();
            key = 0;
        }
        break;
    default:
        break;
    }
    if (key != 0)
        GridKeyEvent(key, shift);
}

// Filters one character: the grid sees it first and may change or drop it, then the cell's own
// rules apply. A null character on return means there is nothing left to insert.
void TQZInplaceEdit::KeyPress(QChar &ch)
{
    m_grid->KeyPress(ch);
    if (ch.isNull())
        return;
    // Control characters skip the accept test, since they are commands rather than cell text; the
    // switch below deals with them.
    const bool printable = ch >= QLatin1Char(' ') && ch != QChar(0x7f);
    if (printable && !m_grid->CanEditAcceptKey(ch)) {
        ch = QChar();
        QApplication::beep();
        return;
    }
    switch (ch.unicode()) {
    case '\t':
    case 0x1b:
        ch = QChar();
        break;
    case '\r':
        // Enter toggles: with everything selected it drops the selection and puts the caret at the
        // end, otherwise it selects all. The character itself is consumed either way.
        if (selectionStart() == 0 && selectedText().length() == text().length() && !text().isEmpty())
            Deselect();
        else
            selectAll();
        ch = QChar();
        break;
    case '\b':
    case 0x16: // Ctrl+V
    case 0x18: // Ctrl+X
        // Backspace, paste and cut alter the text, so they need the same permission as typing.
        if (!m_grid->CanEditModify())
            ch = QChar();
        break;
    default:
        if (printable && !m_grid->CanEditModify())
            ch = QChar();
        break;
    }
}

void TQZInplaceEdit::KeyUp(int &key, Qt::KeyboardModifiers shift)
{
    m_grid->KeyUp(key, shift);
}

// Feeds in a character without a key event but through the same filter. Backspace is carried out
// here, and other control characters that get through have no effect.
void TQZInplaceEdit::TypeChar(QChar ch)
{
    KeyPress(ch);
    if (ch.isNull())
        return;
    if (ch == QLatin1Char('\b'))
        backspace();
    else if (ch >= QLatin1Char(' '))
        insert(QString(ch));
}

// Tab has to be caught here because QWidget's event handling uses it to change focus before
// keyPressEvent would be called.
bool TQZInplaceEdit::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            if (m_grid->Options() & goTabs) {
                keyPressEvent(k);
                return true;
            }
            if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                // The window's Tab: on from the grid to the control after (or
                // before) it, the cell's text kept. The editor is created
                // late, so its own place in the focus chain means nothing.
                const bool next = k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier);
                // Focus moves on only if hiding the editor went through and the grid holds the
                // focus afterwards. The Tab is consumed in either case.
                if (m_grid->Guarded([this] { m_grid->HideEditor(); }) && m_grid->hasFocus())
                    m_grid->focusNextPrevChild(next);
                return true;
            }
        }
    } else if (e->type() == QEvent::ShortcutOverride) {
        // The keys the grid asks for stay with the editor too; the edit
        // itself claims the characters and its own caret keys.
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Accepting the override makes Qt deliver the key as a normal key press instead of
            // triggering a shortcut bound to it.
            e->accept();
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if ((m_grid->Options() & goTabs) && !(k->modifiers() & Qt::AltModifier)) {
                e->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QLineEdit::event(e);
}

// KeyDown works on the key first, then KeyPress on its character, and QLineEdit gets the event
// only if both let it pass unchanged.
void TQZInplaceEdit::keyPressEvent(QKeyEvent *e)
{
    int key = e->key();
    Qt::KeyboardModifiers shift = e->modifiers();
    // Qt reports Shift+Tab as a key of its own. It is turned back into Tab plus Shift, so KeyDown
    // needs a single Tab case.
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    // Cut and paste change the cell.
    if ((e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) && !m_grid->CanEditModify()) {
        e->accept();
        return;
    }
    if (!m_grid->Guarded([&] { KeyDown(key, shift); })) {
        e->accept();
        return;
    }
    const QString text = e->text();
    // Delete can arrive with the character 0x7f, which must not be taken for typed text.
    const bool hasChar = !text.isEmpty() && e->key() != Qt::Key_Delete && text.at(0) != QChar(0x7f);
    if (key == 0) {
        // The key was handled; its character still arrives, as the
        // platform's character message follows a handled key.
        if (hasChar) {
            QChar ch = text.at(0);
            // Only printable characters are inserted; a control character that survives KeyPress
            // is discarded here.
            if (m_grid->Guarded([&] { KeyPress(ch); }) && !ch.isNull() && ch >= QLatin1Char(' '))
                insert(QString(ch));
        }
        e->accept();
        return;
    }
    if (hasChar) {
        const QChar typed = text.at(0);
        QChar ch = typed;
        if (!m_grid->Guarded([&] { KeyPress(ch); }))
            ch = QChar();
        if (ch.isNull()) {
            e->accept();
            return;
        }
        // QLineEdit would insert the character from the event, so a replacement has to be inserted
        // by hand. If a handler turns a into A, the A goes in and the event ends here.
        if (ch != typed) {
            insert(QString(ch));
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

// The grid is told first, but the edit gets the release whatever the grid did with it.
void TQZInplaceEdit::keyReleaseEvent(QKeyEvent *e)
{
    int key = e->key();
    m_grid->Guarded([&] { KeyUp(key, e->modifiers()); });
    QLineEdit::keyReleaseEvent(e);
}

void TQZInplaceEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    m_grid->Guarded([&] { m_grid->DblClick(); });
    QLineEdit::mouseDoubleClickEvent(e);
}

// The wheel belongs to the grid even while the pointer is over the editor.
void TQZInplaceEdit::wheelEvent(QWheelEvent *e)
{
    m_grid->wheelEvent(e);
}

void TQZInplaceEdit::mouseReleaseEvent(QMouseEvent *e)
{
    // The middle button pastes the selection of the desktop.
    if (e->button() == Qt::MiddleButton && !m_grid->CanEditModify()) {
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void TQZInplaceEdit::dropEvent(QDropEvent *e)
{
    if (!m_grid->CanEditModify()) {
        e->ignore();
        return;
    }
    QLineEdit::dropEvent(e);
}

void TQZInplaceEdit::contextMenuEvent(QContextMenuEvent *e)
{
    // The menu's paste, cut and delete do nothing on a cell that may not change.
    const bool wasReadOnly = isReadOnly();
    // QLineEdit leaves the changing entries out of its standard menu when it is read-only as the
    // menu is built. The former state is put back straight afterwards, so an edit that was
    // read-only before stays so.
    setReadOnly(wasReadOnly || !m_grid->CanEditModify());
    QLineEdit::contextMenuEvent(e);
    setReadOnly(wasReadOnly);
}

} // namespace qz
