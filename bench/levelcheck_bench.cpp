// Speed of the level checker: the whole check of the shipped assets, and of the small test tree.
#include "content/templates.h"
#include "engine/resources.h"
#include "rules/level_check.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace {

using namespace quarro;

// The checker is made once, ahead of the timing; each iteration is one full run over the tree
// under root.
void check(benchmark::State& state, const std::filesystem::path& root) {
    const LevelCheck levelCheck(root, registerTemplates);
    int64_t boards = 0;
    int64_t paths = 0;
    for (auto _ : state) {
        const LevelCheckReport report = levelCheck.run();
        benchmark::DoNotOptimize(report.failures.size());
        boards = static_cast<int64_t>(report.levels.size());
        // Reset on each run, so the counter holds the paths of one check and not a sum over the
        // iterations.
        paths = 0;
        // A tutorial level counts as one path whatever its hintPaths; a tutorial and two levels
        // with 3 and 2 give 6.
        for (const LevelReport& level : report.levels)
            paths += level.tutorial ? 1 : level.hintPaths;
    }
    state.counters["boards"] = static_cast<double>(boards);
    state.counters["paths"] = static_cast<double>(paths);
}

void shippedAssets(benchmark::State& state) {
    check(state, Resources::defaultRoot());
}

void fixtureTree(benchmark::State& state) {
    // The root is fixed at build time by the macro, so the working directory does not matter.
    check(state, std::filesystem::path(QUARRO_FIXTURES_DIR) / "levelcheck" / "good");
}

} // namespace

BENCHMARK(shippedAssets)->Unit(benchmark::kMillisecond);
BENCHMARK(fixtureTree)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
