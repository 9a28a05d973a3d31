// The game application: options, platform choice, the start scene and the frame loop.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "app/data_folder_lock.h"
#include "app/frame_pacer.h"
#include "app/options.h"
#include "content/content.h"
#include "engine/log.h"

namespace quarro {

class Engine;
class Platform;
class ScriptPlayer;
class SettingsStore;

// Runs the game with the given command line; returns the process exit code.
int runApp(int argc, char** argv);

// The game split into its start and one frame, so that a desktop loop and a browser's animation
// frames can both drive it.
class App {
public:
    explicit App(Options options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Everything up to the first scene: nothing when the game can run, otherwise its exit code.
    std::optional<int> start();
    // One frame; false once the game should end, with exitCode() telling how.
    bool frame();
    int exitCode() const { return exitCode_; }
    // The desktop's loop: start, then frames until the end.
    int run();

    Engine& engine() { return *engine_; }
    Platform& platform() { return *platform_; }

private:
    Options options_;
    // Held for the game's whole life, and given up last.
    DataFolderLock folderLock_;
    std::unique_ptr<ScriptPlayer> script_;
    std::unique_ptr<Platform> platform_;
    // What the store reports goes here rather than to the engine's log: the store writes its last lines
    // (changes kept for the next start) as it closes, after the engine is gone.
    Log storeLog_;
    // The store outlives the engine, so scenes may still write settings as they are torn down.
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Engine> engine_;
    ContentConfig content_;
    bool wantPixels_ = false;
    bool fixedStep_ = false;
    float fixedDt_ = 1.0f / 60.0f;
    double last_ = 0;
    FramePacer pacer_{0};
    bool displayPaces_ = false;
    std::chrono::steady_clock::time_point startedAt_;
    long frames_ = 0;
    int exitCode_ = 0;
};

} // namespace quarro
