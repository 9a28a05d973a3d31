// Builders of the game's scenes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/backend_mode.h"
#include "services/services_setup.h"

namespace quarro {

class BackendClient;
class Engine;
class GameObject;
class MessageController;
struct LanguageDO;
class GameScript;
class Engine;
class Scene;
class SettingsStore;
class UserService;


// The game scene's coin account and its hint replay.
struct GameSceneSetup {
    BackendMode backend = BackendMode::Local;
    // The backend's file lives here; empty: the account lives in memory for this run.
    std::string dataDir;
    // A hint path (from 1) that the started level plays through the joystick once its board is released.
    std::optional<int32_t> hintReplay;
    // Makes the backend client when the game talks to a server; unset: the embedded backend by `backend`.
    std::function<std::unique_ptr<BackendClient>(Engine&)> makeBackend;
    ServicesSetup services;
    // The prompts of the first levels over the board; the game always has them. Tests of other parts
    // of the scene leave them out to play small fixture levels 1 to 3 as plain levels.
    bool tutorialPrompts = true;
};

// The opening scene: a small board under the three-quarter camera with the game's name and the words,
// in `language`, that say how to start. Its music follows the stored music switch.
void buildStartScene(Scene& scene, SettingsStore* settings, const std::string& language = "English");

// The level preview: the layout of level `levelNumber` of the shipped content, or of the level
// file `levelFile` when one is given, framed by the camera whatever its size.
// The game scene: the level selection and play. With `startLevel` above 0 that level starts as soon as
// the level selection has faded in.
void buildGameScene(Scene& scene, SettingsStore* settings, const std::string& language, int32_t startLevel = 0,
                    const GameSceneSetup& setup = {});

// The game scene's part round the hint button: the backend service (the surviving one, or a new one),
// the hint panels, the connection panel and the hint replay. The game scene calls it once.
void buildGameHintParts(Scene& scene, GameObject& canvas, GameScript& script, const GameSceneSetup& setup);

// The game scene's services: ads, purchases and the shop, rate-us, consent, messages, notifications and
// app events. The game scene calls it once, after the hint parts.
void buildGameServices(Scene& scene, GameObject& canvas, GameScript& script, const GameSceneSetup& setup,
                       UserService& service);

// The panel of the backend's messages, hidden, on `canvas`.
MessageController& buildMessagePanel(Scene& scene, GameObject& canvas, const LanguageDO& language);

// The key receipts are signed and checked with, from the configured file (logged when it cannot be read).
std::string gameReceiptKey(Engine& engine, const ServicesSetup& services);

// The game scene's tutorial panel over everything but the connection panel: the prompts of the first
// levels. The game scene calls it once, after its menu and hint panels exist.
void buildGameTutorialPrompts(Scene& scene, GameObject& canvas, GameScript& script);

// The tutorial scene: the tutorial board with its script of eighteen steps, opened by its intro and
// ending in a fade into the game scene. Texts in `language` (English when empty).
void buildTutorialScene(Scene& scene, SettingsStore* settings, const std::string& language);

void buildPreviewScene(Scene& scene, int32_t levelNumber, const std::string& levelFile);

} // namespace quarro
