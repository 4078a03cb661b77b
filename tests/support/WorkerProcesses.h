#pragma once

// Tests of two counters at once start their own program again as worker
// processes ("--worker <engine> <database> <worker number>"): the workers
// wait for a line on their input so that they start together.

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QtTest>
#include <functional>
#include <iostream>
#include <string>

namespace qz::test {

// The connection a worker opens: its engine and database from the arguments.
inline ConnectionParams workerConnection(const QStringList &args)
{
    ConnectionParams params;
    if (args.at(2) == QLatin1String("postgres")) {
        params = postgresParams(args.at(3));
    } else {
        params.engine = Engine::SQLite;
        params.database = args.at(3);
        params.busyTimeoutMs = 60000;
    }
    return params;
}

// The worker's number (1, 2, …).
inline int workerNumber(const QStringList &args)
{
    return args.at(4).toInt();
}

// Blocks until the test lets every worker go.
inline void waitForGo()
{
    std::string go;
    std::getline(std::cin, go);
}

// Starts `count` workers on the scratch database, lets them go together
// and waits for them: empty when every worker ended with 0, else what went
// wrong (a worker's error output).
inline QString runWorkers(QObject *owner, const QString &engine, const ScratchDatabase &scratch, int count,
                          int timeoutMs)
{
    QList<QProcess *> workers;
    for (int w = 1; w <= count; ++w) {
        auto *p = new QProcess(owner);
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments({QStringLiteral("--worker"), engine, scratch.params().database, QString::number(w)});
        p->start();
        if (!p->waitForStarted())
            return QStringLiteral("worker %1 did not start").arg(w);
        workers << p;
    }
    for (QProcess *p : workers) {
        p->write("go\n");
        if (!p->waitForBytesWritten())
            return QStringLiteral("a worker did not take its start");
    }
    for (QProcess *p : workers) {
        if (!p->waitForFinished(timeoutMs))
            return QStringLiteral("a worker did not finish");
        if (p->exitCode() != 0)
            return QString::fromLocal8Bit(p->readAllStandardError());
    }
    return QString();
}

// main of such a test: the worker when started as one, else the test.
template <typename Test> int workerTestMain(int argc, char **argv, const std::function<int(const QStringList &)> &worker)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && args.at(1) == QLatin1String("--worker"))
        return worker(args);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace qz::test
