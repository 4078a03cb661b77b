#pragma once

#include "framework/controls/widgets/QzXPColors.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QPointer>

class QStyle;

namespace qz {

class XPStyle;

// The tag value that leaves a menu, item or control alone, and the one that
// keeps the derived colours on a control of a true-style painter. Tags are
// the dynamic property "Tag" of a widget or action.
inline constexpr int XPTagLeaveAlone = 999;
inline constexpr int XPTagDerivedColors = 1234567890;
int XPTagOf(const QObject *object);

// The flat "XP" look for the menus, tool bars and controls of the form that
// owns it. Active, it gives the form's menu bar, its drop-down and popup
// menus (also ones made later), its tool bars and the chosen kinds of
// control a style of ours; inactive or destroyed, each gets back the style
// it had, and nothing keeps a reference to the painter.
class TQZXPMenu : public QObject {
    Q_OBJECT
public:
    enum TXPContainer {
        xccForm = 1 << 0, xccFrame = 1 << 1, xccToolbar = 1 << 2, xccCoolbar = 1 << 3, xccControlbar = 1 << 4,
        xccPanel = 1 << 5, xccScrollBox = 1 << 6, xccGroupBox = 1 << 7, xccTabSheet = 1 << 8,
        xccPageScroller = 1 << 9
    };
    Q_DECLARE_FLAGS(TXPContainers, TXPContainer)
    enum TXPControl {
        xcMainMenu = 1 << 0, xcPopupMenu = 1 << 1, xcToolbar = 1 << 2, xcControlbar = 1 << 3, xcCombo = 1 << 4,
        xcEdit = 1 << 5, xcMaskEdit = 1 << 6, xcMemo = 1 << 7, xcRichEdit = 1 << 8, xcCheckBox = 1 << 9,
        xcRadioButton = 1 << 10, xcButton = 1 << 11, xcBitBtn = 1 << 12, xcSpeedButton = 1 << 13,
        xcPanel = 1 << 14, xcGroupBox = 1 << 15
    };
    Q_DECLARE_FLAGS(TXPControls, TXPControl)

    // What a picture is drawn as.
    enum class PictureLook { Plain, Dimmed, Grayed, Shadow };

    explicit TQZXPMenu(QWidget *owner);
    ~TQZXPMenu() override;

    QWidget *owner() const { return m_owner; }

    bool Active() const { return m_active; }
    void SetActive(bool on);

    int DimLevel = 30;
    int GrayLevel = 10;
    QFont Font;
    TColor FontColor = clMenuText;
    TColor Color = clBtnFace;
    TColor IconBackColor = clBtnFace;
    TColor MenuBarColor = clBtnFace;
    TColor SelectColor = clHighlight;
    TColor SelectBorderColor = clHighlight;
    TColor SelectFontColor = clMenuText;
    TColor DisabledColor = clInactiveCaption;
    TColor SeparatorColor = clBtnFace;
    TColor CheckedColor = clHighlight;
    int IconWidth = 24;
    bool DrawSelect = true;
    bool UseSystemColors = true;
    bool OverrideOwnerDraw = false; // kept; nothing here draws items of its own
    bool Gradient = false;
    bool FlatMenu = false;
    bool AutoDetect = false; // kept; menus made later are hooked anyway

    TXPContainers XPContainers() const { return m_containers; }
    void SetXPContainers(TXPContainers c);
    TXPControls XPControls() const { return m_controls; }
    void SetXPControls(TXPControls c);

    // The fixed control colours (0x00BBGGRR).
    bool ControlUseTrueXPStyle() const { return m_trueStyle; }
    void SetControlUseTrueXPStyle(bool on);
    int BtnRoundArc = 5;
    TColor BtnOutLineBorderColor = 7552000;
    TColor BtnInnerBorderMoveColor = 3257087;
    TColor BtnInnerBorderFocusColor = 15183500;
    TColor BtnSurfaceNormalColor = 16251903;
    TColor BtnSurfaceDownColor = 14608359;
    TColor BtnSurfaceBottomLineColor = 14608359;
    TColor BtnSurfaceDownBottomLineColor = 15199215;
    TColor RdoChkControlChkColor = 41472;
    TColor ComboBoxChkColor = 9201994;
    TColor ComboboxSurfaceMoveColor = 16771030;
    TColor ControlDisabledBorderColor = 11913158;
    TColor ComboboxDroppedColor = 16229004;

    // The derived colours for drawing on `widget` (its palette and depth).
    XPDerivedColors RefreshColors(const QWidget *widget) const;
    // The font captions are drawn in.
    QFont captionFont() const;
    // A picture in one look, made once per picture, size, look and colour.
    QPixmap picture(const QIcon &icon, const QSize &size, PictureLook look, TColor shadow = clBlack) const;
    // One cell of a glyph strip of `cells` cells, in one look, made once.
    QPixmap glyphPicture(const QImage &strip, int cells, int cell, PictureLook look, TColor shadow = clBlack) const;
    int cachedPictureCount() const { return int(m_pictures.size()); }

    // Hooked widgets (for tests and the benchmark).
    bool isHooked(const QWidget *widget) const;
    QStyle *style() const;

    // Re-runs the hooking when active (after widgets were added by hand).
    void rehook();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Hook {
        QPointer<QWidget> widget;
        QPointer<QStyle> previous;
        // A true-style memo or rich edit takes the surface colour as its
        // base; its own palette (if it had one) is given back on unhook.
        bool surfaceSet = false;
        bool hadOwnPalette = false;
        QPalette ownPalette;
    };
    void setSurface(Hook &h);
    static void restoreSurface(const Hook &h);
    void watch(QObject *o);
    void hookAll();
    void unhookAll();
    void hookTree(QWidget *container);
    void hookWidget(QWidget *w);
    bool wantsHook(QWidget *w) const;
    bool containerAllowed(const QWidget *parent) const;

    QPointer<QWidget> m_owner;
    XPStyle *m_style;
    bool m_active = false;
    bool m_trueStyle = true;
    TXPContainers m_containers;
    TXPControls m_controls;
    QHash<const QWidget *, Hook> m_hooks;
    QList<QPointer<QObject>> m_filtered;
    QPixmap transformed(const QString &key, QImage img, PictureLook look, TColor shadow) const;
    mutable QHash<QString, QPixmap> m_pictures;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TQZXPMenu::TXPContainers)
Q_DECLARE_OPERATORS_FOR_FLAGS(TQZXPMenu::TXPControls)

} // namespace qz
