#pragma once

// A PostgreSQL cluster of a test's own (scripts/pg-cluster.sh), to stop and
// start again under a running program without disturbing the other tests
// on the shared test server.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>

namespace qz::test {

class PrivateServer {
public:
    PrivateServer()
        : m_dir(QDir::tempPath() + QStringLiteral("/qz-lost-%1-%2")
                                      .arg(QCoreApplication::applicationPid())
                                      .arg(QRandomGenerator::global()->generate() & 0xffffff))
    {
        const QString out = run(QStringLiteral("start"));
        const QRegularExpression port(QStringLiteral("QZ_TEST_PGPORT=(\\d+)"));
        m_port = port.match(out).captured(1).toInt();
        if (m_port == 0)
            qFatal("private server did not start: %s", qPrintable(out));
    }
    ~PrivateServer() { run(QStringLiteral("stop")); }
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // Stops the server (fast shutdown: sessions are ended), keeping its data.
    void halt() { run(QStringLiteral("halt")); }
    // Starts it again on the same socket folder and port.
    void resume() { run(QStringLiteral("resume")); }
    // The server as ConSQL.ini names it: "<socket folder>:<port>".
    QString name() const { return m_dir + QLatin1Char(':') + QString::number(m_port); }
    // Where a connection reaches it: the socket folder and the port.
    QString host() const { return m_dir; }
    int port() const { return m_port; }

private:
    QString run(const QString &command) const
    {
        QProcess p;
        p.start(QStringLiteral("bash"), {qEnvironmentVariable("QZ_SOURCE_DIR") + QStringLiteral("/scripts/pg-cluster.sh"),
                                         command, m_dir});
        p.waitForFinished(120000);
        return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    }
    QString m_dir;
    int m_port = 0;
};

} // namespace qz::test
