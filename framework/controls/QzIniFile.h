#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace qz {

// A settings file could not be written (read-only file, no rights to the
// folder, a file that could not be read and would lose its other keys).
class IniWriteError : public std::runtime_error {
public:
    explicit IniWriteError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// One settings file in the profile format: "[section]" lines, "key=value"
// lines below them. Section and key names compare without regard to case, as
// the profile functions of the old platform did. Lines we do not understand
// (remarks starting with ";", stray text) are kept as they are when the file is
// written back, so an edit by hand survives a write of another key.
//
// Read as UTF-8; a file that is not valid UTF-8 is an old installation's file
// and is read as GBK. Always written as UTF-8, through a temporary file.
class QzIniFile {
public:
    // Loads the file; a missing or unreadable file is an empty one, and an
    // unreadable one is never written over (save() refuses).
    explicit QzIniFile(const QString &fileName);

    // The trimmed value of the key, or an empty text when the file, section
    // or key is missing.
    QString value(const QString &section, const QString &key) const;
    bool contains(const QString &section, const QString &key) const;
    // Replaces the key's whole value (remark included) or adds the key,
    // adding the section at the end when it is missing.
    void setValue(const QString &section, const QString &key, const QString &value);
    // Writes the file; throws IniWriteError when it cannot be written.
    void save() const;

    QString fileName() const { return m_fileName; }

    // Decodes the bytes of a settings file: UTF-8 (with or without a byte
    // order mark) when valid, otherwise GBK.
    static QString decode(const QByteArray &bytes);

private:
    struct Line {
        enum Kind { Other, Section, Entry } kind = Other;
        QString text;  // the line as read (Other) or the name (Section)
        QString key;   // Entry: the key as written
        QString value; // Entry: the value as written after "="
    };
    int findSection(const QString &section) const;
    int findEntry(int sectionLine, const QString &key) const;

    QString m_fileName;
    QList<Line> m_lines;
    bool m_unreadable = false; // there, but could not be read
};

// Trims blanks and control characters at both ends (everything up to and
// including the space character), as the old platform's Trim did.
QString trimBlanks(const QString &text);

} // namespace qz
