// Input codes of 100,000 names (as when the system setup regenerates all
// codes) from the generated Ime.DCT, against a plain baseline: one hash
// look-up per character of the same names, building one code.
#include "BenchReport.h"
#include "framework/controls/QzInputCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QRandomGenerator>
#include <QTextCodec>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

using namespace qz;

namespace {

// Times the making of input codes for a fixed list of generated names against a bare hash look-up
// per character. The dictionary and the names are function-local statics, built on first use and
// shared by both benchmarks. The dictionary path starts from the application's folder, so
// QCoreApplication has to exist before the first call. main makes that call itself, which loads
// the dictionary ahead of any timing and lets it stop when nothing was loaded.
const ImeDictionary &dictionary()
{
    static const ImeDictionary dict = [] {
        ImeDictionary d;
        d.load(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/Ime.DCT")));
        return d;
    }();
    return dict;
}

// Names of 2 to 8 GB2312 characters; one in ten starts with a letter or a
// digit ("A柱垫片", "3M漆").
const QStringList &names()
{
    static const QStringList list = [] {
        QTextCodec *gb = QTextCodec::codecForName("GB2312");
        QString hanzi;
        for (int lead = 0xB0; lead <= 0xD7; ++lead) // the 3,755 common characters
            for (int trail = 0xA1; trail <= 0xFE; ++trail) {
                const char pair[2] = {char(lead), char(trail)};
                // Lead bytes B0 to D7 are 40 rows of 94 characters, 3,760 in all; the last row
                // ends at F9, so its final 5 positions are skipped, which leaves 3,755.
                if (!(lead == 0xD7 && trail > 0xF9))
                    hanzi += gb->toUnicode(pair, 2);
            }
        // The fixed seed yields the same names on every run, so times can be compared between
        // runs.
        QRandomGenerator rng(20080103);
        QStringList out;
        const int count = qz::bench::sized(100000, 1000);
        out.reserve(count);
        for (int i = 0; i < count; ++i) {
            QString name;
            if (i % 10 == 0)
                name += QChar(u"A3MXW7"[i % 6]);
            // bounded(7) gives 0 to 6, hence 2 to 8 characters, not counting the prefix.
            const int n = 2 + int(rng.bounded(7));
            for (int k = 0; k < n; ++k)
                name += hanzi[int(rng.bounded(hanzi.size()))];
            out << name;
        }
        return out;
    }();
    return list;
}

void BM_BaselineHashPerChar(benchmark::State &state)
{
    // Filled before the timed loop and only with characters that occur in the names; a repeated
    // character just overwrites its own entry. The loop thus measures look-ups and string building
    // alone.
    QHash<char16_t, char> pinyin;
    for (const QString &name : names())
        for (QChar c : name)
            pinyin.insert(c.unicode(), char(dictionary().letters(c.unicode()).pinyin));
    qsizetype total = 0;
    for (auto _ : state) {
        for (const QString &name : names()) {
            QString code;
            code.reserve(name.size());
            for (QChar c : name) {
                const auto it = pinyin.constFind(c.unicode());
                // A stored 0 means the dictionary gave no pinyin letter for the character, which
                // then adds nothing to the code.
                if (it != pinyin.constEnd() && *it)
                    code += QLatin1Char(*it);
            }
            total += code.size();
        }
    }
    // Using the summed lengths keeps the compiler from dropping the loop's work as unused.
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * names().size());
}
BENCHMARK(BM_BaselineHashPerChar)->Unit(benchmark::kMillisecond);

void BM_InputCodes(benchmark::State &state)
{
    const ImeDictionary &dict = dictionary();
    qsizetype total = 0;
    for (auto _ : state) {
        for (const QString &name : names()) {
            const InputCodes codes = dict.codes(name);
            // One call yields three codes per name, where the baseline builds one; the target
            // ratio printed by main has to be read with that in mind.
            total += codes.py.size() + codes.wbh.size() + codes.wb.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * names().size());
}
BENCHMARK(BM_InputCodes)->Unit(benchmark::kMillisecond);

// Keeps each run's time by name for main and still passes the runs on, without which nothing would
// be printed on the console.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An empty dictionary would time look-ups that find nothing, so the program ends with an error
    // before any benchmark runs.
    if (dictionary().size() == 0) {
        std::fprintf(stderr, "no Ime.DCT beside the program folder (build/bin)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["BM_BaselineHashPerChar"];
    const double codes = reporter.times["BM_InputCodes"];
    // A filtered-out benchmark reads as 0 and suppresses the ratio. Both are registered in
    // milliseconds, so the units cancel.
    if (base > 0 && codes > 0)
        std::printf("input codes of 100,000 names / hash look-up per character: %.2f (target <= 3)\n",
                    codes / base);
    benchmark::Shutdown();
    return 0;
}
