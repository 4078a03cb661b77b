// Report engine figures: the first page of a detail band over 10,000 rows,
// and the whole pagination against the same texts drawn with
// QPainter::drawText into QPicture pages in the same run (target <= 3x).

#include "GuiBenchMain.h"
#include "framework/data/QzMemTable.h"
#include "framework/print/ReportEngine.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <benchmark/benchmark.h>
#include <chrono>

using namespace qz;

namespace {

const int kRows = qz::bench::sized(10000, 200);

std::unique_ptr<TQzMemTable> makeRows()
{
    auto t = std::make_unique<TQzMemTable>();
    t->FieldDefs().Add(QStringLiteral("No"), TFieldType::ftInteger);
    t->FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 30);
    t->FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftCurrency);
    t->CreateTable();
    t->Open();
    // Names repeat after 500 rows while the amounts keep growing. The index is widened to 64 bits
    // before it is multiplied.
    for (int i = 0; i < kRows; ++i)
        t->AppendRecord({i + 1, QStringLiteral("机油滤清器%1号").arg(i % 500),
                         QVariant::fromValue(Money::fromRaw(qint64(i) * 1234 + 5))});
    t->First();
    return t;
}

// The report is handed a bare pointer to the table, so rows is declared first: it is built before
// the report and destroyed after it.
struct Fixture {
    std::unique_ptr<TQzMemTable> rows = makeRows();
    Report report;
    Fixture()
    {
        // The link name must equal the name the data set is registered under in the next line.
        report.masterLink = QStringLiteral("m");
        report.setDataSet(QStringLiteral("m"), rows.get());
        ReportBand *d = report.addBand(BandKind::Detail, QStringLiteral("d"));
        d->heightMm = 6;
        auto *no = d->add<ReportDataText>(QStringLiteral("no"), QRectF(0, 0, 20, 5));
        no->field = QStringLiteral("No");
        auto *name = d->add<ReportDataText>(QStringLiteral("name"), QRectF(20, 0, 60, 5));
        name->field = QStringLiteral("Name");
        name->autoSize = false;
        // The amount goes through an expression and a mask, so evaluating and formatting are part
        // of the engine's measured work.
        auto *amount = d->add<ReportExprItem>(QStringLiteral("amount"), QRectF(80, 0, 40, 5));
        amount->expression = QStringLiteral("Amount");
        amount->mask = QStringLiteral("#,##0.00");
        amount->alignment = ReportAlign::Right;
        ReportBand *f = report.addBand(BandKind::PageFooter, QStringLiteral("f"));
        auto *foot = f->add<ReportExprItem>(QStringLiteral("foot"), QRectF(0, 0, 60, 5));
        foot->expression = QStringLiteral("'第 '+PAGENUM+' 页'");
    }
};

// Built at the first call and shared by the three benchmarks. They call it before their timed
// loops, so filling the table is not measured.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_FirstPage(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        ReportEngine engine(f.report);
        // The callback cancels the engine as soon as a page is ready, so prepare() ends early
        // instead of paginating all the rows.
        engine.pageReady = [&](const ReportDocument &, int) { engine.cancel(); };
        ReportDocument doc = engine.prepare();
        benchmark::DoNotOptimize(doc.pages.size());
    }
}
BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond);

void BM_WholeReport(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        ReportEngine engine(f.report);
        ReportDocument doc = engine.prepare();
        benchmark::DoNotOptimize(doc.pages.size());
    }
}
BENCHMARK(BM_WholeReport)->Unit(benchmark::kMillisecond);

// The same texts, read from the same data set and drawn without the engine.
void BM_BaselinePicturePages(benchmark::State &state)
{
    Fixture &f = fixture();
    ReportFontDef def;
    const QFont font = def.toFont();
    const double row = reportunits::fromMm(6);
    // Rows run from 20 mm to 267 mm. At 6 mm each, 41 fit on a page, so 10,000 rows take 244
    // pages.
    const double top = reportunits::fromMm(20), bottom = reportunits::fromMm(297 - 30);
    for (auto _ : state) {
        QList<QPicture> pages;
        QPicture *pic = nullptr;
        QPainter p;
        // Starting at the bottom makes the first record open the first page; an empty data set
        // opens none.
        double y = bottom;
        int page = 0;
        TDataSet *ds = f.rows.get();
        TField *no = ds->FieldByName(QStringLiteral("No")), *name = ds->FieldByName(QStringLiteral("Name"));
        TField *amount = ds->FieldByName(QStringLiteral("Amount"));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            if (y + row > bottom) {
                // The finished page gets its number and is closed before the list grows. Appending
                // may move the pictures, so the painter must not be active on one and pic is
                // fetched anew.
                if (pic) {
                    p.drawText(QPointF(0, bottom + row), QStringLiteral("第 %1 页").arg(page));
                    p.end();
                }
                pages.append(QPicture());
                pic = &pages.last();
                p.begin(pic);
                // begin() resets the painter's settings, so the font is set again for each page.
                p.setFont(font);
                y = top;
                ++page;
            }
            // The x positions are the left edges of the report's items, 0, 20 and 80 mm, plus a
            // margin of 15 mm.
            p.drawText(QPointF(reportunits::fromMm(15), y), no->DisplayText());
            p.drawText(QPointF(reportunits::fromMm(35), y), name->DisplayText());
            // Uses the same mask as the report's amount item, so both sides format the same text.
            p.drawText(QPointF(reportunits::fromMm(95), y), Money::fromVariant(amount->Value()).format("#,##0.00"));
            y += row;
        }
        // Closes the last page, which no later row does; pic is null when there were no rows.
        if (pic)
            p.end();
        benchmark::DoNotOptimize(pages.size());
    }
}
BENCHMARK(BM_BaselinePicturePages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return qz::bench::runGuiBenchmarks<QGuiApplication>(
        argc, argv,
        [](const qz::bench::RatioReporter &reporter) {
            // The line is printed only when the benchmark has a time, so a run that leaves it out
            // shows no false 0 ms.
            if (reporter.time("BM_FirstPage") > 0)
                std::printf("first page of 10,000 rows: %.2f ms (target <= 1000)\n", reporter.time("BM_FirstPage"));
            reporter.printRatio("whole pagination / drawText into QPicture pages", "BM_WholeReport",
                                "BM_BaselinePicturePages", " (target <= 3)");
        },
        {.wallTime = true});
}
