#pragma once

#include "framework/controls/QzEditLayout.h"
#include "framework/controls/QzFieldKeys.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <functional>

class QKeyEvent;

namespace qz {

// The framework's versions of the everyday controls: flat looks, Enter and
// the arrow keys moving between fields, the numeric-pad plus key (and Ctrl)
// toggling choices.

enum TTextStyle { tsNone, tsRaised, tsRecessed, tsShadow, tsFrame };
enum TSWLayOut { GlyphTop, GlyphBottom, GlyphLeft, GlyphRight };
enum TQzButtonStyle { sbsRightButton, sbsNormal, sbsButtonMenu };
enum TBevelCut { bvNone, bvLowered, bvRaised };
// Which side of its parent a panel sits on (decides a splitter's free edge).
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Runs the framework's field keys (QzFieldKeys) on a control: moves the focus
// with `move`, toggles with `toggle` when enabled. True when the key was used.
bool RunFieldKey(FieldKind kind, QKeyEvent *e, const std::function<void(bool next)> &move,
                 const std::function<void()> &toggle, bool enabled);

// A flat glyph button. The rightmost 9 pixels of a sbsRightButton are an
// arrow that opens PopupMenu; a sbsButtonMenu is all menu; a sbsNormal is a
// plain button.
class TQZCustomButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QImage Glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(int ButtonStyle READ buttonStyleInt WRITE setButtonStyleInt)
    Q_PROPERTY(int Layout READ layoutInt WRITE setLayoutInt)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(bool TabStop READ tabStop WRITE setTabStop)

public:
    explicit TQZCustomButton(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QImage glyph() const { return m_glyph; }
    void setGlyph(const QImage &glyph);
    TQzButtonStyle buttonStyle() const { return m_style; }
    void setButtonStyle(TQzButtonStyle style);
    TSWLayOut glyphLayout() const { return m_layout; }
    void setGlyphLayout(TSWLayOut layout);
    QColor color() const;
    void setColor(const QColor &color);
    bool tabStop() const { return focusPolicy() != Qt::NoFocus; }
    void setTabStop(bool stop) { setFocusPolicy(stop ? Qt::StrongFocus : Qt::NoFocus); }
    QMenu *popupMenu() const { return m_menu; }
    void setPopupMenu(QMenu *menu) { m_menu = menu; }

    // The main part (the whole button but the arrow part) and the arrow part.
    int arrowWidth() const { return m_style == sbsNormal ? 0 : 9; }
    QRect mainRect() const;
    QRect arrowRect() const;
    bool isHot() const { return m_hot; }
    bool isDown() const { return m_pressed; }

signals:
    // OnClick: a click on the main part of a visible, enabled button.
    void clicked();

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    int buttonStyleInt() const { return m_style; }
    void setButtonStyleInt(int s) { setButtonStyle(TQzButtonStyle(s)); }
    int layoutInt() const { return m_layout; }
    void setLayoutInt(int l) { setGlyphLayout(TSWLayOut(l)); }
    void paintContent(QPainter &p, const QRect &main);
    void paintDisabledContent(QPainter &p, const QRect &main);
    QRect glyphRect(const QRect &main, const QSize &captionSize) const;
    QRect captionRect(const QRect &main, int &flags) const;

    QString m_caption;
    QImage m_glyph;
    TQzButtonStyle m_style = sbsNormal;
    TSWLayOut m_layout = GlyphTop;
    QPointer<QMenu> m_menu;
    bool m_hot = false;
    bool m_pressed = false;
    bool m_pressedInMain = false;
};

class TQzButton : public TQZCustomButton {
    Q_OBJECT
public:
    using TQZCustomButton::TQZCustomButton;
};

// The glyph's pixels that an embossed (disabled) picture shows: all but its
// background (the colour of its top-left pixel, white and silver).
QImage EmbossMask(const QImage &glyph);

// The bitmap button with the flat look: a one-pixel frame instead of the
// 3-D bevel. Enter presses it when it has the focus, as Space does, whether
// or not it is the window's default button.
class TQZBitBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TQZBitBtn(QWidget *parent = nullptr);
    explicit TQZBitBtn(const QString &caption, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
};

// A caption label with raised, recessed or shadowed text and flat frame
// lines; as a link it lights up under the mouse.
class TQZLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ text WRITE setCaption)
    Q_PROPERTY(QColor ShadowColor READ shadowColor WRITE setShadowColor)
    Q_PROPERTY(int ShadowDepth READ shadowDepth WRITE setShadowDepth)
    Q_PROPERTY(int TextStyle READ textStyleInt WRITE setTextStyleInt)
    Q_PROPERTY(bool LinkControl READ linkControl WRITE setLinkControl)
    Q_PROPERTY(int FrameStyle READ frameStyleBits WRITE setFrameStyleBits)
    Q_PROPERTY(bool Transparent READ transparent WRITE setTransparent)
    Q_PROPERTY(bool AutoSize READ autoSize WRITE setAutoSize)
    Q_PROPERTY(bool ShowAccelChar READ showAccelChar WRITE setShowAccelChar)
    Q_PROPERTY(QColor Color READ color WRITE setColor)

