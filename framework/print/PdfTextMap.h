#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace qz {

// The PDF writer names each embedded glyph in the font's text map
// (ToUnicode) by the lowest code point the font maps to that glyph. The CJK
// fonts map a radical and its ideograph to one glyph (⻋ and 车, ⽇ and 日,
// ⾦ and 金), so the text layer of a bill would say "⻋牌号" and a search for
// 车牌号, 日期 or 金额 finds nothing. These put back the characters that
// were drawn.
namespace pdftextmap {

// For the characters of `drawn` printed in `font` (or in the face the text
// engine falls back to for those the font lacks): the lower code point the
// writer would name instead of a character -> that character.
QHash<char16_t, char16_t> misnamedCharacters(const QFont &font, const QString &drawn);

// `pdf` with the code points of its text maps renamed as `names` says.
// A PDF that needs no change, or whose layout is not the plain one the
// writer makes (a compressed text map, no classic cross-reference table),
// comes back unchanged.
QByteArray renameCharacters(const QByteArray &pdf, const QHash<char16_t, char16_t> &names);

// `pdf` whose text maps name the characters drawn: `drawn` holds each font
// with the text drawn in it (misnamedCharacters of each, the first font's
// name kept where two disagree, then renameCharacters).
QByteArray nameDrawnCharacters(const QByteArray &pdf, const QList<QPair<QFont, QString>> &drawn);

} // namespace pdftextmap
} // namespace qz
