// Painting the 会员管理 drop-down of the main menu with its pictures,
// offscreen, once the first paint has made the pictures: drawn by the XP
// painter against the same menu drawn by the application's style.
#include "GuiBenchMain.h"
#include "app/shell/MainMenuTree.h"
#include "app/shell/widgets/MainMenuImages.h"
#include "framework/controls/widgets/QzXPMenu.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace qz;

namespace {

// The main form's 会员管理 menu with its pictures, the second item selected.
struct MembersMenu {
    QMainWindow form;
    QMenu *menu;
    TQZXPMenu *painter;
    explicit MembersMenu(bool painted)
    {
        menu = form.menuBar()->addMenu(QStringLiteral("会员管理"));
        for (const MenuItemDef &d : mainMenuItems())
            if (d.menu == QStringLiteral("会员管理"))
                menu->addAction(mainMenuIcon(d.imageIndex), d.caption);
        painter = new TQZXPMenu(&form);
        painter->SetActive(painted);
        menu->popup(QPoint(0, 0));
        menu->setActiveAction(menu->actions().at(1));
    }
};

void paintLoop(benchmark::State &state, bool painted)
{
    MembersMenu m(painted);
    QImage target(m.menu->size(), QImage::Format_ARGB32_Premultiplied);
    m.menu->render(&target); // the first paint makes the pictures
    for (auto _ : state) {
        m.menu->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_MembersMenuBaseStyle(benchmark::State &state)
{
    paintLoop(state, false);
}
BENCHMARK(BM_MembersMenuBaseStyle);

void BM_MembersMenuXPPainter(benchmark::State &state)
{
    paintLoop(state, true);
}
BENCHMARK(BM_MembersMenuXPPainter);

} // namespace

int main(int argc, char **argv)
{
    return qz::bench::runGuiBenchmarks(argc, argv, [](const qz::bench::RatioReporter &reporter) {
        reporter.printRatio("XP painter / base style (target <= 2)", "BM_MembersMenuXPPainter", "BM_MembersMenuBaseStyle");
    });
}
