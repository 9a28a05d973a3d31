// Game controllers through SDL's controller API: opened as they are plugged in, closed as they go,
// their buttons and left stick turned into the engine's pad presses.
#pragma once

#include "engine/input.h"

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

namespace quarro {

class Gamepads {
  public:
    // The stick counts as pressed past this share of its travel and as let go below the second; the
    // gap keeps a stick resting near the threshold from pressing again and again.
    static constexpr float pressShare = 0.55f;
    static constexpr float releaseShare = 0.3f;

    Gamepads() = default;
    ~Gamepads();
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Takes the controller events of one SDL event: device added and removed, buttons, the left
    // stick. True when the event was a controller's; other events are left alone.
    bool handle(const SDL_Event& event, Input& input);
    // Lines for the development log (a controller plugged in, gone, or failing to open), taken once.
    std::vector<std::string> takeLog();
    size_t connected() const { return open_.size(); }

  private:
    struct StickState {
        bool left = false, right = false, up = false, down = false;
    };
    void added(int deviceIndex);
    void removed(SDL_JoystickID id);
    void axis(const SDL_ControllerAxisEvent& e, Input& input);

    std::map<SDL_JoystickID, SDL_GameController*> open_;
    std::map<SDL_JoystickID, StickState> sticks_;
    std::vector<std::string> log_;
};

} // namespace quarro