public:
    explicit TQZLabel(QWidget *parent = nullptr);
    explicit TQZLabel(const QString &caption, QWidget *parent = nullptr);

    // Shows the new caption at once, re-sizing the label to it when AutoSize.
    void setCaption(const QString &caption);
    QColor shadowColor() const { return m_shadowColor; }
    void setShadowColor(const QColor &c) { m_shadowColor = c; update(); }
    int shadowDepth() const { return m_shadowDepth; }
    void setShadowDepth(int d) { m_shadowDepth = d; update(); }
    TTextStyle textStyle() const { return m_textStyle; }
    void setTextStyle(TTextStyle s) { m_textStyle = s; update(); }
    bool linkControl() const { return m_link; }
    void setLinkControl(bool link) { m_link = link; }
    TFrameStyle frameStyle() const { return m_frameStyle; }
    void setFrameStyle(TFrameStyle sides) { m_frameStyle = sides; update(); }
    bool transparent() const { return !autoFillBackground(); }
    void setTransparent(bool t);
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool a);
    bool showAccelChar() const { return m_showAccel; }
    void setShowAccelChar(bool s) { m_showAccel = s; update(); }
    QColor color() const { return palette().color(QPalette::Window); }
    void setColor(const QColor &c);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int textStyleInt() const { return m_textStyle; }
    void setTextStyleInt(int s) { setTextStyle(TTextStyle(s)); }
    int frameStyleBits() const { return int(m_frameStyle); }
    void setFrameStyleBits(int b) { setFrameStyle(TFrameStyle(b)); }

    QColor m_shadowColor;
    int m_shadowDepth = 1;
    TTextStyle m_textStyle = tsNone;
    bool m_link = false;
    TFrameStyle m_frameStyle;
    bool m_autoSize = true;
    bool m_showAccel = true;
    bool m_pressed = false;
};

// A panel with a tiled picture (its own or that of the nearest enclosing
// panel with one, lined up across them) and, as a splitter, a free edge the
// user drags to size it.
class TQZPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
    Q_PROPERTY(QImage Picture READ picture WRITE setPicture)
    Q_PROPERTY(bool Splitter READ splitter WRITE setSplitter)
    Q_PROPERTY(QString ParentName READ parentName WRITE setParentName)
    Q_PROPERTY(int BevelOuter READ bevelOuterInt WRITE setBevelOuterInt)
    Q_PROPERTY(int BevelInner READ bevelInnerInt WRITE setBevelInnerInt)
    Q_PROPERTY(int BevelWidth READ bevelWidth WRITE setBevelWidth)
    Q_PROPERTY(int BorderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(int Align READ alignInt WRITE setAlignInt)
    Q_PROPERTY(int Alignment READ alignmentInt WRITE setAlignmentInt)
    Q_PROPERTY(QColor Color READ color WRITE setColor)

public:
    explicit TQZPanel(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    QImage picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    bool splitter() const { return m_splitter; }
    void setSplitter(bool s);
    QString parentName() const { return m_parentName; }
    void setParentName(const QString &name) { m_parentName = name; }
    TBevelCut bevelOuter() const { return m_bevelOuter; }
    void setBevelOuter(TBevelCut b);
    TBevelCut bevelInner() const { return m_bevelInner; }
    void setBevelInner(TBevelCut b);
    int bevelWidth() const { return m_bevelWidth; }
    void setBevelWidth(int w);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int w);
    TAlign align() const { return m_align; }
    void setAlign(TAlign a);
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment a) { m_alignment = a; update(); }
    QColor color() const { return palette().color(QPalette::Window); }
    void setColor(const QColor &c);

    // The band along the free edge that sizes a splitter panel; empty when
    // the panel is no splitter or has no free edge.
    QRect splitterBand() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    int bevelOuterInt() const { return m_bevelOuter; }
    void setBevelOuterInt(int b) { setBevelOuter(TBevelCut(b)); }
    int bevelInnerInt() const { return m_bevelInner; }
    void setBevelInnerInt(int b) { setBevelInner(TBevelCut(b)); }
    int alignInt() const { return m_align; }
    void setAlignInt(int a) { setAlign(TAlign(a)); }
    int alignmentInt() const { return int(m_alignment); }
    void setAlignmentInt(int a) { setAlignment(Qt::Alignment(a)); }
    void updateContentsMargins();
    void paintBackground(QPainter &p);
    QRect paintFrames(QPainter &p);

    QString m_caption;
    QImage m_picture;
    bool m_splitter = false;
    QString m_parentName;
    TBevelCut m_bevelOuter = bvRaised;
    TBevelCut m_bevelInner = bvNone;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    TAlign m_align = alNone;
    Qt::Alignment m_alignment = Qt::AlignHCenter;
    bool m_sizing = false;
    QPoint m_sizeStart;
    QSize m_startSize;
    QRect m_startGeometry;
};

