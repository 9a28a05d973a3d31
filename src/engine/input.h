// The input of one frame: the primary pointer and the keys that went down.
#pragma once

#include <array>
#include <string_view>
#include <optional>

#include "engine/math.h"

namespace quarro {

enum class Key { Left, Right, Up, Down, Return, Escape };
constexpr size_t kKeyCount = 6;
std::optional<Key> keyFromName(std::string_view name);
std::string_view keyName(Key key);

class Input {
public:
    // Filled by the platform, a test or an input script before the frame runs.
    void pressPointer(Vec2 screenPos);
    void releasePointer(Vec2 screenPos);
    void movePointer(Vec2 screenPos) { position_ = screenPos; }
    void pressKey(Key key) { keysDown_[static_cast<size_t>(key)] = true; }
    // A key the game gives no meaning of its own went down; it still counts as "any key".
    void pressOtherKey() { otherKeyDown_ = true; }

    // Read by components. Positions are screen pixels with y upward.
    bool pointerWentDown() const { return wentDown_; }
    bool pointerWentUp() const { return wentUp_; }
    bool pointerHeld() const { return held_; }
    Vec2 pointerPosition() const { return position_; }
    bool keyWentDown(Key key) const { return keysDown_[static_cast<size_t>(key)]; }
    bool submitWentDown() const { return keyWentDown(Key::Return); }
    bool anyKeyWentDown() const;

    // The engine clears the edges after each frame.
    void endFrame();

private:
    bool wentDown_ = false, wentUp_ = false, held_ = false;
    Vec2 position_{};
    std::array<bool, kKeyCount> keysDown_{};
    bool otherKeyDown_ = false;
};

} // namespace quarro
