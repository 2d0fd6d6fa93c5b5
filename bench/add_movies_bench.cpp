// The main window with many movies: adding 10,000 small movies through the
// add batch (progress window, a probe of each movie, a row each), and
// sorting that list by a column. Runs on the offscreen platform.
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include <benchmark/benchmark.h>

#include "app/SonfexDlg.h"
#include "support/SwfWriter.h"

namespace {

constexpr int kMovies = 10000;

// A folder of small movies, made once for all runs.
const std::vector<std::string>& Movies() {
    static testsupport::TempDir dir;
    static std::vector<std::string> paths = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kMovies; ++i) {
            testsupport::SwfWriter writer;
            writer.FrameRate(0, static_cast<uint8_t>(12 + i % 20)).FrameCount(static_cast<uint16_t>(100 + i * 7));
            for (int frame = 0; frame < 4; ++frame) writer.Tag(testsupport::kTagShowFrame, {});
            const std::string path = dir.File("movie" + std::to_string(i) + ".swf");
            writer.End().WriteTo(path);
            made.push_back(path);
        }
        return made;
    }();
    return paths;
}

void BM_AddSwfFiles(benchmark::State& state) {
    const std::vector<std::string>& paths = Movies();
    for (auto _ : state) {
        state.PauseTiming();
        auto dlg = std::make_unique<CSonfexDlg>();
        dlg->show();
        state.ResumeTiming();
        dlg->AddSwfFiles(paths, nullptr);
        state.PauseTiming();
        if (dlg->m_swfList.GetItemCount() != kMovies) state.SkipWithError("not every movie was added");
        dlg.reset();
        state.ResumeTiming();
    }
    state.counters["movies/s"] = benchmark::Counter(kMovies, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AddSwfFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sorting by a column of times ("00:01:23") and by the path column.
void BM_SortSwfList(benchmark::State& state) {
    const int column = static_cast<int>(state.range(0));
    CSonfexDlg dlg;
    dlg.show();
    dlg.AddSwfFiles(Movies(), nullptr);
    bool ascending = true;
    for (auto _ : state) {
        dlg.m_swfList.SortByColumn(column, ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortSwfList)->Arg(5)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
