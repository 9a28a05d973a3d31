// Speed of the exhaustive search: every shipped level searched from its start, with the boards met per second.
#include "content/templates.h"
#include "engine/resources.h"
#include "rules/solver.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quarro;

std::vector<std::filesystem::path> shippedLevels() {
    const Resources resources;
    std::vector<std::filesystem::path> files;
    for (const std::string& name : resources.list("Levels"))
        files.push_back(resources.describe("Levels/" + name));
    return files;
}

void everyShippedLevel(benchmark::State& state) {
    const std::vector<std::filesystem::path> files = shippedLevels();
    int64_t states = 0;
    int64_t unsolved = 0;
    for (auto _ : state) {
        states = 0;
        unsolved = 0;
        for (const std::filesystem::path& file : files) {
            state.PauseTiming();
            std::string error;
            std::unique_ptr<Simulation> simulation = Simulation::load(file, std::nullopt, registerTemplates, error);
            state.ResumeTiming();
            if (!simulation) {
                state.SkipWithError(error.c_str());
                return;
            }
            Solver solver(*simulation);
            const SolveResult r = solver.solve({});
            states += r.states;
            if (r.verdict != SolveVerdict::Solvable) ++unsolved;
            state.PauseTiming();
            simulation.reset();
            state.ResumeTiming();
        }
    }
    state.counters["levels"] = static_cast<double>(files.size());
    state.counters["states"] = static_cast<double>(states);
    state.counters["unsolved"] = static_cast<double>(unsolved);
    state.counters["states_per_second"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(everyShippedLevel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
