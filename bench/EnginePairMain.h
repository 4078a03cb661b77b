#pragma once

// main() of the benchmarks that run on every engine the tests run on:
// each benchmark is registered as "<name>/<engine>" for every engine, run
// with the ratio reporter (wall time: a server process does part of the
// work), and the figures are printed per engine.

#include "BenchReport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <vector>

namespace qz::bench {

using EngineBenchmark = void (*)(benchmark::State &, const std::string &);

// One benchmark of such a program.
struct EngineRun {
    std::string name;
    std::function<void(benchmark::State &, const std::string &engine)> run;
    int iterations = 0; // a fixed count, or 0 for as many as the library picks
};

struct EngineRunOptions {
    benchmark::TimeUnit unit = benchmark::kMillisecond;
    bool realTime = true; // iterations picked by wall time (the names end in "/real_time")
    // Processor time of every thread of the program, not of the benchmark's
    // own alone: for work done on a thread of its own (the names get
    // "/process_time").
    bool processTime = false;
};

// The name the reporter knows `run` by on `engine`, e.g.
// "bare_select/sqlite/iterations:5/real_time".
inline std::string reportedName(const EngineRun &run, const std::string &engine, const EngineRunOptions &options = {})
{
    std::string name = run.name + "/" + engine;
    if (run.iterations > 0)
        name += "/iterations:" + std::to_string(run.iterations);
    if (options.processTime)
        name += "/process_time";
    if (options.realTime)
        name += "/real_time";
    return name;
}

// Registers every run for every engine (engine by engine, in the order
// given), runs them and hands the reporter to `report` once per engine;
// `beforeShutdown` frees what the runs kept.
inline int runOnEngines(int argc, char **argv, const std::vector<EngineRun> &runs,
                        const std::function<void(RatioReporter &reporter, const std::string &engine)> &report,
                        const EngineRunOptions &options = {}, const std::function<void()> &beforeShutdown = {})
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> engines;
    for (const QString &engine : test::engines())
        engines.push_back(engine.toStdString());
    for (const std::string &e : engines)
        for (const EngineRun &r : runs) {
            auto *b = benchmark::RegisterBenchmark((r.name + "/" + e).c_str(),
                                                   [run = r.run, e](benchmark::State &state) { run(state, e); });
            b->Unit(options.unit);
            if (options.processTime)
                b->MeasureProcessCPUTime();
            if (options.realTime)
                b->UseRealTime();
            if (r.iterations > 0)
                b->Iterations(r.iterations);
        }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &e : engines)
        report(reporter, e);
    if (beforeShutdown)
        beforeShutdown();
    benchmark::Shutdown();
    return 0;
}

// One piece of work against its plain baseline: "<work>/<engine>" and
// "<baseline>/<engine>", timed in microseconds; `print` gets each engine's
// two times (the medians when repetitions are asked for).
inline int runEnginePairs(int argc, char **argv, const std::string &work, EngineBenchmark workRun,
                          const std::string &baseline, EngineBenchmark baselineRun,
                          const std::function<void(const std::string &engine, double work, double baseline)> &print,
                          const std::function<void()> &beforeShutdown = {})
{
    const EngineRunOptions options{benchmark::kMicrosecond, false};
    const EngineRun workBench{work, workRun}, baselineBench{baseline, baselineRun};
    return runOnEngines(
        argc, argv, {workBench, baselineBench},
        [&](RatioReporter &reporter, const std::string &e) {
            const double w = reporter.standingTime(reportedName(workBench, e, options));
            const double b = reporter.standingTime(reportedName(baselineBench, e, options));
            if (w > 0 && b > 0)
                print(e, w, b);
        },
        options, beforeShutdown);
}

} // namespace qz::bench
