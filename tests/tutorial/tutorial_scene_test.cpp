// The tutorial scene: its intro, the eighteen steps, what each step refuses, and the way back to the game.
#include <gtest/gtest.h>

#include "tutorial_harness.h"
#include "tutorial/menu_tutorial.h"
#include "tutorial/tutorial_intro.h"

namespace quarro::test {
namespace {

// Plays the tutorial scene frame by frame through simulated taps and swipes, then checks the step
// index, the panels, the characters' cells and the stored settings. Each test builds its own world
// over a fresh in-memory store, so nothing carries over between tests. The intro has to be passed
// before the steps react, and a step is reached by playing those before it with doSteps. Step
// indices start at 0 while panels and step names start at 1, so index 8 is step nine with Panel9.
// Time moves only when the harness steps the engine, at 60 frames a second.
TEST(TutorialScene, StartsWithOneCoinTheBoardReleasedAndThePanelOfStepOneBehindTheIntro) {
    TutorialWorld world([](const PlayerController&) {});
    GameScriptTutorial& script = world.script();
    EXPECT_EQ(script.user.getCoinNumber(), 1);
    EXPECT_EQ(script.hintCount->text, "1");
    ASSERT_EQ(script.getPlayerCount(), 2);
    EXPECT_FALSE(world.character(0).introAnimationWaiting);
    EXPECT_FALSE(world.character(0).paused);
    EXPECT_TRUE(world.shown("Canvas/TutorialIntro/OkButton"));
    EXPECT_TRUE(world.shown("Canvas/TutorialPanels/Panel1"));
    EXPECT_EQ(world.scene().findAny("Canvas/TutorialPanels/Panel1/Text")->getComponent<Text>()->text,
              "Swipe towards the top right to move both characters one step to the right.");
}

// Every step in order: only the expected action moves the script on, one step at a time, and the
// characters end on the finish pieces with the finish panel shown.
TEST(TutorialScene, TheEighteenStepsPlayedInOrderEndOnTheFinishPanel) {
    TutorialWorld world;
    world.passIntro();
    // The index is checked before and after each action, so an action that moves the script by two
    // steps fails here as well as one that does not move it. At i = 17 the last action takes the
    // index to 18, which has no numbered panel and shows Finish instead.
    for (size_t i = 0; i < TutorialActionListener::kSteps; ++i) {
        ASSERT_EQ(world.step_(), static_cast<int32_t>(i));
        EXPECT_TRUE(world.shown("Canvas/TutorialPanels/Panel" + std::to_string(i + 1))) << i;
        world.doStep(i);
        EXPECT_EQ(world.step_(), static_cast<int32_t>(i + 1)) << "step " << i + 1;
    }
    EXPECT_TRUE(world.shown("Canvas/TutorialPanels/Finish/OkButton"));
    EXPECT_FALSE(world.shown("Canvas/TutorialPanels/Panel18"));
    for (const auto& character : world.script().playerCubes)
        EXPECT_TRUE(character->getComponent<PlayerBase>()->finished);
    EXPECT_EQ(world.script().user.getCoinNumber(), 0) << "the hint step spends the tutorial's coin";
    EXPECT_TRUE(world.script().checkGameFinish());
}

// A wrong action at a step changes nothing on the board and leaves the script where it was.
TEST(TutorialScene, AWrongActionStaysOnItsStep) {
    struct Case {
        size_t step; // index of the step (0 = step 1)
        const char* why;
        std::function<void(TutorialWorld&)> wrong;
    };
    // A right swipe in the harness is (200, 200), so both axes must count. The cases (400, 5) and
    // (10, 300) each leave one axis too short; the second pins the limit itself, as exactly 10
    // pixels is still refused.
    const Case cases[] = {
        {0, "a swipe to the left", [](TutorialWorld& w) { w.swipeLeft(); }},
        {0, "a purely horizontal swipe", [](TutorialWorld& w) { w.swipe(400, 5); }},
        {0, "exactly 10 px on one axis", [](TutorialWorld& w) { w.swipe(10, 300); }},
        {2, "a swipe to the right where down is asked", [](TutorialWorld& w) { w.swipeRight(); }},
        {4, "the hint button where the menu is asked", [](TutorialWorld& w) { w.tap("Canvas/GamePanel/HintButton"); }},
        {8, "the right joystick button where left is asked",
         [](TutorialWorld& w) { w.tap("Canvas/GamePanel/Joystick/Right"); }},
        {8, "a swipe while the joystick is on", [](TutorialWorld& w) { w.swipeLeft(); }},
        {12, "a joystick button where the hint is asked",
         [](TutorialWorld& w) { w.tap("Canvas/GamePanel/Joystick/Down"); }},
    };
    for (const Case& c : cases) {
        // A new world for each case, since the case ends by playing the right action and so leaves
        // the script one step further on.
        TutorialWorld world;
        world.passIntro();
        world.doSteps(c.step);
        ASSERT_EQ(world.step_(), static_cast<int32_t>(c.step)) << c.why;
        const auto before = world.cells();
        c.wrong(world);
        // 72 frames, longer than the second doStep allows a right action, so a step that moved on
        // late would still be caught.
        world.wait(1.2f);
        EXPECT_EQ(world.step_(), static_cast<int32_t>(c.step)) << c.why;
        EXPECT_EQ(world.cells(), before) << c.why;
        EXPECT_TRUE(world.shown("Canvas/TutorialPanels/Panel" + std::to_string(c.step + 1))) << c.why;
        // The right action still works afterwards.
        world.doStep(c.step);
        EXPECT_EQ(world.step_(), static_cast<int32_t>(c.step + 1)) << c.why;
    }
}

TEST(TutorialScene, AtStepNineTheLeftHandStaysUntilTheLeftButtonAndAPressWhileWalkingIsDropped) {
    TutorialWorld world;
    world.passIntro();
    world.doSteps(8);
    const std::string hand = "Canvas/TutorialPanels/Hands/JoystickHandLeft";
    EXPECT_TRUE(world.shown(hand));
    world.tap("Canvas/GamePanel/Joystick/Right");
    world.wait(1);
    EXPECT_TRUE(world.shown(hand));
    EXPECT_EQ(world.step_(), 8);

    world.tap("Canvas/GamePanel/Joystick/Left");
    EXPECT_FALSE(world.shown(hand));
    // The next press only tests something while the characters are in motion, hence an assertion
    // that stops the test if they are already at rest.
    ASSERT_TRUE(world.listener().walking);
    // Step 10 asks for left again; its listener is attached only once step 9 is done, and a press made
    // while the characters still walk is not taken.
    world.listener().joystickPressLeft();
    // The press is dropped, not queued: a queued move would run after the first one and could
    // carry the script past step ten.
    EXPECT_TRUE(world.character(0).moveQueue.empty());
    ASSERT_TRUE(world.runUntil([&] { return world.boardAtRest(); }, 2));
    // The characters come to rest before the index is read; these 12 frames give the listener time
    // to move on.
    world.wait(0.2f);
    EXPECT_EQ(world.step_(), 9) << "one press, one step";
    EXPECT_TRUE(world.shown(hand)) << "step 10 shows the left hand again";
}

TEST(TutorialScene, StepFiveOpensTheMenuAndMovesOnHalfASecondLater) {
    TutorialWorld world;
    world.passIntro();
    world.doSteps(4);
    world.tap("Canvas/GamePanel/MenuButton");
    EXPECT_TRUE(world.shown("Canvas/Menu/MainMenu"));
    EXPECT_EQ(world.step_(), 4);
    // The tap has used 2 frames and this adds 33, about 0.58 seconds together, just past the half
    // second. Checking index 4 straight after the tap shows that the delay exists.
    world.wait(0.55f);
    EXPECT_EQ(world.step_(), 5);
    EXPECT_TRUE(world.shown("Canvas/TutorialPanels/Panel6"));
}

TEST(TutorialScene, AtStepEightTheMenuBackgroundClosesTheMenuAsTheMenuButtonDoes) {
    for (bool byBackground : {true, false}) {
        TutorialWorld world;
        world.passIntro();
        world.doSteps(7);
        ASSERT_TRUE(world.shown("Canvas/Menu/MainMenu"));
        ASSERT_TRUE(world.shown("Canvas/GamePanel/Joystick"));
        // The background is pressed at a bare screen point because a tap goes to whatever lies on
        // top there; x = 300 at mid-height has to stay clear of the menu's own buttons.
        if (byBackground)
            world.tapAt({300, 540});
        else
            world.tap("Canvas/GamePanel/MenuButton");
        EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu")) << byBackground;
        EXPECT_FALSE(world.scene().findComponent<MenuTutorial>()->isMenuOpen) << byBackground;
        // Read without any wait: closing the menu moves the script on within the frames of the
        // tap, unlike opening it at step five.
        EXPECT_EQ(world.step_(), 8) << byBackground;
        EXPECT_FALSE(world.character(0).paused) << "the menu's pause ends with it";
    }
}

TEST(TutorialScene, SwipesDoNothingUntilTheIntroHasFadedAway) {
    TutorialWorld world;
    const auto start = world.cells();
    world.swipeRight();
    world.wait(1);
    EXPECT_EQ(world.cells(), start);

    world.tap("Canvas/TutorialIntro/OkButton");
    world.tap("Canvas/TutorialIntro/OkButton"); // a second press during the fade changes nothing
    // Two taps of 2 frames and a swipe of 3 end about 0.12 seconds after the first press, well
    // inside the fade.
    world.swipeRight();
    world.wait(1);
    EXPECT_EQ(world.cells(), start) << "still fading";
    EXPECT_FALSE(world.shown("Canvas/TutorialIntro")) << "the fade takes half a second";
    EXPECT_FALSE(world.listener().paused);

    // The same swipe once more, now accepted, which shows that the earlier ones failed because of
    // the intro and not because of the gesture.
    world.swipeRight();
    world.wait(1);
    EXPECT_NE(world.cells(), start);
    EXPECT_EQ(world.step_(), 1);
}

TEST(TutorialScene, TheIntroWithNothingToFadeHidesInItsFirstFrame) {
    TutorialWorld world;
    TutorialIntro* intro = world.scene().findComponent<TutorialIntro>();
    // With both lists empty there is nothing to fade, yet the intro must still hide and release
    // the listener, or the tutorial would stay paused.
    intro->canvasList.clear();
    intro->spriteList.clear();
    intro->startHideAnimation();
    world.step();
    EXPECT_FALSE(intro->object().shown());
    EXPECT_FALSE(world.listener().paused);
}

// The stored last level after the finish, and the way into the game scene: loaded in the background
// from step 13 on, shown only once the cover has fully come down.
TEST(TutorialScene, TheFinishStoresLevelOneAndTheGameSceneAppearsOnlyBehindTheFullCover) {
    struct Case {
        int32_t stored, after;
    };
    // Finishing raises a stored level of 0 to 1 but leaves 7 alone, so replaying the tutorial does
    // not cost a player progress.
    for (const Case c : {Case{0, 1}, Case{7, 7}}) {
        TutorialWorld world([&](const PlayerController& pc) { pc.setLastLevel(c.stored); });
        world.passIntro();
        world.doSteps(11);
        // Tapped directly instead of through doStep(11), whose one-second wait could run into the
        // start of the loading and spoil the null check below.
        world.tap("Canvas/GamePanel/Joystick/Down");
        ASSERT_TRUE(world.runUntil([&] { return world.step_() == 12; }, 2));
        EXPECT_EQ(world.listener().asyncLoad, nullptr);
        world.wait(1.1f);
        ASSERT_NE(world.listener().asyncLoad, nullptr) << "loading starts a second after step 13 is asked";
        EXPECT_EQ(world.scene().name(), "tutorial");
        world.doStep(12);
        for (size_t i = 13; i < TutorialActionListener::kSteps; ++i)
            world.doStep(i);
        ASSERT_EQ(world.step_(), 18);
        EXPECT_EQ(world.settings().getLastLevel(), c.after);

        ASSERT_TRUE(world.tap("Canvas/TutorialPanels/Finish/OkButton"));
        float lastCover = world.listener().gameBlock->color.a;
        ASSERT_TRUE(world.runUntil(
            [&] {
                // The scene name must be tested first: once the game scene is active, the
                // tutorial's listener can no longer be found there. lastCover then keeps the alpha
                // from the last check made in the tutorial.
                if (world.scene().name() != "tutorial") return true;
                lastCover = world.listener().gameBlock->color.a;
                return false;
            },
            3));
        EXPECT_GE(lastCover, 1.0f) << "the game may take over only behind a full cover";
        EXPECT_EQ(world.scene().name(), "game");
    }
}

TEST(TutorialScene, AFallShowsTheGameOverCaptionAndStaysInTheScene) {
    TutorialWorld world;
    world.passIntro();
    // Up from the top row leads off the board.
    world.script().joystickUpPress();
    ASSERT_TRUE(world.runUntil([&] { return world.script().isGameOver; }, 15));
    EXPECT_TRUE(world.shown("Canvas/GamePanel/GameOver"));
    EXPECT_EQ(world.scene().name(), "tutorial");
    // A fall stores no level, so the fresh store still reads 0.
    EXPECT_EQ(world.settings().getLastLevel(), 0);
    // The menu's restart rebuilds the same board, released at once.
    world.script().restartGame();
    world.step();
    EXPECT_FALSE(world.script().isGameOver);
    // Pairs are row and column: both characters start in row 0, at columns 0 and 3.
    EXPECT_EQ(world.cells(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 3}}));
    EXPECT_FALSE(world.character(0).introAnimationWaiting);
}

} // namespace
} // namespace quarro::test
