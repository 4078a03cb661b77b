#pragma once

// main() of the benchmarks that paint or drive widgets: offscreen unless a
// platform is named, the application object they need, the benchmarks
// registered with BENCHMARK run with the ratio reporter, then `report`
// prints the figures (and frees what must go before the application).

#include "BenchReport.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <functional>

namespace qz::bench {

struct GuiBenchOptions {
    bool wallTime = false;            // the reporter's time: processor time unless set
    std::function<void()> prepare;    // runs once the application exists, before the benchmarks
};

template <typename App = QApplication>
int runGuiBenchmarks(int argc, char **argv, const std::function<void(const RatioReporter &)> &report,
                     const GuiBenchOptions &options = {})
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    App app(argc, argv);
    if (options.prepare)
        options.prepare();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(options.wallTime);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace qz::bench
