/*
 * Turns names into three strings of search letters, using a per-character table read from a GBK
 * text file. load checks the file and passes its bytes to loadBytes, which cuts them into lines
 * and stores each usable one through add. Look-ups then read two stores: an array indexed by code
 * point for CjkFirst to CjkLast, and a hash for other characters. GetInputCodes works on one
 * shared dictionary that is loaded once and only read afterwards.
 */
#include "framework/controls/QzInputCodes.h"

#include "framework/controls/QzFormUtils.h"

#include <QFile>
#include <QTextCodec>

namespace qz {

namespace {

// The letter at a 1-based position of a line: an ASCII letter or digit,
// upper-cased; a blank, anything else or a short line gives none.
char letterAt(const char *line, qsizetype length, int column)
{
    // Columns count bytes, not characters: the two-byte character at the line's start fills
    // columns 1 and 2.
    if (column > length)
        return 0;
    const char c = line[column - 1];
    if (c >= 'a' && c <= 'z')
        return char(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return c;
    return 0;
}

bool isGbkLead(uchar b) { return b >= 0x81 && b <= 0xFE; }
bool isGbkTrail(uchar b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// An ASCII or full-width letter or digit as the upper-case ASCII letter it
// stands for; 0 for anything else.
char16_t plainLetter(char32_t c)
{
    // Full-width A, U+FF21, less 0xFEE0 is 0x41, the ASCII A.
    if (c >= 0xFF01 && c <= 0xFF5E) // full-width forms of ASCII
        c -= 0xFEE0;
    if (c >= 'a' && c <= 'z')
        return char16_t(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return char16_t(c);
    return 0;
}

} // namespace

// The status is left alone; load and loadBytes set it on each way out.
void ImeDictionary::clear()
{
    m_cjk.clear();
    m_other.clear();
    m_count = 0;
    m_error.clear();
}

void ImeDictionary::add(char32_t ch, const Letters &letters)
{
    if (ch >= CjkFirst && ch <= CjkLast) {
        // The array is made with the first ideograph: 0x5200 slots of four bytes, 82 KB. Until
        // then it is empty, so the readers must test for that before indexing.
        if (m_cjk.empty())
            m_cjk.assign(CjkLast - CjkFirst + 1, {0, 0, 0, 0});
        std::array<char, 4> &slot = m_cjk[ch - CjkFirst];
        if (slot[3])
            return; // the first line of a character counts, blank or not
        slot = {letters.wubi, letters.stroke, letters.pinyin, 1};
    } else {
        if (m_other.contains(ch))
            return;
        m_other.insert(ch, letters);
    }
    // Counts distinct characters, not lines.
    ++m_count;
}

ImeDictionary::Status ImeDictionary::load(const QString &path)
{
    clear();
    QFile f(path);
    if (!f.exists())
        return m_status = Status::Missing;
    if (f.size() > MaxFileSize) {
        m_error = QStringLiteral("输入码字典 %1 过大，不是输入码字典文件").arg(path);
        return m_status = Status::Damaged;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("不能读输入码字典 %1：%2").arg(path, f.errorString());
        return m_status = Status::Damaged;
    }
    // Read at the file's own size (still never past the largest allowed):
    // read(MaxFileSize + 1) would take a buffer of 8 MB first for a file of
    // 270 kB, and the allocator keeps its heap that much larger from then on.
    const Status s = loadBytes(f.read(qMin(f.size(), MaxFileSize) + 1));
    // loadBytes has left only the short reason in m_error; here it is wrapped with the path.
    if (s == Status::Damaged)
        m_error = QStringLiteral("输入码字典 %1 已损坏：%2").arg(path, m_error);
    return s;
}

ImeDictionary::Status ImeDictionary::loadBytes(const QByteArray &bytes)
{
    clear();
    if (bytes.size() > MaxFileSize || bytes.contains('\0')) {
        m_error = QStringLiteral("不是文本文件");
        return m_status = Status::Damaged;
    }
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    const char *p = bytes.constData();
    const char *end = p + bytes.size();
    while (p < end) {
        const char *eol = static_cast<const char *>(memchr(p, '\n', size_t(end - p)));
        const char *lineEnd = eol ? eol : end;
        qsizetype length = lineEnd - p;
        if (length > 0 && p[length - 1] == '\r')
            --length;
        if (length >= 2 && isGbkLead(uchar(p[0])) && isGbkTrail(uchar(p[1]))) {
            // The byte ranges admit pairs GBK does not assign. Those are counted in invalidChars
            // and skipped, so no entry is stored under a substitute character.
            QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
            const QString ch = gbk->toUnicode(p, 2, &state);
            if (!state.invalidChars && !ch.isEmpty()) {
                // The hash and the array are keyed by code point, so a character given as two
                // UTF-16 units is joined first.
                const char32_t cp = ch.size() == 2 && ch[0].isHighSurrogate()
                                        ? QChar::surrogateToUcs4(ch[0], ch[1])
                                        : char32_t(ch[0].unicode());
                add(cp, {letterAt(p, length, WubiColumn), letterAt(p, length, StrokeColumn),
                         letterAt(p, length, PinyinColumn)});
            }
        }
        p = eol ? eol + 1 : end;
    }
    // An empty or blank file counts as Loaded with no characters; a file with text but no usable
    // line is Damaged.
    if (m_count == 0 && !bytes.trimmed().isEmpty()) {
        m_error = QStringLiteral("没有一行是 GB2312 汉字");
        return m_status = Status::Damaged;
    }
    return m_status = Status::Loaded;
}

ImeDictionary::Letters ImeDictionary::letters(char32_t ch) const
{
    if (ch >= CjkFirst && ch <= CjkLast) {
        if (m_cjk.empty())
            return {};
        // A character without a line has a slot of zeros, so the fourth byte need not be tested.
        const std::array<char, 4> &slot = m_cjk[ch - CjkFirst];
        return {slot[0], slot[1], slot[2]};
    }
    return m_other.value(ch);
}

void ImeDictionary::codes(QStringView text, QString &py, QString &wbh, QString &wb) const
{
    // Each UTF-16 unit adds at most one letter to a code, so the text's length is room enough for
    // the raw writes below; truncate then cuts the rest. The text must not view one of the three
    // outputs, as they are written while it is read.
    py.resize(text.size());
    wbh.resize(text.size());
    wb.resize(text.size());
    char16_t *outPy = reinterpret_cast<char16_t *>(py.data());
    char16_t *outWbh = reinterpret_cast<char16_t *>(wbh.data());
    char16_t *outWb = reinterpret_cast<char16_t *>(wb.data());
    qsizetype nPy = 0, nWbh = 0, nWb = 0;
    const bool haveCjk = !m_cjk.empty();
    const char16_t *p = text.utf16();
    const char16_t *end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        // A surrogate without its partner is looked up as it stands.
        if (QChar::isHighSurrogate(c) && p < end && QChar::isLowSurrogate(*p))
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
        char w = 0, s = 0, y = 0;
        if (c >= CjkFirst && c <= CjkLast) {
            if (haveCjk) {
                const std::array<char, 4> &slot = m_cjk[c - CjkFirst];
                w = slot[0];
                s = slot[1];
                y = slot[2];
            }
        } else if (const char16_t plain = c < 0x80 ? plainLetter(c) : 0) {
            w = s = y = char(plain);
        } else if (c >= 0x80) {
            // The dictionary's own line for a full-width character goes before its plain ASCII
            // form.
            const auto it = m_other.constFind(c);
            if (it != m_other.constEnd()) {
                w = it->wubi;
                s = it->stroke;
                y = it->pinyin;
            } else if (const char16_t full = plainLetter(c)) {
                w = s = y = char(full);
            }
        }
        // Each code leaves out its missing letters separately, so lengths can differ: for "A" and
        // a character with only a pinyin letter, py gets two letters, wb and wbh one. Equal
        // positions in two codes need not mean the same character.
        if (y)
            outPy[nPy++] = char16_t(y);
        if (s)
            outWbh[nWbh++] = char16_t(s);
        if (w)
            outWb[nWb++] = char16_t(w);
    }
    py.truncate(nPy);
    wbh.truncate(nWbh);
    wb.truncate(nWb);
}

InputCodes ImeDictionary::codes(QStringView text) const
{
    InputCodes out;
    codes(text, out.py, out.wbh, out.wb);
    return out;
}

const ImeDictionary &ImeDictionary::shared()
{
    // The load runs once even when threads arrive together. A failed load is kept as well, so a
    // file added later is not noticed until the next start.
    static const ImeDictionary dict = [] {
        ImeDictionary d;
        d.load(AppFilePath(QStringLiteral("Ime.DCT")));
        return d;
    }();
    return dict;
}

void GetInputCodes(const QString &text, QString &py, QString &wbh, QString &wb)
{
    ImeDictionary::shared().codes(text, py, wbh, wb);
}

InputCodes GetInputCodes(const QString &text)
{
    return ImeDictionary::shared().codes(text);
}

} // namespace qz
