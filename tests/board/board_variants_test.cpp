// Tests of what differs between the game scene's board and the tutorial scene's: the files read, the
// templates and the scene steps.
#include "board/board_controller.h"
#include "board_harness.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace quarro::test {
namespace {

// A board that writes down every scene step it is asked for, and whether the board was held then.
class RecordingBoard : public BoardController {
  public:
    using BoardController::BoardController;

    // Steps as text in call order, so one comparison checks the order and the arguments together.
    // Tests clear it between loads to look at one build alone.
    std::vector<std::string> steps;
    // The answer given by introductionTextBlank. It decides whether a build hides the introduction
    // or starts its animation.
    bool introductionBlank = true;

    void logAchieveLevelEvent(int32_t levelNumber) override {
        // Counts the characters at the moment of the call, which shows whether the previous board
        // is still standing.
        steps.push_back("levelEvent " + std::to_string(levelNumber) + " with " +
                        std::to_string(getPlayerCount()) + " characters still up");
    }
    void makeHintButtonPressable() override { steps.push_back("hintPressable"); }
    void setGameBackground(int32_t levelNumber) override {
        steps.push_back("background " + std::to_string(levelNumber));
    }
    bool introductionTextBlank() const override { return introductionBlank; }
    void hideIntroductionPicture() override { steps.push_back("hideIntroduction"); }
    void startIntroAnimation() override { steps.push_back("startIntro"); }
    void setLastLoadedLevel(const LevelDO& level) override {
        // Writes the size held by the level record, width first, so level 2 gives 4x3 whatever
        // size its file claims.
        steps.push_back("lastLoaded " + std::to_string(level.levelNumber) + " " +
                        std::to_string(level.width) + "x" + std::to_string(level.height));
    }
    void checkHintButtonActive() override {
        // The hint count shows that the hints were already read when this step runs.
        steps.push_back("coins with " + std::to_string(loadedHint.size()) + " hints");
    }
    void checknewCubeButtonActive() override { steps.push_back("videoButton"); }
    void startFirstTutorialOnLevelOne() override {
        steps.push_back(std::string("firstTutorial ") + heldWord());
    }
    void openNewCubePanelWhenShown() override { steps.push_back(std::string("videoPanel ") + heldWord()); }

  private:
    // Looks at the first character only. With no characters the answer is "held", and the empty
    // test comes first so that the list is never indexed when it has no entries.
    const char* heldWord() const {
        return playerCubes.empty() || playerCubes[0]->getComponent<PlayerBase>()->introAnimationWaiting
                   ? "held"
                   : "free";
    }
};

struct Scenes {
    explicit Scenes(BoardScene kind)
        : world([this, kind](Scene& s, GameObject& platform) {
              // The scene kind is given to the constructor, so it is fixed before any level is
              // loaded.
              board = &s.createObject("Main Camera").addComponent<RecordingBoard>(kind);
              board->platform = &platform;
          }) {}
    // Declared before world for the same reason as in any fixture whose scene is built inside the
    // constructor: the lambda fills it in while world is being made.
    RecordingBoard* board = nullptr;
    BoardWorld world;
};

TEST(BoardScenes, TheGameSceneRunsItsStepsInOrderAroundTheBuild) {
    Scenes game(BoardScene::Game);
    // The first load only puts level 1's single character up. The second load then reports "with 1
    // characters", although level 2 has two, which proves that the level event comes before the
    // old board is cleared.
    game.board->loadLevel(1);
    game.board->steps.clear();
    game.board->loadLevel(2);
    EXPECT_EQ(game.board->steps,
              (std::vector<std::string>{"levelEvent 2 with 1 characters still up", "hintPressable",
                                        "background 2", "hideIntroduction", "lastLoaded 2 4x3",
                                        "coins with 2 hints", "videoButton"}));

    game.board->steps.clear();
    game.board->introductionBlank = false;
    game.board->loadLevel(2);
    // Index 3 is the fourth step, where hideIntroduction stood while the text was blank. The
    // animation takes that place.
    EXPECT_EQ(game.board->steps[3], "startIntro");

    game.board->steps.clear();
    // With a text to show, this call must leave the board held as well as log nothing; the next
    // release still finds the character held.
    game.board->unlockPlayerForNoIntroAnimation();
    EXPECT_TRUE(game.board->steps.empty()) << "the intro animation releases the board instead";
    game.board->unlockPlayerForIntroAnimation();
    // The two words fix the moment of release: the first tutorial starts while the board is held,
    // the video panel opens after it is free.
    EXPECT_EQ(game.board->steps, (std::vector<std::string>{"firstTutorial held", "videoPanel free"}));
}

TEST(BoardScenes, TheTutorialReadsItsOwnLevelAndOnlyShowsTheCoins) {
    Scenes tutorial(BoardScene::Tutorial);
    tutorial.board->loadLevel();
    // A single entry means that the other scene steps, from the level event to the video button,
    // were not called at all in the tutorial.
    EXPECT_EQ(tutorial.board->steps, (std::vector<std::string>{"coins with 2 hints"}));
    EXPECT_EQ(tutorial.board->loadedHint, (std::vector<std::string>{"RR", "RD"}));
    EXPECT_EQ(tutorial.board->getLoadedLevel().levelNumber, 0);
    EXPECT_EQ(tutorial.board->getPlayerCount(), 2);

    tutorial.board->steps.clear();
    tutorial.board->unlockPlayerForIntroAnimation();
    EXPECT_TRUE(tutorial.board->steps.empty());
    // No step is logged, yet the hold is lifted: release itself does not depend on the scene.
    EXPECT_FALSE(tutorial.board->getPlayers()[0]->getComponent<PlayerBase>()->introAnimationWaiting);
}

// Level 4 and the tutorial level hold the same board, so only the scene decides the templates.
TEST(BoardScenes, EachSceneBuildsFromItsOwnTemplates) {
    // The lists hold expected template names in board order. Only some differ between the scenes:
    // "o", "f" and "m" have tutorial forms, while "d", "b" and "k" are shared.
    struct Case {
        BoardScene kind;
        std::vector<std::string> pieces;
        std::vector<std::string> characters;
    } cases[] = {
        {BoardScene::Game, {"o", "f", "d", "b"}, {"k", "m"}},
        {BoardScene::Tutorial, {"o_tutorial", "f_tutorial", "d", "b"}, {"k", "m_tutorial"}},
    };
    for (const auto& c : cases) {
        Scenes s(c.kind);
        if (c.kind == BoardScene::Game)
            s.board->loadLevel(4);
        else
            s.board->loadLevel();
        std::vector<std::string> pieces, characters;
        for (int32_t col = 0; col < 4; ++col) {
            GameObject* p = s.board->platformCubes.at(0, col).get();
            ASSERT_NE(p, nullptr);
            ASSERT_NE(p->getComponent<CubeBase>(), nullptr) << p->name() << " carries a piece behaviour";
            // An object carries the name of the template it was made from, so the name tells which
            // template was picked.
            pieces.push_back(p->name());
        }
        for (const auto& ch : s.board->getPlayers()) {
            ASSERT_NE(ch->getComponent<PlayerBase>(), nullptr)
                << ch->name() << " carries a character behaviour";
            characters.push_back(ch->name());
        }
        EXPECT_EQ(pieces, c.pieces);
        EXPECT_EQ(characters, c.characters);
        s.world.step(2); // the behaviours start with their fields in place
    }
}

} // namespace
} // namespace quarro::test
