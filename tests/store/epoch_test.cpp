// Tests of epoch seconds: the fraction dropped, both directions of elapsed time, and the 32-bit limits.
#include "store/epoch.h"

#include <chrono>
#include <gtest/gtest.h>
#include <limits>

namespace quarro {
namespace {

using namespace std::chrono;

constexpr int32_t maxSeconds = std::numeric_limits<int32_t>::max();
constexpr int32_t minSeconds = std::numeric_limits<int32_t>::min();

struct ClockCase {
    system_clock::duration sinceEpoch;
    int32_t current;
};

TEST(Epoch, CurrentIsWholeSecondsHeldToThirtyTwoBits) {
    // The fraction is cut towards zero: -1500 ms gives -1, where rounding down would give -2. The
    // limits are widened to 64 bits before one is added or taken away, so the test's own sum does
    // not overflow.
    const ClockCase cases[] = {
        {seconds(0), 0},
        {milliseconds(1700000000999), 1700000000},
        {milliseconds(-1500), -1},
        {seconds(maxSeconds), maxSeconds},
        {seconds(int64_t(maxSeconds) + 1), maxSeconds},
        {seconds(int64_t(minSeconds) - 1), minSeconds},
    };
    for (const auto& c : cases) {
        // The replacement lasts for one pass; the next pass sets its own.
        Epoch::ScopedClock clock([&] { return system_clock::time_point(c.sinceEpoch); });
        EXPECT_EQ(Epoch::Current(), c.current) << duration_cast<milliseconds>(c.sinceEpoch).count() << " ms";
    }
}

// With the clock at 1000, both 400 and 1600 are 600 seconds away, so a time in the future does not
// give a negative answer.
TEST(Epoch, SecondsElapsedIsTheDistanceEitherWay) {
    Epoch::ScopedClock clock([] { return system_clock::time_point(seconds(1000)); });
    EXPECT_EQ(Epoch::SecondsElapsed(400), 600);
    EXPECT_EQ(Epoch::SecondsElapsed(1600), 600);
    EXPECT_EQ(Epoch::SecondsElapsed(1000), 0);
    {
        Epoch::ScopedClock late([] { return system_clock::time_point(seconds(maxSeconds)); });
        // The true distance is 4294967295, more than 32 bits with a sign can hold, so it stops at
        // the maximum.
        EXPECT_EQ(Epoch::SecondsElapsed(minSeconds), maxSeconds);
    }
    // The inner clock is gone again.
    EXPECT_EQ(Epoch::Current(), 1000);
}

// No clock is replaced here. Reading the system clock before and after allows for a second that
// ticks over in between.
TEST(Epoch, WithoutAReplacementItFollowsTheSystemClock) {
    const auto before = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    const int32_t current = Epoch::Current();
    const auto after = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
    EXPECT_LE(before, current);
    EXPECT_LE(current, after);
}

} // namespace
} // namespace quarro
