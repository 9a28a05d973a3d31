// Taking steps back, restarting at once, the level's introduction again, and why a level was lost.
#include "game_harness.h"

#include "board/board_state.h"
#include "flow/keyboard_controls.h"
#include "flow/menu.h"
#include "presentation/button_shake.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace quarro::test {
namespace {

// The reference belongs to the board as it is now. A restart destroys the characters and builds
// new ones, so the tests look the character up again for each check instead of keeping the
// reference. The index must be in range, because at() throws otherwise.
Player& character(GameScript& script, size_t i) {
    return *script.playerCubes.at(i)->getComponent<Player>();
}

// The path must lead to an object that carries a Text, because both lookups are dereferenced
// directly.
Text& textAt(GameWorld& world, const std::string& path) {
    return *world.scene().findAny(path)->getComponent<Text>();
}

// The shake is how the game shows that an undo was refused, so the tests read it one step after
// the press. A missing shake component counts as not shaking.
bool undoShaking(GameScript& script) {
    return script.undoShake && script.undoShake->shaking();
}

// One way to ask for an undo. The key and pad variants only feed the input and take effect in the
// next step, while the button variant calls click directly. The test therefore steps the world
// after each press, whichever way it was made.
struct UndoWay {
    const char* name;
    std::function<void(GameWorld&)> press;
};

class UndoBy : public ::testing::TestWithParam<UndoWay> {};

// Each step of level 1 taken back: the board, the hint list and the move counter are as before it,
// and taking steps back goes on to the level's start, where there is nothing more to take back.
TEST_P(UndoBy, EveryStepBackToTheStart) {
    GameWorld world(0);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    // The three lists run in parallel: entry i holds the state before move i + 1. For "RRD", entry
    // 0 is the untouched start and entry 2 is the board after "RR", just before "D".
    std::vector<BoardState> before;
    std::vector<std::vector<std::string>> hints;
    std::vector<int32_t> counters;
    for (char m : std::string("RRD")) {
        before.push_back(BoardState::capture(script));
        hints.push_back(script.loadedHint);
        counters.push_back(character(script, 0).moveCounter);
        world.playKeys(std::string(1, m));
        world.step(60); // the broken piece has faded out before the next capture
    }
    ASSERT_EQ(script.undoSteps(), 3u);
    // The list starts with the single path "RRDLL". Played moves are taken off its front, so after
    // "RRD" only "LL" is left, and undo has to put the removed letters back.
    EXPECT_EQ(script.loadedHint, (std::vector<std::string>{"LL"}));
    // The comparison uses the old value and then decrements, so the body runs with i = 2, 1, 0 and
    // the unsigned index is not used after it wraps below zero. The states are compared newest
    // first, the order in which undo restores them.
    for (size_t i = before.size(); i-- > 0;) {
        GetParam().press(world);
        world.step();
        EXPECT_TRUE(before[i] == BoardState::capture(script)) << "before move " << i + 1;
        EXPECT_EQ(script.loadedHint, hints[i]) << "before move " << i + 1;
        EXPECT_EQ(character(script, 0).moveCounter, counters[i]) << "before move " << i + 1;
        EXPECT_FALSE(undoShaking(script));
    }
    EXPECT_EQ(script.undoSteps(), 0u);
    // One press more than there were moves: it has to be refused with a shake and leave the start
    // state as it is.
    GetParam().press(world);
    world.step();
    EXPECT_TRUE(undoShaking(script)) << "nothing left to take back";
    EXPECT_TRUE(before.front() == BoardState::capture(script));

    // From the start again, the hint's path wins.
    world.playKeys("RRDLL");
    // Winning over the restored board shows that the pieces broken earlier can be stepped on
    // again, not just that the captured states compare equal.
    EXPECT_TRUE(world.transition().gameToGame);
}

// The closing lambda names each run after its UndoWay, so a failure tells which input was used.
// These names must be unique and made of characters the test framework accepts.
INSTANTIATE_TEST_SUITE_P(
    Inputs, UndoBy,
    ::testing::Values(UndoWay{"Backspace", [](GameWorld& w) { w.engine.input().pressKey(Key::Backspace); }},
                      UndoWay{"Z", [](GameWorld& w) { w.engine.input().pressKey(Key::Z); }},
                      UndoWay{"PadX", [](GameWorld& w) { w.engine.input().pressPad(PadButton::X); }},
                      UndoWay{"Button", [](GameWorld& w) {
                                  w.scene().findAny("Canvas/GamePanel/UndoButton")->getComponent<Button>()->click();
                              }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Undo, RefusedWhileACharacterWalksAndTheWalkGoesOn) {
    GameWorld world(0);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    world.engine.input().pressKey(Key::Right);
    // Few enough steps to catch the character between two pieces; the assertion on walking below
    // stops the test if the walk is already over.
    world.step(6);
    ASSERT_TRUE(character(script, 0).walking);
    world.engine.input().pressKey(Key::Backspace);
    world.step();
    EXPECT_TRUE(undoShaking(script));
    // The step counts as soon as the walk begins. The refusal therefore comes from the walk itself
    // and not from an empty undo history.
    EXPECT_EQ(script.undoSteps(), 1u);
    world.step(50);
    EXPECT_EQ(character(script, 0).pInfo.y, 1) << "the step was walked to its end";
    // Once the board rests the step can be taken back.
    world.engine.input().pressKey(Key::Backspace);
    world.step();
    EXPECT_EQ(character(script, 0).pInfo.y, 0);
}

// A way to lose: the level to start, the keys that lose it, and the exact caption expected as the
// reason.
struct LossCase {
    const char* name;
    int32_t level;
    const char* moves;
    const char* reason;
};

class LossExplained : public ::testing::TestWithParam<LossCase> {};

// The caption says why, undo is refused, and R does not restart a lost level.
TEST_P(LossExplained, TheCaptionSaysWhyAndNeitherUndoNorRestartActs) {
    const LossCase& c = GetParam();
    // The argument is one less than the level to be started, as in the other tests: 0 for level 1,
    // 1 for level 2.
    GameWorld world(c.level - 1);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(c.level));
    world.playKeys(c.moves);
    ASSERT_TRUE(world.shown("Canvas/GamePanel/GameOver"));
    EXPECT_EQ(textAt(world, "Canvas/GamePanel/GameOver/GameOverText").text, "Game Over");
    EXPECT_EQ(textAt(world, "Canvas/GamePanel/GameOver/GameOverReason").text, c.reason);

    // Taken after the loss, so that the character object it recorded can be compared with the one
    // on the board once undo and restart have been tried.
    const BoardState lost = BoardState::capture(script);
    world.engine.input().pressKey(Key::Backspace);
    world.step();
    EXPECT_TRUE(undoShaking(script));
    world.engine.input().pressKey(Key::R);
    world.step();
    // Calling the restart directly shows that it refuses a lost level by itself, whatever the key
    // handling does.
    EXPECT_FALSE(script.restartLevelNow());
    ASSERT_FALSE(script.playerCubes.empty());
    EXPECT_EQ(script.playerCubes.front(), lost.characters().front().object) << "the board was not rebuilt";
    ASSERT_TRUE(world.runUntil([&] { return world.shown("Canvas/LevelSelection"); }, 10));
}

// In level 1 the finish lies right below the start, so "D" reaches it while the pieces along
// "RRDLL" are still standing. In level 3, "RL" steps away and then back onto the start piece,
// which broke when it was left.
INSTANTIATE_TEST_SUITE_P(Losses, LossExplained,
                         ::testing::Values(LossCase{"offTheBoard", 3, "U", "Fell off the board"},
                                           LossCase{"piecesLeft", 1, "D", "Reached the finish with pieces left"},
                                           LossCase{"intoAGap", 3, "RL", "Fell into a gap"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Restart, TheRKeyStartsTheLevelAgainAtOnceAndAWonLevelIgnoresIt) {
    GameWorld world(0);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    world.playKeys("RR");
    // The handle turns false once its object is destroyed. That makes it the proof of a rebuilt
    // board, which the position alone could not give, since undo also brings the character back to
    // column 0.
    const Handle<GameObject> before = script.playerCubes.front();
    world.engine.input().pressKey(Key::R);
    world.step();
    ASSERT_FALSE(before) << "a new board";
    EXPECT_EQ(character(script, 0).pInfo.y, 0);
    EXPECT_EQ(script.undoSteps(), 0u);
    // After "RR" the list was down to the rest of the path; the restart loads the whole path
    // again.
    EXPECT_EQ(script.loadedHint, (std::vector<std::string>{"RRDLL"}));
    EXPECT_FALSE(world.transition().anyAnimation) << "no fade, no trip to the level selection";
    // The rebuilt board takes moves only after it is released, so the winning path has to wait for
    // that.
    ASSERT_TRUE(world.runUntil([&] { return world.boardReleased(); }, 2));

    world.playKeys("RRDLL");
    ASSERT_TRUE(world.transition().gameToGame);
    EXPECT_TRUE(world.shown("Canvas/GamePanel/LevelComplete"));
    EXPECT_EQ(textAt(world, "Canvas/GamePanel/LevelComplete/LevelCompleteText").text, "Level complete");
    EXPECT_FALSE(script.restartLevelNow());
    EXPECT_FALSE(script.undoMove()) << "a won level is not taken back";
    world.engine.input().pressKey(Key::R);
    // The R pressed after the win must neither replay level 1 nor stop the change to the next
    // level, so the test waits for level 2 to be selected.
    ASSERT_TRUE(world.runUntil([&] { return script.selectedLevel == 2; }, 3)) << "the win goes on";
    EXPECT_FALSE(world.shown("Canvas/GamePanel/LevelComplete")) << "gone behind the cover";
}

TEST(Undo, SwitchedOffOnTheSettingsPageAndStored) {
    GameWorld world(0);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    world.scene().findAny("Canvas/GamePanel/MenuButton")->getComponent<Button>()->click();
    world.scene().findAny("Canvas/Menu/MainMenu/ButtonSettings")->getComponent<Button>()->click();
    world.scene().findAny("Canvas/Menu/Settings/ButtonUndo")->getComponent<Button>()->click();
    EXPECT_TRUE(world.shown("Canvas/Menu/Settings/ButtonUndo/Cross"));
    EXPECT_FALSE(world.settings().getUndoEnabled());
    world.engine.input().pressKey(Key::Escape); // the settings page
    world.step();
    world.engine.input().pressKey(Key::Escape); // the menu
    world.step();
    ASSERT_FALSE(world.shown("Canvas/Menu/MainMenu"));
    world.playKeys("R");
    // With the setting off the step is not even recorded, so Z finds nothing to take back: the
    // character stays in column 1 and the refusal shakes.
    EXPECT_EQ(script.undoSteps(), 0u);
    world.engine.input().pressKey(Key::Z);
    world.step();
    EXPECT_EQ(character(script, 0).pInfo.y, 1);
    EXPECT_TRUE(undoShaking(script));
}

TEST(LevelInfo, TheIntroductionCanBeReadAgainOverThePausedBoard) {
    GameWorld world(1);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    EXPECT_FALSE(world.shown("Canvas/GamePanel/InfoButton")) << "level 1 has no introduction";
    // Quitting through the menu and its question leads back to the level selection, from where
    // level 2 can be started in the same world.
    world.scene().findAny("Canvas/GamePanel/MenuButton")->getComponent<Button>()->click();
    world.scene().findAny("Canvas/Menu/MainMenu/ButtonQuit")->getComponent<Button>()->click();
    world.scene().findAny("Canvas/Menu/MainMenu/QuitQuestion/ButtonYes")->getComponent<Button>()->click();
    ASSERT_TRUE(world.startLevel(2));
    ASSERT_TRUE(world.shown("Canvas/GamePanel/InfoButton"));
    world.scene().findAny("Canvas/GamePanel/InfoButton")->getComponent<Button>()->click();
    ASSERT_TRUE(world.shown("Canvas/GamePanel/LevelInfoPanel"));
    EXPECT_EQ(textAt(world, "Canvas/GamePanel/LevelInfoPanel/Card/Text").text, script.introductionText->text);
    // Needed beside the comparison above, because two empty texts would be equal as well.
    EXPECT_FALSE(textAt(world, "Canvas/GamePanel/LevelInfoPanel/Card/Text").text.empty());
    EXPECT_TRUE(character(script, 0).paused);
    // The same key is played again after the panel closes and then moves the character to row 1.
    // That shows the pause held it here, not the shape of the board.
    world.playKeys("D");
    EXPECT_EQ(character(script, 0).pInfo.x, 0) << "the board holds while the text is read";
    world.engine.input().pressKey(Key::Return);
    world.step();
    EXPECT_FALSE(world.shown("Canvas/GamePanel/LevelInfoPanel"));
    EXPECT_FALSE(character(script, 0).paused);
    world.playKeys("D");
    EXPECT_EQ(character(script, 0).pInfo.x, 1);
}

// Escape and the pad's B go back panel by panel; Start opens the menu; Return presses the default.
TEST(Keys, EscapeOpensAndClosesTheMenuAndGoesBackOnPanels) {
    GameWorld world(0);
    ASSERT_TRUE(world.settle());
    world.engine.input().pressKey(Key::Escape);
    world.step();
    EXPECT_TRUE(world.shown("Canvas/Menu/MainMenu")) << "on the level selection Escape is the menu button";
    world.engine.input().pressPad(PadButton::B);
    world.step();
    EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu"));
    world.engine.input().pressKey(Key::Return);
    ASSERT_TRUE(world.runUntil([&] { return world.boardReleased(); }, 6)) << "Return starts the newest level";
    EXPECT_EQ(world.script().selectedLevel, 1);

    world.engine.input().pressPad(PadButton::Start);
    world.step();
    ASSERT_TRUE(world.shown("Canvas/Menu/MainMenu"));
    EXPECT_TRUE(character(world.script(), 0).paused);
    world.scene().findAny("Canvas/Menu/MainMenu/ButtonRestart")->getComponent<Button>()->click();
    ASSERT_TRUE(world.shown("Canvas/Menu/MainMenu/RestartQuestion"));
    // Each Escape closes only the topmost panel: the first takes away the question and leaves the
    // menu open, the second closes the menu and lets the character move again.
    world.engine.input().pressKey(Key::Escape);
    world.step();
    EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu/RestartQuestion"));
    EXPECT_TRUE(world.shown("Canvas/Menu/MainMenu"));
    world.engine.input().pressKey(Key::Escape);
    world.step();
    EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu"));
    EXPECT_FALSE(character(world.script(), 0).paused);
}

TEST(Keys, TabAndTheDpadMoveTheFocusInAPanelAndReturnPressesIt) {
    GameWorld world(0);
    ASSERT_TRUE(world.startLevel(1));
    world.engine.input().pressKey(Key::Escape);
    world.step();
    ASSERT_TRUE(world.shown("Canvas/Menu/MainMenu"));
    auto& keys = *world.scene().findComponent<KeyboardControls>();
    // An opened page starts without a focused control; the first direction press puts the focus on
    // its first button.
    EXPECT_EQ(keys.focused(), nullptr);
    world.engine.input().pressPad(PadButton::DpadDown);
    world.step();
    Button* restart = world.scene().findAny("Canvas/Menu/MainMenu/ButtonRestart")->getComponent<Button>();
    ASSERT_EQ(keys.focused(), restart) << "the first control of the page";
    EXPECT_TRUE(restart->focused);
    // One more step after the focus is set gives the button an update in which to take on its
    // focus tint.
    world.step();
    EXPECT_EQ(restart->targetGraphic->tint, restart->focusedTint) << "the focus shows";
    world.engine.input().pressKey(Key::Tab);
    world.step();
    Button* quit = world.scene().findAny("Canvas/Menu/MainMenu/ButtonQuit")->getComponent<Button>();
    EXPECT_EQ(keys.focused(), quit);
    EXPECT_FALSE(restart->focused);
    world.engine.input().pressPad(PadButton::DpadUp);
    world.step();
    EXPECT_EQ(keys.focused(), restart);
    world.engine.input().pressPad(PadButton::A);
    world.step();
    EXPECT_TRUE(world.shown("Canvas/Menu/MainMenu/RestartQuestion"));
    world.engine.input().pressKey(Key::Return); // the question's default: yes
    world.step();
    EXPECT_FALSE(world.shown("Canvas/Menu/MainMenu"));
    EXPECT_TRUE(world.runUntil([&] { return world.boardReleased(); }, 2));
}

} // namespace
} // namespace quarro::test

namespace quarro::test {
namespace {

// The game scene over one rules fixture as its only level, with the game's language file.
class FixtureGame : public GameWorld {
  public:
    // The directory tree must be complete before the base class loads from it, so it is built
    // while the base's arguments are evaluated.
    explicit FixtureGame(const std::string& fixture)
        : GameWorld(tree(fixture), {}, [](Scene& scene, SettingsStore* settings) {
              buildGameScene(scene, settings, "English");
          }) {}
    // The error code overload keeps a failed removal from throwing out of the destructor;
    // leftovers are cleared by the next run of the same test.
    ~FixtureGame() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

  private:
    // Static because tree() sets it before this object's own members exist. It is shared by all
    // instances, so only one FixtureGame may be alive at a time.
    static inline std::filesystem::path root_;
    static std::filesystem::path tree(const std::string& fixture) {
        // The test info exists only while a test runs, so the world has to be created inside a
        // test body.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("quarro-undo-") + info->name();
        // A parameterized test's name contains a slash, which would create a nested directory.
        // "EachStepTakenBackInTheGameScene/ride" becomes
        // "quarro-undo-EachStepTakenBackInTheGameScene_ride", a directory of its own for each
        // case.
        for (char& c : name)
            if (c == '/') c = '_';
        root_ = std::filesystem::temp_directory_path() / name;
        // Clears what an aborted run left behind, since copy_file fails when its target already
        // exists.
        std::filesystem::remove_all(root_);
        for (const char* dir : {"Levels", "Hints", "Languages"})
            std::filesystem::create_directories(root_ / dir);
        // Whatever the fixture is called, it is stored as level 1, which is the level the test
        // starts.
        std::filesystem::copy_file(std::filesystem::path(QUARRO_FIXTURES_DIR) / "rules" / (fixture + ".json"),
                                   root_ / "Levels" / "1.json");
        // The temporary stream is closed at the end of this statement, so the file is fully
        // written before the game reads it.
        std::ofstream(root_ / "Hints" / "1.json") << "{ \"hints\": [] }";
        std::filesystem::copy_file(gameFixtures() / "Languages" / "English.json",
                                   root_ / "Languages" / "English.json");
        return root_;
    }
};

struct FixturePath {
    const char* name;
    const char* fixture;
    const char* moves;
    // The move (from 1) that shows or hides the record panel; 0 for none.
    long recordPanelTurns = 0;
};

class UndoOnFixture : public ::testing::TestWithParam<FixturePath> {};

// Rides, a record piece with its panel, a repeat piece: each step played in the game scene and taken
// back with Backspace leaves the board and the record panel as they were.
TEST_P(UndoOnFixture, EachStepTakenBackInTheGameScene) {
    const FixturePath& c = GetParam();
    FixtureGame world(c.fixture);
    GameScript& script = world.script();
    ASSERT_TRUE(world.startLevel(1));
    // Each move is played, taken back and played again, so move n always starts from a board on
    // which the n - 1 moves before it stand.
    for (const char* m = c.moves; *m; ++m) {
        const std::string where = std::string(c.name) + " move " + std::to_string(m - c.moves + 1);
        // Lets the effects of the previous move, such as a broken piece fading, run out, so that
        // they don't differ between the two captures.
        world.step(70);
        const BoardState before = BoardState::capture(script);
        const bool recordShown = script.recordPanel->shown();
        world.playKeys(std::string(1, *m));
        // Undo is refused while a character walks, and a ride can take longer than a plain step,
        // so the test waits for rest instead of a fixed number of steps.
        ASSERT_TRUE(world.runUntil([&] { return script.boardAtRest(); }, 10)) << where;
        // Without this check a move that did nothing would make the undo comparison below pass
        // without proving anything.
        ASSERT_FALSE(before == BoardState::capture(script)) << where << ": the move changed nothing";
        // Moves are counted from 1, so the default of 0 matches none. For "RRD" with 3, the
        // pointer is 2 past the start at "D", which gives 3, and the panel must have changed
        // there.
        if (c.recordPanelTurns == m - c.moves + 1) {
            EXPECT_NE(script.recordPanel->shown(), recordShown) << where << ": the step turns the record panel";
        }
        world.engine.input().pressKey(Key::Backspace);
        world.step();
        EXPECT_TRUE(before == BoardState::capture(script)) << where;
        EXPECT_EQ(script.recordPanel->shown(), recordShown) << where;
        EXPECT_FALSE(script.undoShake->shaking()) << where;
        // And forward again, to go on from there.
        world.playKeys(std::string(1, *m));
        ASSERT_TRUE(world.runUntil([&] { return script.boardAtRest(); }, 10)) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UndoOnFixture,
                         ::testing::Values(FixturePath{"ride", "s_lock_ride", "RRRR"},
                                           FixturePath{"recordPanel", "s_repeat_ab", "RRD", 3},
                                           FixturePath{"recordReplay", "s_record", "RRR"},
                                           FixturePath{"travel", "s_trade", "RDRL"}),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace quarro::test
