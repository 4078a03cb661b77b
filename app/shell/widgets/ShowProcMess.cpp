/*
 * Shows a text and a percentage bar while the caller works on the same thread. The caller shows
 * the window and then calls setPosition from time to time, which is what keeps it painted.
 */
#include "app/shell/widgets/ShowProcMess.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

TFrmShowProcMess::TFrmShowProcMess(const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmShowProcMess"));
    setWindowTitle(QStringLiteral("提示"));
    m_label = new QLabel(text, this);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 100);
    auto *col = new QVBoxLayout(this);
    col->addWidget(m_label);
    col->addWidget(m_bar);
    setFixedSize(360, 100);
}

QPushButton *TFrmShowProcMess::addCancel(const std::function<void()> &cancel)
{
    auto *button = new QPushButton(QStringLiteral("取消"), this);
    button->setObjectName(QStringLiteral("取消"));
    connect(button, &QPushButton::clicked, this, cancel);
    // Esc, which would only hide the window, cancels too.
    connect(this, &QDialog::rejected, this, cancel);
    layout()->addWidget(button);
    layout()->setAlignment(button, Qt::AlignRight);
    // The fixed size grows from 100 to 130 in height to make room for the button.
    setFixedSize(360, 130);
    return button;
}

void TFrmShowProcMess::setPosition(int value)
{
    m_bar->setValue(value);
    // Paints at once, since the busy caller does not return to the event loop. User input stays
    // queued, so a press on 取消 is not handled here.
    if (isVisible()) {
        repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace qz
