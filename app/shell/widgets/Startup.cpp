/*
 * Paints the start picture in code and shows it for a fixed minimum time. The picture is drawn
 * once, when the window is constructed, and each paint event only copies it. The car is drawn in
 * its own box of coordinates, which picture() moves into place, while the texts use those of the
 * whole picture.
 */
#include "app/shell/widgets/Startup.h"

#include "app/shell/widgets/PictureText.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QThread>

namespace qz {

namespace {

constexpr int kWidth = 590;
constexpr int kHeight = 382;

// The side view of a car, in a box of 300 × 100.
QPainterPath carOutline()
{
    QPainterPath p;
    p.moveTo(8, 78);
    p.lineTo(8, 60);
    p.cubicTo(10, 50, 30, 46, 62, 44);
    p.cubicTo(86, 24, 110, 12, 150, 10);
    p.cubicTo(190, 9, 214, 22, 236, 42);
    p.cubicTo(266, 46, 290, 52, 294, 64);
    p.lineTo(294, 78);
    p.lineTo(246, 78);
    // The wheel arch: a half circle of radius 20 around (226, 78), running from (246, 78) over the
    // top to (206, 78). The wheel drawn there later has radius 17, which leaves a gap of 3.
    p.arcTo(206, 58, 40, 40, 0, 180);
    p.lineTo(96, 78);
    p.arcTo(56, 58, 40, 40, 0, 180);
    p.closeSubpath();
    return p;
}

// Two separate panes in the same box as the outline; the strip from x = 146 to 154 between them
// stays body colour.
QPainterPath windows()
{
    QPainterPath p;
    p.moveTo(78, 44);
    p.cubicTo(96, 28, 114, 20, 146, 19);
    p.lineTo(146, 44);
    p.closeSubpath();
    p.moveTo(154, 19);
    p.cubicTo(186, 19, 204, 28, 222, 44);
    p.lineTo(154, 44);
    p.closeSubpath();
    return p;
}

} // namespace

QPixmap TFrmStartup::picture()
{
    QPixmap pm(kWidth, kHeight);
    pm.fill(Qt::black);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);

    // A soft light behind the car and a floor line.
    QRadialGradient glow(QPointF(kWidth / 2.0, 250), 260);
    glow.setColorAt(0, QColor(20, 70, 76));
    glow.setColorAt(1, Qt::black);
    g.fillRect(pm.rect(), glow);
    QLinearGradient floor(40, 0, kWidth - 40, 0);
    floor.setColorAt(0, Qt::black);
    floor.setColorAt(0.5, QColor(181, 232, 227));
    floor.setColorAt(1, Qt::black);
    g.fillRect(QRectF(40, 300, kWidth - 80, 1.5), floor);

    g.save();
    // Centres the box of 300: (590 - 300) / 2 = 145 from the left. The wheels reach down to 200 +
    // 78 + 17 = 295, just above the floor line at 300.
    g.translate((kWidth - 300) / 2.0, 200);
    QLinearGradient body(0, 10, 0, 80);
    body.setColorAt(0, QColor(60, 150, 160));
    body.setColorAt(1, QColor(12, 48, 56));
    g.setPen(QPen(QColor(181, 232, 227), 2));
    g.setBrush(body);
    g.drawPath(carOutline());
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(200, 240, 236, 170));
    g.drawPath(windows());
    g.setBrush(QColor(30, 30, 30));
    g.setPen(QPen(QColor(181, 232, 227), 2));
    g.drawEllipse(QPointF(76, 78), 17, 17);
    g.drawEllipse(QPointF(226, 78), 17, 17);
    // Undoes the shift; the texts below are placed from the corner of the picture.
    g.restore();

    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(34);
    drawThickText(g, QRect(0, 62, kWidth, 50), QStringLiteral("晨帆汽车美容快修管理系统"), title, Qt::white);
    QFont sub = title;
    sub.setPixelSize(18);
    g.setFont(sub);
    g.setPen(QColor(181, 232, 227));
    g.drawText(QRect(0, 118, kWidth, 30), Qt::AlignCenter, QStringLiteral("2011 标准版 SQL"));
    QFont small = sub;
    small.setPixelSize(12);
    g.setFont(small);
    g.setPen(QColor(150, 150, 150));
    g.drawText(QRect(0, 330, kWidth, 24), Qt::AlignCenter, QStringLiteral("结算 · 工单 · 会员卡 · 库存 · 财务统计"));
    return pm;
}

TFrmStartup::TFrmStartup(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), m_picture(picture())
{
    setObjectName(QStringLiteral("FrmStartup"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void TFrmStartup::paintEvent(QPaintEvent *)
{
    QPainter(this).drawPixmap(0, 0, m_picture);
}

// Blocks the calling thread for the whole time. No events are handled during the sleep, so the
// window has to be painted before it; the splash disappears on return.
void ShowStartupSplash()
{
    TFrmStartup splash;
    splash.show();
    splash.repaint();
    QCoreApplication::processEvents();
    QThread::msleep(kSplashMinimumMs);
}

} // namespace qz
