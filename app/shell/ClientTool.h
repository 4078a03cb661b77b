#pragma once

#include "platform/Database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qz {

// The PostgreSQL client tools (pg_dump, pg_restore), run with an argument
// list; the password goes through the environment, never the command line.

// The tool's path; throws DbError naming the package when it is missing.
QString clientTool(const QString &name);

struct ToolResult {
    bool ok = false;
    QByteArray out;
    QString err;
};

// Runs the tool to its end and keeps what it wrote: for tools whose output
// is known to be small.
ToolResult runTool(const QString &tool, const QStringList &args, const ConnectionParams &p);

// What a tool writes, read as it writes it. The tool waits while its reader
// is busy, so no more than a pipe's worth is held here whatever it writes;
// of its error text only the first few kilobytes are kept. A tool still
// running when this is destroyed is ended.
class ToolText {
public:
    // Throws DbError when the tool cannot be started.
    ToolText(const QString &tool, const QStringList &args);
    ~ToolText();
    ToolText(const ToolText &) = delete;
    ToolText &operator=(const ToolText &) = delete;

    // The next byte, or -1 at the end of the text.
    int get()
    {
        if (m_at == m_buffer.size() && !fill(1))
            return -1;
        return quint8(m_buffer[m_at++]);
    }
    // The byte `ahead` bytes on without reading it, or -1 past the end.
    int peek(int ahead = 0)
    {
        if (m_at + ahead >= m_buffer.size() && !fill(ahead + 1))
            return -1;
        return quint8(m_buffer[m_at + ahead]);
    }
    // The bytes read ahead and not yet taken: at least one, unless the text
    // has ended. skip() takes them.
    QByteArrayView ahead()
    {
        if (m_at == m_buffer.size() && !fill(1))
            return {};
        return QByteArrayView(m_buffer).sliced(m_at);
    }
    void skip(qsizetype n) { m_at += n; }
    // The next line without its end, its first `keep` bytes only: the rest
    // is passed over unread. False at the end of the text.
    bool line(QByteArray &out, qsizetype keep);

    // Waits for the tool's end: whether it ended well.
    bool finish();
    QString errorText() const { return QString::fromLocal8Bit(m_err).trimmed(); }

private:
    bool fill(qsizetype want);
    void keepErrors();
    QProcess m_proc;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    QByteArray m_err;
};

} // namespace qz
