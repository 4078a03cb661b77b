#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <functional>

namespace qz {

// The geometry of the framework's message dialog, computed from measured
// text so it can be checked without a screen. Sizes are the dialog's size.
struct MsgDlgLayoutInput {
    QList<int> lineWidths;       // measured width of each message line
    int lineHeight = 0;          // text height of "W" in the dialog's font
    QSize iconSize;              // the picture's size; empty: no picture
    int screenWidth = 0;
    QSize newFormSize{320, 240}; // what a new empty form measures
    // Height of the message word-wrapped to the given width.
    std::function<int(int width)> wrappedHeight;
    QStringList buttons;         // captions as given (trailing empty ones dropped)
};

struct MsgDlgLayout {
    QSize form;
    QRect label;                 // the message text
    bool wordWrap = false;
    QRect icon;                  // null when there is no picture
    QStringList buttons;         // the captions shown, never empty
    QList<QRect> buttonRects;
};

// The caption list the dialog shows: trailing empty captions dropped, and
// the single caption "确定" when none is left.
QStringList MsgDlgButtons(QStringList captions);

MsgDlgLayout LayoutMsgDlg(const MsgDlgLayoutInput &in);

} // namespace qz
