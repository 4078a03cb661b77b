/*
 * Lays out three groups of picture buttons and turns a click into a command window, the card-issue
 * dialog or a report. The three static lists define the buttons; makeButton creates each one and
 * records it with its definition in m_buttons, which the lookup, the state refresh and the click
 * handler all walk. The caption is the key throughout: it finds the button, the command, the right
 * and the report. Pictures are drawn in code by desktopButtonPicture, and refreshButtonStates
 * assigns them, so it has to run after the buttons exist.
 */
#include "app/shell/widgets/ADesktop.h"

#include "app/shell/MainMenuTree.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/AMain.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/widgets/QzGifButton.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace qz {

namespace {

// Shared by the window palette, the gradient and the button pictures, where it also serves as the
// colour the buttons leave transparent.
const QColor kBackground(216, 250, 252);
const QString kCardIssue = QStringLiteral("会员发卡");

using Kind = TFrmADesktop::ButtonKind;

// A colour per caption so the tiles are told apart at a glance.
QColor tileColour(const QString &caption)
{
    static const QColor palette[] = {QColor(52, 120, 196), QColor(38, 150, 120), QColor(214, 120, 40),
                                     QColor(150, 80, 170), QColor(200, 70, 80),  QColor(60, 140, 170)};
    // The same caption gets the same colour at each redraw. With six colours for more than twenty
    // buttons, some captions share one.
    return palette[qHash(caption) % (sizeof palette / sizeof palette[0])];
}

} // namespace

QSize desktopSpacerSize(const QSize &screen, int designedWidth, int designedHeight)
{
    // Width and height are tested and scaled separately, and fractions are cut off. With the
    // designed 150 and 40, a 1920 × 1080 screen gives 281.25 and 56.25, so 281 wide and 56 high;
    // 1024 × 768 gives back the designed sizes. Exactly 600 high or 800 wide gives 0 for that
    // direction, leaving the room to the buttons.
    const int h = screen.height() == 600 ? 0 : int(double(screen.height()) / 768.0 * designedHeight);
    const int w = screen.width() == 800 ? 0 : int(double(screen.width()) / 1024.0 * designedWidth);
    return {w, h};
}

