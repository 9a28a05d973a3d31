// Epoch seconds from the replaceable wall clock.
#include "store/epoch.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace quarro {

namespace {

Epoch::Clock& activeClock() {
    static Epoch::Clock current;
    return current;
}

int32_t saturate(int64_t seconds) {
    constexpr int64_t low = std::numeric_limits<int32_t>::min();
    constexpr int64_t high = std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp(seconds, low, high));
}

} // namespace

int32_t Epoch::Current() {
    const auto now = activeClock() ? activeClock()() : std::chrono::system_clock::now();
    // duration_cast cuts toward zero, which is "fraction dropped" on both sides of 1970.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return saturate(int64_t(seconds));
}

int32_t Epoch::SecondsElapsed(int32_t t1) {
    // In 64 bits: a stored time far on the other side of now would overflow 32.
    return saturate(std::llabs(int64_t(Current()) - int64_t(t1)));
}

Epoch::Clock Epoch::setClock(Clock replacement) {
    Clock previous = std::move(activeClock());
    activeClock() = std::move(replacement);
    return previous;
}

} // namespace quarro
