// Controller events into the engine's input.
#include "platform/gamepads.h"

#include <optional>

namespace quarro {
namespace {

// Turns SDL controller events into pad presses. handle() sorts them by type: device events open
// and close the handles kept in open_ by joystick instance id, button events go through
// padButtonOf(), and stick motion goes through axis() to follow(), which presses the same d-pad
// buttons. The held flags in sticks_ last from one event to the next, so one push of the stick
// gives one press. Connections, failures and removals gather in log_ until takeLog() hands them
// over.
std::optional<PadButton> padButtonOf(Uint8 button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return PadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return PadButton::Y;
    case SDL_CONTROLLER_BUTTON_START: return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK: return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButton::DpadRight;
    default: return std::nullopt;
    }
}

// One half of a stick axis: pressed past the press share, let go below the release share; a press
// reaches the input once, when it begins.
void follow(bool& held, float share, PadButton button, Input& input) {
    // Between the two shares the state stays as it was: a push to 0.6 presses, easing back to 0.4
    // keeps it held, and the next press needs a fall below 0.3 first.
    if (!held && share >= Gamepads::pressShare) {
        held = true;
        input.pressPad(button);
    } else if (held && share < Gamepads::releaseShare) {
        held = false;
    }
}

} // namespace

Gamepads::~Gamepads() {
    for (auto& [id, controller] : open_)
        SDL_GameControllerClose(controller);
}

bool Gamepads::handle(const SDL_Event& event, Input& input) {
    switch (event.type) {
    // For an added device SDL puts a device index in `which`, for a removed one the instance id;
    // the two must not be mixed up.
    case SDL_CONTROLLERDEVICEADDED: added(event.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: removed(event.cdevice.which); return true;
    case SDL_CONTROLLERBUTTONDOWN:
        // A button without a counterpart presses nothing, but the event still counts as handled.
        if (std::optional<PadButton> button = padButtonOf(event.cbutton.button)) input.pressPad(*button);
        return true;
    case SDL_CONTROLLERBUTTONUP: return true;
    case SDL_CONTROLLERAXISMOTION: axis(event.caxis, input); return true;
    default: return false;
    }
}

void Gamepads::added(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        log_.push_back(std::string("a game controller cannot be opened: ") + SDL_GetError());
        return;
    }
    // A device index can shift as controllers come and go, so the maps are keyed by the instance
    // id that later events carry.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (open_.count(id)) {
        // SDL reports a controller present at start-up once more; the second handle is not needed.
        SDL_GameControllerClose(controller);
        return;
    }
    open_[id] = controller;
    const char* name = SDL_GameControllerName(controller);
    log_.push_back(std::string("game controller connected: ") + (name ? name : "unnamed"));
}

void Gamepads::removed(SDL_JoystickID id) {
    // Dropped before the early return, so stick state goes even when no handle is held for this
    // id.
    sticks_.erase(id);
    const auto found = open_.find(id);
    if (found == open_.end()) return;
    SDL_GameControllerClose(found->second);
    open_.erase(found);
    log_.push_back("game controller disconnected");
}

void Gamepads::axis(const SDL_ControllerAxisEvent& e, Input& input) {
    StickState& stick = sticks_[e.which];
    // A raw value of 18022 gives just over 0.55 and presses; -32768 gives slightly less than -1,
    // which the comparisons take without harm.
    const float share = static_cast<float>(e.value) / 32767.0f;
    // SDL's stick axes grow to the right and downward.
    if (e.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        follow(stick.right, share, PadButton::DpadRight, input);
        // Both halves see every event, the second with its sign turned, so a jump from full right
        // to full left releases one and presses the other at once.
        follow(stick.left, -share, PadButton::DpadLeft, input);
    } else if (e.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        follow(stick.down, share, PadButton::DpadDown, input);
        follow(stick.up, -share, PadButton::DpadUp, input);
    }
}

std::vector<std::string> Gamepads::takeLog() {
    std::vector<std::string> out;
    out.swap(log_);
    return out;
}

} // namespace quarro
