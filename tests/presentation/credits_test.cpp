// The end of the game: winning the last level fades into the rising credits, which return to the level
// selection; and the small animators of the end (Zode's wake-up, the material fader).
#include "../game/game_harness.h"

#include "presentation/credits_animation.h"
#include "presentation/credits_animation_up.h"
#include "presentation/fade_in_out_animation.h"
#include "presentation/zode_wake_up.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

TEST(Credits, WinningTheLastLevelEndsInTheCreditsAndTheyReturnToTheLevelSelection) {
    GameWorld world(2);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(3));
    auto& credits = *world.scene().findComponent<CreditsAnimationUp>();
    ASSERT_FALSE(credits.texts.empty());
    std::vector<Vec2> start;
    for (const auto& text : credits.texts)
        start.push_back(text->getComponent<RectTransform>()->anchoredPosition);

    world.playKeys("RR");
    EXPECT_EQ(world.settings().getLastLevel(), 3);
    ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/Credits"); }, 5));
    EXPECT_FALSE(world.shown("Canvas/LevelSelection"));
    // The lines start below the screen and rise through it.
    ASSERT_TRUE(world.runUntil([&] { return credits.state == CreditsAnimationUp::TEXT_UP; }, 3));
    const float low = credits.texts.front()->getComponent<RectTransform>()->anchoredPosition.y;
    EXPECT_LT(low, start.front().y - 700);
    world.step(600);
    EXPECT_GT(credits.texts.front()->getComponent<RectTransform>()->anchoredPosition.y, low + 550);
    EXPECT_TRUE(world.shown("Canvas/Credits/Lines/Line1"));

    // Behind the full backdrop the level selection comes back; then the credits fade away.
    ASSERT_TRUE(world.runUntil([&] { return credits.state == CreditsAnimationUp::START_WAITING; }, 30));
    EXPECT_FALSE(world.shown("Canvas/Credits"));
    EXPECT_TRUE(world.shown("Canvas/LevelSelection"));
    EXPECT_FALSE(world.shown("Canvas/GamePanel"));
    EXPECT_TRUE(script.giris->isPlaying());
    for (size_t i = 0; i < credits.texts.size(); ++i) {
        EXPECT_TRUE(credits.texts[i]->shown());
        const Vec2 p = credits.texts[i]->getComponent<RectTransform>()->anchoredPosition;
        EXPECT_NEAR(p.y, start[i].y, 2.0f) << i;
    }
    // The level selection takes presses again: the last level can be played once more.
    ASSERT_TRUE(world.settle());
    ASSERT_TRUE(world.startLevel(3));
}

struct FadeCase {
    bool endless, reverse;
    // Alpha after 0.5 s, 1.5 s and 2.5 s at speed 1.
    float at05, at15, at25;
    bool finished;
};

class Fader : public ::testing::TestWithParam<FadeCase> {};

TEST_P(Fader, FollowsItsShape) {
    const FadeCase c = GetParam();
    Engine engine;
    FadeInOutAnimation* fader = nullptr;
    engine.scenes().add("fade", [&](Scene& scene) {
        GameObject& o = scene.createObject("Glow");
        o.addComponent<RectTransform>();
        o.addComponent<Image>();
        fader = &o.addComponent<FadeInOutAnimation>();
        fader->endless = c.endless;
        fader->reverse = c.reverse;
    });
    engine.scenes().loadNow("fade");
    auto runTo = [&](float seconds) {
        while (engine.time().time + 1e-4 < seconds)
            engine.step(0.01f);
    };
    // The alpha shown moves on 10 times a second, so it may be up to 1/10 s and a frame behind.
    runTo(0.5f);
    EXPECT_NEAR(fader->alpha(), c.at05, 0.12f);
    runTo(1.5f);
    EXPECT_NEAR(fader->alpha(), c.at15, 0.12f);
    runTo(2.5f);
    EXPECT_NEAR(fader->alpha(), c.at25, 0.12f);
    EXPECT_EQ(fader->finished, c.finished);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Fader,
                         ::testing::Values(FadeCase{true, false, 0.5f, 0.5f, 0.5f, false},  // saw-tooth
                                           FadeCase{true, true, 0.5f, 0.5f, 0.5f, false},   // ping-pong
                                           FadeCase{false, true, 0.5f, 0.5f, 0.0f, true},   // in, out, done
                                           FadeCase{false, false, 0.5f, 1.0f, 1.0f, true})); // in, done

