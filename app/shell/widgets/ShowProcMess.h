#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qz {

// A small window that tells what a long operation is doing, with a bar.
class TFrmShowProcMess : public QDialog {
    Q_OBJECT
public:
    explicit TFrmShowProcMess(const QString &text, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QProgressBar *bar() const { return m_bar; }
    // Moves the bar and lets the window paint.
    void setPosition(int value);
    // Adds the button 取消, which runs `cancel` when pressed (as does Esc).
    QPushButton *addCancel(const std::function<void()> &cancel);

private:
    QLabel *m_label;
    QProgressBar *m_bar;
};

} // namespace qz
