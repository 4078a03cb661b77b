/*
 * Sends message requests to the installed service, or to a headless one that answers at once
 * without showing anything. The shorthands go through showMessage, which builds a MessageRequest
 * and hands it to MessageService::current(), so install() changes who answers them all.
 */
#include "platform/MessageService.h"

#include <QStringList>

namespace qz {

namespace {

class HeadlessMessages : public MessageService {
public:
    int show(const MessageRequest &request) override { return defaultAnswer(request); }
};

HeadlessMessages g_headless;
MessageService *g_current = nullptr;

} // namespace

int defaultAnswer(const MessageRequest &request)
{
    if (request.defaultButton != MsgNone)
        return request.defaultButton;
    if (!request.choices.isEmpty())
        return MsgChoice(0);
    // Tests the bits from the lowest up: MsgYes | MsgNo is 0xC, and 0x4 (MsgYes) is found first.
    for (int b = 1; b <= MsgClose; b <<= 1)
        if (request.buttons & b)
            return b;
    return MsgNone;
}

MessageService &MessageService::current()
{
    return g_current ? *g_current : static_cast<MessageService &>(g_headless);
}

// The service must stay alive until another one or nullptr is installed, because current()
// dereferences this pointer.
void MessageService::install(MessageService *service)
{
    g_current = service;
}

int showMessage(const QString &caption, const QString &text, MsgKind kind, int buttons, int defaultButton)
{
    MessageRequest r;
    r.caption = caption;
    r.text = text;
    r.kind = kind;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return MessageService::current().show(r);
}

void inform(const QString &caption, const QString &text)
{
    showMessage(caption, text, MsgKind::Information);
}

void warn(const QString &caption, const QString &text)
{
    showMessage(caption, text, MsgKind::Warning);
}

void error(const QString &caption, const QString &text)
{
    showMessage(caption, text, MsgKind::Error);
}

// Any answer other than MsgYes counts as No, including MsgNone from a dialog closed without a
// choice.
bool askYesNo(const QString &caption, const QString &text, bool defaultNo)
{
    return showMessage(caption, text, MsgKind::Confirmation, MsgYes | MsgNo, defaultNo ? MsgNo : MsgYes) == MsgYes;
}

bool askOkCancel(const QString &caption, const QString &text, bool defaultCancel)
{
    return showMessage(caption, text, MsgKind::Confirmation, MsgOk | MsgCancel,
                       defaultCancel ? MsgCancel : MsgOk) == MsgOk;
}

int ScriptedMessages::show(const MessageRequest &request)
{
    // Recorded before answering, so a responder already finds the request in requests(). While a
    // responder is set, queued answers stay untouched.
    m_requests << request;
    if (m_responder)
        return m_responder(request);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return defaultAnswer(request);
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const auto &r : m_requests)
        out << r.text;
    return out;
}

} // namespace qz
