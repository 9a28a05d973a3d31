/*
 * Times building 146 objects from templates under one root, between beginBuild and endBuild: 144
 * that cycle through six codes, 24 of each, then one k and one m.
 */
#include <benchmark/benchmark.h>
#include <filesystem>
#include "content/templates.h"
#include "engine/engine.h"
#include "engine/templates.h"
using namespace quarro;
static void inst144(benchmark::State& state) {
    Engine engine;
    registerTemplates(engine.templates());
    engine.scenes().add("b", [](Scene&) {});
    engine.scenes().loadNow("b");
    Scene& s = *engine.activeScene();
    GameObject& root = s.createObject("Platform");
    const char* codes[] = {"Prefabs/o","Prefabs/f","Prefabs/d","Prefabs/i","Prefabs/t","Prefabs/mr"};
    for (auto _ : state) {
        state.PauseTiming();
        // The loop walks a copy of the child list, because setParent(nullptr) takes pieces out of
        // the original. The first pass has nothing to clear.
        for (auto* c : std::vector<GameObject*>(root.children())) { s.destroy(c); c->setParent(nullptr); }
        engine.step(1/60.f);
        state.ResumeTiming();
        s.beginBuild();
        for (int i = 0; i < 144; ++i) engine.templates().instantiate(s, codes[i % 6], &root);
        engine.templates().instantiate(s, "Prefabs/k", &root);
        engine.templates().instantiate(s, "Prefabs/m", &root);
        s.endBuild();
    }
}
BENCHMARK(inst144)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
