#pragma once

#include <QDialog>
#include <exception>
#include <functional>

class QKeyEvent;

namespace qz {

// The base form of the framework's own dialogs (column dialog, date picker,
// import wizard, input-code look-up...): it sees every key before its
// controls (Esc closes it), shows hints, uses 宋体 at 12 pixels, and runs
// DoShowing, the form dressing and DoShown each time it is shown.
class TFrmBase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBase(QWidget *parent = nullptr);

    // The framework's form dressing (texts and colours of its dialogs), run
    // on every framework form between DoShowing and DoShown. Installed once
    // by the module that builds it; none by default.
    using FormDressing = std::function<void(QWidget *form)>;
    static void SetFormDressing(FormDressing dressing);

protected:
    // The key handler of the form, called before the focused control sees
    // the key; true eats it. The base closes the form on Esc.
    virtual bool FormKeyDown(QKeyEvent *event);
    // DoShowing, the form dressing, DoShown.
    virtual void FormShow();
    virtual void DoShowing() {}
    virtual void DoShown() {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_filtering = false;
};

// 宋体 at `pixels` pixels (the CJK face of the system stands in for it).
QFont FrameworkFormFont(int pixels = 12);

// Reports an error that reached a window's handler, as the program's
// exception handler does: its text in an error box (an abort says nothing).
void ShowExceptionMessage(const std::exception &e);

// Moves a top-level window to the middle of its screen.
void CentreOnScreen(QWidget *window);

} // namespace qz
