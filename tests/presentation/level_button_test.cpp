// Level buttons drawing themselves in one after another, the wipe of their faces, the locked look, the
// stars' drift, and the calm presentation that stops the decorative motion.
#include "../game/game_harness.h"

#include "flow/menu.h"
#include "presentation/level_button_fade.h"
#include "presentation/reduced_motion.h"
#include "presentation/star_move_animation_builder.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

// Steps a built game scene frame by frame and reads the buttons' and stars' components after each
// stretch of time. ButtonWorld hands the starting progress and the reduced-motion flag to the base
// as player settings, and its helpers turn a level number into the button, its parts and their
// wipe value. Timing tests count frames from the construction of the world, so an extra step
// shifts every later expectation. One test builds a bare scene on its own engine, to try button
// names and settings the game scene does not offer.
class ButtonWorld : public GameWorld {
  public:
    // The flag is captured by value, so the setup callback does not depend on the constructor's
    // argument still being alive.
    explicit ButtonWorld(int32_t lastLevel = 0, bool reduced = false)
        : GameWorld(lastLevel, [reduced](const PlayerController& pc) { pc.setReducedMotion(reduced); }) {}
    // The lookup is dereferenced unchecked, so the level has to exist in the scene. The tests here
    // stay within 1 to 3.
    GameObject& button(int level) {
        return *scene().findAny("Canvas/LevelSelection/LevelScroll/Levels/Level" + std::to_string(level));
    }
    LevelButtonFade& fade(int level) { return *button(level).getComponent<LevelButtonFade>(); }
    GameObject& face(int level, const char* part) { return *button(level).find(std::string("P_ButtonLevel/") + part); }
    bool revealed(int level) { return button(level).child("P_ButtonLevel")->shown(); }
    // A face without a material reports 99, far from the 0.6 and -0.6 the tests expect, so it
    // fails the comparison instead of passing as shut or open.
    float wipe(int level, const char* part) {
        const auto& m = face(level, part).getComponent<UIGraphic>()->material;
        return m ? m->getFloat("_Wipe", 99) : 99;
    }
};

TEST(LevelButtonCascade, EachLevelIsRevealedAFrameStepLaterThanTheOneBefore) {
    ButtonWorld world;
    // The world has run one frame: level 1 (delay 0) is out, the others wait their turn.
    const float expected[] = {0, 0.05f, 0.1f};
    // The delay grows by 0.05 s a level from zero: level 3 waits 2 * 0.05 = 0.1 s.
    for (int level = 1; level <= 3; ++level)
        EXPECT_FLOAT_EQ(world.fade(level).delay, expected[level - 1]) << level;
    world.step();
    EXPECT_TRUE(world.revealed(1));
    EXPECT_FALSE(world.revealed(2));
    EXPECT_FALSE(world.revealed(3));
    // Four frames of 1/60 s have now been stepped. That is past level 2's 0.05 s and short of
    // level 3's 0.1 s, so exactly one more button is out.
    world.step(3); // 0.067 s
    EXPECT_TRUE(world.revealed(2));
    EXPECT_FALSE(world.revealed(3));
    // Before its reveal a face is wiped shut; the reveal opens ring, figure and half-ellipse.
    EXPECT_FLOAT_EQ(world.wipe(3, "kongxinquan_00001"), 0.6f);
    world.step(3); // 0.117 s
    EXPECT_TRUE(world.revealed(3));
    world.step(30);
    for (const char* part : {"kongxinquan_00001", "_0018_vessa", "Yarim_Elips"})
        EXPECT_FLOAT_EQ(world.wipe(3, part), -0.6f) << part;
    // Each button fades in over 0.7 s from its reveal.
    world.step(45);
    // Level 3 was seen revealed 75 frames ago, or 1.25 s, well beyond the 0.7 s fade, so alpha
    // must have reached its end value.
    EXPECT_FLOAT_EQ(world.button(3).getComponent<CanvasGroup>()->alpha, 1.0f);
}

