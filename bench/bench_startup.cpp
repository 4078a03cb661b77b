// Start-up: the program Account from process start to the account-set
// window 帐套选择 on the screen, less the splash's minimum time, against a
// plain Qt 6 widget program (bare_widget_baseline) to its first window.
// Both run unchanged as processes of their own with the same small library
// preloaded (startup_probe) that tells the moment the window has first
// painted and ends the process; the time is the wall time from starting the
// process to that moment (the ending itself not counted).
// Where they run: on the X display DISPLAY names (first window mapped,
// painted and taken in by the X server: what a display adds, its fonts,
// keyboard, input method, GL and accessibility, counted), offscreen where
// there is none, or on the platform QT_QPA_PLATFORM names. The resident
// memory of each process at its window is reported with it.
// Target: <= 2.

#include "BenchReport.h"
#include "app/shell/widgets/Startup.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char *kTitle = "帐套选择";

// The platform both programs run on.
QString platform()
{
    const QString named = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!named.isEmpty())
        return named;
    return qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen") : QStringLiteral("xcb");
}

struct Window {
    double seconds = -1; // to the first painting; negative when it never painted
    double residentMb = 0;
};

// Runs `program` to the first painting of the probed window.
Window timeToWindow(const QString &program)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform());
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
        return {};
    }
    // "window painted <steady-clock ns> rss <kB>"
    const QList<QByteArray> said = p.readAllStandardOutput().trimmed().split(' ');
    bool ok = said.size() == 5 && said[0] == "window" && said[1] == "painted" && said[3] == "rss";
    const qint64 paintedAt = ok ? said[2].toLongLong(&ok) : 0;
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), said.join(' ').constData());
        return {};
    }
    const auto painted = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(paintedAt));
    return {std::chrono::duration<double>(painted - start).count(), said[4].toLong() / 1024.0};
}

// Set when a program's window never painted: the run then fails.
bool g_failed = false;

// The resident memory at the window of every run, per program.
std::map<std::string, std::vector<double>> g_resident;

void run(benchmark::State &state, const QString &program, double lessSeconds, const std::string &key)
{
    std::vector<double> &resident = g_resident[key];
    for (auto _ : state) {
        const Window w = timeToWindow(program);
        if (w.seconds < 0) {
            g_failed = true;
            state.SkipWithError("the window never painted");
            break;
        }
        state.SetIterationTime(w.seconds - lessSeconds);
        resident.push_back(w.residentMb);
    }
    if (!resident.empty())
        state.counters["rss_MB"] = resident.back();
}

void account(benchmark::State &state)
{
    run(state, QStringLiteral(QZ_ACCOUNT_PROGRAM), qz::kSplashMinimumMs / 1000.0, "account");
}

void bare(benchmark::State &state)
{
    run(state, QStringLiteral(QZ_BARE_WIDGET), 0, "bare");
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
    std::printf("platform: %s\n", qPrintable(platform()));
    qz::bench::RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string suffix = "/iterations:" + std::to_string(runs) + "/manual_time";
    const std::string note = " (" + platform().toStdString() + "; target <= 2)";
    reporter.printRatio("start-up to 帐套选择 less the splash / bare Qt widget program to its window",
                        "account_to_set_choice" + suffix, "bare_widget" + suffix, note.c_str());
    const double accountMb = median(g_resident["account"]), bareMb = median(g_resident["bare"]);
    if (accountMb > 0 && bareMb > 0)
        std::printf("resident memory at 帐套选择: %.1f MB, bare Qt widget program at its window: %.1f MB (%.2f)\n",
                    accountMb, bareMb, accountMb / bareMb);
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
