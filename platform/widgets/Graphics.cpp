#include "platform/widgets/Graphics.h"

#include "platform/ClassRegistry.h"
#include "platform/DataSetTypes.h"
#include "platform/ValueStream.h"

#include <QApplication>

#include <array>
#include <cmath>

namespace qz {

namespace {

struct NamedColor {
    TColor color;
    const char *name;
};

constexpr std::array<NamedColor, 45> namedColors{{
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
}};

struct NamedCharset {
    quint8 value;
    const char *name;
};

constexpr std::array<NamedCharset, 19> namedCharsets{{
    {0, "ANSI_CHARSET"},          {1, "DEFAULT_CHARSET"},      {2, "SYMBOL_CHARSET"},
    {77, "MAC_CHARSET"},          {128, "SHIFTJIS_CHARSET"},   {129, "HANGEUL_CHARSET"},
    {130, "JOHAB_CHARSET"},       {134, "GB2312_CHARSET"},     {136, "CHINESEBIG5_CHARSET"},
    {161, "GREEK_CHARSET"},       {162, "TURKISH_CHARSET"},    {163, "VIETNAMESE_CHARSET"},
    {177, "HEBREW_CHARSET"},      {178, "ARABIC_CHARSET"},     {186, "BALTIC_CHARSET"},
    {204, "RUSSIAN_CHARSET"},     {222, "THAI_CHARSET"},       {238, "EASTEUROPE_CHARSET"},
    {255, "OEM_CHARSET"},
}};

// The palette colour that plays the part of a system colour.
QColor systemColorOf(int index, const QPalette &pal)
{
    switch (index) {
    case 5: return pal.color(QPalette::Base);                // window
    case 8: return pal.color(QPalette::Text);                // window text
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);             // button face
    case 16: return pal.color(QPalette::Dark);               // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 20: return pal.color(QPalette::Light);              // button highlight
    case 21: return pal.color(QPalette::Shadow);
    case 22: return pal.color(QPalette::Midlight);           // 3-D light
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    case 2: case 27: return pal.color(QPalette::Highlight);  // captions
    case 9: return pal.color(QPalette::HighlightedText);
    case 3: case 28: return pal.color(QPalette::Mid);
    case 19: return pal.color(QPalette::Window);
    case 4: case 30: return pal.color(QPalette::Window);     // menu
    case 7: return pal.color(QPalette::WindowText);
    case 29: return pal.color(QPalette::Highlight);
    case 1: case 12: return pal.color(QPalette::Dark);       // desktop, MDI area
    case 0: return pal.color(QPalette::Button);              // scroll bar
    case 6: return pal.color(QPalette::Shadow);              // window frame
    case 26: return pal.color(QPalette::Link);
    default: return pal.color(QPalette::Window);
    }
}

} // namespace

QString ColorToIdent(TColor color)
{
    for (const NamedColor &c : namedColors)
        if (c.color == color)
            return QString::fromLatin1(c.name);
    return {};
}

bool IdentToColor(const QString &name, TColor &color)
{
    for (const NamedColor &c : namedColors) {
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            color = c.color;
            return true;
        }
    }
    return false;
}

QColor ColorToQColor(TColor color, const QPalette &palette)
{
    if (color.isSystem())
        return systemColorOf(color.value & 0xFF, palette);
    if (color == clNone || color == clDefault)
        return palette.color(QPalette::Base);
    const quint32 v = quint32(color.value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QColor ColorToQColor(TColor color)
{
    return ColorToQColor(color, QApplication::palette());
}

TColor QColorToColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return TColor(qint32(quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16)));
}

QString CharsetToIdent(TFontCharset charset)
{
    for (const NamedCharset &c : namedCharsets)
        if (c.value == charset.value)
            return QString::fromLatin1(c.name);
    return {};
}

