#pragma once

#include <Qt>

namespace qz {

// The keyboard habits every framework field shares: Enter and the arrow
// keys move between fields, the numeric-pad plus key opens a field's
// button or list, and on choice fields it (or Ctrl alone) toggles.
enum class FieldKind { Edit, CheckBox, GroupBox, ListBox };
enum class FieldKey {
    Pass,        // the field's own handling
    NextControl, // move the focus to the next field (key swallowed)
    PrevControl, // move the focus to the previous field (key swallowed)
    Button,      // run the field's button (when it shows one)
    Toggle,      // toggle the choice (when enabled)
};

// What a key press does on a field of the kind. `autoRepeat` presses never
// toggle (holding Ctrl must not flicker a check box).
FieldKey FieldKeyAction(FieldKind kind, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);

// The numeric-pad plus key, the fields' hot key.
inline bool IsPadPlus(int key, Qt::KeyboardModifiers modifiers)
{
    return key == Qt::Key_Plus && (modifiers & Qt::KeypadModifier);
}

inline bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace qz
