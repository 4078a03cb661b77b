// Grid printer figures over 10,000 rows of 12 columns that take two span
// pages: the first preview page (target <= 1 s), and the whole build and
// pagination against drawing the same cell texts with QPainter::drawText
// into QPicture pages in the same run (target <= 3x).

#include "GuiBenchMain.h"
#include "framework/data/QzMemTable.h"
#include "framework/print/GridPrint.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPicture>
#include <benchmark/benchmark.h>

using namespace qz;

namespace {

// Measures how fast a wide table becomes printable pages, once up to the first page and once in
// full. All three benchmarks share one Fixture, which holds the table, the settings and the column
// layout, so they work on identical data. The baseline asks a GridReport for its column split and
// widths, then draws the texts itself. BM_GridWhole leaves its page and span counts in two
// globals, which main prints along with the ratio once the benchmarks are done.
const int kRows = qz::bench::sized(10000, 200);
constexpr int kCols = 12;
constexpr int kWidth = 110; // pixels: 12 columns span two landscape pages

std::unique_ptr<TQzMemTable> makeRows()
{
    auto t = std::make_unique<TQzMemTable>();
    for (int c = 0; c < kCols; ++c)
        t->FieldDefs().Add(QStringLiteral("F%1").arg(c), c % 3 == 2 ? TFieldType::ftCurrency : TFieldType::ftString, 16);
    t->CreateTable();
    t->Open();
    for (int i = 0; i < kRows; ++i) {
        QVariantList row;
        // Every third column (2, 5, 8, 11) is money, matching the field types above; row 1, column
        // 2 holds raw 1 * 1234 + 2 = 1236. The texts of a column repeat after 700 rows.
        for (int c = 0; c < kCols; ++c)
            row << (c % 3 == 2 ? QVariant::fromValue(Money::fromRaw(qint64(i) * 1234 + c))
                               : QVariant(QStringLiteral("机油%1-%2").arg(i % 700).arg(c)));
        t->AppendRecord(row);
    }
    t->First();
    return t;
}

// source.data is a plain pointer into rows, so the table has to live as long as the source does.
// rows is a member initializer and is therefore filled before the constructor body takes the
// pointer.
struct Fixture {
    std::unique_ptr<TQzMemTable> rows = makeRows();
    GridPrintSettings settings;
    GridPrintSource source;
    Fixture()
    {
        settings.PageTitle1 = QStringLiteral("库存清单");
        settings.FixedCols = 1;
        source.data = rows.get();
        source.fromGrid = true;
        for (int c = 0; c < kCols; ++c) {
            GridPrintColumn col;
            col.field = QStringLiteral("F%1").arg(c);
            col.caption = QStringLiteral("列%1").arg(c);
            col.width = kWidth;
            col.alignment = c % 3 == 2 ? ReportAlign::Right : ReportAlign::Left;
            source.gridColumns << col;
        }
    }
};

Fixture &fixture()
{
    // Built on first use and kept until exit. The benchmarks fetch it before their timed loops, so
    // filling the table is not measured. They also share the table's cursor, so a reader has to
    // call First() itself.
    static Fixture f;
    return f;
}

void BM_GridFirstPage(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        GridReport g(f.settings, f.source);
        g.build();
        // Cancelling from the callback makes prepare() stop early instead of paginating every row.
        // It has to be set before prepare(), and it captures g by reference, so it is valid only
        // within this pass.
        g.engine().pageReady = [&](const ReportDocument &, int) { g.engine().cancel(); };
        ReportDocument doc = g.engine().prepare();
        benchmark::DoNotOptimize(doc.pages.size());
    }
}
BENCHMARK(BM_GridFirstPage)->Unit(benchmark::kMillisecond);

// Set by each pass of BM_GridWhole; they stay 0 when that benchmark is filtered out, and main then
// prints no page line.
int g_pages = 0;
int g_spans = 0;

void BM_GridWhole(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        GridReport g(f.settings, f.source);
        g.build();
        ReportDocument doc = g.engine().prepare();
        g_pages = doc.pageCount();
        g_spans = int(g.spans().size());
        benchmark::DoNotOptimize(doc.pages.size());
    }
}
BENCHMARK(BM_GridWhole)->Unit(benchmark::kMillisecond);

// The same cell texts in the same places, page after page, drawn by hand.
void BM_BaselinePicturePages(benchmark::State &state)
{
    Fixture &f = fixture();
    // Built once, outside the timing, and used only for its column split and widths, so the
    // baseline pays for drawing and not for layout.
    GridReport shape(f.settings, f.source);
    shape.build();
    const QList<QList<int>> spans = shape.spans();
    const QList<QList<int>> widths = shape.spanWidths();
    const QFont font = f.settings.DataFont.toFont();
    const double toUnits = reportunits::PerInch / gridpx::PerInch;
    // Text height comes in grid pixels; toUnits turns it into report units through the inch, as it
    // does for the column widths below.
    const double row = (1 + f.settings.RowSpace) * gridpx::textHeight(f.settings.DataFont) * toUnits;
    // Rows fill the band from 40 mm to 180 mm, so 140 mm of each page.
    const double top = reportunits::fromMm(40), bottom = reportunits::fromMm(210 - 30);
    TDataSet *ds = f.rows.get();
    QList<TField *> fields;
    for (int c = 0; c < kCols; ++c)
        fields << ds->FieldByName(QStringLiteral("F%1").arg(c));
    for (auto _ : state) {
        QList<QPicture> pages;
        for (qsizetype s = 0; s < spans.size(); ++s) {
            QPicture *pic = nullptr;
            QPainter p;
            // Starting at the bottom makes the first row fail the fit test below, so the first
            // page is opened by the same code as later ones.
            double y = bottom;
            for (ds->First(); !ds->Eof(); ds->Next()) {
                if (y + row > bottom) {
                    // The painter has to end before the append, which may move the pictures in the
                    // list; pic is taken afresh afterwards for the same reason. On the first page
                    // of a span nothing has begun yet.
                    if (pic)
                        p.end();
                    pages.append(QPicture());
                    pic = &pages.last();
                    p.begin(pic);
                    p.setFont(font);
                    y = top;
                }
                double x = 0;
                for (qsizetype k = 0; k < spans[s].size(); ++k) {
                    const double w = widths[s][k] * toUnits;
                    // spans holds column numbers, which index fields directly because that list
                    // was filled in the order F0 to F11.
                    p.drawText(QRectF(x, y, w, row), Qt::AlignVCenter, fields[spans[s][k]]->DisplayText());
                    p.drawRect(QRectF(x, y, w, row));
                    x += w;
                }
                y += row;
            }
            // Closes the last page; with no rows no page was opened.
            if (pic)
                p.end();
        }
        benchmark::DoNotOptimize(pages.size());
    }
}
BENCHMARK(BM_BaselinePicturePages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // A QGuiApplication is enough, as fonts and painting are needed but no widgets.
    return qz::bench::runGuiBenchmarks<QGuiApplication>(
        argc, argv,
        [](const qz::bench::RatioReporter &reporter) {
            if (reporter.time("BM_GridFirstPage") > 0)
                std::printf("first preview page of 10,000 rows x 12 columns: %.2f ms (target <= 1000)\n",
                            reporter.time("BM_GridFirstPage"));
            if (g_pages > 0)
                std::printf("pages: %d over %d span pages\n", g_pages, g_spans);
            reporter.printRatio("grid build and pagination / drawText into QPicture pages", "BM_GridWhole",
                                "BM_BaselinePicturePages", " (target <= 3)");
        },
        {.wallTime = true, .prepare = ensureReportFontSubstitutes});
}
