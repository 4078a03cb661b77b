// The control half of the XP painter: the kinds the painter hooks on a form
// drawn with the derived colours or, in the true style, the fixed set.

#include "framework/controls/widgets/QzXPMenu.h"
#include "framework/controls/widgets/QzXPStyle.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QStyleOption>
#include <QToolButton>
#include <QFontMetrics>
#include <QImage>
#include <algorithm>

namespace qz {

namespace {

QColor qc(TColor c)
{
    return ColorToQColor(c);
}

// Reads the palette's current colour group, so the answer follows the widget's enabled and active
// state.
TColor colorOf(const QWidget *w, QPalette::ColorRole role)
{
    return QColorToColor(w->palette().color(role));
}

// A widget without a parent stands in for its own parent here.
TColor parentColor(const QWidget *w)
{
    return colorOf(w->parentWidget() ? w->parentWidget() : w, QPalette::Window);
}

// Focus counts as hot here, unlike in the button, combo box and tool button code, where hot means
// the mouse alone.
bool isHot(const QStyleOption *opt)
{
    return (opt->state & QStyle::State_Enabled) &&
           ((opt->state & QStyle::State_MouseOver) || (opt->state & QStyle::State_HasFocus));
}

void outline(QPainter *p, const QRect &r, const QColor &color)
{
    p->save();
    p->setPen(color);
    p->setBrush(Qt::NoBrush);
    // A one-pixel pen draws drawRect one pixel past the right and bottom edges, so the rectangle
    // is shrunk to keep the line inside r.
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->restore();
}

} // namespace

// The painter's switch turns the fixed colours on for its controls, and the tag XPTagDerivedColors
// takes a single widget out again.
bool XPStyle::trueStyle(const QWidget *w) const
{
    return m_painter->ControlUseTrueXPStyle() && XPTagOf(w) != XPTagDerivedColors;
}

// Draws the panels and indicators of the hooked controls. True means the element is finished;
// false, as for a negative tag or a kind not handled here, leaves it to the base style. The
// derived colours are fetched anew on each call, so a changed palette or property shows at the
// next paint.
bool XPStyle::drawControlFrame(PrimitiveElement pe, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (XPTagOf(w) < 0)
        return false;
    const XPDerivedColors c = m_painter->RefreshColors(w);
    const bool tru = trueStyle(w);
    const bool enabled = opt->state & State_Enabled;
    const bool hot = isHot(opt);
    const bool down = opt->state & State_Sunken;

    if (pe == PE_PanelLineEdit && qobject_cast<const QLineEdit *>(w)) {
        const auto *f = qstyleoption_cast<const QStyleOptionFrame *>(opt);
        p->fillRect(opt->rect, tru ? qc(m_painter->BtnSurfaceNormalColor) : opt->palette.color(QPalette::Base));
        // An edit without a border still gets an outline, but when idle it has the parent's colour
        // and disappears into the surroundings. When hot it appears in a paler tint, 80 instead of
        // 60 percent towards white.
        const bool bordered = f && f->lineWidth > 0;
        TColor frame = hot ? BlendToWhite(c.selectFrame, bordered ? 60 : 80)
                           : (bordered ? ShadeDown(parentColor(w), 60) : parentColor(w));
        outline(p, opt->rect, qc(frame));
        return true;
    }
    if ((pe == PE_IndicatorCheckBox && qobject_cast<const QCheckBox *>(w)) ||
        (pe == PE_IndicatorRadioButton && qobject_cast<const QRadioButton *>(w))) {
        const bool radio = pe == PE_IndicatorRadioButton;
        // The square in the control's colour, the mark 2 pixels in.
        p->fillRect(opt->rect, opt->palette.color(QPalette::Window));
        // The right and bottom insets are one larger because the outline reaches a pixel past the
        // rectangle. In a 13 x 13 indicator the rectangle is 2 to 9, the outline covers 2 to 10,
        // and two pixels stay clear on each side.
        const QRect box = opt->rect.adjusted(2, 2, -3, -3);
        // The fixed style knows only pressed and normal. With derived colours pressed wins over
        // hot, and hot over the widget's base colour.
        TColor fill = tru ? (down ? m_painter->BtnSurfaceDownColor : m_painter->BtnSurfaceNormalColor)
                          : (down ? c.checkedFillSelected : (hot ? c.selectFill : colorOf(w, QPalette::Base)));
        // The undecided state overrides the fill chosen above, even while the box is pressed.
        if (!tru && (opt->state & State_NoChange))
            fill = clSilver;
        const TColor frame = tru ? (enabled ? m_painter->BtnOutLineBorderColor : m_painter->ControlDisabledBorderColor)
                                 : (hot ? c.selectFrame : QColorToColor(w->palette().color(QPalette::Mid)));
        p->save();
        // Smoothing is for circles only; on the square it would blur the straight lines.
        p->setRenderHint(QPainter::Antialiasing, radio);
        p->setPen(qc(frame));
        p->setBrush(qc(fill));
        radio ? p->drawEllipse(box) : p->drawRect(box);
        // The fixed style keeps its outer frame when hot and adds a second border one pixel
        // further in; the derived colours change the frame itself.
        if (tru && hot) {
            p->setPen(qc(m_painter->BtnInnerBorderMoveColor));
            p->setBrush(Qt::NoBrush);
            radio ? p->drawEllipse(box.adjusted(1, 1, -1, -1)) : p->drawRect(box.adjusted(1, 1, -1, -1));
        }
        // Disabled is tested first, so a disabled mark looks the same in both styles.
        const QColor mark = !enabled ? qc(c.disabled)
                            : tru    ? qc(m_painter->RdoChkControlChkColor)
                            : down   ? opt->palette.color(QPalette::Base)
                                     : opt->palette.color(QPalette::Highlight);
        if (opt->state & State_On) {
            if (radio) {
                p->setPen(Qt::NoPen);
                p->setBrush(mark);
                p->drawEllipse(box.adjusted(tru ? 4 : 2, tru ? 4 : 2, tru ? -4 : -2, tru ? -4 : -2));
            } else {
                // The tick: three passes, each one pixel higher.
                p->setPen(mark);
                // The tick is placed from the lower left corner with fixed offsets, so it does not
                // grow with the box.
                const QPoint b = box.bottomLeft() + QPoint(tru ? 1 : 0, 0);
                for (int i = 0; i < 3; ++i)
                    p->drawPolyline(QPolygon{b + QPoint(2, -5 - i), b + QPoint(4, -3 - i), b + QPoint(9, -8 - i)});
            }
        } else if (!radio && (opt->state & State_NoChange)) {
            // A filled rectangle has no extra pixel on the right and bottom, hence the uneven
            // insets: with the box at 2 to 9 the square covers 5 to 7, the middle of the outline
            // at 2 to 10.
            p->fillRect(box.adjusted(3, 3, -2, -2), tru ? qc(m_painter->RdoChkControlChkColor) : QColor(128, 128, 128));
        }
        p->restore();
        return true;
    }
    if (pe == PE_PanelButtonCommand && qobject_cast<const QPushButton *>(w)) {
        const bool focused = opt->state & State_HasFocus;
        const bool mouseOver = (opt->state & State_MouseOver) && enabled;
        const QRect r = opt->rect.adjusted(0, 0, -1, -1);
        // The bitmap button is recognised by class name, so renaming the class would silently give
        // it the general corner size.
        const int arc = w->inherits("qz::TQZBitBtn") && !tru ? 4 : m_painter->BtnRoundArc;
        p->save();
        // The corners outside the rounded outline have to show the parent's colour, so the whole
        // rectangle is filled before the shape is drawn.
        p->fillRect(opt->rect, qc(parentColor(w)));
        p->setRenderHint(QPainter::Antialiasing);
        if (tru) {
            p->setPen(qc(enabled ? m_painter->BtnOutLineBorderColor : m_painter->ControlDisabledBorderColor));
            p->setBrush(qc(down ? m_painter->BtnSurfaceDownColor : m_painter->BtnSurfaceNormalColor));
            p->drawRoundedRect(r, arc / 2.0, arc / 2.0);
            // A line two pixels above the bottom edge shades the surface; it is shortened by half
            // the corner size at both ends to stay clear of the curves.
            p->setPen(qc(down ? m_painter->BtnSurfaceDownBottomLineColor : m_painter->BtnSurfaceBottomLineColor));
            p->drawLine(r.left() + arc / 2, r.bottom() - 2, r.right() - arc / 2, r.bottom() - 2);
            // Mouse and focus share the two inner rings, and the mouse colour wins when both
            // apply.
            if (mouseOver || focused) {
                const TColor inner = mouseOver ? m_painter->BtnInnerBorderMoveColor : m_painter->BtnInnerBorderFocusColor;
                p->setBrush(Qt::NoBrush);
                p->setPen(qc(inner));
                p->drawRoundedRect(r.adjusted(1, 1, -1, -1), arc / 4.0, arc / 4.0);
                p->setPen(qc(TColor(inner.value + (mouseOver ? 131584 : 131586))));
                p->drawRoundedRect(r.adjusted(2, 2, -2, -2), arc / 4.0, arc / 4.0);
            }
        } else {
            // Mouse and focus give the same frame colour, while the fill below changes for the
            // mouse alone. CE_PushButtonLabel uses the same fill under an embossed caption, so the
            // two have to stay equal.
            const TColor state = (mouseOver || focused) ? BlendToWhite(c.selectFrame, 60)
                                                        : QColorToColor(w->palette().color(QPalette::Mid));
            p->setPen(qc(BlendToWhite(state, 30)));
            p->setBrush(qc(mouseOver ? BlendToWhite(colorOf(w, QPalette::Button), 60) : c.iconColumn));
            p->drawRoundedRect(r, arc / 2.0, arc / 2.0);
            p->setPen(qc(ShadeDown(state, 50)));
            // Shading the top and left edges looks sunken, shading the bottom and right ones
            // raised. A button held down while the pointer has left it goes back to raised.
            if (down && mouseOver) {
                p->drawLine(r.left() + 1, r.top() + 1, r.right() - 1, r.top() + 1);
                p->drawLine(r.left() + 1, r.top() + 1, r.left() + 1, r.bottom() - 1);
            } else {
                p->drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
                p->drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
            }
        }
        p->restore();
        return true;
    }
    if (pe == PE_FrameGroupBox && qobject_cast<const QGroupBox *>(w)) {
        const TColor base = parentColor(w);
        // The light outline lies one pixel down and to the right and is drawn first, so the dark
        // one covers it where they cross and the pair looks engraved.
        outline(p, opt->rect.adjusted(1, 1, 0, 0), qc(BlendToWhite(base, 60)));
        outline(p, opt->rect.adjusted(0, 0, -1, -1), qc(ShadeDown(base, 60)));
        return true;
    }
    return false;
}

// Draws the frames of text edits and the labels of buttons. The result says whether the base style
// may still draw: the plain default button paints its embossing here and returns false so that its
// caption follows on top.
bool XPStyle::drawControlShape(ControlElement ce, const QStyleOption *opt, QPainter *p, const QWidget *w) const
{
    if (XPTagOf(w) < 0)
        return false;
    const XPDerivedColors c = m_painter->RefreshColors(w);
    if (ce == CE_ShapedFrame && (qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w))) {
        // Memo and rich edit: the 3-D look gives way to a one-pixel frame on
        // the outer edge, the rest of the border in the control's colour.
        const auto *f = qstyleoption_cast<const QStyleOptionFrame *>(opt);
        const auto *frame = qobject_cast<const QFrame *>(w);
        // Without a frame width there is no border area to replace.
        if (!f || !frame || frame->frameWidth() <= 0)
            return false;
        const bool rich = qobject_cast<const QTextEdit *>(w);
        const bool bordered = frame->frameShape() != QFrame::NoFrame;
        // The paler 80 percent tint is left for a plain text edit without a frame shape; a rich
        // edit gets 60 either way.
        const TColor hotColor = BlendToWhite(c.selectFrame, rich || bordered ? 60 : 80);
        const TColor idle = bordered ? ShadeDown(parentColor(w), 60) : parentColor(w);
        p->fillRect(opt->rect, opt->palette.color(QPalette::Base));
        outline(p, opt->rect, qc(isHot(opt) ? hotColor : idle));
        return true;
    }
    // Tested before the general push button branch, which a bitmap button therefore does not
    // reach: this branch returns in each case.
    if (ce == CE_PushButtonLabel && w->inherits("qz::TQZBitBtn")) {
        // A bitmap button's glyph and caption are laid out as a speed
        // button's; the default one's caption is embossed.
        const auto *b = qstyleoption_cast<const QStyleOptionButton *>(opt);
        if (!b)
            return false;
        const bool enabled = opt->state & State_Enabled;
        const bool mouseDown = opt->state & State_Sunken;
        const bool hot = (opt->state & State_MouseOver) && enabled;
        GlyphFace face;
        face.rect = opt->rect;
        face.icon = b->icon;
        face.iconSize = b->iconSize;
        face.text = b->text;
        face.font = w->font();
        face.rightToLeft = opt->direction == Qt::RightToLeft;
        face.enabled = enabled;
        face.hot = hot;
        face.mouseDown = mouseDown;
        face.down = opt->state & State_On;
        // Embossing needs the colour it is drawn on, so this repeats the choice of surface made
        // for PE_PanelButtonCommand. For other buttons embossOver stays unset and drawGlyphFace
        // leaves the passes out.
        if (b->features & QStyleOptionButton::DefaultButton)
            face.embossOver = trueStyle(w) ? (mouseDown ? m_painter->BtnSurfaceDownColor : m_painter->BtnSurfaceNormalColor)
                              : hot        ? BlendToWhite(colorOf(w, QPalette::Button), 60)
                                           : c.iconColumn;
        p->save();
        drawGlyphFace(face, p, w, c);
        p->restore();
        return true;
    }
    if (ce == CE_PushButtonLabel && qobject_cast<const QPushButton *>(w)) {
        // The default button's caption is embossed; the base style then
        // draws the caption itself over the passes.
        const auto *b = qstyleoption_cast<const QStyleOptionButton *>(opt);
        // With an icon the base style places the caption beside it, so passes centred on the whole
        // rectangle would not lie under the text.
        if (!b || !(b->features & QStyleOptionButton::DefaultButton) || !b->icon.isNull() || b->text.isEmpty())
            return false;
        const bool down = opt->state & State_Sunken;
        const bool mouseOver = (opt->state & State_MouseOver) && (opt->state & State_Enabled);
        const TColor under = trueStyle(w) ? (down ? m_painter->BtnSurfaceDownColor : m_painter->BtnSurfaceNormalColor)
                             : mouseOver   ? BlendToWhite(colorOf(w, QPalette::Button), 60)
                                           : c.iconColumn;
        p->save();
        p->setFont(w->font());
        drawEmbossed(p, opt->rect, Qt::AlignCenter | Qt::TextShowMnemonic, b->text, under);
        p->restore();
        return false;
    }
    return false;
}