// Enter and Down move to the next field, Up to the previous; the numeric-pad
// plus key, or Ctrl pressed and let go alone, toggles it.
class TQZCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit TQZCheckBox(QWidget *parent = nullptr);
    explicit TQZCheckBox(const QString &caption, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    CtrlAlone m_ctrl;
};

// Enter and Right move to the next field, Left to the previous.
class TQZGroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void keyPressEvent(QKeyEvent *e) override;
};

class TQZPopupMenu : public QMenu {
    Q_OBJECT
public:
    using QMenu::QMenu;
};

// A list of pictures of one size, shared by controls that show item images.
class QzImageList : public QObject {
    Q_OBJECT
public:
    explicit QzImageList(QObject *parent = nullptr) : QObject(parent) {}
    void add(const QImage &image) { m_images << image; }
    int count() const { return int(m_images.size()); }
    QImage image(int index) const { return m_images.value(index); }
    QSize size() const { return m_images.isEmpty() ? QSize() : m_images.first().size(); }

private:
    QList<QImage> m_images;
};

// A check list box: each item may carry a check state (checked, unchecked,
// grayed), an enabled flag, data of the caller's and an image index.
class TQZListBox : public QListWidget {
    Q_OBJECT
    Q_PROPERTY(bool AllowGrayed READ allowGrayed WRITE setAllowGrayed)
    Q_PROPERTY(bool Flat READ flat WRITE setFlat)
    Q_PROPERTY(int ListBoxStyle READ listBoxStyle WRITE setListBoxStyle)

public:
    enum StyleFlag { lbsCheckBox = 0x1, lbsBitmap = 0x2 };
    static constexpr int CheckAreaWidth = 15;

    explicit TQZListBox(QWidget *parent = nullptr);

    int listBoxStyle() const { return m_style; }
    void setListBoxStyle(int style);
    bool allowGrayed() const { return m_allowGrayed; }
    void setAllowGrayed(bool allow) { m_allowGrayed = allow; }
    bool flat() const { return m_flat; }
    void setFlat(bool flat);
    QzImageList *imageList() const { return m_images; }
    void setImageList(QzImageList *images);

    // Check state of an item; an item never given one reads unchecked.
    bool GetChecked(int index) const;
    void SetChecked(int index, bool checked);
    TCheckBoxState State(int index) const;
    void SetState(int index, TCheckBoxState state);
    bool ItemEnabled(int index) const;
    void SetItemEnabled(int index, bool enabled);
    QVariant ItemData(int index) const;
    void SetItemData(int index, const QVariant &data);
    // Image indexes are kept as decimal texts beside the items; reading past
    // the end pads the list with "0".
    int GetImageIndex(int index);
    void SetImageIndex(int index, int image);
    QStringList imageIndexTexts() const { return m_imageIndexes; }

    // Unchecked becomes grayed (with AllowGrayed) or checked, checked
    // unchecked, grayed checked; then clickCheck. Disabled items stay.
    void Toggle(int index);
    // The check area of an item's rectangle.
    QRect checkArea(const QRect &itemRect) const;

signals:
    // OnClickCheck: the user toggled the item.
    void clickCheck(int index);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    bool hasCheckData(int index) const;

    CtrlAlone m_ctrl;

    int m_style = lbsCheckBox;
    bool m_allowGrayed = false;
    bool m_flat = true;
    QPointer<QzImageList> m_images;
    QStringList m_imageIndexes;
};

} // namespace qz
