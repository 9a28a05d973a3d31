// Tests of delayed, repeated and cancelled calls and of timed routines, counted in frames of 1/60 s.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/audio.h"
#include "engine_harness.h"

namespace quarro::test {
namespace {

using Frames = std::vector<uint64_t>;

// Gives the tests one owner for their calls and a list of the frame numbers in which those calls
// ran, to be compared as a whole.
struct SchedulerWorld : World {
    GameObject& host = scene().createObject("Host");
    Probe& owner = probe(host, "owner");
    Frames frames;
    // The frame number is read when the returned function runs, not when it is made. The function
    // holds a pointer to this world and must not outlive it.
    std::function<void()> mark() {
        return [this] { frames.push_back(engine.time().frameCount); };
    }
    // Runs `what` inside the update of frame `frame` (0: now, before the first frame).
    void at(uint64_t frame, std::function<void()> what) {
        if (frame == 0) {
            what();
            return;
        }
        // Replaces the owner's update hook, so a second use with a nonzero frame would drop the
        // first one.
        owner.onUpdate = [this, frame, what](Probe&) {
            if (engine.time().frameCount == frame) what();
        };
    }
};

// The delay is in seconds. For {45, 1.25, 120}: 1.25 s is 75 frames, and 45 + 75 = 120.
struct DelayCase {
    uint64_t askedInFrame;
    float delay;
    uint64_t runsInFrame;
};

class Delay : public ::testing::TestWithParam<DelayCase> {};

// The 60 extra frames would reveal a call that ran twice, and the empty scheduler shows that a
// single call is removed once it has run.
TEST_P(Delay, CallRunsInExactlyTheFrameItIsDue) {
    const DelayCase& c = GetParam();
    SchedulerWorld w;
    w.at(c.askedInFrame, [&] { w.engine.scheduler().invoke(w.owner, "call", c.delay, w.mark()); });
    w.step(static_cast<int>(c.runsInFrame) + 60);
    EXPECT_EQ(w.frames, Frames{c.runsInFrame});
    EXPECT_EQ(w.engine.scheduler().size(), 0u);
}

// A delay of 1/60 s must not slip to frame 2 through rounding. Zero and negative delays asked for
// in an update still run in that same frame, so due calls run after that update.
INSTANTIATE_TEST_SUITE_P(Scheduler, Delay,
                         ::testing::Values(DelayCase{0, 2.0f, 120}, DelayCase{0, 0.5f, 30}, DelayCase{0, 1.0f / 60, 1},
                                           DelayCase{30, 0.5f, 60}, DelayCase{45, 1.25f, 120},
                                           DelayCase{10, 0.0f, 10}, DelayCase{10, -1.0f, 10}));

// The first delay and the interval are separate: 1 s gives frame 60, then 0.5 s adds 30 frames
// each time. The call stays pending because nothing ends it.
TEST(Scheduler, RepeatedCallKeepsItsPhase) {
    SchedulerWorld w;
    w.engine.scheduler().invokeRepeating(w.owner, "tick", 1.0f, 0.5f, w.mark());
    w.step(150);
    EXPECT_EQ(w.frames, (Frames{60, 90, 120, 150}));
    EXPECT_TRUE(w.engine.scheduler().isPending(w.owner, "tick"));
}

TEST(Scheduler, CancelByNameByOwnerAndFromInsideTheCall) {
    SchedulerWorld w;
    Scheduler& s = w.engine.scheduler();
    GameObject& otherHost = w.scene().createObject("Other");
    Probe& other = w.probe(otherHost, "other");
    int a = 0, b = 0, otherA = 0, self = 0;
    s.invokeRepeating(w.owner, "a", 0.1f, 0.1f, [&] { ++a; });
    s.invoke(w.owner, "b", 0.5f, [&] { ++b; });
    s.invoke(other, "a", 0.5f, [&] { ++otherA; });
    // Cancels itself from inside its third run, so the scheduler must cope with losing the entry
    // it is running.
    s.invokeRepeating(other, "self", 0, 0.1f, [&] {
        if (++self == 3) s.cancel(other, "self");
    });
    w.step(20);
    // 0.1 s is 6 frames, so 20 frames hold the runs at 6, 12 and 18.
    EXPECT_EQ(a, 3);
    s.cancel(w.owner, "a");
    EXPECT_FALSE(s.isPending(w.owner, "a"));
    EXPECT_TRUE(s.isPending(w.owner, "b"));
    w.step(40);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(otherA, 1) << "cancelling by name touches only that owner's calls";
    EXPECT_EQ(self, 3);

    s.invoke(w.owner, "c", 0.2f, [&] { ++b; });
    s.invokeRepeating(w.owner, "d", 0.2f, 0.2f, [&] { ++b; });
    // Cancelling without a name drops both "c" and "d" before either is due, so b stays at 1.
    s.cancel(w.owner);
    EXPECT_FALSE(s.isPending(w.owner));
    w.step(60);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(s.size(), 0u);
}

TEST(Scheduler, CallsOfADestroyedOwnerAreDropped) {
    SchedulerWorld w;
    Scheduler& s = w.engine.scheduler();
    GameObject& doomedHost = w.scene().createObject("Doomed");
    Probe& doomed = w.probe(doomedHost, "doomed");
    Probe& removed = w.probe(w.host, "removed");
    int calls = 0;
    s.invoke(doomed, "later", 1.0f, [&] { ++calls; });
    s.invokeRepeating(doomed, "often", 0, 0.1f, [&] { ++calls; });
    // This routine belongs to the object itself and not to one of its components; it must be
    // dropped all the same.
    s.startRoutine(doomedHost, "walk", [&]() -> std::optional<float> {
        ++calls;
        return 0.1f;
    });
    s.invoke(removed, "later", 1.0f, [&] { ++calls; });
    // Lets the calls without a delay get going first, so that running repeats are dropped as well
    // as waiting ones. Their count is then reset.
    w.step();
    calls = 0;

    w.scene().destroy(&doomedHost);
    // Here just the component goes while its object lives on, which must be enough to drop its
    // call.
    w.host.destroyComponent(removed);
    // One frame later the entries are gone, well before the 1 s calls would have come due.
    w.step();
    EXPECT_EQ(s.size(), 0u);
    w.step(120);
    EXPECT_EQ(calls, 0);
}

// A call with no delay asked for by a running call waits for frame 11, so calls that reschedule
// themselves cannot trap a frame in a loop. The third is due 30 frames after frame 10, at 40.
TEST(Scheduler, CallScheduledByACallWaitsForALaterFrame) {
    SchedulerWorld w;
    Scheduler& s = w.engine.scheduler();
    w.at(10, [&] {
        s.invoke(w.owner, "first", 0, [&] {
            w.mark()();
            s.invoke(w.owner, "second", 0, w.mark());
            s.invoke(w.owner, "third", 0.5f, w.mark());
        });
    });
    w.step(60);
    EXPECT_EQ(w.frames, (Frames{10, 11, 40}));
}

// The call asked for first is due last, in frame 3, while both 0.01 s calls fall due in frame 1
// and keep the order in which they were asked. The shared name "x" does not make one replace
// another.
TEST(Scheduler, DueCallsRunInDueOrderThenInOrderAsked) {
    SchedulerWorld w;
    Scheduler& s = w.engine.scheduler();
    std::vector<int> order;
    s.invoke(w.owner, "x", 0.05f, [&] { order.push_back(3); });
    s.invoke(w.owner, "x", 0.01f, [&] { order.push_back(1); });
    s.invoke(w.owner, "x", 0.01f, [&] { order.push_back(2); });
    w.step(5);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// "Play this clip three times, each after the clip's length": a routine that waits the clip length twice.
TEST(Scheduler, RoutinePlaysAClipThreeTimesEachAfterTheClipLength) {
    SchedulerWorld w;
    AudioSource& source = w.host.addComponent<AudioSource>();
    source.clip = std::make_shared<AudioClip>("breath", 0.5f, nullptr);
    int waits = 0;
    w.at(10, [&] {
        w.engine.scheduler().startRoutine(w.owner, "breath", [&]() -> std::optional<float> {
            source.play();
            w.mark()();
            // The returned number is the wait until the next run, and nullopt ends the routine.
            // With waits at 0 and 1 it waits 0.5 s, so the runs fall in frames 10, 40 and 70, and
            // the third run is the last.
            if (waits++ < 2) return source.clip->length();
            return std::nullopt;
        });
    });
    w.step(200);
    EXPECT_EQ(w.frames, (Frames{10, 40, 70}));
    EXPECT_EQ(source.playSerial(), 3u);
    EXPECT_FALSE(source.isPlaying());
    EXPECT_FALSE(w.engine.scheduler().isPending(w.owner, "breath"));
}

// At half speed a frame adds 1/120 s of scaled time, so a delay of 1 s takes 120 frames.
TEST(Scheduler, DelaysCountInScaledTime) {
    SchedulerWorld w;
    w.engine.setTimeScale(0.5f);
    w.engine.scheduler().invoke(w.owner, "slow", 1.0f, w.mark());
    w.step(200);
    EXPECT_EQ(w.frames, Frames{120});
}

} // namespace
} // namespace quarro::test
