// The prompts of the first levels, played on the shipped levels from a fresh store: the level-1 hands and
// texts, the first-fall ghost, the level-2 walk-through to the joystick, the level-3 free hint, and the
// three walk-throughs finished by keys alone.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "flow/menu.h"
#include "flow/tutorial_controller.h"
#include "game_harness.h"
#include "play/hand_move.h"
#include "rules/cube.h"
#include "services/user_service.h"

namespace quarro::test {
namespace {

const std::string kPanel = "Canvas/TutorialPanel/";

// The shipped game over a store that has seen nothing yet; `before` adds to it.
class PromptWorld : public GameWorld {
  public:
    explicit PromptWorld(const std::function<void(const PlayerController&)>& before = {})
        : GameWorld(
              QUARRO_ASSETS_DIR,
              [before](const PlayerController& pc) {
                  pc.deleteKey(PlayerController::FIRST_FALL_KEY);
                  if (before) before(pc);
              },
              [](Scene& scene, SettingsStore* settings) { buildGameScene(scene, settings, "English"); }) {}

    TutorialController& prompts() { return *scene().findComponent<TutorialController>(); }
    // Level `level` started (also a locked one), its introduction pressed through and its board released.
    // A level that brings a new piece kind opens its intro video first; it is closed as a player would.
    bool play(int32_t level) {
        if (!settle()) return false;
        script().selectLevel(level);
        if (!runUntil(
                [this] {
                    skipIntroduction();
                    return boardReleased();
                },
                15))
            return false;
        return closeIntroVideo();
    }
    PlayerBase& first() { return *script().playerCubes.front()->getComponent<PlayerBase>(); }
    // A tap on the centre of the object at `path`; whatever lies on top there takes it.
    void tap(const std::string& path) {
        GameObject* o = scene().find(path);
        ASSERT_NE(o, nullptr) << path;
        const Vec2 at = engine.ui().boxOf(*o, engine.screen()).centre();
        engine.input().pressPointer(at);
        step();
        engine.input().releasePointer(at);
        step();
    }
    bool prompt(const char* name) { return shown(kPanel + name); }
    // The names of the level-1 hands now shown.
    std::string levelOneHands() {
        std::string out;
        for (const char* hand : {"HandLeft", "HandRight", "HandUp", "HandDown"})
            if (shown(kPanel + "FirstTutorialLevel/" + hand)) out += hand;
        return out;
    }
};

TEST(LevelOnePrompts, TheHandPointsAtTheNextMoveThenTheFreeTextThenNothing) {
    PromptWorld world;
    ASSERT_TRUE(world.play(1));
    EXPECT_EQ(world.levelOneHands(), "HandRight");
    EXPECT_TRUE(world.prompt("CrossOverAllCubeText"));
    EXPECT_EQ(world.scene().findAny(kPanel + "CrossOverAllCubeText/Text")->getComponent<Text>()->text,
              "Step on every piece once and finish on the star. Pieces break behind you!");
    for (CubeBase* finish : world.script().getFinishCubes())
        EXPECT_TRUE(finish->tutorialArrow->shown());

    // The shipped path is "RRDDLL": after each request the hand shows the move after it.
    struct Case {
        char move;
        const char* hands;
        bool freeText, goalText;
    };
    const Case cases[] = {{'R', "HandRight", false, true}, {'R', "HandDown", false, true},
                          {'D', "HandDown", false, true},  {'D', "", true, true},
                          {'L', "", false, false}};
    for (const Case& c : cases) {
        world.playKeys(std::string(1, c.move));
        EXPECT_EQ(world.levelOneHands(), c.hands) << c.move;
        EXPECT_EQ(world.prompt("PlayerFreeText"), c.freeText) << c.move;
        EXPECT_EQ(world.prompt("CrossOverAllCubeText"), c.goalText) << c.move;
    }
}

TEST(LevelOnePrompts, AStepOffTheBoardIsRefusedThenDemonstratedByAFallingGhost) {
    PromptWorld world;
    ASSERT_TRUE(world.play(1));
    // Fewer than four moves made: nothing at all.
    world.playKeys("U");
    EXPECT_EQ(world.first().pInfo.x, 0);
    EXPECT_FALSE(world.prompt("FirstFallText"));
    EXPECT_TRUE(world.script().playersFalling.empty());

    world.playKeys("RRDD");
    ASSERT_EQ(world.first().pInfo.x, 2);
    world.engine.input().pressKey(Key::Right);
    world.step();
    EXPECT_TRUE(world.prompt("FirstFallText"));
    EXPECT_FALSE(world.prompt("CrossOverAllCubeText"));
    ASSERT_EQ(world.script().playersFalling.size(), 1u);
    GameObject* ghost = world.script().playersFalling.front().get();
    ASSERT_NE(ghost, nullptr);
    EXPECT_NE(ghost->getComponent<PlayerFallTutorial>(), nullptr);
    EXPECT_TRUE(world.settings().playerFalledBefore());
    EXPECT_TRUE(world.first().moveQueue.empty()) << "the character stays";

    // A second try while the ghost falls does nothing; once it has sunk away, it may show again.
    world.step(20);
    world.engine.input().pressKey(Key::Right);
    world.step();
    EXPECT_EQ(world.script().playersFalling.size(), 1u);
    ASSERT_TRUE(world.runUntil([&] { return world.script().playersFalling.empty(); }, 8));
    EXPECT_EQ(world.first().pInfo.y, 2);
    EXPECT_FALSE(world.first().falling);
}

TEST(FirstFall, OtherLevelsDemonstrateItOnceThenAStepOffIsAFall) {
    PromptWorld world([](const PlayerController& pc) { pc.playerFirstHint(); });
    ASSERT_TRUE(world.play(6));
    // Up from the start leads off the board in level 6.
    world.engine.input().pressKey(Key::Up);
    world.step();
    EXPECT_TRUE(world.prompt("FirstFallText"));
    EXPECT_EQ(world.script().playersFalling.size(), 1u);
    EXPECT_FALSE(world.first().falling);
    ASSERT_TRUE(world.runUntil([&] { return world.script().playersFalling.empty(); }, 8));

    world.playKeys("U");
    EXPECT_FALSE(world.prompt("FirstFallText")) << "the next move request closes it";
    EXPECT_TRUE(world.first().falling) << "seen once: the step off the board is a fall";
}

TEST(LevelTwoPrompts, TheWalkThroughLeadsThroughTheMenuToTheJoystickAndThenPointsAtIt) {
    PromptWorld world([](const PlayerController& pc) { pc.setJoystickVisible(true); });
    ASSERT_TRUE(world.play(2));
    EXPECT_FALSE(world.settings().getJoystickVisible()) << "level 2 starts with the joystick off";
    EXPECT_FALSE(world.shown("Canvas/GamePanel/HintButton"));
    world.playKeys("DR");
    EXPECT_FALSE(world.prompt("SecondTutorialLevel"));
    world.playKeys("U");
    ASSERT_TRUE(world.prompt("SecondTutorialLevel/MenuButtonHand"));
    EXPECT_TRUE(world.prompt("MenuButtonHandText"));
    EXPECT_TRUE(world.first().paused);
    // The overlay keeps presses off everything but the hand's control.
    world.tap("Canvas/GamePanel/LevelBadge");
    EXPECT_FALSE(world.scene().findComponent<Menu>()->isMenuOpen);

    world.tap("Canvas/GamePanel/MenuButton");
    EXPECT_TRUE(world.scene().findComponent<Menu>()->isMenuOpen);
    EXPECT_FALSE(world.prompt("SecondTutorialLevel/MenuButtonHand"));
    world.step(32);
    ASSERT_TRUE(world.prompt("SecondTutorialLevel/SettingsButtonHand"));
    world.tap("Canvas/Menu/MainMenu/ButtonSettings");
    EXPECT_TRUE(world.shown("Canvas/Menu/Settings"));
    world.step(32);
    ASSERT_TRUE(world.prompt("SecondTutorialLevel/JoystickButtonHand"));
    world.tap("Canvas/Menu/Settings/ButtonJoystick");
    EXPECT_TRUE(world.settings().getJoystickVisible());
    EXPECT_TRUE(world.prompt("CloseMenuText"));
    EXPECT_TRUE(world.prompts().joystickTutorialFinished);
    world.step(26);
    world.tap("Canvas/TutorialPanel/SecondTutorialLevel"); // anywhere on the overlay
    EXPECT_FALSE(world.scene().findComponent<Menu>()->isMenuOpen);
    EXPECT_TRUE(world.prompt("TapJoystickText"));
    EXPECT_FALSE(world.first().paused);

    // The remaining paths go on with "D": only that button moves while its hand is shown.
    EXPECT_TRUE(world.prompt("JoystickPointers/JoyStickPointerHandDown"));
    const int32_t row = world.first().pInfo.x;
    world.tap("Canvas/GamePanel/Joystick/Left");
    world.step(50);
    EXPECT_EQ(world.first().pInfo.x, row);
    world.tap("Canvas/GamePanel/Joystick/Down");
    world.step(50);
    EXPECT_EQ(world.first().pInfo.x, row + 1);
}

TEST(LevelThreePrompts, TheFreeHintIsOfferedThroughTheHandsAndCostsNothing) {
    PromptWorld world;
    ASSERT_TRUE(world.play(3));
    ASSERT_TRUE(world.runUntil([] { return UserService::instance && UserService::instance->gsAvailable; }, 5));
    Button& hint = *world.script().hintButton;
    EXPECT_TRUE(world.shown("Canvas/GamePanel/HintButton"));
    EXPECT_FALSE(hint.interactable);
    EXPECT_FALSE(world.shown("Canvas/GamePanel/HintButton/Coin"));
    world.playKeys("RRDD");
    ASSERT_TRUE(world.prompt("ThirdTutorialLevel/HintButtonHand"));
    EXPECT_TRUE(world.prompt("UseHintButtonText"));
    EXPECT_TRUE(hint.interactable);
    const int32_t coins = GameScript::user.getCoinNumber();

    world.tap("Canvas/GamePanel/HintButton");
    ASSERT_TRUE(world.shown("Canvas/HintPanels/BuyHintQuestionPanel"));
    ASSERT_TRUE(world.prompt("ThirdTutorialLevel/HintYesButtonHand"));
    world.tap("Canvas/HintPanels/BuyHintQuestionPanel/Card/YesButton");
    EXPECT_FALSE(world.shown("Canvas/HintPanels/BuyHintQuestionPanel"));
    EXPECT_FALSE(world.script().playerHints.empty());
    EXPECT_TRUE(world.prompt("UseHintMovementText"));
    EXPECT_TRUE(world.settings().playerUsedHintBefore());
    world.step(10);
    EXPECT_EQ(GameScript::user.getCoinNumber(), coins);

    world.playKeys("L");
    EXPECT_TRUE(world.prompt("BonusHintText"));
    world.playKeys("L");
    EXPECT_FALSE(world.prompt("ThirdTutorialLevel"));
    EXPECT_TRUE(world.prompts().useHintTutorialFinished);
}

TEST(SeenPrompts, OnceTheHintWasTakenLevelThreeHasAUsableHintButtonAndNoWalkThrough) {
    PromptWorld world([](const PlayerController& pc) {
        pc.playerFirstHint();
        pc.playerFirstFall();
    });
    ASSERT_TRUE(world.play(3));
    EXPECT_TRUE(world.script().hintButton->interactable);
    EXPECT_TRUE(world.shown("Canvas/GamePanel/HintButton/Coin"));
    world.playKeys("RRDD");
    EXPECT_FALSE(world.prompt("ThirdTutorialLevel"));
    EXPECT_FALSE(world.first().paused);
    // And a step off the board is a plain fall.
    world.playKeys("D");
    EXPECT_FALSE(world.prompt("FirstFallText"));
    EXPECT_TRUE(world.first().falling);
}

// The hands rest beside their controls, never over them, whatever the screen's shape.
TEST(PromptHands, RestOutsideTheirControlsFromFourByThreeToTwentyOneByNine) {
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1280, 720}, std::pair{2560, 1080}}) {
        PromptWorld world;
        world.engine.screen().width = w;
        world.engine.screen().height = h;
        world.step();
        for (HandMove* hand : world.scene().findComponents<HandMove>()) {
            if (!hand->target) continue;
            const UiBox box = world.engine.ui().boxOf(*hand->target, world.engine.screen());
            const Vec2 tip = hand->restingTip();
            EXPECT_FALSE(box.contains(tip)) << hand->object().path() << " at " << w << "x" << h;
            const Vec2 centre = box.centre();
            const float along = hand->pointing == Direction::UP || hand->pointing == Direction::DOWN
                                    ? std::abs(tip.x - centre.x)
                                    : std::abs(tip.y - centre.y);
            EXPECT_LT(along, 1.0f) << "the finger lines up with the control: " << hand->object().path();
            const float gap = hand->pointing == Direction::UP     ? box.min.y - tip.y
                              : hand->pointing == Direction::DOWN ? tip.y - box.max.y
                              : hand->pointing == Direction::LEFT ? tip.x - box.max.x
                                                                  : box.min.x - tip.x;
            EXPECT_GT(gap, 0) << hand->object().path();
            EXPECT_LT(gap, 20) << hand->object().path();
        }
    }
}


