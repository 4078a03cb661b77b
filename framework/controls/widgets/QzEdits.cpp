/*
 * Single-line edits with a character filter, a focus colour, self-drawn frame lines and an
 * optional button at the end. A key press goes through KeyDown (navigation and the button's key),
 * then the paste filter, then KeyPress, and reaches QLineEdit only if none of them takes it.
 * Layout flows from GetEditRect into the text margins, so a change to border, glyph, visibility or
 * size has to end in UpdateEditRect. The candidate pad, its factory and the look-up hooks are
 * process-wide statics shared by the edits.
 */
#include "framework/controls/widgets/QzEdits.h"

#include "framework/controls/QzFieldKeys.h"
#include "framework/controls/widgets/QzBitmaps.h"
#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzDropPad.h"
#include "framework/controls/widgets/QzImePad.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <algorithm>

namespace qz {

namespace {

// QLineEdit keeps this much room around its text line on its own.
constexpr int kLineEditHMargin = 2;
constexpr int kLineEditVMargin = 1;

// An empty factory means that SharedCandidatePad builds the standard pad itself.
std::function<QzCandidatePad *()> &candidateFactory()
{
    static std::function<QzCandidatePad *()> factory;
    return factory;
}

QPointer<QzCandidatePad> &candidateSlot()
{
    static QPointer<QzCandidatePad> pad;
    return pad;
}

EditFindHooks &findHooks()
{
    static EditFindHooks hooks;
    return hooks;
}

// The character a key press types in the old platform's terms: Backspace,
// Enter and Esc are characters too; keys that type nothing give none.
std::optional<QChar> typedChar(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Backspace: return QChar(8);
    case Qt::Key_Return:
    case Qt::Key_Enter: return QChar(13);
    case Qt::Key_Escape: return QChar(27);
    default: break;
    }
    const QString t = e->text();
    // Control characters and DEL count as no typed character, so such keys skip KeyPress and go on
    // to QLineEdit. Only the first character of the event's text is looked at.
    if (t.isEmpty() || t.at(0) < QChar(32) || t.at(0) == QChar(127))
        return std::nullopt;
    if (e->modifiers() & Qt::ControlModifier)
        return std::nullopt; // a shortcut, not typing
    return t.at(0);
}

} // namespace

QColor InfoBkColor()
{
    return QApplication::palette().color(QPalette::ToolTipBase);
}

QzCandidatePad *SharedCandidatePad()
{
    QPointer<QzCandidatePad> &slot = candidateSlot();
    // The slot is a QPointer: once the pad is deleted it reads null, and the next call makes a new
    // pad.
    if (!slot) {
        if (candidateFactory()) {
            // A pad from the factory is not put on the exit list; only the one built below is.
            slot = candidateFactory()();
        } else {
            // No edit owns the shared pad: it lives until the program ends.
            slot = new TQzIMEPad;
            DeleteAtExit(slot.data());
        }
    }
    return slot.data();
}

QzCandidatePad *ExistingCandidatePad()
{
    return candidateSlot().data();
}

void SetCandidatePadFactory(std::function<QzCandidatePad *()> factory)
{
    // The next pad comes from the new factory; a pad of our own goes now.
    QPointer<QzCandidatePad> &slot = candidateSlot();
    // Tested before the new factory is stored, because the old factory tells who made the current
    // pad: without one it was built here and is deleted, otherwise it is only forgotten.
    if (slot && !candidateFactory())
        delete slot.data();
    slot.clear();
    candidateFactory() = std::move(factory);
}

void SetEditFindHooks(EditFindHooks hooks)
{
    findHooks() = std::move(hooks);
}

const EditFindHooks &CurrentEditFindHooks()
{
    return findHooks();
}

// ---------------------------------------------------------------- button

TQZEditButton::TQZEditButton(TQZCustomLinkEdit *edit)
    : QObject(edit), m_edit(edit)
{
}

void TQZEditButton::setGlyph(const QImage &glyph)
{
    m_glyph = glyph;
    Changed();
}

