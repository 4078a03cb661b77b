// The data grid paints only the rows that show: one screen over a million
// records costs what one over a thousand does, and a page step in the middle
// or near the end of 100,000 records costs what one near the start does.
// The plain baseline draws the same cells' texts with QPainter alone.
#include "GuiBenchMain.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "tests/framework/data/GridTestData.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace qz;
using qz::test::GridRows;

namespace {

constexpr int GridWidth = 640;
constexpr int GridHeight = 400;

QVariant valueOf(int row, int column)
{
    switch (column) {
    case 0: return QStringLiteral("WX%1").arg(row, 9, 10, QLatin1Char('0'));
    case 1: return QStringLiteral("客户 %1").arg(row % 997);
    case 2: return row % 1000;
    case 3: return row * 0.25;
    default: return row % 2 == 0;
    }
}

// A grid over `rows` generated records of five fields.
struct GridOver {
    GridRows data;
    TDataSource source;
    TQZDBGrid grid;

    explicit GridOver(int rows)
    {
        data.FieldDefs().Add("BillNo", TFieldType::ftString, 11);
        data.FieldDefs().Add("Customer", TFieldType::ftString, 12);
        data.FieldDefs().Add("Qty", TFieldType::ftInteger);
        data.FieldDefs().Add("Amount", TFieldType::ftFloat);
        data.FieldDefs().Add("Paid", TFieldType::ftBoolean);
        data.generate(rows, valueOf);
        data.Open();
        source.setDataSet(&data);
        grid.resize(GridWidth, GridHeight);
        grid.SetDataSource(&source);
        grid.show();
    }
};

void paintScreen(benchmark::State &state)
{
    GridOver g(int(state.range(0)));
    g.data.setRecNo(int(state.range(0)) / 2); // a screen in the middle
    QImage target(g.grid.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        g.grid.viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["rows shown"] = g.grid.VisibleRowCount();
}

void BM_PaintScreen(benchmark::State &state)
{
    paintScreen(state);
}
BENCHMARK(BM_PaintScreen)->Arg(1000)->Arg(qz::bench::sized(1000000, 10000))->Unit(benchmark::kMicrosecond);

// The same cells drawn with QPainter alone: fill, line, text.
void BM_BaselinePlainCells(benchmark::State &state)
{
    GridOver g(1000);
    const int rows = g.grid.VisibleRowCount() + 2;
    const int height = g.grid.RowHeights(1);
    QImage target(g.grid.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&target);
        p.setFont(g.grid.font());
        for (int r = 0; r < rows; ++r) {
            int x = 0;
            for (int c = 0; c < 5; ++c) {
                const QRect cell(x, r * (height + 1), 100, height);
                p.fillRect(cell, Qt::white);
                p.fillRect(QRect(cell.right() + 1, cell.top(), 1, height), Qt::black);
                p.drawText(cell.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           valueOf(r, c).toString());
                x += 101;
            }
        }
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BaselinePlainCells)->Unit(benchmark::kMicrosecond);

// One page down and one page up (two steps, each repainted) around a record
// of 100,000: near the start, in the middle or near the end.
void BM_PageStep(benchmark::State &state)
{
    const int records = qz::bench::sized(100000, 1000);
    GridOver g(records);
    g.grid.setFocus();
    g.data.setRecNo(int(state.range(0)));
    QImage target(g.grid.viewport()->size(), QImage::Format_RGB32);
    auto press = [&](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&g.grid, &e);
        g.grid.viewport()->render(&target);
    };
    for (auto _ : state) {
        press(Qt::Key_PageDown);
        press(Qt::Key_PageUp);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PageStep)->Arg(100)->Arg(50000)->Arg(99900)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return qz::bench::runGuiBenchmarks(argc, argv, [](const qz::bench::RatioReporter &reporter) {
        reporter.printRatio("paint over 1,000,000 rows / over 1,000 rows", "BM_PaintScreen/1000000",
                            "BM_PaintScreen/1000", " (target <= 1.2)");
        reporter.printRatio("paint over 1,000 rows / plain cells baseline", "BM_PaintScreen/1000",
                            "BM_BaselinePlainCells");
        reporter.printRatio("page step in the middle / near the start of 100,000 rows", "BM_PageStep/50000",
                            "BM_PageStep/100", " (flat: about 1)");
        reporter.printRatio("page step near the end / near the start of 100,000 rows", "BM_PageStep/99900",
                            "BM_PageStep/100", " (flat: about 1)");
    });
}
