// One fade step of a desktop image button (100 x 100 pictures, the mask of
// the bottom-left colour on), against a plain baseline: the two pictures
// drawn over each other with QPainter opacity.
#include "framework/controls/widgets/QzGifButton.h"

#include <QApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <string>

using namespace qz;

namespace {

// Compares rendering a button caught part way through its fade with blending the same two pictures
// directly. picture() paints the images for both benchmarks: a coloured disc on white, so the
// bottom-left pixel that sets the mask colour is white. RatioReporter keeps the times while the
// benchmarks run, and main divides them afterwards.
QImage picture(const QColor &c)
{
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setBrush(c);
    p.drawEllipse(10, 10, 80, 80);
    return img;
}

void BM_BaselineOpacity(benchmark::State &state)
{
    const QImage up = picture(Qt::red);
    const QImage active = picture(Qt::blue);
    QImage target(101, 101, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.drawImage(0, 0, up);
        p.setOpacity(0.5);
        p.drawImage(0, 0, active);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BaselineOpacity);

void BM_GifButtonFadeStep(benchmark::State &state)
{
    QWidget desk;
    desk.resize(200, 200);
    // desk owns the button and deletes it on return. Neither is shown, since render() draws a
    // hidden widget too.
    auto *button = new tQZGifButton(&desk);
    button->SetTransparent(true);
    button->SetGlyphsTransparent(true);
    button->SetUpGlyph(picture(Qt::red));
    button->SetActiveGlyph(picture(Qt::blue));
    for (int i = 0; i < 5; ++i)
        button->FadeTick(); // half way between the pictures
    QImage target(button->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        button->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_GifButtonFadeStep);

// Prints as the console reporter does and also keeps each run's time by name, in that run's own
// unit.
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
    // Has to come before QApplication, which picks the platform plugin as it is built; a value
    // already in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["BM_BaselineOpacity"];
    const double step = reporter.times["BM_GifButtonFadeStep"];
    // A benchmark that a filter left out reads as 0 from the map, which skips the line. No unit is
    // set on either, so times are nanoseconds: a step of 50,000 ns gives 21 * 50,000 / 1e6 = 1.05
    // ms.
    if (base > 0 && step > 0)
        std::printf("fade step / baseline: %.2f (21 buttons: %.3f ms a step)\n", step / base, 21 * step / 1e6);
    benchmark::Shutdown();
    return 0;
}