// The wish is kept apart from the effective state: setVisible(true) on a disabled edit sets
// m_chosen but leaves m_visible false, and followEnabled(true) shows the button later.
void TQZEditButton::setVisible(bool visible)
{
    m_chosen = visible;
    m_visible = visible && m_edit->isEnabled();
    Changed();
}

void TQZEditButton::followEnabled(bool enabled)
{
    // m_chosen is left alone, so a button hidden by choice stays hidden when the edit is enabled
    // again.
    m_visible = enabled && m_chosen;
    Changed();
}

void TQZEditButton::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    m_edit->update();
}

void TQZEditButton::Changed()
{
    // Visibility and glyph size both feed the text rectangle, so the margins are worked out anew
    // before the repaint.
    m_edit->UpdateEditRect();
    m_edit->update();
}

// ---------------------------------------------------------------- edit

TQZCustomEdit::TQZCustomEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setFont(QFont(QStringLiteral("Times New Roman"), 9));
    setAutoFillBackground(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Gives DoExit a colour to go back to even if setColor is never called.
    m_restoreColor = color();
    // Goes through the virtual Change, so typing and setText both end in the changed signal;
    // setting an equal text does not, as textChanged stays silent then.
    connect(this, &QLineEdit::textChanged, this, [this] { Change(); });
}

void TQZCustomEdit::setFrameStyle(TFrameStyle sides)
{
    m_frameStyle = sides;
    update();
}

void TQZCustomEdit::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void TQZCustomEdit::setTextAlignment(Qt::Alignment horizontal)
{
    // Vertical flags in the argument are dropped; the text is always aligned to the top.
    setAlignment((horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}

QColor TQZCustomEdit::color() const
{
    return palette().color(QPalette::Base);
}

void TQZCustomEdit::setColor(const QColor &c)
{
    // The focus colour is applied but not remembered; otherwise leaving the field would leave it
    // looking focused.
    if (c != InfoBkColor())
        m_restoreColor = c;
    applyColor(c);
}

void TQZCustomEdit::applyColor(const QColor &c)
{
    // Skips the palette change, and the events it causes, when the colour is already right.
    if (color() == c)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, c);
    setPalette(pal);
}

void TQZCustomEdit::setBorderStyle(TBorderStyle style)
{
    m_borderStyle = style;
    // With bsSingle the style draws the border and PaintFrame draws nothing; with bsNone it is the
    // other way round.
    setFrame(style == bsSingle);
    UpdateEditRect();
    update();
}

void TQZCustomEdit::setFillParent(bool fill)
{
    m_fillParent = fill;
    UpdateEditRect();
}

QRect TQZCustomEdit::clientRect() const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    return style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
}

QRect TQZCustomEdit::GetEditRect() const
{
    return clientRect();
}

void TQZCustomEdit::UpdateEditRect()
{
    // QLineEdit draws its line inside its contents minus the text margins,
    // with a small margin of its own; set the margins so the line starts
    // where GetEditRect says.
    const QRect c = clientRect();
    const QRect t = GetEditRect();
    // Each margin is the wanted distance less what QLineEdit adds itself: text wanted 5 pixels
    // from the left gets a margin of 5 - 2 = 3. Distances smaller than QLineEdit's own margin are
    // clamped to 0, and the bottom is left at 0.
    const QMargins m(std::max(0, t.left() - c.left() - kLineEditHMargin),
                     std::max(0, t.top() - c.top() - kLineEditVMargin),
                     std::max(0, c.right() - t.right() - kLineEditHMargin), 0);
    if (m != textMargins())
        setTextMargins(m);
}

bool TQZCustomEdit::CanModify()
{
    return !isReadOnly();
}

bool TQZCustomEdit::IsValidChar(QChar key) const
{
    // Checked before the list, so Enter and Esc are refused even when ValidChars is empty or names
    // them.
    if (key == QChar(13) || key == QChar(27))
        return false;
    return m_validChars.isEmpty() || m_validChars.contains(key);
}