TEST(LevelButtonCascade, DelaysFollowTheLevelNumberUnlessTheCascadeIsOff) {
    struct Case {
        const char* name;
        bool delayEnabled;
        float delay;
    };
    // The number in the name sets the delay, with or without the "Level" prefix: 21 gives 20 *
    // 0.05 = 1.0 s and plain "30" gives 29 * 0.05 = 1.45 s. With the cascade off, the same number
    // 30 gives 0.
    const Case cases[] = {{"Level1", true, 0}, {"Level2", true, 0.05f}, {"Level21", true, 1.0f},
                          {"30", true, 1.45f}, {"Level30", false, 0}};
    Engine engine;
    // The builder holds the cases by reference, which works because they are declared before the
    // engine and so outlive it.
    engine.scenes().add("buttons", [&](Scene& scene) {
        for (const Case& c : cases) {
            GameObject& o = scene.createObject(c.name);
            o.addComponent<Button>();
            scene.createObject("P_ButtonLevel", &o);
            // The flag is set while the scene is being built, before the first frame is stepped.
            o.addComponent<LevelButtonFade>().delayEnabled = c.delayEnabled;
        }
    });
    engine.scenes().loadNow("buttons");
    // The first frame starts the clocks; the second reveals what is due at once.
    engine.step(kDt);
    engine.step(kDt);
    for (const Case& c : cases) {
        GameObject* o = engine.activeScene()->findAny(c.name);
        ASSERT_NE(o, nullptr);
        EXPECT_NEAR(o->getComponent<LevelButtonFade>()->delay, c.delay, 1e-5f) << c.name;
        // Only two frames have run, less than the shortest nonzero delay of 0.05 s, so a button is
        // out exactly when its delay is 0.
        EXPECT_EQ(o->child("P_ButtonLevel")->shown(), c.delay == 0) << c.name;
    }
}

TEST(LevelButtonLook, LockedLevelsShowTheLockEffectInsteadOfTheFigure) {
    struct Case {
        int32_t lastLevel;
        int open; // levels 1 .. open are unlocked
    };
    // The level after lastLevel is open too: 0 opens level 1, and 1 opens levels 1 and 2. With 3
    // the count stays at 3 because only three buttons are examined.
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{3, 3}}) {
        ButtonWorld world(c.lastLevel);
        // One second takes all three buttons past their reveals, the last of which is due at 0.1
        // s, so the settled look is compared.
        world.step(60);
        for (int level = 1; level <= 3; ++level) {
            const bool unlocked = level <= c.open;
            EXPECT_EQ(world.face(level, "_0018_vessa").shown(), unlocked) << c.lastLevel << " " << level;
            EXPECT_EQ(world.face(level, "closedParticle").shown(), !unlocked) << c.lastLevel << " " << level;
            EXPECT_EQ(world.button(level).child("Lock")->shown(), !unlocked);
            EXPECT_EQ(world.button(level).getComponent<Button>()->interactable, unlocked);
            // The number is expected on locked buttons as well as open ones.
            EXPECT_EQ(world.face(level, "LevelNumber").getComponent<Text>()->text, std::to_string(level));
        }
    }
}

TEST(LevelButtonLook, WinningALevelUnlocksTheNextButtonsLookAtOnce) {
    ButtonWorld world(0);
    ASSERT_TRUE(world.startLevel(1));
    // These keys win level 1. The checks follow directly, without going back to the level
    // selection, so the locked look may not wait for that screen to open again.
    world.playKeys("RRDLL");
    EXPECT_TRUE(world.face(2, "_0018_vessa").shown());
    EXPECT_FALSE(world.face(2, "closedParticle").shown());
}

