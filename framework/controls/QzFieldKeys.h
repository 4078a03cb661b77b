#pragma once

#include <Qt>

#include <utility>

namespace qz {

// The keyboard habits every framework field shares: Enter and the arrow
// keys move between fields, the numeric-pad plus key opens a field's
// button or list, and on choice fields it (or Ctrl pressed and let go
// alone, see CtrlAlone) toggles.
enum class FieldKind { Edit, CheckBox, GroupBox, ListBox };
enum class FieldKey {
    Pass,        // the field's own handling
    NextControl, // move the focus to the next field (key swallowed)
    PrevControl, // move the focus to the previous field (key swallowed)
    Button,      // run the field's button (when it shows one)
    Toggle,      // toggle the choice (when enabled)
};

// What a key press does on a field of the kind. `autoRepeat` presses never
// toggle. Ctrl does nothing on its press: a choice field toggles when
// CtrlAlone says so on its release.
FieldKey FieldKeyAction(FieldKind kind, int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false);

// Ctrl toggles a choice only when it is pressed and let go with no other
// key or mouse button in between, so Ctrl held for a shortcut (Ctrl+Tab to
// another window, Ctrl+F, Ctrl+S) never flips the focused check box.
class CtrlAlone {
public:
    void keyDown(int key, bool autoRepeat)
    {
        if (key != Qt::Key_Control)
            m_alone = false;
        else if (!autoRepeat)
            m_alone = true;
    }
    // True when this release ends a lone Ctrl press: the field toggles.
    // The releases of a held key's repeats end nothing.
    bool keyUp(int key, bool autoRepeat)
    {
        if (key != Qt::Key_Control || autoRepeat)
            return false;
        return std::exchange(m_alone, false);
    }
    // A mouse press or the focus leaving ends the lone press.
    void reset() { m_alone = false; }

private:
    bool m_alone = false;
};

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
