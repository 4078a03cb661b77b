/*
 * Converts colours, character sets, fonts and alignments between their stored form and what Qt
 * draws. Two constant tables pair values with names and are searched from the top in both
 * directions; the codecs registered at the bottom use those searches when a component stream is
 * written or read. A system colour stays an index until a caller asks for a QColor, and the
 * palette supplies its look at that moment. The font's setters share one path: compare, store,
 * then touch(), which emits changed() unless a grouped update is running.
 */
#include "platform/widgets/Graphics.h"

#include "platform/ClassRegistry.h"
#include "platform/DataSetTypes.h"
#include "platform/ValueStream.h"

#include <QApplication>

#include <array>
#include <cmath>
#include <limits>

namespace qz {

namespace {

struct NamedColor {
    TColor color;
    const char *name;
};

// The size must equal the number of entries: a larger one would leave trailing entries with a null
// name, which an empty name given to IdentToColor() would match. clNone and clDefault have no
// entry, so the stream codec writes them as the numbers 536870911 and 536870912.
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

// The values have gaps. A character set such as 3 has no name here, so it is written as a number
// and read back as one.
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
    // The index is the low byte of a system colour. The active and inactive border (10 and 11), 25
    // and anything above 30 have no case of their own and look like the window background.
    switch (index) {
    case 5: return pal.color(QPalette::Base);                // window
    case 8: return pal.color(QPalette::Text);                // window text
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);             // button face
    case 16: return pal.color(QPalette::Dark);               // button shadow
    // Grey text is the Text role of the Disabled group, named explicitly because the short form of
    // color() would use the palette's current group.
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
    // Compares all 32 bits, so clBlack (0) and the scroll bar colour (0x80000000) are not confused
    // although both have a low byte of 0.
    for (const NamedColor &c : namedColors)
        if (c.color == color)
            return QString::fromLatin1(c.name);
    return {};
}

bool IdentToColor(const QString &name, TColor &color)
{
    // `color` is assigned only on a match; after a false result it still holds what the caller put
    // in.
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
    // Has to come before the bytes are split: clBtnFace is 0x8000000F, which as a plain colour
    // would be an almost black red, but here gives index 15 and the palette's button colour.
    if (color.isSystem())
        return systemColorOf(color.value & 0xFF, palette);
    // These two have the top bytes 0x1F and 0x20, so isSystem() is false for them. Without this
    // test clNone would come out white and clDefault black, from their lower three bytes.
    if (color == clNone || color == clDefault)
        return palette.color(QPalette::Base);
    // Red sits in the lowest byte, the reverse of Qt's order. clSkyBlue, 0xF0CAA6, gives red 0xA6
    // (166), green 0xCA (202) and blue 0xF0 (240).
    const quint32 v = quint32(color.value);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QColor ColorToQColor(TColor color)
{
    // The palette is fetched on each call, so a system colour converted again after a palette
    // change gets the new look.
    return ColorToQColor(color, QApplication::palette());
}

TColor QColorToColor(const QColor &color)
{
    // Converted once here, so that a colour held as HSV or CMYK is not converted again for each
    // component. A system colour does not survive the round trip: clBtnFace turned into a QColor
    // comes back as a plain number.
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
    // While the counter is above zero the setters store their values silently; whoever raised it
    // must lower it and call touch() itself.
    if (m_updating == 0)
        emit changed();
}

void TFont::SetCharset(TFontCharset charset)
{
    // An unchanged value emits nothing, which also ends the loop when a slot on changed() writes
    // the same value back. The other setters keep the same rule.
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
    // The sign flips because a character height is stored negative: -12 gives 9 points. A positive
    // (cell) height gives a negative size, 16 giving -12.
    return -int(std::lround(m_height * 72.0 / 96.0));
}

void TFont::SetSize(int points)
{
    // 9 points become 12 pixels, stored as -12. Rounding makes 10 points -13, which Size() rounds
    // from 9.75 back to 10. The comparison and the signal are left to SetHeight().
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
    // Covers assigning a font to itself as well. The fields are then copied directly, since going
    // through the setters would emit changed() for each one that differs.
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
    // A property added to the class has to be compared here too, or Assign() would take two
    // differing fonts as equal and skip the copy.
    return m_charset == other.m_charset && m_color == other.m_color && m_height == other.m_height
        && m_name == other.m_name && m_style == other.m_style;
}

QFont TFont::toQFont() const
{
    QFont font(m_name);
    // A negative height is the character height; a positive one the cell
    // height, of which the characters take about four fifths.
    const int pixels = m_height < 0 ? -m_height : std::max(1, int(std::lround(m_height * 0.8)));
    // Qt does not accept a pixel size of zero or less, so a height of 0 becomes 1 pixel. A height
    // of -12 gives 12 pixels and one of 20 gives 16.
    font.setPixelSize(std::max(1, pixels));
    font.setBold(m_style & fsBold);
    font.setItalic(m_style & fsItalic);
    font.setUnderline(m_style & fsUnderline);
    font.setStrikeOut(m_style & fsStrikeOut);
    return font;
}

void TFont::Assign(const QFont &font, qz::TColor color)
{
    // Holds back the signals of the setters below, so listeners never see a half-copied font. The
    // character set is left as it was, since nothing here reads one from the QFont.
    ++m_updating;
    SetName(font.family());
    // pixelSize() is -1 for a font whose size was set in points; the point size is then converted
    // at 96 pixels per inch, 9 points giving -12.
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
    // Lowered before touch(), which would otherwise stay silent. Unlike the other Assign(), this
    // one emits changed() even when nothing differed.
    --m_updating;
    touch();
}

// ---------------------------------------------------------------------------

namespace {

bool isIntegerTag(ValueTag tag)
{
    return tag == ValueTag::Int8 || tag == ValueTag::Int16 || tag == ValueTag::Int32 || tag == ValueTag::Int64;
}

// Indexed by the numeric value of TAlignment in both directions, so the order must follow the
// enum.
const char *const alignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};

} // namespace

namespace {

// A value written by its name when it has one, else as a number in [lo, hi].
template <class T>
ValueCodec nameOrNumberCodec(QString (*nameOf)(T), bool (*valueOf)(const QString &, T &), qint64 (*toNumber)(T),
                             T (*fromNumber)(qint64), qint64 lo, qint64 hi, const char *what)
{
    // The lambdas outlive this call, so they capture the function pointers and bounds by value.
    // `what` is copied as a bare pointer and must therefore point to text that lasts, such as a
    // literal.
    return {[=](ValueWriter &w, const QVariant &v) {
                const T value = v.value<T>();
                const QString name = nameOf(value);
                if (name.isEmpty())
                    w.writeInteger(toNumber(value));
                else
                    w.writeIdent(name);
            },
            [=](ValueReader &r) -> QVariant {
                // The tag picks the form: an integer tag is read as a number, anything else is
                // read as a name.
                if (isIntegerTag(r.peekTag())) {
                    const qint64 n = r.readInteger();
                    // Checked on the full 64-bit number before fromNumber() narrows it; a
                    // character set of 256 would otherwise wrap to 0 and pass for ANSI_CHARSET.
                    if (n < lo || n > hi)
                        r.fail(QStringLiteral("%1 %2 out of range").arg(QLatin1String(what)).arg(n));
                    return QVariant::fromValue(fromNumber(n));
                }
                const QString name = r.readIdent();
                T value{};
                if (!valueOf(name, value))
                    r.fail(QStringLiteral("unknown %1 %2").arg(QLatin1String(what), name));
                return QVariant::fromValue(value);
            },
            {}};
}

QString alignmentName(TAlignment a)
{
    // A value outside 0 to 2 takes the first name, so the result is never empty and the codec
    // never falls into its number form for an alignment.
    const int i = int(a);
    return QString::fromLatin1(alignmentNames[i >= 0 && i < 3 ? i : 0]);
}

bool alignmentOf(const QString &name, TAlignment &a)
{
    for (int i = 0; i < 3; ++i) {
        if (name.compare(QLatin1String(alignmentNames[i]), Qt::CaseInsensitive) == 0) {
            a = TAlignment(i);
            return true;
        }
    }
    return false;
}

} // namespace

void RegisterGraphicsStreamTypes()
{
    // The static's initialiser runs on the first call only, and C++ makes that hold across
    // threads; later calls do nothing.
    static const bool registered = [] {
        ClassRegistry &registry = ClassRegistry::global();
        // The bounds are the whole signed 32-bit range because system colours are negative as
        // numbers: clWindow, 0x80000005, is -2147483643.
        registry.addValueType(
            QMetaType::fromType<TColor>(),
            nameOrNumberCodec<TColor>(
                ColorToIdent, IdentToColor, [](TColor c) { return qint64(c.value); },
                [](qint64 n) { return TColor(qint32(n)); }, std::numeric_limits<qint32>::min(),
                std::numeric_limits<qint32>::max(), "colour"));
        registry.addValueType(
            QMetaType::fromType<TFontCharset>(),
            nameOrNumberCodec<TFontCharset>(
                CharsetToIdent, IdentToCharset, [](TFontCharset c) { return qint64(c.value); },
                [](qint64 n) { return TFontCharset{quint8(n)}; }, 0, 255, "character set"));
        // Alignments are always written by name.
        registry.addValueType(
            QMetaType::fromType<TAlignment>(),
            nameOrNumberCodec<TAlignment>(
                alignmentName, alignmentOf, [](TAlignment a) { return qint64(a); },
                [](qint64 n) { return TAlignment(n); }, 0, 2, "alignment"));
        return true;
    }();
    Q_UNUSED(registered);
}

} // namespace qz
