#include "framework/controls/widgets/QzMsgDlg.h"

#include "framework/controls/widgets/QzBitmaps.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace qz {

namespace {

const char *iconName(TDefaultIcons icon)
{
    switch (icon) {
    case icWarning: return "ICOWARNING";
    case icError: return "ICOERROR";
    case icInformation: return "ICOINFORMATION";
    case icConfirmation: return "ICOCONFIRMATION";
    case icNone: break;
    }
    return nullptr;
}

MsgKind kindOf(TDefaultIcons icon)
{
    switch (icon) {
    case icWarning: return MsgKind::Warning;
    case icError: return MsgKind::Error;
    case icInformation: return MsgKind::Information;
    case icConfirmation: return MsgKind::Confirmation;
    case icNone: break;
    }
    return MsgKind::Custom;
}

QImage iconImage(TDefaultIcons icon)
{
    const char *name = iconName(icon);
    return name ? LoadFrameworkBitmap(QLatin1String(name)) : QImage();
}

int screenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 800;
}

QString boxCaption(const QString &title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

MessageRequest boxRequest(const QString &text, const QString &title, MsgKind kind, int buttons,
                          int defaultButton)
{
    MessageRequest r;
    r.caption = boxCaption(title);
    r.text = text;
    r.kind = kind;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    r.style = QStringLiteral("framework");
    return r;
}

} // namespace

TQZMsgdlg::TQZMsgdlg(QObject *owner)
    : QObject(owner), m_font(QStringLiteral("宋体"), 9)
{
}

MsgDlgLayout TQZMsgdlg::layout(int screenWidthPx) const
{
    const QFontMetrics fm(m_font);
    MsgDlgLayoutInput in;
    for (const QString &line : m_message)
        in.lineWidths << fm.horizontalAdvance(line);
    // The height a line takes as the label lays it out: Chinese text may
    // come from a fall-back font taller than the dialog's own.
    const QString text = m_message.join(QLatin1Char('\n'));
    const QRect all(0, 0, 1 << 20, 1 << 20);
    in.lineHeight = fm.lineSpacing();
    if (!m_message.isEmpty()) {
        const int lines = int(m_message.size());
        in.lineHeight = qMax(in.lineHeight, (fm.boundingRect(all, 0, text).height() + lines - 1) / lines);
    }
    in.iconSize = iconImage(m_icon).size();
    in.screenWidth = screenWidthPx;
    in.wrappedHeight = [fm, text](int width) {
        return fm.boundingRect(QRect(0, 0, qMax(1, width), 1 << 20), Qt::TextWordWrap, text).height();
    };
    in.buttons = m_buttons;
    return LayoutMsgDlg(in);
}

int TQZMsgdlg::Execute()
{
    m_buttons = MsgDlgButtons(m_buttons);
    MessageRequest r;
    r.caption = boxCaption(m_title);
    r.text = m_message.join(QLatin1Char('\n'));
    r.kind = kindOf(m_icon);
    r.style = QStringLiteral("framework");
    r.choices = m_buttons;
    r.buttons = MsgNone;
    if (m_default >= 0 && m_default < m_buttons.size())
        r.defaultButton = MsgChoice(m_default);
    r.present = [this] {
        QzMsgDlgForm form(*this);
        form.exec();
        return form.choice() == NoChoice ? int(MsgNone) : MsgChoice(form.choice());
    };
    const int index = msgChoiceIndex(MessageService::current().show(r));
    return index >= 0 && index < m_buttons.size() ? index : NoChoice;
}

int TQZMsgdlg::AskOkCancel(const QString &text, const QString &title, int kind)
{
    if (kind != 1 && kind != 2)
        return 0;
    const int answer = MessageService::current().show(
        boxRequest(text, title, MsgKind::Confirmation, MsgOk | MsgCancel, kind == 1 ? MsgOk : MsgCancel));
    return answer == MsgOk ? 1 : 2; // a box closed without a choice is a cancel
}

int TQZMsgdlg::AskYesNo(const QString &text, const QString &title, int kind)
{
    if (kind != 1 && kind != 2)
        return 0;
    const int answer = MessageService::current().show(
        boxRequest(text, title, MsgKind::Confirmation, MsgYes | MsgNo, kind == 1 ? MsgYes : MsgNo));
    return answer == MsgYes ? 6 : 7;
}

int TQZMsgdlg::ShowError(const QString &text, const QString &title)
{
    MessageService::current().show(boxRequest(text, title, MsgKind::Error, MsgOk, MsgOk));
    return 1;
}

void ShowMsgDlg(TDefaultIcons icon, const QString &title, const QString &text)
{
    TQZMsgdlg dlg;
    dlg.setButtons({QStringLiteral("确定")});
    dlg.setMessage(text.split(QLatin1Char('\n')));
    dlg.setTitle(title);
    dlg.setIcon(icon);
    dlg.setWav(wavDefault);
    dlg.Execute();
}

bool ConfirmDlg(const QString &title, const QString &text, int kind)
{
    return TQZMsgdlg::AskOkCancel(text, title, kind) == 1;
}

QzMsgDlgForm::QzMsgDlgForm(const TQZMsgdlg &dlg, QWidget *parent)
    : QDialog(parent), m_default(dlg.defaultButton()), m_wav(dlg.wav())
{
    setFont(dlg.font());
    setWindowTitle(boxCaption(dlg.title()));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);

    const MsgDlgLayout l = dlg.layout(screenWidth());
    setFixedSize(l.form);

    m_label = new QLabel(dlg.message().join(QLatin1Char('\n')), this);
    m_label->setObjectName(QStringLiteral("message"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setWordWrap(l.wordWrap);
    m_label->setGeometry(l.label);

    if (!l.icon.isNull()) {
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("icon"));
        const QImage image = iconImage(dlg.icon());
        m_icon->setPixmap(QPixmap::fromImage(image));
        m_icon->setGeometry(l.icon);
    }

    for (int i = 0; i < l.buttons.size(); ++i) {
        auto *b = new QPushButton(l.buttons.at(i), this);
        b->setObjectName(QStringLiteral("btn%1").arg(i));
        b->setAutoDefault(true);
        b->setGeometry(l.buttonRects.at(i));
        connect(b, &QPushButton::clicked, this, [this, i] {
            m_choice = i;
            accept();
        });
        m_buttons << b;
    }
}

QPushButton *QzMsgDlgForm::button(int index) const
{
    return m_buttons.value(index);
}

void QzMsgDlgForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_default >= 0 && m_default < m_buttons.size())
        m_buttons.at(m_default)->setFocus();
    if (m_wav != wavCustom)
        QApplication::beep();
}

void QzMsgDlgForm::keyPressEvent(QKeyEvent *e)
{
    // The dialog has no cancel button: Esc does nothing; closing it from the
    // title bar answers "no choice".
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace qz
