#include "app/shell/ClientTool.h"

#include "platform/DbError.h"

#include <QStandardPaths>

namespace qz {

namespace {

// Read from the tool at a time: about what a pipe holds.
constexpr qsizetype kChunk = 64 * 1024;
// Of the tool's error text: enough for its messages, whatever it writes.
constexpr qsizetype kErrorText = 8 * 1024;

void startTool(QProcess &proc, const QString &tool, const QStringList &args, const QString &password)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PGPASSWORD"));
    if (!password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), password);
    proc.setProcessEnvironment(env);
    proc.start(clientTool(tool), args);
}

} // namespace

QString clientTool(const QString &name)
{
    const QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        throw DbError(DbError::Kind::Usage,
                      QStringLiteral("找不到 %1：请先安装 PostgreSQL 客户端 (postgresql-client)").arg(name));
    return path;
}

ToolResult runTool(const QString &tool, const QStringList &args, const ConnectionParams &p)
{
    QProcess proc;
    startTool(proc, tool, args, p.password);
    ToolResult r;
    if (!proc.waitForStarted()) {
        r.err = proc.errorString();
        return r;
    }
    proc.closeWriteChannel();
    proc.waitForFinished(-1);
    r.out = proc.readAllStandardOutput();
    r.err = QString::fromLocal8Bit(proc.readAllStandardError()).trimmed();
    r.ok = proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
    return r;
}

ToolText::ToolText(const QString &tool, const QStringList &args)
{
    startTool(m_proc, tool, args, QString());
    if (!m_proc.waitForStarted())
        throw DbError(DbError::Kind::Usage, QStringLiteral("%1: %2").arg(tool, m_proc.errorString()));
    m_proc.closeWriteChannel();
    m_proc.setReadChannel(QProcess::StandardOutput);
}

ToolText::~ToolText()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.kill();
        m_proc.waitForFinished(-1);
    }
}

bool ToolText::fill(qsizetype want)
{
    // What was read already goes; what is left moves to the front.
    m_buffer.remove(0, m_at);
    m_at = 0;
    while (m_buffer.size() < want) {
        if (m_proc.bytesAvailable() == 0 && !m_proc.waitForReadyRead(-1)) {
            keepErrors();
            return false; // the tool has ended and all it wrote is read
        }
        keepErrors();
        const qsizetype had = m_buffer.size();
        m_buffer.resize(had + kChunk);
        const qint64 got = m_proc.read(m_buffer.data() + had, kChunk);
        m_buffer.resize(had + std::max<qint64>(got, 0));
    }
    return true;
}

void ToolText::keepErrors()
{
    const QByteArray err = m_proc.readAllStandardError();
    if (m_err.size() < kErrorText)
        m_err += err.left(kErrorText - m_err.size());
}

bool ToolText::line(QByteArray &out, qsizetype keep)
{
    out.resize(0);
    QByteArrayView v = ahead();
    if (v.isEmpty())
        return false;
    for (; !v.isEmpty(); v = ahead()) {
        const qsizetype end = v.indexOf('\n');
        const QByteArrayView part = end < 0 ? v : v.first(end);
        out.append(part.first(std::min(part.size(), std::max<qsizetype>(keep - out.size(), 0))));
        skip(end < 0 ? v.size() : end + 1);
        if (end >= 0)
            break;
    }
    return true;
}

bool ToolText::finish()
{
    // The rest of the text is not wanted: reading it through lets the tool
    // end, a pipe's worth at a time.
    do {
        m_buffer.clear();
        m_at = 0;
    } while (fill(1));
    m_proc.waitForFinished(-1);
    keepErrors();
    return m_proc.exitStatus() == QProcess::NormalExit && m_proc.exitCode() == 0;
}

} // namespace qz
