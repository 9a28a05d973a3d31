// Wall-clock time as whole seconds since 1970-01-01 00:00 UTC: the one place the game reads the wall clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace quarro {

class Epoch {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // Whole seconds from 1970-01-01 00:00 UTC to now, the fraction dropped. The stored times are 32-bit,
    // so a clock beyond their range (after January 2038) reads as the nearest value that fits.
    static int32_t Current();
    // How far `t1` lies from now, in either direction; held at the 32-bit maximum.
    static int32_t SecondsElapsed(int32_t t1);

    // Replaces the clock for the whole game and returns the one it replaced; an empty clock means the
    // system clock.
    static Clock setClock(Clock clock);

    // A clock in place for one scope (tests), the previous one restored after.
    class ScopedClock {
      public:
        explicit ScopedClock(Clock clock) : previous_(setClock(std::move(clock))) {}
        ~ScopedClock() { setClock(std::move(previous_)); }
        ScopedClock(const ScopedClock&) = delete;
        ScopedClock& operator=(const ScopedClock&) = delete;

      private:
        Clock previous_;
    };
};

} // namespace quarro