namespace {

QString validPart(const QString &text, const TQZCustomEdit &edit)
{
    QString kept = text;
    kept.removeIf([&edit](QChar c) { return !edit.IsValidChar(c); });
    return kept;
}

} // namespace

void TQZCustomEdit::PasteValid()
{
    if (isReadOnly())
        return;
    // Without a filter QLineEdit's own paste does the work.
    if (m_validChars.isEmpty()) {
        paste();
        return;
    }
    // Line breaks of a copied cell or line go, as QLineEdit drops them too.
    const QString text = QGuiApplication::clipboard()->text().remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    // insert replaces the selected text, as a normal paste would.
    insert(validPart(text, *this));
}

void TQZCustomEdit::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createStandardContextMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste (the item showing the paste key) goes through the
    // filter of allowed characters.
    const QString pasteKey = QLatin1Char('\t') + QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *action : menu->actions()) {
        if (action->text().endsWith(pasteKey)) {
            // Drops QLineEdit's own paste from the action; otherwise one click would paste twice,
            // once unfiltered.
            action->disconnect();
            connect(action, &QAction::triggered, this, &TQZCustomEdit::PasteValid);
        }
    }
    menu->popup(e->globalPos());
}

void TQZCustomEdit::dropEvent(QDropEvent *e)
{
    // A dropped text with characters that may not be typed is refused whole.
    if (!m_validChars.isEmpty() && e->mimeData()->hasText()) {
        const QString text = e->mimeData()->text();
        if (validPart(text, *this) != text) {
            e->ignore();
            return;
        }
    }
    QLineEdit::dropEvent(e);
}

void TQZCustomEdit::MoveFocus(bool next)
{
    focusNextPrevChild(next);
}

void TQZCustomEdit::Change()
{
    emit changed();
}

bool TQZCustomEdit::KeyDown(QKeyEvent *e)
{
    switch (FieldKeyAction(FieldKind::Edit, e->key(), e->modifiers())) {
    case FieldKey::NextControl:
        // Only Enter swaps the typed input code for the chosen candidate; another key that moves
        // on leaves the text alone. The swap comes before MoveFocus so that the text is final when
        // the focus leaves, and an empty code keeps what was typed.
        if (IsEnterKey(e->key()) && m_imePadVisible && m_onImeCode) {
            const QString code = m_onImeCode(*this, text());
            if (!code.isEmpty())
                setText(code);
        }
        MoveFocus(true);
        return true;
    case FieldKey::PrevControl:
        MoveFocus(false);
        return true;
    default:
        return false;
    }
}

bool TQZCustomEdit::KeyPress(QChar key)
{
    return IsValidChar(key);
}

// Works on the release, when QLineEdit has already put the character into text(). Enter is skipped
// because its press may have moved the focus, so the release can arrive at the next field, where
// it must not open the pad.
void TQZCustomEdit::KeyUp(QKeyEvent *e)
{
    if (!m_imePadVisible || e->key() == 0 || IsEnterKey(e->key()) || text().isEmpty())
        return;
    // The pad is made before the handler fills it, so the handler always
    // has one to fill (when the input-code module is there).
    QzCandidatePad *pad = SharedCandidatePad();
    if (m_onImeTextChange)
        m_onImeTextChange(*this, text(), pad);
    // The handler gets the pointer by reference and may change it, so it is tested after the call.
    if (pad) {
        // ShowAt takes coordinates of the pad's field, so the field is set first; (0, height()) is
        // its lower left corner.
        pad->SetEditControl(this);
        pad->ShowAt(0, height());
    }
}