TEST(ZodeWakeUp, TwentyFramesReachTheLastAfterEighteenStepsHoldItAndStartTheCredits) {
    GameWorld world(3);
    auto& wake = world.scene().createObject("Wake").addComponent<ZodeWakeUp>();
    for (int i = 0; i < 20; ++i) {
        GameObject& frame = world.scene().createObject("Frame" + std::to_string(i), &wake.object());
        frame.setShown(false);
        wake.zodeSprites.emplace_back(&frame);
    }
    world.step();
    wake.startZodeWakeupAnimation();
    EXPECT_FALSE(wake.isAnimating) << "starts only from the first frame";
    wake.setZodeWakeupFirst();
    ASSERT_TRUE(wake.isfirst());
    wake.startZodeWakeupAnimation();
    ASSERT_TRUE(wake.isAnimating);
    world.step(54); // 0.9 s
    EXPECT_FALSE(wake.isLast());
    world.step(2);
    EXPECT_TRUE(wake.isLast());
    // Held 1.5 s, then the credits start.
    world.step(85);
    EXPECT_FALSE(world.shown("Canvas/Credits"));
    world.step(8);
    EXPECT_FALSE(wake.isAnimating);
    EXPECT_TRUE(world.shown("Canvas/Credits"));
}

} // namespace
} // namespace quarro::test

namespace quarro::test {
namespace {

TEST(CreditsSteps, LogoThenLinesOneByOneThenTheButtonAndBackToTheLevelsWithZodeAsleep) {
    GameWorld world(3);
    ASSERT_TRUE(world.settle());
    auto& credits = *world.scene().findComponent<CreditsAnimation>();
    auto& wake = *world.scene().findComponent<ZodeWakeUp>();
    wake.setZodeWakeupLast();
    world.scene().findAny("Canvas/LevelSelection/AboutButton")->getComponent<Button>()->click();
    ASSERT_TRUE(world.shown("Canvas/CreditsSteps"));
    ASSERT_GE(credits.texts.size(), 2u);
    ASSERT_TRUE(world.runUntil([&] { return credits.state == CreditsAnimation::TEXT_FADE_IN; }, 3));
    EXPECT_GE(credits.logo->color.a, 1.0f);
    EXPECT_NEAR(credits.background->alpha, 0.7f, 0.02f);
    // The first line is in before the second starts.
    ASSERT_TRUE(world.runUntil([&] { return credits.textIndex == 1; }, 2));
    EXPECT_FLOAT_EQ(credits.texts[0]->alpha, 1.0f);
    EXPECT_LT(credits.texts[1]->alpha, 0.05f);
    ASSERT_TRUE(world.runUntil([&] { return credits.state == CreditsAnimation::WAITING; }, 15));
    world.step(120);
    EXPECT_EQ(credits.state, CreditsAnimation::WAITING) << "it waits for the player";
    world.scene().findAny("Canvas/CreditsSteps/GoToLevelButton")->getComponent<Button>()->click();
    EXPECT_EQ(credits.state, CreditsAnimation::BACKGROUND_FULL_FADE_IN);
    ASSERT_TRUE(world.runUntil([&] { return credits.state == CreditsAnimation::START_WAITING; }, 4));
    EXPECT_FALSE(world.shown("Canvas/CreditsSteps"));
    EXPECT_TRUE(world.shown("Canvas/LevelSelection"));
    EXPECT_TRUE(wake.isfirst());
}

} // namespace
} // namespace quarro::test
