// The spreadsheet export of 10,000 rows x 20 columns (5 texts, 10 money
// amounts, 5 dates) against the same cells written with libxlsxwriter in a
// plain loop, measured in the same run (in a process of its own, see
// xlsxwriter_baseline.cpp). Target: <= 2x.

#include "BenchReport.h"
#include "framework/data/QzExcelWriter.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "platform/Money.h"

#include <QCoreApplication>
#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace qz;

namespace {

// Times WriteDataSetToXlsx over an in-memory table and sets it against a helper program run as a
// child process. main runs exportGrid, reads its time back from the reporter, then calls
// baselineSeconds, which starts the helper and parses the seconds it prints. kRows sizes both
// sides: rows() fills the table with it and the helper gets it as an argument, so the ratio
// compares equal row counts.
const int kRows = qz::bench::sized(10000, 200);

std::unique_ptr<TQzMemTable> rows()
{
    auto t = std::make_unique<TQzMemTable>();
    for (int c = 0; c < 20; ++c)
        t->FieldDefs().Add(QStringLiteral("F%1").arg(c),
                           c < 5 ? TFieldType::ftString : c < 15 ? TFieldType::ftCurrency : TFieldType::ftDate, 40);
    t->CreateTable();
    t->Open();
    for (int r = 1; r <= kRows; ++r) {
        QVariantList v;
        for (int c = 0; c < 5; ++c)
            v << QStringLiteral("材料%1-%2").arg(r).arg(c);
        // Amounts differ by row and column: row 2, column 5 holds 2 * 1.25 + 5 = 7.5.
        for (int c = 5; c < 15; ++c)
            v << QVariant::fromValue(Money::fromDouble(r * 1.25 + c));
        // Month stays in 1 to 12 and day in 1 to 28, so the date is valid in any month; row 30
        // gives 2024-07-03.
        for (int c = 15; c < 20; ++c)
            v << QDate(2024, 1 + r % 12, 1 + r % 28);
        t->AppendRecord(v);
    }
    t->First();
    return t;
}

QList<TQZExcelColumn> columns()
{
    QList<TQZExcelColumn> out;
    for (int c = 0; c < 20; ++c)
        out.append({QStringLiteral("F%1").arg(c), QStringLiteral("列%1").arg(c), 80});
    return out;
}

void exportGrid(benchmark::State &state)
{
    auto table = rows();
    const QList<TQZExcelColumn> cols = columns();
    QTemporaryDir dir;
    // The table is built once, outside the timed loop; each pass writes to the same path in the
    // temporary folder.
    for (auto _ : state)
        WriteDataSetToXlsx(table.get(), cols, dir.filePath(QStringLiteral("out.xlsx")));
}

// Seconds per workbook of the libxlsxwriter loop; 0 when it could not run.
double baselineSeconds(int iterations)
{
    const QString helper = QCoreApplication::applicationDirPath() + QStringLiteral("/xlsxwriter_baseline");
    QTemporaryDir dir;
    QProcess p;
    p.start(helper, {dir.filePath(QStringLiteral("base.xlsx")), QString::number(kRows), QString::number(iterations)});
    // The limit is in milliseconds, so the helper gets ten minutes. The wait also returns false
    // when the program could not be started.
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return 0;
    return p.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("excel10000x20", exportGrid)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.time("excel10000x20") / 1000.0; // reported in milliseconds
    const double base = baselineSeconds(3);
    if (ours > 0 && base > 0)
        std::printf("excel export %.0f ms, libxlsxwriter loop %.0f ms: %.2f (target <= 2)\n", ours * 1000, base * 1000,
                    ours / base);
    else
        std::printf("libxlsxwriter baseline did not run\n");
    benchmark::Shutdown();
    return 0;
}
