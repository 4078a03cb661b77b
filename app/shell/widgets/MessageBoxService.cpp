/*
 * Shows a MessageRequest as a modal message box and turns the pressed button back into the
 * program's own code. The table kButtons serves all three steps: adding the requested buttons,
 * finding the default one and translating the answer. A request with its own dialog skips all of
 * this.
 */
#include "app/shell/widgets/MessageBoxService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qz {

namespace {

struct ButtonMap {
    int ours;
    QMessageBox::StandardButton qt;
    const char *caption; // as the shop's Chinese desktop names the button
};

// The order counts where two rows share a Qt button. A request with both MsgAll and MsgYesToAll
// gets one button, captioned 全部, and answers MsgAll; with MsgYesToAll alone the MsgAll row is
// passed over and the answer is MsgYesToAll.
const ButtonMap kButtons[] = {
    {MsgOk, QMessageBox::Ok, "确定"},
    {MsgCancel, QMessageBox::Cancel, "取消"},
    {MsgYes, QMessageBox::Yes, "是(&Y)"},
    {MsgNo, QMessageBox::No, "否(&N)"},
    {MsgAbort, QMessageBox::Abort, "中止(&A)"},
    {MsgRetry, QMessageBox::Retry, "重试(&R)"},
    {MsgIgnore, QMessageBox::Ignore, "忽略(&I)"},
    {MsgAll, QMessageBox::YesToAll, "全部(&A)"},
    {MsgYesToAll, QMessageBox::YesToAll, "全是(&A)"},
    {MsgNoToAll, QMessageBox::NoToAll, "全否(&O)"},
    {MsgHelp, QMessageBox::Help, "帮助"},
    {MsgClose, QMessageBox::Close, "关闭"},
};

QMessageBox::Icon iconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Confirmation:
        return QMessageBox::Question;
    case MsgKind::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int MessageBoxService::show(const MessageRequest &request)
{
    // A dialog with its own look (the framework's message dialog) shows itself.
    if (request.present)
        return request.present();
    // Texts carry the old platform's "\r" line breaks.
    QString text = request.text;
    // The pair goes first: replacing the single "\r" first would turn "a\r\nb" into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A message without a caption of its own carries the program's title.
    const QString caption = request.caption.isEmpty() ? QApplication::applicationDisplayName() : request.caption;
    QMessageBox box(iconOf(request.kind), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    for (const ButtonMap &b : kButtons)
        if ((request.buttons & b.ours) && !box.button(b.qt))
            box.addButton(b.qt)->setText(QString::fromUtf8(b.caption));
    // A default that is not among the buttons shown is ignored, leaving the choice to Qt.
    const int def = defaultAnswer(request);
    for (const ButtonMap &b : kButtons)
        if (b.ours == def && box.button(b.qt))
            box.setDefaultButton(b.qt);
    const auto pressed = QMessageBox::StandardButton(box.exec());
    if (box.clickedButton() == nullptr)
        return MsgNone;
    // The requested bits are tested again, so the OK that Qt adds to a box without buttons gives
    // MsgNone.
    for (const ButtonMap &b : kButtons)
        if (b.qt == pressed && (request.buttons & b.ours))
            return b.ours;
    return MsgNone;
}

} // namespace qz
