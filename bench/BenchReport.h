#pragma once

// A console reporter that also keeps each benchmark's time per iteration
// (processor time: steadier than wall time on a shared machine; wall time
// where a server process does part of the work), so main() can print
// ratios against the baseline measured in the same run.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace qz::bench {

// A smoke run (QZ_BENCH_SMOKE set, as the test suite runs the benchmarks)
// only shows that a benchmark still runs: it works on small data, and its
// ratios are printed but mean nothing.
inline bool smokeRun()
{
    const char *v = std::getenv("QZ_BENCH_SMOKE");
    return v && *v && std::string(v) != "0";
}

// The size of a benchmark's data: `full` for a real run, `smoke` for a smoke run.
inline int sized(int full, int smoke)
{
    return smokeRun() ? smoke : full;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(bool wallTime = false) : m_wallTime(wallTime) {}
    // Which time the ratios printed next compare.
    void setWallTime(bool on) { m_wallTime = on; }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs) {
            m_cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
            m_wall[r.benchmark_name()] = r.GetAdjustedRealTime();
            for (const auto &[key, counter] : r.counters)
                m_counters[r.benchmark_name()][key] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Time of a benchmark by its name ("BM_PaintScreen/1000"); 0 when it did not run.
    double time(const std::string &name) const
    {
        const auto &times = m_wallTime ? m_wall : m_cpu;
        const auto it = times.find(name);
        return it == times.end() ? 0.0 : it->second;
    }
    // The time that stands for a benchmark: the median of its repetitions
    // when they were asked for, else the time of its run.
    double standingTime(const std::string &name) const
    {
        const double median = time(name + "_median");
        return median > 0 ? median : time(name);
    }
    // Prints "<what>: a / b" when both ran (their medians with repetitions).
    void printRatio(const char *what, const std::string &a, const std::string &b, const char *note = "") const
    {
        const double ta = standingTime(a), tb = standingTime(b);
        if (ta > 0 && tb > 0)
            std::printf("%s: %.2f%s\n", what, ta / tb, note);
    }

    // Prints "<what>: <counter>" of a benchmark (the median of its
    // repetitions when they were asked for) when it ran.
    void printCounter(const char *what, const std::string &name, const std::string &key, const char *note = "") const
    {
        for (const std::string &run : {name + "_median", name}) {
            const auto it = m_counters.find(run);
            if (it == m_counters.end())
                continue;
            if (const auto c = it->second.find(key); c != it->second.end()) {
                std::printf("%s: %.2f%s\n", what, c->second, note);
                return;
            }
        }
    }

private:
    bool m_wallTime;
    std::map<std::string, double> m_cpu, m_wall;
    std::map<std::string, std::map<std::string, double>> m_counters;
};

} // namespace qz::bench
