// What the app needs of a platform: events into the engine's input, drawing, sound and screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarro {

class Engine;

class Platform {
public:
    virtual ~Platform() = default;
    // Moves window and input events into the engine; false once the player closed the game.
    virtual bool pollEvents(Engine& engine) = 0;
    // Draws the active scene and lets the mixer follow the sound sources. True when a new frame was
    // shown; false when nothing on screen changed and the last frame stays up.
    virtual bool present(Engine& engine) = 0;
    // Writes what was last drawn as a PNG; false with a reason when it cannot.
    virtual bool screenshot(Engine& engine, const std::string& file, std::string& error) = 0;
    // Draws the active scene and reads it back as RGBA (the top row first, opaque); false with a reason
    // when this platform draws nothing.
    virtual bool capture(Engine&, std::vector<uint8_t>& /*rgba*/, int& /*width*/, int& /*height*/,
                         std::string& error) {
        error = "this platform draws no pictures";
        return false;
    }
    // True while the window has lost focus or is minimised: the game's clock stands still.
    virtual bool suspended() const { return false; }
    // Seconds on a steady clock, for the frame time of a windowed game.
    virtual double seconds() const = 0;
    // Waits a little while suspended, instead of spinning.
    virtual void idle() {}
    // The display's refresh rate in frames a second, 0 when unknown or there is no display.
    virtual int refreshRate() const { return 0; }
    // True when showing a frame waits for the display's refresh (vsync was granted).
    virtual bool vsync() const { return false; }
    // True when frames are drawn into a visible window rather than offscreen or nowhere.
    virtual bool windowed() const { return false; }
};

// No window and no sound: tests, tools and --headless runs.
class NullPlatform : public Platform {
public:
    NullPlatform(int width, int height) : width_(width), height_(height) {}
    bool pollEvents(Engine& engine) override;
    bool present(Engine&) override { return false; }
    bool screenshot(Engine&, const std::string& file, std::string& error) override;
    double seconds() const override;

private:
    int width_, height_;
};

} // namespace quarro
