#pragma once

#include "framework/controls/QzNumPadEngine.h"
#include "framework/controls/widgets/QzDropPad.h"

#include <QWidget>
#include <functional>

namespace qz {

// The small calculator that drops down under a number edit: 19 buttons in a
// 4-column grid, driven by mouse and keyboard. It has no display of its own:
// the edit shows DisplayText, copied in through OnValueChange.
//
// One pad serves all number edits (Shared()). An edit opens it with
//   pad->SetParentEdit(edit);
//   pad->OnAccept = ...; pad->OnCancel = ...; pad->OnValueChange = ...;
//   pad->SetText(edit->text());
//   pad->ShowAt(edit->width() - 3, edit->height());
// and on accept writes QzNumPadEngine::GeneralText(pad->Value()).
class TQZNumPad : public QWidget {
    Q_OBJECT
public:
    static constexpr int PadWidth = 84;
    static constexpr int PadHeight = 104;
    static constexpr int CellSize = 20;

    // A hidden pop-up; `parent` only for tests, the shared pad has none.
    explicit TQZNumPad(QWidget *parent = nullptr);
    ~TQZNumPad() override;

    // The process's pad, made on first use (and again if it was deleted).
    static TQZNumPad *Shared();

    // The edit the pad opens under and gives the focus back to. The pad
    // forgets the edit and its handlers when the edit is destroyed.
    void SetParentEdit(QWidget *edit);
    QWidget *ParentEdit() const { return m_link.Edit(); }

    // Stores a new display text; OnValueChange runs when it differs.
    void SetText(const QString &text);
    QString DisplayText() const { return m_engine.DisplayText(); }
    double Value() const { return m_engine.Value(); }
    // The value as the edit writes it on accept.
    QString ValueText() const { return QzNumPadEngine::GeneralText(Value()); }

    // Opens the pad with its right edge one pixel right of (x, y) of the
    // parent edit and its top one pixel below, kept on the screen.
    void ShowAt(int x, int y);
    bool IsOpen() const { return m_open; }

    // Accept: hide, focus back to the edit, OnAccept. Cancel: hide, focus
    // back, forget the edit, OnCancel.
    void Accept();
    void Cancel();

    QzNumPadEngine &Engine() { return m_engine; }
    const QzNumPadEngine &Engine() const { return m_engine; }

    static QRect ButtonRect(int button);
    // The button at a point, QzNumPadEngine::NoButton outside the buttons.
    static int ButtonAt(const QPoint &pos);

    std::function<void()> OnAccept;
    std::function<void()> OnCancel;
    std::function<void()> OnValueChange;

    int HotButton() const { return m_hot; }
    int PressedButton() const { return m_pressed; }
    bool PressedDrawnDown() const { return m_pressedDown; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Close();
    void Run(QzNumPadEngine::Outcome outcome);
    void EditGone();
    void SetLook(int hot, int pressed, bool down);

    QzNumPadEngine m_engine;
    QzDropPadLink m_link;
    bool m_open = false;
    bool m_mouseDown = false;
    int m_hot = QzNumPadEngine::NoButton;
    int m_pressed = QzNumPadEngine::NoButton;
    bool m_pressedDown = false;
};

} // namespace qz