TEST(StarTrail, AStarSwingsBetweenItsStartAndItsThirdKeyAndIsRedrawnWhenShownAgain) {
    ButtonWorld world;
    GameObject& star = *world.scene().findAny("Canvas/LevelSelection/Stars/Star1");
    auto& drift = *star.getComponent<StarMoveAnimationBuilder>();
    // This is a copy, not a reference, so the old keys are still there to compare after the star
    // is shown again and its clip rebuilt.
    const AnimClip first = drift.clip();
    ASSERT_EQ(first.curves.size(), 3u);
    const AnimCurve& x = first.curves[0];
    // The way back mirrors the way out, so index 3 is the turning point and falls at half the
    // clip's length. Equal first and last values let the loop restart without a jump.
    ASSERT_EQ(x.keys.size(), 7u); // start, three keys, and back
    EXPECT_TRUE(first.loop);
    EXPECT_FLOAT_EQ(x.keys.front().value, x.keys.back().value);
    EXPECT_FLOAT_EQ(x.sample(first.length / 2), x.keys[3].value);
    // Key times lie in their ranges: [16, 32], [32, 64], [64, 128].
    EXPECT_GE(x.keys[1].time, 16);
    EXPECT_LE(x.keys[1].time, 32);
    EXPECT_GE(x.keys[3].time, 64);
    EXPECT_LE(x.keys[3].time, 128);
    star.setShown(false);
    star.setShown(true);
    // The clip is fetched anew because x still refers to the copy. The first key's value must
    // differ after the redraw, while the start stays put, so repeated showing does not carry the
    // star away.
    EXPECT_NE(drift.clip().curves[0].keys[1].value, x.keys[1].value);
    EXPECT_FLOAT_EQ(drift.clip().curves[0].keys[0].value, x.keys[0].value);
}

TEST(ReducedMotion, EveryButtonIsOutAtOnceAndNothingDecorativeMoves) {
    ButtonWorld world(0, true);
    // A single step is enough here, whereas the cascade would still be hiding levels 2 and 3 at
    // this point.
    world.step();
    for (int level = 1; level <= 3; ++level) {
        EXPECT_TRUE(world.revealed(level)) << level;
        EXPECT_FLOAT_EQ(world.button(level).getComponent<CanvasGroup>()->alpha, 1.0f);
        EXPECT_FLOAT_EQ(world.wipe(level, "kongxinquan_00001"), -0.6f);
    }
    // Gathers star coordinates and spark opacities in a fixed order, so two snapshots can be
    // compared as whole vectors. The sparks come from level 2, which is locked in this world and
    // so shows the lock effect.
    auto positions = [&] {
        std::vector<float> out;
        for (GameObject* star : world.scene().findAllWithTag("BackGroundStars")) {
            out.push_back(star->getComponent<RectTransform>()->anchoredPosition.x);
            out.push_back(star->getComponent<RectTransform>()->anchoredPosition.y);
        }
        for (const char* spark : {"Spark1", "Spark2"})
            out.push_back(world.face(2, (std::string("closedParticle/") + spark).c_str()).getComponent<Image>()->color.a);
        return out;
    };
    const std::vector<float> before = positions();
    world.step(120);
    // Exact equality is intended: after two seconds not even a tiny drift is accepted.
    EXPECT_EQ(positions(), before);
    // Switched off again from the settings, the stars drift once more.
    applyReducedMotion(world.scene(), false);
    world.step(120);
    EXPECT_NE(positions(), before);
}

} // namespace
} // namespace quarro::test

namespace quarro::test {
namespace {

TEST(ReducedMotion, TheSettingsSwitchStoresItAndStopsTheStarsAtOnce) {
    ButtonWorld world;
    ASSERT_TRUE(world.settle());
    auto* menu = world.scene().findComponent<Menu>();
    ASSERT_NE(menu, nullptr);
    GameObject& cross = *world.scene().findAny("Canvas/Menu/Settings/ButtonReducedMotion/Cross");
    EXPECT_TRUE(cross.shown()) << "off by default";
    // The fallback of -1 tells a stored 0 from a missing key, so this also requires the setting to
    // have been written already.
    EXPECT_EQ(world.settings().getInt(PlayerController::REDUCED_MOTION_KEY, -1), 0);
    Animator& drift = *world.scene().findAllWithTag("BackGroundStars").front()->getComponent<Animator>();
    EXPECT_TRUE(drift.enabled());
    // No frame is stepped between a click and its checks, so the cross, the stored value and the
    // animator must all change within the click itself.
    menu->reducedMotionButtonClick();
    EXPECT_FALSE(cross.shown());
    EXPECT_EQ(world.settings().getInt(PlayerController::REDUCED_MOTION_KEY, -1), 1);
    EXPECT_FALSE(drift.enabled());
    menu->reducedMotionButtonClick();
    EXPECT_TRUE(cross.shown());
    EXPECT_EQ(world.settings().getInt(PlayerController::REDUCED_MOTION_KEY, -1), 0);
    EXPECT_TRUE(drift.enabled());
}

} // namespace
} // namespace quarro::test
