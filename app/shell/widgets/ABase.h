#pragma once

#include <QDialog>

class QFrame;
class QKeyEvent;

namespace qz {

// The base of the application's dialogs: key preview (the form sees every
// key before its controls), font 宋体 at 12 pixels, centred on the screen,
// 638 × 450 by default, and the tool panel `pnlleft` on the left edge.
// Descendants put their controls into client().
class TFrmABase : public QDialog {
    Q_OBJECT
public:
    explicit TFrmABase(QWidget *parent = nullptr);

    QFrame *pnlleft() const { return m_pnlleft; }
    QWidget *client() const { return m_client; }

protected:
    // The key handler of the form, called before the focused control sees
    // the key; true eats it. The base does nothing.
    virtual bool FormKeyDown(QKeyEvent *event);
    // Moves the focus on, as Enter does in the dialogs.
    void focusNextControl(bool forward = true);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QFrame *m_pnlleft;
    QWidget *m_client;
    bool m_centred = false;
};

// Enter or Return.
bool isEnterKey(const QKeyEvent *event);

} // namespace qz
