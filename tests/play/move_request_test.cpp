// Move requests: what refuses them, mirror mode, what is reported and queued, and the first levels' prompt checks.
#include "play_harness.h"

#include <functional>

namespace quarro::playtest {
namespace {

// Zode (id 1) stands in row 1, column 0 and Vessa (id 2) beside him in column 1.
TEST(MoveRequest, RefusalsAndMirroring) {
    struct Case {
        const char* name;
        std::function<void(PlayerBase&)> setup;
        Vec3 requested;
        std::vector<Vec3> queued; // empty: refused
    };
    const Case cases[] = {
        {"accepted", [](PlayerBase&) {}, directions::up, {directions::up}},
        {"walking", [](PlayerBase& p) { p.walking = true; }, directions::up, {}},
        {"step queued", [](PlayerBase& p) { p.moveQueue = {directions::down}; }, directions::up, {directions::down}},
        {"other character on the target cell", [](PlayerBase&) {}, directions::right, {}},
        // The test looks at the cell asked for; the step goes the other way.
        {"mirror, asked away from the other", [](PlayerBase& p) { p.mirror = true; }, directions::left,
         {directions::right}},
        {"mirror, asked toward the other", [](PlayerBase& p) { p.mirror = true; }, directions::right, {}},
        {"mirror, up walks down", [](PlayerBase& p) { p.mirror = true; }, directions::up, {directions::down}},
    };
    for (const Case& c : cases) {
        PlayWorld<> world("p_two_walkers");
        world.markFirstFallSeen();
        Player& zode = world.gamePlayer(0);
        c.setup(zode);
        const std::vector<Vec3> before = zode.moveQueue;
        zode.movePlayer(c.requested);
        EXPECT_EQ(zode.moveQueue, c.queued) << c.name;
        const bool accepted = zode.moveQueue != before;
        EXPECT_EQ(zode.moveCounter, accepted ? 1 : 0) << c.name;
        ASSERT_EQ(world.rules->moves.size(), accepted ? 1u : 0u) << c.name;
        if (accepted) {
            // The reported direction is the one walked.
            EXPECT_EQ(world.rules->moves[0].playerId, 1) << c.name;
            EXPECT_EQ(world.rules->moves[0].dir, c.queued.back()) << c.name;
        }
    }
}

TEST(MoveRequest, OneRequestIsRefusedOnlyForTheCharacterItWouldRunInto) {
    PlayWorld<> world("p_two_walkers");
    world.engine.input().pressKey(Key::Right);
    world.step();
    EXPECT_FALSE(world.player(0).walking);
    EXPECT_TRUE(world.player(1).walking);
    // A request that arrives mid-step is dropped, not kept for later.
    world.step(10);
    world.engine.input().pressKey(Key::Up);
    world.step();
    EXPECT_TRUE(world.player(0).walking);
    EXPECT_TRUE(world.player(1).moveQueue.empty());
    world.step(60);
    EXPECT_EQ(world.player(1).pInfo.x, 1);
    EXPECT_EQ(world.player(1).pInfo.y, 2);
}

TEST(MoveRequest, ASingleCharacterIsNeverTestedAgainstAnother) {
    PlayWorld<> world("p_one_walker");
    world.markFirstFallSeen();
    Player& zode = world.gamePlayer(0);
    // Its own cell never counts as taken: with one character the test does not run at all.
    zode.movePlayer(directions::up);
    EXPECT_EQ(zode.moveQueue, std::vector<Vec3>{directions::up});
}

TEST(MoveRequest, FirstStepOffTheBoardInLaterLevelsIsADemonstration) {
    RecordingPrompts prompts;
    PlayWorld<> world("p_one_walker");
    world.rules->prompts = &prompts;
    Player& zode = world.gamePlayer(0); // row 1, column 0: left is off the board
    zode.movePlayer(directions::left);
    EXPECT_TRUE(zode.moveQueue.empty());
    EXPECT_EQ(prompts.count("openFirstFallText"), 1);
    ASSERT_EQ(world.rules->firstFallDirections.size(), 1u);
    EXPECT_EQ(world.rules->firstFallDirections[0], directions::left);
    EXPECT_TRUE(PlayerController(*world.store).playerFalledBefore());
    // The next attempt is a real step.
    zode.movePlayer(directions::left);
    EXPECT_EQ(zode.moveQueue, std::vector<Vec3>{directions::left});
    EXPECT_EQ(world.rules->count("createFirstFallPlayerObject"), 1);
}

TEST(MoveRequest, InMirrorModeTheFirstFallCheckLooksWhereTheCharacterWouldWalk) {
    RecordingPrompts prompts;
    PlayWorld<> world("p_one_walker");
    world.rules->prompts = &prompts;
    Player& zode = world.gamePlayer(0); // row 1, column 0: left is off the board, right is not
    zode.mirror = true;
    zode.movePlayer(directions::left); // walks right, onto the board
    EXPECT_EQ(zode.moveQueue, std::vector<Vec3>{directions::right});
    EXPECT_EQ(world.rules->count("createFirstFallPlayerObject"), 0);
    zode.moveQueue.clear();
    zode.movePlayer(directions::right); // walks left, off the board: the demonstration
    EXPECT_TRUE(zode.moveQueue.empty());
    ASSERT_EQ(world.rules->firstFallDirections.size(), 1u);
    EXPECT_EQ(world.rules->firstFallDirections[0], directions::left);
}

TEST(MoveRequest, LevelOneNeverStepsOffTheBoard) {
    RecordingPrompts prompts;
    PlayWorld<> world("p_one_walker");
    world.rules->selectedLevel = 1;
    world.rules->prompts = &prompts;
    Player& zode = world.gamePlayer(0);
    // Fewer than four accepted moves: refused silently.
    zode.moveCounter = 3;
    zode.movePlayer(directions::left);
    EXPECT_TRUE(zode.moveQueue.empty());
    EXPECT_EQ(world.rules->count("createFirstFallPlayerObject"), 0);
    // From four on the demonstration plays instead, and the character stays.
    zode.moveCounter = 4;
    zode.movePlayer(directions::left);
    EXPECT_TRUE(zode.moveQueue.empty());
    EXPECT_EQ(world.rules->count("createFirstFallPlayerObject"), 1);
    EXPECT_EQ(prompts.count("openFirstFallText"), 1);
    // A step on the board in level 1: the hand points on while fewer than three moves were made.
    zode.moveCounter = 1;
    prompts.calls.clear();
    zode.movePlayer(directions::up);
    EXPECT_EQ(zode.moveQueue, std::vector<Vec3>{directions::up});
    EXPECT_EQ(prompts.count("openFirstTutorialHandNext"), 1);
    EXPECT_EQ(prompts.count("closeCrossOverAllCubeText"), 0);
}

TEST(MoveRequest, LevelOneFreeTextIsShownOnceThenHiddenWithTheGoalText) {
    RecordingPrompts prompts;
    PlayWorld<> world("p_one_walker");
    world.rules->selectedLevel = 1;
    world.rules->prompts = &prompts;
    Player& zode = world.gamePlayer(0);
    zode.moveCounter = 3;
    zode.movePlayer(directions::up);
    EXPECT_EQ(prompts.count("closeAllFirstTutorialHands"), 1);
    EXPECT_EQ(prompts.count("openPlayerFreeText"), 1);
    EXPECT_TRUE(prompts.playerFreeTextShowedOnce);
    EXPECT_EQ(prompts.count("closeCrossOverAllCubeText"), 0);
    zode.moveQueue.clear();
    zode.movePlayer(directions::right);
    EXPECT_EQ(prompts.count("closePlayerFreeText"), 1);
    EXPECT_EQ(prompts.count("closeCrossOverAllCubeText"), 1);
}

TEST(MoveRequest, HintButtonFlagRisesAfterTenQuietSecondsFromTheThirdMoveInLevelFourOn) {
    struct Case {
        int32_t level;
        int32_t moves;
        bool raised;
    };
    const Case cases[] = {{4, 3, true}, {7, 5, true}, {3, 3, false}, {4, 2, false}};
    for (const Case& c : cases) {
        PlayWorld<> world("p_one_walker");
        world.rules->selectedLevel = c.level;
        Player& zode = world.gamePlayer(0);
        zode.moveCounter = c.moves;
        world.step(598);
        EXPECT_FALSE(zode.hintHighlightAnimationEnabled) << c.level << "/" << c.moves;
        world.step(4);
        EXPECT_EQ(zode.hintHighlightAnimationEnabled, c.raised) << c.level << "/" << c.moves;
        EXPECT_EQ(world.engine.log().contains("Hint Button highlighted"), c.raised);
    }
}

TEST(MoveRequest, ARefusedRequestAlsoRestartsTheHintButtonTimer) {
    PlayWorld<> world("p_two_walkers");
    Player& zode = world.gamePlayer(0);
    zode.moveCounter = 3;
    // The timer also runs while the game is paused.
    zode.paused = true;
    world.step(300);
    zode.movePlayer(directions::right); // refused: Vessa is there
    world.step(598);
    EXPECT_FALSE(zode.hintHighlightAnimationEnabled);
    world.step(4);
    EXPECT_TRUE(zode.hintHighlightAnimationEnabled);
    EXPECT_EQ(zode.currentTimeForHintHightlight, Player::waitTimeForHintHightlight);
}

} // namespace
} // namespace quarro::playtest
