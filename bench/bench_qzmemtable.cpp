// Memory-table figures, each against a plain baseline measured in the same run:
// a unique text index over 1,000,000 records vs std::stable_sort of the keys,
// indexed Locate vs std::lower_bound, counting and moving in a filtered detail,
// and the CSV and binary files vs reading the same file's bytes.

#include "BenchReport.h"
#include "framework/data/QzMemTable.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace qz;

namespace {

using Clock = std::chrono::steady_clock;

// The ratio of every run, printed at the end with its target: the median
// when the runs were repeated.
std::vector<double> g_indexRatios, g_locateRatios;
// Both limits are only printed and set as counters; a ratio above them does not change the exit
// code.
constexpr double kIndexTarget = 1.5, kLocateTarget = 2.0;

// The list is taken by value, so sorting leaves the caller's order alone. An even count averages
// the two middle values: 1.2 and 1.6 give 1.4. The list must not be empty, as the even branch
// would then index before the start; main tests for that before calling.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Fn> double seconds(Fn &&fn)
{
    auto start = Clock::now();
    fn();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The number is padded with zeros to seven digits, so text order equals number order up to
// 9,999,999: 42 becomes K0000042 and sorts before K0000100.
QString keyOf(int i)
{
    return QStringLiteral("K%1").arg(i, 7, 10, QLatin1Char('0'));
}

// Six fields: Code, Name, Qty, Price, Day, Amount; codes in a shuffled order.
std::unique_ptr<TQzMemTable> makeTable(int rows, std::vector<QString> *keys, double *appendSeconds = nullptr)
{
    auto t = std::make_unique<TQzMemTable>();
    t->FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 12);
    t->FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
    t->FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    t->FieldDefs().Add(QStringLiteral("Price"), TFieldType::ftCurrency);
    t->FieldDefs().Add(QStringLiteral("Day"), TFieldType::ftDate);
    t->FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftFloat);
    t->CreateTable();
    t->Open();
    std::vector<int> order(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        order[size_t(i)] = i;
    // The fixed seed gives the same order at every call of one build, so repeated runs index and
    // search the same data.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // The fields are looked up once, before the clock starts, so the append time holds no search
    // by name.
    TField *code = t->FieldByName("Code"), *name = t->FieldByName("Name"), *qty = t->FieldByName("Qty");
    TField *price = t->FieldByName("Price"), *day = t->FieldByName("Day"), *amount = t->FieldByName("Amount");
    const QDate base(2024, 1, 1);
    // Only the appending is timed; creating the table and shuffling the order are already done.
    // The DisableControls and EnableControls pair lies inside, so its cost counts as append time.
    double s = seconds([&] {
        t->DisableControls();
        for (int i = 0; i < rows; ++i) {
            int k = order[size_t(i)];
            t->Append();
            code->setAsString(keyOf(k));
            // Names repeat after 1,000 codes; only Code is unique, which the ixUnique index of the
            // callers relies on.
            name->setAsString(QStringLiteral("零件%1").arg(k % 1000));
            qty->setAsInteger(k % 97);
            price->setAsCurrency(Money::fromRaw(qint64(k) * 125));
            day->setAsDateTime(naiveDateTime(base.addDays(k % 365)));
            amount->setAsFloat(k * 0.5);
            t->Post();
        }
        t->EnableControls();
    });
    if (appendSeconds)
        *appendSeconds = s;
    // The keys are made again in append order, so keys[i] is the Code of record i and the sort
    // baseline starts from the same shuffled order as the index.
    if (keys) {
        keys->clear();
        for (int i = 0; i < rows; ++i)
            keys->push_back(keyOf(order[size_t(i)]));
    }
    return t;
}

// The time reported for an iteration is the index build alone, through SetIterationTime. Appending
// and the sort baseline show up as counters only.
void BM_AppendAndUniqueIndex(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        std::vector<QString> keys;
        double append = 0;
        auto t = makeTable(rows, &keys, &append);
        // The best of three rounds of each, so a busy machine skews neither.
        double baseline = 1e9, index = 1e9;
        for (int round = 0; round < 3; ++round) {
            baseline = std::min(baseline, seconds([&] {
                // Each round sorts a fresh copy; sorting keys itself would hand the later rounds
                // an already ordered list. The copying is part of the baseline's time.
                std::vector<QString> copy = keys;
                std::stable_sort(copy.begin(), copy.end());
                benchmark::DoNotOptimize(copy.data());
            }));
            // The order matters: the index is put out of use, its definition removed and the table
            // told, before the same name is defined again. Each round then has a whole index to
            // build.
            t->setIndexName(QString());
            t->IndexDefs().Clear();
            t->UpdateIndexes(); // the old index goes
            t->IndexDefs().Add(QStringLiteral("ByCode"), QStringLiteral("Code"), TIndexOption::ixUnique);
            // Defining the index is left out of the time; only making it the current one is
            // measured.
            index = std::min(index, seconds([&] { t->setIndexName(QStringLiteral("ByCode")); }));
        }
        state.SetIterationTime(index);
        state.counters["append_s"] = append;
        // Microseconds per record: 2 s for 1,000,000 records gives 2.
        state.counters["append_us_per_rec"] = append * 1e6 / rows;
        state.counters["index_s"] = index;
        state.counters["stable_sort_s"] = baseline;
        state.counters["ratio"] = index / baseline;
        state.counters["target"] = kIndexTarget;
        g_indexRatios.push_back(index / baseline);
    }
}

