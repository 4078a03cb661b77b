/*
 * Builds the common frame of the list windows and ties their closing and layout saving to the MDI
 * frame around them. The constructor stacks title band, body and bottom band in client() and
 * places the two standing buttons on the base's panel. Showing the window runs FormShow, which
 * copies the window title into the band; that text later becomes part of the layout file names, so
 * the title must be set before the window is shown. Closing by button and ending as a dialog both
 * finish by closing the MDI frame when there is one.
 */
#include "app/shell/widgets/ABusinessBase.h"

#include "framework/controls/QzFormUtils.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzGridLayout.h"
#include "platform/MessageService.h"
#include "platform/ValueStream.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

QFrame *whiteBand(QWidget *parent, int height, const QString &name)
{
    auto *band = new QFrame(parent);
    band->setObjectName(name);
    band->setFixedHeight(height);
    // A child widget does not paint its own background by default, so without this the white
    // palette set below would not show.
    band->setAutoFillBackground(true);
    QPalette p = band->palette();
    p.setColor(QPalette::Window, Qt::white);
    band->setPalette(p);
    return band;
}

// The flat look of a list window's command buttons, 36 high.
QToolButton *flat(QToolButton *b, const QString &name = QString())
{
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedHeight(36);
    // A click on a command leaves the focus where it was, for example in the grid the command
    // works on.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TFrmABusinessBase::TFrmABusinessBase(QWidget *parent) : TFrmABase(parent)
{
    // QDialog makes itself a top-level window; plain widget flags let it sit inside an MDI frame.
    setWindowFlags(Qt::Widget);
    pnlleft()->setMinimumWidth(72);
    // 退出 first; the window's own buttons follow it (addToolButton), above
    // the stretch; 保存格式 below it.
    m_btnClose = flat(addCommandButton(QStringLiteral("退出")), QStringLiteral("BtnClose"));
    m_btnSaveLayout = flat(newCommandButton(QStringLiteral("保存格式")), QStringLiteral("SpeedButton2"));
    // Appended behind the base's stretch and not counted among the placed buttons, so later
    // addToolButton calls still insert above the stretch.
    commandColumn()->addWidget(m_btnSaveLayout);
    connect(m_btnClose, &QToolButton::clicked, this, &TFrmABusinessBase::BtnCloseClick);
    connect(m_btnSaveLayout, &QToolButton::clicked, this, &TFrmABusinessBase::SpeedButton2Click);

    auto *column = new QVBoxLayout(client());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QFrame *title = whiteBand(client(), 28, QStringLiteral("pnlTitle"));
    m_lblBillType = new QLabel(title);
    m_lblBillType->setObjectName(QStringLiteral("lblBillType"));
    QFont f(QStringLiteral("宋体"));
    f.setBold(true);
    f.setPixelSize(12);
    m_lblBillType->setFont(f);
    QPalette lp = m_lblBillType->palette();
    lp.setColor(QPalette::WindowText, Qt::blue);
    m_lblBillType->setPalette(lp);
    m_lblBillType->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *titleRow = new QVBoxLayout(title);
    titleRow->setContentsMargins(8, 0, 0, 0);
    titleRow->addWidget(m_lblBillType);
    m_body = new QWidget(client());
    m_body->setObjectName(QStringLiteral("pnlBody"));
    m_panel3 = whiteBand(client(), 29, QStringLiteral("Panel3"));
    column->addWidget(title);
    column->addWidget(m_body, 1);
    column->addWidget(m_panel3);
}

QToolButton *TFrmABusinessBase::addToolButton(const QString &caption)
{
    return flat(addCommandButton(caption));
}

QMdiSubWindow *TFrmABusinessBase::mdiSubWindow() const
{
    // Null when the window stands alone or its parent is some other widget; callers then close the
    // window itself.
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

void TFrmABusinessBase::closeWindow()
{
    if (QMdiSubWindow *sub = mdiSubWindow())
        sub->close();
    else
        close();
}

void TFrmABusinessBase::done(int result)
{
    // Esc in a list window closes it like 退出. Hidden first: the frame's
    // close asks the window again and a visible dialog would refuse.
    QMdiSubWindow *sub = mdiSubWindow();
    // The frame was looked up before this call, so closing it below does not depend on what ending
    // the dialog does to the window.
    TFrmABase::done(result);
    if (sub)
        sub->close();
}

void TFrmABusinessBase::BtnCloseClick()
{
    closeWindow();
}

QString TFrmABusinessBase::layoutFileName(const QString &gridName) const
{
    return GridLayoutFileName(m_lblBillType->text(), gridName);
}

void TFrmABusinessBase::SpeedButton2Click()
{
    try {
        // The first file that fails ends the loop: grids saved before it keep their new files, the
        // ones after it are not written.
        for (TQZDBGrid *grid : findChildren<TQZDBGrid *>())
            grid->Columns()->SaveToFile(layoutFileName(grid->objectName()));
    } catch (const StreamError &e) {
        error(QStringLiteral("提示"), e.message());
    }
}

void TFrmABusinessBase::FormShow()
{
    // Runs at each show, so a title changed while the window was hidden appears the next time.
    // setPointSize below replaces the 12 pixel size from the constructor.
    m_lblBillType->setText(windowTitle());
    QFont f = m_lblBillType->font();
    f.setPointSize(14);
    m_lblBillType->setFont(f);
}

void TFrmABusinessBase::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    FormShow();
}

} // namespace qz
