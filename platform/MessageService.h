#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace qz {

// Every message box of the program goes through the one installed service,
// so tests can answer questions and check what was said. The data layer
// never calls it: it raises, and windows report (save where no caller is
// left to raise to, as when a memory table goes away and its persistent file
// cannot be written).
enum class MsgKind { Information, Warning, Error, Confirmation, Custom };

enum MsgButton : int {
    MsgNone = 0,
    MsgOk = 0x1,
    MsgCancel = 0x2,
    MsgYes = 0x4,
    MsgNo = 0x8,
    MsgAbort = 0x10,
    MsgRetry = 0x20,
    MsgIgnore = 0x40,
    MsgAll = 0x80,
    MsgYesToAll = 0x100,
    MsgNoToAll = 0x200,
    MsgHelp = 0x400,
    MsgClose = 0x800,
};

struct MessageRequest {
    QString caption;
    QString text;
    MsgKind kind = MsgKind::Information;
    int buttons = MsgOk;          // a set of MsgButton
    int defaultButton = MsgNone;  // MsgNone: the first button
    QString style;                // which dialog shows it ("platform", "framework", ...)
    // A dialog with buttons of its own captions (left to right) instead of
    // the standard set: the answer is MsgChoice(index), MsgNone for no choice.
    QStringList choices;
    // How the dialog draws itself when it has its own look (the framework's
    // message dialog). A service that shows windows calls it instead of its
    // own box and returns its answer; a service that only records does not.
    std::function<int()> present;
};

// Answer for the button `index` of a request with its own choices.
constexpr int MsgChoiceBase = 0x10000;
constexpr int MsgChoice(int index) { return MsgChoiceBase + index; }
// The index of a choice answer, -1 for MsgNone or a standard button.
inline int msgChoiceIndex(int answer) { return answer >= MsgChoiceBase ? answer - MsgChoiceBase : -1; }

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows the message and returns the button pressed (MsgNone when the
    // dialog was closed without a choice).
    virtual int show(const MessageRequest &request) = 0;

    // The service in use. Until a window layer installs one, messages are
    // recorded and answered with the default button (headless use).
    static MessageService &current();
    // Installs a service (not owned); nullptr restores the headless default.
    static void install(MessageService *service);
};

// Shorthands used throughout the program.
int showMessage(const QString &caption, const QString &text, MsgKind kind = MsgKind::Information,
                int buttons = MsgOk, int defaultButton = MsgNone);
void inform(const QString &caption, const QString &text);
void warn(const QString &caption, const QString &text);
void error(const QString &caption, const QString &text);
// Yes/No question; true for Yes.
bool askYesNo(const QString &caption, const QString &text, bool defaultNo = false);
// OK/Cancel question; true for OK.
bool askOkCancel(const QString &caption, const QString &text, bool defaultCancel = true);

// A service for tests: records every request and answers from a queue (or
// with a function); an empty queue answers the default button.
class ScriptedMessages : public MessageService {
public:
    ScriptedMessages() { install(this); }
    ~ScriptedMessages() override { install(nullptr); }
    int show(const MessageRequest &request) override;

    void answer(int button) { m_answers << button; }
    void setResponder(std::function<int(const MessageRequest &)> f) { m_responder = std::move(f); }
    const QList<MessageRequest> &requests() const { return m_requests; }
    MessageRequest last() const { return m_requests.isEmpty() ? MessageRequest{} : m_requests.last(); }
    QStringList texts() const;
    void clear() { m_requests.clear(); }

private:
    QList<MessageRequest> m_requests;
    QList<int> m_answers;
    std::function<int(const MessageRequest &)> m_responder;
};

// Picks the button a dialog would take on Enter: the default or the first
// (the first choice of a request with its own choices).
int defaultAnswer(const MessageRequest &request);

} // namespace qz
