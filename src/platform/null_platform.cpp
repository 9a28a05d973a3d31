// The platform without a window or sound.
#include <chrono>

#include "engine/engine.h"
#include "platform/platform.h"

namespace quarro {

// Runs the engine without a display: each poll sets the screen to the size given at construction
// and lets the game go on.
bool NullPlatform::pollEvents(Engine& engine) {
    engine.screen().width = width_;
    engine.screen().height = height_;
    return true;
}

bool NullPlatform::screenshot(Engine&, const std::string& file, std::string& error) {
    error = "cannot write " + file + ": nothing is drawn with --headless";
    return false;
}

double NullPlatform::seconds() const {
    using namespace std::chrono;
    // The clock's starting point is unspecified, so only the difference between two readings means
    // anything.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace quarro
