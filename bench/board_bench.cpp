// Speed of reading a 12 x 12 level and building its whole board: file, records, pieces and characters.
#include "board/board_controller.h"
#include "content/templates.h"
#include "engine/engine.h"
#include "level/level_controller.h"
#include "rules/simulation.h"

#include "board/level_create.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace quarro;

std::filesystem::path boardFixtures() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "fixtures" / "board";
}

// The file read and checked into its record, as every build does first.
void readLevel12(benchmark::State& state) {
    Resources resources(boardFixtures());
    Log log;
    LevelController levels(resources, log);
    for (auto _ : state)
        benchmark::DoNotOptimize(levels.LoadLevelData(12));
    if (!log.lines().empty()) state.SkipWithError(log.lines().front().c_str());
}
BENCHMARK(readLevel12)->Unit(benchmark::kMicrosecond);

struct BenchBoard {
    BenchBoard() {
        registerTemplates(engine.templates());
        engine.scenes().add("bench", [this](Scene& scene) {
            // A rules controller, as in the game: pieces and characters find it when they wake.
            board = &scene.createObject("Main Camera").addComponent<SimulationRules>();
            board->platform = &scene.createObject("Platform");
        });
        engine.scenes().loadNow("bench");
    }
    void report(benchmark::State& state) {
        if (board->getPlayerCount() != 2) state.SkipWithError("the board was not built");
        state.counters["objects"] = static_cast<double>(engine.activeScene()->objectCount());
    }
    Engine engine{Resources(boardFixtures())};
    BoardController* board = nullptr;
};

// loadLevel onto an empty board: the file, its records, every piece and character made and placed.
void buildBoard12(benchmark::State& state) {
    BenchBoard b;
    for (auto _ : state) {
        state.PauseTiming();
        b.board->clearPlatform();
        b.engine.step(1.0f / 60.0f); // the previous board goes
        state.ResumeTiming();
        b.board->loadLevel(12);
    }
    b.report(state);
}
BENCHMARK(buildBoard12)->Unit(benchmark::kMicrosecond);

// A restart as the game does it: loadLevel over the standing board, and the frame in which the old
// board is removed and the new one starts.
void rebuildBoard12WithItsFrame(benchmark::State& state) {
    BenchBoard b;
    for (auto _ : state) {
        b.board->loadLevel(12);
        b.engine.step(1.0f / 60.0f);
    }
    b.report(state);
}
BENCHMARK(rebuildBoard12WithItsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

// The preview of a square board of plain pieces, N on a side: its time must grow with the pieces, not
// with their square.
void previewBoard(benchmark::State& state) {
    const int n = int(state.range(0));
    const auto file = std::filesystem::temp_directory_path() / ("quarro-preview-bench-" + std::to_string(n) + ".json");
    {
        std::ofstream out(file);
        out << R"({"level": [)";
        for (int r = 0; r < n; ++r) {
            out << (r ? "," : "") << R"({"row": [)";
            for (int c = 0; c < n; ++c)
                out << (c ? "," : "") << R"({"id": )" << r * n + c + 1 << R"(, "type": "o", "visible": true})";
            out << "]}";
        }
        out << R"(], "players": []})";
    }
    Engine engine{Resources(boardFixtures())};
    registerTemplates(engine.templates());
    LevelCreate* preview = nullptr;
    engine.scenes().add("preview", [&](Scene& scene) {
        preview = &scene.createObject("Main Camera").addComponent<LevelCreate>();
        preview->platform = &scene.createObject("Platform");
    });
    engine.scenes().loadNow("preview");
    for (auto _ : state) {
        preview->loadLevelFile(file.string());
        state.PauseTiming();
        engine.step(1.0f / 60.0f);
        state.ResumeTiming();
    }
    std::filesystem::remove(file);
}
BENCHMARK(previewBoard)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
