// Tests of the end of a level as the board plays it for every scene: what it asks of the scene, in order.
#include "board_rules_harness.h"

#include <gtest/gtest.h>

namespace quarro::test {
namespace {

// r_two_players: two characters on eight pieces, rows f o o f and l o o l.
TEST(LevelEnd, EachEndingAsksTheSceneInOrderAndMarksEveryCharacterFinished) {
    struct Case {
        const char* what;
        void (BoardRules::*report)();
        std::vector<std::string> asked;
        bool over;
    };
    const Case cases[] = {
        {"won", &BoardRules::nextLevel, {"nextLevel", "levelWon"}, false},
        {"lost on the board", &BoardRules::gameOver, {"gameOver", "levelLost", "showGameOverText"}, true},
        {"lost by a fall",
         &BoardRules::gameOverPlayerFalled,
         {"gameOverPlayerFalled", "levelLost", "showGameOverText", "goGameToLevel"},
         true},
    };
    for (const Case& c : cases) {
        RulesWorld world;
        world.load("r_two_players");
        world.rules->playsLevelEnd = true;
        (world.rules->*c.report)();
        std::vector<std::string> asked = world.rules->calls;
        // Every piece that crumbles plays the board-loss sound; the scene is asked nothing else.
        std::erase(asked, "playOlumYukariSound");
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(world.rules->isGameOver, c.over) << c.what;
        EXPECT_TRUE(world.player(0)->finished && world.player(1)->finished) << c.what;
    }
}

TEST(LevelEnd, ALossCrumblesTheBoardOnlyWhenFoundOnTheBoard) {
    RulesWorld board;
    board.load("r_two_players");
    board.rules->playsLevelEnd = true;
    board.rules->gameOver();
    EXPECT_TRUE(board.cube(0, 1)->killing);
    EXPECT_EQ(board.rules->count("playOlumYukariSound"), 8) << "one for each piece";

    RulesWorld fall;
    fall.load("r_two_players");
    fall.rules->playsLevelEnd = true;
    fall.rules->gameOverPlayerFalled();
    EXPECT_FALSE(fall.cube(0, 1)->killing);
    EXPECT_EQ(fall.rules->goGameToLevelDelays, std::vector<float>{0});
}

TEST(LevelEnd, OnlyTheFirstLossReportActsUntilTheLevelStartsAgain) {
    RulesWorld world;
    world.load("r_two_players");
    world.rules->playsLevelEnd = true;
    world.rules->gameOver();
    world.rules->calls.clear();
    world.rules->gameOverPlayerFalled();
    world.rules->gameOver();
    EXPECT_EQ(world.rules->calls, (std::vector<std::string>{"gameOverPlayerFalled", "gameOver"}));

    world.rules->isGameOver = false;
    world.rules->calls.clear();
    world.rules->gameOverPlayerFalled();
    EXPECT_EQ(world.rules->count("levelLost"), 1);
}

} // namespace
} // namespace quarro::test
