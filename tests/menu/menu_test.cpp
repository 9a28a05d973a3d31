// The in-game menu in the game scene: pages and the pause, the switches, and the restart and quit questions.
#include "../game/game_harness.h"
#include "engine/animation.h"
#include "play/game_scene_services.h"
#include "flow/menu.h"
#include "services/user_service.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

// Notes the level number of each game over and ignores the other two calls, so the list shows how
// many losses were reported, for which levels and in what order.
class LossRecorder : public LevelAdPolicy {
  public:
    std::vector<int32_t> lost;
    void initializeQuarroAdvertisement() override {}
    void nextLevelAdvertise(const LevelDO&) override {}
    void gameOverAdvertise(const LevelDO& level) override { lost.push_back(level.levelNumber); }
};

class MenuWorld : public GameWorld {
  public:
    // The tests that start level 2 pass a stored last level of 1. The callback before receives a
    // PlayerController through which a test stores its switches for the scene to open with.
    explicit MenuWorld(std::optional<int32_t> storedLastLevel = std::nullopt,
                       const std::function<void(const PlayerController&)>& before = {})
        : GameWorld(storedLastLevel, before,
                    [](Scene& scene) {
                        // The recorder stands in for the scene's own ad policy.
                        if (auto* own = scene.findComponent<LevelAdPolicy>()) own->object().destroyComponent(*own);
                        // The scene's own policy is removed first, so that a lookup by the base
                        // type finds the recorder alone.
                        scene.createObject("Ads").addComponent<LossRecorder>();
                    }),
          losses(scene().findComponent<LossRecorder>()) {}

