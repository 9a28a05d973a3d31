// Speed of one headless frame of play: a 10 x 10 board with both characters walking, rules and components only.
#include "content/templates.h"
#include "play/joystick.h"
#include "play/player.h"
#include "rules/simulation.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace quarro;

// Repeat-B pieces take no blow while the record piece stands, so the characters can walk their
// squares for as long as the benchmark runs; every arrival still runs the whole resolution.
void walkingFrame(benchmark::State& state) {
    std::string error;
    std::unique_ptr<Simulation> simulation =
        Simulation::load(std::filesystem::path(QUARRO_FIXTURES_DIR) / "rules" / "s_bench_10x10.json", std::nullopt,
                         registerTemplates, error);
    if (!simulation) {
        state.SkipWithError(error.c_str());
        return;
    }
    Engine& engine = simulation->engine();
    BoardRules& rules = simulation->rules();
    constexpr float dt = 1.0f / 60.0f;
    engine.step(dt);

    using Press = void (*)(BoardRules&);
    const std::array<Press, 4> square{joystickRightPress, joystickDownPress, joystickLeftPress, joystickUpPress};
    size_t next = 0;
    int64_t arrivals = 0;
    for (auto _ : state) {
        const PlayerBase* zode = rules.playerCubes[0]->getComponent<PlayerBase>();
        if (!zode->walking && zode->moveQueue.empty()) {
            square[next++ % square.size()](rules);
            ++arrivals;
        }
        engine.step(dt);
    }
    for (const auto& character : rules.playerCubes)
        if (character->getComponent<PlayerBase>()->falling) state.SkipWithError("a character fell");
    state.counters["steps"] = static_cast<double>(arrivals);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(walkingFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
