// The offscreen GL platform the drawing benchmarks run on: no window, no sound, no vsync.
#pragma once

#include "platform/sdl_platform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace quarro {

// The platform, or nothing with `state` marked skipped when this machine offers no offscreen context.
inline std::unique_ptr<Platform> offscreenPlatform(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowConfig config;
    config.offscreen = true;
    config.sound = false;
    config.vsync = false;
    std::string error;
    auto platform = createSdlPlatform(config, error);
    if (!platform) state.SkipWithError(("no GLES 3.0 context offscreen: " + error).c_str());
    return platform;
}

} // namespace quarro