QImage desktopButtonPicture(const QString &caption, const QSize &size, bool active, bool enabled)
{
    // The format has no alpha channel, which is why transparency has to go through a
    // background-coloured pixel.
    QImage img(size, QImage::Format_RGB32);
    img.fill(kBackground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin of 3 keeps the rounded outline, up to 2 wide, inside the image. A 128 × 104
    // button gets a tile of 122 × 98.
    const QRectF tile = QRectF(img.rect()).adjusted(3, 3, -3, -3);
    QColor base = enabled ? tileColour(caption) : QColor(150, 150, 150);
    if (active)
        base = base.lighter(125);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(1, base);
    QPainterPath path;
    path.addRoundedRect(tile, 8, 8);
    p.fillPath(path, g);
    p.setPen(QPen(base.darker(130), active ? 2 : 1));
    p.drawPath(path);
    // The emblem: the caption's first character in a white disc.
    const qreal d = qMin(tile.width(), tile.height()) * 0.5;
    // The disc is half the tile's shorter side: for a 122 × 98 tile it is 49 across and begins
    // 11.76 below the tile's top. The caption later gets what is left beneath it, about 37 high.
    const QRectF disc(tile.center().x() - d / 2, tile.top() + tile.height() * 0.12, d, d);
    p.setBrush(QColor(255, 255, 255, active ? 240 : 210));
    p.setPen(Qt::NoPen);
    p.drawEllipse(disc);
    QFont f(QStringLiteral("宋体"));
    f.setBold(true);
    f.setPixelSize(int(d * 0.55));
    p.setFont(f);
    p.setPen(base.darker(120));
    p.drawText(disc, Qt::AlignCenter, caption.left(1));
    // The caption scales with the tile but never falls below 11 pixels: a tile 98 high gives 15,
    // while one 58 high would give 9 and is raised to 11.
    f.setPixelSize(qMax(11, int(tile.height() * 0.16)));
    p.setFont(f);
    p.setPen(Qt::white);
    const QRectF textBox(tile.left(), disc.bottom(), tile.width(), tile.bottom() - disc.bottom());
    p.drawText(textBox, Qt::AlignCenter | Qt::TextWordWrap, caption);
    // Painting must be finished before the image is changed directly below.
    p.end();
    // The bottom-left pixel stays the background: the transparent colour.
    img.setPixelColor(0, size.height() - 1, kBackground);
    return img;
}

const QList<TFrmADesktop::ButtonDef> &TFrmADesktop::topButtons()
{
    // A caption here is more than display text: for a Command it must match an entry findCommand
    // knows and the name of the right asked in ButtonClick. A changed caption without a matching
    // command leaves the button grey.
    static const QList<ButtonDef> l = {
        {QStringLiteral("固定资料"), Kind::Command}, {QStringLiteral("供应商档案"), Kind::Command},
        {QStringLiteral("客户档案"), Kind::Command}, {QStringLiteral("美容项目"), Kind::Command},
        {QStringLiteral("车辆档案"), Kind::Command}};
    return l;
}

const QList<TFrmADesktop::ButtonDef> &TFrmADesktop::centreButtons()
{
    static const QList<ButtonDef> l = {
        {QStringLiteral("工单管理"), Kind::Command},   {QStringLiteral("库存管理"), Kind::Command},
        {QStringLiteral("采购管理"), Kind::Command},   {QStringLiteral("销售管理"), Kind::Command},
        {QStringLiteral("会员卡管理"), Kind::Command}, {QStringLiteral("其他收支"), Kind::Command},
        {QStringLiteral("支付凭证"), Kind::Command},   {kCardIssue, Kind::CardIssue}};
    return l;
}

const QList<TFrmADesktop::ButtonDef> &TFrmADesktop::bottomButtons()
{
    static const QList<ButtonDef> l = {
        {QStringLiteral("财务统计"), Kind::Command},       {QStringLiteral("统计分析"), Kind::Command},
        {QStringLiteral("美容历史工单别"), Kind::Report}, {QStringLiteral("美容历史材料别"), Kind::Report},
        {QStringLiteral("美容历史单位别"), Kind::Report}, {QStringLiteral("美容历史项目别"), Kind::Report},
        {QStringLiteral("卡消费统计"), Kind::Report},     {QStringLiteral("卡收入统计"), Kind::Report}};
    return l;
}

TFrmADesktop::TFrmADesktop(TFrmAMain *main) : QWidget(nullptr), m_main(main)
{
    setObjectName(QStringLiteral("FrmADesktop"));
    setWindowTitle(QStringLiteral("桌面"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kBackground);
    setPalette(pal);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    auto *top = new QHBoxLayout;
    for (const ButtonDef &s : topButtons())
        top->addWidget(makeButton(s, QSize(96, 72), this));
    top->addStretch(1);
    column->addLayout(top);

    m_panel5 = new QFrame(this);
    m_panel5->setObjectName(QStringLiteral("Panel5"));
    // The designed sizes of both spacers hold until the first show, when fitSpacers adapts them to
    // the screen.
    m_panel5->setFixedHeight(DesignedPanel5Height);
    column->addWidget(m_panel5);
    auto *centreRow = new QHBoxLayout;
    m_panel6 = new QFrame(this);
    m_panel6->setObjectName(QStringLiteral("Panel6"));
    m_panel6->setFixedWidth(DesignedPanel6Width);
    centreRow->addWidget(m_panel6);
    auto *grid = new QGridLayout;
    grid->setSpacing(18);
    int i = 0;
    for (const ButtonDef &s : centreButtons()) {
        // Four buttons to a row: the seventh has index 6 and lands in row 1, column 2, counted
        // from 0.
        grid->addWidget(makeButton(s, QSize(128, 104), this), i / 4, i % 4);
        ++i;
    }
    centreRow->addLayout(grid);
    centreRow->addStretch(1);
    column->addLayout(centreRow);
    column->addStretch(1);

    auto *bottom = new QHBoxLayout;
    for (const ButtonDef &s : bottomButtons())
        bottom->addWidget(makeButton(s, QSize(84, 64), this));
    bottom->addStretch(1);
    column->addLayout(bottom);
    // makeButton sets no pictures, so this call gives the buttons their first ones.
    refreshButtonStates();
}

tQZGifButton *TFrmADesktop::makeButton(const ButtonDef &def, const QSize &size, QWidget *parent)
{
    auto *b = new tQZGifButton(parent);
    b->setObjectName(def.caption);
    b->setAccessibleName(def.caption);
    b->setToolTip(def.caption);
    b->SetCaption(def.caption);
    b->SetTransparent(true);
    b->SetGlyphsTransparent(true);
    b->SetInterval(2);
    b->SetVersionID(0);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(size);
    const QString caption = def.caption;
    // The lambda keeps its own copy of the caption and goes through ButtonClick, so a click and a
    // direct call take the same path.
    connect(b, &tQZGifButton::clicked, this, [this, caption] { ButtonClick(caption); });
    m_buttons.append({def, b});
    return b;
}

tQZGifButton *TFrmADesktop::button(const QString &caption) const
{
    for (const auto &[def, b] : m_buttons)
        if (def.caption == caption)
            return b;
    // Callers must expect null for a caption that is on none of the three bands.
    return nullptr;
}

void TFrmADesktop::refreshButtonStates()
{
    for (const auto &[def, b] : m_buttons) {
        bool enabled = true;
        if (def.kind == Kind::Command) {
            const CommandDef *c = findCommand(def.caption);
            // A Command needs both an entry in the command table and a registered window class.
            // Registrations made after the desktop was built show up once this method is called
            // again.
            enabled = c && IsWindowClassRegistered(c->className);
        } else if (def.kind == Kind::CardIssue) {
            enabled = IsWindowClassRegistered(QStringLiteral("TFrmACardVinEdit"));
        }
        b->setEnabled(enabled);
        b->SetUpGlyph(desktopButtonPicture(def.caption, b->size(), false, enabled));
        // A disabled button gets the same grey picture for both states, so it does not light up
        // under the mouse.
        b->SetActiveGlyph(desktopButtonPicture(def.caption, b->size(), enabled, enabled));
    }
}

void TFrmADesktop::ButtonClick(const QString &caption)
{
    for (const auto &[def, b] : m_buttons) {
        // The enabled test matters for direct calls, which do not pass through the button: a grey
        // button's caption ends the loop with nothing done.
        if (def.caption != caption || !b->isEnabled())
            continue;
        switch (def.kind) {
        case Kind::Command:
            // The right is asked before the window is opened; a refusal leaves the desktop as it
            // was.
            if (CheckShellRight(mainRightModule(), caption, true))
                m_main->OpenCommand(caption);
            break;
        case Kind::CardIssue:
            if (CheckShellRight(QStringLiteral("会员卡管理"), QStringLiteral("发卡"), true))
                ShowRegisteredDialog(QStringLiteral("TFrmACardVinEdit"), nullptr);
            break;
        case Kind::Report:
            // Open to every operator; a report the set does not keep is
            // named missing.
            m_main->RunCenterReport(caption);
            break;
        }
        return;
    }
}

void TFrmADesktop::fitSpacers(const QSize &screen)
{
    const QSize s = desktopSpacerSize(screen, DesignedPanel6Width, DesignedPanel5Height);
    m_panel6->setFixedWidth(s.width());
    m_panel5->setFixedHeight(s.height());
}

void TFrmADesktop::showEvent(QShowEvent *event)
{
    // Done at each show, so the spacers follow the screen the desktop is on at that moment.
    if (QScreen *s = screen())
        fitSpacers(s->size());
    QWidget::showEvent(event);
}

void TFrmADesktop::closeEvent(QCloseEvent *event)
{
    // An ignored close event keeps the widget open.
    event->ignore();
}

void TFrmADesktop::paintEvent(QPaintEvent *)
{
    // The stretched background picture: a soft sky over the counter colour.
    QPainter p(this);
    // The gradient spans the current height, so it stretches with the window; the stop at 0.6 is
    // the plain background colour.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(236, 253, 255));
    g.setColorAt(0.6, kBackground);
    g.setColorAt(1, QColor(190, 232, 238));
    p.fillRect(rect(), g);
}

} // namespace qz
