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
    // Draws the active scene and lets the mixer follow the sound sources.
    virtual void present(Engine& engine) = 0;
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
};

// No window and no sound: tests, tools and --headless runs.
class NullPlatform : public Platform {
public:
    NullPlatform(int width, int height) : width_(width), height_(height) {}
    bool pollEvents(Engine& engine) override;
    void present(Engine&) override {}
    bool screenshot(Engine&, const std::string& file, std::string& error) override;
    double seconds() const override;

private:
    int width_, height_;
};

} // namespace quarro
