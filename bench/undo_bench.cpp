// Speed of taking a step back on the largest shipped level: saving the board before a step, and putting
// it back after the step (the target is at most 1 ms for one undo).
#include "board/board_state.h"
#include "content/templates.h"
#include "play/joystick.h"
#include "play/player.h"
#include "rules/simulation.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace quarro;

const std::filesystem::path assets = QUARRO_ASSETS_DIR;

// The level with the most pieces, with its first hint move played and come to rest.
struct SteppedBoard {
    std::unique_ptr<Simulation> simulation;
    std::optional<BoardState> before, after;
    std::string error;

    SteppedBoard() {
        simulation = Simulation::load(assets / "Levels" / "60.json", assets / "Hints" / "60.json",
                                      registerTemplates, error);
        if (!simulation) return;
        BoardRules& rules = simulation->rules();
        rules.keepsVanishedPieces = true;
        Engine& engine = simulation->engine();
        constexpr float dt = 1.0f / 60.0f;
        engine.step(dt);
        before = BoardState::capture(rules);
        joystickPress(rules, Direction::LEFT);
        for (int i = 0; i < 180; ++i)
            engine.step(dt);
        after = BoardState::capture(rules);
        if (*before == *after) error = "the first move changed nothing";
    }
};

void captureBoard(benchmark::State& state) {
    SteppedBoard board;
    if (!board.error.empty()) {
        state.SkipWithError(board.error.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(BoardState::capture(board.simulation->rules()));
    state.counters["pieces"] = static_cast<double>(board.before->pieces().size());
}
BENCHMARK(captureBoard)->Unit(benchmark::kMicrosecond);

// Each iteration takes the step back and plays it forward again by restoring the state after it, so
// every restore has a whole step to undo.
void undoOneStep(benchmark::State& state) {
    SteppedBoard board;
    if (!board.error.empty()) {
        state.SkipWithError(board.error.c_str());
        return;
    }
    BoardRules& rules = board.simulation->rules();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!board.before->restore(rules) || !board.after->restore(rules)) {
            state.SkipWithError("the board could not be restored");
            return;
        }
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    const double perUndo = spent.count() / (2.0 * static_cast<double>(state.iterations()));
    state.counters["pieces"] = static_cast<double>(board.before->pieces().size());
    std::printf("undo of one step on level 38: %.4f ms (target: at most 1 ms)\n", perUndo);
}
BENCHMARK(undoOneStep)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
