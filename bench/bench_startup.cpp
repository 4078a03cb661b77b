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
// The program runs in a program folder of its own made for the run, with
// the sample account set attached (as 新建 with 创建例子帐套 attaches it).
// After the time is taken at 帐套选择 the probe goes on as a person would:
// 确定 on the set, the administrator's login, the daily reminder closed;
// the resident memory once the main form has painted is reported against
// the bare program's at its window.

#include "BenchReport.h"
#include "app/shell/AccountSets.h"
#include "app/shell/widgets/Startup.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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
// The sample set's administrator; its password is empty.
constexpr const char *kLogin = "主管账户";

// The platform both programs run on.
QString platform()
{
    const QString named = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!named.isEmpty())
        return named;
    return qEnvironmentVariableIsEmpty("DISPLAY") ? QStringLiteral("offscreen") : QStringLiteral("xcb");
}

struct Window {
    double seconds = -1;   // to the first painting; negative when it never painted
    double residentMb = 0; // at the first painting
    double mainFormMb = 0; // once the main form painted; 0 when not driven there
};

// One line of the probe: "<what> painted <steady-clock ns> rss <kB>".
struct Painted {
    qint64 at = 0;
    long kb = 0;
};

bool parsePainted(const QByteArray &line, const char *what, Painted &out)
{
    const QList<QByteArray> said = line.trimmed().split(' ');
    bool ok = said.size() == 5 && said[0] == what && said[1] == "painted" && said[3] == "rss";
    if (ok)
        out.at = said[2].toLongLong(&ok);
    if (ok)
        out.kb = said[4].toLong(&ok);
    return ok;
}

// Runs `program` to the first painting of the probed window and, when
// `driven`, on to the main form.
Window timeToWindow(const QString &program, bool driven)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform());
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QZ_STARTUP_PROBE));
    env.insert(QStringLiteral("QZ_PROBE_TITLE"), QString::fromUtf8(kTitle));
    if (driven) {
        env.insert(QStringLiteral("QZ_PROBE_LOGIN"), QString::fromUtf8(kLogin));
        env.insert(QStringLiteral("QZ_PROBE_PASSWORD"), QString());
    }
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    const auto start = std::chrono::steady_clock::now();
    p.start(program, {});
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        std::fprintf(stderr, "%s: no window within 60 s\n", qPrintable(program));
        return {};
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    Painted window, main;
    bool ok = parsePainted(lines.value(0), "window", window);
    if (ok && driven)
        ok = parsePainted(lines.value(1), "main", main);
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), lines.join(" | ").constData());
        return {};
    }
    const auto painted = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(window.at));
    return {std::chrono::duration<double>(painted - start).count(), window.kb / 1024.0, main.kb / 1024.0};
}

// Set when a program's window never painted: the run then fails.
bool g_failed = false;

// The resident memory at the window of every run, per program.
std::map<std::string, std::vector<double>> g_resident;

void run(benchmark::State &state, const QString &program, double lessSeconds, const std::string &key, bool driven)
{
    std::vector<double> &resident = g_resident[key];
    std::vector<double> &mainForm = g_resident[key + " main form"];
    for (auto _ : state) {
        const Window w = timeToWindow(program, driven);
        if (w.seconds < 0) {
            g_failed = true;
            state.SkipWithError("the window never painted");
            break;
        }
        state.SetIterationTime(w.seconds - lessSeconds);
        resident.push_back(w.residentMb);
        if (driven)
            mainForm.push_back(w.mainFormMb);
    }
    if (!resident.empty())
        state.counters["rss_MB"] = resident.back();
    if (!mainForm.empty())
        state.counters["main_rss_MB"] = mainForm.back();
}

void account(benchmark::State &state)
{
    run(state, QStringLiteral(QZ_ACCOUNT_PROGRAM), qz::kSplashMinimumMs / 1000.0, "account", true);
}

void bare(benchmark::State &state)
{
    run(state, QStringLiteral(QZ_BARE_WIDGET), 0, "bare", false);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The program folder of the run: the shipped settings, an embedded server,
// the template and sample sets of the build, the sample set attached.
void layOutProgramFolder(const qz::test::TempAppDir &dir)
{
    const QString built = QStringLiteral(QZ_BUILT_PROGRAM_FOLDER) + QLatin1Char('/');
    for (const QString &f : {QStringLiteral("Ruzidevud.db"), QStringLiteral("example/Ruzidevud.db"),
                             QStringLiteral("Ime.DCT")}) {
        QFile src(built + f);
        if (!src.open(QIODevice::ReadOnly))
            qFatal("missing %s: build the program folder first", qPrintable(src.fileName()));
        dir.write(f, src.readAll());
    }
    QFile inc(QStringLiteral(QZ_SHIPPED_SETTINGS "/INC.ini"));
    if (!inc.open(QIODevice::ReadOnly))
        qFatal("missing %s", qPrintable(inc.fileName()));
    dir.write(QStringLiteral("INC.ini"), inc.readAll());
    dir.write(QStringLiteral("ConSQL.ini"), "[Server]\nName=\nUserId=sa\nPassword=\nLinkmode=1\n");
    QDir().mkpath(dir.file(QStringLiteral("Backup")));
    qz::ServerConfig server;
    server.userId = QStringLiteral("sa");
    server.linkMode = QStringLiteral("1");
    qz::AccountSets sets(server);
    sets.open();
    qz::NewAccountRequest sample;
    sample.userId = server.userId;
    sets.createSample(sample);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = qz::bench::sized(5, 1);
    // The folder stays for all the runs, as a shop's does between starts.
    const qz::test::TempAppDir programFolder;
    layOutProgramFolder(programFolder);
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
    const double mainFormMb = median(g_resident["account main form"]);
    if (accountMb > 0 && bareMb > 0)
        std::printf("resident memory at 帐套选择: %.1f MB, bare Qt widget program at its window: %.1f MB (%.2f)\n",
                    accountMb, bareMb, accountMb / bareMb);
    if (mainFormMb > 0 && bareMb > 0)
        std::printf("resident memory at the main form (logged in, desktop shown): %.1f MB, "
                    "bare Qt widget program at its window: %.1f MB (%.2f)\n",
                    mainFormMb, bareMb, mainFormMb / bareMb);
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
