// The lobby's controller: loads the game scene behind the lobby and, on a tap, fades to it.
#pragma once

#include "engine/audio.h"
#include "engine/object.h"
#include "engine/scene_manager.h"
#include "engine/ui.h"
#include "store/player_controller.h"

#include <memory>
#include <optional>

namespace quarro {

// Waiting (no load) -> loading (1 s after start) -> fading (a tap or the submit key while loading)
// -> handed over (the game scene may activate). A tap before the load has started, after it has
// failed, or during the fade does nothing.
//
// The screen is kept awake by the platform for the whole run (the window turns the screen saver
// off), so the lobby has nothing of its own to do for it.
class LobbyScriptExternal : public Component {
  public:
    static constexpr const char* gameSceneName = "game";

    // Without a store (a run that has no settings) the sound switch stays at its default, on.
    explicit LobbyScriptExternal(SettingsStore* store);

    // The full-screen cover whose opacity the fade raises; its colour is kept.
    Handle<Image> lobbyBlockObject;
    std::optional<PlayerController> playerController;
    std::shared_ptr<SceneLoad> asyncLoad;
    bool startAnimating = false;
    float lobbyAnimationDuration = 1;
    float lobbyTimeRemaining = 1;
    float lobbyAlpha = 0;
    bool audioSoundOpen = true;
    // The first sound source of the lobby's object, taken at start.
    Handle<AudioSource> buttonClick;

    // Called by name 1 s after start: loads the game scene with its activation held back.
    void startSceneLoading();
    // For a button of the scene: lets the loaded game scene replace the lobby at once.
    void goToGameScene();
    void playPressButtonSound();
    void setSoundStatus(bool flag) { audioSoundOpen = flag; }

    // A tap now would start the fade: the load is under way and the fade has not begun.
    bool waitingForTap() const;

    void start() override;
    void update(float dt) override;
};

} // namespace quarro