// One iteration looks up all the probes, several rounds over, so the counters divide the best
// round by the number of probes.
void BM_IndexedLocate(benchmark::State &state)
{
    const int rows = qz::bench::sized(100000, 1000);
    std::vector<QString> keys;
    auto t = makeTable(rows, &keys);
    t->IndexDefs().Add(QStringLiteral("ByCode"), QStringLiteral("Code"), TIndexOption::ixUnique);
    // The index is chosen before the timed loop, so its building does not weigh on Locate.
    t->setIndexFieldNames(QStringLiteral("Code"));
    std::vector<QString> probes;
    // Probes are drawn from 0 to rows - 1 with a fixed seed. They may repeat, but each one is a
    // code in the table.
    QRandomGenerator rng(11);
    for (int i = 0; i < rows; ++i)
        probes.push_back(keyOf(int(rng.bounded(rows))));
    // std::lower_bound needs a sorted list, and the keys come in shuffled order. The sorting is
    // not timed.
    std::vector<QString> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    const QString codeField = QStringLiteral("Code");
    for (auto _ : state) {
        // The best of five rounds of each, so a busy machine skews neither.
        int hits = 0, found = 0;
        double baseline = 1e9, locate = 1e9;
        for (int round = 0; round < 5; ++round) {
            // Both counts start again in each round, so the check after the loop compares the
            // counts of the last round.
            hits = 0;
            found = 0;
            baseline = std::min(baseline, seconds([&] {
                // The result can be dereferenced without a test against end(), since every probe
                // is among the sorted keys.
                for (const QString &p : probes)
                    hits += *std::lower_bound(sorted.begin(), sorted.end(), p) == p;
            }));
            locate = std::min(locate, seconds([&] {
                for (const QString &p : probes)
                    found += t->Locate(codeField, p);
            }));
        }
        if (found != hits)
            state.SkipWithError("Locate missed keys");
        state.SetIterationTime(locate);
        state.counters["locate_us"] = locate * 1e6 / double(probes.size());
        state.counters["lower_bound_us"] = baseline * 1e6 / double(probes.size());
        state.counters["ratio"] = locate / baseline;
        state.counters["target"] = kLocateTarget;
        g_locateRatios.push_back(locate / baseline);
    }
}

