/*
 * Corrects the text layer of a finished PDF so that a search finds the characters that were drawn,
 * not lower code points that share their glyph. The drawn text is laid out again character by
 * character, and a per-face table tells which name each glyph was given. The resulting renames go
 * into the ToUnicode maps, which are parsed, changed and written back. As their sizes may differ,
 * stream lengths, cross-reference offsets and startxref are adjusted too. The rewrite is all or
 * nothing: a layout the code does not accept returns the input bytes as they were.
 */
#include "framework/print/PdfTextMap.h"

#include <QGlyphRun>
#include <QList>
#include <QMap>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <memory>
#include <optional>

namespace qz::pdftextmap {

namespace {

// Glyph -> the lowest code point of the Basic Multilingual Plane that the
// face maps to it: the name the writer gives the glyph.
struct GlyphNames {
    QHash<quint32, char16_t> lowest;
};

// Asks the face for the glyph of each character in ascending order, so the first character seen
// for a glyph is the lowest. The table is built once per face and then kept in the cache.
const GlyphNames &glyphNames(const QRawFont &raw)
{
    static QHash<QString, std::shared_ptr<GlyphNames>> cache;
    const QString key = raw.familyName() + QLatin1Char('\n') + raw.styleName() + QLatin1Char('\n') +
                        QString::number(raw.weight()) + QLatin1Char('\n') + QString::number(int(raw.style()));
    auto it = cache.find(key);
    if (it != cache.end())
        return **it;
    auto names = std::make_shared<GlyphNames>();
    QString all;
    all.reserve(0x10000);
    // Surrogates are left out: a pair would be read as one character, and glyph i would no longer
    // belong to character i.
    for (char32_t c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF)
            all += QChar(char16_t(c));
    const QList<quint32> glyphs = raw.glyphIndexesForString(all);
    for (qsizetype i = 0; i < glyphs.size() && i < all.size(); ++i)
        if (glyphs.at(i) != 0 && !names->lowest.contains(glyphs.at(i)))
            names->lowest.insert(glyphs.at(i), all.at(i).unicode());
    // The reference stays valid when the hash grows, since the hash moves the shared pointers and
    // not the tables they point to.
    return **cache.insert(key, names);
}

// The face and glyph that draw `c` in `font`: the font's own face, or the
// face the text engine falls back to for a character the font lacks (a
// template in a Latin font draws its Chinese in a CJK face). The writer
// embeds and names the glyph of that face.
std::optional<std::pair<QRawFont, quint32>> drawnGlyph(const QFont &font, QChar c)
{
    QTextLayout layout(QString(c), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // A character drawn with several glyphs, or with none, has no single name to correct.
    if (runs.size() != 1 || runs.first().glyphIndexes().size() != 1 || !runs.first().rawFont().isValid())
        return std::nullopt;
    return std::make_pair(runs.first().rawFont(), runs.first().glyphIndexes().first());
}

QByteArray hex4(uint v)
{
    return QByteArray::number(v, 16).toUpper().rightJustified(4, '0');
}

// One text map (a ToUnicode CMap as the writer makes it): code -> the
// UTF-16 code units it stands for, in hexadecimal.
struct CMap {
    QByteArray head; // up to the first mapping section
    QByteArray tail; // from "endcmap"
    QMap<uint, QByteArray> codes;
};

// Reads the sections as tokens. Hex strings collect in `pending` until an entry is complete: two
// for bfchar, three for bfrange, or two and a bracketed array. An unknown word or a malformed
// entry gives nullopt.
std::optional<CMap> readCMap(const QByteArray &text)
{
    CMap m;
    const qsizetype first = [&] {
        const qsizetype a = text.indexOf("beginbfrange"), b = text.indexOf("beginbfchar");
        return a < 0 ? b : b < 0 ? a : std::min(a, b);
    }();
    const qsizetype end = text.indexOf("endcmap");
    if (first < 0 || end < first)
        return std::nullopt;
    // Going back to the line start keeps the old entry count, as in 12 beginbfchar, out of the
    // head; writeCMap writes its own counts.
    const qsizetype lineStart = text.lastIndexOf('\n', first) + 1;
    m.head = text.left(lineStart);
    m.tail = text.mid(end);
    // The body as tokens: <hex>, [ and ], and the section words.
    static const QRegularExpression token(QStringLiteral("<([0-9A-Fa-f]*)>|\\[|\\]|([A-Za-z]+)"));
    const QString body = QString::fromLatin1(text.mid(lineStart, end - lineStart));
    enum class Section { None, Range, Char } section = Section::None;
    QList<QByteArray> pending;
    bool inArray = false;
    QList<QByteArray> array;
    auto it = token.globalMatch(body);
    while (it.hasNext()) {
        const auto t = it.next();
        const QString word = t.captured(2);
        if (!word.isEmpty()) {
            if (word == QLatin1String("beginbfrange"))
                section = Section::Range;
            else if (word == QLatin1String("beginbfchar"))
                section = Section::Char;
            else if (word == QLatin1String("endbfrange") || word == QLatin1String("endbfchar"))
                section = Section::None;
            else
                return std::nullopt;
            pending.clear();
            continue;
        }
        if (t.captured(0) == QLatin1String("[")) {
            inArray = true;
            array.clear();
            continue;
        }
        bool ok = true;
        if (t.captured(0) == QLatin1String("]")) {
            inArray = false;
            if (section != Section::Range || pending.size() != 2)
                return std::nullopt;
            // The array form gives each code its own text, so codes 0005 to 0007 need exactly
            // three entries.
            const uint lo = pending[0].toUInt(&ok, 16), hi = pending[1].toUInt(&ok, 16);
            if (!ok || hi < lo || qsizetype(hi - lo + 1) != array.size())
                return std::nullopt;
            for (uint c = lo; c <= hi; ++c)
                m.codes.insert(c, array.at(c - lo).toUpper());
            pending.clear();
            continue;
        }
        const QByteArray h = t.captured(1).toLatin1();
        if (inArray) {
            array << h;
            continue;
        }
        pending << h;
        if (section == Section::Char && pending.size() == 2) {
            const uint code = pending[0].toUInt(&ok, 16);
            if (!ok)
                return std::nullopt;
            m.codes.insert(code, pending[1].toUpper());
            pending.clear();
        } else if (section == Section::Range && pending.size() == 3) {
            // <lo> <hi> <first>: consecutive values from `first`.
            const uint lo = pending[0].toUInt(&ok, 16), hi = pending[1].toUInt(&ok, 16);
            const QByteArray dst = pending[2];
            if (!ok || hi < lo || dst.size() < 4 || dst.size() % 4 != 0)
                return std::nullopt;
            // Only the last UTF-16 unit counts up: codes 0003 to 0005 from 4E00 give 4E00, 4E01
            // and 4E02. From FFFE the third would be 10000, which no longer fits one unit, so the
            // map is refused.
            const uint last = dst.right(4).toUInt(&ok, 16);
            if (!ok || last + (hi - lo) > 0xFFFF)
                return std::nullopt;
            for (uint c = lo; c <= hi; ++c)
                m.codes.insert(c, dst.left(dst.size() - 4).toUpper() + hex4(last + (c - lo)));
            pending.clear();
        } else if (section == Section::None) {
            return std::nullopt;
        }
    }
    if (section != Section::None || inArray)
        return std::nullopt;
    return m;
}

// Writes each mapping as its own bfchar entry, also those read from ranges, since a renamed code
// can break a run of consecutive values.
QByteArray writeCMap(const CMap &m)
{
    QByteArray out = m.head;
    const QList<uint> codes = m.codes.keys();
    // The CMap format allows at most 100 entries in a section, so 250 codes become sections of
    // 100, 100 and 50.
    for (qsizetype i = 0; i < codes.size(); i += 100) {
        const qsizetype n = std::min<qsizetype>(100, codes.size() - i);
        out += QByteArray::number(n) + " beginbfchar\n";
        for (qsizetype k = i; k < i + n; ++k)
            out += '<' + hex4(codes.at(k)) + "> <" + m.codes.value(codes.at(k)) + ">\n";
        out += "endbfchar\n";
    }
    return out + m.tail;
}

// Replaces `length` bytes at `at` by `with`. Positions count in the original PDF, not in the
// output.
struct Splice {
    qsizetype at = 0;
    qsizetype length = 0;
    QByteArray with;
};

} // namespace

// Tries each distinct character once. For 日 (U+65E5) on a glyph that ⽇ (U+2F47) also maps to, the
// result holds 2F47 with the value 65E5. A name that itself occurs in `drawn` is not replaced,
// wherever it stands there.
QHash<char16_t, char16_t> misnamedCharacters(const QFont &font, const QString &drawn)
{
    QHash<char16_t, char16_t> names;
    QSet<char16_t> seen;
    for (const QChar c : drawn) {
        if (c.isSurrogate() || seen.contains(c.unicode()))
            continue;
        seen.insert(c.unicode());
        const auto glyph = drawnGlyph(font, c);
        if (!glyph || glyph->second == 0)
            continue;
        // A glyph that is not in the table, such as one reached only by shaping, counts as
        // correctly named.
        const char16_t named = glyphNames(glyph->first).lowest.value(glyph->second, c.unicode());
        // When both were drawn, the first drawn keeps the glyph's name.
        if (named != c.unicode() && !names.contains(named) && !drawn.contains(QChar(named)))
            names.insert(named, c.unicode());
    }
    return names;
}

QByteArray renameCharacters(const QByteArray &pdf, const QHash<char16_t, char16_t> &names)
{
    if (names.isEmpty())
        return pdf;
    static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    QList<int> objects;
    // Latin-1 turns each byte into one character, so match positions in the string are byte
    // offsets in `pdf`.
    const QString latin = QString::fromLatin1(pdf);
    for (auto it = toUnicode.globalMatch(latin); it.hasNext();) {
        const int n = it.next().captured(1).toInt();
        if (!objects.contains(n))
            objects << n;
    }
    QList<Splice> splices;
    for (int n : objects) {
        // The newline in front keeps object 2 from matching inside 12 0 obj. A dictionary with
        // another one nested in it does not match.
        const QRegularExpression head(QStringLiteral("(^|\\n)%1 0 obj\\s*<<([^>]*)>>\\s*stream\\r?\\n").arg(n));
        const auto m = head.match(latin);
        if (!m.hasMatch())
            return pdf;
        const QString dict = m.captured(2);
        if (dict.contains(QLatin1String("/Filter")))
            return pdf;
        static const QRegularExpression lengthRe(QStringLiteral("/Length (\\d+)"));
        const auto len = lengthRe.match(dict);
        if (!len.hasMatch())
            return pdf;
        const qsizetype dataAt = m.capturedEnd(0);
        const qsizetype dataLength = len.captured(1).toLongLong();
        if (dataAt + dataLength > pdf.size())
            return pdf;
        auto cmap = readCMap(pdf.mid(dataAt, dataLength));
        if (!cmap)
            return pdf;
        bool changed = false;
        for (auto c = cmap->codes.begin(); c != cmap->codes.end(); ++c) {
            // Four hex digits are a single UTF-16 unit. Longer texts, such as ligatures or
            // surrogate pairs, stay as they are.
            if (c->size() != 4)
                continue;
            bool ok = false;
            const char16_t u = char16_t(c->toUInt(&ok, 16));
            if (ok && names.contains(u)) {
                *c = hex4(names.value(u));
                changed = true;
            }
        }
        if (!changed)
            continue;
        const QByteArray data = writeCMap(*cmap);
        // The dictionary with its new length, then the new stream data.
        const qsizetype dictAt = m.capturedStart(2);
        QString newDict = dict;
        newDict.replace(len.capturedStart(0), len.capturedLength(0),
                        QStringLiteral("/Length %1").arg(data.size()));
        splices << Splice{dictAt, dict.size(), newDict.toLatin1()};
        splices << Splice{dataAt, dataLength, data};
    }
    if (splices.isEmpty())
        return pdf;
    std::sort(splices.begin(), splices.end(), [](const Splice &a, const Splice &b) { return a.at < b.at; });

    // Every object after a splice moves by what the splices before it added.
    auto moved = [&](qsizetype offset) {
        // If a splice at 500 adds 2 bytes and one at 540 adds 60, offset 900 becomes 962, while
        // 480 stays.
        qsizetype d = 0;
        for (const Splice &s : splices)
            if (s.at < offset)
                d += s.with.size() - s.length;
        return offset + d;
    };
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    if (startxref < 0)
        return pdf;
    bool ok = false;
    // Skips the 9 letters of startxref to read the table's position. A cross-reference stream has
    // no xref word there and is refused.
    const qsizetype xrefAt = pdf.mid(startxref + 9).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xrefAt <= 0 || xrefAt >= startxref || !pdf.mid(xrefAt).startsWith("xref"))
        return pdf;
    // Only the plain table of one section the writer makes.
    static const QRegularExpression table(QStringLiteral("^xref\\r?\\n0 (\\d+)\\r?\\n"));
    const auto t = table.match(QString::fromLatin1(pdf.mid(xrefAt, 40)));
    if (!t.hasMatch())
        return pdf;
    const int count = t.captured(1).toInt();
    const qsizetype entriesAt = xrefAt + t.capturedLength(0);
    if (entriesAt + qsizetype(count) * 20 > startxref)
        return pdf;
    // Entries of a classic table are 20 bytes long: ten digits of offset, a space, five of
    // generation, a space, then n or f at index 17.
    QByteArray entries = pdf.mid(entriesAt, qsizetype(count) * 20);
    for (int i = 0; i < count; ++i) {
        QByteArray e = entries.mid(i * 20, 20);
        if (e.size() != 20 || (e.at(17) != 'n' && e.at(17) != 'f'))
            return pdf;
        // A free entry holds the number of the next free object, not an offset, so it must not be
        // moved.
        if (e.at(17) != 'n')
            continue;
        const qsizetype offset = e.left(10).toLongLong(&ok);
        if (!ok)
            return pdf;
        // Ten digits again, so the table keeps its size and the bytes after it can be taken from
        // the old position.
        entries.replace(i * 20, 10, QByteArray::number(moved(offset)).rightJustified(10, '0'));
    }

    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype from = 0;
    for (const Splice &s : splices) {
        if (s.at < from)
            return pdf;
        out += pdf.mid(from, s.at - from);
        out += s.with;
        from = s.at + s.length;
    }
    // The table must follow the last splice, as it is copied separately with its new offsets.
    if (from > xrefAt)
        return pdf;
    out += pdf.mid(from, entriesAt - from);
    out += entries;
    out += pdf.mid(entriesAt + entries.size(), startxref - (entriesAt + entries.size()));
    out += "startxref\n" + QByteArray::number(moved(xrefAt)) + "\n%%EOF\n";
    return out;
}

// Merges the renames of all fonts and rewrites the PDF once. The merged names apply to each text
// map, whichever font it belongs to.
QByteArray nameDrawnCharacters(const QByteArray &pdf, const QList<QPair<QFont, QString>> &drawn)
{
    QHash<char16_t, char16_t> names;
    for (const auto &[font, text] : drawn) {
        const auto more = misnamedCharacters(font, text);
        for (auto m = more.cbegin(); m != more.cend(); ++m)
            if (!names.contains(m.key()))
                names.insert(m.key(), m.value());
    }
    return renameCharacters(pdf, names);
}

} // namespace qz::pdftextmap
