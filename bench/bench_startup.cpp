// Start-up: the program Account from process start to the account-set
// window 帐套选择 on the screen, less the splash's minimum time, against a
// plain Qt 6 widget program (bare_widget_baseline) to its first window.
// Both run unchanged as processes of their own, offscreen, with the same
// small library preloaded (startup_probe) that tells the moment the window
// has first painted and ends the process; the time is the wall time from
// starting the process to that moment (the ending itself not counted).
// Target: <= 2.

#include "BenchReport.h"
#include "app/shell/widgets/Startup.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

namespace {

constexpr const char *kTitle = "帐套选择";

// Runs `program` to the first painting of the probed window; the wall time
// to it in seconds, or a negative value when the window never painted.
double timeToWindow(const QString &program)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QZ_STARTUP_PROBE));
    env.insert(QStringLiteral("QZ_PROBE_TITLE"), QString::fromUtf8(kTitle));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const auto start = std::chrono::steady_clock::now();
    p.start(program, {});
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        std::fprintf(stderr, "%s: no window within 20 s\n", qPrintable(program));
        return -1;
    }
    const QByteArray said = p.readAllStandardOutput().trimmed();
    const QByteArray prefix("window painted ");
    bool ok = false;
    const qint64 paintedAt = said.startsWith(prefix) ? said.mid(prefix.size()).toLongLong(&ok) : 0;
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), said.constData());
        return -1;
    }
    const auto painted = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(paintedAt));
    return std::chrono::duration<double>(painted - start).count();
}

// Set when a program's window never painted: the run then fails.
bool g_failed = false;

void run(benchmark::State &state, const QString &program, double lessSeconds)
{
    for (auto _ : state) {
        const double s = timeToWindow(program);
        if (s < 0) {
            g_failed = true;
            state.SkipWithError("the window never painted");
            break;
        }
        state.SetIterationTime(s - lessSeconds);
    }
}

void account(benchmark::State &state)
{
    run(state, QStringLiteral(QZ_ACCOUNT_PROGRAM), qz::kSplashMinimumMs / 1000.0);
}

void bare(benchmark::State &state)
{
    run(state, QStringLiteral(QZ_BARE_WIDGET), 0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = qz::bench::sized(5, 1);
    benchmark::RegisterBenchmark("bare_widget", bare)->Iterations(runs)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("account_to_set_choice", account)
        ->Iterations(runs)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    qz::bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio("start-up to 帐套选择 less the splash / bare Qt widget program to its window",
                        "account_to_set_choice/iterations:" + std::to_string(runs) + "/manual_time",
                        "bare_widget/iterations:" + std::to_string(runs) + "/manual_time", " (target <= 2)");
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
