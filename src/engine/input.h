// The input of one frame: the primary pointer and the keys that went down.
#pragma once

#include <array>
#include <string_view>
#include <optional>

#include "engine/math.h"

namespace quarro {

enum class Key { Left, Right, Up, Down, Return, Escape, Backspace, R, Z, Space, Tab };
constexpr size_t kKeyCount = 11;
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);
// Every key name, comma-separated, for messages.
std::string_view keyNameList();

// The buttons of a game controller, by their place on a common pad; the left stick arrives as the
// d-pad's four directions.
enum class PadButton { A, B, X, Y, Start, Back, DpadUp, DpadDown, DpadLeft, DpadRight };
constexpr size_t kPadButtonCount = 10;
std::optional<PadButton> padButtonFromName(std::string_view name);
std::string_view padButtonName(PadButton button);
std::string_view padButtonNameList();

class Input {
public:
    // Filled by the platform, a test or an input script before the frame runs.
    void pressPointer(Vec2 screenPos);
    void releasePointer(Vec2 screenPos);
    void movePointer(Vec2 screenPos) { position_ = screenPos; }
    void pressKey(Key key) { keysDown_[static_cast<size_t>(key)] = true; }
    void pressPad(PadButton button) { padDown_[static_cast<size_t>(button)] = true; }

    // Read by components. Positions are screen pixels with y upward.
    bool pointerWentDown() const { return wentDown_; }
    bool pointerWentUp() const { return wentUp_; }
    bool pointerHeld() const { return held_; }
    Vec2 pointerPosition() const { return position_; }
    bool keyWentDown(Key key) const { return keysDown_[static_cast<size_t>(key)]; }
    bool padWentDown(PadButton button) const { return padDown_[static_cast<size_t>(button)]; }
    // Confirm: Return or Space, or the pad's A.
    bool submitWentDown() const {
        return keyWentDown(Key::Return) || keyWentDown(Key::Space) || padWentDown(PadButton::A);
    }
    // Back: Escape (the phone's back key arrives as Escape), or the pad's B.
    bool backWentDown() const { return keyWentDown(Key::Escape) || padWentDown(PadButton::B); }
    // One of the four step directions from the arrow keys or the pad; none when no such press came.
    bool leftWentDown() const { return keyWentDown(Key::Left) || padWentDown(PadButton::DpadLeft); }
    bool rightWentDown() const { return keyWentDown(Key::Right) || padWentDown(PadButton::DpadRight); }
    bool upWentDown() const { return keyWentDown(Key::Up) || padWentDown(PadButton::DpadUp); }
    bool downWentDown() const { return keyWentDown(Key::Down) || padWentDown(PadButton::DpadDown); }

    // The engine clears the edges after each frame.
    void endFrame();

private:
    bool wentDown_ = false, wentUp_ = false, held_ = false;
    Vec2 position_{};
    std::array<bool, kKeyCount> keysDown_{};
    std::array<bool, kPadButtonCount> padDown_{};
};

} // namespace quarro
