#pragma once

// The language setting and the code-table conversion of the framework's
// texts. The setting is 0 at start and nothing in this program changes it:
// 3 makes TranslateText convert (so the form dressing converts captions),
// 2 makes the standard controls convert their own captions; any other value
// converts nothing.

#include <QByteArray>
#include <QString>
#include <functional>

namespace qz {

int LanguageSetting();
void SetLanguageSetting(int language);

// Where CodeTableConvert finds the code table (the framework data module's;
// the wiring sets it). Without one nothing is converted.
void SetCodeTableSource(std::function<QByteArray()> source);

// Walks the GB2312 bytes of `text`: a byte up to 0xA0 is copied; a byte
// above it starts a two-byte character whose entry (two bytes at offset
// ((lead - 0xA1) * 256 + (trail - 0xA1)) * 2, unsigned 32-bit) is appended
// up to its first zero byte. An entry beyond the table's end drops the
// character. The bytes made are read as Big5.
QString GBTextToCodes(const QByteArray &codeTable, const QString &text);
// GBTextToCodes over the installed code table.
QString CodeTableConvert(const QString &text);
// CodeTableConvert with the language setting 3, else the text unchanged.
QString TranslateText(const QString &text);
// The standard controls' own captions: converted with the setting 2.
QString ControlCaptionText(const QString &text);

} // namespace qz