bool IdentToCharset(const QString &name, TFontCharset &charset)
{
    for (const NamedCharset &c : namedCharsets) {
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            charset.value = c.value;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------

TFont::TFont(QObject *owner) : QObject(owner) {}

void TFont::touch()
{
    if (m_updating == 0)
        emit changed();
}

void TFont::SetCharset(TFontCharset charset)
{
    if (charset == m_charset)
        return;
    m_charset = charset;
    touch();
}

void TFont::SetColor(qz::TColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    touch();
}

void TFont::SetHeight(int height)
{
    if (height == m_height)
        return;
    m_height = height;
    touch();
}

int TFont::Size() const
{
    return -int(std::lround(m_height * 72.0 / 96.0));
}

void TFont::SetSize(int points)
{
    SetHeight(-int(std::lround(points * 96.0 / 72.0)));
}

void TFont::SetName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    touch();
}

void TFont::SetStyle(TFontStyles style)
{
    if (style == m_style)
        return;
    m_style = style;
    touch();
}

void TFont::Assign(const TFont &source)
{
    if (SameAs(source))
        return;
    m_charset = source.m_charset;
    m_color = source.m_color;
    m_height = source.m_height;
    m_name = source.m_name;
    m_style = source.m_style;
    touch();
}

bool TFont::SameAs(const TFont &other) const
{
    return m_charset == other.m_charset && m_color == other.m_color && m_height == other.m_height
        && m_name == other.m_name && m_style == other.m_style;
}

QFont TFont::toQFont() const
{
    QFont font(m_name);
    // A negative height is the character height; a positive one the cell
    // height, of which the characters take about four fifths.
    const int pixels = m_height < 0 ? -m_height : std::max(1, int(std::lround(m_height * 0.8)));
    font.setPixelSize(std::max(1, pixels));
    font.setBold(m_style & fsBold);
    font.setItalic(m_style & fsItalic);
    font.setUnderline(m_style & fsUnderline);
    font.setStrikeOut(m_style & fsStrikeOut);
    return font;
}

void TFont::Assign(const QFont &font, qz::TColor color)
{
    ++m_updating;
    SetName(font.family());
    if (font.pixelSize() > 0)
        SetHeight(-font.pixelSize());
    else
        SetHeight(-int(std::lround(font.pointSizeF() * 96.0 / 72.0)));
    TFontStyles style;
    if (font.bold())
        style |= fsBold;
    if (font.italic())
        style |= fsItalic;
    if (font.underline())
        style |= fsUnderline;
    if (font.strikeOut())
        style |= fsStrikeOut;
    SetStyle(style);
    SetColor(color);
    --m_updating;
    touch();
}

// ---------------------------------------------------------------------------

namespace {

bool isIntegerTag(ValueTag tag)
{
    return tag == ValueTag::Int8 || tag == ValueTag::Int16 || tag == ValueTag::Int32 || tag == ValueTag::Int64;
}

const char *const alignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};

} // namespace

void RegisterGraphicsStreamTypes()
{
    static const bool registered = [] {
        ClassRegistry &registry = ClassRegistry::global();
        registry.addValueType(
            QMetaType::fromType<TColor>(),
            {[](ValueWriter &w, const QVariant &v) {
                 const TColor color = v.value<TColor>();
                 const QString name = ColorToIdent(color);
                 if (name.isEmpty())
                     w.writeInteger(color.value);
                 else
                     w.writeIdent(name);
             },
             [](ValueReader &r) -> QVariant {
                 if (isIntegerTag(r.peekTag()))
                     return QVariant::fromValue(TColor(qint32(r.readInteger())));
                 const QString name = r.readIdent();
                 TColor color;
                 if (!IdentToColor(name, color))
                     r.fail(QStringLiteral("unknown colour %1").arg(name));
                 return QVariant::fromValue(color);
             },
             {}});
        registry.addValueType(
            QMetaType::fromType<TFontCharset>(),
            {[](ValueWriter &w, const QVariant &v) {
                 const TFontCharset charset = v.value<TFontCharset>();
                 const QString name = CharsetToIdent(charset);
                 if (name.isEmpty())
                     w.writeInteger(charset.value);
                 else
                     w.writeIdent(name);
             },
             [](ValueReader &r) -> QVariant {
                 TFontCharset charset;
                 if (isIntegerTag(r.peekTag())) {
                     const qint64 v = r.readInteger();
                     if (v < 0 || v > 255)
                         r.fail(QStringLiteral("character set %1 out of range").arg(v));
                     charset.value = quint8(v);
                 } else {
                     const QString name = r.readIdent();
                     if (!IdentToCharset(name, charset))
                         r.fail(QStringLiteral("unknown character set %1").arg(name));
                 }
                 return QVariant::fromValue(charset);
             },
             {}});
        registry.addValueType(
            QMetaType::fromType<TAlignment>(),
            {[](ValueWriter &w, const QVariant &v) {
                 const int a = int(v.value<TAlignment>());
                 w.writeIdent(QString::fromLatin1(alignmentNames[a >= 0 && a < 3 ? a : 0]));
             },
             [](ValueReader &r) -> QVariant {
                 const QString name = r.readIdent();
                 for (int i = 0; i < 3; ++i)
                     if (name.compare(QLatin1String(alignmentNames[i]), Qt::CaseInsensitive) == 0)
                         return QVariant::fromValue(TAlignment(i));
                 r.fail(QStringLiteral("unknown alignment %1").arg(name));
             },
             {}});
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace qz
