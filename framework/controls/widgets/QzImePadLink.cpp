/*
 * Ties a candidate pad to a grid's cell editor through three optional handlers. A code key's
 * release refills and shows the pad; a press on it fetches the code, hands it on and returns the
 * focus to the editor. Pad and editor are held by QPointer, as either may be destroyed first.
 */
#include "framework/controls/widgets/QzImePadLink.h"

#include <QKeyEvent>

namespace qz {

TQzIMEPadLink::TQzIMEPadLink(QWidget *grid)
    : QObject(grid), m_pad(new TQzIMEPad(grid))
{
    connect(m_pad, &TQzIMEPad::picked, this, &TQzIMEPadLink::picked);
}

TQzIMEPadLink::~TQzIMEPadLink()
{
    if (m_pad)
        m_pad->hide();
}

bool TQzIMEPadLink::IsCodeKey(const QKeyEvent *e)
{
    const int key = e->key();
    if (key == Qt::Key_Insert || key == Qt::Key_Delete)
        return true;
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        return true;
    return (e->modifiers() & Qt::KeypadModifier) && key != Qt::Key_Enter;
}

bool TQzIMEPadLink::KeyReleased(QWidget *editor, const QKeyEvent *e, const QString &text)
{
    if (!IsCodeKey(e))
        return false;
    ShowFor(editor, text);
    return true;
}

void TQzIMEPadLink::ShowFor(QWidget *editor, const QString &text)
{
    if (!m_pad || !editor)
        return;
    m_editor = editor;
    m_pad->Clear();
    // The handler gets a reference to this local copy, so assigning to it leaves m_pad as it was.
    TQzIMEPad *pad = m_pad;
    if (OnTextChange)
        OnTextChange(text, pad);
    m_pad->SetEditControl(editor);
    m_pad->ShowAt(0, editor->height());
}

void TQzIMEPadLink::Hide()
{
    if (m_pad)
        m_pad->hide();
}

int TQzIMEPadLink::ChosenIndex() const
{
    // Hiding keeps the candidates, so without the visibility test a closed pad would still yield a
    // choice.
    return m_pad && m_pad->isVisible() ? m_pad->ItemIndex() : 0;
}

QString TQzIMEPadLink::ChosenCode() const
{
    return codeOf(ChosenIndex());
}

QString TQzIMEPadLink::codeOf(int itemIndex) const
{
    QString code;
    if (itemIndex > 0 && OnImeCode)
        OnImeCode(itemIndex, code);
    return code;
}

void TQzIMEPadLink::picked(int itemIndex)
{
    // Ask for the code before Clear empties the items the handler may look at.
    const QString code = codeOf(itemIndex);
    if (OnTakeCode)
        OnTakeCode(code);
    if (m_pad)
        m_pad->Clear();
    if (m_editor)
        m_editor->setFocus(Qt::OtherFocusReason);
}

} // namespace qz
