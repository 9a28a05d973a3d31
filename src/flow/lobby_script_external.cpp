// The lobby's controller: the held background load of the game scene and the fade to it.
#include "flow/lobby_script_external.h"

#include "engine/engine.h"

#include <algorithm>

namespace quarro {

LobbyScriptExternal::LobbyScriptExternal(SettingsStore* store) {
    if (store) playerController.emplace(*store);
}

void LobbyScriptExternal::start() {
    buttonClick = object().getComponent<AudioSource>();
    if (playerController) audioSoundOpen = playerController->getSoundStatus();
    engine().scheduler().invoke(*this, "startSceneLoading", 1.0f, [this] { startSceneLoading(); });
}

void LobbyScriptExternal::startSceneLoading() {
    // An unknown scene comes back failed and done: the lobby then stays, and taps do nothing.
    asyncLoad = engine().scenes().loadAsync(gameSceneName);
    asyncLoad->allowSceneActivation = false;
}

void LobbyScriptExternal::goToGameScene() {
    if (asyncLoad) asyncLoad->allowSceneActivation = true;
}

void LobbyScriptExternal::playPressButtonSound() {
    if (!audioSoundOpen) return;
    if (auto* source = buttonClick.get()) source->play();
}

bool LobbyScriptExternal::waitingForTap() const {
    return !startAnimating && asyncLoad && !asyncLoad->isDone && !asyncLoad->allowSceneActivation;
}

void LobbyScriptExternal::update(float dt) {
    const Input& input = engine().input();
    // Any key starts, as the lobby's prompt says; the submit key is one of them.
    if ((input.pointerWentDown() || input.anyKeyWentDown()) && waitingForTap()) {
        startAnimating = true;
        playPressButtonSound();
    }
    if (!startAnimating) return;
    if (lobbyTimeRemaining > 0) {
        lobbyAlpha += dt / lobbyAnimationDuration;
        // The clock may run a frame past the full second; the cover cannot be more than opaque.
        if (auto* cover = lobbyBlockObject.get()) cover->color.a = std::min(lobbyAlpha, 1.0f);
        lobbyTimeRemaining -= dt;
    } else {
        startAnimating = false;
        asyncLoad->allowSceneActivation = true;
    }
}

} // namespace quarro
