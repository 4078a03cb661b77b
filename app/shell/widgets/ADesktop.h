#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QWidget>

class QFrame;

namespace qz {

class TFrmAMain;
class tQZGifButton;

// The desktop: the maximised MDI child behind the list windows, with picture
// buttons for the everyday commands. A command button asks the right
// 主-caption and opens the command's window; 会员发卡 asks 会员卡管理-发卡 and
// shows the card-issue dialog; a report button runs its report of the
// report centre for every operator, without a rights check. Buttons whose
// window is not installed are shown grey and do nothing.
class TFrmADesktop : public QWidget {
    Q_OBJECT
public:
    explicit TFrmADesktop(TFrmAMain *main);

    enum class ButtonKind { Command, CardIssue, Report };
    struct ButtonDef {
        QString caption;
        ButtonKind kind;
    };
    // The buttons of the top band, the centre and the bottom band.
    static const QList<ButtonDef> &topButtons();
    static const QList<ButtonDef> &centreButtons();
    static const QList<ButtonDef> &bottomButtons();

    tQZGifButton *button(const QString &caption) const;
    QFrame *Panel5() const { return m_panel5; }
    QFrame *Panel6() const { return m_panel6; }

    // What a click on the button of that caption does.
    void ButtonClick(const QString &caption);
    void refreshButtonStates();
    // Sizes the spacers for a screen of that size.
    void fitSpacers(const QSize &screen);

    static constexpr int DesignedPanel5Height = 40;
    static constexpr int DesignedPanel6Width = 150;

protected:
    void showEvent(QShowEvent *event) override;
    // The desktop stays behind the list windows until the program ends.
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    tQZGifButton *makeButton(const ButtonDef &def, const QSize &size, QWidget *parent);

    TFrmAMain *m_main;
    QList<QPair<ButtonDef, tQZGifButton *>> m_buttons;
    QFrame *m_panel5;
    QFrame *m_panel6;
};

// The spacers for a screen: Panel6's width and Panel5's height, grown or
// shrunk with the screen against 1024 × 768 and gone on an 800 × 600 screen.
QSize desktopSpacerSize(const QSize &screen, int designedWidth, int designedHeight);

// The desktop's own button pictures: a tile with the caption's emblem and
// its text, lighter when active. The bottom-left pixel is the background
// that the button leaves transparent.
QImage desktopButtonPicture(const QString &caption, const QSize &size, bool active, bool enabled = true);

} // namespace qz
