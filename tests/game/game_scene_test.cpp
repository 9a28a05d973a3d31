// The game scene played through its controls: start-up, starting a level, winning, losing, the intro.
#include "game_harness.h"
#include "rules/cube.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

struct StartUpCase {
    const char* name;
    std::optional<int32_t> stored;
    int32_t lastLevel;
    int32_t unlocked; // buttons from the first that take presses
};

class GameStartUp : public ::testing::TestWithParam<StartUpCase> {};

TEST_P(GameStartUp, UnlocksButtonsUpToTheStoredLevel) {
    const StartUpCase& c = GetParam();
    GameWorld world(c.stored);
    GameScript& script = world.script();
    EXPECT_EQ(script.numberOfLevels, 3);
    EXPECT_EQ(script.lastLevel, c.lastLevel);
    for (int32_t level = 1; level <= 3; ++level) {
        Button* button = world.levelButton(level);
        ASSERT_NE(button, nullptr) << level;
        const bool open = level <= c.unlocked;
        EXPECT_EQ(button->interactable, open) << level;
        EXPECT_EQ(button->object().child("Lock")->shown(), !open) << level;
    }
    // A fresh store reads as level 0 and keeps what it read.
    EXPECT_EQ(world.settings().getLastLevel(), c.stored.value_or(0));

    ASSERT_TRUE(world.settle());
    EXPECT_TRUE(world.shown("Canvas/LevelSelection"));
    EXPECT_FALSE(world.shown("Canvas/GamePanel"));
    EXPECT_LE(world.transition().levelBlockObject->color.a, 0.0f);
    ASSERT_TRUE(script.giris);
    EXPECT_TRUE(script.giris->isPlaying());

    // A locked button does nothing; the newest open one starts its level.
    if (c.unlocked < 3) {
        world.levelButton(c.unlocked + 1)->click();
        world.step();
        EXPECT_EQ(script.selectedLevel, 0);
    }
    world.levelButton(c.unlocked)->click();
    EXPECT_EQ(script.selectedLevel, c.unlocked);
}