void TQZCustomEdit::keyPressEvent(QKeyEvent *e)
{
    // Navigation comes first, so Enter is used here before the character filter could drop it.
    if (KeyDown(e)) {
        e->accept();
        return;
    }
    // With no filter set the key falls through to QLineEdit's own paste.
    if (e->matches(QKeySequence::Paste) && !m_validChars.isEmpty()) {
        PasteValid();
        e->accept();
        return;
    }
    if (const auto ch = typedChar(e)) {
        if (*ch == QChar(27)) {
            e->ignore(); // never the text's: the window's (dialogs close on it)
            return;
        }
        if (!KeyPress(*ch)) {
            // A refused character counts as handled, so it does not travel on to the parent
            // widget.
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TQZCustomEdit::keyReleaseEvent(QKeyEvent *e)
{
    // The base class runs first, so KeyUp sees the event after normal processing.
    QLineEdit::keyReleaseEvent(e);
    KeyUp(e);
}

void TQZCustomEdit::inputMethodEvent(QInputMethodEvent *e)
{
    QString commit = e->commitString();
    const qsizetype before = commit.size();
    // Text committed by an input method makes no key presses, so each character is put through
    // KeyPress here: with ValidChars "0123456789" a commit of "1a2" becomes "12".
    commit.removeIf([this](QChar c) { return !KeyPress(c); });
    // Nothing was removed, so the original event is passed on untouched.
    if (commit.size() == before) {
        QLineEdit::inputMethodEvent(e);
        return;
    }
    QInputMethodEvent filtered(e->preeditString(), e->attributes());
    // The replacement range is carried over, so the filtered text still replaces what the input
    // method meant to replace.
    filtered.setCommitString(commit, e->replacementStart(), e->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

void TQZCustomEdit::DoEnter()
{
    UpdateEditRect();
    // After a pop-up closes the field is entered again without a DoExit, still in the focus
    // colour; saving that colour would lose the real one.
    if (color() != InfoBkColor())
        m_restoreColor = color();
    applyColor(InfoBkColor());
    selectAll();
    update();
}

void TQZCustomEdit::DoExit()
{
    applyColor(m_restoreColor);
    // Asks for the existing pad only, so leaving a field never creates one.
    if (QzCandidatePad *pad = ExistingCandidatePad())
        pad->hide();
}

void TQZCustomEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    DoEnter();
}

void TQZCustomEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A pop-up of the field (a pad) takes the keyboard: not leaving the field.
    if (e->reason() != Qt::PopupFocusReason)
        DoExit();
}

void TQZCustomEdit::PaintFrame(QPainter &p)
{
    if (m_borderStyle == bsSingle)
        return;
    PaintFrameLines(p, rect(), m_frameStyle, m_lineColor);
}

void TQZCustomEdit::paintEvent(QPaintEvent *e)
{
    // QLineEdit paints first, so the frame lines lie on top of its background.
    QLineEdit::paintEvent(e);
    QPainter p(this);
    PaintFrame(p);
}

void TQZCustomEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    // The right margin is derived from the client width, so it goes stale with each resize.
    UpdateEditRect();
}

void TQZCustomEdit::changeEvent(QEvent *e)
{
    QLineEdit::changeEvent(e);
    switch (e->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        UpdateEditRect();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- link edit

TQZCustomLinkEdit::TQZCustomLinkEdit(QWidget *parent)
    : TQZCustomEdit(parent), m_button(new TQZEditButton(this))
{
    // The fields are set directly because setVisible would also trigger a layout and a repaint
    // while the edit is still being built.
    m_button->m_chosen = false;
    m_button->m_visible = false;
    // Without tracking, moves arrive only while a mouse button is held, and the cursor would not
    // change on hovering over the button.
    setMouseTracking(true);
}

namespace {

// Collects the state the layout functions work from. ButtonRect and GetEditRect both use it, so
// the button and the text area are worked out from the same values.
EditGeometry geometryOf(const TQZCustomEdit &edit, const TQZEditButton &button)
{
    EditGeometry g;
    g.client = edit.clientRect();
    g.singleBorder = edit.borderStyle() == TQZCustomEdit::bsSingle;
    g.enabled = edit.isEnabled();
    g.buttonVisible = button.isVisible();
    g.glyph = button.glyph().size();
    g.fillParent = edit.fillParent();
    return g;
}

} // namespace

QRect TQZCustomLinkEdit::ButtonRect() const
{
    return EditButtonRect(geometryOf(*this, *m_button));
}

QRect TQZCustomLinkEdit::GetEditRect() const
{
    return LinkEditTextRect(geometryOf(*this, *m_button));
}

void TQZCustomLinkEdit::AcceptValue()
{
    // TQZEdit's override tests isPadOpen before it writes the value, so it has to call this last.
    m_padOpen = false;
}

void TQZCustomLinkEdit::CancelValue()
{
    m_padOpen = false;
}

bool TQZCustomLinkEdit::KeyDown(QKeyEvent *e)
{
    // Uses up the key press, so the plus sign never reaches the text while the button is shown.
    if (IsPadPlus(e->key(), e->modifiers()) && m_button->isVisible()) {
        ButtonClick();
        return true;
    }
    return TQZCustomEdit::KeyDown(e);
}

bool TQZCustomLinkEdit::KeyPress(QChar key)
{
    // Stops a plus that did not come through KeyDown as the hot key, such as one committed by an
    // input method.
    if (key == QLatin1Char('+') && m_button->isVisible())
        return false;
    return TQZCustomEdit::KeyPress(key);
}

void TQZCustomLinkEdit::DoEnter()
{
    TQZCustomEdit::DoEnter();
    emit hotKeyHint(m_button->isVisible() ? m_button->hint() : QString());
}

void TQZCustomLinkEdit::DoExit()
{
    TQZCustomEdit::DoExit();
    emit hotKeyHint(QString());
}

void TQZCustomLinkEdit::PaintButton(QPainter &p)
{
    if (!m_button->isVisible())
        return;
    const QRect r = ButtonRect();
    if (r.isEmpty())
        return;
    DrawButtonFace(p, r, m_button->isPressed(), palette());
    const QImage &g = m_button->glyph();
    // Centres the glyph: an 11 pixel wide glyph in a 17 pixel wide button starts (17 - 11) / 2 = 3
    // pixels in.
    p.drawImage(r.left() + (r.width() - g.width()) / 2, r.top() + (r.height() - g.height()) / 2, g);
}

bool TQZCustomLinkEdit::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto *he = static_cast<QHelpEvent *>(e);
        const QRect r = ButtonRect();
        if (r.contains(he->pos())) {
            if (m_button->showHint())
                QToolTip::showText(he->globalPos(), m_button->hint(), this, r);
            else
                QToolTip::hideText();
            // Handled even with the hint switched off, so the edit's own tool tip does not appear
            // over the button.
            return true;
        }
    }
    return TQZCustomEdit::event(e);
}

void TQZCustomLinkEdit::paintEvent(QPaintEvent *e)
{
    TQZCustomEdit::paintEvent(e);
    // The base class has closed its painter by now; a widget can have only one active at a time.
    // Painting last keeps the button above text and frame.
    QPainter p(this);
    PaintButton(p);
}

void TQZCustomLinkEdit::setOverButton(bool over)
{
    // Called on each mouse move, so the cursor is touched only when the button is entered or left.
    if (over == m_overButton)
        return;
    m_overButton = over;
    if (over) {
        setCursor(m_button->cursor());
    } else {
        setCursor(Qt::IBeamCursor);
        QToolTip::hideText();
    }
}

void TQZCustomLinkEdit::mouseMoveEvent(QMouseEvent *e)
{
    setOverButton(ButtonRect().contains(e->position().toPoint()));
    // A drag that began on the button must not select text in the edit.
    if (m_pressOnButton) {
        e->accept();
        return;
    }
    TQZCustomEdit::mouseMoveEvent(e);
}

void TQZCustomLinkEdit::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && ButtonRect().contains(e->position().toPoint())) {
        m_pressOnButton = true;
        m_button->setPressed(true);
        e->accept();
        // QLineEdit does not see this press, so the text cursor and the selection stay as they
        // are.
        return;
    }
    TQZCustomEdit::mousePressEvent(e);
}

