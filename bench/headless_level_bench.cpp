// Cost of one headless frame of the whole game on level 20: the game scene, its board and its panels.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "content/content.h"
#include "engine/engine.h"
#include "store/settings_store.h"

namespace {

using namespace quarro;
constexpr float kDt = 1.0f / 60.0f;

// The game as `quarro --headless --level 20` runs it once the level is on the board: every
// component's update, the animators, the scheduler and the interface routing, with nothing drawn.
void headlessLevelFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    Log storeLog;
    SettingsStore store(SettingsStore::memoryPath, storeLog);
    const auto dataDir = std::filesystem::temp_directory_path() / "quarro-headless-level-bench";
    std::filesystem::create_directories(dataDir);
    Engine engine;
    ContentConfig config;
    config.settings = &store;
    config.language = "English";
    config.dataDir = dataDir.string();
    config.startLevel = level;
    registerContent(engine, config);
    if (!engine.scenes().loadNow(startSceneName(config))) {
        state.SkipWithError("the game scene could not be built");
        return;
    }
    for (int i = 0; i < 10 * 60; ++i) engine.step(kDt); // the fade, the level's start and its introduction
    for (auto _ : state) engine.step(kDt);
    state.counters["objects"] = static_cast<double>(engine.activeScene()->objectCount());
    state.counters["components"] = static_cast<double>(engine.activeScene()->components().size());
}
BENCHMARK(headlessLevelFrame)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
