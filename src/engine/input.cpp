// Frame input and key names.
#include "engine/input.h"

namespace quarro {

namespace {
// Maps key and pad button names to their enum values and back, and keeps the pointer state and the
// presses of one frame. Both tables are indexed by enum value, so their order must match the
// enums; the comma-separated lists are separate text and have to be changed along with them.
constexpr std::string_view kKeyNames[kKeyCount] = {"Left",      "Right", "Up", "Down",  "Return", "Escape",
                                                   "Backspace", "R",     "Z",  "Space", "Tab"};
constexpr std::string_view kPadButtonNames[kPadButtonCount] = {"A",    "B",      "X",    "Y",        "Start",
                                                               "Back", "DpadUp", "DpadDown", "DpadLeft", "DpadRight"};
}

std::string_view keyNameList() {
    return "Left, Right, Up, Down, Return, Escape, Backspace, R, Z, Space, Tab";
}

std::optional<PadButton> padButtonFromName(std::string_view name) {
    for (size_t i = 0; i < kPadButtonCount; ++i)
        if (kPadButtonNames[i] == name) return static_cast<PadButton>(i);
    return std::nullopt;
}

std::string_view padButtonName(PadButton button) { return kPadButtonNames[static_cast<size_t>(button)]; }

std::string_view padButtonNameList() {
    return "A, B, X, Y, Start, Back, DpadUp, DpadDown, DpadLeft, DpadRight";
}

// The match is exact and case-sensitive: "Left" is found at index 0, "left" gives nullopt.
std::optional<Key> keyFromName(std::string_view name) {
    for (size_t i = 0; i < kKeyCount; ++i)
        if (kKeyNames[i] == name) return static_cast<Key>(i);
    return std::nullopt;
}

std::string_view keyName(Key key) { return kKeyNames[static_cast<size_t>(key)]; }

void Input::pressPointer(Vec2 p) {
    position_ = p;
    wentDown_ = true;
    held_ = true;
}

void Input::releasePointer(Vec2 p) {
    position_ = p;
    wentUp_ = true;
    held_ = false;
}

void Input::endFrame() {
    // Only the edges are cleared; held_ and position_ carry over, so a pointer kept down still
    // reads as held in the next frame.
    wentDown_ = wentUp_ = false;
    keysDown_.fill(false);
    padDown_.fill(false);
}

} // namespace quarro
