#pragma once

// A console reporter that also keeps each benchmark's time per iteration
// (processor time: steadier than wall time on a shared machine; wall time
// where a server process does part of the work), so main() can print
// ratios against the baseline measured in the same run.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace qz::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(bool wallTime = false) : m_wallTime(wallTime) {}
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            m_times[r.benchmark_name()] = m_wallTime ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Time of a benchmark by its name ("BM_PaintScreen/1000"); 0 when it did not run.
    double time(const std::string &name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() ? 0.0 : it->second;
    }
    // Prints "<what>: a / b" when both ran.
    void printRatio(const char *what, const std::string &a, const std::string &b, const char *note = "") const
    {
        if (time(a) > 0 && time(b) > 0)
            std::printf("%s: %.2f%s\n", what, time(a) / time(b), note);
    }

private:
    bool m_wallTime;
    std::map<std::string, double> m_times;
};

} // namespace qz::bench
