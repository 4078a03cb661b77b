#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>
#include <array>
#include <vector>

namespace qz {

// The three input codes of a name, each one upper-case letter per
// character: pinyin initials (column PY), wubi stroke letters (WBH) and
// wubi letters (WB).
struct InputCodes {
    QString py;
    QString wbh;
    QString wb;
    bool operator==(const InputCodes &) const = default;
};

// The input-code dictionary Ime.DCT: a GB2312 text file, one line per
// character, the character in bytes 1-2, its wubi letter at byte 7, its
// stroke letter at byte 13 and its pinyin initial at byte 37 (1-based). A
// line too short for a position, or a blank there, gives no letter; the
// first line of a character counts.
class ImeDictionary {
public:
    static constexpr int WubiColumn = 7;
    static constexpr int StrokeColumn = 13;
    static constexpr int PinyinColumn = 37;
    // A dictionary holds some thousand short lines; anything far larger is
    // not one.
    static constexpr qint64 MaxFileSize = 8 * 1024 * 1024;

    enum class Status { Empty, Loaded, Missing, Damaged };

    struct Letters {
        char wubi = 0;
        char stroke = 0;
        char pinyin = 0;
    };

    // Reads a dictionary file. A missing file gives an empty dictionary
    // (Missing); a damaged or foreign one an empty dictionary too (Damaged,
    // with errorText()), never a part of it.
    Status load(const QString &path);
    // Reads dictionary lines from memory.
    Status loadBytes(const QByteArray &bytes);

    Status status() const { return m_status; }
    QString errorText() const { return m_error; }
    int size() const { return m_count; }

    // The letters of one character; zeros when it has no line.
    Letters letters(char32_t ch) const;

    // The codes of a name, character by character: a character with a line
    // adds its letters, an ASCII (or full-width) letter or digit adds itself
    // in upper case to each code, anything else adds nothing.
    InputCodes codes(QStringView text) const;
    void codes(QStringView text, QString &py, QString &wbh, QString &wb) const;

    // The dictionary "Ime.DCT" of the program folder, read on first use and
    // kept for the life of the process.
    static const ImeDictionary &shared();

private:
    void clear();
    void add(char32_t ch, const Letters &letters);

    // The unified ideographs U+4E00..U+9FFF (every GB2312 and nearly every
    // GBK character) by index: wubi, stroke and pinyin letter, and whether
    // the character has a line; anything else in the hash.
    static constexpr char32_t CjkFirst = 0x4E00;
    static constexpr char32_t CjkLast = 0x9FFF;
    std::vector<std::array<char, 4>> m_cjk;
    QHash<char32_t, Letters> m_other;
    int m_count = 0;
    Status m_status = Status::Empty;
    QString m_error;
};

// The input codes of a name from the program folder's Ime.DCT (read once
// per process). A missing dictionary gives codes of letters and digits only.
void GetInputCodes(const QString &text, QString &py, QString &wbh, QString &wb);
InputCodes GetInputCodes(const QString &text);

} // namespace qz
