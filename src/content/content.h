// The game's content: every scene and object template, registered with the engine at start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/backend_mode.h"
#include "services/services_setup.h"

namespace quarro {

class BackendClient;
class Engine;
class SettingsStore;

struct ContentConfig {
    std::string dataDir;  // where settings and progress live
    // The interface language given for the run ("English", "Turkish" ...); when empty, every scene is
    // built in the settings page's stored choice, else in `deviceLanguage` (see chooseLanguage).
    std::string language;
    std::string deviceLanguage;
    SettingsStore* settings = nullptr; // the one store of progress and switches; the app owns it
    // The coin account's backend; the game scene makes the one `UserService` over it.
    BackendMode backend = BackendMode::Local;
    // Set when the game talks to a server: makes its client (then `backend` is not used).
    std::function<std::unique_ptr<BackendClient>(Engine&)> makeBackend;
    // A level to look at in the preview scene instead of playing: a level number or a level file.
    std::optional<int32_t> previewLevel;
    std::string previewFile;
    // A level to play at once: the game opens on the game scene and starts it.
    std::optional<int32_t> startLevel;
    // With `startLevel`: the hint path (from 1) that level plays through the joystick once released.
    std::optional<int32_t> hintReplay;
    ServicesSetup services;
};

// The scene the game opens with.
inline constexpr const char* kStartScene = "lobby";
inline constexpr const char* kPreviewScene = "preview";
inline constexpr const char* kGameScene = "game";
inline constexpr const char* kTutorialScene = "tutorial";

// The preview scene when a level to preview is given, the game scene when a level to play is given,
// otherwise the start scene.
std::string_view startSceneName(const ContentConfig& config);

void registerContent(Engine& engine, const ContentConfig& config);

} // namespace quarro
