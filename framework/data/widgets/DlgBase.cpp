/*
 * Builds the frame shared by the framework's tool dialogs: a top bar of three panels with the exit
 * button at its right, and below it an empty client widget for the form's own controls. The
 * constructor makes all of it, and the first show centres the window before the base class runs
 * the show steps.
 */
#include "framework/data/widgets/DlgBase.h"

#include "framework/controls/widgets/QzStdCtrls.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

// Resources of a static library are registered by hand (outside any namespace).
static void initBaseFormResources()
{
    Q_INIT_RESOURCE(QzBaseForms);
}

namespace qz {

namespace {

TQZPanel *makePanel(QWidget *parent, const char *name, TAlign align)
{
    auto *p = new TQZPanel(parent);
    p->setObjectName(QLatin1String(name));
    p->setAlign(align);
    return p;
}

} // namespace

TFrmDlgBase::TFrmDlgBase(QWidget *parent) : TFrmBase(parent)
{
    // The static makes the registration run once per process. It must come before the button's
    // glyph is loaded from those resources.
    static const bool registered = (initBaseFormResources(), true);
    Q_UNUSED(registered);
    // Closing deletes the form, so it has to be created with new and not be touched after it
    // closes.
    setAttribute(Qt::WA_DeleteOnClose);

    m_pnlTop = makePanel(this, "PnlTop", alTop);
    m_pnlTop->setFixedHeight(39);
    m_pnlLeft = makePanel(m_pnlTop, "PnlLeft", alLeft);
    m_pnlLeft->setFixedWidth(56);
    m_pnlCenter = makePanel(m_pnlTop, "Pnlcenter", alClient);
    m_pnlRight = makePanel(m_pnlTop, "PnlRight", alRight);
    m_pnlRight->setFixedWidth(73);

    m_btnClose = new TQzButton(m_pnlRight);
    m_btnClose->setObjectName(QStringLiteral("BtnClose"));
    m_btnClose->setCaption(QStringLiteral("退出"));
    m_btnClose->setToolTip(QStringLiteral("退出当前模块"));
    m_btnClose->setGlyph(QImage(QStringLiteral(":/qz/data/forms/QZEXITBMP")));
    m_btnClose->setGlyphLayout(GlyphTop);
    m_btnClose->setFixedWidth(60);
    connect(m_btnClose, &TQZCustomButton::clicked, this, [this] { BtnCloseClick(); });

    auto *right = new QHBoxLayout(m_pnlRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->addStretch(1);
    right->addWidget(m_btnClose);

    auto *top = new QHBoxLayout(m_pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(m_pnlLeft);
    // The stretch gives the centre panel all the width that the fixed 56 and 73 pixels beside it
    // leave.
    top->addWidget(m_pnlCenter, 1);
    top->addWidget(m_pnlRight);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("Client"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pnlTop);
    column->addWidget(m_client, 1);
}

void TFrmDlgBase::showEvent(QShowEvent *event)
{
    // Done on the first show only, so a form hidden and shown again stays where the user moved it.
    if (!m_centred && !event->spontaneous()) {
        m_centred = true;
        CentreOnScreen(this);
    }
    TFrmBase::showEvent(event);
}

} // namespace qz
