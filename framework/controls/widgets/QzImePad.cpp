/*
 * Draws and runs a popup list of numbered candidates that opens without taking the focus. Once the
 * item list is filled, ShowAt fits the width to it and ImePadPosition places it. Mouse moves then
 * change the highlighted number, which paintEvent shows in red and ItemIndex reports. Painting and
 * mouse handling both count in bands of RowHeight with the caption as the first, so their
 * arithmetic must change together.
 */
#include "framework/controls/widgets/QzImePad.h"

#include "framework/controls/widgets/QzDrawUtils.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace qz {

namespace {

// An etched line or frame: a shadow line with a light one beside it.
void drawEtchedLine(QPainter &p, int left, int right, int y, const QPalette &pal)
{
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(left, y, right, y);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(left, y + 1, right, y + 1);
}

void drawEtchedFrame(QPainter &p, const QRect &r, const QPalette &pal)
{
    DrawFrame3D(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Light));
    DrawFrame3D(p, r.adjusted(1, 1, -1, -1), pal.color(QPalette::Light), pal.color(QPalette::Dark));
}

} // namespace

QPoint ImePadPosition(const QPoint &at, const QSize &pad, int fieldHeight, const QRect &screen)
{
    // QRect's bottom and right are inclusive, hence the + 1. On a screen 1080 high, a pad of 190
    // at y 900 under a field of 22 would end at 1090, so it moves up by 212 to 688 and ends at
    // 878, the field's top.
    QPoint pos = at;
    if (pos.y() + pad.height() > screen.bottom() + 1)
        pos.ry() -= pad.height() + fieldHeight;
    if (pos.x() + pad.width() > screen.right() + 1)
        pos.rx() = screen.right() + 1 - pad.width();
    return pos;
}

TQzIMEPad::TQzIMEPad(QWidget *parent)
    : QzCandidatePad(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFont(QFont(QStringLiteral("宋体"), 9));
    // The height fits a full pad: 5 above, nine bands of 20 (caption and eight rows) and 5 below.
    // ShowAt changes only the width.
    resize(200, 190);
    hide();
}

void TQzIMEPad::SetCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void TQzIMEPad::SetEditControl(QWidget *edit)
{
    m_editControl = edit;
}

void TQzIMEPad::Clear()
{
    m_items.clear();
    m_highlighted = 1;
    update();
}

int TQzIMEPad::ItemIndex() const
{
    // The stored number can be 0 or lie past the last row, so it is checked here; with no items
    // lastRow is -1 and even the default 1 gives 0.
    return m_highlighted >= 1 && m_highlighted <= lastRow() + 1 ? m_highlighted : 0;
}

QString TQzIMEPad::Candidate() const
{
    const int i = ItemIndex();
    return i > 0 ? m_items.at(i - 1) : QString();
}

void TQzIMEPad::ShowAt(int x, int y)
{
    const QFontMetrics fm(font());
    int widest = 0;
    for (const QString &item : m_items)
        widest = qMax(widest, fm.horizontalAdvance(item));
    // The text line is 11 narrower than the pad, which leaves 39 pixels for the number in front of
    // the widest candidate.
    resize(widest + 50, height());
    if (isVisible()) {
        update();
        return;
    }
    if (m_items.isEmpty()) {
        hide();
        return;
    }
    QWidget *field = m_editControl ? m_editControl.data() : parentWidget();
    const QPoint at = field ? field->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    QScreen *screen = field ? field->screen() : this->screen();
    move(ImePadPosition(at, size(), field ? field->height() : 0, screen->availableGeometry()));
    show();
}

void TQzIMEPad::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    const QRect r = rect();
    p.fillRect(r, pal.color(QPalette::Button));
    DrawEdge(p, r, false, pal);
    drawEtchedFrame(p, r.adjusted(2, 2, -2, -2), pal);

    const int left = Margin + 2;
    const int right = r.width() - Margin - 3;
    int top = Margin + 2;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(QRect(left, top, right - left, RowHeight), Qt::AlignCenter | Qt::TextSingleLine, m_caption);
    drawEtchedLine(p, left, right, top + RowHeight - 2, pal);

    p.setFont(font());
    const QFontMetrics fm(font());
    for (int row = 0; row <= lastRow(); ++row) {
        top += RowHeight;
        const QRect line(left, top, right - left, RowHeight);
        const QString text = QStringLiteral("·%1: %2").arg(row + 1).arg(m_items.at(row));
        p.setPen(row + 1 == m_highlighted ? Qt::red : Qt::black);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fm.elidedText(text, Qt::ElideRight, line.width()));
        drawEtchedLine(p, left, right, top + RowHeight - 2, pal);
    }
}

void TQzIMEPad::mouseMoveEvent(QMouseEvent *e)
{
    const int y = int(e->position().y());
    // The caption fills band 0, so the quotient is already the 1-based number: y 50 gives 2. With
    // three candidates the limit is 80, and y 80 gives 4, which ItemIndex reports as 0.
    if (y <= lastRow() * RowHeight + 40 && y / RowHeight != m_highlighted) {
        m_highlighted = y / RowHeight;
        update();
    }
}

void TQzIMEPad::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    hide();
    emit picked(ItemIndex());
}

} // namespace qz
