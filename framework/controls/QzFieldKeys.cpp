/*
 * Maps a key press to the action a field should take, from the arguments alone and without any
 * state, and leaves it to the caller to carry the action out.
 */
#include "framework/controls/QzFieldKeys.h"

namespace qz {

FieldKey FieldKeyAction(FieldKind kind, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat)
{
    const bool toggleKey = IsPadPlus(key, modifiers);
    switch (kind) {
    case FieldKind::Edit:
        if (IsEnterKey(key) || key == Qt::Key_Down)
            return FieldKey::NextControl;
        if (key == Qt::Key_Up)
            return FieldKey::PrevControl;
        if (IsPadPlus(key, modifiers))
            return FieldKey::Button;
        return FieldKey::Pass;
    case FieldKind::CheckBox:
        if (IsEnterKey(key) || key == Qt::Key_Down)
            return FieldKey::NextControl;
        if (key == Qt::Key_Up)
            return FieldKey::PrevControl;
        // A held plus key passes on after its first press, so the choice does not flip back and
        // forth.
        if (toggleKey && !autoRepeat)
            return FieldKey::Toggle;
        return FieldKey::Pass;
    case FieldKind::GroupBox:
        if (IsEnterKey(key) || key == Qt::Key_Right)
            return FieldKey::NextControl;
        if (key == Qt::Key_Left)
            return FieldKey::PrevControl;
        return FieldKey::Pass;
    // The list keeps the arrow keys for its own handling; here Enter alone moves the focus.
    case FieldKind::ListBox:
        if (IsEnterKey(key))
            return FieldKey::NextControl;
        if ((toggleKey || key == Qt::Key_Space) && !autoRepeat)
            return FieldKey::Toggle;
        return FieldKey::Pass;
    }
    return FieldKey::Pass;
}

} // namespace qz
