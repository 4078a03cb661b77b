#include "app/shell/widgets/MessageBoxService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qz {

namespace {

struct ButtonMap {
    int ours;
    QMessageBox::StandardButton qt;
};

const ButtonMap kButtons[] = {
    {MsgOk, QMessageBox::Ok},       {MsgCancel, QMessageBox::Cancel},     {MsgYes, QMessageBox::Yes},
    {MsgNo, QMessageBox::No},       {MsgAbort, QMessageBox::Abort},       {MsgRetry, QMessageBox::Retry},
    {MsgIgnore, QMessageBox::Ignore}, {MsgAll, QMessageBox::YesToAll},    {MsgYesToAll, QMessageBox::YesToAll},
    {MsgNoToAll, QMessageBox::NoToAll}, {MsgHelp, QMessageBox::Help},     {MsgClose, QMessageBox::Close},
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
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(iconOf(request.kind), request.caption, text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    for (const ButtonMap &b : kButtons)
        if ((request.buttons & b.ours) && !box.button(b.qt))
            box.addButton(b.qt);
    const int def = defaultAnswer(request);
    for (const ButtonMap &b : kButtons)
        if (b.ours == def && box.button(b.qt))
            box.setDefaultButton(b.qt);
    const auto pressed = QMessageBox::StandardButton(box.exec());
    if (box.clickedButton() == nullptr)
        return MsgNone;
    for (const ButtonMap &b : kButtons)
        if (b.qt == pressed && (request.buttons & b.ours))
            return b.ours;
    return MsgNone;
}

} // namespace qz
