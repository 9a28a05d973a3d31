// The intro video in the game: a level with a new piece kind opens it once its board is released, pauses
// the board while it shows and resumes it when closed (also by a key); a level without one never opens it.
#include "../game/game_harness.h"

#include "presentation/clip_player.h"
#include "presentation/intro_video_player.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

// Levels 1 and 2 of the game fixtures; level 2 has "introVideo" set and a clip of its own.
class VideoWorld : public GameWorld {
  public:
    VideoWorld()
        : GameWorld(std::filesystem::path(QUARRO_FIXTURES_DIR) / "presentation",
                    [](const PlayerController& pc) { pc.setLastLevel(1); },
                    [](Scene& scene, SettingsStore* settings) { buildGameScene(scene, settings, "English"); }) {}
    IntroVideoPlayer& video() { return *scene().findComponent<IntroVideoPlayer>(); }
    bool overlayOpen() { return shown("Canvas/IntroVideo"); }
};

TEST(IntroVideoInPlay, ALevelWithANewPieceOpensItsVideoAfterItsIntroAndResumesWhenClosed) {
    VideoWorld world;
    ASSERT_TRUE(world.startLevel(1));
    world.step(120);
    EXPECT_FALSE(world.overlayOpen()) << "level 1 brings nothing new";
    EXPECT_FALSE(world.shown("Canvas/GamePanel/IntroVideoPanel"));
    world.script().goGameToLevel(0);
    ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/LevelSelection") && !world.transition().anyAnimation; }, 5));

    ASSERT_TRUE(world.startLevel(2));
    EXPECT_TRUE(world.overlayOpen());
    EXPECT_TRUE(world.shown("Canvas/GamePanel/IntroVideoPanel"));
    EXPECT_EQ(world.video().level, 2);
    // The board is paused behind the overlay: a key does not move the character.
    PlayerBase& player = *world.script().playerCubes.at(0)->getComponent<PlayerBase>();
    const int32_t column = player.pInfo.y;
    const int32_t row = player.pInfo.x;
    world.step(200);
    ASSERT_TRUE(world.video().player()->isPlaying());
    EXPECT_GT(world.video().player()->framesShown(), 10);
    world.playKeys("R");
    EXPECT_EQ(player.pInfo.y, column);

    world.video().closeVideoPanel();
    ASSERT_TRUE(world.runUntil([&] { return !world.overlayOpen(); }, 4));
    world.playKeys("D");
    EXPECT_EQ(player.pInfo.x, row + 1) << "the board takes moves again";

    // The level's button opens it again, from the start of the clip.
    world.scene().findAny("Canvas/GamePanel/IntroVideoPanel/WatchVideoButton")->getComponent<Button>()->click();
    EXPECT_TRUE(world.overlayOpen());
    world.step(3);
    EXPECT_LE(world.video().player()->framesShown(), 2);
}

// The keys close the clip as its close control does: Escape, Return, or Tab to the close control and Return;
// the board then takes moves again and the menu stays shut.
TEST(IntroVideoInPlay, TheKeysCloseTheClip) {
    const std::vector<std::vector<Key>> ways = {{Key::Escape}, {Key::Return}, {Key::Tab, Key::Tab, Key::Return}};
    for (const std::vector<Key>& keys : ways) {
        SCOPED_TRACE(keyName(keys.front()));
        VideoWorld world;
        ASSERT_TRUE(world.startLevel(2));
        ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/IntroVideo/VideoPanel"); }, 4));
        world.step(5);
        for (Key key : keys) {
            world.engine.input().pressKey(key);
            world.step(2);
        }
        ASSERT_TRUE(world.runUntil([&] { return !world.overlayOpen(); }, 4));
        EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu"));
        PlayerBase& player = *world.script().playerCubes.at(0)->getComponent<PlayerBase>();
        const int32_t row = player.pInfo.x;
        world.playKeys("D");
        EXPECT_EQ(player.pInfo.x, row + 1);
    }
}

} // namespace
} // namespace quarro::test