// Draws combo boxes, group boxes and tool buttons as a whole, with the same meaning of the result
// as in drawControlFrame. Focus is kept apart from hot here because the combo box shows the two
// differently.
bool XPStyle::drawComplexShape(ComplexControl cc, const QStyleOptionComplex *opt, QPainter *p, const QWidget *w) const
{
    if (XPTagOf(w) < 0)
        return false;
    const XPDerivedColors c = m_painter->RefreshColors(w);
    const bool tru = trueStyle(w);
    const bool enabled = opt->state & State_Enabled;
    const bool hot = (opt->state & State_MouseOver) && enabled;
    const bool focused = opt->state & State_HasFocus;
    const bool down = opt->state & State_Sunken;

    if (cc == CC_ComboBox && qobject_cast<const QComboBox *>(w)) {
        const auto *combo = qobject_cast<const QComboBox *>(w);
        // The open list is read from the popup view, as the button shows it with a colour of its
        // own, ahead of pressed and hot.
        const bool dropped = combo->view() && combo->view()->isVisible();
        const QRect r = opt->rect;
        p->fillRect(r, qc(parentColor(w)));
        p->fillRect(r.adjusted(1, 1, -1, -1), opt->palette.color(QPalette::Base));
        // A disabled combo box falls through to the last two cases, since hot requires an enabled
        // control; without focus its frame merges with the base colour.
        TColor frame = tru && enabled ? m_painter->BtnOutLineBorderColor
                       : hot          ? c.selectFrame
                       : focused      ? BlendToWhite(c.selectFrame, 60)
                                      : colorOf(w, QPalette::Base);
        outline(p, r, qc(frame));
        // The button is as wide as a scroll bar plus one pixel and stays inside the frame. With r
        // from 0 to 99 and bw 17 it covers 82 to 98, leaving 99 to the outline; right to left it
        // starts at 1.
        const int bw = proxy()->pixelMetric(PM_ScrollBarExtent, opt, w) + 1;
        const bool rtl = opt->direction == Qt::RightToLeft;
        const QRect button = rtl ? QRect(r.left() + 1, r.top() + 1, bw, r.height() - 2)
                                 : QRect(r.right() - bw, r.top() + 1, bw, r.height() - 2);
        if (tru) {
            p->fillRect(button, qc(m_painter->BtnSurfaceNormalColor));
            const TColor inner = dropped ? m_painter->ComboboxDroppedColor
                                 : down  ? m_painter->BtnSurfaceDownColor
                                 : hot   ? m_painter->ComboboxSurfaceMoveColor
                                         : m_painter->BtnInnerBorderFocusColor;
            // The inset leaves a one-pixel ring of the normal surface around the inner colour.
            p->fillRect(button.adjusted(1, 1, -1, -1), qc(inner));
            p->save();
            p->setRenderHint(QPainter::Antialiasing);
            p->setPen(QPen(qc(m_painter->ComboBoxChkColor), 2));
            const QPoint m = button.center();
            p->drawPolyline(QPolygon{m + QPoint(-4, -2), m + QPoint(0, 2), m + QPoint(4, -2)});
            p->restore();
        } else {
            // An open list wins over the mouse, and the mouse over focus.
            const TColor fill = dropped ? c.checkedFillSelected : hot ? c.selectFill : focused ? c.checkedFill
                                                                                                : colorOf(w, QPalette::Button);
            p->fillRect(button, qc(fill));
            // A strip of the control's colour keeps the text off the button,
            // with a line in the frame colour along the button.
            const QRect strip = rtl ? QRect(button.right() + 1, button.top(), 5, button.height())
                                    : QRect(button.left() - 5, button.top(), 5, button.height());
            p->fillRect(strip, opt->palette.color(QPalette::Base));
            // The line takes the strip's column next to the button, which is its left one when the
            // layout runs right to left.
            p->fillRect(rtl ? QRect(strip.left(), strip.top(), 1, strip.height())
                            : QRect(strip.right(), strip.top(), 1, strip.height()),
                        qc(frame));
            p->setPen(enabled ? Qt::black : Qt::white);
            // The arrow is three rows of 5, 3 and 1 pixels. It starts near the middle but at most
            // 10 pixels down, so in a tall combo box it stays near the top: a button 18 high gives
            // min(10, 8) = 8.
            const int x = button.center().x(), y = button.top() + std::min(10, button.height() / 2 - 1);
            p->drawLine(x - 2, y, x + 2, y);
            p->drawLine(x - 1, y + 1, x + 1, y + 1);
            p->drawPoint(x, y + 2);
        }
        return true;
    }
    if (cc == CC_GroupBox && qobject_cast<const QGroupBox *>(w)) {
        // A flat frame from half the caption's height down, with a light
        // inner line when the box is 3-D; the caption 9 pixels in from its
        // side over a gap in the frame. A checkable box keeps the base look.
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(opt);
        // Returning before anything is painted lets the base style draw the check box, caption and
        // frame together.
        if (!box || (box->subControls & SC_GroupBoxCheckBox))
            return false;
        const TColor base = colorOf(w, QPalette::Window);
        const QFontMetrics fm(w->font());
        const bool hasCaption = !box->text.isEmpty();
        // The frame's top line runs through the middle of the caption; without one it lies on the
        // upper edge.
        const int top = hasCaption ? fm.height() / 2 : 0;
        const QRect frame = opt->rect.adjusted(0, top, 0, 0);
        const bool flat = box->features & QStyleOptionFrame::Flat;
        if (!flat)
            outline(p, frame.adjusted(1, 1, 0, 0), qc(BlendToWhite(base, 60)));
        // A flat box has this single line on its full rectangle. A 3-D one gives up a pixel on the
        // right and bottom, where the light outline drawn before shows.
        outline(p, frame.adjusted(0, 0, flat ? 0 : -1, flat ? 0 : -1), qc(ShadeDown(base, 60)));
        if (hasCaption) {
            // The ampersands are removed for measuring because the drawing below shows them as
            // underlines; counting them would make the gap too wide.
            const int tw = fm.horizontalAdvance(QString(box->text).remove(QLatin1Char('&')));
            const bool rtl = opt->direction == Qt::RightToLeft;
            // Both sides leave 9 pixels free. In a box from 0 to 199 a caption 50 wide starts at
            // 9, or at 199 - 9 - 50 + 1 = 141 from right to left, ending at 190.
            const QRect text(rtl ? opt->rect.right() - 9 - tw + 1 : opt->rect.left() + 9, opt->rect.top(), tw,
                             fm.height());
            // Painted after the frame, since it erases the piece of the line behind the caption,
            // with two pixels to spare at each end.
            p->fillRect(text.adjusted(-2, 0, 2, 0), qc(base));
            p->setPen(opt->palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
            p->setFont(w->font());
            p->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextDontClip, box->text);
        }
        return true;
    }
    if (cc == CC_ToolButton && qobject_cast<const QToolButton *>(w)) {
        const auto *o = qstyleoption_cast<const QStyleOptionToolButton *>(opt);
        if (!o || w->isHidden())
            return false;
        const bool on = o->state & State_On;
        // Checked and hot combine into four surfaces; the fixed style replaces them below and
        // looks only at whether the button is pressed.
        TColor surface = on ? (hot ? c.checkedFillSelected : c.checkedFill) : (hot ? c.selectFill : c.iconColumn);
        if (tru)
            surface = down ? m_painter->BtnSurfaceDownColor : m_painter->BtnSurfaceNormalColor;
        // A missing Transparent property reads as false, so ordinary tool buttons are filled. The
        // fixed style fills in either case.
        if (tru || !w->property("Transparent").toBool()) {
            p->fillRect(o->rect, qc(surface));
        } else if (hot || down || on) {
            // A transparent button keeps what lies under it, darkened by an
            // AND with a light tint of the selection fill.
            p->save();
            p->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            // On screens of 16 bits or less the tint is mixed further towards white, which makes
            // the AND darken less.
            p->fillRect(o->rect, qc(BlendToWhite(c.selectFill, w->depth() <= 16 ? 40 : 20)));
            p->restore();
        }
        // With derived colours an idle button has no outline; in the fixed style the outline is
        // there in each state.
        if (tru)
            outline(p, o->rect, qc(enabled ? m_painter->BtnOutLineBorderColor : m_painter->ControlDisabledBorderColor));
        else if (hot || down || on)
            outline(p, o->rect, qc(c.selectFrame));
        drawSpeedButtonFace(o, p, w, c, hot, down, on);
        return true;
    }
    return false;
}

