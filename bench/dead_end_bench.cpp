// Speed of the dead-end decision: a board of the largest shipped levels after its first step, put onto
// the worker's board and searched until its first win, as the game asks after a step; and a board
// that no press sequence can win any more, searched to its end.
#include "content/templates.h"
#include "engine/resources.h"
#include "play/joystick.h"
#include "rules/dead_end.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

namespace {

using namespace quarro;

// Processor time of the whole process: while the main thread waits, that is the worker's search.
double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void afterSteps(benchmark::State& state, const std::string& level, const std::string& moves) {
    const std::filesystem::path file = Resources().describe("Levels/" + level);
    std::string error;
    std::unique_ptr<Simulation> played = Simulation::load(file, std::nullopt, registerTemplates, error);
    const std::optional<std::vector<Direction>> presses = parseMoves(moves, error);
    if (!played || !presses) {
        state.SkipWithError(error.c_str());
        return;
    }
    played->engine().step(1.0f / 60.0f);
    for (Direction d : *presses) {
        joystickPress(played->rules(), d);
        for (int frame = 0; frame < 600; ++frame)
            played->engine().step(1.0f / 60.0f);
    }
    const BoardState board = BoardState::capture(played->rules());
    DeadEndWatch watch(file, registerTemplates);
    // The worker's board is built once per level, not per step.
    watch.ask(board);
    watch.wait();
    DeadEndWatch::Answer answer;
    double slowest = 0;
    double processor = 0;
    int64_t decisions = 0;
    for (auto _ : state) {
        const double before = processorSeconds();
        watch.ask(board);
        answer = watch.wait();
        processor += processorSeconds() - before;
        ++decisions;
        slowest = std::max(slowest, answer.seconds);
    }
    state.counters["winnable"] = answer.verdict == DeadEndVerdict::Winnable ? 1 : 0;
    state.counters["dead_end"] = answer.verdict == DeadEndVerdict::DeadEnd ? 1 : 0;
    state.counters["states"] = static_cast<double>(answer.states);
    state.counters["decision_ms"] = answer.seconds * 1000;
    state.counters["slowest_ms"] = slowest * 1000;
    // The search's own processor time, which a busy machine does not stretch as it does the clock's.
    state.counters["decision_cpu_ms"] = decisions ? processor / static_cast<double>(decisions) * 1000 : 0;
    state.counters["states_per_second"] = answer.seconds > 0 ? static_cast<double>(answer.states) / answer.seconds : 0;
}

// Of the first twenty levels, 19 has the most cells (6x6), 17 the most boards to search, 20 the longest
// solution; of the second twenty, 40 has the most cells (10x10), 38 the most pieces and the longest
// search, 35 the most boards of a whole search; of the third, 60 has the most cells and pieces and,
// with 59, the longest solution, and 54 the most boards to search. Each is asked about after the first
// step of a shortest solution, when the search has the most presses still to go.
void level60(benchmark::State& state) { afterSteps(state, "60", "R"); }
void level59(benchmark::State& state) { afterSteps(state, "59", "D"); }
void level54(benchmark::State& state) { afterSteps(state, "54", "U"); }
void level40(benchmark::State& state) { afterSteps(state, "40", "U"); }
void level38(benchmark::State& state) { afterSteps(state, "38", "L"); }
void level35(benchmark::State& state) { afterSteps(state, "35", "R"); }
void level19(benchmark::State& state) { afterSteps(state, "19", "R"); }
void level17(benchmark::State& state) { afterSteps(state, "17", "L"); }
void level20(benchmark::State& state) { afterSteps(state, "20", "L"); }
// Level 20's first step the wrong way round: every board still reachable is searched.
void level20DeadEnd(benchmark::State& state) { afterSteps(state, "20", "R"); }

} // namespace

BENCHMARK(level60)->Unit(benchmark::kMillisecond);
BENCHMARK(level59)->Unit(benchmark::kMillisecond);
BENCHMARK(level54)->Unit(benchmark::kMillisecond);
BENCHMARK(level40)->Unit(benchmark::kMillisecond);
BENCHMARK(level35)->Unit(benchmark::kMillisecond);
BENCHMARK(level38)->Unit(benchmark::kMillisecond);
BENCHMARK(level19)->Unit(benchmark::kMillisecond);
BENCHMARK(level17)->Unit(benchmark::kMillisecond);
BENCHMARK(level20)->Unit(benchmark::kMillisecond);
BENCHMARK(level20DeadEnd)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