void BM_FilteredDetail(benchmark::State &state)
{
    const bool handler = state.range(0) != 0;
    const int rows = qz::bench::sized(100000, 1000);
    TQzMemTable master;
    master.FieldDefs().Add(QStringLiteral("MKey"), TFieldType::ftInteger);
    master.CreateTable();
    master.Open();
    // Master keys 0 to 9 match the i % 10 of the detail records, so each master owns a tenth of
    // them: 10,000 of 100,000.
    for (int m = 0; m < 10; ++m)
        master.AppendRecord({m});
    master.First();
    TDataSource src;
    src.setDataSet(&master);
    TQzMemTable detail;
    detail.FieldDefs().Add(QStringLiteral("MKey"), TFieldType::ftInteger);
    detail.FieldDefs().Add(QStringLiteral("Line"), TFieldType::ftInteger);
    // The index begins with the field that links to the master, so the records of one master lie
    // together, ordered by Line.
    detail.IndexDefs().Add(QStringLiteral("ByMaster"), QStringLiteral("MKey;Line"));
    detail.CreateTable();
    detail.Open();
    detail.DisableControls();
    for (int i = 0; i < rows; ++i)
        detail.AppendRecord({i % 10, i});
    detail.EnableControls();
    detail.setIndexName(QStringLiteral("ByMaster"));
    if (handler) {
        detail.OnFilterRecord = [](TDataSet *d, bool &accept) { accept = d->FieldByName("Line")->AsInteger() / 10 % 2 == 0; };
        detail.setFiltered(true);
    }
    // The link is set last, so the records are appended to a table that is not yet narrowed to one
    // master.
    detail.setMasterSource(&src);
    detail.setMasterFields(QStringLiteral("MKey"));
    for (auto _ : state) {
        master.Next(); // another master record: the detail's cache is rebuilt once
        const int calls = qz::bench::sized(100000, 1000);
        int count = 0;
        double counting = seconds([&] {
            for (int i = 0; i < calls; ++i)
                count = detail.RecordCount();
        });
        int moved = 0;
        double walking = seconds([&] {
            for (detail.First(); !detail.Eof(); detail.Next())
                ++moved;
        });
        // A vector of as many zeros as the detail has visible records: summing it gives the least
        // a walk of that length could cost.
        std::vector<int> plain(static_cast<size_t>(count));
        double baseline = seconds([&] {
            long sum = 0;
            for (int v : plain)
                sum += v;
            benchmark::DoNotOptimize(sum);
        });
        state.SetIterationTime(counting + walking);
        state.counters["records"] = count;
        state.counters["recordcount_ns_per_call"] = counting * 1e9 / calls;
        // qMax keeps the division valid when no record is visible.
        state.counters["next_ns_per_move"] = walking * 1e9 / qMax(moved, 1);
        state.counters["vector_walk_ns_per_item"] = baseline * 1e9 / qMax(count, 1);
        // Stepping past the tenth master sets Eof, so the master goes back to its first record and
        // the next iteration has somewhere to move. Three iterations only reach key 3.
        if (master.Eof())
            master.First();
    }
}

// The first argument picks the format, 0 for CSV and 1 for binary, the second the number of
// records.
void BM_Files(benchmark::State &state)
{
    const bool binary = state.range(0) != 0;
    const int rows = int(state.range(1));
    auto t = makeTable(rows, nullptr);
    QTemporaryDir dir;
    const QString file = dir.filePath(binary ? QStringLiteral("t.bin") : QStringLiteral("t.csv"));
    // The definition is saved with the data because the table that loads the file is given no
    // fields of its own.
    const TQzMemTableSaveFlags flags(mtfSaveData | mtfSaveDef);
    for (auto _ : state) {
        double save = seconds([&] {
            if (binary)
                t->SaveToBinaryFile(file, flags);
            else
                t->SaveToFile(file, flags);
        });
        qint64 size = 0;
        // The baseline reads the file just written, so it must follow the save. It also yields the
        // size used for the MB figures.
        double baseline = seconds([&] {
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            size = f.readAll().size();
        });
        TQzMemTable back;
        double load = seconds([&] {
            if (binary)
                back.LoadFromBinaryFile(file);
            else
                back.LoadFromFile(file);
        });
        // Only the number of records is compared, not their contents.
        if (back.RecordCount() != rows)
            state.SkipWithError("load lost records");
        const double mb = double(size) / (1024.0 * 1024.0);
        // The iteration time joins both directions; the ratios keep them apart, each set against
        // the same plain read.
        state.SetIterationTime(save + load);
        state.counters["file_MB"] = mb;
        state.counters["save_s"] = save;
        state.counters["load_s"] = load;
        state.counters["readAll_s"] = baseline;
        state.counters["save_MBps"] = mb / save;
        state.counters["load_MBps"] = mb / load;
        state.counters["save_ratio"] = save / baseline;
        state.counters["load_ratio"] = load / baseline;
    }
}

} // namespace

// UseManualTime makes the library take the SetIterationTime value instead of its own clock. One
// iteration is enough, as the body runs its own rounds.
BENCHMARK(BM_AppendAndUniqueIndex)->Arg(qz::bench::sized(1000000, 10000))->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexedLocate)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// Argument 0 runs with the master link alone, 1 adds the OnFilterRecord handler.
BENCHMARK(BM_FilteredDetail)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Files)->Args({0, qz::bench::sized(1000000, 10000)})->Args({1, qz::bench::sized(1000000, 10000)})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    qz::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A list stays empty when a filter on the command line leaves its benchmark out; median could
    // not take it then.
    if (!g_indexRatios.empty())
        std::printf("unique index / std::stable_sort of the keys: %.2f (target <= %.1f)\n", median(g_indexRatios),
                    kIndexTarget);
    if (!g_locateRatios.empty())
        std::printf("indexed Locate / std::lower_bound: %.2f (target <= %.1f)\n", median(g_locateRatios), kLocateTarget);
    benchmark::Shutdown();
    return 0;
}
