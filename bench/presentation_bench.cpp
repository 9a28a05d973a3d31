// The level selection's frame with the whole day/night scenery (a storm night: stars, rain, the moon), 60
// level buttons and the star trail, drawn at 1280x720 offscreen; and the decoding of one intro-clip picture.
#include "offscreen_platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "content/content.h"
#include "engine/engine.h"
#include "flow/panel_transition.h"
#include "store/player_controller.h"
#include "platform/offscreen_context.h"
#include "platform/sdl_platform.h"
#include "store/settings_store.h"
#include "video/theora_clip.h"

namespace quarro {
namespace {

namespace fs = std::filesystem;

// The shipped assets with 60 levels: the 20 shipped ones three times over.
fs::path sixtyLevelAssets() {
    const fs::path shipped = QUARRO_ASSETS_DIR;
    const fs::path root = fs::temp_directory_path() / "quarro-presentation-bench";
    fs::remove_all(root);
    fs::create_directories(root / "Levels");
    fs::create_directories(root / "Hints");
    for (const char* folder : {"Fonts", "Languages", "Credits", "Videos", "Backend"})
        fs::create_directory_symlink(shipped / folder, root / folder);
    for (int n = 1; n <= 60; ++n) {
        const std::string from = std::to_string((n - 1) % 20 + 1) + ".json";
        fs::copy_file(shipped / "Levels" / from, root / "Levels" / (std::to_string(n) + ".json"));
        fs::copy_file(shipped / "Hints" / from, root / "Hints" / (std::to_string(n) + ".json"));
    }
    return root;
}

double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_LevelSelectionFrame(benchmark::State& state) {
    auto platform = offscreenPlatform(state);
    if (!platform) return;
    Log storeLog;
    SettingsStore store(SettingsStore::memoryPath, storeLog);
    PlayerController pc(store);
    pc.setLastLevel(30);
    pc.setTimeOfDay(0.5f);
    pc.setDayCount(2);
    pc.readGDPR();
    Engine engine{Resources(sixtyLevelAssets())};
    ContentConfig content;
    content.settings = &store;
    content.language = "English";
    content.dataDir = (fs::temp_directory_path() / "quarro-presentation-bench-data").string();
    registerContent(engine, content);
    platform->pollEvents(engine);
    engine.scenes().loadNow("game");
    // The level selection faded in, every button drawn in: the idle screen a player looks at.
    for (int i = 0; i < 240; ++i) {
        engine.step(1.0f / 60);
        platform->present(engine);
    }
    finishGl();
    std::vector<double> frames, work;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuMs();
        engine.step(1.0f / 60);
        platform->present(engine);
        finishGl();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        work.push_back(processCpuMs() - cpuStart);
    }
    state.counters["median_ms"] = median(frames);
    // The processor time of every thread (the rasteriser's too): what the frame costs on a busy machine,
    // where the time on the clock also counts the waits for a core.
    state.counters["cpu_median_ms"] = median(work);
    state.counters["buttons"] = 60;
}
BENCHMARK(BM_LevelSelectionFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_DecodeIntroPicture(benchmark::State& state) {
    std::string error;
    auto clip = TheoraClip::open(fs::path(QUARRO_ASSETS_DIR) / "Videos" / "2.ogv", error);
    if (!clip) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<uint8_t> rgba;
    std::vector<double> pictures;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!clip->nextFrame(rgba)) {
            clip->rewind();
            clip->nextFrame(rgba);
        }
        pictures.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(rgba.data());
    }
    state.counters["median_ms"] = median(pictures);
    state.counters["pixels"] = clip->width() * clip->height();
}
BENCHMARK(BM_DecodeIntroPicture)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quarro

BENCHMARK_MAIN();
