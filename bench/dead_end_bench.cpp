// Speed of the dead-end decision: a board of the largest shipped levels after its first step, put onto
// the worker's board and searched to the end.
#include "content/templates.h"
#include "engine/resources.h"
#include "play/joystick.h"
#include "rules/dead_end.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace quarro;

void afterFirstStep(benchmark::State& state, const std::string& level, Direction first) {
    const std::filesystem::path file = Resources().describe("Levels/" + level);
    std::string error;
    std::unique_ptr<Simulation> played = Simulation::load(file, std::nullopt, registerTemplates, error);
    if (!played) {
        state.SkipWithError(error.c_str());
        return;
    }
    played->engine().step(1.0f / 60.0f);
    joystickPress(played->rules(), first);
    for (int frame = 0; frame < 600; ++frame)
        played->engine().step(1.0f / 60.0f);
    const BoardState board = BoardState::capture(played->rules());
    DeadEndWatch watch(file, registerTemplates);
    // The worker's board is built once per level, not per step.
    watch.ask(board);
    watch.wait();
    DeadEndVerdict verdict = DeadEndVerdict::Unknown;
    for (auto _ : state) {
        watch.ask(board);
        verdict = watch.wait().verdict;
    }
    state.counters["winnable"] = verdict == DeadEndVerdict::Winnable ? 1 : 0;
}

// Level 60 has the most cells (10x10) and pieces and, with level 59, the longest solution; level 54
// has the most boards to search.
void level60(benchmark::State& state) { afterFirstStep(state, "60", Direction::RIGHT); }
void level59(benchmark::State& state) { afterFirstStep(state, "59", Direction::DOWN); }
void level54(benchmark::State& state) { afterFirstStep(state, "54", Direction::UP); }

} // namespace

BENCHMARK(level60)->Unit(benchmark::kMillisecond);
BENCHMARK(level59)->Unit(benchmark::kMillisecond);
BENCHMARK(level54)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
