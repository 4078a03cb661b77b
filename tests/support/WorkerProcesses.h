#pragma once

// Tests of two counters at once start their own program again as worker
// processes ("--worker <engine> <database> <worker number>"): the workers
// wait for a line on their input so that they start together.

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QMap>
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

// Starts `count` workers on the scratch database ("<mode> <engine>
// <database> <worker number>"), lets them go together and waits for them:
// empty when every worker ended normally with 0, else what went wrong (the
// worker's exit and its error output). `outputs`, when given, gets each
// worker's standard output in the order of their numbers.
inline QString runWorkers(QObject *owner, const QString &engine, const ScratchDatabase &scratch, int count,
                          int timeoutMs, QStringList *outputs = nullptr, const QString &mode = QStringLiteral("--worker"))
{
    QList<QProcess *> workers;
    for (int w = 1; w <= count; ++w) {
        auto *p = new QProcess(owner);
        p->setProgram(QCoreApplication::applicationFilePath());
        p->setArguments({mode, engine, scratch.params().database, QString::number(w)});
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
    for (int w = 1; w <= count; ++w) {
        QProcess *p = workers.at(w - 1);
        if (!p->waitForFinished(timeoutMs))
            return QStringLiteral("worker %1 did not finish").arg(w);
        // A worker that fails without a word must not pass for one that succeeded.
        if (p->exitStatus() != QProcess::NormalExit)
            return QStringLiteral("worker %1 crashed: %2").arg(w).arg(QString::fromLocal8Bit(p->readAllStandardError()));
        if (p->exitCode() != 0)
            return QStringLiteral("worker %1 ended with %2: %3")
                .arg(w)
                .arg(p->exitCode())
                .arg(QString::fromLocal8Bit(p->readAllStandardError()));
        if (outputs)
            *outputs << QString::fromLocal8Bit(p->readAllStandardOutput());
    }
    return QString();
}

// main of such a test: the worker of the kind its first argument names
// ("--worker", or another a test with several kinds of workers gives)
// when started as one, else the test.
template <typename Test>
int workerTestMain(int argc, char **argv, const QMap<QString, std::function<int(const QStringList &)>> &workers)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 5 && workers.contains(args.at(1)))
        return workers.value(args.at(1))(args);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

template <typename Test> int workerTestMain(int argc, char **argv, const std::function<int(const QStringList &)> &worker)
{
    QMap<QString, std::function<int(const QStringList &)>> workers;
    workers.insert(QStringLiteral("--worker"), worker);
    return workerTestMain<Test>(argc, argv, workers);
}

} // namespace qz::test