void TQZCustomLinkEdit::mouseReleaseEvent(QMouseEvent *e)
{
    m_button->setPressed(false);
    if (m_pressOnButton) {
        // Cleared before ButtonClick, which may open a pad or run connected code and so must find
        // the press already finished.
        m_pressOnButton = false;
        e->accept();
        // Letting go outside the button cancels the click.
        if (e->button() == Qt::LeftButton && ButtonRect().contains(e->position().toPoint()))
            ButtonClick();
        return;
    }
    TQZCustomEdit::mouseReleaseEvent(e);
}

void TQZCustomLinkEdit::enterEvent(QEnterEvent *e)
{
    TQZCustomEdit::enterEvent(e);
    if (isEnabled()) {
        // Remembers that the enter notice went out, so leaveEvent sends its counterpart exactly
        // then, even if the edit was disabled in between.
        m_inside = true;
        NotifySiblings(this, QzNoticeMouseEnter, 0);
    }
}

void TQZCustomLinkEdit::leaveEvent(QEvent *e)
{
    TQZCustomEdit::leaveEvent(e);
    setOverButton(false);
    if (m_inside) {
        m_inside = false;
        NotifySiblings(this, QzNoticeMouseLeave, 0);
    }
}

void TQZCustomLinkEdit::changeEvent(QEvent *e)
{
    // The button follows first, so the layout done by the base class already knows whether it is
    // shown.
    if (e->type() == QEvent::EnabledChange)
        m_button->followEnabled(isEnabled());
    TQZCustomEdit::changeEvent(e);
}

