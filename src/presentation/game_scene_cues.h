// What the game scene's looks and animations tell its controller when they reach a turn, and the little
// they read of it. The controller, above them, implements it; they steer nothing themselves.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quarro {

class AudioSource;

class GameSceneCues {
  public:
    virtual ~GameSceneCues() = default;

    // ---- The credits and the level selection ----
    // The credits have ended: back to the level selection, on the last level's backdrop, with its music.
    virtual void goLevelPanel() = 0;
    virtual void setLevelBackgroundToLastLevel() = 0;
    virtual void playGirisMusic() = 0;
    // Zode has woken at the end of the last level: the credits start.
    virtual void startCreditsAnimation() = 0;
    // A level button's reveal has reached the button of `levelNumber`.
    virtual void showMainMenuButton(int32_t levelNumber) = 0;

    // ---- A level's start ----
    virtual void hideGameOverText() = 0;
    virtual void playRandomMusic() = 0;
    // The level's intro animation has ended: the characters take moves.
    virtual void unlockPlayerForIntroAnimation() = 0;
    // The intro clip has closed.
    virtual void unPauseGame() = 0;

    // ---- Read ----
    // The day's ambience sounds, which the day/night cycle fades in and out.
    virtual const std::vector<Handle<AudioSource>>& ambience() const = 0;
    // The captions of the intro clips, in the chosen language.
    virtual const std::vector<std::string>& videoDescriptions() const = 0;
};

} // namespace quarro
