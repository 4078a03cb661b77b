#include "framework/controls/widgets/QzEdits.h"

namespace qz {

// The shared pads are wired in when they are part of the framework.
void TQZEdit::openNumberPad() {}
void TQZEdit::openDatePad() {}
void TQZEdit::ShowPad(bool) {}
void TQZEdit::AcceptValue() { TQZCustomLinkEdit::AcceptValue(); }
void TQZEdit::CancelValue() { TQZCustomLinkEdit::CancelValue(); }

} // namespace qz