    Menu& menu() { return *scene().findComponent<Menu>(); }
    // Finds hidden objects too, which the checks on closed pages and crosses rely on. The path
    // must exist, since the result is returned by reference.
    GameObject& object(const std::string& path) {
        GameObject* o = scene().findAny(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Presses a shown button as a tap would.
    void press(const std::string& path) {
        // The handler is called directly, without a pointer position, so canTakeInput is what
        // stops a test from pressing a button a player could not. The frame stepped afterwards
        // lets the effect show. A failed ASSERT leaves this helper but not the calling test.
        auto* button = object(path).getComponent<Button>();
        ASSERT_NE(button, nullptr) << path;
        ASSERT_TRUE(button->canTakeInput()) << path << " cannot be pressed";
        button->click();
        step();
    }
    // Looked up anew on each call, because a restart replaces the player objects and a kept
    // reference would point to the old one.
    PlayerBase& firstPlayer() { return *script().playerCubes.at(0)->getComponent<PlayerBase>(); }
    // The default of -1 tells a flag that was never stored from one stored as 0 or 1.
    int storedFlag(std::string_view key) { return settings().getInt(key, -1); }
    Animator& levelButtonAnimator(int32_t level) {
        return *object("Canvas/LevelSelection/LevelScroll/Levels/Level" + std::to_string(level) +
                       "/P_ButtonLevel")
                    .getComponent<Animator>();
    }

    LossRecorder* losses = nullptr;
};

TEST(MenuPages, OpenedOverTheBoardItPausesTheBoardUntilItIsClosed) {
    MenuWorld world;
    ASSERT_TRUE(world.startLevel(1));
    world.press("Canvas/GamePanel/MenuButton");
    EXPECT_TRUE(world.menu().isMenuOpen);
    EXPECT_TRUE(world.shown("Canvas/Menu/MainMenu"));
    EXPECT_TRUE(world.shown("Canvas/Menu/Cloud"));
    // The whole list is compared, so opening the menu must fire the trigger exactly once.
    const auto& fired = world.object("Canvas/Menu/Cloud").getComponent<Animator>()->firedTriggers();
    EXPECT_EQ(fired, std::vector<std::string>{"moveCloud"});
    EXPECT_TRUE(world.firstPlayer().paused);
    // The same key is played again after the menu closes. It changes nothing here and moves the
    // player to y 1 there, so the pause is what held it back.
    world.playKeys("R");
    EXPECT_EQ(world.firstPlayer().pInfo.y, 0);

    // These frames give the cloud time to leave its place; without them the check that closing
    // puts it back at (0, 0) would prove little.
    world.step(120); // the cloud drifts while the menu is open
    world.press("Canvas/Menu/MainMenu/ButtonClose");
    EXPECT_FALSE(world.menu().isMenuOpen);
    EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu"));
    EXPECT_FALSE(world.shown("Canvas/Menu/Cloud"));
    EXPECT_EQ(world.object("Canvas/Menu/Cloud").getComponent<RectTransform>()->anchoredPosition,
              (Vec2{0, 0}));
    EXPECT_FALSE(world.firstPlayer().paused);
    world.playKeys("R");
    EXPECT_EQ(world.firstPlayer().pInfo.y, 1);
}

TEST(MenuPages, OnTheLevelSelectionPagesDrawTheLevelButtonsBackUntilTheLastPageCloses) {
    MenuWorld world;
    ASSERT_TRUE(world.settle());
    Menu& menu = world.menu();
    // Each button fired its own reveal ("drawLevelButton") as it drew itself in; the menu's come after.
    const size_t revealed1 = world.levelButtonAnimator(1).firedTriggers().size();
    // Counts taken before the menu opens let the checks below look just at the triggers fired from
    // here on.
    const size_t revealed2 = world.levelButtonAnimator(2).firedTriggers().size();
    // Returns the triggers fired after the first from ones, as a copy that later triggers do not
    // change.
    auto since = [&](int32_t level, size_t from) {
        const std::vector<std::string>& all = world.levelButtonAnimator(level).firedTriggers();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    };
    world.press("Canvas/LevelSelection/MenuButton");
    EXPECT_TRUE(menu.isMenuOpen);
    // The main menu by itself leaves the level buttons where they are; it takes the settings page
    // or the shop to draw them back.
    EXPECT_TRUE(since(1, revealed1).empty());

    world.press("Canvas/Menu/MainMenu/ButtonSettings");
    EXPECT_TRUE(menu.isSettingsOpen);
    EXPECT_TRUE(world.shown("Canvas/Menu/Settings"));
    EXPECT_FALSE(menu.isLevelButtonsOpened);
    EXPECT_EQ(since(2, revealed2), std::vector<std::string>{"drawBackward"});

    // The shop replaces the settings page; the buttons stay back until both are gone.
    menu.openMarket();
    EXPECT_FALSE(menu.isSettingsOpen);
    EXPECT_FALSE(world.shown("Canvas/Menu/Settings"));
    EXPECT_FALSE(menu.isLevelButtonsOpened);
    // With the shop open this toggle must not bring up the settings page, or two pages would lie
    // over each other.
    menu.openCloseSettings();
    EXPECT_FALSE(menu.isSettingsOpen) << "the settings page opened over the shop";
    // No page is left open now, so this is the point at which the buttons come forward.
    menu.closeMarket();
    EXPECT_TRUE(menu.isLevelButtonsOpened);

    // Closing the menu with the settings page open closes the page and brings the buttons forward.
    menu.openSettings();
    menu.closeMenu();
    EXPECT_FALSE(menu.isSettingsOpen);
    EXPECT_FALSE(world.object("Canvas/Menu/Settings").shown());
    EXPECT_TRUE(menu.isLevelButtonsOpened);
    // Two pairs, one for each time the buttons went back: settings followed by the shop, then
    // settings closed along with the menu. Changing from settings to the shop adds no trigger,
    // since the buttons were already back.
    const std::vector<std::string> expected = {"drawBackward", "drawLevelButton", "drawBackward",
                                               "drawLevelButton"};
    EXPECT_EQ(since(1, revealed1), expected);
}

TEST(MenuPages, TheShopOpensOnlyWithTheBackendAndReplacesTheSettingsPage) {
    MenuWorld world;
    ASSERT_TRUE(world.settle());
    Menu& menu = world.menu();
    ASSERT_TRUE(menu.userService);
    ASSERT_TRUE(menu.gsConnectionTestPanel);
    world.press("Canvas/LevelSelection/MenuButton");
    world.press("Canvas/Menu/MainMenu/ButtonSettings");

    // Without the backend the press shows the connection panel instead of the shop and leaves the
    // settings page open.
    menu.userService->gsAvailable = false;
    world.press("Canvas/Menu/MainMenu/ButtonShop");
    EXPECT_TRUE(menu.gsConnectionTestPanel->shown());
    EXPECT_FALSE(menu.isMarketOpen);
    EXPECT_FALSE(world.object("Canvas/Menu/Shop").shown());
    EXPECT_TRUE(menu.isSettingsOpen);
    // The panel is put away by hand, so the second press starts from the same pages as the first.
    menu.gsConnectionTestPanel->setShown(false);

    menu.userService->gsAvailable = true;
    world.press("Canvas/Menu/MainMenu/ButtonShop");
    EXPECT_TRUE(menu.isMarketOpen);
    EXPECT_TRUE(world.shown("Canvas/Menu/Shop"));
    EXPECT_FALSE(menu.isSettingsOpen);
    EXPECT_FALSE(world.object("Canvas/Menu/Settings").shown());
    world.press("Canvas/Menu/Shop/ButtonBack");
    EXPECT_FALSE(menu.isMarketOpen);
    EXPECT_FALSE(world.object("Canvas/Menu/Shop").shown());
}

// The function appliedOn looks at the running scene and not at the store, so a switch that merely
// saved its flag would fail.
struct SwitchCase {
    const char* name;
    const char* button;
    std::string_view key;
    // Whether the scene runs with the switch on.
    std::function<bool(MenuWorld&)> appliedOn;
};

class MenuSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(MenuSwitches, StoreTheirFlagShowTheirCrossAndApply) {
    const SwitchCase& c = GetParam();
    // Level 2: the joystick may be switched on there.
    MenuWorld world(1);
    ASSERT_TRUE(world.startLevel(2));
    const std::string path = std::string("Canvas/Menu/Settings/") + c.button;
    GameObject& cross = world.object(path + "/Cross");
    // A shown cross means off. The starting state is read from it and then checked against the
    // scene, so the test does not depend on each switch's default.
    const bool initiallyOn = !cross.shown();
    EXPECT_EQ(c.appliedOn(world), initiallyOn);

    world.press("Canvas/GamePanel/MenuButton");
    world.press("Canvas/Menu/MainMenu/ButtonSettings");
    // Pressing twice goes away from the starting state and back, which covers both directions. A
    // switch that starts on must store 0 and then 1, with the cross shown and then hidden.
    for (bool on : {!initiallyOn, initiallyOn}) {
        world.press(path);
        EXPECT_EQ(world.storedFlag(c.key), on ? 1 : 0);
        EXPECT_EQ(cross.shown(), !on);
        EXPECT_EQ(c.appliedOn(world), on);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MenuSwitches,
    ::testing::Values(SwitchCase{"music", "ButtonMusic", PlayerController::MUSIC_STATUS_KEY,
                                 [](MenuWorld& w) {
                                     // Music counts as on only when the script's flag is set and
                                     // neither giris nor any track in sources is muted; one muted
                                     // source is enough to make it off.
                                     GameScript& s = w.script();
                                     bool on = s.musicSoundOpen && !s.giris->mute;
                                     for (const auto& track : s.sources)
                                         on = on && !track->mute;
                                     return on;
                                 }},
                      SwitchCase{"sound", "ButtonSound", PlayerController::SOUND_STATUS_KEY,
                                 [](MenuWorld& w) { return w.script().audioSoundOpen; }},
                      SwitchCase{"joystick", "ButtonJoystick", PlayerController::JOYSTICK_VISIBLE_KEY,
                                 [](MenuWorld& w) {
                                     // Both the shown container and the player's own flag are
                                     // needed, since the switch has to reach the two of them.
                                     return w.script().joystickContainer->shown() &&
                                            w.firstPlayer().joystickVisible;
                                 }}),
    [](const ::testing::TestParamInfo<SwitchCase>& param) { return std::string(param.param.name); });

// Music and joystick are stored before the scene opens and nothing is pressed, so the crosses must
// come from the store. Sound is left unset and has to show as on.
TEST(MenuSwitchesAtStart, TheStoredSwitchesAreShownWhenTheSceneOpens) {
    MenuWorld world(std::nullopt, [](const PlayerController& pc) {
        pc.setMusicStatus(false);
        pc.setJoystickVisible(true);
    });
    EXPECT_TRUE(world.object("Canvas/Menu/Settings/ButtonMusic/Cross").shown());
    EXPECT_FALSE(world.object("Canvas/Menu/Settings/ButtonSound/Cross").shown());
    EXPECT_FALSE(world.object("Canvas/Menu/Settings/ButtonJoystick/Cross").shown());
    EXPECT_TRUE(world.script().joystickContainer->shown());
    EXPECT_TRUE(world.script().giris->mute);
}

TEST(MenuSwitchesAtStart, OnLevelOneTheJoystickCanBeSwitchedOffButNotOn) {
    for (bool storedOn : {false, true}) {
        SCOPED_TRACE(storedOn ? "stored on" : "stored off");
        MenuWorld world(std::nullopt,
                        [storedOn](const PlayerController& pc) { pc.setJoystickVisible(storedOn); });
        ASSERT_TRUE(world.startLevel(1));
        // One click from either stored value must end at off: a stored on is switched off, and a
        // stored off stays as it is because level 1 refuses to switch it on.
        world.menu().joystickButtonClick();
        EXPECT_EQ(world.storedFlag(PlayerController::JOYSTICK_VISIBLE_KEY), 0);
        EXPECT_TRUE(world.object("Canvas/Menu/Settings/ButtonJoystick/Cross").shown());
        EXPECT_FALSE(world.script().joystickContainer->shown());
    }
}

TEST(MenuQuestions, RestartYesRebuildsTheLevelAndTheJoystickSitsOutTheQuestion) {
    // The joystick is stored as visible so that there is something for the question to hide and
    // bring back.
    MenuWorld world(1, [](const PlayerController& pc) { pc.setJoystickVisible(true); });
    ASSERT_TRUE(world.startLevel(2));
    // Moves the first player off its start, so the later return to (0, 0) proves that the level
    // was rebuilt and not just resumed.
    world.playKeys("D");
    ASSERT_EQ(world.firstPlayer().pInfo.x, 1);
    // Kept for its address alone, to be compared with the player that stands there after the
    // restart.
    GameObject* oldPlayer = world.script().playerCubes[0].get();

    world.press("Canvas/GamePanel/MenuButton");
    world.press("Canvas/Menu/MainMenu/ButtonRestart");
    const std::string question = "Canvas/Menu/MainMenu/RestartQuestion";
    EXPECT_TRUE(world.shown(question.c_str()));
    EXPECT_EQ(world.object(question + "/Card/Header").getComponent<Text>()->text, "Restart");
    EXPECT_EQ(world.object(question + "/ButtonYes/Label").getComponent<Text>()->text, "Yes");
    EXPECT_FALSE(world.script().joystickContainer->shown());
    // No closes the question and brings the joystick back but leaves the menu open, so the restart
    // button can be pressed again below.
    world.press(question + "/ButtonNo");
    EXPECT_FALSE(world.shown(question.c_str()));
    EXPECT_TRUE(world.script().joystickContainer->shown());

    world.press("Canvas/Menu/MainMenu/ButtonRestart");
    world.press(question + "/ButtonYes");
    EXPECT_FALSE(world.menu().isMenuOpen);
    EXPECT_FALSE(world.object(question).shown());
    EXPECT_TRUE(world.script().joystickContainer->shown());
    // The rebuild takes several frames and may play the introduction again, so it is skipped
    // inside the condition until the board is released.
    ASSERT_TRUE(world.runUntil([&] {
        world.skipIntroduction();
        return world.boardReleased();
    }));
    EXPECT_NE(world.script().playerCubes[0].get(), oldPlayer);
    EXPECT_EQ(world.firstPlayer().pInfo.x, 0);
    EXPECT_EQ(world.firstPlayer().pInfo.y, 0);
    EXPECT_FALSE(world.firstPlayer().paused);
    EXPECT_NE(world.script().getCubeFromPositionIndex(0, 0), nullptr) << "the piece left behind is back";
}

TEST(MenuQuestions, QuitYesReturnsToTheLevelSelectionAsALoss) {
    MenuWorld world;
    ASSERT_TRUE(world.startLevel(1));
    world.press("Canvas/GamePanel/MenuButton");
    world.press("Canvas/Menu/MainMenu/ButtonQuit");
    const std::string question = "Canvas/Menu/MainMenu/QuitQuestion";
    EXPECT_TRUE(world.shown(question.c_str()));
    EXPECT_EQ(world.object(question + "/Card/Header").getComponent<Text>()->text, "Quit level");
    // No must leave the level running. The list of losses checked at the end also shows that it
    // reported none.
    world.press(question + "/ButtonNo");
    EXPECT_FALSE(world.shown(question.c_str()));
    EXPECT_TRUE(world.shown("Canvas/GamePanel"));

    world.press("Canvas/Menu/MainMenu/ButtonQuit");
    world.press(question + "/ButtonYes");
    // Quitting runs a transition over several frames; the checks below hold once gameToLevel is
    // false again.
    ASSERT_TRUE(world.runUntil([&] { return !world.transition().gameToLevel; }, 5));
    EXPECT_TRUE(world.shown("Canvas/LevelSelection"));
    EXPECT_FALSE(world.shown("Canvas/GamePanel"));
    EXPECT_FALSE(world.menu().isMenuOpen);
    EXPECT_FALSE(world.object(question).shown());
    EXPECT_TRUE(world.script().playerCubes.empty());
    // Exactly one entry for level 1: answering Yes counts as a game over and reports it once.
    EXPECT_EQ(world.losses->lost, std::vector<int32_t>{1});

    // On the level selection there is nothing to restart or quit.
    world.press("Canvas/LevelSelection/MenuButton");
    // Both buttons still take input here, as press checks, but their questions must stay closed
    // because no level is being played.
    world.press("Canvas/Menu/MainMenu/ButtonQuit");
    world.press("Canvas/Menu/MainMenu/ButtonRestart");
    EXPECT_FALSE(world.object(question).shown());
    EXPECT_FALSE(world.object("Canvas/Menu/MainMenu/RestartQuestion").shown());
}

} // namespace
} // namespace quarro::test
