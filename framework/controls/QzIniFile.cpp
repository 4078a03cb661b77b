/*
 * Loads a settings file into a list of classified lines, answers look-ups by scanning that list,
 * and writes the whole list back. Reading, testing and setting a key all go through findSection
 * and findEntry, so they agree on which of several equal names counts. setValue changes only the
 * list in memory; the file changes when save runs. A failed read is remembered from the
 * constructor on and makes save throw.
 */
#include "framework/controls/QzIniFile.h"

#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextCodec>

namespace qz {

QString trimBlanks(const QString &text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

QString QzIniFile::decode(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error too, so such a
    // file goes on to the GBK reading.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        // A mark left in front would become part of the first line, and trimBlanks would not
        // remove it, so a section header there would go unrecognised.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    if (QTextCodec *gbk = QTextCodec::codecForName("GBK"))
        return gbk->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

QzIniFile::QzIniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile f(fileName);
    // A missing file is not marked unreadable, so save may create it.
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_unreadable = true;
        return;
    }
    const QByteArray bytes = f.readAll();
    // readAll can return the part read before a failure; without this test that part would pass
    // for the whole file.
    if (f.error() != QFileDevice::NoError) {
        m_unreadable = true;
        return;
    }
    const QString text = decode(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString raw = lines.at(i);
        if (raw.endsWith(QLatin1Char('\r')))
            raw.chop(1);
        // The split leaves one empty piece after the last line break.
        if (i == lines.size() - 1 && raw.isEmpty())
            break;
        Line line;
        const QString t = trimBlanks(raw);
        // Tested before the "=" test, so "[a=b]" is a section named "a=b".
        if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'))) {
            line.kind = Line::Section;
            line.text = trimBlanks(t.mid(1, t.indexOf(QLatin1Char(']')) - 1));
        } else if (!t.startsWith(QLatin1Char(';')) && t.indexOf(QLatin1Char('=')) > 0) {
            // The first "=" divides the line: "a=b=c" has the key "a" and the value "b=c". A line
            // such as "=x" has no key and is kept as Other.
            const qsizetype eq = t.indexOf(QLatin1Char('='));
            line.kind = Line::Entry;
            line.key = trimBlanks(t.left(eq));
            line.value = t.mid(eq + 1);
            // save writes this text, so an entry nobody sets keeps its spacing.
            line.text = raw;
        } else {
            line.text = raw;
        }
        m_lines << line;
    }
}

// The first section of that name wins; entries under a later one of the same name are not found.
int QzIniFile::findSection(const QString &section) const
{
    const QString name = trimBlanks(section);
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines.at(i).kind == Line::Section && m_lines.at(i).text.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Needs the index of a section line, not the -1 of a failed findSection, which would search the
// lines above the first section.
int QzIniFile::findEntry(int sectionLine, const QString &key) const
{
    const QString name = trimBlanks(key);
    for (int i = sectionLine + 1; i < m_lines.size(); ++i) {
        const Line &l = m_lines.at(i);
        if (l.kind == Line::Section)
            break;
        if (l.kind == Line::Entry && l.key.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString QzIniFile::value(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    if (s < 0)
        return QString();
    const int e = findEntry(s, key);
    return e < 0 ? QString() : trimBlanks(m_lines.at(e).value);
}

bool QzIniFile::contains(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    return s >= 0 && findEntry(s, key) >= 0;
}

void QzIniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Line entry;
    entry.kind = Line::Entry;
    entry.key = trimBlanks(key);
    entry.value = value;
    // save writes text and value() reads value, so both must be set together.
    entry.text = entry.key + QLatin1Char('=') + value;

    int s = findSection(section);
    if (s < 0) {
        // A blank line before a new section keeps the file readable by hand.
        if (!m_lines.isEmpty() && !trimBlanks(m_lines.last().text).isEmpty())
            m_lines << Line{};
        Line head;
        head.kind = Line::Section;
        head.text = trimBlanks(section);
        m_lines << head << entry;
        return;
    }
    const int e = findEntry(s, key);
    if (e >= 0) {
        entry.key = m_lines.at(e).key; // keep the spelling already in the file
        entry.text = entry.key + QLatin1Char('=') + value;
        m_lines[e] = entry;
        return;
    }
    // After the last entry of the section, before trailing blank lines.
    int at = s + 1;
    // With the header at 2, entries at 3 and 4, a blank line at 5 and the next section at 6, the
    // new entry goes in at 5. Remarks count as content as well; a section without any takes the
    // entry right below its header.
    for (int i = s + 1; i < m_lines.size() && m_lines.at(i).kind != Line::Section; ++i)
        if (!trimBlanks(m_lines.at(i).text).isEmpty() || m_lines.at(i).kind == Line::Entry)
            at = i + 1;
    m_lines.insert(at, entry);
}

void QzIniFile::save() const
{
    QString text;
    for (const Line &l : m_lines) {
        switch (l.kind) {
        case Line::Section:
            text += QLatin1Char('[') + l.text + QLatin1Char(']');
            break;
        case Line::Entry:
        case Line::Other:
            text += l.text;
            break;
        }
        text += QLatin1Char('\n');
    }
    // The checks below run before anything is written, so each of these refusals leaves the file
    // untouched.
    const QFileInfo info(m_fileName);
    if (!info.absoluteDir().exists())
        throw IniWriteError(QStringLiteral("无法写入配置文件 %1: 目录不存在").arg(m_fileName));
    // Written from what could not be read, the file would keep only the keys
    // set now: the others (启用库存管理 and the rest) would be lost.
    if (m_unreadable)
        throw IniWriteError(fileNotSavedText({m_fileName}, QStringLiteral("这个配置文件不能读取(没有读取权限或读取出错),"
                                                                          "为免丢失其中的其他设置,没有写入")));
    // A read-only file stays as it is, as the profile functions refused it.
    if (info.exists() && !info.isWritable())
        throw IniWriteError(FileSaveFailure{m_fileName, StorageFault::NotWritable, m_fileName}.message());
    // Written whole or not at all: a full disk keeps every key of the earlier file.
    const FileSaveFailure failure = WholeFile::save(m_fileName, text.toUtf8());
    if (failure.failed())
        throw IniWriteError(failure.message());
}

} // namespace qz
