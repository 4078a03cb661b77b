#pragma once

// Colours and fonts as the old window platform kept them in stored form
// descriptions and layout files, and their Qt equivalents.
//
// A TColor is 0x00BBGGRR for a plain colour, or 0x800000nn for a system
// colour (nn the platform's index of it: 5 the window, 8 the window text, 15
// the button face...), which takes its value from the palette when drawn.
// Named colours ("clRed", "clWindowText") are written by name in streams;
// others as numbers.

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QObject>
#include <QPalette>
#include <QString>

namespace qz {

struct TColor {
    qint32 value = 0;
    constexpr TColor() = default;
    constexpr TColor(qint32 v) : value(v) {} // NOLINT: a colour is a number
    constexpr bool isSystem() const { return (quint32(value) & 0xFF000000u) == 0x80000000u; }
    friend constexpr bool operator==(TColor a, TColor b) { return a.value == b.value; }
};

inline constexpr TColor clBlack{0x000000};
inline constexpr TColor clMaroon{0x000080};
inline constexpr TColor clGreen{0x008000};
inline constexpr TColor clOlive{0x008080};
inline constexpr TColor clNavy{0x800000};
inline constexpr TColor clPurple{0x800080};
inline constexpr TColor clTeal{0x808000};
inline constexpr TColor clGray{0x808080};
inline constexpr TColor clSilver{0xC0C0C0};
inline constexpr TColor clRed{0x0000FF};
inline constexpr TColor clLime{0x00FF00};
inline constexpr TColor clYellow{0x00FFFF};
inline constexpr TColor clBlue{0xFF0000};
inline constexpr TColor clFuchsia{0xFF00FF};
inline constexpr TColor clAqua{0xFFFF00};
inline constexpr TColor clWhite{0xFFFFFF};
inline constexpr TColor clMoneyGreen{0xC0DCC0};
inline constexpr TColor clSkyBlue{0xF0CAA6};
inline constexpr TColor clCream{0xF0FBFF};
inline constexpr TColor clMedGray{0xA4A0A0};
inline constexpr TColor clNone{0x1FFFFFFF};
inline constexpr TColor clDefault{0x20000000};

// System colours.
constexpr TColor systemColor(int index) { return TColor(qint32(0x80000000u | quint32(index))); }
inline constexpr TColor clScrollBar = systemColor(0);
inline constexpr TColor clBackground = systemColor(1);
inline constexpr TColor clActiveCaption = systemColor(2);
inline constexpr TColor clInactiveCaption = systemColor(3);
inline constexpr TColor clMenu = systemColor(4);
inline constexpr TColor clWindow = systemColor(5);
inline constexpr TColor clWindowFrame = systemColor(6);
inline constexpr TColor clMenuText = systemColor(7);
inline constexpr TColor clWindowText = systemColor(8);
inline constexpr TColor clCaptionText = systemColor(9);
inline constexpr TColor clActiveBorder = systemColor(10);
inline constexpr TColor clInactiveBorder = systemColor(11);
inline constexpr TColor clAppWorkSpace = systemColor(12);
inline constexpr TColor clHighlight = systemColor(13);
inline constexpr TColor clHighlightText = systemColor(14);
inline constexpr TColor clBtnFace = systemColor(15);
inline constexpr TColor clBtnShadow = systemColor(16);
inline constexpr TColor clGrayText = systemColor(17);
inline constexpr TColor clBtnText = systemColor(18);
inline constexpr TColor clInactiveCaptionText = systemColor(19);
inline constexpr TColor clBtnHighlight = systemColor(20);
inline constexpr TColor cl3DDkShadow = systemColor(21);
inline constexpr TColor cl3DLight = systemColor(22);
inline constexpr TColor clInfoText = systemColor(23);
inline constexpr TColor clInfoBk = systemColor(24);

// The name of a colour ("clRed", "clBtnFace"); empty for one without a name.
QString ColorToIdent(TColor color);
// The colour of a name (letter case ignored); false for an unknown name.
bool IdentToColor(const QString &name, TColor &color);
// What the colour looks like: system colours from the palette (the
// application's when none is given).
QColor ColorToQColor(TColor color, const QPalette &palette);
QColor ColorToQColor(TColor color);
// The plain colour of a QColor (its alpha dropped).
TColor QColorToColor(const QColor &color);

// A font's character set as stored ("GB2312_CHARSET"); only kept and written
// back, Qt picks glyphs by itself.
struct TFontCharset {
    quint8 value = 1; // DEFAULT_CHARSET
    friend constexpr bool operator==(TFontCharset a, TFontCharset b) { return a.value == b.value; }
};
QString CharsetToIdent(TFontCharset charset);
bool IdentToCharset(const QString &name, TFontCharset &charset);

// A font with the published properties of the old platform's font object, as
// they are written in streams: Charset, Color, Height (negative: the
// character height in pixels), Name and Style. Every change emits changed().
class TFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(qz::TFontCharset Charset READ Charset WRITE SetCharset)
    Q_PROPERTY(qz::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(TFontStyles Style READ Style WRITE SetStyle)

public:
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)

    explicit TFont(QObject *owner = nullptr);

    TFontCharset Charset() const { return m_charset; }
    void SetCharset(TFontCharset charset);
    qz::TColor Color() const { return m_color; }
    void SetColor(qz::TColor color);
    int Height() const { return m_height; }
    void SetHeight(int height);
    // Size in points at 96 pixels per inch (the platform's screen).
    int Size() const;
    void SetSize(int points);
    QString Name() const { return m_name; }
    void SetName(const QString &name);
    TFontStyles Style() const { return m_style; }
    void SetStyle(TFontStyles style);

    // Copies every property (one changed() at the end).
    void Assign(const TFont &source);
    // The font as Qt draws it, and back from a Qt font (the colour kept apart).
    QFont toQFont() const;
    void Assign(const QFont &font, qz::TColor color = clWindowText);
    bool SameAs(const TFont &other) const;

signals:
    void changed();

private:
    void touch();

    TFontCharset m_charset;
    qz::TColor m_color = clWindowText;
    int m_height = -12;
    QString m_name = QStringLiteral("宋体");
    TFontStyles m_style;
    int m_updating = 0;
};

// Registers how colours, character sets and text alignments are written in
// component streams (by name when they have one, else as numbers) with the
// process-wide class registry. Safe to call more than once.
void RegisterGraphicsStreamTypes();

} // namespace qz

Q_DECLARE_METATYPE(qz::TColor)
Q_DECLARE_METATYPE(qz::TFontCharset)
Q_DECLARE_OPERATORS_FOR_FLAGS(qz::TFont::TFontStyles)
