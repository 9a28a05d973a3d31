// Input scripts: recorded taps, swipes, keys and button clicks that play into the game frame by frame.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input.h"
#include "engine/math.h"

namespace quarro {

class Engine;

struct ScriptCommand {
    enum class Kind { Wait, Tap, Down, Up, Swipe, Key, Pad, Click, Screenshot, Log, Quit };
    Kind kind = Kind::Quit;
    int line = 0;
    double seconds = 0;   // wait
    Vec2 from{}, to{};    // reference pixels, y upward
    Key key = Key::Return;
    PadButton pad = PadButton::A;
    std::string text;     // click path, screenshot file, log text
};

struct InputScript {
    std::string file;
    std::vector<ScriptCommand> commands;
};

inline constexpr size_t maxInputScriptBytes = 8 * 1024 * 1024;

// The whole script or, on the first malformed line, "FILE:LINE: reason" in `error`.
std::optional<InputScript> parseInputScript(std::string_view text, const std::string& file, std::string& error);
std::optional<InputScript> loadInputScript(const std::string& file, std::string& error);

class ScriptPlayer {
public:
    explicit ScriptPlayer(InputScript script) : script_(std::move(script)) {}

    // Feeds this frame's input from the script; call before Engine::step.
    void beforeFrame(Engine& engine);
    // Files the script asked to be written once the current frame is drawn.
    std::vector<std::string> takeScreenshots() { return std::exchange(screenshots_, {}); }
    bool quitRequested() const { return quit_; }
    bool finished() const { return next_ >= script_.commands.size() && pending_.empty(); }

    static constexpr int kSwipeFrames = 6; // a swipe lifts its finger this many frames after touching down

private:
    struct FrameAction {
        enum class Kind { Move, Release } kind;
        Vec2 at; // screen pixels
    };
    bool run(Engine& engine, const ScriptCommand& c); // true: the command used up this frame
    InputScript script_;
    size_t next_ = 0;
    double waitUntil_ = -1;
    std::vector<FrameAction> pending_;
    std::vector<std::string> screenshots_;
    bool quit_ = false;
};

} // namespace quarro
