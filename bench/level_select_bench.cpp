// Work from a tap on a level button to the first frame of its game panel, leaving out the fade's waiting.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "content/content.h"
#include "engine/engine.h"
#include "flow/game_script.h"
#include "flow/panel_transition.h"
#include "store/player_controller.h"
#include "store/settings_store.h"

namespace {

using namespace quarro;
constexpr float kDt = 1.0f / 60.0f;

// The frames of the fade are counted by the time they take, not by the second they span: the sum of
// every frame's step from the press to the first frame that shows the game panel.
void tapToGamePanel(benchmark::State& state) {
    Log storeLog;
    SettingsStore store(SettingsStore::memoryPath, storeLog);
    PlayerController(store).playerFirstFall();
    const auto dataDir = std::filesystem::temp_directory_path() / "quarro-level-select-bench";
    std::filesystem::create_directories(dataDir);
    Engine engine;
    engine.screen().width = 1920;
    engine.screen().height = 1080;
    ContentConfig config;
    config.settings = &store;
    config.language = "English";
    config.dataDir = dataDir.string();
    registerContent(engine, config);
    engine.scenes().loadNow("game");
    auto settle = [&] {
        for (int i = 0; i < 5; ++i) engine.step(kDt); // the fade into the level selection begins
        for (int i = 0; i < 600; ++i) {
            auto* t = engine.activeScene()->findComponent<PanelTransition>();
            if (t && !t->anyAnimation) return true;
            engine.step(kDt);
        }
        return false;
    };
    if (!settle()) {
        state.SkipWithError("the level selection never settled");
        return;
    }
    for (auto _ : state) {
        GameScript* script = engine.activeScene()->findComponent<GameScript>();
        GameObject* button = engine.activeScene()->find("Canvas/LevelSelection/LevelScroll/Levels/Level1");
        if (!script || !button || !button->getComponent<Button>()) {
            state.SkipWithError("no level button");
            return;
        }
        double work = 0;
        auto timed = [&] {
            auto start = std::chrono::steady_clock::now();
            engine.step(kDt);
            work += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        auto clickStart = std::chrono::steady_clock::now();
        button->getComponent<Button>()->click();
        work += std::chrono::duration<double>(std::chrono::steady_clock::now() - clickStart).count();
        int frames = 0;
        while (!(script->gamePanel && script->gamePanel->activeInHierarchy()) && frames++ < 600) timed();
        timed(); // the first frame of the game panel
        state.SetIterationTime(work);
        state.PauseTiming();
        script->goGameToLevel(0);
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(tapToGamePanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

BENCHMARK_MAIN();
