#include "app/shell/widgets/ShowProcMess.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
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

void TFrmShowProcMess::setPosition(int value)
{
    m_bar->setValue(value);
    if (isVisible()) {
        repaint();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

} // namespace qz
