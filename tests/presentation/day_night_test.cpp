// The day/night cycle on the game scene: colours by the time of day, states and their sounds, the storm
// every third night and the rainbow after it, and the stored time that the next run goes on from.
#include "../game/game_harness.h"

#include "presentation/day_night_cycle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarro::test {
namespace {

struct Sky {
    float time;
    int32_t day;
};

// The game scene at a stored time of day and day count, with the cycle running (last level 3).
class DayWorld : public GameWorld {
  public:
    explicit DayWorld(Sky sky, int32_t lastLevel = 3)
        : GameWorld(lastLevel, [sky](const PlayerController& pc) {
              pc.setTimeOfDay(sky.time);
              pc.setDayCount(sky.day);
          }) {}
    DayNightCycle& cycle() { return *scene().findComponent<DayNightCycle>(); }
    Color skyTint() { return scene().findAny("Canvas/LevelSelection")->getComponent<Image>()->tint; }
    Color starTint() { return scene().findAny("Canvas/LevelSelection/Stars/Star1")->getComponent<Image>()->tint; }
    bool on(const char* path) { return scene().findAny(path)->shown(); }
};

bool playing(const Handle<AudioSource>& s) { return s && s->isPlaying(); }

float brightness(Color c) { return (c.r + c.g + c.b) / 3; }

TEST(DayNightColours, TheSkyAndTheStarsFollowTheTimeOfDay) {
    struct Case {
        float time;
        bool starsOut;
    };
    const Case cases[] = {{0.05f, false}, {0.2f, false}, {0.5f, true}, {0.95f, false}};
    float lastBrightness = -1;
    for (const Case& c : cases) {
        DayWorld world({c.time, 0});
        DayNightCycle& cycle = world.cycle();
        const Color expected = cycle.singleColorSky.evaluate(DayNightCycle::timeOfDay);
        // The tint is the gradient's colour to the nearest step a screen shows.
        constexpr float halfStep = 0.5f / 255 + 1e-6f;
        EXPECT_NEAR(world.skyTint().b, expected.b, halfStep) << c.time;
        EXPECT_NEAR(world.skyTint().r, expected.r, halfStep) << c.time;
        for (float channel : {world.skyTint().r, world.skyTint().g, world.skyTint().b, world.starTint().a})
            EXPECT_NEAR(channel * 255, std::round(channel * 255), 1e-3f) << c.time;
        EXPECT_EQ(world.starTint().a > 0.9f, c.starsOut) << c.time;
        EXPECT_EQ(world.starTint().a < 0.1f, !c.starsOut) << c.time;
        if (lastBrightness >= 0) {
            EXPECT_NE(brightness(world.skyTint()), lastBrightness) << c.time;
        }
        lastBrightness = brightness(world.skyTint());
    }
    // Night is darker than day, for the sky and for the trees on the hills.
    DayWorld day({0.05f, 0}), night({0.5f, 0});
    EXPECT_GT(brightness(day.skyTint()), brightness(night.skyTint()) + 0.3f);
    auto treeTint = [](DayWorld& w) {
        return brightness(w.scene().findAllWithTag("ForeGroundTrees").front()->getComponent<Image>()->tint);
    };
    EXPECT_GT(treeTint(day), treeTint(night) + 0.2f);
}

TEST(DayNightStates, StartStateAndSoundsFollowTheStoredTime) {
    struct Case {
        float time;
        std::optional<DayNightState> state;
        bool birds, owls;
    };
    const Case cases[] = {{0.05f, DayNightState::DAY, true, false},
                          {0.1f, std::nullopt, false, false},
                          {0.3f, DayNightState::TRANSITION, false, false},
                          {0.5f, DayNightState::NIGHT, false, true},
                          {0.92f, DayNightState::DAY, true, false}};
    for (const Case& c : cases) {
        // Before level 3 the cycle stands still, but the start still follows the stored time.
        DayWorld world({c.time, 0}, 2);
        DayNightCycle& cycle = world.cycle();
        if (c.state) {
            EXPECT_EQ(cycle.currentState, *c.state) << c.time;
        }
        EXPECT_EQ(playing(cycle.levelBird), c.birds) << c.time;
        EXPECT_EQ(playing(cycle.gameBird), c.birds) << c.time;
        EXPECT_EQ(playing(cycle.levelOwl), c.owls) << c.time;
        world.step(120);
        EXPECT_FLOAT_EQ(DayNightCycle::timeOfDay, c.time) << "stood still at " << c.time;
    }
}

TEST(DayNightStates, TheDayTurnsToTransitionAndNightWithTheirSounds) {
    DayWorld world({0.24f, 0});
    DayNightCycle& cycle = world.cycle();
    cycle.speed = 0.05f; // a day in 20 s
    ASSERT_TRUE(world.runUntil([&] { return cycle.currentState == DayNightState::TRANSITION; }, 2));
    EXPECT_FALSE(playing(cycle.levelBird));
    EXPECT_FALSE(playing(cycle.levelOwl));
    ASSERT_TRUE(world.runUntil([&] { return cycle.currentState == DayNightState::NIGHT; }, 3));
    EXPECT_TRUE(playing(cycle.levelOwl));
    EXPECT_TRUE(playing(cycle.gameOwl));
    EXPECT_FALSE(playing(cycle.levelBird));
    // The sun has set below the hills and the moon stands high.
    world.step(60);
    EXPECT_LT(world.scene().findAny("Canvas/LevelSelection/SkyBodies/Sun")->getComponent<RectTransform>()->anchoredPosition.y, -500);
    EXPECT_GT(world.scene().findAny("Canvas/LevelSelection/SkyBodies/Moon")->getComponent<RectTransform>()->anchoredPosition.y, 350);
}

TEST(DayNightWeather, EveryThirdNightStormsAndTheNextMorningHasARainbow) {
    // Day 2 is a storm night (2 modulo 3); the night starts on the first frame.
    DayWorld world({0.349f, 2});
    DayNightCycle& cycle = world.cycle();
    cycle.speed = 0.05f;
    const char* lightning = "Canvas/LevelSelection/Lightning";
    const char* rain = "Canvas/LevelSelection/Rain";
    ASSERT_TRUE(world.runUntil([&] { return cycle.currentState == DayNightState::NIGHT; }, 1));
    int flashes = 0;
    for (int i = 0; i < 40; ++i) {
        if (world.on(lightning)) ++flashes;
        world.step();
    }
    EXPECT_EQ(cycle.lightningCount, 11);
    EXPECT_GE(flashes, 9);
    EXPECT_LE(flashes, 11);
    EXPECT_FALSE(world.on(lightning));
    EXPECT_TRUE(world.on(rain));
    // The rain lasts the night; the first frame of the day range turns it into a rainbow.
    ASSERT_TRUE(world.runUntil([&] { return DayNightCycle::timeOfDay >= 0.89f; }, 15));
    EXPECT_TRUE(world.on(rain));
    ASSERT_TRUE(world.runUntil([&] { return DayNightCycle::timeOfDay >= 0.9f; }, 1));
    world.step();
    EXPECT_FALSE(world.on(rain));
    EXPECT_TRUE(world.on("Canvas/LevelSelection/Rainbow"));
    // The day wraps into day 3; the rainbow goes at the transition.
    ASSERT_TRUE(world.runUntil([&] { return cycle.currentState == DayNightState::TRANSITION; }, 10));
    EXPECT_EQ(cycle.dayCount, 3);
    EXPECT_FALSE(world.on("Canvas/LevelSelection/Rainbow"));
    // Day 3 is a quiet night.
    ASSERT_TRUE(world.runUntil([&] { return cycle.currentState == DayNightState::NIGHT; }, 3));
    world.step(30);
    EXPECT_FALSE(world.on(rain));
    EXPECT_FALSE(world.on(lightning));
}

TEST(DayNightWeather, AStormNightEndingInItsFirstFramesLeavesNoLightningBehind) {
    // Started one frame before the night range ends: the lightning comes on and the night is over before
    // the weather steps could put it out.
    DayWorld world({0.6499f, 2});
    DayNightCycle& cycle = world.cycle();
    const char* lightning = "Canvas/LevelSelection/Lightning";
    EXPECT_TRUE(world.on(lightning));
    // A frame or two past the range's end (0.65 as a float still lies inside it).
    ASSERT_TRUE(world.runUntil([&] { return DayNightCycle::timeOfDay >= 0.6501f; }, 1));
    EXPECT_FALSE(world.on(lightning));
    EXPECT_TRUE(world.on("Canvas/LevelSelection/Rain")) << "the rain lasts until the morning";
    EXPECT_LE(cycle.lightningCount, 11);
}

// The cycle stands still before the third level is won, and moves from the frame after it is, also
// when that happens during the run.
TEST(DayNightStore, TheCycleStartsMovingOnceTheThirdLevelIsStored) {
    DayWorld world({0.4f, 5}, 2);
    world.cycle().speed = 0.01f;
    world.step(60);
    EXPECT_FLOAT_EQ(DayNightCycle::timeOfDay, 0.4f);
    world.settings().setLastLevel(3);
    world.step(60);
    EXPECT_NEAR(DayNightCycle::timeOfDay, 0.41f, 0.002f);
}

TEST(DayNightStore, TheNextRunGoesOnWhereTheLastStopped) {
    float stoppedAt = 0;
    {
        DayWorld world({0.4f, 5});
        world.cycle().speed = 0.01f;
        world.step(300); // five seconds
        stoppedAt = DayNightCycle::timeOfDay;
        EXPECT_NEAR(stoppedAt, 0.45f, 0.002f);
        // Leaving the scene switches the cycle off, which stores where it stands.
        world.scene().findAny("DayNight")->setShown(false);
        EXPECT_FLOAT_EQ(world.settings().getTimeOfDay(), stoppedAt);
        EXPECT_EQ(world.settings().getDayCount(), 5);
    }
    DayWorld again({stoppedAt, 5});
    // One frame has run since it started.
    EXPECT_NEAR(DayNightCycle::timeOfDay, stoppedAt, 1e-4f);
    EXPECT_EQ(again.cycle().dayCount, 5);
    EXPECT_EQ(again.cycle().currentState, DayNightState::NIGHT);
}

TEST(DayNightStore, AStoredValueOutsideItsRangeIsReportedAndReadAsTheStart) {
    struct Case {
        float time;
        int32_t day;
        const char* named;
    };
    const Case cases[] = {{-0.5f, 1, "daynight.time.day"},
                          {2.5f, 1, "daynight.time.day"},
                          {0.5f, 99, "daynight.shown.count"}};
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        DayWorld world({c.time, c.day});
        for (const std::string& line : world.engine.log().lines())
            if (line.find(c.named) != std::string::npos) lines.push_back(line);
        EXPECT_EQ(lines.size(), 1u) << c.named << " " << c.time << " " << c.day;
        EXPECT_TRUE(std::isfinite(DayNightCycle::timeOfDay));
        EXPECT_GE(DayNightCycle::timeOfDay, 0);
        EXPECT_LE(DayNightCycle::timeOfDay, 1);
        EXPECT_LE(world.cycle().dayCount, 30);
    }
}

} // namespace
} // namespace quarro::test
