/*
 * Converts texts through a code table, depending on one process-wide setting. TranslateText and
 * ControlCaptionText each answer to their own setting value and share CodeTableConvert, which asks
 * the installed source for the table at every call.
 */
#include "framework/controls/QzLanguage.h"

#include <QTextCodec>

namespace qz {

namespace {

int g_language = 0;

// A static inside the function is built on first use, so a source can be installed even while
// other static objects are being set up.
std::function<QByteArray()> &codeTableSource()
{
    static std::function<QByteArray()> source;
    return source;
}

} // namespace

int LanguageSetting()
{
    return g_language;
}

void SetLanguageSetting(int language)
{
    g_language = language;
}

void SetCodeTableSource(std::function<QByteArray()> source)
{
    codeTableSource() = std::move(source);
}

QString GBTextToCodes(const QByteArray &codeTable, const QString &text)
{
    QTextCodec *gb = QTextCodec::codecForName("GBK");
    QTextCodec *big5 = QTextCodec::codecForName("Big5");
    const QByteArray in = gb ? gb->fromUnicode(text) : text.toLatin1();
    QByteArray out;
    out.reserve(in.size());
    const quint32 size = quint32(codeTable.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const quint8 lead = quint8(in.at(i));
        if (lead <= 0xA0) {
            out += char(lead);
            continue;
        }
        const quint8 trail = i + 1 < in.size() ? quint8(in.at(i + 1)) : 0;
        // The trail byte is passed over even when the entry is dropped, which keeps the walk on
        // character boundaries.
        ++i;
        // Unsigned arithmetic: a trail byte below 0xA1 wraps far beyond any table.
        const quint32 offset = ((quint32(lead) - 0xA1u) * 256u + (quint32(trail) - 0xA1u)) * 2u;
        // Lead 0xB0 with trail 0xA1 gives 15 * 256 * 2 = 7680. The second test covers a table of
        // odd length, where the last offset has one byte left.
        if (offset >= size || size - offset < 2)
            continue;
        for (int k = 0; k < 2; ++k) {
            const char b = codeTable.at(qsizetype(offset) + k);
            if (b == 0)
                break;
            out += b;
        }
    }
    return big5 ? big5->toUnicode(out) : QString::fromLatin1(out);
}

QString CodeTableConvert(const QString &text)
{
    const QByteArray table = codeTableSource() ? codeTableSource()() : QByteArray();
    // With an empty table the walk would drop each two-byte character, so the text is returned
    // unconverted.
    if (table.isEmpty())
        return text;
    return GBTextToCodes(table, text);
}

QString TranslateText(const QString &text)
{
    return LanguageSetting() == 3 ? CodeTableConvert(text) : text;
}

QString ControlCaptionText(const QString &text)
{
    return LanguageSetting() == 2 ? CodeTableConvert(text) : text;
}

} // namespace qz
