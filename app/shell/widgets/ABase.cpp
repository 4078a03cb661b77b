#include "app/shell/widgets/ABase.h"

#include "app/shell/DmData.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

TFrmABase::TFrmABase(QWidget *parent) : QDialog(parent)
{
    // 宋体 is not on Linux desktops: the CJK sans face stands in for it.
    static const bool substituted = [] {
        QFont::insertSubstitutions(QStringLiteral("宋体"),
                                   {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")});
        return true;
    }();
    Q_UNUSED(substituted);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(12);
    setFont(f);
    resize(638, 450);

    m_pnlleft = new QFrame(this);
    m_pnlleft->setObjectName(QStringLiteral("pnlleft"));
    // 41 wide as designed, wider when a command caption needs it.
    m_pnlleft->setMinimumWidth(41);
    m_pnlleft->resize(41, height());
    m_pnlleft->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_pnlleft->setAutoFillBackground(true);
    QPalette p = m_pnlleft->palette();
    p.setColor(QPalette::Window, QColor(181, 232, 227));
    m_pnlleft->setPalette(p);
    m_client = new QWidget(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_pnlleft);
    row->addWidget(m_client, 1);
}

QVBoxLayout *TFrmABase::commandColumn()
{
    if (!m_commandColumn) {
        m_commandColumn = new QVBoxLayout(m_pnlleft);
        m_commandColumn->setContentsMargins(2, 4, 2, 4);
        m_commandColumn->setSpacing(4);
        m_commandColumn->addStretch(1);
    }
    return m_commandColumn;
}

QToolButton *TFrmABase::newCommandButton(const QString &caption)
{
    auto *b = new QToolButton(m_pnlleft);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Never narrower than its caption (a tool button's minimum is its size
    // hint), as wide as the panel: the panel sizes to the widest caption.
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return b;
}

QToolButton *TFrmABase::addCommandButton(const QString &caption)
{
    QToolButton *b = newCommandButton(caption);
    commandColumn()->insertWidget(m_commandButtons++, b);
    return b;
}

namespace {

ReportDialogFn &reportDialog()
{
    static ReportDialogFn fn;
    return fn;
}

} // namespace

void SetReportDialog(ReportDialogFn fn)
{
    reportDialog() = std::move(fn);
}

void TFrmABase::PrintReport(const QString &reportClass, TDataSet *master, TDataSet *detail1, TDataSet *detail2,
                            TDataSet *detail3, TDataSet *detail4)
{
    if (!reportDialog()) {
        ShowPlainMessage(QStringLiteral("报表打印模块尚未安装"));
        return;
    }
    // An empty report name: the dialog opens for the user to choose, design
    // or print a template of the class.
    reportDialog()(reportClass, this, QString(), {master, detail1, detail2, detail3, detail4});
}

bool TFrmABase::FormKeyDown(QKeyEvent *)
{
    return false;
}

void TFrmABase::focusNextControl(bool forward)
{
    focusNextPrevChild(forward);
}

bool TFrmABase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        // Once per key: at the control that has the focus (a key a control
        // ignores travels on to its parents).
        auto *w = static_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        const bool first = focus ? w == focus : w == this;
        if (first && (w == this || isAncestorOf(w)) && FormKeyDown(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmABase::showEvent(QShowEvent *event)
{
    qApp->installEventFilter(this);
    if (!m_centred && !parentWidget()) {
        m_centred = true;
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TFrmABase::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool isEnterKey(const QKeyEvent *event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace qz
