// In-process benchmarks of the board operations and the drawing, on the real window built
// headless: mine placement for each size, a game's start, the largest cascade, a full redraw of
// the board bitmap, and one fill of that bitmap as the baseline a redraw is read against.
#include "Application.h"
#include "Board.h"
#include "Display.h"
#include "Faces.h"
#include "Layouts.h"
#include "Rules.h"
#include "Screen.h"
#include "TImage.h"
#include "VorbikU.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TFormVorbik> Window;

// Paints what the last operations left pending, outside the measured time.
void Settle(benchmark::State &state) {
    state.PauseTiming();
    QCoreApplication::processEvents();
    state.ResumeTiming();
}

// The generator's first large layout, whatever it drew before.
void FirstLargeLayout() {
    RandomState = 0;
    SetBoardSize(3);
    PlaceMines();
}

// Each iteration draws the same layout from the generator's start state.
void BM_PlaceMines(benchmark::State &state) {
    SetBoardSize(static_cast<std::uint8_t>(state.range(0)));
    for (auto _ : state) {
        RandomState = 0;
        PlaceMines();
        benchmark::DoNotOptimize(Board);
    }
}
BENCHMARK(BM_PlaceMines)->Name("PlaceMines")->DenseRange(1, 3);

// Covering the large area, the counters and the opening cascade on the start-up layout, with
// every DrawCell and ShowCounts into the window.
void BM_StartGame(benchmark::State &state) {
    FirstLargeLayout();
    for (auto _ : state) {
        StartGame();
        Settle(state);
    }
}
BENCHMARK(BM_StartGame)->Name("StartGame");

// One left press that opens 553 cells, each drawn and followed by ShowCounts.
void BM_LargestCascade(benchmark::State &state) {
    const TPress press = SetLargestCascadeLayout();
    StartGame();
    const TBoard started = Board;
    const std::uint16_t minesLeft = MinesLeft, safeLeft = SafeLeft, marksLeft = MarksLeft;
    for (auto _ : state) {
        state.PauseTiming();
        Board = started;
        MinesLeft = minesLeft;
        SafeLeft = safeLeft;
        MarksLeft = marksLeft;
        QCoreApplication::processEvents();
        state.ResumeTiming();
        OpenCell(press.row, press.column);
    }
    state.counters["cells"] = safeLeft - SafeLeft;
}
BENCHMARK(BM_LargestCascade)->Name("LargestCascade");

// The background and all 703 cells of the large area into the 663 x 357 board bitmap.
void BM_DrawBoard(benchmark::State &state) {
    FirstLargeLayout();
    for (auto _ : state) {
        DrawBoard();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawBoard)->Name("DrawBoard");

// The floor of any full redraw: the same bitmap filled with one colour.
void BM_Fill(benchmark::State &state) {
    QImage &canvas = Window->ImageBamen->Picture().Image();
    for (auto _ : state) {
        canvas.fill(QColor(0, 128, 128));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fill)->Name("QImage::fill");

// Prints as the console does and keeps each benchmark's time per iteration (the median when
// repeated) for the ratios.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    TRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name].push_back(
                    run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit));
    }
    double Median(const std::string &name) const {
        auto found = times.find(name);
        if (found == times.end())
            return 0;
        std::vector<double> values = found->second;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> times;
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    TApplication application(argc, argv);
    InstallFontSubstitutes();
    Window = std::make_unique<TFormVorbik>();
    Window->show();
    QCoreApplication::processEvents();

    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double draw = reporter.Median("DrawBoard");
    const double fill = reporter.Median("QImage::fill");
    if (draw > 0 && fill > 0)
        std::printf("\nDrawBoard / QImage::fill of the 663 x 357 bitmap: %.2f (target <= 8)\n",
                    draw / fill);
    Window.reset();
    return 0;
}
