// Scrolling and repainting a large string grid. The main window's entry grid has ten rows;
// the control must not slow down with its size, so the case here is 10 000 rows x 10 columns.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <clocale>
#include <cstdlib>
#include <memory>

#include "entry/MvGrids.h"

namespace {

constexpr int kRows = 10000;
constexpr int kCols = 10;

std::unique_ptr<MvStringGrid> MakeGrid()
{
    auto g = std::make_unique<MvStringGrid>();
    g->SetRowCount(kRows);
    g->SetColCount(kCols);
    g->resize(800, 600);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c)
            g->SetCells(c, r, QString::number(r * 0.125 + c, 'f', 3));
    return g;
}

// One screen: move the view by a page and paint the whole viewport.
void BM_GridScrollAndRepaint(benchmark::State& state)
{
    auto g = MakeGrid();
    QImage image(g->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int top = 1;
    for (auto _ : state) {
        top += 37;
        if (top > kRows - 50)
            top = 1;
        g->SetTopRow(top);
        QPainter p(&image);
        g->PaintGrid(p, image.rect());
        p.end();
        benchmark::DoNotOptimize(image.bits());
    }
    // The painted screen, so a result from a collapsed viewport cannot pass for a real one.
    state.counters["screen_w"] = image.width();
    state.counters["screen_h"] = image.height();
    state.counters["rows_shown"] = g->VisibleRowCount();
}
BENCHMARK(BM_GridScrollAndRepaint)->Unit(benchmark::kMillisecond);

// Moving the current cell by key through the grid (commit, scroll-into-view, invalidation).
void BM_GridCursorDown(benchmark::State& state)
{
    auto g = MakeGrid();
    for (auto _ : state) {
        int key = Qt::Key_Down;
        g->KeyDown(key, Qt::NoModifier);
        if (g->Row() == kRows - 1)
            g->SetRow(1);
    }
}
BENCHMARK(BM_GridCursorDown)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
