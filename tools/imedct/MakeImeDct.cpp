// Builds the input-code dictionary Ime.DCT from Debian data packages:
//   pinyin   Unihan_Readings.txt.bz2 (unicode-data), field kMandarin
//   wubi     wubi86.dict.yaml (rime-data-wubi)
//   strokes  stroke.dict.yaml (rime-data-stroke), letters h s p n z
// One GB2312 line per GB2312 character, in code order: bytes 1-2 the
// character, the wubi code from byte 7, the stroke letters from byte 13 and
// the pinyin from byte 37 (1-based), upper case, blanks between.
//
// Usage: MakeImeDct UNIHAN_READINGS_BZ2 WUBI86_DICT STROKE_DICT OUTPUT
#include "platform/WholeFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <bzlib.h>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int WubiColumn = 7;
constexpr int StrokeColumn = 13;
constexpr int PinyinColumn = 37;
constexpr int MinCovered = 6700; // of the 6,763 GB2312 hanzi; fewer means a broken source

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

QByteArray readBz2(const QString &path)
{
    FILE *file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        fail(QStringLiteral("cannot read %1").arg(path));
    int err = BZ_OK;
    BZFILE *bz = BZ2_bzReadOpen(&err, file, 0, 0, nullptr, 0);
    QByteArray out;
    char buf[1 << 16];
    while (err == BZ_OK) {
        const int n = BZ2_bzRead(&err, bz, buf, sizeof buf);
        if (n > 0)
            out.append(buf, n);
    }
    const bool ok = err == BZ_STREAM_END;
    BZ2_bzReadClose(&err, bz);
    std::fclose(file);
    if (!ok)
        fail(QStringLiteral("%1 is not a complete bzip2 stream").arg(path));
    return out;
}

// The ASCII letters of a reading, tone marks taken off ("zhǎng" -> "ZHANG").
QByteArray plainLetters(const QString &reading)
{
    QByteArray out;
    for (QChar c : reading.normalized(QString::NormalizationForm_D))
        if (c.unicode() < 128 && c.isLetter())
            out.append(char(c.toUpper().unicode()));
    return out;
}

// kMandarin: the customary reading; where it lists two (mainland first,
// Taiwan second) the first one.
QHash<char32_t, QByteArray> readPinyin(const QByteArray &unihan)
{
    QHash<char32_t, QByteArray> out;
    for (const QByteArray &line : unihan.split('\n')) {
        if (!line.startsWith("U+"))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 3 || parts[1] != "kMandarin")
            continue;
        bool ok = false;
        const char32_t cp = parts[0].mid(2).toUInt(&ok, 16);
        const QString first = QString::fromUtf8(parts[2].trimmed()).section(QLatin1Char(' '), 0, 0);
        if (ok)
            out.insert(cp, plainLetters(first));
    }
    return out;
}

struct RimeEntry {
    QByteArray code;
    qint64 weight = 0;
};

// Single-character entries of a Rime dictionary, in file order.
QHash<char32_t, QList<RimeEntry>> readRime(const QByteArray &dict)
{
    QHash<char32_t, QList<RimeEntry>> out;
    bool body = false;
    for (QByteArray line : dict.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!body) {
            body = line == "...";
            continue;
        }
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 2)
            continue;
        const QList<uint> text = QString::fromUtf8(parts[0]).toUcs4();
        if (text.size() != 1)
            continue;
        RimeEntry e{parts[1].trimmed().toUpper(), parts.size() > 2 ? parts[2].trimmed().toLongLong() : 0};
        if (!e.code.isEmpty())
            out[text.first()].append(e);
    }
    return out;
}

// The full wubi code: the longest code of the character (short codes such
// as 不 "I" begin with another key than the first root), leaving out the
// "Z" look-up codes; among equally long codes the most frequent.
QByteArray chooseWubi(const QList<RimeEntry> &entries)
{
    const RimeEntry *best = nullptr;
    for (const RimeEntry &e : entries) {
        if (e.code.startsWith('Z'))
            continue;
        if (!best || e.code.size() > best->code.size()
            || (e.code.size() == best->code.size() && e.weight > best->weight))
            best = &e;
    }
    return best ? best->code : QByteArray();
}

// The stroke table lists the Taiwan stroke order first and the mainland
// order after it where the two differ; GB2312 characters take the mainland
// one, so the last listed order wins.
QByteArray chooseStrokes(const QList<RimeEntry> &entries)
{
    return entries.isEmpty() ? QByteArray() : entries.last().code;
}

void putAt(QByteArray &line, int column, const QByteArray &text, int width)
{
    const QByteArray field = text.left(width);
    if (line.size() < column - 1 + field.size())
        line.resize(column - 1 + field.size(), ' ');
    line.replace(column - 1, field.size(), field);
}

int run(const QStringList &args)
{
    if (args.size() != 5)
        fail(QStringLiteral("usage: MakeImeDct UNIHAN_READINGS_BZ2 WUBI86_DICT STROKE_DICT OUTPUT"));
    const QHash<char32_t, QByteArray> pinyin = readPinyin(readBz2(args[1]));
    const QHash<char32_t, QList<RimeEntry>> wubi = readRime(readFile(args[2]));
    const QHash<char32_t, QList<RimeEntry>> strokes = readRime(readFile(args[3]));
    QTextCodec *gb2312 = QTextCodec::codecForName("GB2312");
    if (!gb2312)
        fail(QStringLiteral("no GB2312 codec"));

    QByteArray out;
    int chars = 0, withPinyin = 0, withWubi = 0, withStrokes = 0;
    // The hanzi of GB2312: rows 16 to 87, cells 1 to 94.
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail > 0xF9)
                continue; // the five unused cells at the end of row 55
            const char pair[2] = {char(lead), char(trail)};
            const QByteArray bytes(pair, 2);
            QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
            const QList<uint> text = gb2312->toUnicode(bytes.constData(), 2, &state).toUcs4();
            if (state.invalidChars || text.size() != 1)
                fail(QStringLiteral("the GB2312 codec does not decode %1").arg(QString::fromLatin1(bytes.toHex())));
            const char32_t cp = text.first();
            QByteArray line = bytes;
            const QByteArray wb = chooseWubi(wubi.value(cp));
            const QByteArray st = chooseStrokes(strokes.value(cp));
            const QByteArray py = pinyin.value(cp);
            putAt(line, WubiColumn, wb, StrokeColumn - WubiColumn - 1);
            putAt(line, StrokeColumn, st, PinyinColumn - StrokeColumn - 1);
            putAt(line, PinyinColumn, py, 8);
            out += line + '\n';
            ++chars;
            withWubi += !wb.isEmpty();
            withStrokes += !st.isEmpty();
            withPinyin += !py.isEmpty();
        }
    }
    std::printf("Ime.DCT: %d characters, %d with wubi, %d with strokes, %d with pinyin\n", chars, withWubi,
                withStrokes, withPinyin);
    if (withWubi < MinCovered || withStrokes < MinCovered || withPinyin < MinCovered)
        fail(QStringLiteral("the data packages cover too few characters; is scripts/packages.d/ime.txt installed?"));

    const qz::FileSaveFailure failure = qz::WholeFile::save(args[4], out);
    if (failure.failed())
        fail(failure.message());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    try {
        return run(app.arguments());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "MakeImeDct: %s\n", e.what());
        return 1;
    }
}
