// The home screen's start-up and its grid build.
//
// BM_GridBuild: the grid build (`configureCollectionView`) with its first
// layout, on a library of 5,000 top-level scripts, as each return to the
// home screen and each drop in rearrange mode runs it. The target is at
// most 2 ms at the median.
//
// Only the tiles on screen may be made: a build that makes a tile the
// phone does not show fails the benchmark.
//
// Each iteration also runs the rest of its main-loop turn, where the grid
// the build replaced is released, so the figure is what a build costs the
// screen turn after turn.

#include "home/ViewController.h"
#include "library/library_records.h"
#include "library/store_keys.h"
#include "sim/sim_device.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int library_size = 5000;

cw::SimDeviceOptions large_library()
{
    std::vector<std::string> titles(library_size), texts(library_size, "Good evening, and welcome.");
    cw::List library;
    library.reserve(library_size);
    for (int i = 0; i < library_size; ++i) {
        auto& title = titles[static_cast<size_t>(i)];
        title = "Keynote rehearsal " + std::to_string(i);
        library.emplace_back(cw::make_script_record(title, title + "_1800000000.000000"));
    }
    cw::SimDeviceOptions options;
    options.store[cw::keys::scriptTitlesArray] = cw::to_list(titles);
    options.store[cw::keys::scriptTextArray] = cw::to_list(texts);
    options.store[cw::keys::combinedDataSource] = std::move(library);
    return options;
}

void BM_GridBuild(benchmark::State& state)
{
    cw::RunLoop loop;
    cw::SimDevice device(loop, large_library());
    device.launch();
    device.settle();
    auto& home = dynamic_cast<cw::ViewController&>(*device.app().home());

    for (auto _ : state) {
        home.grid().configureCollectionView();
        loop.run_pending();
        benchmark::DoNotOptimize(home.grid().collectionView());
    }

    auto& grid = *home.grid().collectionView();
    auto on_screen = static_cast<int>(grid.visible_cells().size());
    state.counters["items"] = static_cast<double>(grid.number_of_items());
    state.counters["tiles_made"] = grid.cells_made();
    state.counters["tiles_on_screen"] = on_screen;
    // A phone shows at most six lines of three tiles between its bars.
    if (grid.number_of_items() != library_size || on_screen == 0 || on_screen > 18 || grid.cells_made() != on_screen)
        state.SkipWithError("the build did not make exactly the tiles on screen");
}


// The home screen coming up at launch on a library of 50,000 scripts of
// 2 KB held in memory: the start-up rebuild check, the first grid build and
// the grid build of its first appearance. The store's load from disk is
// left out (store_bench's BM_ProgramColdStart has the whole program).
cw::SimDeviceOptions library_of(int scripts)
{
    cw::List titles, texts, library;
    for (int i = 0; i < scripts; ++i) {
        auto title = "Episode " + std::to_string(i);
        auto text = title + ": " + std::string(2048 - title.size() - 2, 'x');
        titles.emplace_back(title);
        texts.emplace_back(std::move(text));
        library.emplace_back(cw::make_script_record(title, title + "_1800000000.000000"));
    }
    cw::SimDeviceOptions options;
    options.store[cw::keys::scriptTitlesArray] = std::move(titles);
    options.store[cw::keys::scriptTextArray] = std::move(texts);
    options.store[cw::keys::combinedDataSource] = std::move(library);
    return options;
}

void BM_HomeLaunch(benchmark::State& state)
{
    auto const library = library_of(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto loop = std::make_unique<cw::RunLoop>();
        auto device = std::make_unique<cw::SimDevice>(*loop, library);
        state.ResumeTiming();
        device->launch();
        device->settle();
        state.PauseTiming();
        if (!device->app().home())
            state.SkipWithError("the home screen did not come up");
        device.reset();
        loop.reset();
        state.ResumeTiming();
    }
}

}

BENCHMARK(BM_GridBuild)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

BENCHMARK(BM_HomeLaunch)->Arg(50000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
