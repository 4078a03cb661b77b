#pragma once

// main() of a benchmark that times one piece of work against its plain
// baseline on every engine the tests run on: registers "<work>/<engine>"
// and "<baseline>/<engine>", runs them with the ratio reporter (wall time:
// a server process does part of the work) and hands each engine's two
// times, in microseconds (the medians when repetitions are asked for), to
// `print`.

#include "BenchReport.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <functional>
#include <string>
#include <vector>

namespace qz::bench {

using EngineBenchmark = void (*)(benchmark::State &, const std::string &);

inline int runEnginePairs(int argc, char **argv, const std::string &work, EngineBenchmark workRun,
                          const std::string &baseline, EngineBenchmark baselineRun,
                          const std::function<void(const std::string &engine, double work, double baseline)> &print,
                          const std::function<void()> &beforeShutdown = {})
{
    QCoreApplication app(argc, argv);
    std::vector<std::string> engines;
    for (const QString &engine : test::engines())
        engines.push_back(engine.toStdString());
    for (const std::string &e : engines) {
        benchmark::RegisterBenchmark((work + "/" + e).c_str(), workRun, e)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((baseline + "/" + e).c_str(), baselineRun, e)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(true);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const std::string &e : engines) {
        const double w = reporter.standingTime(work + "/" + e), b = reporter.standingTime(baseline + "/" + e);
        if (w > 0 && b > 0)
            print(e, w, b);
    }
    if (beforeShutdown)
        beforeShutdown();
    benchmark::Shutdown();
    return 0;
}

} // namespace qz::bench
