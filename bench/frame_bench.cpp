// Cost of one engine frame over a scene of objects whose components do nothing in their update.
#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

class Idle : public quarro::Component {
public:
    void update(float) override {}
};

void buildIdleScene(quarro::Engine& engine, int objects) {
    engine.scenes().add("bench", [objects](quarro::Scene& scene) {
        for (int i = 0; i < objects; ++i) scene.createObject("Idle").addComponent<Idle>();
    });
    engine.scenes().loadNow("bench");
}

void frameOfIdleObjects(benchmark::State& state) {
    quarro::Engine engine;
    buildIdleScene(engine, static_cast<int>(state.range(0)));
    engine.step(1.0f / 60); // the starts
    for (auto _ : state) engine.step(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(frameOfIdleObjects)->Arg(500)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The same frame with a finger held on the screen, so the pointer is routed through the interface.
void frameWithHeldPointer(benchmark::State& state) {
    quarro::Engine engine;
    buildIdleScene(engine, 500);
    quarro::Scene& scene = *engine.activeScene();
    quarro::GameObject& canvas = scene.createObject("Canvas");
    canvas.addComponent<quarro::Canvas>();
    for (int i = 0; i < 40; ++i) {
        quarro::GameObject& b = scene.createObject("Button", &canvas);
        b.addComponent<quarro::RectTransform>().place({0.5f, 0.5f}, {float(i % 8) * 120 - 420, float(i / 8) * 120 - 240},
                                                      {100, 100});
        b.addComponent<quarro::Image>();
        b.addComponent<quarro::Button>();
    }
    engine.step(1.0f / 60);
    engine.input().pressPointer({10, 10});
    for (auto _ : state) engine.step(1.0f / 60);
}
BENCHMARK(frameWithHeldPointer)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
