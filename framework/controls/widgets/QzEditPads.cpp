#include "framework/controls/widgets/QzDatePad.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/controls/widgets/QzNumPad.h"

// How a TQZEdit of kind number or date opens the shared pads and takes their
// values. The pads belong to the process, not to the edit that opened them
// first; they forget an edit (and its handlers) when it is destroyed.

namespace qz {

void TQZEdit::openNumberPad()
{
    try {
        TQZNumPad *pad = TQZNumPad::Shared();
        // Saved when opening only: a second click closes the pad as a
        // cancel, bringing back the text from before the pad.
        if (!pad->IsOpen())
            m_savedText = text();
        pad->SetParentEdit(this);
        pad->OnAccept = [this] { AcceptValue(); };
        pad->OnCancel = [this] { CancelValue(); };
        pad->OnValueChange = [this, pad] { setText(pad->DisplayText()); };
        ShowPad(!pad->IsOpen());
    } catch (const std::exception &e) {
        qWarning("number pad: %s", e.what());
    }
}

void TQZEdit::openDatePad()
{
    try {
        TQZDatePad *pad = TQZDatePad::Shared();
        if (!pad->IsOpen())
            m_savedText = text();
        pad->SetCaller(this);
        pad->OnAccept = [this] { AcceptValue(); };
        pad->OnCancel = [this] { CancelValue(); };
        pad->OnValueChange = [this, pad] { setText(pad->BrowseText()); };
        ShowPad(!pad->IsOpen());
    } catch (const std::exception &e) {
        qWarning("date pad: %s", e.what());
    }
}

void TQZEdit::ShowPad(bool show)
{
    if (!show) {
        // Closing by hand: the pad's cancel brings the saved text back.
        if (m_dataType == edtNumber && TQZNumPad::Shared()->IsOpen())
            TQZNumPad::Shared()->Cancel();
        else if (m_dataType == edtDate && TQZDatePad::Shared()->IsOpen())
            TQZDatePad::Shared()->Cancel();
        else
            CancelValue();
        setFocus();
        return;
    }
    if (m_dataType == edtNumber) {
        TQZNumPad *pad = TQZNumPad::Shared();
        pad->SetText(text());
        pad->ShowAt(width() - 3, height());
    } else if (m_dataType == edtDate) {
        TQZDatePad::Shared()->ShowAt(-3, height());
    } else {
        return;
    }
    setPadOpen(true);
}

void TQZEdit::AcceptValue()
{
    if (isPadOpen()) {
        if (m_dataType == edtNumber) {
            const QString value = TQZNumPad::Shared()->ValueText();
            const bool same = value == text();
            setText(value);
            if (same)
                Change(); // accepting signals a change even when the text stays
        } else if (m_dataType == edtDate) {
            setText(TQZDatePad::Shared()->AcceptedText());
        }
    }
    TQZCustomLinkEdit::AcceptValue();
}

void TQZEdit::CancelValue()
{
    if (isPadOpen())
        setText(m_savedText);
    TQZCustomLinkEdit::CancelValue();
}

} // namespace qz
