#pragma once

#include "framework/controls/QzMsgDlgLayout.h"

#include <QDialog>
#include <QFont>
#include <QObject>
#include <QStringList>

class QLabel;
class QPushButton;

namespace qz {

// Beep played when the dialog shows (wavCustom plays none).
enum TWAV { wavCustom, wavAsterisk, wavExclamation, wavQuestion, wavDefault };
// Picture at the top left of the dialog.
enum TDefaultIcons { icWarning, icError, icInformation, icConfirmation, icNone };

// The framework's own message dialog: message lines and a row of buttons of
// any captions, shown modally through the message service; Execute answers
// the index of the button pressed. Also home of the framework's standard
// message boxes, which use none of the component's properties.
class TQZMsgdlg : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList Buttons READ buttons WRITE setButtons)
    Q_PROPERTY(QStringList Message READ message WRITE setMessage)
    Q_PROPERTY(QString Title READ title WRITE setTitle)
    Q_PROPERTY(int WAV READ wavInt WRITE setWavInt)
    Q_PROPERTY(QFont Font READ font WRITE setFont)
    Q_PROPERTY(int Icon READ iconInt WRITE setIconInt)
    Q_PROPERTY(int Default READ defaultButton WRITE setDefaultButton)

public:
    // Execute's answer when the dialog was closed without pressing a button.
    static constexpr int NoChoice = -1;

    explicit TQZMsgdlg(QObject *owner = nullptr);

    QStringList buttons() const { return m_buttons; }
    void setButtons(const QStringList &captions) { m_buttons = captions; }
    QStringList message() const { return m_message; }
    void setMessage(const QStringList &lines) { m_message = lines; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    TWAV wav() const { return m_wav; }
    void setWav(TWAV wav) { m_wav = wav; }
    QFont font() const { return m_font; }
    void setFont(const QFont &font) { m_font = font; }
    TDefaultIcons icon() const { return m_icon; }
    void setIcon(TDefaultIcons icon) { m_icon = icon; }
    int defaultButton() const { return m_default; }
    void setDefaultButton(int index) { m_default = index; }

    // Shows the dialog modally and answers the index of the button pressed,
    // NoChoice when it was closed from its title bar. Empty trailing
    // captions are dropped from Buttons first, and an empty list becomes
    // the single caption "确定".
    int Execute();
    // The geometry the dialog gets on a screen of the given width.
    MsgDlgLayout layout(int screenWidth) const;

    // Standard boxes. Kind 1: the first button is the default, Kind 2: the
    // second; any other Kind shows nothing and answers 0. An empty title
    // becomes the application's title.
    // OK/Cancel with the question picture: 1 for OK, 2 for Cancel.
    static int AskOkCancel(const QString &text, const QString &title, int kind);
    // Yes/No with the question picture: 6 for Yes, 7 for No.
    static int AskYesNo(const QString &text, const QString &title, int kind);
    // An error with one OK button; answers 1.
    static int ShowError(const QString &text, const QString &title);

private:
    int wavInt() const { return m_wav; }
    void setWavInt(int v) { m_wav = TWAV(v); }
    int iconInt() const { return m_icon; }
    void setIconInt(int v) { m_icon = TDefaultIcons(v); }

    QStringList m_buttons;
    QStringList m_message;
    QString m_title;
    TWAV m_wav = wavCustom;
    QFont m_font;
    TDefaultIcons m_icon = icNone;
    int m_default = 0;
};

// A notice through the framework dialog with the single button "确定".
void ShowMsgDlg(TDefaultIcons icon, const QString &title, const QString &text);
// OK/Cancel question (TQZMsgdlg::AskOkCancel); true for OK.
bool ConfirmDlg(const QString &title, const QString &text, int kind);

// The window TQZMsgdlg::Execute shows, laid out as LayoutMsgDlg computes.
class QzMsgDlgForm : public QDialog {
    Q_OBJECT
public:
    QzMsgDlgForm(const TQZMsgdlg &dlg, QWidget *parent = nullptr);
    // Index of the button pressed, TQZMsgdlg::NoChoice until one is.
    int choice() const { return m_choice; }
    QPushButton *button(int index) const;
    QLabel *messageLabel() const { return m_label; }
    QLabel *iconLabel() const { return m_icon; }

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    int m_choice = TQZMsgdlg::NoChoice;
    int m_default = 0;
    TWAV m_wav = wavCustom;
    QLabel *m_label = nullptr;
    QLabel *m_icon = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace qz