// ---------------------------------------------------------------- TQZEdit

TQZEdit::TQZEdit(QWidget *parent)
    : TQZCustomLinkEdit(parent)
{
    setDataType(edtText);
}

void TQZEdit::setDataType(TEditDataType type)
{
    m_dataType = type;
    const char *glyph = nullptr;
    switch (type) {
    case edtText:
        button()->setVisible(false);
        return;
    case edtNumber: glyph = "QZCALBMP"; break;
    case edtDate: glyph = "QZDATEBMP"; break;
    case edtFind: glyph = "QZFINDBMP"; break;
    // Returns before the load below, which needs a glyph name.
    case edtPickList: return;
    }
    button()->setGlyph(LoadFrameworkBitmap(QLatin1String(glyph)));
    button()->setVisible(true);
}

void TQZEdit::mouseDoubleClickEvent(QMouseEvent *e)
{
    TQZCustomLinkEdit::mouseDoubleClickEvent(e);
    ButtonClick();
}

void TQZEdit::ButtonClick()
{
    // An edit that may not be changed does nothing here: neither the signal nor the built-in
    // action runs.
    if (!CanModify())
        return;
    // A connected slot replaces the built-in action rather than adding to it.
    if (isSignalConnected(QMetaMethod::fromSignal(&TQZEdit::buttonClicked))) {
        emit buttonClicked();
        return;
    }
    switch (m_dataType) {
    case edtNumber: openNumberPad(); break;
    case edtDate: openDatePad(); break;
    case edtFind: runFind(); break;
    case edtText:
    case edtPickList: break;
    }
}

void TQZEdit::runFind()
{
    // Both look-ups need the type and the field, so without either the button does nothing.
    if (inputType().isEmpty() || inputField().isEmpty())
        return;
    const EditFindHooks &hooks = CurrentEditFindHooks();
    try {
        // The type "BPYWB", in any letter case, selects the input-code look-up; any other type is
        // itself passed on as the structure code. A hook that is not installed leaves the text
        // unchanged.
        if (inputType().compare(QLatin1String("BPYWB"), Qt::CaseInsensitive) != 0) {
            if (hooks.selectFieldValue)
                if (const auto value = hooks.selectFieldValue(inputField(), inputType()))
                    setText(*value);
        } else if (hooks.imeLookup) {
            const QString name = hooks.imeLookup(QLatin1String("I") + inputField(), inputField(), text());
            // An empty name means nothing was picked and keeps the text. selectFieldValue differs:
            // it signals that with no value at all, so an empty string from it does clear the
            // edit.
            if (!name.isEmpty())
                setText(name);
        }
    } catch (const std::exception &e) {
        // The look-ups report their own failures; the edit keeps its text.
        qWarning("look-up of %s failed: %s", qPrintable(inputField()), e.what());
    }
}

} // namespace qz