// Translates a tool button's style option into the face that drawGlyphFace lays out. The caller
// passes its pressed state as mouseDown and its checked state as down, which select different
// cells of a glyph strip. embossOver stays unset, so speed button captions are not embossed.
void XPStyle::drawSpeedButtonFace(const QStyleOptionToolButton *o, QPainter *p, const QWidget *w,
                                  const XPDerivedColors &c, bool hot, bool mouseDown, bool down) const
{
    GlyphFace face;
    face.rect = o->rect;
    face.icon = o->icon;
    face.iconSize = o->iconSize;
    face.iconOnly = o->toolButtonStyle == Qt::ToolButtonIconOnly;
    face.text = o->text;
    face.font = o->font;
    // Text under the icon puts the glyph on top, and each other style puts it on the left; a
    // Layout property on the widget overrides this later.
    face.layout = o->toolButtonStyle == Qt::ToolButtonTextUnderIcon ? XPGlyphLayout::Top : XPGlyphLayout::Left;
    face.rightToLeft = o->direction == Qt::RightToLeft;
    face.enabled = o->state & State_Enabled;
    face.hot = hot;
    face.mouseDown = mouseDown;
    face.down = down;
    drawGlyphFace(face, p, w, c);
}

// Draws glyph and caption for bitmap and speed buttons: it picks the cell and the look, measures
// the text, lets PlaceXPGlyph find the positions and paints shadow, glyph and caption in that
// order. Font and pen are left changed, so a caller that needs them back saves the painter first,
// as drawControlShape does.
void XPStyle::drawGlyphFace(const GlyphFace &g, QPainter *p, const QWidget *w, const XPDerivedColors &c) const
{
    // The glyph: a strip of cells in the "Glyph" property ("NumGlyphs"
    // cells), else the button's icon as one cell.
    const QImage strip = w->property("Glyph").value<QImage>();
    // A missing NumGlyphs property converts to 0, and the lower limit makes that a single cell.
    const int cells = std::max(1, w->property("NumGlyphs").toInt());
    const int cell = XPGlyphCell(cells, g.enabled, g.mouseDown, g.down);
    const bool high = IsHighColor(w->depth());
    // Drawn as a menu picture: greyed when disabled unless the strip has a
    // disabled cell, shadowed when hot, dimmed when idle on high colour.
    TQZXPMenu::PictureLook look = TQZXPMenu::PictureLook::Plain;
    // Cell 1 for a disabled button means that the strip brings its own disabled picture, which
    // must not be greyed a second time. XPGlyphCell gives 0 for a one-cell strip, and that picture
    // is greyed here.
    if (!g.enabled)
        look = cell == 1 ? TQZXPMenu::PictureLook::Plain : TQZXPMenu::PictureLook::Grayed;
    else if (!g.hot && !g.down && high)
        look = TQZXPMenu::PictureLook::Dimmed;
    // A checked button gets no shadow even when hot.
    const bool shadowed = g.enabled && g.hot && !g.down;
    const TColor shadowColor = ShadeDown(c.selectFill, 50);
    // Makes the same glyph in a requested look, so that picture and shadow come from one source.
    // The strip goes before the icon, and with neither the empty pixmap tells the code below that
    // there is no glyph.
    auto glyphIn = [&](TQZXPMenu::PictureLook l) {
        if (!strip.isNull())
            return m_painter->glyphPicture(strip, cells, cell, l, shadowColor);
        if (g.icon.isNull())
            return QPixmap();
        // The icon may have nothing as large as asked for, and actualSize gives the size it can
        // really deliver.
        return m_painter->picture(g.icon, g.icon.actualSize(g.iconSize), l, shadowColor);
    };
    const QPixmap glyph = glyphIn(look);
    // An icon-only button without a picture shows its text after all, or it would be blank.
    const bool withText = !g.iconOnly || glyph.isNull();
    const QString text = withText ? g.text : QString();
    const QFontMetrics fm(g.font);
    const QSize textSize = text.isEmpty() ? QSize() : fm.size(Qt::TextShowMnemonic, text);
    XPGlyphLayout layout = g.layout;
    const QVariant named = w->property("Layout");
    // The property's number is an XPGlyphLayout value, 0 for Left to 3 for Bottom; the clamp keeps
    // others inside the enumeration, so 7 becomes Bottom.
    if (named.isValid())
        layout = XPGlyphLayout(std::clamp(named.toInt(), 0, 3));
    const QVariant spacing = w->property("Spacing");
    // The size in device-independent pixels matches the painter's coordinates; on a high-density
    // screen the pixmap's raw size would be too large. Without a Spacing property the gap is 4,
    // and the right-to-left swap also applies to a layout named by the property.
    const XPGlyphPlace place = PlaceXPGlyph(g.rect, glyph.isNull() ? QSize() : glyph.deviceIndependentSize().toSize(),
                                            textSize, layout, spacing.isValid() ? spacing.toInt() : 4, g.rightToLeft);
    if (!glyph.isNull()) {
        // The shadow goes down first, two pixels right and below, so that the glyph covers all but
        // its edge. It is not part of the measured size.
        if (shadowed)
            p->drawPixmap(place.glyph + QPoint(2, 2), glyphIn(TQZXPMenu::PictureLook::Shadow));
        p->drawPixmap(place.glyph, glyph);
    }
    if (!text.isEmpty()) {
        p->setFont(g.font);
        // The embossing has to lie under the caption, and the pen is set after it so that the
        // caption gets its own colour whatever the passes used.
        if (g.embossOver)
            drawEmbossed(p, place.text, Qt::AlignCenter | Qt::TextShowMnemonic, text, *g.embossOver);
        p->setPen(qc(g.enabled ? c.caption : c.disabled));
        p->drawText(place.text, Qt::AlignCenter | Qt::TextShowMnemonic, text);
    }
}

} // namespace qz