// ---- The walk-throughs by keys alone ----

// One press of the keyboard or the pad, then a few frames for it to take effect.
struct Press {
    std::optional<Key> key;
    std::optional<PadButton> pad;
};
void pressOnce(PromptWorld& world, const Press& p) {
    if (p.key) world.engine.input().pressKey(*p.key);
    if (p.pad) world.engine.input().pressPad(*p.pad);
    world.step();
    world.step(2);
}
bool won(PromptWorld& world) {
    return world.runUntil([&] { return world.script().levelDecided(); }, 5) && !world.script().isGameOver;
}

TEST(WalkThroughKeys, LevelOneIsFinishedByTheArrowsAlone) {
    PromptWorld world;
    ASSERT_TRUE(world.play(1));
    EXPECT_EQ(world.levelOneHands(), "HandRight");
    world.playKeys("RRDDLL");
    EXPECT_TRUE(won(world));
}

// The level-2 walk-through by keys: the back key (or the menu key) opens the menu where the hand points
// at the menu button and closes it where the overlay waits for a press; Return (Tab first or not) presses
// the control a hand points at. The level is then won by the arrows.
TEST(WalkThroughKeys, LevelTwoLeadsThroughTheMenuByKeysAndIsWon) {
    const Press esc{Key::Escape, {}}, ret{Key::Return, {}}, tab{Key::Tab, {}}, space{Key::Space, {}};
    const Press padStart{{}, PadButton::Start}, padA{{}, PadButton::A}, padB{{}, PadButton::B};
    struct Case {
        const char* name;
        std::vector<Press> menuHand, settingsHand, switchHand, closeMenu;
    };
    const Case cases[] = {
        {"escape and return", {esc}, {ret}, {ret}, {esc}},
        {"return only", {ret}, {ret}, {ret}, {ret}},
        {"tab then return", {tab, ret}, {tab, ret}, {tab, ret}, {tab, ret}},
        {"space", {space}, {space}, {space}, {space}},
        {"game controller", {padStart}, {padA}, {padA}, {padB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PromptWorld world;
        ASSERT_TRUE(world.play(2));
        Menu& menu = *world.scene().findComponent<Menu>();
        world.playKeys("DRU");
        ASSERT_TRUE(world.prompt("SecondTutorialLevel/MenuButtonHand"));
        // Keys that are not the hand's do nothing while it waits: the arrows, and a move of the focus.
        pressOnce(world, {Key::Left, {}});
        pressOnce(world, {Key::R, {}});
        EXPECT_TRUE(world.prompt("SecondTutorialLevel/MenuButtonHand"));
        EXPECT_FALSE(menu.isMenuOpen);

        for (const Press& p : c.menuHand)
            pressOnce(world, p);
        EXPECT_TRUE(menu.isMenuOpen);
        EXPECT_FALSE(world.prompt("SecondTutorialLevel/MenuButtonHand"));
        // Between two hands the keys wait too: the menu stays open.
        pressOnce(world, esc);
        EXPECT_TRUE(menu.isMenuOpen);
        world.step(32);
        ASSERT_TRUE(world.prompt("SecondTutorialLevel/SettingsButtonHand"));
        if (c.settingsHand.front().key == Key::Return) {
            // The back key is not the settings hand's tap: it neither closes the menu nor goes on.
            pressOnce(world, esc);
            EXPECT_TRUE(menu.isMenuOpen);
            EXPECT_TRUE(world.prompt("SecondTutorialLevel/SettingsButtonHand"));
        }
        for (const Press& p : c.settingsHand)
            pressOnce(world, p);
        EXPECT_TRUE(world.shown("Canvas/Menu/Settings"));
        world.step(32);
        ASSERT_TRUE(world.prompt("SecondTutorialLevel/JoystickButtonHand"));
        for (const Press& p : c.switchHand)
            pressOnce(world, p);
        EXPECT_TRUE(world.settings().getJoystickVisible());
        EXPECT_TRUE(world.prompts().joystickTutorialFinished);
        ASSERT_TRUE(world.prompt("CloseMenuText"));
        world.step(26);
        for (const Press& p : c.closeMenu)
            pressOnce(world, p);
        EXPECT_FALSE(menu.isMenuOpen);
        EXPECT_TRUE(world.prompt("TapJoystickText"));
        EXPECT_FALSE(world.first().paused);

        // The walk-through is over: the keys are the game's again.
        world.playKeys("DRDLL");
        EXPECT_TRUE(won(world));
    }
}

// The level-3 free hint by keys: Return presses the hint button and then the question's Yes, where the
// hands point; the hint's moves are then played by the arrows.
TEST(WalkThroughKeys, LevelThreeTakesTheFreeHintByKeysAndIsWon) {
    PromptWorld world;
    ASSERT_TRUE(world.play(3));
    ASSERT_TRUE(world.runUntil([] { return UserService::instance && UserService::instance->gsAvailable; }, 5));
    world.playKeys("RRDD");
    ASSERT_TRUE(world.prompt("ThirdTutorialLevel/HintButtonHand"));
    const int32_t coins = GameScript::user.getCoinNumber();
    // The back key does not open the menu over the walk-through.
    pressOnce(world, {Key::Escape, {}});
    EXPECT_FALSE(world.scene().findComponent<Menu>()->isMenuOpen);
    EXPECT_TRUE(world.prompt("ThirdTutorialLevel/HintButtonHand"));

    pressOnce(world, {Key::Return, {}});
    ASSERT_TRUE(world.shown("Canvas/HintPanels/BuyHintQuestionPanel"));
    ASSERT_TRUE(world.prompt("ThirdTutorialLevel/HintYesButtonHand"));
    // No is not offered by the walk-through: the back key leaves the question open.
    pressOnce(world, {Key::Escape, {}});
    ASSERT_TRUE(world.shown("Canvas/HintPanels/BuyHintQuestionPanel"));
    pressOnce(world, {Key::Return, {}});
    EXPECT_FALSE(world.shown("Canvas/HintPanels/BuyHintQuestionPanel"));
    EXPECT_TRUE(world.prompt("UseHintMovementText"));
    EXPECT_TRUE(world.settings().playerUsedHintBefore());
    world.step(10);
    EXPECT_EQ(GameScript::user.getCoinNumber(), coins);

    world.playKeys("LL");
    EXPECT_TRUE(world.prompts().useHintTutorialFinished);
    EXPECT_TRUE(won(world));
}

} // namespace
} // namespace quarro::test
