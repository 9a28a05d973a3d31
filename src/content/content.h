// The game's content: every scene and object template, registered with the engine at start.
#pragma once

#include <string>

namespace quarro {

class Engine;

struct ContentConfig {
    std::string dataDir;  // where settings and progress live
    std::string language; // interface language chosen on the command line; empty: the device's
};

// The scene the game opens with.
inline constexpr const char* kStartScene = "lobby";

void registerContent(Engine& engine, const ContentConfig& config);

} // namespace quarro
