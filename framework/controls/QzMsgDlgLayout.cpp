/*
 * Computes the rectangles of a message box from sizes measured beforehand, touching no window. The
 * steps depend on their order: the text width sets the form width, the screen limit may narrow
 * both, the text height follows from that, and the buttons are placed under it and centred last.
 */
#include "framework/controls/QzMsgDlgLayout.h"

#include <algorithm>

namespace qz {

namespace {
constexpr int kLabelTop = 8;
constexpr int kIconLeft = 10;
constexpr int kIconTop = 10;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
constexpr int kButtonStep = 85;
constexpr int kMargin = 8;
} // namespace

QStringList MsgDlgButtons(QStringList captions)
{
    // Only empty captions at the end go: "A", "", "" leaves "A", while "", "B" keeps both.
    while (!captions.isEmpty() && captions.last().isEmpty())
        captions.removeLast();
    if (captions.isEmpty())
        captions << QStringLiteral("确定");
    return captions;
}

MsgDlgLayout LayoutMsgDlg(const MsgDlgLayoutInput &in)
{
    MsgDlgLayout out;
    out.form = in.newFormSize;

    int labelLeft = kMargin;
    // Without a picture the image still counts as 1 x 1 in the height.
    int imageHeight = 1;
    if (!in.iconSize.isEmpty()) {
        out.icon = QRect(QPoint(kIconLeft, kIconTop), in.iconSize);
        labelLeft = out.icon.left() + out.icon.width() + 10;
        imageHeight = in.iconSize.height();
    }

    int widest = 0;
    for (int w : in.lineWidths)
        widest = std::max(widest, w);
    const int lines = int(in.lineWidths.size());
    int labelWidth = widest;
    if (widest > 0)
        out.form.setWidth(widest + labelLeft + 18);

    const int maxWidth = int(in.screenWidth * 0.6);
    int textHeight = 0;
    if (maxWidth < out.form.width()) {
        // The label loses what the form loses. On a screen 1000 wide the limit is 600; text of 700
        // without an icon makes the form 726, so the label becomes 700 - 126 = 574.
        labelWidth = widest - (out.form.width() - maxWidth);
        out.wordWrap = true;
        textHeight = in.wrappedHeight ? in.wrappedHeight(labelWidth) : lines * in.lineHeight;
        out.form.setWidth(maxWidth);
    } else {
        textHeight = lines * in.lineHeight;
    }
    // Without text the form keeps the height it was given, even with an icon.
    if (textHeight > 0)
        out.form.setHeight(std::max(textHeight, imageHeight) + 40);
    out.label = QRect(labelLeft, kLabelTop, labelWidth, textHeight);

    out.buttons = MsgDlgButtons(in.buttons);
    const int count = int(out.buttons.size());
    // Taken before the 60 for the button row is added, so the buttons start below the text area.
    const int top = out.form.height();
    for (int i = 0; i < count; ++i)
        out.buttonRects << QRect(kMargin + i * kButtonStep, top, kButtonWidth, kButtonHeight);

    // Three buttons need 8 + 255 + 8 = 271; a form 471 wide moves them right by 100.
    const int row = kMargin + kButtonStep * count + kMargin;
    out.form.setHeight(out.form.height() + 60);
    if (out.form.width() < row) {
        out.form.setWidth(row);
    } else {
        const int shift = (out.form.width() - row) / 2;
        for (QRect &r : out.buttonRects)
            r.translate(shift, 0);
    }
    return out;
}

} // namespace qz
