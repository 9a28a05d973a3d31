// Frame time of the scene renderer: a full board of bevelled tiles, some pieces and two figures at 1280x720.
#include "offscreen_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "engine/render.h"
#include "platform/offscreen_context.h"
#include "platform/sdl_platform.h"

namespace quarro {
namespace {

// What a game scene looks like to the renderer: 144 tiles, 6 pieces and two characters.
void buildBoard(Scene& s) {
    auto& cam = s.createObject("Camera");
    // x 5.5 is the middle of columns 0 to 11, and z -17 lies 6 units beyond the last row at -11.
    cam.localPosition = {5.5f, 11, -17};
    cam.localEuler = {38, 0, 0};
    cam.addComponent<Camera>();
    s.createObject("Light").addComponent<Light>();

    // One mesh handle serves all 144 tiles and another all six pieces. Tiles 0.94 wide on a
    // spacing of 1 leave a gap of 0.06.
    const MeshHandle tile = meshes::bevelledBox({0.94f, 0.3f, 0.94f}, 0.06f);
    const MeshHandle piece = meshes::bevelledBox({0.8f, 0.8f, 0.8f}, 0.12f);
    const auto light = Material::make(Color::rgb(0xd8d2c4));
    const auto dark = Material::make(Color::rgb(0xa8a294));
    for (int row = 0; row < 12; ++row)
        for (int column = 0; column < 12; ++column) {
            auto& o = s.createObject("Tile");
            o.localPosition = {static_cast<float>(column), 0, static_cast<float>(-row)};
            auto& r = o.addComponent<MeshRenderer>();
            r.mesh = tile;
            // An odd sum is dark, which makes a chequerboard: (0,0) is light, (0,1) and (1,0) are
            // dark, 72 tiles of each.
            r.material = (row + column) % 2 ? dark : light;
        }
    const auto red = Material::make(Color::rgb(0xd04040));
    for (int i = 0; i < 6; ++i) {
        auto& o = s.createObject("Piece");
        // The pieces run diagonally from x 0, z -3 to x 10, z -8, so no two share a tile.
        o.localPosition = {static_cast<float>(2 * i), 0.55f, static_cast<float>(-3 - i)};
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = piece;
        r.material = red;
        r.castsShadow = true;
    }
    const MeshHandle body = meshes::capsule(0.25f, 0.9f);
    const MeshHandle head = meshes::sphere(0.22f);
    for (int i = 0; i < 2; ++i) {
        auto& figure = s.createObject("Figure");
        // The figures stand at x 3 and x 8 in row 6, clear of the piece in that row at x 6.
        figure.localPosition = {3.0f + 5.0f * static_cast<float>(i), 0.6f, -6};
        auto& r = figure.addComponent<MeshRenderer>();
        r.mesh = body;
        r.material = Material::make(i ? Color::rgb(0x3070d0) : Color::rgb(0xe0a020));
        r.castsShadow = true;
        r.shadowRadius = 0.4f;
        // The head is a child of the figure, so its position is relative to the body: 0.6 + 0.65
        // puts it at height 1.25.
        auto& top = s.createObject("Head", &figure);
        top.localPosition = {0, 0.65f, 0};
        auto& h = top.addComponent<MeshRenderer>();
        h.mesh = head;
        h.material = Material::make(Color::rgb(0xf0d0b0));
    }
}

void BM_BoardFrame(benchmark::State& state) {
    auto platform = offscreenPlatform(state);
    // The helper has already marked the state as skipped, so returning is enough.
    if (!platform) return;
    Engine engine;
    engine.scenes().add("board", buildBoard);
    engine.scenes().loadNow("board");
    platform->pollEvents(engine);
    // The only step: the timed loop presents the same still scene again and again, so no component
    // update is measured.
    engine.step(1.0f / 60);
    platform->present(engine); // uploads the meshes outside the timing
    finishGl();
    for (auto _ : state) {
        platform->present(engine);
        finishGl();
    }
    // A rate counter is divided by the elapsed time, so 500 frames in 2 seconds show as 250.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Wall time is used because drawing may run outside this thread, whose processor time would miss
// it. Only the statistics over the five repetitions are printed.
BENCHMARK(BM_BoardFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace quarro

BENCHMARK_MAIN();