INSTANTIATE_TEST_SUITE_P(Stores, GameStartUp,
                         ::testing::Values(StartUpCase{"fresh", std::nullopt, 0, 1},
                                           StartUpCase{"second", 1, 1, 2}, StartUpCase{"all", 3, 2, 3},
                                           // Stored values outside the shipped levels read as the nearest
                                           // real one; the store keeps what it had.
                                           StartUpCase{"beyond", 7, 2, 3}, StartUpCase{"negative", -4, 0, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(GameLevel, SelectingBuildsTheBoardBehindTheFadeAndReleasesItAtTheEnd) {
    GameWorld world;
    GameScript& script = world.script();
    // Presses while the lobby fade runs are ignored.
    world.levelButton(1)->click();
    EXPECT_EQ(script.selectedLevel, 0);
    ASSERT_TRUE(world.settle());

    world.levelButton(1)->click();
    EXPECT_EQ(script.selectedLevel, 1);
    ASSERT_EQ(script.getPlayerCount(), 1);
    EXPECT_EQ(script.platformCubes.height(), 2);
    EXPECT_EQ(script.platformCubes.width(), 3);
    EXPECT_EQ(script.levelNumberText->text, "1");
    EXPECT_TRUE(script.playerCubes[0]->getComponent<PlayerBase>()->introAnimationWaiting);
    world.step();
    EXPECT_TRUE(world.transition().anyAnimation);
    script.selectLevel(3);
    EXPECT_EQ(script.selectedLevel, 1);

    // The fade takes about 2 s and only then lets the character go.
    world.step(60);
    EXPECT_FALSE(world.boardReleased());
    ASSERT_TRUE(world.runUntil([&] { return world.boardReleased(); }, 3));
    EXPECT_FALSE(world.shown("Canvas/LevelSelection"));
    EXPECT_TRUE(world.shown("Platform"));
    EXPECT_FALSE(script.giris->isPlaying());
    int tracksPlaying = 0;
    for (const auto& track : script.sources)
        tracksPlaying += track->isPlaying() ? 1 : 0;
    EXPECT_EQ(tracksPlaying, 1);
}

TEST(GameLevel, WinningTheNewestLevelStoresItOnceAndStartsTheNextBehindTheCover) {
    GameWorld world;
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    world.playKeys("RRDLL");
    EXPECT_EQ(world.settings().getLastLevel(), 1);
    EXPECT_EQ(script.lastLevel, 1);
    EXPECT_TRUE(world.levelButton(2)->interactable);
    EXPECT_FALSE(world.levelButton(2)->object().child("Lock")->shown());

    // The next level is built while the cover is opaque; level 2 has an introduction, which waits for
    // the cover to lift.
    ASSERT_TRUE(world.runUntil([&] { return script.selectedLevel == 2; }, 3));
    EXPECT_GE(world.transition().gameBlockObject->color.a, 1.0f);
    EXPECT_EQ(script.platformCubes.height(), 3);
    EXPECT_TRUE(script.gameIntroAnimation->isAnimating);
    EXPECT_EQ(script.gameIntroAnimation->state, GameIntroAnimation::AnimationState::BACKGROUND_FADE_IN);
    ASSERT_TRUE(world.runUntil([&] { return !world.transition().gameToGame; }, 3));
    EXPECT_FALSE(world.boardReleased());
    ASSERT_TRUE(world.runUntil(
        [&] {
            world.skipIntroduction();
            return world.boardReleased();
        },
        10));
    EXPECT_FALSE(world.shown("Canvas/GamePanel/Introduction"));
    EXPECT_EQ(world.settings().getLastLevel(), 1);
}

// Another copy of the game on the same data folder won more levels while this one was open (its scene
// started with less): this one's win must not take the stored progress back.
TEST(GameLevel, AWinNeverLowersProgressStoredMeanwhile) {
    GameWorld world;
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    world.settings().setLastLevel(3);
    world.playKeys("RRDLL");
    EXPECT_EQ(world.settings().getLastLevel(), 3);
    EXPECT_EQ(script.lastLevel, 1);
    ASSERT_TRUE(world.runUntil([&] { return script.selectedLevel == 2; }, 3));
}

TEST(GameLevel, ReplayingAnOldLevelStoresNothing) {
    GameWorld world(2);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    world.playKeys("RRDLL");
    ASSERT_TRUE(world.runUntil([&] { return script.selectedLevel == 2; }, 3));
    EXPECT_EQ(world.settings().getLastLevel(), 2);
    EXPECT_EQ(script.lastLevel, 2);
}

TEST(GameLevel, WinningTheLastLevelLeadsToTheFinishEveryTime) {
    // 7 is a store from a build with more levels: it must not send the win into a level that is not there.
    for (int32_t stored : {3, 7}) {
        SCOPED_TRACE(stored);
        GameWorld world(stored);
        GameScript& script = world.script();
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(world.startLevel(3)) << round;
            ASSERT_EQ(script.getPlayerCount(), 2);
            world.playKeys("RR");
            EXPECT_TRUE(world.transition().gameFinish) << round;
            EXPECT_FALSE(world.transition().gameToGame) << round;
            EXPECT_EQ(world.settings().getLastLevel(), 3);
            EXPECT_EQ(script.lastLevel, 2);
            // The finish ends in the credits, and the credits on the level selection.
            ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/Credits"); }, 4)) << round;
            ASSERT_TRUE(world.runUntil([&] { return !world.shown("Canvas/Credits"); }, 45)) << round;
            EXPECT_TRUE(world.shown("Canvas/LevelSelection"));
            EXPECT_FALSE(world.shown("Canvas/GamePanel"));
            EXPECT_EQ(script.getPlayerCount(), 0);
        }
    }
}

struct LossCase {
    const char* name;
    int32_t level;
    const char* moves;
};

class GameLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(GameLoss, ReturnsToTheLevelSelection) {
    const LossCase& c = GetParam();
    GameWorld world(c.level - 1);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(c.level));
    world.playKeys(c.moves);
    ASSERT_TRUE(world.runUntil([&] { return script.isGameOver; }, 5));
    EXPECT_TRUE(world.shown("Canvas/GamePanel/GameOver"));
    EXPECT_EQ(world.scene().findAny("Canvas/GamePanel/GameOver/GameOverText")->getComponent<Text>()->text,
              "Game Over");
    // A second loss report changes nothing.
    script.gameOverPlayerFalled();

    ASSERT_TRUE(world.runUntil(
        [&] { return world.shown("Canvas/LevelSelection") && !world.transition().gameToLevel; }, 10));
    EXPECT_FALSE(world.shown("Canvas/GamePanel"));
    EXPECT_FALSE(world.scene().findAny("Canvas/GamePanel/GameOver")->shown());
    EXPECT_EQ(script.getPlayerCount(), 0);
    EXPECT_TRUE(script.giris->isPlaying());
    EXPECT_EQ(world.settings().getLastLevel(), c.level - 1);
    // The level can be started again.
    ASSERT_TRUE(world.startLevel(c.level));
    EXPECT_FALSE(script.isGameOver);
}

INSTANTIATE_TEST_SUITE_P(Losses, GameLoss,
                         // Level 1 refuses steps off the board (its prompts teach the edge), so the fall is
                         // shown on level 3, where both characters walk off together.
                         ::testing::Values(LossCase{"fall", 3, "U"}, LossCase{"finishTooEarly", 1, "D"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(GameLevel, TheIntroductionHoldsTheBoardUntilItIsSkippedAndPlaysOnRestart) {
    GameWorld world(1);
    GameScript& script = world.script();
    ASSERT_TRUE(world.settle());
    world.levelButton(2)->click();
    // Straight to the game panel, no fade.
    EXPECT_TRUE(world.shown("Canvas/GamePanel"));
    EXPECT_FALSE(world.shown("Canvas/LevelSelection"));
    EXPECT_TRUE(world.shown("Canvas/GamePanel/Introduction"));
    GameIntroAnimation& intro = *script.gameIntroAnimation;

    // The first two states cannot be skipped.
    world.engine.input().pressKey(Key::Return);
    world.step();
    EXPECT_EQ(intro.state, GameIntroAnimation::AnimationState::BACKGROUND_FADE_IN);
    ASSERT_TRUE(world.runUntil(
        [&] { return intro.state == GameIntroAnimation::AnimationState::FOREGROUND_WAIT; }, 8));
    EXPECT_FALSE(world.boardReleased());
    world.scene().findAny("Canvas/GamePanel/Introduction/PlayButton")->getComponent<Button>()->click();
    EXPECT_EQ(intro.state, GameIntroAnimation::AnimationState::FOREGROUND_FADE_OUT);
    ASSERT_TRUE(world.runUntil([&] { return world.boardReleased(); }, 2));

    script.restartGame();
    EXPECT_TRUE(intro.isAnimating);
    EXPECT_FALSE(world.boardReleased());
}

TEST(GameScene, TheTutorialButtonLeadsToTheTutorialOnceTheLevelSelectionIsCovered) {
    GameWorld world;
    ASSERT_TRUE(world.settle());
    world.scene().findAny("Canvas/LevelSelection/TutorialButton")->getComponent<Button>()->click();
    world.step(30);
    EXPECT_NE(world.scene().name(), "tutorial");
    ASSERT_TRUE(world.runUntil([&] { return world.scene().name() == "tutorial"; }, 3));
    EXPECT_TRUE(world.shown("Canvas/TutorialIntro/OkButton"));
}

TEST(GameScene, MusicSwitchedOffKeepsEveryTrackMutedAcrossLevels) {
    GameWorld world(std::nullopt, [](const PlayerController& pc) { pc.setMusicStatus(false); });
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    world.playKeys("RRDLL");
    ASSERT_TRUE(world.runUntil([&] { return script.selectedLevel == 2; }, 3));
    EXPECT_FALSE(script.musicSoundOpen);
    ASSERT_TRUE(script.giris);
    EXPECT_TRUE(script.giris->mute);
    ASSERT_EQ(script.sources.size(), 3u);
    for (const auto& track : script.sources)
        EXPECT_TRUE(track->mute);
}

} // namespace
} // namespace quarro::test
