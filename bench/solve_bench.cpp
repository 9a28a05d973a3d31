// Speed of the exhaustive search: every shipped level searched from its start, with the boards met per
// second; and the boards met per second on an open 10 x 10 board (one character, plain pieces, the
// finish in the far corner), whose search is stopped after 20000 boards.
#include "content/templates.h"
#include "engine/resources.h"
#include "rules/solver.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quarro;

// Turns each name listed under "Levels" into the path that Simulation::load takes; the folder has
// to be put back in front, because the list gives names without it.
std::vector<std::filesystem::path> shippedLevels() {
    const Resources resources;
    std::vector<std::filesystem::path> files;
    for (const std::string& name : resources.list("Levels"))
        files.push_back(resources.describe("Levels/" + name));
    return files;
}

// Only the Solver's construction and search are timed; reading a level and taking its simulation
// down happen while the clock is paused. One level that fails to load ends the whole benchmark
// with an error, so the totals are never those of part of the levels.
void everyShippedLevel(benchmark::State& state) {
    const std::vector<std::filesystem::path> files = shippedLevels();
    int64_t states = 0;
    int64_t unsolved = 0;
    for (auto _ : state) {
        // Both counts start again with each pass, so after the loop they describe a single pass
        // over the levels.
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
    // The counter multiplies this one-pass figure by the number of iterations and divides by the
    // timed seconds: 50000 boards in one pass of 2 s give 25000 per second.
    state.counters["states_per_second"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsIterationInvariantRate);
}

// Writes the level into the temporary folder under a name that depends only on the side, replacing
// an earlier file of that name. The stream is closed as the function returns, so the caller can
// read the file at once.
std::filesystem::path openBoard(int32_t side) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quarro-solve-bench-open" + std::to_string(side) + ".json");
    std::ofstream out(file);
    out << "{\"levelNumber\": 0, \"width\": " << side << ", \"height\": " << side
        << ", \"rotationY\": 0, \"position\": {\"x\": 0, \"y\": 0, \"z\": 0}, \"level\": [";
    for (int32_t r = 0; r < side; ++r) {
        out << (r ? "," : "") << "{\"row\": [";
        // Ids run from 1, row by row: with side 10 the first cell is 1, the cell at r 2, c 3 is
        // 24, and the last one, the finish, is 100. The player's startId of 1 is therefore the
        // corner opposite the finish.
        for (int32_t c = 0; c < side; ++c)
            out << (c ? "," : "") << "{\"id\": " << r * side + c + 1 << ", \"type\": \""
                << (r == side - 1 && c == side - 1 ? "f" : "o") << "\", \"visible\": true, \"events\": []}";
        out << "]}";
    }
    out << "], \"players\": [{\"id\": 1, \"type\": \"k\", \"visible\": true, \"startId\": 1}]}\n";
    return file;
}

void openBoard10(benchmark::State& state) {
    const std::filesystem::path file = openBoard(10);
    std::string error;
    std::unique_ptr<Simulation> simulation = Simulation::load(file, std::nullopt, registerTemplates, error);
    if (!simulation) {
        state.SkipWithError(error.c_str());
        return;
    }
    Solver solver(*simulation);
    SolverOptions options;
    options.maxStates = 20000;
    int64_t states = 0;
    for (auto _ : state)
        states = solver.solve(options).states;
    state.counters["states"] = static_cast<double>(states);
    state.counters["states_per_second"] =
        benchmark::Counter(static_cast<double>(states), benchmark::Counter::kIsIterationInvariantRate);
    std::filesystem::remove(file);
}

} // namespace

BENCHMARK(everyShippedLevel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(openBoard10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
