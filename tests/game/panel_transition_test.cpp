// The fades' calls into the ad policy and the menu, the ad hold, and a second return that runs once.
#include "play/game_scene_services.h"
#include "flow/menu.h"
#include "game_harness.h"
#include "rules/cube.h"

#include <gtest/gtest.h>
#include <vector>

namespace quarro::test {
namespace {

// Level numbers are kept in call order, so comparing a whole vector catches a repeated or missing
// report as well as a wrong number.
class AdRecorder : public LevelAdPolicy {
  public:
    int initialised = 0;
    std::vector<int32_t> won, lost;
    // Shows an "ad" on the next win, holding the fade until `closeAd`.
    bool holdNextWin = false;
    // Empty until worldWithRecorders fills it, because the recorder is made while the world is
    // still under construction. A win reported before that would be recorded but would hold
    // nothing.
    Handle<PanelTransition> transition;

    void initializeQuarroAdvertisement() override { ++initialised; }
    void nextLevelAdvertise(const LevelDO& level) override {
        won.push_back(level.levelNumber);
        if (holdNextWin && transition) transition->transitionAdShow();
    }
    void gameOverAdvertise(const LevelDO& level) override { lost.push_back(level.levelNumber); }
};

struct Recorders {
    AdRecorder* ads = nullptr;
};

// The lambda captures `r` by reference and is kept in the world's scene builder, so `r` must be
// declared before the world and outlive it. `r.ads` points into the world's scene and must not be
// used once the world is gone.
std::unique_ptr<GameWorld>
worldWithRecorders(Recorders& r, std::optional<int32_t> stored,
                   const std::function<void(const PlayerController&)>& before = {}) {
    auto world = std::make_unique<GameWorld>(stored, before, [&r](Scene& scene) {
        // The recorder stands in for the scene's own ad policy.
        if (auto* own = scene.findComponent<LevelAdPolicy>()) own->object().destroyComponent(*own);
        GameObject& services = scene.createObject("Services");
        r.ads = &services.addComponent<AdRecorder>();
    });
    // The constructor has already loaded the scene and run one frame, so the lookup finds the live
    // component.
    r.ads->transition = &world->transition();
    return world;
}

TEST(PanelTransitions, AWinHandsTheAdPolicyTheLevelJustWonAndAnAdHoldsTheCover) {
    Recorders r;
    auto world = worldWithRecorders(r, std::nullopt);
    EXPECT_EQ(r.ads->initialised, 1);
    r.ads->holdNextWin = true;
    ASSERT_TRUE(world->startLevel(1));
    world->playKeys("RRDLL");
    ASSERT_TRUE(world->runUntil([&] { return !r.ads->won.empty(); }, 3));
    EXPECT_EQ(r.ads->won, std::vector<int32_t>{1});
    // The next level is built behind the cover, which stays opaque while the ad is up.
    EXPECT_EQ(world->script().selectedLevel, 2);
    // 300 frames are 5 s of game time, longer than the 2 s the cover gets to lift once the ad is
    // hidden, so a hold that did not work would show here.
    world->step(300);
    EXPECT_GE(world->transition().gameBlockObject->color.a, 1.0f);
    EXPECT_TRUE(world->transition().gameToGame);

    world->transition().transitionAdHide();
    ASSERT_TRUE(world->runUntil([&] { return !world->transition().gameToGame; }, 2));
    EXPECT_LE(world->transition().gameBlockObject->color.a, 0.0f);
    EXPECT_TRUE(r.ads->lost.empty());
}

// The first round asks twice within one frame, the second a frame apart with different arguments.
// Four requests must leave two losses, both for level 1, and each return must close the open menu.
TEST(PanelTransitions, AReturnAskedTwiceRunsOnceAndCountsOneLoss) {
    Recorders r;
    auto world = worldWithRecorders(r, std::nullopt);
    ASSERT_TRUE(world->startLevel(1));
    Menu& menu = *world->scene().findComponent<Menu>();
    menu.openMenu();
    // A fall and a quit in the same moment.
    world->script().goGameToLevel(0);
    world->script().goGameToLevel(0);
    ASSERT_TRUE(world->runUntil([&] { return !world->transition().gameToLevel; }, 5));
    EXPECT_FALSE(menu.isMenuOpen);
    menu.openMenu();
    world->script().goGameToLevel(0.5f);
    world->step();
    world->script().goGameToLevel(0);
    ASSERT_TRUE(world->runUntil([&] { return !world->transition().gameToLevel; }, 5));
    EXPECT_EQ(r.ads->lost, (std::vector<int32_t>{1, 1}));
    EXPECT_FALSE(menu.isMenuOpen);
    EXPECT_TRUE(world->shown("Canvas/LevelSelection"));
}

// The stored level 1 unlocks level 2, and the joystick is switched on in the store before the
// scene is built. After the win the store, the cross on the settings button and the container must
// all agree that it is off.
TEST(PanelTransitions, WinningLevelTwoWithTheJoystickShownSwitchesItOff) {
    Recorders r;
    auto world = worldWithRecorders(r, 1, [](const PlayerController& pc) { pc.setJoystickVisible(true); });
    ASSERT_TRUE(world->startLevel(2));
    world->playKeys("DRURDLD");
    ASSERT_TRUE(world->runUntil([&] { return world->script().selectedLevel == 3; }, 3));
    EXPECT_FALSE(world->settings().getJoystickVisible());
    EXPECT_TRUE(world->scene().findAny("Canvas/Menu/Settings/ButtonJoystick/Cross")->shown());
    EXPECT_FALSE(world->script().joystickContainer->shown());
}

TEST(PanelTransitions, PauseFreezesTheBoardOnlyWhileTheGamePanelIsShown) {
    GameWorld world;
    GameScript& script = world.script();
    ASSERT_TRUE(world.settle());
    script.pauseGame(); // nothing to pause on the level selection
    ASSERT_TRUE(world.startLevel(1));
    PlayerBase& player = *script.playerCubes[0]->getComponent<PlayerBase>();
    EXPECT_FALSE(player.paused);
    script.pauseGame();
    EXPECT_TRUE(player.paused);
    EXPECT_TRUE(script.getCubeFromPositionIndex(0, 1)->paused);
    world.playKeys("R");
    // The column stays 0 while paused. The later value of 1, not 2, also shows that the press made
    // during the pause was not kept for afterwards.
    EXPECT_EQ(player.pInfo.y, 0);
    script.unPauseGame();
    EXPECT_FALSE(player.paused);
    world.playKeys("R");
    EXPECT_EQ(player.pInfo.y, 1);
}

TEST(GameScene, PrintsTheBoardRowByRow) {
    GameWorld world;
    ASSERT_TRUE(world.startLevel(1));
    // The whole log is compared, so lines written while the level started have to go first.
    world.engine.log().clear();
    world.script().printCurrentLevel();
    // Each cell is padded to nine characters, and the numbers run on across rows: the second row
    // of this 2x3 board starts at 4.
    const std::vector<std::string> expected = {std::string(41, '*'), "o-1      o-2      o-3      ",
                                               "f-4      o-5      o-6      ", std::string(41, '*')};
    EXPECT_EQ(world.engine.log().lines(), expected);
}

} // namespace
} // namespace quarro::test
