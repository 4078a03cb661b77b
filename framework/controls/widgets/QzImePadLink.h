#pragma once

#include "framework/controls/widgets/QzImePad.h"

#include <QPointer>
#include <functional>

class QKeyEvent;

namespace qz {

// The input-code pad of a grid: the grid owns one pad (freed with the
// grid), fills it under the cell editor while a code is typed and writes the
// code of the candidate the user presses into the cell. The grid calls
// KeyReleased from its editor's key-up and ChosenCode on Enter; the pad does
// the rest through the three handlers.
class TQzIMEPadLink : public QObject {
    Q_OBJECT
public:
    // OnCellTextChange: fills the pad's candidates for the typed text.
    using TextChange = std::function<void(const QString &text, TQzIMEPad *&pad)>;
    // OnCellImeCode: the code of candidate `itemIndex` (1 = the first).
    using ImeCode = std::function<void(int itemIndex, QString &code)>;
    // Writes a chosen code (empty when none was chosen) into the field and
    // the editor.
    using TakeCode = std::function<void(const QString &code)>;

    explicit TQzIMEPadLink(QWidget *grid);
    ~TQzIMEPadLink() override;

    TQzIMEPad *Pad() const { return m_pad; }

    // The keys whose release fills the pad anew: Insert, Delete, a digit, a
    // letter or a key of the numeric pad.
    static bool IsCodeKey(const QKeyEvent *event);

    // A key went up in `editor` (the cell editor) holding `text`: after a
    // code key the pad is emptied, OnTextChange fills it and it shows under
    // the editor (hidden when it has no candidates). True when it did.
    bool KeyReleased(QWidget *editor, const QKeyEvent *event, const QString &text);
    // Fills and shows the pad under `editor` whatever the key.
    void ShowFor(QWidget *editor, const QString &text);
    void Hide();

    // The highlighted candidate of the showing pad (1 = the first), 0 when
    // the pad is hidden or shows none.
    int ChosenIndex() const;
    // Its code through OnImeCode; empty when none is chosen.
    QString ChosenCode() const;

    TextChange OnTextChange;
    ImeCode OnImeCode;
    TakeCode OnTakeCode;

private:
    // The user pressed the pad (which hid itself).
    void picked(int itemIndex);
    QString codeOf(int itemIndex) const;

    QPointer<TQzIMEPad> m_pad;
    QPointer<QWidget> m_editor;
};

} // namespace qz
